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
//
// A result is answered only while no exam is open, and then with "Nonnet";
// while an exam is open it gets no answer at all. So the first reply after
// a result tells what became of it: a "Nonnet" when it was the only request
// awaited answers the result; any other reply answers a later request, and
// the result was read while an exam was open. A "Nonnet" while a later
// request awaits its reply too may answer either: from there on no reply
// could be paired with its request, and the connection is dropped.
//
// A server may read a batch of received bytes as one request. So nothing
// leaves in the batch of a result: what is asked for behind it waits until
// the result has left for the network, and a pause after that
// (ProofPauseMs), in which a server that reads at once has taken it alone.
class TerminalClient : public QObject
{
    Q_OBJECT
public:
    explicit TerminalClient(QObject *parent = nullptr);

    // How long an awaited reply may go without a byte before stalled().
    static constexpr int DefaultReplyTimeoutMs = 15000;
    // How long a request behind a result waits once the result has left.
    static constexpr int ProofPauseMs = 250;
    void setProofPause(int ms);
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
    // "Result"; resultTaken(), resultRefused() or unpaired() tells what
    // became of it. Requests made after it leave after a pause.
    void sendResult(const TestResult &result);

    // Every reply under way is dropped when it has arrived.
    void discardPending();
    // Replies still awaited (dropped ones included), a result's among them.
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
    // The result sent got no answer, and a later request got one: the
    // server read the result while an exam was open.
    void resultTaken();
    // "Nonnet" answered the result: no exam was open, and the server may not
    // have taken it.
    void resultRefused();
    // A "Nonnet" came that may answer a result or the request after it. The
    // connection is dropped with every reply awaited on it (closed() is not
    // emitted); connectToServer() starts afresh.
    void unpaired();
    // A reply was awaited and no byte came for the reply timeout. The
    // connection is dropped with every reply awaited on it (closed() is not
    // emitted): bytes the server might still send for them can then never be
    // read as part of a later reply. connectToServer() starts afresh.
    void stalled();
private:
    // A result is awaited as a reply that may never come.
    enum class Kind { Inform, Files, Result };
    struct Pending
    {
        Kind kind;
        qint64 expected = 0; // Files: the reply's length
        bool discard = false;
        // The request, while it waits behind a result; empty once it has
        // gone.
        QByteArray unsent;
    };

    // The request goes now, or after the result it follows.
    void send(Kind kind, const QByteArray &request, qint64 expected = 0);
    // Once the result has left for the network, the pause behind it starts.
    void startPauseOnceWritten();
    // The pause is over: the requests behind it go, up to the next result.
    void sendHeld();
    // Forgets the connection's requests and replies.
    void forgetExchange();

    void onReadyRead();
    // The first reply after a result, at the head of the buffer, tells what
    // became of it. False when the loop of replies must stop.
    bool settleResult();
    void dropStalledConnection();
    // Awaits the next byte while a reply is awaited.
    void watchForSilence();

    QTcpSocket *m_socket;
    QByteArray m_buffer;
    QList<Pending> m_pending;
    QTimer *m_silenceTimer;
    QTimer *m_proofPause;
    // A result went and its pause is not over: requests wait.
    bool m_behindResult = false;
};
