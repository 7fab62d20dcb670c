#include "server/examday/documentsender.h"

#include <QScopedValueRollback>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/sendfile.h>

namespace {

// A peer gone while the system feeds its socket raises SIGPIPE, which the
// socket's own writes avoid; here it is held back on this thread, and taken
// away once the call has seen the broken pipe, so that the call's error
// says it instead of the signal ending the program.
class PipeSignalHeld
{
public:
    PipeSignalHeld()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // One already pending for this thread is not ours to take.
        m_held = !sigismember(&pending, SIGPIPE) && pthread_sigmask(SIG_BLOCK, &m_pipe, &m_before) == 0;
    }
    ~PipeSignalHeld()
    {
        if (!m_held)
            return;
        if (m_broken) {
            const timespec none{0, 0};
            while (sigtimedwait(&m_pipe, nullptr, &none) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
    }
    bool held() const { return m_held; }
    void sawBrokenPipe() { m_broken = true; }

private:
    sigset_t m_pipe;
    sigset_t m_before;
    bool m_held = false;
    bool m_broken = false;
};

} // namespace

// Where a reply's documents stand. The sending thread works on it while it
// is in hand; the socket's thread reads it once the thread has handed it
// back (through the event queue), and never both at once.
struct DocumentSender::Feed
{
    QList<DocumentCache::Document> documents;
    qsizetype next = 0;
    qint64 sent = 0; // of document `next`
    bool refused = false;
    bool failed = false;
    // On the sending thread: its own descriptor of the connection, which
    // stays valid whatever the socket's thread does with its own, and what
    // wakes it when the socket takes more.
    FileHandle socket;
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void()> handBack;

    void nextDocument()
    {
        ++next;
        sent = 0;
    }
    // Feeds documents with a memory file until the socket is full, the
    // reply ends, or a document must go through the socket's own buffer.
    void run()
    {
        PipeSignalHeld pipeSignal;
        while (next < documents.size() && !failed && !refused && pipeSignal.held()) {
            const DocumentCache::Document &d = documents[next];
            if (!d.copy)
                break;
            if (sent >= d.bytes.size()) {
                nextDocument();
                continue;
            }
            off_t at = d.offset + sent;
            const ssize_t n = ::sendfile(socket.get(), d.copy->get(), &at, size_t(d.bytes.size() - sent));
            if (n > 0) {
                sent += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!notifier) {
                    notifier = std::make_unique<QSocketNotifier>(socket.get(), QSocketNotifier::Write);
                    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this] {
                        notifier->setEnabled(false);
                        run();
                    });
                }
                notifier->setEnabled(true);
                return;
            }
            // Not fed so at all: the rest goes the common way.
            refused = n < 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) && sent == 0;
            failed = !refused;
            if (n < 0 && errno == EPIPE)
                pipeSignal.sawBrokenPipe();
        }
        stop();
        handBack();
    }
    void stop()
    {
        // This may run from the notifier's own signal.
        if (notifier) {
            notifier->setEnabled(false);
            notifier.release()->deleteLater();
        }
        socket = FileHandle();
    }
};

// Where a sending thread posts a feed it hands back. The sender clears it
// under the lock before it goes, and a post made under the lock before that
// is dropped with the sender's object: a hand-back never reaches a sender,
// or a socket, that is gone, nor races with its deletion.
struct DocumentSender::HandBack
{
    std::mutex lock;
    QObject *receiver = nullptr;
};

SendingThreads::SendingThreads()
{
    for (int k = 0; k < Count; ++k) {
        m_threads[k] = new QThread;
        m_threads[k]->setObjectName(QStringLiteral("document sender"));
        m_contexts[k] = new QObject;
        m_contexts[k]->moveToThread(m_threads[k]);
        m_threads[k]->start();
    }
}

SendingThreads::~SendingThreads()
{
    for (int k = 0; k < Count; ++k) {
        // What was posted to it before is done first.
        QMetaObject::invokeMethod(m_contexts[k], [] {}, Qt::BlockingQueuedConnection);
        m_threads[k]->quit();
        m_threads[k]->wait();
        delete m_contexts[k];
        delete m_threads[k];
    }
}

QObject *SendingThreads::next()
{
    m_turn = (m_turn + 1) % Count;
    return m_contexts[m_turn];
}

DocumentSender::DocumentSender(QTcpSocket *socket, QList<DocumentCache::Document> documents, SendingThreads &threads,
                               std::function<void()> moved)
    : m_socket(socket)
    , m_threads(threads)
    , m_moved(std::move(moved))
    , m_feed(std::make_shared<Feed>())
    , m_receiver(std::make_unique<QObject>())
    , m_handBack(std::make_shared<HandBack>())
{
    m_feed->documents = std::move(documents);
    m_handBack->receiver = m_receiver.get();
}

DocumentSender::~DocumentSender()
{
    {
        const std::lock_guard held(m_handBack->lock);
        m_handBack->receiver = nullptr;
    }
    // A feed in hand stops on its thread, which alone touches its descriptor.
    if (m_inHand)
        QMetaObject::invokeMethod(m_feeder, [feed = m_feed] { feed->stop(); }, Qt::QueuedConnection);
}

DocumentSender::Progress DocumentSender::push()
{
    if (m_pushing || m_inHand)
        return Progress::Waiting; // the outer call, or the feed's hand-back, goes on
    const QScopedValueRollback pushing(m_pushing, true);
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState || m_feed->failed)
        return Progress::Failed;
    Feed &f = *m_feed;
    while (f.next < f.documents.size()) {
        const DocumentCache::Document &d = f.documents[f.next];
        if (!d.copy || f.refused) {
            // Shared with the cache, not copied, when it goes whole.
            m_socket->write(f.sent == 0 ? d.bytes : d.bytes.sliced(f.sent));
            f.nextDocument();
            continue;
        }
        // What the socket holds goes first.
        if (m_socket->bytesToWrite() > 0) {
            m_socket->flush();
            if (m_socket->bytesToWrite() > 0)
                return Progress::Waiting;
        }
        const int own = ::fcntl(static_cast<int>(m_socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
        if (own < 0) {
            f.refused = true;
            continue;
        }
        f.socket = FileHandle(own);
        m_inHand = true;
        m_feeder = m_threads.next();
        f.handBack = [back = m_handBack, sender = this] {
            const std::lock_guard held(back->lock);
            if (back->receiver)
                QMetaObject::invokeMethod(
                    back->receiver,
                    [sender] {
                        sender->m_inHand = false;
                        sender->m_moved();
                    },
                    Qt::QueuedConnection);
        };
        QMetaObject::invokeMethod(m_feeder, [feed = m_feed] { feed->run(); }, Qt::QueuedConnection);
        return Progress::Waiting;
    }
    return Progress::Done;
}
