// How fast the exam server serves a classroom: 20 computers (each from a
// loopback address of its own), each of which has read the exam list as the
// classroom program does, fetch a 50-question test of 60 KB documents at
// once, timed against the same bytes sent in the same run by a plain
// C-style server with one thread per connection, and by a plain one-thread
// Qt server; what building an Inform reply for five exams of 51 students
// costs the server; the round trip of a small test (10 documents of 4 KB);
// and the Inform round trip of a computer, median and worst, while another
// one floods the server with tests and their results. The exam server runs
// on its own thread, as in the program.
//
//   bench_examserver [--short] [rounds]
//
// It prints figures and fails only when the work cannot be done (a set-up
// that fails, a reply that does not come whole), never on a time; --short
// makes one quick pass of each measure.

#include "bench/benchkit.h"
#include "server/core/databasefile.h"
#include "server/examday/examserver.h"
#include "server/examday/examserverhost.h"
#include "server/core/servercontext.h"
#include "platform/core/binaryfile.h"
#include "platform/core/database.h"
#include "platform/core/fixedrecord.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QEventLoop>
#include <QProcess>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <arpa/inet.h>
#include <cstdio>
#include <mutex>
#include <optional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kTerminals = 20;
constexpr int kQuestions = 50;
constexpr int kDocuments = 60;
constexpr int kDocumentSize = 60 * 1024;
constexpr int kExams = 5;
constexpr int kStudents = 51;
// The exam of the last slot: a small test.
constexpr int kSmallQuestions = 10;
constexpr int kSmallDocumentSize = 4 * 1024;

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "bench_examserver: %s\n", qPrintable(why));
    std::exit(1);
}

qint64 insert(QSqlDatabase &db, const QString &table, const Db::Fields &fields)
{
    QString why;
    const auto id = Db::insert(db, table, fields, &why);
    if (!id)
        fail(table + QStringLiteral(": ") + why);
    return *id;
}

// The exams open in the server's state, as the exam set-up leaves them when
// the session opens.
void openExams(ServerContext &m, const QList<ExamSlot> &openSlots)
{
    for (qsizetype n = 0; n < openSlots.size(); ++n)
        m.exams.open(static_cast<int>(n), openSlots[n]);
    m.exams.startIfAnyOpen();
}

// A work folder with five open exams of 51 students each; the exam in slot 0
// asks 50 questions out of a folder of 60 documents of 60 KB.
struct Classroom
{
    QTemporaryDir dir;
    qint64 replySize = 0; // of one Files reply

