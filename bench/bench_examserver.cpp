// How fast the exam server serves a classroom: 20 computers each fetch a
// 50-question test of 60 KB documents at once, timed against the same bytes
// sent over a plain loopback socket in the same run; and what building an
// Inform reply for five exams of 51 students costs the server.
//
//   bench_examserver [rounds]
//
// Not a test: it prints figures and always succeeds unless the set-up fails.

#include "server/core/databasefile.h"
#include "server/core/examserver.h"
#include "server/core/servercontext.h"
#include "platform/core/binaryfile.h"
#include "platform/core/database.h"
#include "platform/core/fixedrecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

constexpr int kTerminals = 20;
constexpr int kQuestions = 50;
constexpr int kDocuments = 60;
constexpr int kDocumentSize = 60 * 1024;
constexpr int kExams = 5;
constexpr int kStudents = 51;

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

// A work folder with five open exams of 51 students each; the exam in slot 0
// asks 50 questions out of a folder of 60 documents of 60 KB.
struct Classroom
{
    QTemporaryDir dir;
    qint32 examId = 0;
    QList<qint32> students; // of slot 0
    qint64 replySize = 0;   // of one Files reply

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

        for (int n = 0; n < kExams; ++n) {
            const QString group = QStringLiteral("ГР-%1").arg(n);
            const qint64 groupId = insert(m.db, QStringLiteral("groups"), {{QStringLiteral("gruppa"), group}});
            const QString name = QStringLiteral("Экзамен %1").arg(n);
            const qint32 exam = static_cast<qint32>(insert(m.db, QStringLiteral("ekzameny"),
                                                           {{QStringLiteral("ekzamen"), name},
                                                            {QStringLiteral("disciplina"), discipline},
                                                            {QStringLiteral("session"), session},
                                                            {QStringLiteral("kolvop"), kQuestions},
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
                if (n == 0)
                    students << e.studentId;
            }
            ExamSlot slot;
            slot.slotNo = static_cast<qint16>(n);
            slot.examName = fixedText(name, 200);
            slot.examId = exam;
            slot.questionCount = kQuestions;
            slot.fileCount = kDocuments;
            slot.testMinutes = 60;
            slot.folder = fixedText(QStringLiteral("Bench"), 255);
            slot.groupName = fixedText(group, 15);
            slot.groupId = static_cast<qint16>(groupId);
            slot.studentCount = kStudents;
            for (int q = 1; q <= kDocuments; ++q) {
                slot.keyMask[q] = 3;
                slot.maskedKeys[q] = static_cast<quint8>(3 + q % 5 + 1);
                slot.fileSizes[q] = kDocumentSize;
            }
            binfile::writeAfresh(dir.path() + QStringLiteral("/info%1.tst").arg(n), slot.encode());
            binfile::writeAfresh(dir.path() + QStringLiteral("/spis%1.tst").arg(n), list);
            m.exams.open(n, slot);
            if (n == 0)
                examId = exam;
        }
        m.exams.startIfAnyOpen();
        replySize = 2 + qint64(kQuestions) * kDocumentSize;
    }

    QByteArray request(int terminal) const
    {
        QuestionRequest r;
        r.examId = examId;
        r.studentId = students[terminal];
        // Each computer draws its own 50 of the 60 questions.
        for (int k = 1; k <= kQuestions; ++k)
            r.questionNumbers[k] = static_cast<qint16>((k - 1 + terminal) % kDocuments + 1);
        return Protocol::filesRequest(r);
    }
};

// The same bytes with no protocol behind them: every 205-byte request gets
// one ready reply of the Files reply's length.
class PlainServer : public QObject
{
public:
    explicit PlainServer(qint64 size)
        : m_reply(size, 'x')
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                auto *got = new qint64(0);
                connect(s, &QTcpSocket::readyRead, s, [this, s, got] {
                    *got += s->readAll().size();
                    while (*got >= Protocol::FilesRequestSize) {
                        *got -= Protocol::FilesRequestSize;
                        s->write(m_reply);
                    }
                });
                connect(s, &QTcpSocket::disconnected, s, [s, got] {
                    delete got;
                    s->deleteLater();
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QByteArray m_reply;
};

// Twenty computers, each on a thread of its own so that the serving thread
// does nothing but serve: all connect, then all send their request at once;
// the time runs until the last one holds its whole reply.
double fetchAll(quint16 port, const QList<QByteArray> &requests, qint64 replySize)
{
    std::atomic<int> connected{0};
    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};
    std::vector<QThread *> threads;
    for (const QByteArray &request : requests) {
        threads.push_back(QThread::create([&, request] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            if (!s.waitForConnected(10000)) {
                ++wrong;
                ++connected;
                return;
            }
            ++connected;
            while (!go.load())
                QThread::yieldCurrentThread();
            s.write(request);
            qint64 got = 0;
            static thread_local QByteArray buffer(256 * 1024, Qt::Uninitialized);
            while (got < replySize) {
                if (s.bytesAvailable() == 0 && !s.waitForReadyRead(20000))
                    break;
                const qint64 n = s.read(buffer.data(), buffer.size());
                if (n < 0)
                    break;
                got += n;
            }
            if (got != replySize)
                ++wrong;
        }));
    }
    QEventLoop loop;
    int finished = 0;
    for (QThread *t : threads) {
        QObject::connect(t, &QThread::finished, &loop, [&] {
            if (++finished == int(threads.size()))
                loop.quit();
        });
        t->start();
    }
    while (connected.load() < int(threads.size()))
        QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    go = true;
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    for (QThread *t : threads) {
        t->wait();
        delete t;
    }
    if (wrong.load() > 0)
        fail(QStringLiteral("%1 computers did not get a whole reply").arg(wrong.load()));
    return seconds;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    ServerContext m;
    Classroom room;
    room.build(m);
    ExamServer server(m);
    if (!server.listen(0))
        fail(server.errorString());
    PlainServer plain(room.replySize);

