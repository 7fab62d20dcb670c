#pragma once
#include "platform/gui/windowbase.h"

#include <QObject>
#include <memory>

class ClassroomSession;
class LobbyWindow;
class SplashWindow;
struct TestSession;
class TestWindow;
struct TesterContext;

// The start of the classroom program: the server's address, the clean-up of
// the previous run, the splash, then the lobby and the session with the exam
// server behind it. It owns the session and the windows that show it: the
// lobby, and a test window for each test the session makes ready.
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
    TestWindow *testWindow() const;
    // Null until the lobby has opened.
    ClassroomSession *session() const { return m_session.get(); }

private:
    void showLobby();
    void openTest(const TestSession &test);

    TesterContext &m_context;
    SingleWindow<SplashWindow> m_splash;
    std::unique_ptr<ClassroomSession> m_session;
    QPointer<LobbyWindow> m_lobby;
    QPointer<TestWindow> m_testWindow;
};
