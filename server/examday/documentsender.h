#pragma once
#include "server/examday/documentcache.h"

#include <QList>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

class QThread;
class QTcpSocket;

// A few threads that feed sockets their documents, so that twenty replies
// at once are not all sent by the exam server's one thread.
class SendingThreads
{
public:
    // One for each core of a usual classroom server.
    static constexpr int Count = 8;
    SendingThreads();
    // Lets every reply in hand end before the threads stop.
    ~SendingThreads();
    SendingThreads(const SendingThreads &) = delete;
    SendingThreads &operator=(const SendingThreads &) = delete;
    // The next thread's object to post work to, in turn.
    QObject *next();

private:
    std::array<QThread *, Count> m_threads{};
    std::array<QObject *, Count> m_contexts{};
    int m_turn = 0;
};

// The documents of a "Files" reply on their way to one connection, after
// what its socket holds already (the reply's head). Once the socket's own
// buffer is empty, a sending thread has the system feed the socket from
// the documents' memory file, without copying them, as the socket takes
// them. A document without a memory file, or all of them when the system
// refuses to feed this socket so, goes through the socket's own buffer
// instead. The bytes sent are the same either way.
class DocumentSender
{
public:
    enum class Progress {
        Waiting, // `moved` is called when there is more to do
        Done,    // every document is sent or in the socket's own buffer
        Failed,  // the connection is broken
    };

    // `moved` is called on the socket's thread, never after the sender is
    // gone. Only that thread touches the socket: a sending thread works on a
    // descriptor of its own and hands the reply back to the sender's own
    // object, so a socket closed or deleted at any moment of a send is no
    // concern of the sending threads.
    DocumentSender(QTcpSocket *socket, QList<DocumentCache::Document> documents, SendingThreads &threads,
                   std::function<void()> moved);
    ~DocumentSender();
    DocumentSender(const DocumentSender &) = delete;
    DocumentSender &operator=(const DocumentSender &) = delete;

    // Goes on with the reply as far as it can now. A call while the socket
    // still holds bytes waits for its bytesWritten.
    Progress push();

    struct Feed;
    struct HandBack;

private:
    QPointer<QTcpSocket> m_socket;
    SendingThreads &m_threads;
    std::function<void()> m_moved;
    std::shared_ptr<Feed> m_feed;
    QObject *m_feeder = nullptr; // the thread's object the feed is with
    bool m_inHand = false;       // a sending thread has it now
    bool m_pushing = false;
    // What a sending thread hands a feed back to: this sender's own object,
    // on the socket's thread, until the sender goes.
    std::unique_ptr<QObject> m_receiver;
    std::shared_ptr<HandBack> m_handBack;
};
