#include "server/startup.h"

#include "server/passwordprompt.h"
#include "server/splashwindow.h"
#include "server/mainwindow.h"
#include "server/core/servercontext.h"
#include "platform/core/workfolder.h"
#include "platform/gui/messageservice.h"

#include <QLineEdit>

ServerStartup::ServerStartup(ServerContext &module, QObject *parent)
    : QObject(parent)
    , m(module)
{
}

ServerStartup::~ServerStartup()
{
    // The windows work on the program's state: none outlives the start-up
    // that made them.
    delete m_form9.existing();
    delete m_form4.existing();
    delete m_main;
}

SplashWindow *ServerStartup::splash() const
{
    return m_form9.existing();
}

PasswordPrompt *ServerStartup::passwordPrompt() const
{
    return m_form4.existing();
}

MainWindow *ServerStartup::mainWindow() const
{
    return m_main;
}

bool ServerStartup::Main()
{
    m.passwordFormShown = false;
    m.startDate = m.today();

    m.workPath = SheetHeaderFile::path();
    if (!WorkFolder::existsExactly(m.workPath)) {
        msgBox(QStringLiteral("Не найден файл vedom.set!\r\nВосстановите файл и запустите программу еще раз."),
               Msg::Critical, QStringLiteral("Ошибка"));
        return false;
    }
    QString why;
    const auto header = SheetHeaderFile::load(m.workPath, &why);
    if (!header) {
        msgBox(why, Msg::Critical, QStringLiteral("Ошибка"));
        return false;
    }
    m.sheetHeader = *header;

    SplashWindow *splash = m_form9.get(m);
    connect(splash, &SplashWindow::passwordPromptWanted, this, &ServerStartup::showPasswordPrompt);
    splash->showModeless();
    return true;
}

void ServerStartup::showPasswordPrompt()
{
    if (m_form4.existing())
        return;
    PasswordPrompt *prompt = m_form4.get(m);
    connect(prompt, &PasswordPrompt::admitted, this, &ServerStartup::showMainWindow);
    prompt->showModeless();
    prompt->Text1->setFocus();
}

void ServerStartup::showMainWindow()
{
    if (m_main)
        return;
    m_main = new MainWindow(m);
    if (!m_main->load())
        return;
    m_main->showModeless();
}
