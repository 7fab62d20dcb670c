#include "Tester/testerapp.h"

#include "Tester/form1_tester.h"
#include "Tester/podgotovka.h"
#include "Tester/questionpages.h"
#include "Tester/testermodule.h"
#include "platform/core/workfolder.h"

#include <QFile>

TesterApp::TesterApp(TesterModule &module, QObject *parent)
    : QObject(parent)
    , m(module)
{
}

TesterApp::~TesterApp()
{
    // The windows work on the program's state: none outlives the start-up
    // that made them.
    delete m_splash.existing();
    delete m_lobby.data();
}

Form1 *TesterApp::splash() const
{
    return m_splash.existing();
}

Podgotovka *TesterApp::lobby() const
{
    return m_lobby;
}

void TesterApp::Main()
{
    m.lobbyFormShown = false;
    // A missing address file is created empty: the lobby then reports that
    // the server cannot be reached.
    m.workPath = WorkFolder::path(QStringLiteral("set.tst"));
    QFile f(m.workPath);
    if (f.open(QIODevice::ReadWrite))
        m.serverAddress = ServerAddress::decode(f.read(ServerAddress::Size));
    f.close();
    for (const char *name : {"spist.tst", "infot.tst"}) {
        const QString p = WorkFolder::path(QString::fromLatin1(name));
        if (WorkFolder::existsExactly(p))
            QFile::remove(p);
    }
    QuestionPages::removeAll();
    m.hintState = 0;
    Form1 *splash = m_splash.get(m);
    connect(splash, &Form1::lobbyWanted, this, &TesterApp::showLobby);
    splash->showModeless();
}

void TesterApp::showLobby()
{
    if (m_lobby)
        return;
    m_lobby = new Podgotovka(m);
    m_lobby->showModeless();
}
