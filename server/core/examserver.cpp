#include "server/core/examserver.h"

#include "server/core/resultstore.h"
#include "server/core/servercontext.h"
#include "server/core/terminallistener.h"
#include "common/grading.h"
#include "platform/core/valuetext.h"

#include <QDateTime>
#include <QDir>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <unistd.h>

namespace {

// Computers accepted from the system and kept waiting for a place, beyond
// which the system's own queue holds them.
constexpr size_t kMaxWaiting = ExamServer::MaxTerminals;
} // namespace

qint64 ExamServer::awaitedKey(qint32 studentId, qint32 examId)
{
    return (qint64(studentId) << 32) | quint32(examId);
}

ExamServer::ExamServer(ServerContext &context, QSqlDatabase db, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_db(std::move(db))
    , m_listener(new TerminalListener(this))
    , m_sweepTimer(new QTimer(this))
    , m_store(std::make_unique<ResultStore>())
{
    m_listener->arrived = [this](qintptr descriptor) { arrived(descriptor); };
    m_clock.start();
    setIdleLimit(DefaultIdleLimit);
    connect(m_sweepTimer, &QTimer::timeout, this, &ExamServer::sweepIdle);
    m_sweepTimer->start();
    m_store->setReceiver(this, [this](const std::vector<StoreOutcome> &outcomes) { stored(outcomes); });
    // The tests let in before a restart whose time is not over: their
    // results are taken when the classroom computers send them again.
    QString why;
    AdmissionRules::ensureTable(m_db, &why);
    for (const Admission &a : AdmissionRules::loadCurrent(m_db, wallClock()))
        m_awaitedResults.insert(awaitedKey(a.studentId, a.examId), a);
}

ExamServer::~ExamServer()
{
    // The sockets go with this object; none of them may call back into it
    // while it is being taken apart, and the windows that listen to it may
    // be gone already.
    m_listener->arrived = nullptr;
    m_listener->disconnect(this);
    for (Terminal &t : m_terminals)
        if (t.socket)
            t.socket->disconnect(this);
    blockSignals(true);
    // Results taken and not stored yet are stored now.
    m_store.reset();
    for (Terminal &t : m_terminals) {
        t.sender.reset();
        if (t.socket)
            t.socket->abort();
    }
    for (const Waiting &w : m_waiting)
        ::close(static_cast<int>(w.descriptor));
}

void ExamServer::setIdleLimit(std::chrono::milliseconds limit)
{
    m_idleLimitMs = std::max<qint64>(limit.count(), 1);
    m_sweepTimer->setInterval(static_cast<int>(std::clamp<qint64>(m_idleLimitMs / 4, 10, 5000)));
}

bool ExamServer::listen(quint16 port)
{
    m_error.clear();
    return m_listener->listenForTerminals(port, &m_error);
}

bool ExamServer::isListening() const
{
    return m_listener->isListening();
}

quint16 ExamServer::serverPort() const
{
    return m_listener->serverPort();
}

bool ExamServer::terminalUsed(int i) const
{
    return i >= 1 && i <= MaxTerminals && m_terminalUsed[i];
}

QList<ExamServer::AwaitedTest> ExamServer::awaitedTests() const
{
    // A student whose connection dropped is testing all the same: his
    // program goes on with the test and sends the result when it can.
    const qint64 nowMs = wallClock();
    QList<AwaitedTest> out;
    QSet<qint64> counted;
    const auto take = [&](const Admission &a) {
        if (!a.expired(nowMs) && !counted.contains(awaitedKey(a.studentId, a.examId))) {
            counted.insert(awaitedKey(a.studentId, a.examId));
            out << AwaitedTest{a.studentId, a.examId, a.studentName, a.examName};
        }
    };
    for (int i = 1; i <= MaxTerminals; ++i)
        if (m_terminalUsed[i] && m_terminals[i].admission)
            take(*m_terminals[i].admission);
    for (const Admission &a : m_awaitedResults)
        take(a);
    return out;
}

void ExamServer::waitForStore()
{
    m_store->waitUntilDone();
}

qint64 ExamServer::now() const
{
    return m_clock.elapsed();
}

qint64 ExamServer::wallClock()
{
    return QDateTime::currentMSecsSinceEpoch();
}

const ExamSession::Snapshot &ExamServer::exams()
{
    if (m_context.exams.version() != m_exams.version) {
        m_exams = m_context.exams.snapshot();
        // Documents are kept only for the exams that are open.
        m_files.keepOnlyOpen(m_exams);
    }
    return m_exams;
}

QByteArray ExamServer::informReply()
{
    return m_files.informReply(exams());
}

// --- Places -----------------------------------------------------------------
//
// Twenty places: while one is free, every connection gets one, whatever
// computer it comes from (several classroom programs may share one). When
// all are taken, a newcomer takes over a place of the computer that holds
// the most, so that no computer keeps the others out; a new connection of
// a computer replaces an older attempt of its own still waiting; a waiting
// connection whose peer has gone is never given a place, nor does a quiet
// connection lose its place for one.

void ExamServer::arrived(qintptr descriptor)
{
    const Waiting w{descriptor, TerminalListener::peerOf(descriptor)};
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->peer == w.peer) {
            ::close(static_cast<int>(it->descriptor));
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
    m_waiting.push_back(w);
    acceptPending();
}

int ExamServer::placeToTakeOver(const QHostAddress &peer) const
{
    // The computer holding the most places gives one up, as long as it is
    // left no fewer than the newcomer's then: a computer of one place is not
    // put out for another's first. A computer's own new connection (its old
    // one may be a pulled cable's) takes over its own oldest place.
    QList<std::pair<QHostAddress, int>> held;
    for (int i = 1; i <= MaxTerminals; ++i) {
        if (!m_terminalUsed[i])
            continue;
        auto it = std::find_if(held.begin(), held.end(), [&](const auto &h) { return h.first == m_terminals[i].peer; });
        if (it == held.end())
            held.append({m_terminals[i].peer, 1});
        else
            ++it->second;
    }
    int own = 0;
    const std::pair<QHostAddress, int> *most = nullptr;
    for (const auto &h : held) {
        if (h.first == peer)
            own = h.second;
        if (!most || h.second > most->second || (h.second == most->second && h.first == peer))
            most = &h;
    }
    if (most && (most->first == peer || most->second >= own + 2))
        if (const int i = oldestPlaceOf(most->first))
            return i;
    return own > 0 ? oldestPlaceOf(peer) : 0;
}

int ExamServer::oldestPlaceOf(const QHostAddress &peer) const
{
    // A place whose student is testing is taken over last: his test is then
    // still awaited from this computer.
    int best = 0;
    for (int i = 1; i <= MaxTerminals; ++i) {
        const Terminal &t = m_terminals[i];
        if (!m_terminalUsed[i] || t.peer != peer || t.resultsQueued > 0)
            continue;
        const Terminal *b = best ? &m_terminals[best] : nullptr;
        if (!b || (bool(t.admission) < bool(b->admission))
            || (bool(t.admission) == bool(b->admission) && t.lastSign() < b->lastSign()))
            best = i;
    }
    return best;
}

void ExamServer::acceptPending()
{
    // In the order they came; one that must wait does not hold up one
    // behind it that may have a place.
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (TerminalListener::peerGone(it->descriptor)) {
            ::close(static_cast<int>(it->descriptor));
            it = m_waiting.erase(it);
            continue;
        }
        int i = 1;
        while (i <= MaxTerminals && m_terminalUsed[i])
            ++i;
        if (i > MaxTerminals) {
            i = placeToTakeOver(it->peer);
            // Otherwise a connection that has kept its place too long
            // without doing its work gives it up to the newcomer.
            if (i == 0)
                i = evictable();
            if (i == 0) {
                ++it;
                continue;
            }
            release(i);
        }
        const Waiting w = *it;
        it = m_waiting.erase(it);
        attach(i, w);
    }
    // Beyond the computers kept waiting here, a new computer is neither
    // accepted nor refused: it waits in the system's queue.
    if (m_waiting.size() >= kMaxWaiting)
        m_listener->pauseAccepting();
    else
        m_listener->resumeAccepting();
}