    void build(ServerContext &m)
    {
        qputenv("EXAM_ROOT", dir.path().toUtf8());
        QProcess prepare;
        prepare.start(QStringLiteral(EXAM_SOURCE_DIR "/install/prepare-workdir"), {dir.path()});
        if (!prepare.waitForFinished(60000) || prepare.exitCode() != 0)
            fail(QStringLiteral("install/prepare-workdir failed"));
        QString why;
        const auto db = DatabaseFile::open(&why);
        if (!db)
            fail(why);
        m.db = *db;

        QDir(dir.path()).mkpath(QStringLiteral("Bench"));
        for (int q = 1; q <= kDocuments; ++q)
            binfile::writeAfresh(dir.path() + QStringLiteral("/Bench/%1.doc").arg(q),
                                 QByteArray(kDocumentSize, char('A' + q % 26)));
        const qint64 discipline = insert(m.db, QStringLiteral("disciplines"),
                                         {{QStringLiteral("disciplina"), QStringLiteral("Физика")},
                                          {QStringLiteral("papka"), QStringLiteral("Bench")},
                                          {QStringLiteral("obkolvop"), kDocuments}});
        const qint64 session = insert(m.db, QStringLiteral("sessions"), {{QStringLiteral("session"), QStringLiteral("Зима")}});

        GradeScale scale;
        scale.gradeCriteria = {85, 100, 70, 85, 50, 70, 0, 50};
        binfile::writeAfresh(dir.path() + QStringLiteral("/sinf.tst"), scale.encode());

        QDir(dir.path()).mkpath(QStringLiteral("Small"));
        for (int q = 1; q <= kSmallQuestions; ++q)
            binfile::writeAfresh(dir.path() + QStringLiteral("/Small/%1.doc").arg(q),
                                 QByteArray(kSmallDocumentSize, char('a' + q)));
        const qint64 smallDiscipline = insert(m.db, QStringLiteral("disciplines"),
                                              {{QStringLiteral("disciplina"), QStringLiteral("Химия")},
                                               {QStringLiteral("papka"), QStringLiteral("Small")},
                                               {QStringLiteral("obkolvop"), kSmallQuestions}});

        QList<ExamSlot> openSlots;
        for (int n = 0; n < kExams; ++n) {
            const bool small = n == kExams - 1;
            const int questions = small ? kSmallQuestions : kQuestions;
            const int documents = small ? kSmallQuestions : kDocuments;
            const QString group = QStringLiteral("ГР-%1").arg(n);
            const qint64 groupId = insert(m.db, QStringLiteral("groups"), {{QStringLiteral("gruppa"), group}});
            const QString name = QStringLiteral("Экзамен %1").arg(n);
            const qint32 exam = static_cast<qint32>(insert(m.db, QStringLiteral("ekzameny"),
                                                           {{QStringLiteral("ekzamen"), name},
                                                            {QStringLiteral("disciplina"), small ? smallDiscipline : discipline},
                                                            {QStringLiteral("session"), session},
                                                            {QStringLiteral("kolvop"), questions},
                                                            {QStringLiteral("timetest"), 60}}));
            QByteArray list;
            for (int s = 0; s < kStudents; ++s) {
                const QString fio = QStringLiteral("Студент %1-%2").arg(n).arg(s);
                StudentEntry e;
                e.studentId = static_cast<qint32>(insert(m.db, QStringLiteral("students"),
                                                         {{QStringLiteral("fio"), fio},
                                                          {QStringLiteral("shifr"), QString::number(s)},
                                                          {QStringLiteral("gruppa"), groupId}}));
                e.studentName = fixedText(fio, 30);
                e.recordBookNo = fixedText(QString::number(s), 15);
                list += e.encode();
            }
            ExamSlot slot;
            slot.slotNo = static_cast<qint16>(n);
            slot.examName = fixedText(name, 200);
            slot.examId = exam;
            slot.questionCount = static_cast<qint16>(questions);
            slot.fileCount = static_cast<qint16>(documents);
            slot.testMinutes = 60;
            slot.folder = fixedText(small ? QStringLiteral("Small") : QStringLiteral("Bench"), 255);
            slot.groupName = fixedText(group, 15);
            slot.groupId = static_cast<qint16>(groupId);
            slot.studentCount = kStudents;
            for (int q = 1; q <= documents; ++q) {
                slot.keyMask[q] = 3;
                slot.maskedKeys[q] = static_cast<quint8>(3 + q % 5 + 1);
                slot.fileSizes[q] = small ? kSmallDocumentSize : kDocumentSize;
            }
            binfile::writeAfresh(dir.path() + QStringLiteral("/info%1.tst").arg(n), slot.encode());
            binfile::writeAfresh(dir.path() + QStringLiteral("/spis%1.tst").arg(n), list);
            openSlots << slot;
        }
        openExams(m, openSlots);
        replySize = 2 + qint64(kQuestions) * kDocumentSize;
    }
};

