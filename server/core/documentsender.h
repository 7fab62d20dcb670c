#pragma once
#include "server/core/documentcache.h"

#include <QList>
#include <QPointer>
#include <functional>

class QSocketNotifier;
class QTcpSocket;

// The documents of a "Files" reply on their way to one connection, after
// what its socket holds already (the reply's head). The system feeds the
// socket from the documents' memory file, without copying them through
// this thread, as far as the socket takes them; the rest goes as the
// socket can take more. A document without a memory file, or all of them
// when the system refuses to feed this socket so, goes through the
// socket's own buffer instead. The bytes sent are the same either way.
class DocumentSender
{
public:
    enum class Progress {
        Waiting, // the socket is full: `writable` is called when it is not
        Done,    // every document is sent or in the socket's own buffer
        Failed,  // the connection is broken
    };

    DocumentSender(QTcpSocket *socket, QList<DocumentCache::Document> documents, std::function<void()> writable);
    ~DocumentSender();
    DocumentSender(const DocumentSender &) = delete;
    DocumentSender &operator=(const DocumentSender &) = delete;

    // Sends what the socket takes now. The socket's buffer is emptied before
    // the system is asked to feed it, and a call while the socket still
    // holds bytes waits for its bytesWritten.
    Progress push();

private:
    Progress feed();

    QPointer<QTcpSocket> m_socket;
    QList<DocumentCache::Document> m_documents;
    qsizetype m_next = 0;
    qint64 m_sent = 0; // of document m_next
    bool m_refused = false;
    bool m_pushing = false;
    QSocketNotifier *m_notifier = nullptr;
};
