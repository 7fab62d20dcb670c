#include "server/core/examserver.h"

#include "server/core/servercontext.h"
#include "common/grading.h"
#include "platform/core/binaryfile.h"
#include "platform/core/database.h"
#include "platform/core/vb.h"
#include "platform/core/workfolder.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Bytes taken from a socket at a time. With the longest request (223 bytes)
// this bounds what a connection keeps of its own, whatever the peer sends.
constexpr qint64 kReadChunk = 16 * 1024;
// What a socket may hold unread: beyond it the system stops taking the
// peer's bytes, so a flood waits in the peer's own buffers.
constexpr qint64 kSocketReadBuffer = 64 * 1024;
// Replies waiting to go out: a peer that sends requests but does not read
// its replies is not served further until it has read them.
constexpr qint64 kWriteBacklog = 1024 * 1024;
// What the system may hold of a connection's replies not sent yet; the rest
// waits in the socket's own write buffer, which shares the kept documents,
// and is handed over as the peer reads. Without it every flush gives the
// system a whole 3 MB test, twenty of them are queued there at once, leave
// in bursts of segments cut short to fit the peers' windows (we send without
// delay), and more of them are sent twice: tests went out a quarter slower
// than the same bytes through a plain socket. A small reply fits below the
// limit and still leaves at once.
constexpr int kUnsentLimit = 256 * 1024;
// Result files are numbered like a 16-bit counter: after this many results
// in one run the numbers start again at 1, as they do in a new run.
constexpr int kMaxResultNumber = 32767;

constexpr int kTestGradeType = 2; // GradeType 2: a test result
// How long after the exam's own time a result is still taken from a
// computer whose connection dropped during the test: time to get the
// network back after the clock has run out.
constexpr int kLateResultMinutes = 15;

// Computers accepted from the system and kept waiting for a place, beyond
// which the system's own queue holds them.
constexpr size_t kMaxWaiting = ExamServer::MaxTerminals;
// How long one connection's requests may hold the serving loop in one go
// before the others get their turn.
constexpr auto kTurnLimit = std::chrono::milliseconds(2);
// Results are stored at most this often; those that come meanwhile are
// stored together, in one transaction.
constexpr int kStoreIntervalMs = 20;
// TCP keep-alive: a computer that has gone from the network (its cable
// pulled, its power cut) is noticed within about two minutes of silence.
constexpr int kKeepAliveIdleS = 60;
constexpr int kKeepAliveIntervalS = 10;
constexpr int kKeepAliveProbes = 6;

// The listening socket: every connection the system accepts is handed over
// as it is, unread, for the exam server to give a place or keep waiting.
class TerminalListener : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;
    std::function<void(qintptr)> arrived;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (arrived)
            arrived(descriptor);
        else
            ::close(static_cast<int>(descriptor));
    }
};