// The same bytes with no protocol behind them: "Inform" gets the exam
// server's list as it stood, every 205-byte request one ready reply of the
// Files reply's length.
class PlainServer : public QObject
{
public:
    PlainServer(const QByteArray &list, qint64 size)
        : m_list(list)
        , m_reply(size, 'x')
    {
        m_reply[0] = '1';
        m_reply[1] = '0';
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                auto *in = new QByteArray;
                connect(s, &QTcpSocket::readyRead, s, [this, s, in] {
                    *in += s->readAll();
                    for (;;) {
                        if (in->startsWith(Protocol::Inform)) {
                            s->write(m_list);
                            in->remove(0, Protocol::InformRequestSize);
                        } else if (in->size() >= Protocol::FilesRequestSize) {
                            s->write(m_reply);
                            in->remove(0, Protocol::FilesRequestSize);
                        } else {
                            break;
                        }
                    }
                });
                connect(s, &QTcpSocket::disconnected, s, [s, in] {
                    delete in;
                    s->deleteLater();
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QByteArray m_list;
    QByteArray m_reply;
};

// The same bytes as plainly as C sends them: one blocking thread per
// connection, the list for "Inform", and for "Files" the status characters
// and the documents asked for, from memory, in one gathering write.
class ThreadedServer
{
public:
    ThreadedServer(const QByteArray &list, const QString &folder, int documents)
        : m_list(list)
        , m_documents(documents + 1)
    {
        for (int q = 1; q <= documents; ++q) {
            QFile f(folder + QStringLiteral("/%1.doc").arg(q));
            if (!f.open(QIODevice::ReadOnly))
                fail(QStringLiteral("the baseline cannot read ") + f.fileName());
            m_documents[q] = f.readAll();
        }
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listener, 128) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &length) != 0)
            fail(QStringLiteral("the baseline server cannot listen"));
        m_port = ntohs(a.sin_port);
        m_acceptor = std::thread([this, one] {
            for (;;) {
                const int c = ::accept(m_listener, nullptr, nullptr);
                if (c < 0)
                    return;
                ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                const std::lock_guard lock(m_lock);
                m_connections.emplace_back([this, c] { serve(c); });
            }
        });
    }
    ~ThreadedServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_acceptor.join();
        for (std::thread &t : m_connections)
            t.join();
    }
    quint16 port() const { return m_port; }

private:
    static bool writeAll(int c, iovec *parts, int count)
    {
        while (count > 0) {
            ssize_t n = ::writev(c, parts, std::min(count, 1024));
            if (n <= 0)
                return false;
            while (count > 0 && size_t(n) >= parts->iov_len) {
                n -= ssize_t(parts->iov_len);
                ++parts;
                --count;
            }
            if (count > 0) {
                parts->iov_base = static_cast<char *>(parts->iov_base) + n;
                parts->iov_len -= size_t(n);
            }
        }
        return true;
    }
    void serve(int c)
    {
        QByteArray in;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(c, buffer, sizeof buffer);
            if (n <= 0)
                break;
            in.append(buffer, n);
            for (;;) {
                if (in.startsWith(Protocol::Inform)) {
                    iovec part{const_cast<char *>(m_list.constData()), size_t(m_list.size())};
                    writeAll(c, &part, 1);
                    in.remove(0, Protocol::InformRequestSize);
                } else if (in.size() >= Protocol::FilesRequestSize) {
                    const auto request = QuestionRequest::decode(QByteArrayView(in).sliced(5, QuestionRequest::Size));
                    std::vector<iovec> parts{{const_cast<char *>("10"), 2}};
                    for (int k = 1; request && k <= kQuestions; ++k) {
                        const QByteArray &d = m_documents.at(request->questionNumbers[k]);
                        parts.push_back({const_cast<char *>(d.constData()), size_t(d.size())});
                    }
                    writeAll(c, parts.data(), int(parts.size()));
                    in.remove(0, Protocol::FilesRequestSize);
                } else {
                    break;
                }
            }
        }
        ::close(c);
    }

    QByteArray m_list;
    std::vector<QByteArray> m_documents;
    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_acceptor;
    std::mutex m_lock;
    std::vector<std::thread> m_connections;
};

