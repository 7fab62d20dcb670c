/*
 * Runs an exam server on a thread of its own, so the windows' thread never answers the classroom
 * computers itself. Every touch of the server goes through m_onThread, which lives on that thread,
 * with a blocking queued call: the caller waits until the work has run there. listen makes the
 * server on first use, with a database connection named for this host, and relays the server's
 * signals to the host's own, which are queued to the host's thread. The destructor deletes the
 * server and closes the connection on the server thread before it stops the thread.
 */
#include "server/examday/examserverhost.h"

#include "server/core/databasefile.h"
#include "platform/core/database.h"

#include <QThread>
#include <algorithm>
#include <atomic>

ExamServerHost::ExamServerHost(const ExamDayInputs &inputs, QObject *parent)
    : QObject(parent)
    , m_inputs(inputs)
    , m_thread(new QThread(this))
    , m_onThread(new QObject)
{
    // The counter gives each host its own connection name, so two hosts never share one database
    // connection.
    static std::atomic<int> hosts{0};
    m_connection = DatabaseFile::ConnectionName + QStringLiteral("-terminals-") + QString::number(++hosts);
    m_thread->setObjectName(QStringLiteral("exam server"));
    // m_onThread is made without a parent because Qt moves only parentless objects to another
    // thread; it is deleted by hand once the thread has stopped.
    m_onThread->moveToThread(m_thread);
    m_thread->start();
    // Followed here as the windows' icons follow it: the same signals, in
    // the same order.
    connect(this, &ExamServerHost::terminalChanged, this,
            [this](int terminal, ExamServer::TerminalState state, const QString &) {
                // The array has MaxTerminals + 1 slots, with index 0 unused; any number outside
                // 1..MaxTerminals is ignored.
                if (terminal >= 1 && terminal <= ExamServer::MaxTerminals)
                    m_testingShown[terminal] = state == ExamServer::TerminalState::Testing;
            });
}

bool ExamServerHost::testingOnTerminals() const
{
    // True as soon as any terminal's last reported state was Testing.
    return std::find(m_testingShown.begin(), m_testingShown.end(), true) != m_testingShown.end();
}

ExamServerHost::~ExamServerHost()
{
    // The server and its connection go on the thread that made them; its
    // results not stored yet are stored first.
    QMetaObject::invokeMethod(
        m_onThread,
        [this] {
            delete m_server;
            m_server = nullptr;
            Db::close(m_connection);
        },
        Qt::BlockingQueuedConnection);
    // The thread is stopped only after the blocking call returns, so the server is already gone by
    // then.
    m_thread->quit();
    m_thread->wait();
    delete m_onThread;
}

bool ExamServerHost::listen(quint16 port)
{
    bool ok = false;
    QMetaObject::invokeMethod(
        m_onThread,
        [this, port, &ok] {
            // The server is made once; a later call, for example after a port that failed, reuses
            // it and only listens again.
            if (!m_server) {
                QString why;
                const auto db = DatabaseFile::open(&why, m_connection);
                if (!db) {
                    m_error = QStringLiteral("Сервер экзаменов не может открыть базу данных bdtester.mdb: ") + why;
                    return;
                }
                m_server = new ExamServer(m_inputs, *db);
                // Queued to this object's thread: the windows' own.
                connect(m_server, &ExamServer::terminalChanged, this, &ExamServerHost::terminalChanged);
                connect(m_server, &ExamServer::storeFailed, this, &ExamServerHost::storeFailed);
                connect(m_server, &ExamServer::resultRefused, this, &ExamServerHost::resultRefused);
            }
            ok = m_server->listen(port);
            m_error = ok ? QString() : m_server->errorString();
            // A port of 0 marks "not listening" for isListening; when port 0 was requested,
            // serverPort gives the port actually chosen.
            m_port = ok ? m_server->serverPort() : 0;
        },
        Qt::BlockingQueuedConnection);
    return ok;
}

void ExamServerHost::withServer(const std::function<void(ExamServer &)> &work) const
{
    QMetaObject::invokeMethod(
        m_onThread,
        [this, &work] {
            // Before listen has made a server, work is not run at all.
            if (m_server)
                work(*m_server);
        },
        Qt::BlockingQueuedConnection);
}

QList<ExamServer::AwaitedTest> ExamServerHost::awaitedTests() const
{
    QList<ExamServer::AwaitedTest> out;
    // out stays empty when there is no server yet.
    withServer([&out](ExamServer &server) { out = server.awaitedTests(); });
    return out;
}
