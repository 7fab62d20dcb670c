#include "tester/core/terminalclient.h"

#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <utility>

TerminalClient::TerminalClient(QObject *parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
    , m_silenceTimer(new QTimer(this))
    , m_proofPause(new QTimer(this))
{
    m_silenceTimer->setSingleShot(true);
    m_silenceTimer->setInterval(DefaultReplyTimeoutMs);
    m_proofPause->setSingleShot(true);
    m_proofPause->setInterval(ProofPauseMs);
    connect(m_silenceTimer, &QTimer::timeout, this, &TerminalClient::dropStalledConnection);
    connect(m_proofPause, &QTimer::timeout, this, &TerminalClient::sendHeld);
    connect(m_socket, &QTcpSocket::connected, this, &TerminalClient::connected);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        forgetExchange();
        Q_EMIT closed();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &TerminalClient::onReadyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &TerminalClient::startPauseOnceWritten);
}

void TerminalClient::forgetExchange()
{
    m_pending.clear();
    m_buffer.clear();
    m_silenceTimer->stop();
    m_proofPause->stop();
    m_behindResult = false;
}

void TerminalClient::setReplyTimeout(int ms)
{
    m_silenceTimer->setInterval(ms);
}

void TerminalClient::setProofPause(int ms)
{
    m_proofPause->setInterval(ms);
}

void TerminalClient::connectToServer(const QString &host, quint16 port)
{
    m_socket->connectToHost(host, port);
}

bool TerminalClient::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void TerminalClient::close()
{
    m_socket->disconnect(this);
    m_socket->abort();
    forgetExchange();
}

void TerminalClient::watchForSilence()
{
    // A result alone may never be answered: that is no silence.
    // Nor is a request that has not gone yet.
    const bool awaited = std::any_of(m_pending.cbegin(), m_pending.cend(),
                                     [](const Pending &p) { return p.kind != Kind::Result && p.unsent.isEmpty(); });
    if (awaited)
        m_silenceTimer->start();
    else
        m_silenceTimer->stop();
}

void TerminalClient::abandon()
{
    {
        // The connection is ours to drop: it is not the server closing it.
        const QSignalBlocker quiet(m_socket);
        m_socket->abort();
    }
    forgetExchange();
}

void TerminalClient::dropStalledConnection()
{
    abandon();
    Q_EMIT stalled();
}

void TerminalClient::requestInform()
{
    send(Kind::Inform, Protocol::informRequest());
}

void TerminalClient::requestFiles(const QuestionRequest &request, qint64 expectedBytes)
{
    send(Kind::Files, Protocol::filesRequest(request), expectedBytes);
}

void TerminalClient::sendResult(const TestResult &result)
{
    send(Kind::Result, Protocol::resultRequest(result));
}

void TerminalClient::send(Kind kind, const QByteArray &request, qint64 expected)
{
    m_pending << Pending{kind, expected, false, request};
    // Nothing waits unless a result's pause is on: this request alone goes.
    if (!m_behindResult)
        sendHeld();
}

void TerminalClient::startPauseOnceWritten()
{
    // Bytes still in the socket's buffer could leave with the next request.
    if (m_behindResult && !m_proofPause->isActive() && m_socket->bytesToWrite() == 0)
        m_proofPause->start();
}

void TerminalClient::sendHeld()
{
    m_behindResult = false;
    for (Pending &p : m_pending) {
        if (p.unsent.isEmpty())
            continue;
        m_socket->write(std::exchange(p.unsent, QByteArray()));
        if (p.kind == Kind::Result) {
            m_behindResult = true;
            m_socket->flush();
            startPauseOnceWritten();
            break;
        }
    }
    watchForSilence();
}

void TerminalClient::discardPending()
{
    for (Pending &p : m_pending)
        p.discard = true;
}

void TerminalClient::onReadyRead()
{
    m_buffer += m_socket->readAll();
    // Whatever the bytes turn out to be, the server is not silent.
    const auto watch = qScopeGuard([this] { watchForSilence(); });
    while (!m_buffer.isEmpty()) {
        if (m_pending.isEmpty() || !m_pending.first().unsent.isEmpty()) {
            // The server sends nothing unasked: such bytes belong to nothing.
            m_buffer.clear();
            return;
        }
        if (m_pending.first().kind == Kind::Result) {
            if (!settleResult())
                return;
            continue;
        }
        const Pending p = m_pending.first();
        const qint64 length = Protocol::replyLength(
            m_buffer, p.kind == Kind::Files ? Protocol::Awaited::Files : Protocol::Awaited::Inform, p.expected);
        if (length < 0) {
            forgetExchange();
            Q_EMIT garbled();
            return;
        }
        if (length == 0 || m_buffer.size() < length) {
            // A download grows to its known length in one piece, not by
            // doubling past it.
            if (length > m_buffer.capacity())
                m_buffer.reserve(length);
            return;
        }
        // A download can be hundreds of megabytes: the reply takes the
        // buffer itself rather than a copy, and no spare capacity is kept.
        QByteArray reply;
        if (length == m_buffer.size()) {
            reply = std::exchange(m_buffer, QByteArray());
        } else {
            reply = m_buffer.left(length);
            m_buffer.remove(0, length);
            m_buffer.squeeze();
        }
        m_pending.removeFirst();
        if (!p.discard) {
            if (reply == Protocol::Nonnet)
                Q_EMIT nonnet();
            else if (p.kind == Kind::Files)
                Q_EMIT filesReceived(reply);
            else if (reply.endsWith(Protocol::Terminator))
                Q_EMIT informReceived(reply);
            else {
                forgetExchange();
                Q_EMIT garbled();
                return;
            }
        }
    }
}

bool TerminalClient::settleResult()
{
    const QByteArrayView head = QByteArrayView(m_buffer).first(std::min(m_buffer.size(), Protocol::Nonnet.size()));
    // A request that has not gone yet has no answer: a "Nonnet" before it
    // answers the result.
    const bool later = m_pending.size() > 1 && m_pending.at(1).unsent.isEmpty();
    if (!Protocol::Nonnet.startsWith(head)) {
        if (!later) {
            // The server sends nothing unasked: such bytes belong to nothing.
            m_buffer.clear();
            return false;
        }
        // Only a reply the server made to the later request says it read
        // the result: bytes that are none say nothing.
        const Pending &next = m_pending.at(1);
        const auto awaited = next.kind == Kind::Files ? Protocol::Awaited::Files : Protocol::Awaited::Inform;
        if (next.kind == Kind::Result || Protocol::replyLength(m_buffer, awaited, next.expected) < 0) {
            forgetExchange();
            Q_EMIT garbled();
            return false;
        }
        m_pending.removeFirst();
        Q_EMIT resultTaken();
        return true;
    }
    if (head.size() < Protocol::Nonnet.size())
        return false;
    if (later) {
        abandon();
        Q_EMIT unpaired();
        return false;
    }
    m_pending.removeFirst();
    m_buffer.remove(0, Protocol::Nonnet.size());
    Q_EMIT resultRefused();
    return true;
}
