#pragma once
#include "common/protocol.h"

#include <QByteArray>
#include <QList>
#include <QObject>

class QTcpSocket;
class QTimer;

// The classroom end of the terminal protocol: one connection to the exam
// server, the requests, and the replies cut out of the byte stream whatever
// way TCP splits or joins them. Replies come back in the order the requests
// went out; a reply that is no longer wanted is read to its end and dropped,
// so that it is never taken for the start of the next one. A server that
// goes silent in the middle of a reply, or never answers, is given up with
// its connection instead of being waited on for ever.
class TerminalClient : public QObject
{
    Q_OBJECT
public:
    explicit TerminalClient(QObject *parent = nullptr);

    // How long an awaited reply may go without a byte before stalled().
    static constexpr int DefaultReplyTimeoutMs = 15000;
    void setReplyTimeout(int ms);

    void connectToServer(const QString &host, quint16 port);
    bool isConnected() const;
    void close();
    // Drops the connection or the attempt to make one, with every reply
    // awaited on it, without a signal: connectToServer() starts afresh.
    void abandon();

    // "Inform"; the answer is informReceived() or nonnet().
    void requestInform();
    // "Files" with the request; the answer, of exactly expectedBytes, is
    // filesReceived() or nonnet().
    void requestFiles(const QuestionRequest &request, qint64 expectedBytes);
    // "Result"; nothing comes back.
    void sendResult(const TestResult &result);

    // Every reply under way is dropped when it has arrived.
    void discardPending();
    // Replies still awaited (dropped ones included).
    int pendingReplies() const { return static_cast<int>(m_pending.size()); }

    QTcpSocket *socket() const { return m_socket; }

Q_SIGNALS:
    void connected();
    // The server closed the connection.
    void closed();
    void nonnet();
    // A whole Inform reply, from "Inform" to the terminator.
    void informReceived(const QByteArray &reply);
    // A whole Files reply: the two status characters and the documents.
    void filesReceived(const QByteArray &reply);
    // The server sent bytes that are no reply of the protocol; what was
    // awaited is dropped.
    void garbled();
    // A reply was awaited and no byte came for the reply timeout. The
    // connection is dropped with every reply awaited on it (closed() is not
    // emitted): bytes the server might still send for them can then never be
    // read as part of a later reply. connectToServer() starts afresh.
    void stalled();
    // A reply has been read to its end, whether it was handed on or dropped;
    // emitted after the signal that hands it on.
    void replyRead();

private:
    enum class Kind { Inform, Files };
    struct Pending
    {
        Kind kind;
        qint64 expected = 0; // Files: the reply's length
        bool discard = false;
    };

    void onReadyRead();
    void dropStalledConnection();
    // Awaits the next byte while a reply is awaited.
    void watchForSilence();

    QTcpSocket *m_socket;
    QByteArray m_buffer;
    QList<Pending> m_pending;
    QTimer *m_silenceTimer;
};