// One classroom computer, speaking the protocol as the classroom program
// does (the exam list first, then its test), on the thread that made it. It
// reads the test's documents into one reused buffer and only counts them, so
// that the time measured is the server's and the network's, not the copying
// of a client.
class Computer
{
public:
    explicit Computer(int number)
        : m_number(number)
    {
    }

    // Connects, reads the exam list whole and draws its test from it: the
    // first exam listed, the student of the computer's number, its own 50 of
    // the exam's documents. False when there is no such test to take.
    bool takeList(quint16 port, int examIndex = 0)
    {
        // A computer of its own: the exam server gives one computer at most
        // two places.
        m_socket.bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + m_number)), 0);
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        if (!m_socket.waitForConnected(kWaitMs))
            return false;
        m_socket.write(Protocol::Inform.toByteArray());
        QByteArray reply;
        std::optional<InformReply> list;
        while (!list && reply != Protocol::Nonnet && m_socket.waitForReadyRead(kWaitMs)) {
            reply += m_socket.readAll();
            list = InformReply::parse(reply);
        }
        if (!list || list->exams.size() <= examIndex || list->exams[examIndex].students.size() <= m_number)
            return false;
        const InformReply::Exam &exam = list->exams[examIndex];
        if (exam.slot.fileCount < exam.slot.questionCount || exam.slot.questionCount > 50)
            return false;
        m_request.examId = exam.slot.examId;
        m_request.studentId = exam.students[m_number].studentId;
        m_expected = 2;
        for (int k = 1; k <= exam.slot.questionCount; ++k) {
            const int q = (k - 1 + m_number) % exam.slot.fileCount + 1;
            m_request.questionNumbers[k] = static_cast<qint16>(q);
            m_expected += exam.slot.fileSizes[q];
        }
        return true;
    }

    // Asks for the questions drawn; true when the whole reply came, with the
    // student let in.
    // Asks for the list again and reads it whole; false when it did not come.
    bool askList()
    {
        m_socket.write(Protocol::Inform.toByteArray());
        QByteArray reply;
        while (!reply.endsWith("0E0n0d")) {
            if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(kWaitMs))
                return false;
            reply += m_socket.readAll();
        }
        return true;
    }

    // The result of the test last taken, as the classroom program sends it.
    QByteArray resultRequest() const
    {
        TestResult r;
        r.studentId = m_request.studentId;
        r.examId = m_request.examId;
        r.questionNumbers = m_request.questionNumbers;
        for (int k = 1; k <= 50; ++k)
            r.answers[k] = r.questionNumbers[k] ? 1 : 0;
        return Protocol::resultRequest(r);
    }

    bool takeFiles()
    {
        m_socket.write(Protocol::filesRequest(m_request));
        m_socket.flush();
        qint64 received = 0;
        char first = 0;
        QByteArray chunk(256 * 1024, Qt::Uninitialized);
        while (received < m_expected) {
            if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(kWaitMs))
                return false;
            const qint64 n = m_socket.read(chunk.data(), qMin<qint64>(chunk.size(), m_expected - received));
            if (n <= 0)
                return false;
            if (received == 0)
                first = chunk[0];
            received += n;
        }
        return first == '1';
    }

    void writeRaw(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }

private:
    static constexpr int kWaitMs = 30000;

    int m_number;
    QTcpSocket m_socket;
    QuestionRequest m_request;
    qint64 m_expected = 0;
};

