#include "server/examday/terminalplaces.h"

#include "server/examday/terminallistener.h"

#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <unistd.h>

namespace {

// Computers accepted from the system and kept waiting for a place, beyond
// which the system's own queue holds them.
constexpr size_t kMaxWaiting = TerminalPlaces::Count;

void closeDescriptor(qintptr descriptor)
{
    ::close(static_cast<int>(descriptor));
}

} // namespace

TerminalPlaces::TerminalPlaces(QObject *parent)
    : QObject(parent)
    , m_listener(new TerminalListener(this))
    , m_sweepTimer(new QTimer(this))
{
    m_listener->arrived = [this](qintptr descriptor) { arrived(descriptor); };
    m_clock.start();
    setIdleLimit(DefaultIdleLimit);
    connect(m_sweepTimer, &QTimer::timeout, this, &TerminalPlaces::sweepIdle);
    m_sweepTimer->start();
}

TerminalPlaces::~TerminalPlaces()
{
    silence();
    letGo();
}

void TerminalPlaces::silence()
{
    // The sockets go with this object; none of them may call back into it
    // while it is being taken apart.
    m_listener->arrived = nullptr;
    m_listener->disconnect(this);
    for (Terminal &t : m_terminals)
        if (t.socket)
            t.socket->disconnect(this);
}

void TerminalPlaces::letGo()
{
    for (Terminal &t : m_terminals) {
        t.sender.reset();
        if (t.socket)
            t.socket->abort();
    }
    for (const Waiting &w : m_waiting)
        closeDescriptor(w.descriptor);
    m_waiting.clear();
}

bool TerminalPlaces::listen(quint16 port, QString *error)
{
    return m_listener->listenForTerminals(port, error);
}

bool TerminalPlaces::isListening() const
{
    return m_listener->isListening();
}

quint16 TerminalPlaces::serverPort() const
{
    return m_listener->serverPort();
}

void TerminalPlaces::setIdleLimit(std::chrono::milliseconds limit)
{
    m_idleLimitMs = std::max<qint64>(limit.count(), 1);
    m_sweepTimer->setInterval(static_cast<int>(std::clamp<qint64>(m_idleLimitMs / 4, 10, 5000)));
}

void TerminalPlaces::later(int i, std::function<void(int)> step)
{
    const QPointer<QTcpSocket> s = m_terminals[i].socket;
    QMetaObject::invokeMethod(
        this,
        [this, i, s, step = std::move(step)] {
            if (s && m_terminals[i].socket == s)
                step(i);
        },
        Qt::QueuedConnection);
}

void TerminalPlaces::show(int i, State state, const QString &tooltip)
{
    emit changed(i, state, tooltip);
}

// Twenty places: while one is free, every connection gets one, whatever
// computer it comes from (several classroom programs may share one). When
// all are taken, a newcomer takes over a place of the other computer that
// holds the most, so that no computer keeps the others out, and otherwise
// waits; a new connection of a computer replaces an older attempt of its
// own still waiting; a waiting connection whose peer has gone is never
// given a place, nor does a quiet connection lose its place for one.

void TerminalPlaces::arrived(qintptr descriptor)
{
    const Waiting w{descriptor, TerminalListener::peerOf(descriptor)};
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->peer == w.peer) {
            closeDescriptor(it->descriptor);
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
    m_waiting.push_back(w);
    acceptPending();
}

int TerminalPlaces::placeToTakeOver(const QHostAddress &peer) const
{
    // The other computer holding the most places gives one up, as long as it
    // is left no fewer than the newcomer's then: a computer of one place is
    // not put out for another's first. A computer's own newcomer takes over
    // none of its own places: beyond twenty, its programs would only put one
    // another out in turn. It waits for a place, and keep-alive frees a
    // pulled cable's place within about two minutes.
    QList<std::pair<QHostAddress, int>> held;
    for (int i = 1; i <= Count; ++i) {
        if (!m_used[i])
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
        else if (!most || h.second > most->second)
            most = &h;
    }
    return most && most->second >= own + 2 ? oldestPlaceOf(most->first) : 0;
}