void ExamServer::attach(int i, const Waiting &w)
{
    QTcpSocket *s = TerminalListener::adopt(w.descriptor, this);
    if (!s)
        return;
    m_terminalUsed[i] = true;
    Terminal &t = m_terminals[i];
    t = Terminal{};
    t.socket = s;
    t.peer = w.peer;
    t.acceptedAt = now();
    connect(s, &QTcpSocket::readyRead, this, [this, i] { takeRequests(i); });
    connect(s, &QTcpSocket::bytesWritten, this, [this, i] {
        // The system took part of a reply: give it the rest it will take now.
        if (QTcpSocket *socket = m_terminals[i].socket)
            socket->flush();
        sendDocuments(i);
        takeRequests(i);
    });
    connect(s, &QTcpSocket::disconnected, this, [this, i, s] {
        if (m_terminals[i].socket == s)
            closeTerminal(i);
    });
    connect(s, &QTcpSocket::errorOccurred, this, [this, i, s] {
        if (m_terminals[i].socket == s && s->state() == QAbstractSocket::UnconnectedState)
            closeTerminal(i);
    });
    emit terminalChanged(i, TerminalState::Idle, QString());
    // Bytes that came while it waited are taken now.
    takeRequestsLater(i);
}

void ExamServer::release(int i)
{
    Terminal &t = m_terminals[i];
    // A student in the middle of a test goes on with it: his result is
    // still taken when his computer is back.
    if (t.admission && !t.admission->expired(wallClock()))
        m_awaitedResults.insert(awaitedKey(t.admission->studentId, t.admission->examId), *t.admission);
    // The sender lets go of the socket's descriptor before it closes.
    t.sender.reset();
    if (QTcpSocket *s = t.socket) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    t = Terminal{};
    m_terminalUsed[i] = false;
    emit terminalChanged(i, TerminalState::Free, QString());
}

