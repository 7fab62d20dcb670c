#include "tester/startup.h"

#include "tester/lobbywindow.h"
#include "tester/testwindow.h"
#include "tester/core/classroomsession.h"
#include "tester/core/questionpages.h"
#include "tester/core/testercontext.h"
#include "platform/core/workfolder.h"
#include "platform/gui/messageservice.h"
#include "platform/gui/splashwindow.h"

#include <QFile>

namespace {

// The address file is only read: on a classroom computer it may well be
// read-only, so that students cannot change the address. A missing one is
// created empty where the folder allows it; either way the lobby then
// reports that the server cannot be reached.
ServerAddress readServerAddress()
{
    const QString path = AddressFile::path();
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        return ServerAddress::decode(f.read(ServerAddress::Size));
    QFile created(path);
    (void)created.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    return ServerAddress();
}

// What the previous run left: its exam lists and the question documents.
void removePreviousRun()
{
    for (const char *name : {"spist.tst", "infot.tst"}) {
        const QString p = WorkFolder::path(QString::fromLatin1(name));
        if (WorkFolder::existsExactly(p))
            QFile::remove(p);
    }
    QuestionPages::removeAll();
}

} // namespace

TesterStartup::TesterStartup(TesterContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
}

TesterStartup::~TesterStartup()
{
    // The windows work on the program's state: none outlives the start-up
    // that made them.
    delete m_splash.existing();
    delete m_testWindow.data();
    delete m_lobby.data();
}

SplashWindow *TesterStartup::splash() const
{
    return m_splash.existing();
}

LobbyWindow *TesterStartup::lobby() const
{
    return m_lobby;
}

TestWindow *TesterStartup::testWindow() const
{
    return m_testWindow;
}

void TesterStartup::start()
{
    m_context.serverAddress = readServerAddress();
    removePreviousRun();
    SplashWindow *splash = m_splash.get(QStringLiteral("Тестирование"), QStringLiteral("Подготовка к экзамену"));
    connect(splash, &SplashWindow::gone, this, &TesterStartup::showLobby);
    splash->showModeless();
}

void TesterStartup::showLobby()
{
    if (m_lobby)
        return;
    m_session = std::make_unique<ClassroomSession>(m_context.serverAddress, WorkFolder::examPort());
    connect(m_session.get(), &ClassroomSession::testReady, this, &TesterStartup::openTest);
    m_lobby = new LobbyWindow(*m_session, m_context);
    m_lobby->showModeless();
    if (!m_session->start()) {
        // Without an address no connection can ever be made: the address is
        // set with linkconf before the program runs.
        msgBox(QStringLiteral("Сервер Сантора не запущен"), Msg::Critical, QStringLiteral("Ошибка соединения"));
        m_context.endProgram(1);
    }
}

void TesterStartup::openTest(const TestSession &test)
{
    delete m_testWindow.data();
    m_testWindow = new TestWindow(*m_session, test);
    m_testWindow->showModeless();
}