int TerminalPlaces::oldestPlaceOf(const QHostAddress &peer) const
{
    // A place whose student is testing is taken over last: his test is then
    // still awaited from this computer.
    int best = 0;
    for (int i = 1; i <= Count; ++i) {
        const Terminal &t = m_terminals[i];
        if (!m_used[i] || t.peer != peer || t.resultsQueued > 0)
            continue;
        const Terminal *b = best ? &m_terminals[best] : nullptr;
        if (!b || (bool(t.admission) < bool(b->admission))
            || (bool(t.admission) == bool(b->admission) && t.lastSign() < b->lastSign()))
            best = i;
    }
    return best;
}

void TerminalPlaces::acceptPending()
{
    // In the order they came; one that must wait does not hold up one
    // behind it that may have a place.
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (TerminalListener::peerGone(it->descriptor)) {
            closeDescriptor(it->descriptor);
            it = m_waiting.erase(it);
            continue;
        }
        int i = 1;
        while (i <= Count && m_used[i])
            ++i;
        if (i > Count) {
            i = placeToTakeOver(it->peer);
            // Otherwise a connection that has kept its place too long
            // without doing its work gives it up to the newcomer.
            if (i == 0)
                i = evictable(it->peer);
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

void TerminalPlaces::attach(int i, const Waiting &w)
{
    QTcpSocket *s = TerminalListener::adopt(w.descriptor, this);
    if (!s)
        return;
    m_used[i] = true;
    Terminal &t = m_terminals[i];
    t = Terminal{};
    t.socket = s;
    t.peer = w.peer;
    t.acceptedAt = now();
    connect(s, &QTcpSocket::readyRead, this, [this, i] { emit readable(i); });
    connect(s, &QTcpSocket::bytesWritten, this, [this, i] {
        // The system took part of a reply: give it the rest it will take now.
        if (QTcpSocket *socket = m_terminals[i].socket)
            socket->flush();
        emit written(i);
    });
    connect(s, &QTcpSocket::disconnected, this, [this, i, s] {
        if (m_terminals[i].socket == s)
            close(i);
    });
    connect(s, &QTcpSocket::errorOccurred, this, [this, i, s] {
        if (m_terminals[i].socket == s && s->state() == QAbstractSocket::UnconnectedState)
            close(i);
    });
    show(i, State::Idle);
    // Bytes that came while it waited are taken now.
    emit joined(i);
}

void TerminalPlaces::release(int i)
{
    Terminal &t = m_terminals[i];
    // A student in the middle of a test goes on with it: his result is
    // still taken when his computer is back.
    if (t.testing(Admission::clock()))
        emit leftDuringTest(*t.admission);
    // The sender lets go of the socket's descriptor before it closes.
    t.sender.reset();
    if (QTcpSocket *s = t.socket) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    t = Terminal{};
    m_used[i] = false;
    show(i, State::Free);
}

void TerminalPlaces::close(int i)
{
    release(i);
    acceptPending();
}

int TerminalPlaces::evictable(const QHostAddress &newcomer) const
{
    int oldest = 0;
    const qint64 nowMs = Admission::clock();
    for (int i = 1; i <= Count; ++i) {
        const Terminal &t = m_terminals[i];
        if (!m_used[i] || t.resultsQueued > 0 || t.testing(nowMs) || t.peer == newcomer)
            continue;
        if (now() - t.lastSign() > m_idleLimitMs && (oldest == 0 || t.lastSign() < m_terminals[oldest].lastSign()))
            oldest = i;
    }
    return oldest;
}

void TerminalPlaces::sweepIdle()
{
    const qint64 t0 = now();
    const qint64 nowMs = Admission::clock();
    for (int i = 1; i <= Count; ++i) {
        const Terminal &t = m_terminals[i];
        if (!m_used[i] || t.resultsQueued > 0)
            continue;
        // A request begun and not finished in the idle limit is not going
        // to be: dripped bytes and half requests do not keep a place.
        const bool stalled = t.unfinishedSince >= 0 && t0 - t.unfinishedSince > m_idleLimitMs;
        // A connection that has asked for nothing since it came is no
        // classroom program: those ask for the exam list at once.
        const bool mute = !t.testing(nowMs) && t.spokeAt < 0 && t0 - t.acceptedAt > m_idleLimitMs;
        if (stalled || mute)
            release(i);
    }
    dropGoneWaiting();
    acceptPending();
}

void TerminalPlaces::dropGoneWaiting()
{
    // Connections given up while they waited count no more.
    std::erase_if(m_waiting, [](const Waiting &w) {
        const bool gone = TerminalListener::peerGone(w.descriptor);
        if (gone)
            closeDescriptor(w.descriptor);
        return gone;
    });
}
