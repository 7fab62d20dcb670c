/*
 * Runs the server's start-up as a chain of steps. Main checks the sheet header file and shows the
 * splash. The splash's passwordPromptWanted signal builds the password prompt, and that prompt's
 * admitted signal builds the main window, which is shown only if its load succeeds. Each step
 * returns early when its window already exists, so a repeated signal builds no duplicate. The
 * destructor deletes whichever windows exist.
 */
#include "Server/exam/serverapp.h"

#include "Server/exam/form4.h"
#include "Server/exam/form9.h"
#include "Server/exam/general_server.h"
#include "Server/exam/module1.h"
#include "platform/core/workfolder.h"
#include "platform/gui/messageservice.h"

#include <QLineEdit>

ServerApp::ServerApp(Module1 &module, QObject *parent)
    : QObject(parent)
    , m(module)
{
}

ServerApp::~ServerApp()
{
    // The windows work on the program's state: none outlives the start-up
    // that made them.
    delete m_form9.existing();
    delete m_form4.existing();
    delete m_main;
}

Form9 *ServerApp::splash() const
{
    return m_form9.existing();
}

Form4 *ServerApp::passwordPrompt() const
{
    return m_form4.existing();
}

General_server *ServerApp::mainWindow() const
{
    return m_main;
}

bool ServerApp::Main()
{
    // Cleared before the splash exists, because the splash's timer reads this flag to decide
    // whether to ask for the prompt.
    m.passwordFormShown = false;
    m.resultCounter = 0;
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

    Form9 *splash = m_form9.get(m);
    connect(splash, &Form9::passwordPromptWanted, this, &ServerApp::showPasswordPrompt);
    splash->showModeless();
    m.activeExamCount = 0;
    return true;
}

void ServerApp::showPasswordPrompt()
{
    if (m_form4.existing())
        return;
    Form4 *prompt = m_form4.get(m);
    connect(prompt, &Form4::admitted, this, &ServerApp::showMainWindow);
    prompt->showModeless();
    prompt->Text1->setFocus();
}

void ServerApp::showMainWindow()
{
    if (m_main)
        return;
    m_main = new General_server(m);
    // If the load fails, the window stays hidden but m_main keeps it, so a later admitted signal
    // does nothing.
    if (!m_main->load())
        return;
    m_main->showModeless();
}
