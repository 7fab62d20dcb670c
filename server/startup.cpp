#include "server/startup.h"

#include "server/passwordprompt.h"
#include "server/mainwindow.h"
#include "server/examday/examserverhost.h"
#include "server/core/databasefile.h"
#include "server/core/servercontext.h"
#include "platform/core/workfolder.h"
#include "platform/gui/messageservice.h"
#include "platform/gui/splashwindow.h"

#include <QLineEdit>
#include <QTimer>

namespace {

void showError(const QString &text)
{
    msgBox(text, Msg::Critical, QStringLiteral("Ошибка"));
}

// The database file is there and open as the program's connection; false
// when the program must end (the reason has been shown).
bool openDatabase(ServerContext &context)
{
    if (!WorkFolder::existsExactly(DatabaseFile::path())) {
        showError(QStringLiteral("Не найден файл базы данных bdtester.mdb!\r\n"
                                 "Восстановите файл из папки с резервными копиями и запустите программу еще раз."));
        return false;
    }
    QString why;
    const auto db = DatabaseFile::open(&why);
    if (!db) {
        showError(QStringLiteral("Не удается открыть базу данных bdtester.mdb!\r\n") + why);
        return false;
    }
    context.db = *db;
    return true;
}

// The first start of a day copies the database; a copy that cannot be made
// is told, and the program goes on.
void makeDayCopy(ServerContext &context)
{
    const QDate today = context.today();
    if (DatabaseFile::hasBackup(today))
        return;
    QString why;
    if (!DatabaseFile::backup(context.db, today, &why))
        showError(QStringLiteral("Не удалось сделать резервную копию базы данных в папке Backup!\r\n") + why);
}

// The terminals are served from here on. A port that cannot be opened is
// told, and the program goes on without them.
void startExamServer(ExamServerHost *examServer)
{
    if (examServer && !examServer->listen(WorkFolder::examPort()))
        showError(examServer->errorString());
}

} // namespace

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
        showError(why);
        return false;
    }
    m_context.sheetHeader = *header;

    SplashWindow *splash = m_splash.get(QStringLiteral("Сервер Сантора"),
                                        QStringLiteral("Экзамены и тестирование в компьютерном классе"));
    connect(splash, &SplashWindow::gone, this, &ServerStartup::showPasswordPrompt);
    splash->showModeless();
    return true;
}

bool ServerStartup::openServices(ServerContext &context, ExamServerHost *examServer)
{
    if (!openDatabase(context)) {
        context.endProgram(1);
        return false;
    }
    makeDayCopy(context);
    startExamServer(examServer);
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
    if (!openServices(m_context, m_examServer))
        return;
    m_main->showModeless();
    // Told once the main window is on the screen.
    QTimer::singleShot(0, m_main, &MainWindow::tellUnfinishedTests);
}
