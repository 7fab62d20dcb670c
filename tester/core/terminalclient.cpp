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
{
    m_silenceTimer->setSingleShot(true);
    m_silenceTimer->setInterval(DefaultReplyTimeoutMs);
    connect(m_silenceTimer, &QTimer::timeout, this, &TerminalClient::dropStalledConnection);
    connect(m_socket, &QTcpSocket::connected, this, &TerminalClient::connected);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        m_pending.clear();
        m_buffer.clear();
        m_silenceTimer->stop();
        Q_EMIT closed();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &TerminalClient::onReadyRead);
}

void TerminalClient::setReplyTimeout(int ms)
{
    m_silenceTimer->setInterval(ms);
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
    m_pending.clear();
    m_buffer.clear();
    m_silenceTimer->stop();
}

void TerminalClient::watchForSilence()
{
    // A result alone may never be answered: that is no silence.
    const bool awaited = std::any_of(m_pending.cbegin(), m_pending.cend(),
                                     [](const Pending &p) { return p.kind != Kind::Result; });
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
    m_pending.clear();
    m_buffer.clear();
    m_silenceTimer->stop();
}

void TerminalClient::dropStalledConnection()
{
    abandon();
    Q_EMIT stalled();
}

void TerminalClient::requestInform()
{
    m_pending << Pending{Kind::Inform};
    m_socket->write(Protocol::informRequest());
    watchForSilence();
}

void TerminalClient::requestFiles(const QuestionRequest &request, qint64 expectedBytes)
{
    m_pending << Pending{Kind::Files, expectedBytes};
    m_socket->write(Protocol::filesRequest(request));
    watchForSilence();
}

void TerminalClient::sendResult(const TestResult &result)
{
    m_pending << Pending{Kind::Result};
    m_socket->write(Protocol::resultRequest(result));
    m_socket->flush();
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
        if (m_pending.isEmpty()) {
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
            m_pending.clear();
            m_buffer.clear();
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
                m_pending.clear();
                m_buffer.clear();
                Q_EMIT garbled();
                return;
            }
        }
    }
}

bool TerminalClient::settleResult()
{
    const QByteArrayView head = QByteArrayView(m_buffer).first(std::min(m_buffer.size(), Protocol::Nonnet.size()));
    const bool later = m_pending.size() > 1;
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
            m_pending.clear();
            m_buffer.clear();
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
