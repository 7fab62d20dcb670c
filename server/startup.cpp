#include "server/startup.h"

#include "server/passwordprompt.h"
#include "server/mainwindow.h"
#include "server/examday/examserverhost.h"
#include "server/core/servercontext.h"
#include "platform/gui/messageservice.h"
#include "platform/gui/splashwindow.h"

#include <QLineEdit>
#include <QTimer>

ServerStartup::ServerStartup(ServerContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_examServer(new ExamServerHost(context, this))
{
}

ServerStartup::~ServerStartup()
{
    // The windows work on the program's state: none outlives the start-up
    // that made them.
    delete m_splash.existing();
    delete m_passwordPrompt.existing();
    delete m_main;
    // The exam server stops after the windows that show it.
    delete m_examServer;
}

SplashWindow *ServerStartup::splash() const
{
    return m_splash.existing();
}

PasswordPrompt *ServerStartup::passwordPrompt() const
{
    return m_passwordPrompt.existing();
}

MainWindow *ServerStartup::mainWindow() const
{
    return m_main;
}

bool ServerStartup::start()
{
    m_context.startDate = m_context.today();

    QString why;
    const auto header = SheetHeaderFile::load(SheetHeaderFile::path(), &why);
    if (!header) {
        msgBox(why, Msg::Critical, QStringLiteral("Ошибка"));
        return false;
    }
    m_context.sheetHeader = *header;

    SplashWindow *splash = m_splash.get(QStringLiteral("Сервер Сантора"),
                                        QStringLiteral("Экзамены и тестирование в компьютерном классе"));
    connect(splash, &SplashWindow::gone, this, &ServerStartup::showPasswordPrompt);
    splash->showModeless();
    return true;
}

void ServerStartup::showPasswordPrompt()
{
    if (m_passwordPromptShown)
        return;
    m_passwordPromptShown = true;
    PasswordPrompt *prompt = m_passwordPrompt.get(m_context);
    connect(prompt, &PasswordPrompt::admitted, this, &ServerStartup::showMainWindow);
    prompt->showModeless();
    prompt->passwordBox->setFocus();
}

void ServerStartup::showMainWindow()
{
    if (m_main)
        return;
    m_main = new MainWindow(m_context, m_examServer);
    if (!m_main->load())
        return;
    m_main->showModeless();
    // Told once the main window is on the screen.
    QTimer::singleShot(0, m_main, &MainWindow::tellUnfinishedTests);
}
