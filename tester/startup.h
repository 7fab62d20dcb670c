#pragma once
#include "platform/gui/vbform.h"

#include <QObject>

class SplashWindow;
class LobbyWindow;
struct TesterContext;

// The start of the classroom program: the server's address, the clean-up of
// the previous run, the splash, then the lobby.
class TesterStartup : public QObject
{
    Q_OBJECT
public:
    explicit TesterStartup(TesterContext &m, QObject *parent = nullptr);
    ~TesterStartup() override;

    void Main();

    SplashWindow *splash() const;
    LobbyWindow *lobby() const;

private:
    void showLobby();

    TesterContext &m;
    FormInstance<SplashWindow> m_splash;
    QPointer<LobbyWindow> m_lobby;
};
