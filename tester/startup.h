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
    explicit TesterStartup(TesterContext &context, QObject *parent = nullptr);
    ~TesterStartup() override;

    // Reads the server's address, clears the previous run away and shows the
    // splash, which opens the lobby.
    void start();

    SplashWindow *splash() const;
    LobbyWindow *lobby() const;

private:
    void showLobby();

    TesterContext &m_context;
    FormInstance<SplashWindow> m_splash;
    QPointer<LobbyWindow> m_lobby;
};
