#pragma once
#include "platform/gui/vbform.h"

#include <QObject>

class Form1;
class Podgotovka;
struct TesterModule;

// The start of the classroom program: the server's address, the clean-up of
// the previous run, the splash, then the lobby.
class TesterApp : public QObject
{
    Q_OBJECT
public:
    explicit TesterApp(TesterModule &m, QObject *parent = nullptr);
    ~TesterApp() override;

    void Main();

    Form1 *splash() const;
    Podgotovka *lobby() const;

private:
    void showLobby();

    TesterModule &m;
    FormInstance<Form1> m_splash;
    QPointer<Podgotovka> m_lobby;
};
