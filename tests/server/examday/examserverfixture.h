#pragma once
#include "server/core/databasefile.h"
#include "server/examday/admissionqueries.h"
#include "server/examday/examserver.h"
#include "server/examday/examserverhost.h"
#include "server/examday/resultstore.h"
#include "server/mainwindow.h"
#include "server/startup.h"
#include "server/core/servercontext.h"
#include "platform/core/database.h"
#include "platform/core/fixedrecord.h"
#include "platform/core/workfolder.h"
#include "platform/gui/messageservice.h"
#include "platform/gui/hintline.h"
#include "tests/support/guidrivers.h"
#include "tests/support/scratchfolder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QFileInfo>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>

// The exam server on a scratch work folder with a seeded catalogue and two
// open slots, and the classroom computers that talk to it over loopback.
using State = ExamServer::TerminalState;

constexpr int kQuestions = 5;
constexpr int kDocuments = 8;

// Question document q: a size and content of its own.
inline QByteArray document(int q)
{
    return "DOC" + QByteArray::number(q) + ':' + QByteArray(900 + 137 * q, char('a' + q));
}

// The plain key of question q: 1 to 5 for A to E.
inline int keyOf(int q)
{
    return q % 5 + 1;
}

inline QByteArray documents(const QList<int> &numbers)
{
    QByteArray out;
    for (int q : numbers)
        out += document(q);
    return out;
}

inline std::array<qint16, 51> positions(const QList<int> &values)
{
    std::array<qint16, 51> out{};
    for (int k = 0; k < values.size(); ++k)
        out[k + 1] = static_cast<qint16>(values[k]);
    return out;
}

inline QByteArray filesRequest(qint32 student, qint32 exam, const QList<int> &numbers)
{
    QuestionRequest r;
    r.studentId = student;
    r.examId = exam;
    r.questionNumbers = positions(numbers);
    // Positions beyond the test carry no meaning and are never read.
    for (int k = numbers.size() + 1; k <= 50; ++k)
        r.questionNumbers[k] = 7777;
    return Protocol::filesRequest(r);
}

// The loopback address standing for classroom computer n.
inline QHostAddress computer(int n)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + n));
}

// A classroom computer: a loopback socket that gathers what the server sends.
class Client
{
public:
    // A computer of its own when `from` is given (another loopback address).
    explicit Client(quint16 port, const QHostAddress &from = QHostAddress::LocalHost)
    {
        socket.bind(from, 0);
        socket.connectToHost(QHostAddress::LocalHost, port);
    }

    bool connected()
    {
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000);
    }
    void send(const QByteArray &bytes) { socket.write(bytes); }
    // Sends and lets the server read these bytes before anything more comes.
    void sendAlone(const QByteArray &bytes)
    {
        socket.write(bytes);
        [[maybe_unused]] const bool written = QTest::qWaitFor([this] { return socket.bytesToWrite() == 0; }, 5000);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The next n bytes from the server (fewer when they do not come).
    QByteArray take(qsizetype n, int timeout = 10000)
    {
        [[maybe_unused]] const bool whole = QTest::qWaitFor(
            [&] {
                received += socket.readAll();
                return received.size() >= n;
            },
            timeout);
        const QByteArray out = received.left(n);
        received.remove(0, out.size());
        return out;
    }
    // Asks for the exam list and takes the whole reply, as a terminal does
    // before it asks for a test.
    void askList()
    {
        send("Inform");
        if (take(6) != "Inform")
            return; // "Nonnet"
        const int count = take(1).toInt();
        for (int e = 0; e < count; ++e) {
            const auto record = ExamSlot::decode(take(ExamSlot::Size));
            take(qsizetype(record ? record->studentCount : 0) * StudentEntry::Size);
        }
        take(GradeScale::Size + 6);
    }
    // Nothing has come that was not taken.
    bool nothingMore()
    {
        QCoreApplication::processEvents();
        received += socket.readAll();
        return received.isEmpty();
    }

    QTcpSocket socket;
    QByteArray received;
};

class ExamServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m.today.moveTo(today);
        m.endProgram = [](int) {};
        QString why;
        const auto db = DatabaseFile::open(&why);
        ASSERT_TRUE(db) << why.toStdString();
        m.db = *db;
        seed();
        server = std::make_unique<ExamServer>(m, m.db);
        ASSERT_TRUE(server->listen(0)) << server->errorString().toStdString();
    }

    void TearDown() override
    {
        server.reset();
        m.db = QSqlDatabase();
        Db::close(DatabaseFile::ConnectionName);
    }

    qint64 add(const QString &table, const Db::Fields &fields)
    {
        QString why;
        const auto id = Db::insert(m.db, table, fields, &why);
        EXPECT_TRUE(id) << why.toStdString();
        return id.value_or(0);
    }

    void exec(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q(m.db);
        q.prepare(sql);
        for (const QVariant &v : binds)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << sql.toStdString();
    }

    StudentEntry student(qint64 groupId, const QString &name, int status)
    {
        const qint64 id = add(QStringLiteral("students"), {{QStringLiteral("fio"), name},
                                                           {QStringLiteral("shifr"), name.left(3)},
                                                           {QStringLiteral("gruppa"), groupId},
                                                           {QStringLiteral("primech"), status}});
        StudentEntry e;
        e.studentId = static_cast<qint32>(id);
        e.studentName = fixedText(name, 30);
        e.recordBookNo = fixedText(name.left(3), 15);
        e.status = static_cast<qint16>(status);
        return e;
    }

    void seed()
    {
        const qint64 g1 = add(QStringLiteral("groups"), {{QStringLiteral("gruppa"), QStringLiteral("ИС-21")}});
        const qint64 g2 = add(QStringLiteral("groups"), {{QStringLiteral("gruppa"), QStringLiteral("ИС-22")}});
        const StudentEntry ivanov = student(g1, QStringLiteral("Иванов И.И."), 7);
        const StudentEntry petrov = student(g1, QStringLiteral("Петров П.П."), 0);
        const StudentEntry sidorov = student(g2, QStringLiteral("Сидоров С.С."), 0);
        ivanovId = ivanov.studentId;
        petrovId = petrov.studentId;
        sidorovId = sidorov.studentId;

        const qint64 discipline = add(QStringLiteral("disciplines"), {{QStringLiteral("disciplina"), QStringLiteral("Физика")},
                                                                      {QStringLiteral("papka"), kFolder},
                                                                      {QStringLiteral("obkolvop"), kDocuments}});
        const qint64 session = add(QStringLiteral("sessions"), {{QStringLiteral("session"), QStringLiteral("Зима")}});
        auto exam = [&](const QString &name) {
            return static_cast<qint32>(add(QStringLiteral("ekzameny"), {{QStringLiteral("ekzamen"), name},
                                                                         {QStringLiteral("disciplina"), discipline},
                                                                         {QStringLiteral("session"), session},
                                                                         {QStringLiteral("kolvop"), kQuestions},
                                                                         {QStringLiteral("timetest"), 30},
                                                                         {QStringLiteral("datecreate"), QStringLiteral("2026-02-01")}}));
        };
        examId = exam(QStringLiteral("Физика, экзамен"));
        otherExamId = exam(QStringLiteral("Физика, зачёт"));
        closedExamId = exam(QStringLiteral("Физика, пересдача"));

        for (int q = 1; q <= kDocuments; ++q)
            folder.write(QStringLiteral("Вопросы/Физика/%1.doc").arg(q), document(q));

        slotOne = makeSlot(1, examId, QStringLiteral("Физика, экзамен"), g1, QStringLiteral("ИС-21"), {ivanov, petrov});
        slotThree = makeSlot(3, otherExamId, QStringLiteral("Физика, зачёт"), g2, QStringLiteral("ИС-22"), {sidorov});
        writeExchangeFiles();
        m.exams.startIfAnyOpen();
    }

    struct Slot
    {
        ExamSlot record;
        QByteArray students;
    };

    Slot makeSlot(int n, qint32 exam, const QString &examName, qint64 groupId, const QString &group,
                  const QList<StudentEntry> &list)
    {
        Slot s;
        ExamSlot &r = s.record;
        r.slotNo = static_cast<qint16>(n);
        r.examName = fixedText(examName, 200);
        r.examId = exam;
        r.disciplineName = fixedText(QStringLiteral("Физика"), 100);
        r.sessionName = fixedText(QStringLiteral("Зима"), 50);
        r.questionCount = kQuestions;
        r.fileCount = kDocuments;
        r.testMinutes = 30;
        r.folder = fixedText(kFolder, 255);
        r.groupName = fixedText(group, 15);
        r.groupId = static_cast<qint16>(groupId);
        r.studentCount = static_cast<qint16>(list.size());
        for (int q = 1; q <= kDocuments; ++q) {
            r.keyMask[q] = static_cast<quint8>(10 + q);
            r.maskedKeys[q] = static_cast<quint8>(10 + q + keyOf(q));
            r.fileSizes[q] = static_cast<qint32>(document(q).size());
        }
        for (const StudentEntry &e : list)
            s.students += e.encode();
        m.exams.open(n, r);
        return s;
    }

    // The exchange files as the exam set-up leaves them for slots 1 and 3.
    void writeExchangeFiles()
    {
        folder.write(QStringLiteral("info1.tst"), slotOne.record.encode());
        folder.write(QStringLiteral("spis1.tst"), slotOne.students);
        folder.write(QStringLiteral("info3.tst"), slotThree.record.encode());
        folder.write(QStringLiteral("spis3.tst"), slotThree.students);
        GradeScale scale;
        scale.gradeCriteria = {85, 100, 70, 85, 50, 70, 0, 50};
        folder.write(QStringLiteral("sinf.tst"), scale.encode());
    }

    // "Inform", the count, the blocks of the given slots from their files, the
    // grade scale and the terminator.
    QByteArray informFor(const QList<int> &openSlots) const
    {
        QByteArray out = "Inform" + QByteArray::number(openSlots.size());
        for (int n : openSlots)
            out += folder.read(QStringLiteral("info%1.tst").arg(n)) + folder.read(QStringLiteral("spis%1.tst").arg(n));
        return out + folder.read(QStringLiteral("sinf.tst")) + "0E0n0d";
    }

    // Lets the client's student into the exam with these questions.
    void admit(Client &c, qint32 student, const QList<int> &numbers)
    {
        c.send(filesRequest(student, examId, numbers));
        const QByteArray reply = c.take(2 + documents(numbers).size());
        ASSERT_EQ(reply.left(1), "1");
    }

    // Lets the student in on a connection that then closes, as a network
    // that drops during the test leaves it.
    void admitThenDrop(qint32 student, const QList<int> &numbers)
    {
        {
            Client c(server->serverPort());
            c.askList();
            admit(c, student, numbers);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return placesTaken() == 0; }));
    }

    // `count` classroom programs started on one computer, each asking for
    // the list.
    std::vector<std::unique_ptr<Client>> programsOn(const QHostAddress &from, int count)
    {
        std::vector<std::unique_ptr<Client>> programs;
        for (int n = 0; n < count; ++n) {
            programs.push_back(std::make_unique<Client>(server->serverPort(), from));
            programs.back()->askList();
        }
        return programs;
    }

    int placesTaken() const
    {
        int taken = 0;
        for (int i = 1; i <= ExamServer::MaxTerminals; ++i)
            taken += server->terminalUsed(i) ? 1 : 0;
        return taken;
    }

    // The examiner's program ends and starts again on the same database,
    // with no exam open yet.
    void restartWithNoExamOpen()
    {
        server.reset();
        m.exams.cancel(1);
        m.exams.cancel(3);
        server = std::make_unique<ExamServer>(m, m.db);
        ASSERT_TRUE(server->listen(0));
    }

    void reopenTheExams()
    {
        m.exams.open(1, slotOne.record);
        m.exams.open(3, slotThree.record);
        writeExchangeFiles();
        m.exams.startIfAnyOpen();
    }

    QString refusedEntries() const
    {
        return QString::fromUtf8(folder.read(QFileInfo(ResultStore::refusedFile()).fileName()));
    }

    TestResult resultFor(qint32 student, const QList<int> &numbers, const QList<int> &answers)
    {
        TestResult r;
        r.studentId = student;
        r.examId = examId;
        r.questionNumbers = positions(numbers);
        r.answers = positions(answers);
        // The figures a tampered client might claim: never what is stored.
        r.correctCount = kQuestions;
        r.correctPercent = 100;
        r.grade = 5;
        return r;
    }

    int storedRows()
    {
        QSqlQuery q(m.db);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM ocenki")));
        q.next();
        return q.value(0).toInt();
    }

    // The server has handled everything this client sent before: the reply
    // to an "Inform" sent now comes next, and nothing before it.
    void expectOnlyAnInformReply(Client &c)
    {
        c.send("Inform");
        const QByteArray expected = informFor({1, 3});
        EXPECT_EQ(c.take(expected.size()), expected);
    }

    const QString kFolder = QStringLiteral("Вопросы\\Физика");
    ScratchFolder folder;
    ScriptedMessages boxes;
    ServerContext m;
    QDate today{2026, 3, 1};
    std::unique_ptr<ExamServer> server;
    qint32 ivanovId = 0, petrovId = 0, sidorovId = 0;
    qint32 examId = 0, otherExamId = 0, closedExamId = 0;
    Slot slotOne, slotThree;
};

inline const QList<int> kDrawn = {5, 2, 8, 1, 3};

// The main window over the same work folder, its server on the port that
// the scratch folder chose.
class MainWindowServerTest : public ExamServerTest
{
protected:
    void SetUp() override
    {
        ExamServerTest::SetUp();
        server.reset();
        m.db = QSqlDatabase();
    }
    void TearDown() override
    {
        window.reset();
        host.reset();
        ExamServerTest::TearDown();
    }
    bool load()
    {
        host = std::make_unique<ExamServerHost>(m);
        window = std::make_unique<MainWindow>(m, host.get());
        return ServerStartup::openServices(m, host.get());
    }
    QImage picture(const QString &name) const { return QPixmap(folder.path(name)).toImage(); }

    std::unique_ptr<ExamServerHost> host;
    std::unique_ptr<MainWindow> window;
};