// A file descriptor closed when it goes out of scope.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    Descriptor(Descriptor &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// A folder of the work folder, reached one name at a time without following
// a symbolic link: a link planted inside the work folder cannot lead the
// server to serve a file from elsewhere. Invalid when any step fails.
Descriptor openFolderInside(const QString &relative)
{
    if (!WorkFolder::inside(relative))
        return Descriptor();
    Descriptor folder(::open(QFile::encodeName(WorkFolder::root()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const QString &part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!folder.valid())
            break;
        if (part == QLatin1String("."))
            continue;
        folder = Descriptor(
            ::openat(folder.get(), QFile::encodeName(part).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return folder;
}

QString listenError(quint16 port, QAbstractSocket::SocketError error, const QString &systemText)
{
    const QString envHint = QStringLiteral("переменной окружения EXAM_PORT (одинаковой на сервере и на терминалах)");
    const QString consequence = QStringLiteral("Терминалы не смогут подключиться к серверу.\r\n");
    switch (error) {
    case QAbstractSocket::AddressInUseError:
        return QStringLiteral("Не удается открыть порт %1 для связи с терминалами: порт занят другой программой "
                              "(возможно, сервер уже запущен).\r\n")
                   .arg(port)
            + consequence
            + QStringLiteral("Закройте программу, занимающую порт, или задайте другой порт ") + envHint
            + QStringLiteral(", и запустите сервер еще раз.");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("Нет прав на открытие порта %1 для связи с терминалами: порты с номерами ниже 1024 "
                              "открывает только программа с особым правом.\r\n")
                   .arg(port)
            + consequence
            + QStringLiteral("Дайте программе право cap_net_bind_service (его дает команда install/setup run "
                             "через setcap) или задайте порт выше 1023 ")
            + envHint + QStringLiteral(", и запустите сервер еще раз.");
    default:
        return QStringLiteral("Не удается открыть порт %1 для связи с терминалами: %2.\r\n").arg(port).arg(systemText)
            + consequence + QStringLiteral("Проверьте сетевые настройки компьютера или задайте другой порт ")
            + envHint + QStringLiteral(", и запустите сервер еще раз.");
    }
}

// Positions 1..count kept, the rest 0: what a request or a result carries
// beyond its test's question count means nothing.
std::array<qint16, 51> firstPositions(const std::array<qint16, 51> &values, int count)
{
    std::array<qint16, 51> out{};
    for (int k = 1; k <= count; ++k)
        out[k] = values[k];
    return out;
}

} // namespace

bool ExamServer::SlotFiles::holds(qint32 studentId) const
{
    for (qsizetype pos = 0; pos + StudentEntry::Size <= students.size(); pos += StudentEntry::Size) {
        const auto e = StudentEntry::decode(QByteArrayView(students).sliced(pos, StudentEntry::Size));
        if (e && e->studentId == studentId)
            return true;
    }
    return false;
}

bool ExamServer::Admission::accepts(const TestResult &r) const
{
    const int count = slot.questionCount;
    if (r.studentId != studentId || r.examId != examId || r.correctCount < 0 || r.correctCount > count
        || r.correctPercent < 0 || r.correctPercent > 100 || r.grade == 1 || r.grade > 5)
        return false;
    for (int k = 1; k <= count; ++k)
        if (r.questionNumbers[k] != questionNumbers[k] || r.answers[k] < 0 || r.answers[k] > 5)
            return false;
    return true;
}

qint64 ExamServer::awaitedKey(qint32 studentId, qint32 examId)
{
    return (qint64(studentId) << 32) | quint32(examId);
}

ExamServer::ExamServer(ServerContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_listener(new TerminalListener(this))
    , m_sweepTimer(new QTimer(this))
    , m_storeTimer(new QTimer(this))
{
    static_cast<TerminalListener *>(m_listener)->arrived = [this](qintptr descriptor) {
        m_waiting.push_back(descriptor);
        acceptPending();
    };
    m_clock.start();
    setIdleLimit(DefaultIdleLimit);
    connect(m_sweepTimer, &QTimer::timeout, this, &ExamServer::sweepIdle);
    m_sweepTimer->start();
    m_storeTimer->setSingleShot(true);
    connect(m_storeTimer, &QTimer::timeout, this, &ExamServer::storeTakenResults);
}

ExamServer::~ExamServer()
{
    // The sockets go with this object; none of them may call back into it
    // while it is being taken apart, and the windows that listen to it may
    // be gone already.
    static_cast<TerminalListener *>(m_listener)->arrived = nullptr;
    m_listener->disconnect(this);
    for (Terminal &t : m_terminals)
        if (t.socket)
            t.socket->disconnect(this);
    blockSignals(true);
    // Results taken and not stored yet are stored now.
    storeTakenResults();
    for (Terminal &t : m_terminals)
        if (t.socket)
            t.socket->abort();
    for (qintptr d : m_waiting)
        ::close(static_cast<int>(d));
}

void ExamServer::setIdleLimit(std::chrono::milliseconds limit)
{
    m_idleLimitMs = std::max<qint64>(limit.count(), 1);
    m_sweepTimer->setInterval(static_cast<int>(std::clamp<qint64>(m_idleLimitMs / 4, 10, 5000)));
}

bool ExamServer::listen(quint16 port)
{
    m_error.clear();
    if (m_listener->isListening())
        m_listener->close();
    if (m_listener->listen(QHostAddress::Any, port))
        return true;
    m_error = listenError(port, m_listener->serverError(), m_listener->errorString());
    return false;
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

bool ExamServer::someoneTesting() const
{
    for (int i = 1; i <= MaxTerminals; ++i)
        if (m_terminalUsed[i] && m_terminals[i].admission)
            return true;
    return false;
}

void ExamServer::acceptPending()
{
    while (!m_waiting.empty()) {
        int i = 1;
        while (i <= MaxTerminals && m_terminalUsed[i])
            ++i;
        if (i > MaxTerminals) {
            // Every place is taken: a connection that has kept its place
            // too long without doing its work gives it up to the newcomer.
            i = evictable();
            if (i == 0)
                break;
            release(i);
        }
        const qintptr descriptor = m_waiting.front();
        m_waiting.pop_front();
        attach(i, descriptor);
    }
    // Beyond the computers kept waiting here, a new computer is neither
    // accepted nor refused: it waits in the system's queue.
    if (m_waiting.size() >= kMaxWaiting)
        m_listener->pauseAccepting();
    else
        m_listener->resumeAccepting();
}

void ExamServer::attach(int i, qintptr descriptor)
{
    auto *s = new QTcpSocket(this);
    // What a connection may hold unread is bounded from its first byte on.
    s->setReadBufferSize(kSocketReadBuffer);
    if (!s->setSocketDescriptor(descriptor)) {
        ::close(static_cast<int>(descriptor));
        delete s;
        return;
    }
    // A reply leaves as soon as it is written, not after the peer's
    // acknowledgement of the previous segment.
    s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    s->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const int fd = static_cast<int>(s->socketDescriptor());
    for (auto [option, value] : {std::pair{TCP_KEEPIDLE, kKeepAliveIdleS}, std::pair{TCP_KEEPINTVL, kKeepAliveIntervalS},
                                 std::pair{TCP_KEEPCNT, kKeepAliveProbes}, std::pair{TCP_NOTSENT_LOWAT, kUnsentLimit}})
        ::setsockopt(fd, IPPROTO_TCP, option, &value, sizeof value);

    m_terminalUsed[i] = true;
    Terminal &t = m_terminals[i];
    t = Terminal{};
    t.socket = s;
    t.acceptedAt = now();
    connect(s, &QTcpSocket::readyRead, this, [this, i] { takeRequests(i); });
    connect(s, &QTcpSocket::bytesWritten, this, [this, i] {
        // The system took part of a reply: give it the rest it will take now.
        if (QTcpSocket *socket = m_terminals[i].socket)
            socket->flush();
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
}

void ExamServer::release(int i)
{
    Terminal &t = m_terminals[i];
    // A student in the middle of a test goes on with it: his result is
    // still taken when his computer is back.
    if (t.admission && !t.admission->resultDue.hasExpired())
        m_awaitedResults.insert(awaitedKey(t.admission->studentId, t.admission->examId), *t.admission);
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
    const QPointer<QTcpSocket> s = m_terminals[i].socket;
    QMetaObject::invokeMethod(
        this,
        [this, i, s] {
            if (s && m_terminals[i].socket == s)
                takeRequests(i);
        },
        Qt::QueuedConnection);
}

int ExamServer::evictable() const
{
    int oldest = 0;
    qint64 oldestSign = 0;
    for (int i = 1; i <= MaxTerminals; ++i) {
        const Terminal &t = m_terminals[i];
        if (!m_terminalUsed[i] || t.resultsQueued > 0 || (t.admission && !t.admission->resultDue.hasExpired()))
            continue;
        const qint64 lastSign = t.spokeAt >= 0 ? t.spokeAt : t.acceptedAt;
        if (now() - lastSign > m_idleLimitMs && (oldest == 0 || lastSign < oldestSign)) {
            oldest = i;
            oldestSign = lastSign;
        }
    }
    return oldest;
}

void ExamServer::sweepIdle()
{
    const qint64 t0 = now();
    bool freed = false;
    for (int i = 1; i <= MaxTerminals; ++i) {
        const Terminal &t = m_terminals[i];
        if (!m_terminalUsed[i] || t.resultsQueued > 0)
            continue;
        const bool testing = t.admission && !t.admission->resultDue.hasExpired();
        // A request begun and not finished in the idle limit is not going
        // to be: dripped bytes and half requests do not keep a place.
        const bool stalled = t.unfinishedSince >= 0 && t0 - t.unfinishedSince > m_idleLimitMs;
        // A connection that has asked for nothing since it came is no
        // classroom program: those ask for the exam list at once.
        const bool mute = !testing && t.spokeAt < 0 && t0 - t.acceptedAt > m_idleLimitMs;
        if (stalled || mute) {
            release(i);
            freed = true;
        }
    }
    if (freed || !m_waiting.empty())
        acceptPending();
}

void ExamServer::takeRequests(int i)
{
    Terminal &t = m_terminals[i];
    if (t.takingRequests)
        return;
    const QPointer<QTcpSocket> s = t.socket;
    t.takingRequests = true;
    const auto done = qScopeGuard([&t, s] {
        if (t.socket == s)
            t.takingRequests = false;
    });
    const QDeadlineTimer turn(kTurnLimit);
    while (s && t.socket == s && s->state() == QAbstractSocket::ConnectedState) {
        // A result of this connection not stored yet is answered for first:
        // storing it brings us back.
        if (t.resultsQueued > 0)
            return;
        if (s->bytesToWrite() >= kWriteBacklog)
            return; // bytesWritten brings us back
        if (turn.hasExpired()) {
            // The other computers are served before this one goes on.
            takeRequestsLater(i);
            return;
        }
        using Kind = Protocol::RequestFrame::Kind;
        const Protocol::RequestFrame f = Protocol::nextRequest(t.buffer);
        if (f.kind == Kind::Incomplete) {
            if (s->bytesAvailable() <= 0)
                return;
            t.buffer += s->read(kReadChunk);
            if (t.unfinishedSince < 0)
                t.unfinishedSince = now();
            continue;
        }
        const QByteArray request = t.buffer.first(f.length);
        t.buffer.remove(0, f.length);
        if (f.kind == Kind::Junk)
            continue; // data that is no request gets no reply
        t.spokeAt = now();
        ++t.requestsTaken;
        t.unfinishedSince = t.buffer.isEmpty() ? -1 : t.spokeAt;
        if (!m_context.exams.running()) {
            s->write(Protocol::Nonnet.data(), Protocol::Nonnet.size());
            continue;
        }
        switch (f.kind) {
        case Kind::Inform:
            s->write(informReply(&t.listed));
            break;
        case Kind::Files:
            serveFiles(i, request);
            break;
        case Kind::Result:
            storeResult(i, request);
            break;
        default:
            break;
        }
        // A reply of many documents goes out as far as the system takes it
        // now, not one document per turn of the event loop.
        if (t.socket == s)
            s->flush();
    }
}

std::optional<QByteArray> ExamServer::readKept(KeptFile &kept, int folder, const QByteArray &name, qint64 size)
{
    // The files the server sends are read again only when they have changed
    // since the last read: the same exchange files and documents go to every
    // computer. A look at the file (without following a link in its place)
    // decides; it costs a fraction of opening it, which only a changed file
    // needs. A link is not followed, and a special file (a pipe) is neither
    // waited on nor read.
    const auto regularFileStamp = [](const struct stat &st) -> std::optional<FileStamp> {
        if (!S_ISREG(st.st_mode))
            return std::nullopt;
        FileStamp stamp;
        stamp.size = st.st_size;
        stamp.inode = st.st_ino;
        stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        return stamp;
    };
    struct stat st;
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    const auto seen = regularFileStamp(st);
    if (!seen || (size >= 0 && seen->size != size))
        return std::nullopt;
    if (kept.stamp == *seen)
        return kept.bytes;

    const Descriptor file(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid() || ::fstat(file.get(), &st) != 0)
        return std::nullopt;
    const auto stamp = regularFileStamp(st);
    if (!stamp || (size >= 0 && stamp->size != size))
        return std::nullopt;
    QByteArray bytes(stamp->size, Qt::Uninitialized);
    qint64 got = 0;
    while (got < stamp->size) {
        const ssize_t n = ::pread(file.get(), bytes.data() + got, size_t(stamp->size - got), got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        got += n;
    }
    kept = KeptFile{*stamp, bytes};
    return bytes;
}

std::optional<QByteArray> ExamServer::readExchangeFile(const QString &name, qint64 size) const
{
    KeptFile &kept = m_exchangeFiles[name];
    const Descriptor root = openFolderInside(QString());
    auto bytes = root.valid() ? readKept(kept, root.get(), QFile::encodeName(name), size) : std::nullopt;
    if (!bytes)
        kept = KeptFile{};
    return bytes;
}

std::optional<ExamServer::SlotFiles> ExamServer::slotFiles(int n) const
{
    // A slot is offered only with files that are its own and whole: what the
    // terminals read from them must match what the server serves and grades.
    const ExamSlot &slot = m_context.exams.slot(n);
    const QString number = QString::number(n);
    // Each file's size is known before it is read: a file of another size
    // is not the one the set-up wrote, and a huge one is never read whole.
    const auto info = readExchangeFile(QStringLiteral("info") + number + QStringLiteral(".tst"), ExamSlot::Size);
    if (!info)
        return std::nullopt;
    const auto rec = ExamSlot::decode(*info);
    if (!rec || rec->groupId != slot.groupId || rec->examId != slot.examId || rec->questionCount != slot.questionCount
        || rec->fileCount != slot.fileCount || rec->studentCount != slot.studentCount || rec->folder != slot.folder
        || rec->fileSizes != slot.fileSizes || rec->maskedKeys != slot.maskedKeys || rec->keyMask != slot.keyMask
        || rec->studentCount < 0)
        return std::nullopt;
    const auto students = readExchangeFile(QStringLiteral("spis") + number + QStringLiteral(".tst"),
                                           qint64(rec->studentCount) * StudentEntry::Size);
    if (!students)
        return std::nullopt;
    return SlotFiles{*info, *students};
}

QByteArray ExamServer::informReply() const
{
    return informReply(nullptr);
}

QByteArray ExamServer::informReply(QHash<qint32, QByteArray> *listed) const
{
    if (listed)
        listed->clear();
    if (!m_context.exams.running())
        return Protocol::Nonnet.toByteArray();
    QVector<QByteArray> blocks;
    for (int n = 0; n < 5; ++n) {
        if (!m_context.exams.slot(n).isOpen())
            continue;
        if (const auto files = slotFiles(n)) {
            blocks << files->info + files->students;
            if (listed)
                listed->insert(m_context.exams.slot(n).examId, files->info);
        }
    }
    const auto scale = readExchangeFile(QStringLiteral("sinf.tst"), GradeScale::Size);
    // Without a slot or a grade scale there is nothing to offer: "Nonnet"
    // makes the terminal ask again a few seconds later, where an empty list
    // would leave it waiting for the student to ask for a refresh.
    if (blocks.isEmpty() || !scale)
        return Protocol::Nonnet.toByteArray();
    return InformReply::build(blocks, *scale);
}

std::optional<QList<QByteArray>> ExamServer::documents(int n, const ExamSlot &slot,
                                                       const std::array<qint16, 51> &numbers)
{
    // Served from what the slot recorded when the exam was opened: its
    // question count, folder and document sizes are what the terminal cuts
    // the reply by, so a document that is gone or has changed its size
    // refuses the request rather than send a reply of another length.
    //
    // A document is kept while its slot holds the same exam: twenty
    // computers asking for the same folder at the start of a test then cost
    // the server a look at each file, and the socket sends the kept bytes
    // themselves instead of a fresh copy for each.
    SlotDocuments &kept = m_documents[n];
    if (kept.examId != slot.examId || kept.folder != slot.folder) {
        kept = SlotDocuments{};
        kept.examId = slot.examId;
        kept.folder = slot.folder;
    }
    const Descriptor folder = openFolderInside(vb::trim(slot.folder));
    if (!folder.valid())
        return std::nullopt;
    QList<QByteArray> out;
    out.reserve(slot.questionCount);
    for (int k = 1; k <= slot.questionCount; ++k) {
        const int q = numbers[k];
        KeptFile &doc = kept.byNumber[q];
        const auto bytes = readKept(doc, folder.get(), QByteArray::number(q) + ".doc", slot.fileSizes[q]);
        if (!bytes) {
            kept.byNumber.remove(q);
            return std::nullopt;
        }
        out << *bytes;
    }
    return out;
}

void ExamServer::serveFiles(int i, QByteArrayView request)
{
    Terminal &t = m_terminals[i];
    QTcpSocket *s = t.socket;
    auto refuse = [s] { s->write(Protocol::Nonnet.data(), Protocol::Nonnet.size()); };
    const auto req = QuestionRequest::decode(request.sliced(Protocol::Files.size()));
    if (!req)
        return refuse();

    // Documents are kept only for the exams that are open.
    for (int k = 0; k < 5; ++k)
        if (!m_context.exams.slot(k).isOpen())
            m_documents[k] = SlotDocuments{};

    // Only an exam open in a slot, for a student on that slot's list, as the
    // terminal was last told of it.
    int n = -1;
    for (int k = 0; k < 5 && n < 0; ++k) {
        const ExamSlot &slot = m_context.exams.slot(k);
        if (!slot.isOpen() || slot.examId != req->examId)
            continue;
        const auto files = slotFiles(k);
        if (files && files->holds(req->studentId) && t.listed.value(req->examId) == files->info)
            n = k;
    }
    if (n < 0)
        return refuse();
    const ExamSlot slot = m_context.exams.slot(n);
    if (slot.questionCount < 1 || slot.questionCount > 50 || slot.fileCount < 1 || slot.fileCount > ExamSlot::MaxFiles)
        return refuse();

    // The questions drawn: each one of the folder's documents, none twice.
    std::array<bool, ExamSlot::MaxFiles + 1> drawn{};
    for (int k = 1; k <= slot.questionCount; ++k) {
        const int q = req->questionNumbers[k];
        if (q < 1 || q > slot.fileCount || drawn[q])
            return refuse();
        drawn[q] = true;
    }

    const auto scale = readExchangeFile(QStringLiteral("sinf.tst"), GradeScale::Size);
    if (!scale)
        return refuse();

    QSqlQuery q(m_context.db);
    q.prepare(QStringLiteral("SELECT fio, primech FROM students WHERE id=?"));
    q.addBindValue(req->studentId);
    if (!q.exec() || !q.next())
        return refuse();
    const QString studentName = vb::trim(q.value(0).toString());
    const qint64 status = q.value(1).toLongLong();

    q.prepare(QStringLiteral("SELECT id FROM ekzameny WHERE id=?"));
    q.addBindValue(req->examId);
    if (!q.exec() || !q.next())
        return refuse();

    bool admitted = true;
    if (m_context.settings.noRetakeSameDay) {
        q.prepare(QStringLiteral("SELECT id FROM ocenki WHERE student=? AND ekzamen=? AND datetest=? AND tipoc=? LIMIT 1"));
        q.addBindValue(req->studentId);
        q.addBindValue(req->examId);
        q.addBindValue(vb::isoDate(m_context.today()));
        q.addBindValue(kTestGradeType);
        if (!q.exec())
            return refuse();
        // A result taken a moment ago and not stored yet counts as well.
        admitted = !q.next() && !resultWaiting(req->studentId, req->examId, m_context.today());
    }

    const auto docs = documents(n, slot, req->questionNumbers);
    if (!docs)
        return refuse();
    const char head[2] = {admitted ? '1' : '0', QString::number(status).at(0).toLatin1()};
    s->write(head, 2);
    for (const QByteArray &d : *docs)
        s->write(d);

    if (!admitted) {
        t.admission.reset();
        emit terminalChanged(i, TerminalState::Idle, QString());
        return;
    }
    Admission a;
    a.studentId = req->studentId;
    a.examId = req->examId;
    a.studentName = studentName;
    a.examName = vb::trim(slot.examName);
    a.slot = slot;
    a.scale = *GradeScale::decode(*scale);
    a.questionNumbers = firstPositions(req->questionNumbers, slot.questionCount);
    a.terminal = s->peerAddress();
    a.resultDue.setRemainingTime((std::max<int>(slot.testMinutes, 0) + kLateResultMinutes) * m_examMinute);
    // A new admission of the student to the exam replaces one whose
    // connection dropped: only one result of his is taken.
    m_awaitedResults.remove(awaitedKey(a.studentId, a.examId));
    const QString tooltip = a.studentName + QStringLiteral(" - ") + a.examName;
    t.admission = std::move(a);
    t.admittedAt = t.spokeAt;
    emit terminalChanged(i, TerminalState::Testing, tooltip);
}

int ExamServer::nextResultNumber()
{
    // Numbers go round like a 16-bit counter; a file that holds a result
    // whose row could not be stored is not written over.
    for (int tries = 0; tries < kMaxResultNumber; ++tries) {
        m_resultCounter = m_resultCounter >= kMaxResultNumber || m_resultCounter < 0 ? 1 : m_resultCounter + 1;
        if (!m_unstoredFiles.contains(m_resultCounter))
            return m_resultCounter;
    }
    return -1;
}

std::optional<ExamServer::Admission> ExamServer::takeAdmissionElsewhere(int i, const TestResult &r)
{
    const QTcpSocket *s = m_terminals[i].socket;
    if (!s)
        return std::nullopt;
    const QHostAddress from = s->peerAddress();
    for (auto it = m_awaitedResults.begin(); it != m_awaitedResults.end();)
        it = it->resultDue.hasExpired() ? m_awaitedResults.erase(it) : std::next(it);
    const auto it = m_awaitedResults.find(awaitedKey(r.studentId, r.examId));
    if (it != m_awaitedResults.end() && it->terminal == from && it->accepts(r)) {
        Admission a = std::move(*it);
        m_awaitedResults.erase(it);
        return a;
    }
    // The computer's old connection may still be open on this side: a
    // cable pulled and plugged back leaves it silent until keep-alive gives
    // it up. A classroom program that connects again sends the result it
    // kept before anything else; that result, for exactly the admission of
    // an older connection of the same computer that has asked for nothing
    // since, ends the old connection's hold on the test and is taken here,
    // once. A program that asked for the list first is not resending.
    const Terminal &t = m_terminals[i];
    if (t.requestsTaken != 1)
        return std::nullopt;
    for (int j = 1; j <= MaxTerminals; ++j) {
        Terminal &other = m_terminals[j];
        if (j == i || !m_terminalUsed[j] || !other.admission || other.admission->resultDue.hasExpired()
            || other.admission->terminal != from || !other.admission->accepts(r) || other.spokeAt != other.admittedAt
            || t.acceptedAt < other.admittedAt)
            continue;
        Admission a = *std::exchange(other.admission, std::nullopt);
        emit terminalChanged(j, TerminalState::Idle, QString());
        return a;
    }
    return std::nullopt;
}

bool ExamServer::resultWaiting(qint32 studentId, qint32 examId, const QDate &day) const
{
    return std::any_of(m_takenResults.begin(), m_takenResults.end(), [&](const TakenResult &r) {
        return r.admission.studentId == studentId && r.admission.examId == examId && r.day == day;
    });
}

void ExamServer::storeResult(int i, QByteArrayView request)
{
    Terminal &t = m_terminals[i];
    const QByteArrayView payload = request.sliced(Protocol::Result.size());
    const auto r = TestResult::decode(payload);
    // Only the result of the test this connection's student was let into,
    // or of a test whose connection dropped on the computer it was taken on,
    // once, with what a testing program can send. Anything else is dropped:
    // the protocol has no reply to a result.
    if (!r)
        return;
    const bool onThisConnection = t.admission && t.admission->accepts(*r);
    std::optional<Admission> taken =
        onThisConnection ? std::exchange(t.admission, std::nullopt) : takeAdmissionElsewhere(i, *r);
    if (!taken)
        return;

    // The figures that arrived are not trusted: the grade is worked out again
    // from the answers, the slot's keys and the scale of the admission.
    TakenResult result;
    result.admission = std::move(*taken);
    result.payload = payload.toByteArray();
    result.answers = firstPositions(r->answers, result.admission.slot.questionCount);
    const Grading::Outcome g = Grading::gradeTest(result.admission.slot, result.admission.scale,
                                                  result.admission.questionNumbers, result.answers);
    result.correctCount = g.correctCount;
    result.correctPercent = g.correctPercent;
    result.grade = g.grade;
    result.day = m_context.today();
    result.time = QTime::currentTime();
    result.terminal = i;
    result.socket = t.socket;
    result.endsOwnTest = onThisConnection;
    m_takenResults.push_back(std::move(result));
    ++t.resultsQueued;

    if (!m_lastStore.isValid() || m_lastStore.elapsed() >= kStoreIntervalMs)
        storeTakenResults();
    else if (!m_storeTimer->isActive())
        m_storeTimer->start(static_cast<int>(kStoreIntervalMs - m_lastStore.elapsed()));
}

void ExamServer::storeTakenResults()
{
    m_storeTimer->stop();
    m_lastStore.start();
    const std::vector<TakenResult> batch = std::exchange(m_takenResults, {});
    if (batch.empty())
        return;

    // Each result goes to its file "<k>.rez" first, then all the rows in one
    // transaction: one wait for the disk for the whole batch.
    struct Outcome
    {
        QString file;
        bool fileOk = false;
        QString fileWhy;
        bool rowOk = false;
        QString dbWhy;
        int number = -1;
    };
    std::vector<Outcome> outcomes(batch.size());
    for (size_t n = 0; n < batch.size(); ++n) {
        Outcome &o = outcomes[n];
        o.number = nextResultNumber();
        if (o.number < 0) {
            o.file = WorkFolder::path(QStringLiteral("<k>.rez"));
            o.fileWhy = QStringLiteral("все номера файлов результатов заняты несохраненными результатами");
            continue;
        }
        o.file = WorkFolder::path(QString::number(o.number) + QStringLiteral(".rez"));
        o.fileOk = binfile::writeAfresh(o.file, batch[n].payload, &o.fileWhy);
    }
    const bool inTransaction = m_context.db.transaction();
    for (size_t n = 0; n < batch.size(); ++n) {
        const TakenResult &r = batch[n];
        outcomes[n].rowOk = Db::insert(m_context.db, QStringLiteral("ocenki"),
                                       {{QStringLiteral("student"), r.admission.studentId},
                                        {QStringLiteral("ekzamen"), r.admission.examId},
                                        {QStringLiteral("ocenka"), r.grade},
                                        {QStringLiteral("tipoc"), kTestGradeType},
                                        {QStringLiteral("kolpravotv"), r.correctCount},
                                        {QStringLiteral("procpravotv"), r.correctPercent},
                                        {QStringLiteral("datetest"), vb::isoDate(r.day)},
                                        {QStringLiteral("timetest"), vb::formatTime(r.time)},
                                        {QStringLiteral("otvety"), underscoreList(r.answers)},
                                        {QStringLiteral("zadvop"), underscoreList(r.admission.questionNumbers)}},
                                       &outcomes[n].dbWhy)
                                .has_value();
    }
    if (inTransaction && !m_context.db.commit()) {
        const QString why = m_context.db.lastError().text();
        m_context.db.rollback();
        for (Outcome &o : outcomes)
            if (o.rowOk) {
                o.rowOk = false;
                o.dbWhy = why;
            }
    }

    for (size_t n = 0; n < batch.size(); ++n) {
        const TakenResult &r = batch[n];
        const Outcome &o = outcomes[n];
        if (!o.rowOk && o.fileOk)
            m_unstoredFiles.insert(o.number);
        Terminal &t = m_terminals[r.terminal];
        if (r.socket && t.socket == r.socket) {
            --t.resultsQueued;
            if (r.endsOwnTest)
                emit terminalChanged(r.terminal, TerminalState::Idle, QString());
            takeRequestsLater(r.terminal);
        }
        if (o.fileOk && o.rowOk)
            continue;
        const int count = r.admission.slot.questionCount;
        const QString what =
            QStringLiteral("Студент: %1. Экзамен: %2. Правильных ответов: %3 из %4 (%5 %), оценка: %6.")
                .arg(r.admission.studentName, r.admission.examName, QString::number(r.correctCount),
                     QString::number(count), QString::number(r.correctPercent), QString::number(r.grade));
        const QString nativeFile = QDir::toNativeSeparators(o.file);
        QString message;
        if (!o.rowOk && o.fileOk)
            message = QStringLiteral("Результат тестирования не записан в базу данных!\r\n") + what
                + QStringLiteral("\r\nРезультат сохранен в файле ") + nativeFile + QStringLiteral(".\r\nПричина: ")
                + o.dbWhy;
        else if (o.rowOk)
            message = QStringLiteral("Не удалось записать файл результата ") + nativeFile + QStringLiteral("!\r\n")
                + what + QStringLiteral("\r\nРезультат записан в базу данных.\r\nПричина: ") + o.fileWhy;
        else
            message = QStringLiteral("Результат тестирования не сохранен ни в базе данных, ни в файле ") + nativeFile
                + QStringLiteral("!\r\n") + what + QStringLiteral("\r\nЗапишите результат.\r\nПричина: ") + o.dbWhy
                + QStringLiteral("; ") + o.fileWhy;
        emit storeFailed(message);
    }
}
