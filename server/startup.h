#pragma once
#include "platform/gui/windowbase.h"

#include <QObject>

class ExamServerHost;
class PasswordPrompt;
class SplashWindow;
class MainWindow;
struct ServerContext;

// The start-up of the examiner's program: the header check, the splash, the
// password prompt, then the program's services and the main window. It owns
// the exam server, which runs on a thread of its own beside the windows.
class ServerStartup : public QObject
{
    Q_OBJECT
public:
    explicit ServerStartup(ServerContext &context, QObject *parent = nullptr);
    ~ServerStartup() override;

    // Runs the start-up steps up to the splash; false when the program must
    // end (the reason has been shown).
    bool start();

    SplashWindow *splash() const;
    PasswordPrompt *passwordPrompt() const;
    MainWindow *mainWindow() const;
    ExamServerHost *examServer() const { return m_examServer; }

    // What the program works with once the examiner is let in: the database
    // as the context's connection, the day's copy of it, and the exam server
    // (none: no terminals are served) listening for the classroom computers.
    // False when the program must end; every failure has been shown.
    static bool openServices(ServerContext &context, ExamServerHost *examServer);

private:
    void showPasswordPrompt();
    void showMainWindow();

    ServerContext &m_context;
    SingleWindow<SplashWindow> m_splash;
    SingleWindow<PasswordPrompt> m_passwordPrompt;
    // The prompt is shown once in a run, even after it has closed.
    bool m_passwordPromptShown = false;
    ExamServerHost *m_examServer;
    QPointer<MainWindow> m_main;
};