// Twenty computers, each on a thread of its own so that the serving thread
// does nothing but serve: all connect and read the exam list, then all send
// their request at once; the time runs until the last one holds its whole
// reply.
double fetchAll(quint16 port)
{
    std::atomic<bool> go{false};
    std::atomic<int> listless{0};
    std::atomic<int> incomplete{0};
    QEventLoop listed;
    QEventLoop served;
    int listedCount = 0;
    int servedCount = 0;
    std::vector<QThread *> threads;
    for (int t = 0; t < kTerminals; ++t) {
        threads.push_back(QThread::create([&, t] {
            Computer computer(t);
            const bool ready = computer.takeList(port);
            if (!ready)
                ++listless;
            QMetaObject::invokeMethod(
                &listed,
                [&] {
                    if (++listedCount == kTerminals)
                        listed.quit();
                },
                Qt::QueuedConnection);
            if (!ready)
                return;
            while (!go.load())
                QThread::yieldCurrentThread();
            if (!computer.takeFiles())
                ++incomplete;
        }));
        QObject::connect(threads.back(), &QThread::finished, &served, [&] {
            if (++servedCount == kTerminals)
                served.quit();
        });
        threads.back()->start();
    }
    listed.exec();
    QElapsedTimer timer;
    timer.start();
    go = true;
    if (servedCount < kTerminals)
        served.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    for (QThread *t : threads) {
        t->wait();
        delete t;
    }
    if (listless.load() > 0)
        fail(QStringLiteral("%1 computers did not get an exam list to take a test from").arg(listless.load()));
    if (incomplete.load() > 0)
        fail(QStringLiteral("%1 computers did not get a whole reply").arg(incomplete.load()));
    return seconds;
}

struct Trips
{
    double median = 0;
    double worst = 0;
};

