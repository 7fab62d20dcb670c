#include "server/core/documentsender.h"

#include <QScopedValueRollback>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <cerrno>
#include <csignal>
#include <ctime>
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

DocumentSender::DocumentSender(QTcpSocket *socket, QList<DocumentCache::Document> documents,
                               std::function<void()> writable)
    : m_socket(socket)
    , m_documents(std::move(documents))
    , m_notifier(new QSocketNotifier(socket->socketDescriptor(), QSocketNotifier::Write))
{
    m_notifier->setEnabled(false);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier,
                     [notifier = m_notifier, writable = std::move(writable)] {
                         notifier->setEnabled(false);
                         writable();
                     });
}

DocumentSender::~DocumentSender()
{
    // Off before the socket's descriptor may close; deleted later, as this
    // may run from its own signal.
    m_notifier->setEnabled(false);
    m_notifier->deleteLater();
}

DocumentSender::Progress DocumentSender::push()
{
    if (m_pushing)
        return Progress::Waiting; // the outer call goes on
    const QScopedValueRollback pushing(m_pushing, true);
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return Progress::Failed;
    return feed();
}

DocumentSender::Progress DocumentSender::feed()
{
    PipeSignalHeld pipeSignal;
    const int fd = static_cast<int>(m_socket->socketDescriptor());
    const auto nextDocument = [this] {
        ++m_next;
        m_sent = 0;
    };
    while (m_next < m_documents.size()) {
        const DocumentCache::Document &d = m_documents[m_next];
        if (!d.copy || m_refused || !pipeSignal.held()) {
            // Shared with the cache, not copied, when it goes whole.
            m_socket->write(m_sent == 0 ? d.bytes : d.bytes.sliced(m_sent));
            nextDocument();
            continue;
        }
        if (m_sent >= d.bytes.size()) {
            nextDocument();
            continue;
        }
        // What the socket holds goes first.
        if (m_socket->bytesToWrite() > 0) {
            m_socket->flush();
            if (m_socket->bytesToWrite() > 0)
                return Progress::Waiting;
        }
        off_t at = d.offset + m_sent;
        const ssize_t n = ::sendfile(fd, d.copy->get(), &at, size_t(d.bytes.size() - m_sent));
        if (n > 0) {
            m_sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_notifier->setEnabled(true);
            return Progress::Waiting;
        }
        if (n < 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) && m_sent == 0) {
            // This socket is not fed so: the rest goes the common way.
            m_refused = true;
            continue;
        }
        if (n < 0 && errno == EPIPE)
            pipeSignal.sawBrokenPipe();
        return Progress::Failed;
    }
    return Progress::Done;
}