    QList<QByteArray> requests;
    for (int t = 0; t < kTerminals; ++t)
        requests << room.request(t);
    const double megabytes = double(room.replySize) * kTerminals / (1024.0 * 1024.0);

    std::vector<double> served, raw;
    fetchAll(server.serverPort(), requests, room.replySize); // warm the page cache and the sockets
    fetchAll(plain.port(), requests, room.replySize);
    for (int r = 0; r < rounds; ++r) {
        served.push_back(fetchAll(server.serverPort(), requests, room.replySize));
        raw.push_back(fetchAll(plain.port(), requests, room.replySize));
    }
    const double servedRate = megabytes / median(served);
    const double rawRate = megabytes / median(raw);
    std::printf("Files: %d computers x %d questions x %d KB = %.1f MB per round, median of %d rounds\n", kTerminals,
                kQuestions, kDocumentSize / 1024, megabytes, rounds);
    std::printf("  exam server       %8.1f ms  %8.1f MB/s\n", median(served) * 1e3, servedRate);
    std::printf("  plain loopback    %8.1f ms  %8.1f MB/s\n", median(raw) * 1e3, rawRate);
    std::printf("  ratio %.2f (goal: at least 0.50)\n", servedRate / rawRate);

    // The server's own time for an Inform reply: five exams of 51 students.
    const QByteArray reply = server.informReply();
    const qint64 expected = 6 + 1 + kExams * (ExamSlot::Size + kStudents * StudentEntry::Size) + 18 + 6;
    if (reply.size() != expected)
        fail(QStringLiteral("Inform reply of %1 bytes, %2 expected").arg(reply.size()).arg(expected));
    constexpr int kInforms = 2000;
    QElapsedTimer timer;
    timer.start();
    qint64 bytes = 0;
    for (int i = 0; i < kInforms; ++i)
        bytes += server.informReply().size();
    const double perReply = timer.nsecsElapsed() / 1e3 / kInforms;
    std::printf("Inform: %d exams x %d students, %lld bytes: %.1f us per reply (goal: well under 1000 us)\n", kExams,
                kStudents, static_cast<long long>(reply.size()), perReply);
    Q_UNUSED(bytes);

    // The same reply end to end: request sent, whole reply read, on loopback.
    {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server.serverPort());
        while (s.state() != QAbstractSocket::ConnectedState)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::vector<double> trips;
        for (int i = 0; i < 200; ++i) {
            QElapsedTimer t;
            t.start();
            s.write("Inform");
            qint64 got = 0;
            while (got < reply.size()) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                got += s.readAll().size();
            }
            trips.push_back(t.nsecsElapsed() / 1e3);
        }
        std::printf("Inform round trip on loopback (server and client on one thread): median %.1f us\n",
                    median(trips));
    }

    m.db = QSqlDatabase();
    Db::close(DatabaseFile::ConnectionName);
    return 0;
}