// Median and worst microseconds of `trips` round trips of `once` on a thread
// of its own.
Trips roundTrips(int trips, const std::function<bool(Computer &)> &prepare, const std::function<bool(Computer &)> &once,
                  const std::atomic<bool> *stop = nullptr)
{
    std::vector<double> times;
    bool failed = false;
    QEventLoop done;
    QThread *thread = QThread::create([&] {
        Computer computer(1);
        if (!prepare(computer)) {
            failed = true;
            return;
        }
        for (int i = 0; i < trips && !(stop && stop->load()); ++i) {
            QElapsedTimer t;
            t.start();
            if (!once(computer)) {
                failed = true;
                return;
            }
            times.push_back(t.nsecsElapsed() / 1e3);
        }
    });
    QObject::connect(thread, &QThread::finished, &done, &QEventLoop::quit);
    thread->start();
    done.exec();
    thread->wait();
    delete thread;
    if (failed || times.empty())
        fail(QStringLiteral("a round trip did not complete"));
    return Trips{bench::median(times), *std::max_element(times.begin(), times.end())};
}


} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::options();
    const int rounds = options.rounds(0, 7);

    ServerContext m;
    Classroom room;
    room.build(m);
    std::optional<ExamServerHost> host(std::in_place, m);
    if (!host->listen(0))
        fail(host->errorString());
    const quint16 port = host->serverPort();
    QByteArray list;
    host->withServer([&](ExamServer &server) { list = server.informReply(); });
    PlainServer plain(list, room.replySize);
    ThreadedServer threaded(list, room.dir.path() + QStringLiteral("/Bench"), kDocuments);
    const double megabytes = double(room.replySize) * kTerminals / (1024.0 * 1024.0);

    std::vector<double> served, cStyle, qtPlain;
    if (!options.quick) {
        // Warm the page cache and the sockets.
        fetchAll(port);
        fetchAll(threaded.port());
        fetchAll(plain.port());
    }
    for (int r = 0; r < rounds; ++r) {
        served.push_back(fetchAll(port));
        cStyle.push_back(fetchAll(threaded.port()));
        qtPlain.push_back(fetchAll(plain.port()));
    }
    const double servedRate = megabytes / bench::median(served);
    const double cStyleRate = megabytes / bench::median(cStyle);
    const double qtPlainRate = megabytes / bench::median(qtPlain);
    std::printf("Files: %d computers x %d questions x %d KB = %.1f MB per round, Inform first, median of %d rounds\n",
                kTerminals, kQuestions, kDocumentSize / 1024, megabytes, rounds);
    std::printf("  exam server                    %8.1f ms  %8.1f MB/s\n", bench::median(served) * 1e3, servedRate);
    std::printf("  C-style, thread per connection %8.1f ms  %8.1f MB/s\n", bench::median(cStyle) * 1e3, cStyleRate);
    std::printf("  Qt, one thread                 %8.1f ms  %8.1f MB/s\n", bench::median(qtPlain) * 1e3, qtPlainRate);
    std::printf("  ratio to the C-style server %.2f (goal: at least 0.80): %s\n", servedRate / cStyleRate,
                bench::verdict(servedRate / cStyleRate >= 0.8));
    std::printf("  ratio to the one-thread Qt server %.2f (goal: at least 0.80): %s\n", servedRate / qtPlainRate,
                bench::verdict(servedRate / qtPlainRate >= 0.8));

    // The server's own time for an Inform reply: five exams of 51 students,
    // on the server's thread.
    const qint64 expected = 6 + 1 + kExams * (ExamSlot::Size + kStudents * StudentEntry::Size) + 18 + 6;
    if (list.size() != expected)
        fail(QStringLiteral("Inform reply of %1 bytes, %2 expected").arg(list.size()).arg(expected));
    const int informs = options.quick ? 20 : 20000;
    double perReply = 0;
    host->withServer([&](ExamServer &server) {
        QElapsedTimer timer;
        timer.start();
        qint64 bytes = 0;
        for (int i = 0; i < informs; ++i)
            bytes += server.informReply().size();
        perReply = timer.nsecsElapsed() / 1e3 / informs;
        if (bytes != expected * informs)
            fail(QStringLiteral("an Inform reply changed its length"));
    });
    std::printf("Inform: %d exams x %d students, %lld bytes: %.1f us to build a reply (goal: under 100 us): %s\n",
                kExams, kStudents, static_cast<long long>(list.size()), perReply, bench::verdict(perReply < 100));

    const int smallTrips = options.quick ? 20 : 1000;
    const Trips small = roundTrips(
        smallTrips, [&](Computer &c) { return c.takeList(port, kExams - 1); }, [](Computer &c) { return c.takeFiles(); });
    std::printf("Files round trip of a %d x %d KB test on loopback: median %.1f us (goal: under 1000 us): %s\n",
                kSmallQuestions, kSmallDocumentSize / 1024, small.median, bench::verdict(small.median < 1000));

    // One computer sends tests and their results back to back while
    // another asks for the exam list.
    std::atomic<bool> stop{false};
    std::atomic<int> flooded{0};
    QThread *flood = QThread::create([&] {
        Computer c(2);
        if (!c.takeList(port, kExams - 1))
            return;
        while (!stop.load() && c.takeFiles()) {
            c.writeRaw(c.resultRequest());
            ++flooded;
        }
    });
    flood->start();
    QElapsedTimer floodTime;
    floodTime.start();
    const Trips bystander = roundTrips(
        options.quick ? 20 : 2000, [&](Computer &c) { return c.takeList(port, 0) && c.askList(); },
        [](Computer &c) { return c.askList(); });
    stop = true;
    QEventLoop floodEnd;
    QObject::connect(flood, &QThread::finished, &floodEnd, &QEventLoop::quit);
    if (!flood->isFinished())
        floodEnd.exec();
    flood->wait();
    delete flood;
    const double floodSeconds = floodTime.nsecsElapsed() / 1e9;
    host->withServer([](ExamServer &server) { server.waitForStore(); });
    QSqlQuery count(m.db);
    count.exec(QStringLiteral("SELECT count(*) FROM ocenki"));
    count.next();
    std::printf("Inform round trip while one computer floods results (%d results sent, %.0f per second, %d stored):\n"
                "  median %.1f us (goal: under 5000 us): %s\n  worst %.1f us (goal: under 100000 us): %s\n",
                flooded.load(), flooded.load() / floodSeconds, count.value(0).toInt(), bystander.median,
                bench::verdict(bystander.median < 5000), bystander.worst, bench::verdict(bystander.worst < 100000));

    host.reset();
    count = QSqlQuery();
    m.db = QSqlDatabase();
    Db::close(DatabaseFile::ConnectionName);
    return 0;
}
