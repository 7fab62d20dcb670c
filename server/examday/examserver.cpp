/*
 * Assembles the exam server from its parts and wires them together, then hands every outside query
 * to the part that holds the answer. The connection places report joins, readable bytes and
 * written bytes, which drive the requests. The result desk's answers resume a connection's
 * requests. The admissions ask the desk about waiting results. Teardown silences the connections
 * and the server's own signals before the pending results are stored and the places are released.
 */
#include "server/examday/examserver.h"

#include "server/examday/examrequests.h"
#include "server/examday/resultdesk.h"
#include "server/examday/resultstore.h"

// Members are built in declaration order, so m_files and m_store exist before the admissions take
// references to them. The requests come last because they need every other part. m_places and
// m_results are children of this object.
ExamServer::ExamServer(const ExamDayInputs &inputs, QSqlDatabase db, QObject *parent)
    : QObject(parent)
    , m_places(new TerminalPlaces(this))
    , m_store(std::make_unique<ResultStore>())
    , m_admissions(std::make_unique<Admissions>(inputs.noRetakeSameDay, inputs.today, *m_places, m_files, *m_store, db))
    , m_results(new ResultDesk(inputs.today, *m_places, *m_admissions, *m_store, db, this))
    , m_requests(std::make_unique<ExamRequests>(inputs.exams, *m_places, m_files, *m_admissions, *m_results))
{
    connectParts();
}

void ExamServer::connectParts()
{
    // This is wired here rather than passed in, because the admissions are built before the result
    // desk.
    m_admissions->resultWaiting = [this](qint32 studentId, qint32 examId, const QDate &day) {
        return m_results->waiting(studentId, examId, day);
    };
    connect(m_places, &TerminalPlaces::changed, this, &ExamServer::terminalChanged);
    connect(m_places, &TerminalPlaces::joined, this, [this](int i) { m_requests->takeRequestsLater(i); });
    connect(m_places, &TerminalPlaces::readable, this, [this](int i) { m_requests->takeRequests(i); });
    // A finished document reply lets the connection's held-back requests go on.
    connect(m_places, &TerminalPlaces::written, this, [this](int i) {
        m_requests->sendDocuments(i);
        m_requests->takeRequests(i);
    });
    connect(m_places, &TerminalPlaces::leftDuringTest, this, [this](const Admission &a) { m_admissions->await(a); });
    connect(m_results, &ResultDesk::answered, this, [this](int i) { m_requests->takeRequestsLater(i); });
    connect(m_results, &ResultDesk::storeFailed, this, &ExamServer::storeFailed);
    connect(m_results, &ResultDesk::resultRefused, this, &ExamServer::resultRefused);
}

ExamServer::~ExamServer()
{
    // None of the connections may call back into the server while it is
    // being taken apart, and the windows that listen to it may be gone
    // already.
    m_places->silence();
    blockSignals(true);
    // Results taken and not stored yet are stored now.
    m_store.reset();
    m_places->letGo();
}

bool ExamServer::listen(quint16 port)
{
    // Cleared first so that the text of an earlier failure does not outlive a successful listen.
    m_error.clear();
    return m_places->listen(port, &m_error);
}

bool ExamServer::isListening() const
{
    return m_places->isListening();
}

quint16 ExamServer::serverPort() const
{
    return m_places->serverPort();
}

bool ExamServer::terminalUsed(int i) const
{
    return m_places->used(i);
}

QList<ExamServer::AwaitedTest> ExamServer::awaitedTests() const
{
    return m_admissions->awaitedTests();
}

qint32 ExamServer::lastResultNumber() const
{
    return m_results->lastNumber();
}

void ExamServer::setLastResultNumber(qint32 k)
{
    m_results->setLastNumber(k);
}

void ExamServer::setIdleLimit(std::chrono::milliseconds limit)
{
    m_places->setIdleLimit(limit);
}

void ExamServer::setExamMinute(std::chrono::milliseconds minute)
{
    m_admissions->setExamMinute(minute);
}

void ExamServer::waitForStore()
{
    m_store->waitUntilDone();
}

QByteArray ExamServer::informReply()
{
    return m_requests->informReply();
}