void ExamServer::closeTerminal(int i)
{
    release(i);
    acceptPending();
}

void ExamServer::takeRequestsLater(int i)
{
    later(i, &ExamServer::takeRequests);
}

void ExamServer::later(int i, void (ExamServer::*step)(int))
{
    const QPointer<QTcpSocket> s = m_terminals[i].socket;
    QMetaObject::invokeMethod(
        this,
        [this, i, s, step] {
            if (s && m_terminals[i].socket == s)
                (this->*step)(i);
        },
        Qt::QueuedConnection);
}

int ExamServer::evictable() const
{
    int oldest = 0;
    const qint64 nowMs = wallClock();
    for (int i = 1; i <= MaxTerminals; ++i) {
        const Terminal &t = m_terminals[i];
        if (!m_terminalUsed[i] || t.resultsQueued > 0 || (t.admission && !t.admission->expired(nowMs)))
            continue;
        if (now() - t.lastSign() > m_idleLimitMs && (oldest == 0 || t.lastSign() < m_terminals[oldest].lastSign()))
            oldest = i;
    }
    return oldest;
}

void ExamServer::sweepIdle()
{
    const qint64 t0 = now();
    const qint64 nowMs = wallClock();
    for (int i = 1; i <= MaxTerminals; ++i) {
        const Terminal &t = m_terminals[i];
        if (!m_terminalUsed[i] || t.resultsQueued > 0)
            continue;
        const bool testing = t.admission && !t.admission->expired(nowMs);
        // A request begun and not finished in the idle limit is not going
        // to be: dripped bytes and half requests do not keep a place.
        const bool stalled = t.unfinishedSince >= 0 && t0 - t.unfinishedSince > m_idleLimitMs;
        // A connection that has asked for nothing since it came is no
        // classroom program: those ask for the exam list at once.
        const bool mute = !testing && t.spokeAt < 0 && t0 - t.acceptedAt > m_idleLimitMs;
        if (stalled || mute)
            release(i);
    }
    // Connections given up while they waited count no more.
    std::erase_if(m_waiting, [](const Waiting &w) {
        const bool gone = TerminalListener::peerGone(w.descriptor);
        if (gone)
            ::close(static_cast<int>(w.descriptor));
        return gone;
    });
    acceptPending();
}
