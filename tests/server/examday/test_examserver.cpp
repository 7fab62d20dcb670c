/*
 * Tests the exam-day server end to end. The fixture seeds a scratch database with two groups,
 * three students, one discipline and three exams. It writes eight question documents and the
 * exchange files for slots 1 and 3, opens both slots, and starts an ExamServer on a port the
 * system chooses. Client stands for a classroom computer on a loopback address of its own: it
 * sends raw protocol bytes and takes exact byte counts. Tests drive admissions, graded results,
 * refusals, place limits and restarts, then check the table ocenki, the numbered .rez files and
 * the server's signals. A derived fixture replaces the bare server with the main window and its
 * host.
 */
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

namespace {

using State = ExamServer::TerminalState;

// The number of questions each seeded exam draws, its kolvop, out of the discipline's eight
// documents.
constexpr int kQuestions = 5;
constexpr int kDocuments = 8;

// Question document q: a size and content of its own.
QByteArray document(int q)
{
    // For a one-digit q the length is 905 + 137·q. For example, q = 5 gives 1590 bytes and the
    // five drawn documents together give 7128. A document that is swapped or cut therefore changes
    // both the bytes and the length of a reply.
    return "DOC" + QByteArray::number(q) + ':' + QByteArray(900 + 137 * q, char('a' + q));
}

// The plain key of question q: 1 to 5 for A to E.
int keyOf(int q)
{
    // For example, q = 5 gives 1 (A), q = 2 gives 3 (C) and q = 8 gives 4 (D). makeSlot stores
    // this key only as the difference between maskedKeys and keyMask.
    return q % 5 + 1;
}

QByteArray documents(const QList<int> &numbers)
{
    // The documents are joined in the order given, which is the order a Files reply has to follow.
    QByteArray out;
    for (int q : numbers)
        out += document(q);
    return out;
}

std::array<qint16, 51> positions(const QList<int> &values)
{
    // Position 0 stays 0 and the values fill positions 1 onward. For example, {5, 2} gives out[1]
    // = 5 and out[2] = 2, and every later position stays zero. values may hold at most 50 entries.
    std::array<qint16, 51> out{};
    for (int k = 0; k < values.size(); ++k)
        out[k + 1] = static_cast<qint16>(values[k]);
    return out;
}

QByteArray filesRequest(qint32 student, qint32 exam, const QList<int> &numbers)
{
    QuestionRequest r;
    r.studentId = student;
    r.examId = exam;
    r.questionNumbers = positions(numbers);
    // Positions beyond the test carry no meaning and are never read.
    for (int k = numbers.size() + 1; k <= 50; ++k)
        r.questionNumbers[k] = 7777;
    // The 7777 filler at unused positions makes any reading of them produce a question number that
    // no check would accept.
    return Protocol::filesRequest(r);
}

// The loopback address standing for classroom computer n.
QHostAddress computer(int n)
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
        // Binding first fixes the source address the server sees. Port 0 lets the system choose
        // the local port.
        socket.bind(from, 0);
        // connectToHost returns at once. The handshake completes while connected() or a later take
        // runs the event loop.
        socket.connectToHost(QHostAddress::LocalHost, port);
    }

    bool connected()
    {
        // Waits up to five seconds while running events, because the socket's state only moves on
        // inside the event loop.
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000);
    }
    // The bytes are only queued here. They leave when events run, for example during the next
    // take.
    void send(const QByteArray &bytes) { socket.write(bytes); }
    // Sends and lets the server read these bytes before anything more comes.
    void sendAlone(const QByteArray &bytes)
    {
        socket.write(bytes);
        // The outcome of the wait is not checked. The two rounds of events then give the server's
        // side of the connection a chance to read these bytes before anything else is sent.
        [[maybe_unused]] const bool written = QTest::qWaitFor([this] { return socket.bytesToWrite() == 0; }, 5000);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The next n bytes from the server (fewer when they do not come).
    QByteArray take(qsizetype n, int timeout = 10000)
    {
        // Gathers until at least n bytes are held or the timeout passes. On a timeout the shorter
        // prefix is returned and the caller's comparison fails.
        [[maybe_unused]] const bool whole = QTest::qWaitFor(
            [&] {
                received += socket.readAll();
                return received.size() >= n;
            },
            timeout);
        const QByteArray out = received.left(n);
        // Bytes beyond n stay in received for the next take, so one reply can be taken in pieces,
        // as askList does.
        received.remove(0, out.size());
        return out;
    }
    // Asks for the exam list and takes the whole reply, as a terminal does
    // before it asks for a test.
    void askList()
    {
        send("Inform");
        // A refusal is also six bytes long, so taking six can never swallow the start of the next
        // reply.
        if (take(6) != "Inform")
            return; // "Nonnet"
        // The count is a single byte of text; with both slots open it is '2'.
        const int count = take(1).toInt();
        for (int e = 0; e < count; ++e) {
            const auto record = ExamSlot::decode(take(ExamSlot::Size));
            // Each slot block is a record followed by studentCount entries. A record that does not
            // decode is treated as having no entries.
            take(qsizetype(record ? record->studentCount : 0) * StudentEntry::Size);
        }
        // The grade scale and the six-byte terminator close the list.
        take(GradeScale::Size + 6);
    }
    // Nothing has come that was not taken.
    bool nothingMore()
    {
        // One round of events lets bytes that are already on their way arrive. Anything left over
        // in received from earlier takes also counts.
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
        // The context's date is fixed, so the retake ban and the stored test date do not depend on
        // the clock.
        m.today.moveTo(today);
        // endProgram does nothing here, so no path under test can end the test process.
        m.endProgram = [](int) {};
        QString why;
        // On failure DatabaseFile::open fills why, and the assertion prints it.
        const auto db = DatabaseFile::open(&why);
        ASSERT_TRUE(db) << why.toStdString();
        m.db = *db;
        // seed opens slots 1 and 3 before the server exists, so the server starts with both exams
        // open.
        seed();
        server = std::make_unique<ExamServer>(m, m.db);
        // Port 0 lets the system pick a free port; tests read it back with serverPort.
        ASSERT_TRUE(server->listen(0)) << server->errorString().toStdString();
    }

    void TearDown() override
    {
        // The server goes first. The database handle is then cleared, so no copy of the connection
        // is still held when Db::close closes it by name.
        server.reset();
        m.db = QSqlDatabase();
        Db::close(DatabaseFile::ConnectionName);
    }

    qint64 add(const QString &table, const Db::Fields &fields)
    {
        QString why;
        // A failed insert becomes a test failure and yields id 0, so the test still runs on and
        // shows what follows.
        const auto id = Db::insert(m.db, table, fields, &why);
        EXPECT_TRUE(id) << why.toStdString();
        return id.value_or(0);
    }

    void exec(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q(m.db);
        q.prepare(sql);
        // The values bind in order to the positional ? placeholders of sql.
        for (const QVariant &v : binds)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << sql.toStdString();
    }

    StudentEntry student(qint64 groupId, const QString &name, int status)
    {
        // The first three characters of the name double as the record-book number, and primech
        // holds the status that a Files reply sends as its second byte.
        const qint64 id = add(QStringLiteral("students"), {{QStringLiteral("fio"), name},
                                                           {QStringLiteral("shifr"), name.left(3)},
                                                           {QStringLiteral("gruppa"), groupId},
                                                           {QStringLiteral("primech"), status}});
        StudentEntry e;
        e.studentId = static_cast<qint32>(id);
        // The name is fitted to 30 characters and the record-book number to 15, the widths of a
        // student entry.
        e.studentName = fixedText(name, 30);
        e.recordBookNo = fixedText(name.left(3), 15);
        e.status = static_cast<qint16>(status);
        return e;
    }

    void seed()
    {
        const qint64 g1 = add(QStringLiteral("groups"), {{QStringLiteral("gruppa"), QStringLiteral("ИС-21")}});
        const qint64 g2 = add(QStringLiteral("groups"), {{QStringLiteral("gruppa"), QStringLiteral("ИС-22")}});
        // ivanovId and petrovId belong to the first group and sidorovId to the second. Their
        // statuses are 7, 0 and 0, so admission replies begin "17" or "10".
        const StudentEntry ivanov = student(g1, QStringLiteral("Иванов И.И."), 7);
        const StudentEntry petrov = student(g1, QStringLiteral("Петров П.П."), 0);
        const StudentEntry sidorov = student(g2, QStringLiteral("Сидоров С.С."), 0);
        ivanovId = ivanov.studentId;
        petrovId = petrov.studentId;
        sidorovId = sidorov.studentId;

        // kFolder is written with a backslash, as in the database and the slot records, while the
        // documents are written with forward slashes. Documents are still served from that path.
        const qint64 discipline = add(QStringLiteral("disciplines"), {{QStringLiteral("disciplina"), QStringLiteral("Физика")},
                                                                      {QStringLiteral("papka"), kFolder},
                                                                      {QStringLiteral("obkolvop"), kDocuments}});
        const qint64 session = add(QStringLiteral("sessions"), {{QStringLiteral("session"), QStringLiteral("Зима")}});
        // Every exam shares the discipline and session, five questions and 30 minutes; only the
        // name differs.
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
        // closedExamId is never opened in a slot, so requests that name it test an exam no slot
        // covers.
        closedExamId = exam(QStringLiteral("Физика, пересдача"));

        for (int q = 1; q <= kDocuments; ++q)
            folder.write(QStringLiteral("Вопросы/Физика/%1.doc").arg(q), document(q));

        // Slot 1 lists the first group's two students for examId, and slot 3 lists the second
        // group's one student for otherExamId.
        slotOne = makeSlot(1, examId, QStringLiteral("Физика, экзамен"), g1, QStringLiteral("ИС-21"), {ivanov, petrov});
        slotThree = makeSlot(3, otherExamId, QStringLiteral("Физика, зачёт"), g2, QStringLiteral("ИС-22"), {sidorov});
        writeExchangeFiles();
        // Called once both slots are opened and their files written.
        m.exams.startIfAnyOpen();
    }

    struct Slot
    {
        // The record whose encoding is written to the slot's info file.
        ExamSlot record;
        // The encoded student entries, 51 bytes each, in list order; they are written to the spis
        // file.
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
        // The group id is narrowed to 16 bits, the width the record stores.
        r.groupId = static_cast<qint16>(groupId);
        r.studentCount = static_cast<qint16>(list.size());
        for (int q = 1; q <= kDocuments; ++q) {
            // keyMask is 10 + q and maskedKeys adds keyOf(q), so the difference is the plain key.
            // For example, q = 8 gives 18 and 22, a key of 4.
            r.keyMask[q] = static_cast<quint8>(10 + q);
            r.maskedKeys[q] = static_cast<quint8>(10 + q + keyOf(q));
            // The sizes have to match the documents on disk; a document whose size changed is
            // refused in FilesIsRefusedForWhatNoOpenSlotCovers.
            r.fileSizes[q] = static_cast<qint32>(document(q).size());
        }
        for (const StudentEntry &e : list)
            s.students += e.encode();
        // Opening happens here, so rebuilding a slot with makeSlot also reopens it with the new
        // record.
        m.exams.open(n, r);
        return s;
    }

    // The exchange files as the exam set-up leaves them for slots 1 and 3.
    void writeExchangeFiles()
    {
        // Each open slot has an info file holding its record and a spis file holding its entries.
        // Slot 2 has neither.
        folder.write(QStringLiteral("info1.tst"), slotOne.record.encode());
        folder.write(QStringLiteral("spis1.tst"), slotOne.students);
        folder.write(QStringLiteral("info3.tst"), slotThree.record.encode());
        folder.write(QStringLiteral("spis3.tst"), slotThree.students);
        GradeScale scale;
        // Four pairs of bounds. A 60 % result lies in the 50 to 70 pair, and
        // AResultIsStoredAsTheServerGradesIt expects grade 3 for it.
        scale.gradeCriteria = {85, 100, 70, 85, 50, 70, 0, 50};
        folder.write(QStringLiteral("sinf.tst"), scale.encode());
    }

    // "Inform", the count, the blocks of the given slots from their files, the
    // grade scale and the terminator.
    QByteArray informFor(const QList<int> &openSlots) const
    {
        // The count is written as decimal text; two slots give the single byte '2'.
        QByteArray out = "Inform" + QByteArray::number(openSlots.size());
        for (int n : openSlots)
            out += folder.read(QStringLiteral("info%1.tst").arg(n)) + folder.read(QStringLiteral("spis%1.tst").arg(n));
        // The files are read as they are now, so a test that damages them gets the damaged bytes
        // in its expected reply.
        return out + folder.read(QStringLiteral("sinf.tst")) + "0E0n0d";
    }

    // Lets the client's student into the exam with these questions.
    void admit(Client &c, qint32 student, const QList<int> &numbers)
    {
        c.send(filesRequest(student, examId, numbers));
        // The reply is two bytes, the admission flag and the status, followed by the documents.
        // Taking all of it keeps it out of the next take.
        const QByteArray reply = c.take(2 + documents(numbers).size());
        // A failed ASSERT only returns from this helper. Callers that must stop on it wrap the
        // call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(reply.left(1), "1");
    }

    // Lets the student in on a connection that then closes, as a network
    // that drops during the test leaves it.
    void admitThenDrop(qint32 student, const QList<int> &numbers)
    {
        {
            // The client goes out of scope at the end of the block, which closes the connection.
            Client c(server->serverPort());
            c.askList();
            admit(c, student, numbers);
        }
        // Waiting until no place is held shows that the server saw the close before the test goes
        // on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return placesTaken() == 0; }));
    }

    // `count` classroom programs started on one computer, each asking for
    // the list.
    std::vector<std::unique_ptr<Client>> programsOn(const QHostAddress &from, int count)
    {
        std::vector<std::unique_ptr<Client>> programs;
        for (int n = 0; n < count; ++n) {
            // Every program is a separate connection from the same address, and each takes the
            // list, as a program does when it starts.
            programs.push_back(std::make_unique<Client>(server->serverPort(), from));
            programs.back()->askList();
        }
        return programs;
    }

    int placesTaken() const
    {
        int taken = 0;
        // Places are numbered from 1 to MaxTerminals.
        for (int i = 1; i <= ExamServer::MaxTerminals; ++i)
            taken += server->terminalUsed(i) ? 1 : 0;
        return taken;
    }

    // The examiner's program ends and starts again on the same database,
    // with no exam open yet.
    void restartWithNoExamOpen()
    {
        // The server is destroyed while the slots are still open, and only then are both
        // cancelled. The new server therefore starts with nothing open, and only what the old one
        // saved carries over.
        server.reset();
        m.exams.cancel(1);
        m.exams.cancel(3);
        server = std::make_unique<ExamServer>(m, m.db);
        ASSERT_TRUE(server->listen(0));
    }

    void reopenTheExams()
    {
        // Reopens with the records from seed, so sizes and lists match what clients took before.
        m.exams.open(1, slotOne.record);
        m.exams.open(3, slotThree.record);
        writeExchangeFiles();
        m.exams.startIfAnyOpen();
    }

    QString refusedEntries() const
    {
        // Reads the refused-results file, found in the work folder under the file name that
        // ResultStore::refusedFile gives, as UTF-8 text.
        return QString::fromUtf8(folder.read(QFileInfo(ResultStore::refusedFile()).fileName()));
    }

    TestResult resultFor(qint32 student, const QList<int> &numbers, const QList<int> &answers)
    {
        TestResult r;
        r.studentId = student;
        r.examId = examId;
        // The questions are those drawn, so a result that is not forged matches its admission.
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
        // Counts rows in ocenki, the table the stored results go into.
        QSqlQuery q(m.db);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM ocenki")));
        q.next();
        return q.value(0).toInt();
    }

    // The server has handled everything this client sent before: the reply
    // to an "Inform" sent now comes next, and nothing before it.
    void expectOnlyAnInformReply(Client &c)
    {
        // A result that is accepted draws no reply of its own, so tests wait for a result to be
        // handled this way.
        c.send("Inform");
        const QByteArray expected = informFor({1, 3});
        EXPECT_EQ(c.take(expected.size()), expected);
    }

    // Written with a backslash, as the discipline row and the slot records hold it.
    const QString kFolder = QStringLiteral("Вопросы\\Физика");
    // The work folder through which documents, exchange files, .rez files and the refused file are
    // written and read.
    ScratchFolder folder;
    // Records the message boxes the code under test shows, so tests can check their text, style
    // and title and script their answers.
    ScriptedMessages boxes;
    // The context handed to the server: database, open exams, settings, date and endProgram.
    ServerContext m;
    QDate today{2026, 3, 1};
    std::unique_ptr<ExamServer> server;
    // Filled by seed from the inserted rows.
    qint32 ivanovId = 0, petrovId = 0, sidorovId = 0;
    qint32 examId = 0, otherExamId = 0, closedExamId = 0;
    Slot slotOne, slotThree;
};

// Drawn out of order, so a reply sent in ascending order, or any order but the one requested,
// shows up.
const QList<int> kDrawn = {5, 2, 8, 1, 3};

} // namespace

TEST_F(ExamServerTest, InformHoldsTheOpenSlotsInTheirOrder)
{
    Client c(server->serverPort());
    c.send("Inform");
    const QByteArray expected = informFor({1, 3});
    // The sum is 6 for the word, 1 for the count, 3654 + 2·51 for slot 1, 3654 + 51 for slot 3, 18
    // for the scale and 6 for the terminator: 7492 bytes.
    EXPECT_EQ(expected.size(), 6 + 1 + (3654 + 2 * 51) + (3654 + 51) + 18 + 6);
    EXPECT_EQ(c.take(expected.size()), expected);
    EXPECT_TRUE(c.nothingMore());
}

TEST_F(ExamServerTest, ASlotWhoseFilesAreGoneOrDamagedIsLeftOut)
{
    struct Case
    {
        const char *what;
        std::function<void()> damage;
        QList<int> offered; // empty: no exam can be offered, "Nonnet"
    };
    // Identical to slot 1's record except for the exam id, which names an exam no slot has open.
    ExamSlot otherExam = slotOne.record;
    otherExam.examId = closedExamId;
    const Case cases[] = {
        {"info1 gone", [&] { QFile::remove(folder.path(QStringLiteral("info1.tst"))); }, {3}},
        {"spis1 gone", [&] { QFile::remove(folder.path(QStringLiteral("spis1.tst"))); }, {3}},
        {"spis1 a record short", [&] { folder.write(QStringLiteral("spis1.tst"), slotOne.students.left(51)); }, {3}},
        {"info1 cut short", [&] { folder.write(QStringLiteral("info1.tst"), slotOne.record.encode().left(3000)); }, {3}},
        {"info1 of another exam", [&] { folder.write(QStringLiteral("info1.tst"), otherExam.encode()); }, {3}},
        {"spis3 gone", [&] { QFile::remove(folder.path(QStringLiteral("spis3.tst"))); }, {1}},
        {"every slot's files gone",
         [&] {
             QFile::remove(folder.path(QStringLiteral("info1.tst")));
             QFile::remove(folder.path(QStringLiteral("info3.tst")));
         },
         {}},
        {"grade scale gone", [&] { QFile::remove(folder.path(QStringLiteral("sinf.tst"))); }, {}},
        // A file of a terabyte (sparse: it takes no disk) is left out unread.
        {"spis1 grown huge",
         [&] {
             QFile huge(folder.path(QStringLiteral("spis1.tst")));
             ASSERT_TRUE(huge.open(QIODevice::ReadWrite) && huge.resize(qint64(1) << 40));
         },
         {3}},
    };
    for (const Case &c : cases) {
        // Each case begins from intact files, so one case's damage does not reach the next.
        writeExchangeFiles();
        c.damage();
        Client client(server->serverPort());
        client.send("Inform");
        // An empty offered list means the bare six-byte refusal, with no count, scale or
        // terminator.
        const QByteArray expected = c.offered.isEmpty() ? QByteArray("Nonnet") : informFor(c.offered);
        EXPECT_EQ(client.take(expected.size()), expected) << c.what;
        EXPECT_TRUE(client.nothingMore()) << c.what;
    }
}

TEST_F(ExamServerTest, EveryRequestGetsNonnetWhileNoSessionIsOpenYetAnAdmittedResultIsStored)
{
    Client c(server->serverPort());
    c.askList();
    admit(c, ivanovId, kDrawn);
    m.exams.cancel(1);
    // Both slots are cancelled after the admission, so the session closes while the test is still
    // out.
    m.exams.cancel(3);
    QSignalSpy refused(server.get(), &ExamServer::resultRefused);
    const TestResult r = resultFor(ivanovId, kDrawn, {1, 1, 1, 1, 1});
    // The result is answered "Nonnet" like anything else, so its program
    // keeps it and sends it again: that copy is dropped.
    const QByteArray requests[] = {
        "Inform",
        filesRequest(ivanovId, examId, kDrawn),
        Protocol::resultRequest(r),
        Protocol::resultRequest(r),
    };
    for (const QByteArray &request : requests) {
        c.send(request);
        EXPECT_EQ(c.take(6), "Nonnet") << request.left(6).constData();
    }
    EXPECT_TRUE(c.nothingMore());
    // Any store in progress finishes before the count is read.
    server->waitForStore();
    EXPECT_EQ(storedRows(), 1);
    EXPECT_EQ(folder.read(QStringLiteral("1.rez")), r.encode());
    EXPECT_FALSE(folder.exists(QStringLiteral("2.rez")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(refused.isEmpty());
    // The stored result ends the admission, so nobody is testing any longer.
    EXPECT_FALSE(server->someoneTesting());
}

TEST_F(ExamServerTest, AfterARestartWithNoExamOpenAnAdmittedResultIsStoredOnceAndAnUnadmittedOneKept)
{
    // The admission is made on a connection that then closes, so it has to outlive the restart
    // that follows.
    ASSERT_NO_FATAL_FAILURE(admitThenDrop(ivanovId, kDrawn));
    ASSERT_NO_FATAL_FAILURE(restartWithNoExamOpen());
    QSignalSpy refused(server.get(), &ExamServer::resultRefused);

    // The classroom program sends its result first thing on its new
    // connection, and asks for the list again and again while there is none.
    const TestResult r = resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0});
    Client c(server->serverPort());
    // The result arrives before any Inform on a fresh connection, and it is still tied to the
    // saved admission, as the stored row shows.
    c.send(Protocol::resultRequest(r));
    EXPECT_EQ(c.take(6), "Nonnet");
    c.send("Inform");
    EXPECT_EQ(c.take(6), "Nonnet");
    server->waitForStore();
    ASSERT_EQ(storedRows(), 1);
    QSqlQuery q(m.db);
    // The row is read back to show that the server's grade and count were stored, not the 5 and 5
    // that resultFor claims.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT student, ekzamen, ocenka, kolpravotv FROM ocenki")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), ivanovId);
    EXPECT_EQ(q.value(1).toInt(), examId);
    EXPECT_EQ(q.value(2).toInt(), 3); // graded by the server
    EXPECT_EQ(q.value(3).toInt(), 3);
    // The result file keeps the bytes as the client sent them, claims included.
    EXPECT_EQ(folder.read(QStringLiteral("1.rez")), r.encode());

    // The examiner opens the exams again; the program has the list and
    // sends the result it kept once more: nothing is added.
    reopenTheExams();
    // The list is taken first, so the resent result meets an open session and draws no reply.
    c.askList();
    c.send(Protocol::resultRequest(r));
    expectOnlyAnInformReply(c);
    EXPECT_EQ(storedRows(), 1);
    EXPECT_FALSE(folder.exists(QStringLiteral("2.rez")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(refused.isEmpty());

    // A result nobody admitted, sent while no exam is open, goes to the
    // file of refused results, with the true reason.
    m.exams.cancel(1);
    // Both slots are cancelled again, so the stranger's result also arrives with no exam open.
    m.exams.cancel(3);
    // Computer 5's address appears in the refused file's entry.
    Client stranger(server->serverPort(), computer(5));
    stranger.send(Protocol::resultRequest(resultFor(petrovId, kDrawn, {1, 1, 1, 1, 1})));
    EXPECT_EQ(stranger.take(6), "Nonnet");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !refused.isEmpty(); }));
    const QString told = refused.last().at(0).toString();
    EXPECT_TRUE(told.contains(QStringLiteral("Петров П.П."))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("студент не был допущен к этому тестированию"))) << told.toStdString();
    // The second signal argument tells whether the refused result was written to the file.
    EXPECT_TRUE(refused.last().at(1).toBool());
    const QString kept = refusedEntries();
    EXPECT_TRUE(kept.contains(QStringLiteral("Петров П.П.")));
    EXPECT_TRUE(kept.contains(computer(5).toString()));
    EXPECT_EQ(storedRows(), 1);
}

TEST_F(ExamServerTest, AStudentWhoseConnectionDroppedCountsAsTestingUntilHisResultOrHisTimeIsOver)
{
    // 40 ms stands in for an exam minute, so the 30-minute exam with its 15-minute margin lasts 45
    // × 40 = 1800 ms.
    const auto minute = std::chrono::milliseconds(40);
    server->setExamMinute(minute);
    ASSERT_NO_FATAL_FAILURE(admitThenDrop(ivanovId, kDrawn));
    ASSERT_NO_FATAL_FAILURE(admitThenDrop(petrovId, {1, 2, 3, 4, 5}));
    const auto names = [&] {
        QStringList out;
        // The names are sorted before comparing, so the test does not depend on the order of
        // awaitedTests.
        for (const ExamServer::AwaitedTest &a : server->awaitedTests())
            out << a.studentName + QStringLiteral(" - ") + a.examName;
        out.sort();
        return out;
    };
    EXPECT_TRUE(server->someoneTesting());
    EXPECT_EQ(names(), QStringList({QStringLiteral("Иванов И.И. - Физика, экзамен"),
                                    QStringLiteral("Петров П.П. - Физика, экзамен")}));

    // A restarted program awaits them too.
    server->waitForStore();
    // waitForStore runs first, so nothing is still being stored when the server is destroyed.
    server.reset();
    server = std::make_unique<ExamServer>(m, m.db);
    server->setExamMinute(minute);
    ASSERT_TRUE(server->listen(0));
    // Both admissions are known to the new server without any connection having been made to it.
    EXPECT_EQ(names().size(), 2);

    Client c(server->serverPort());
    c.send(Protocol::resultRequest(resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0})));
    expectOnlyAnInformReply(c);
    // The extra 5000 ms on top of the 1800 ms window allow for a slow machine.
    EXPECT_EQ(names(), QStringList({QStringLiteral("Петров П.П. - Физика, экзамен")}));
    // Past the exam's time and margin nobody is awaited.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !server->someoneTesting(); }, 45 * minute.count() + 5000));
}

TEST_F(ExamServerTest, FilesSendsTheDrawnDocumentsInRequestOrder)
{
    QSignalSpy spy(server.get(), &ExamServer::terminalChanged);
    Client c(server->serverPort());
    c.askList();
    c.send(filesRequest(ivanovId, examId, kDrawn));
    // Admitted, his status 7, then documents 5, 2, 8, 1 and 3 whole.
    const QByteArray expected = "17" + documents(kDrawn);
    // The reply's expected length is 2 plus the drawn sizes from the record: 2 + 7128 = 7130
    // bytes.
    qsizetype sizes = 0;
    for (int q : kDrawn)
        sizes += slotOne.record.fileSizes[q];
    EXPECT_EQ(expected.size(), 2 + sizes);
    EXPECT_EQ(c.take(expected.size()), expected);
    EXPECT_TRUE(c.nothingMore());
    ASSERT_FALSE(spy.isEmpty());
    // Place 1, now Testing, with the student and exam as its tooltip.
    EXPECT_EQ(spy.last().at(0).toInt(), 1);
    EXPECT_EQ(spy.last().at(1).value<State>(), State::Testing);
    EXPECT_EQ(spy.last().at(2).toString(), QStringLiteral("Иванов И.И. - Физика, экзамен"));
}

TEST_F(ExamServerTest, AnExamOpenedAnewIsServedOnlyAfterTheListIsAskedAgain)
{
    Client c(server->serverPort());
    c.askList();
    // The examiner cancels the exam and opens it again after a question
    // document changed: the terminal's list holds the old sizes.
    folder.write(QStringLiteral("Вопросы/Физика/2.doc"), document(2) + "more");
    // The record grows by the 4 bytes of "more", so the reopened slot no longer matches the list
    // the client took.
    slotOne.record.fileSizes[2] += 4;
    m.exams.open(1, slotOne.record);
    writeExchangeFiles();
    c.send(filesRequest(ivanovId, examId, kDrawn));
    // Refused, though the student, exam and questions are unchanged, until the client takes the
    // new list.
    EXPECT_EQ(c.take(6), QByteArray("Nonnet"));
    EXPECT_TRUE(c.nothingMore());
    c.askList();
    c.send(filesRequest(ivanovId, examId, kDrawn));
    EXPECT_EQ(c.take(2).left(1), QByteArray("1"));
}

TEST_F(ExamServerTest, AComputerGoneHalfwayThroughItsTestLeavesTheNextOneServedWhole)
{
    // Documents far larger than the sockets' buffers, so that the first
    // reply is still being fed to its connection when the computer goes.
    for (int q : kDrawn) {
        // Each document gains 3 MiB, about 15 MiB in all, and the record's sizes are updated to
        // match.
        const QByteArray big = document(q) + QByteArray(3 * 1024 * 1024, char('0' + q));
        folder.write(QStringLiteral("Вопросы/Физика/%1.doc").arg(q), big);
        slotOne.record.fileSizes[q] = static_cast<qint32>(big.size());
    }
    m.exams.open(1, slotOne.record);
    writeExchangeFiles();
    // The second student's status is 0, hence '1' then '0'.
    QByteArray expected = "10";
    for (int q : kDrawn)
        expected += folder.read(QStringLiteral("Вопросы/Физика/%1.doc").arg(q));

    {
        Client gone(server->serverPort(), computer(1));
        gone.askList();
        gone.send(filesRequest(ivanovId, examId, kDrawn));
        // 4 KiB taken shows that the first reply was under way before the abort.
        ASSERT_EQ(gone.take(4096).size(), 4096);
        gone.socket.abort();
    }
    Client next(server->serverPort(), computer(2));
    next.askList();
    next.send(filesRequest(petrovId, examId, kDrawn));
    // A longer wait than the default, for the roughly 15 MiB reply.
    EXPECT_EQ(next.take(expected.size(), 30000), expected);
    EXPECT_TRUE(next.nothingMore());
}

TEST_F(ExamServerTest, OneExamOpenForTwoGroupsAdmitsTheStudentsOfEach)
{
    // "Физика, зачёт" is opened for ИС-21 in slot 1, then for ИС-22 in slot 3.
    slotOne = makeSlot(1, otherExamId, QStringLiteral("Физика, зачёт"), slotOne.record.groupId,
                       QStringLiteral("ИС-21"), {*StudentEntry::decode(slotOne.students.first(StudentEntry::Size))});
    // Fresh exchange files make info1 and spis1 match the rebuilt slot 1. It now holds otherExamId
    // and only the first entry of the old list.
    writeExchangeFiles();
    Client first(server->serverPort());
    Client second(server->serverPort());
    first.askList();
    second.askList();
    // The second group's student is served first. Each connection gets the documents with flag
    // '1', so both slots of the one exam admit their own group.
    for (auto [client, student] : {std::pair{&second, sidorovId}, std::pair{&first, ivanovId}}) {
        client->send(filesRequest(student, otherExamId, kDrawn));
        EXPECT_EQ(client->take(2 + documents(kDrawn).size()).left(1), QByteArray("1")) << student;
    }
}

TEST_F(ExamServerTest, TheRetakeBanRefusesASecondTestOnTheSameDay)
{
    struct Case
    {
        const char *what;
        bool ban;
        QDate earlier;
        int earlierType;
        char admitted;
        State icon;
    };
    // Only a row of type 2 dated today blocks, and only with the ban on. A row from yesterday, a
    // row of type 4, or the ban switched off all admit.
    const Case cases[] = {
        {"ban on, a test result today", true, today, 2, '0', State::Idle},
        {"ban on, a test result yesterday", true, today.addDays(-1), 2, '1', State::Testing},
        {"ban on, a grade of another type today", true, today, 4, '1', State::Testing},
        {"ban off, a test result today", false, today, 2, '1', State::Testing},
    };
    for (const Case &c : cases) {
        // Each case leaves exactly one earlier row, so the count is 2 after an admitted result and
        // 1 after a refused one.
        exec(QStringLiteral("DELETE FROM ocenki"));
        add(QStringLiteral("ocenki"), {{QStringLiteral("student"), ivanovId},
                                       {QStringLiteral("ekzamen"), examId},
                                       {QStringLiteral("ocenka"), 4},
                                       {QStringLiteral("tipoc"), c.earlierType},
                                       {QStringLiteral("datetest"), c.earlier.toString(Qt::ISODate)}});
        // The ban is read from the settings at request time, so one server serves all four cases.
        m.settings.noRetakeSameDay = c.ban;
        QSignalSpy spy(server.get(), &ExamServer::terminalChanged);
        Client client(server->serverPort());
        client.askList();
        client.send(filesRequest(ivanovId, examId, kDrawn));
        // The documents go in every case.
        EXPECT_EQ(client.take(2 + documents(kDrawn).size()), c.admitted + QByteArray("7") + documents(kDrawn)) << c.what;
        // The documents go with flag '0' when refused, followed by the status 7.
        ASSERT_FALSE(spy.isEmpty()) << c.what;
        // Refused leaves the place Idle, and admitted sets it to Testing.
        EXPECT_EQ(spy.last().at(1).value<State>(), c.icon) << c.what;

        // A refused student has no test whose result could be stored.
        client.send(Protocol::resultRequest(resultFor(ivanovId, kDrawn, {1, 3, 4, 2, 4})));
        // The answers 1, 3, 4, 2, 4 are all right for the drawn questions, yet a refused student's
        // result adds no row.
        expectOnlyAnInformReply(client);
        EXPECT_EQ(storedRows(), c.admitted == '1' ? 2 : 1) << c.what;
    }
}

TEST_F(ExamServerTest, FilesIsRefusedForWhatNoOpenSlotCovers)
{
    struct Case
    {
        const char *what;
        qint32 student;
        qint32 exam;
        QList<int> numbers;
        std::function<void()> before;
    };
    const QString doc4 = folder.path(QStringLiteral("Вопросы/Физика/4.doc"));
    // Question 9 exceeds the eight documents and question 0 lies below the first. Drawing 2 twice,
    // a missing or resized document 4, and a deleted student are each refused on their own.
    const Case cases[] = {
        {"an exam not open in a slot", ivanovId, closedExamId, {1, 2, 3, 4, 5}, {}},
        {"a student of another slot's group", sidorovId, examId, {1, 2, 3, 4, 5}, {}},
        {"a student on no list", 9999, examId, {1, 2, 3, 4, 5}, {}},
        {"question 0", ivanovId, examId, {0, 2, 3, 4, 5}, {}},
        {"a question beyond the folder's documents", ivanovId, examId, {1, 2, 3, 4, 9}, {}},
        {"a question drawn twice", ivanovId, examId, {1, 2, 3, 2, 5}, {}},
        {"a document gone", ivanovId, examId, {1, 2, 3, 4, 5}, [&] { QFile::remove(doc4); }},
        {"a document whose size changed", ivanovId, examId, {1, 2, 3, 4, 5},
         [&] { folder.write(QStringLiteral("Вопросы/Физика/4.doc"), document(4) + 'x'); }},
        {"a student no longer in the database", petrovId, examId, {1, 2, 3, 6, 5},
         [&] { exec(QStringLiteral("DELETE FROM students WHERE id=?"), {petrovId}); }},
    };
    for (const Case &c : cases) {
        // Document 4 is rewritten at the start of each case, undoing the removal or growth of the
        // case before.
        folder.write(QStringLiteral("Вопросы/Физика/4.doc"), document(4));
        if (c.before)
            c.before();
        QSignalSpy spy(server.get(), &ExamServer::terminalChanged);
        Client client(server->serverPort());
        client.askList();
        client.send(filesRequest(c.student, c.exam, c.numbers));
        // A refusal is the six bytes "Nonnet" alone, with no documents after it.
        EXPECT_EQ(client.take(6), "Nonnet") << c.what;
        EXPECT_TRUE(client.nothingMore()) << c.what;
        // None of the state changes this case caused may put the place into Testing.
        for (const auto &change : spy)
            EXPECT_NE(change.at(1).value<State>(), State::Testing) << c.what;
    }
}

TEST_F(ExamServerTest, AResultIsStoredAsTheServerGradesIt)
{
    QSignalSpy spy(server.get(), &ExamServer::terminalChanged);
    Client c(server->serverPort());
    c.askList();
    admit(c, ivanovId, kDrawn);
    // Keys of 5, 2, 8, 1, 3 are A, C, D, B, D: three right, 60 %, grade 3 on
    // the scale of "sinf.tst", whatever the client claims.
    const TestResult r = resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0});
    c.send(Protocol::resultRequest(r));
    // The test waits for place 1 to go back to Idle, which shows the result was taken.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.last().at(1).value<State>() == State::Idle; }));
    EXPECT_EQ(spy.last().at(0).toInt(), 1);
    // An empty tooltip: the place no longer names a student.
    EXPECT_TRUE(spy.last().at(2).toString().isEmpty());

    QSqlQuery q(m.db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT student, ekzamen, ocenka, tipoc, kolpravotv, procpravotv, datetest, "
                                      "timetest, otvety, zadvop FROM ocenki")));
    ASSERT_TRUE(q.next());
    // otvety and zadvop hold 50 positions each, every one followed by '_'. The five given values
    // come first, then 45 zeros.
    const QString zeros = QStringLiteral("0_").repeated(45);
    EXPECT_EQ(q.value(0).toInt(), ivanovId);
    EXPECT_EQ(q.value(1).toInt(), examId);
    // Grade 3, type 2, three right and 60 %, as the server works them out from the keys, not the
    // 5, 5 and 100 that resultFor claims.
    EXPECT_EQ(q.value(2).toInt(), 3);
    EXPECT_EQ(q.value(3).toInt(), 2);
    EXPECT_EQ(q.value(4).toInt(), 3);
    EXPECT_EQ(q.value(5).toInt(), 60);
    // The stored date is the fixture's fixed date, not the clock's.
    EXPECT_EQ(q.value(6).toString(), QStringLiteral("2026-03-01"));
    // Only the form of the time is checked, because its value comes from the clock.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(q.value(7).toString()).hasMatch());
    EXPECT_EQ(q.value(8).toString(), QStringLiteral("1_3_1_2_0_") + zeros);
    EXPECT_EQ(q.value(9).toString(), QStringLiteral("5_2_8_1_3_") + zeros);
    EXPECT_FALSE(q.next());
    // The result file holds the result exactly as the client encoded it.
    EXPECT_EQ(folder.read(QStringLiteral("1.rez")), r.encode());
    EXPECT_TRUE(c.nothingMore());

    // The next result of the run is file number 2.
    Client other(server->serverPort());
    other.askList();
    admit(other, petrovId, {1, 2, 3, 4, 5});
    // All five answers are right for questions 1 to 5, whose keys are 2, 3, 4, 5 and 1.
    const TestResult second = resultFor(petrovId, {1, 2, 3, 4, 5}, {2, 3, 4, 5, 1});
    other.send(Protocol::resultRequest(second));
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedRows() == 2; }));
    EXPECT_EQ(folder.read(QStringLiteral("2.rez")), second.encode());
    EXPECT_EQ(server->lastResultNumber(), 2);
}

TEST_F(ExamServerTest, ResultNumbersStartAgainAfterTheLastSixteenBitOne)
{
    // 32767 is the largest signed 16-bit value, so the next result wraps to 1 rather than 32768.
    server->setLastResultNumber(32767);
    Client c(server->serverPort());
    c.askList();
    admit(c, ivanovId, kDrawn);
    const TestResult r = resultFor(ivanovId, kDrawn, {1, 1, 1, 1, 1});
    c.send(Protocol::resultRequest(r));
    ASSERT_TRUE(QTest::qWaitFor([&] { return folder.exists(QStringLiteral("1.rez")); }));
    EXPECT_EQ(folder.read(QStringLiteral("1.rez")), r.encode());
    EXPECT_EQ(server->lastResultNumber(), 1);
}

TEST_F(ExamServerTest, AForgedResultIsNotStored)
{
    Client admitted(server->serverPort());
    admitted.askList();
    admit(admitted, ivanovId, kDrawn);
    Client stranger(server->serverPort());
    stranger.askList();
    // This connection has the list but no admission.
    ASSERT_TRUE(stranger.connected());

    struct Case
    {
        const char *what;
        Client *sender;
        std::function<void(TestResult &)> forge;
    };
    // Answer 6 is one beyond E, the fifth choice. A claimed count of 6 exceeds the five questions,
    // and 101 exceeds 100 %.
    const Case cases[] = {
        {"from a connection nobody was admitted on", &stranger, [](TestResult &) {}},
        {"for another student", &admitted, [&](TestResult &r) { r.studentId = petrovId; }},
        {"for another exam", &admitted, [&](TestResult &r) { r.examId = otherExamId; }},
        {"with other questions", &admitted, [](TestResult &r) { r.questionNumbers[2] = 7; }},
        {"with an answer beyond E", &admitted, [](TestResult &r) { r.answers[1] = 6; }},
        {"claiming more right answers than questions", &admitted, [](TestResult &r) { r.correctCount = 6; }},
        {"claiming more than 100 %", &admitted, [](TestResult &r) { r.correctPercent = 101; }},
    };
    // Each forged result is answered with nothing, and adds no row and no file. The admission
    // itself is left intact by all of them.
    for (const Case &c : cases) {
        TestResult r = resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0});
        c.forge(r);
        c.sender->send(Protocol::resultRequest(r));
        expectOnlyAnInformReply(*c.sender);
        EXPECT_EQ(storedRows(), 0) << c.what;
        EXPECT_FALSE(folder.exists(QStringLiteral("1.rez"))) << c.what;
    }

    // The admission itself is still good, once.
    const QByteArray genuine = Protocol::resultRequest(resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0}));
    // Sent twice in a row: the first is stored as number 1, and the copy is dropped.
    admitted.send(genuine);
    admitted.send(genuine);
    expectOnlyAnInformReply(admitted);
    EXPECT_EQ(storedRows(), 1);
    EXPECT_FALSE(folder.exists(QStringLiteral("2.rez")));
}

TEST_F(ExamServerTest, AResultIsTakenOnceOnANewConnectionAfterTheTestsConnectionClosed)
{
    ASSERT_NO_FATAL_FAILURE(admitThenDrop(ivanovId, kDrawn));

    // A fresh connection from the address the dropped admission was made from.
    Client again(server->serverPort());
    ASSERT_TRUE(again.connected());
    struct Case
    {
        const char *what;
        std::function<void(TestResult &)> forge;
    };
    // Each of these forgeries is rejected on the new connection, and the genuine result sent
    // afterwards is still accepted.
    const Case cases[] = {
        {"for questions that were not drawn", [](TestResult &r) { r.questionNumbers[2] = 7; }},
        {"for a student who was not admitted", [&](TestResult &r) { r.studentId = petrovId; }},
        {"for another exam", [&](TestResult &r) { r.examId = otherExamId; }},
    };
    for (const Case &c : cases) {
        TestResult r = resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0});
        c.forge(r);
        again.send(Protocol::resultRequest(r));
        expectOnlyAnInformReply(again);
        EXPECT_EQ(storedRows(), 0) << c.what;
    }

    const TestResult r = resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0});
    again.send(Protocol::resultRequest(r));
    // The same result twice: only the first is stored.
    again.send(Protocol::resultRequest(r));
    expectOnlyAnInformReply(again);
    ASSERT_EQ(storedRows(), 1);
    QSqlQuery q(m.db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT student, ocenka, kolpravotv FROM ocenki")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), ivanovId);
    EXPECT_EQ(q.value(1).toInt(), 3); // graded by the server, not as claimed
    EXPECT_EQ(q.value(2).toInt(), 3);
    EXPECT_EQ(folder.read(QStringLiteral("1.rez")), r.encode());
    EXPECT_FALSE(folder.exists(QStringLiteral("2.rez")));

    // Nor is it taken again on yet another connection.
    Client third(server->serverPort());
    // On yet another connection the admission is already spent, so the copy adds nothing.
    third.send(Protocol::resultRequest(r));
    expectOnlyAnInformReply(third);
    EXPECT_EQ(storedRows(), 1);
}

TEST_F(ExamServerTest, AResultOnANewConnectionIsTakenUntilTheExamsTimeAndMarginArePast)
{
    // The exam lasts 30 of these minutes, and the margin 15 more.
    const auto minute = std::chrono::milliseconds(50);
    // 50 ms per exam minute, so 30 minutes plus a 15-minute margin is 2250 ms.
    server->setExamMinute(minute);
    QElapsedTimer sinceAdmissions;
    sinceAdmissions.start();
    ASSERT_NO_FATAL_FAILURE(admitThenDrop(ivanovId, kDrawn));
    ASSERT_NO_FATAL_FAILURE(admitThenDrop(petrovId, {1, 2, 3, 4, 5}));
    // The time at which the second admission was done, measured from before the first.
    const qint64 lastAdmission = sinceAdmissions.elapsed();
    // Nothing to wait on but time itself: the admissions run out unseen.
    const auto waitUntilMinute = [&](int m) {
        // Sleeps until m exam minutes after the start, or not at all if that time has passed. For
        // example, 37 minutes is 1850 ms.
        QTest::qWait(std::max<int>(0, static_cast<int>(m * minute.count() - sinceAdmissions.elapsed())));
    };
    Client again(server->serverPort());
    ASSERT_TRUE(again.connected());

    waitUntilMinute(37); // the exam's time is over, the margin is not
    // 44 minutes is 2200 ms. Past that point the first admission's 45 minutes might already have
    // run out, and the check would show nothing.
    ASSERT_LT(sinceAdmissions.elapsed(), 44 * minute.count()) << "the machine was too slow to tell";
    again.send(Protocol::resultRequest(resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0})));
    expectOnlyAnInformReply(again);
    EXPECT_EQ(storedRows(), 1);

    // lastAdmission plus 47 minutes, 2350 ms, puts both admissions past their 45 minutes.
    QTest::qWait(static_cast<int>(lastAdmission + 47 * minute.count() - sinceAdmissions.elapsed())); // both are over
    Client late(server->serverPort());
    ASSERT_TRUE(late.connected());
    // The second student's result is correct in every field, but it comes too late, so no row is
    // added.
    late.send(Protocol::resultRequest(resultFor(petrovId, {1, 2, 3, 4, 5}, {2, 3, 4, 5, 1})));
    expectOnlyAnInformReply(late);
    EXPECT_EQ(storedRows(), 1);
    EXPECT_FALSE(folder.exists(QStringLiteral("2.rez")));
}

TEST_F(ExamServerTest, ANewAdmissionReplacesOneWhoseConnectionClosed)
{
    ASSERT_NO_FATAL_FAILURE(admitThenDrop(ivanovId, kDrawn));
    Client second(server->serverPort());
    second.askList();
    // Admitting the same student again replaces the dropped admission, so the questions in kDrawn
    // no longer count.
    admit(second, ivanovId, {1, 2, 3, 4, 5});

    Client late(server->serverPort());
    // A late result for the old questions is dropped.
    late.send(Protocol::resultRequest(resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0})));
    expectOnlyAnInformReply(late);
    EXPECT_EQ(storedRows(), 0);
    // The result for the new admission's questions is stored.
    second.send(Protocol::resultRequest(resultFor(ivanovId, {1, 2, 3, 4, 5}, {2, 3, 4, 5, 1})));
    expectOnlyAnInformReply(second);
    EXPECT_EQ(storedRows(), 1);
}

TEST_F(ExamServerTest, RequestsAreTakenWholeHoweverTheyArrive)
{
    const QByteArray inform = informFor({1, 3});
    const QByteArray files = filesRequest(petrovId, examId, {1, 2, 3, 4, 5});
    const QByteArray filesReply = "10" + documents({1, 2, 3, 4, 5});
    QByteArray inFiller = files;
    inFiller.replace(5 + 110, 6, "Inform"); // the filler carries no meaning, whatever it holds

    // Each step's bytes are read by the server before the next step's are
    // sent; its reply is what the server must have sent for them.
    struct Step
    {
        QByteArray send;
        QByteArray reply;
    };
    struct Case
    {
        const char *what;
        QList<Step> steps;
    };
    // "InfoRes" and "FilInform" begin like requests and then break off. Only the trailing Inform
    // in the second is answered.
    const Case cases[] = {
        {"a Files request in pieces", {{files.left(3), {}}, {files.mid(3, 100), {}}, {files.mid(103), filesReply}}},
        {"Inform in two pieces", {{"Inf", {}}, {"orm", inform}}},
        {"two requests in one batch", {{"Inform" + files, inform + filesReply}}},
        {"a request and the start of the next", {{files + "Inf", filesReply}, {"orm", inform}}},
        {"bytes that start no request before one", {{QByteArray("hello\0\r\n", 8) + "Inform", inform}}},
        {"starts that break off", {{"InfoRes", {}}, {"FilInform", inform}}},
        {"Inform in a Files request's filler", {{inFiller + "Inform", filesReply + inform}}},
    };
    for (const Case &c : cases) {
        Client client(server->serverPort());
        client.askList();
        ASSERT_TRUE(client.connected());
        for (const Step &step : c.steps) {
            // Each step reaches the server as a separate read before the next step is sent.
            client.sendAlone(step.send);
            // An empty reply makes take return at once, and nothingMore then shows that no answer
            // came.
            EXPECT_EQ(client.take(step.reply.size()), step.reply) << c.what;
            EXPECT_TRUE(client.nothingMore()) << c.what;
        }
    }
}

TEST_F(ExamServerTest, AFloodOfGarbageGetsNoReplyAndTheConnectionGoesOn)
{
    Client c(server->serverPort());
    // Two MiB of a byte that starts no request; only the following Inform is answered.
    c.send(QByteArray(2 * 1024 * 1024, 'x'));
    expectOnlyAnInformReply(c);
    EXPECT_TRUE(c.nothingMore());
}

TEST_F(ExamServerTest, The21stConnectionWaitsUntilAnElementIsFree)
{
    QSignalSpy spy(server.get(), &ExamServer::terminalChanged);
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 1; i <= 20; ++i) {
        clients.push_back(std::make_unique<Client>(server->serverPort(), computer(i)));
        // Each computer is connected only after the one before it holds its place, so computer i
        // holds place i.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->terminalUsed(i); })) << i;
    }
    Client waiting(server->serverPort(), computer(21));
    // The connection completes because the system accepts it into the listen queue. The server
    // reads nothing from it.
    ASSERT_TRUE(waiting.connected()); // the system's queue holds it
    waiting.send("Inform");

    // The twenty are served; the 21st is not answered.
    expectOnlyAnInformReply(*clients[0]);
    // The first and last of the twenty are still served while the 21st waits.
    expectOnlyAnInformReply(*clients[19]);
    EXPECT_TRUE(waiting.nothingMore());

    // Element 9 frees: the waiting computer takes it and is answered.
    spy.clear();
    // clients[8] is computer 9, which holds place 9.
    clients[8]->socket.disconnectFromHost();
    const QByteArray inform = informFor({1, 3});
    EXPECT_EQ(waiting.take(inform.size()), inform);
    // Place 9 first goes Free, then Idle when the waiting connection takes it.
    ASSERT_GE(spy.size(), 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 9);
    EXPECT_EQ(spy.at(0).at(1).value<State>(), State::Free);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 9);
    EXPECT_EQ(spy.at(1).at(1).value<State>(), State::Idle);

    // With 15 and 4 free, a new computer gets the lower one.
    clients[14]->socket.disconnectFromHost();
    // clients[14] and clients[3] hold places 15 and 4.
    clients[3]->socket.disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server->terminalUsed(15) && !server->terminalUsed(4); }));
    Client next(server->serverPort(), computer(22));
    // The newcomer takes place 4, the lower of the two free places.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->terminalUsed(4); }));
    EXPECT_FALSE(server->terminalUsed(15));
}

TEST_F(ExamServerTest, AResultThatCannotBeStoredIsReportedAndItsFileKept)
{
    struct Case
    {
        const char *what;
        std::function<void()> breakIt;
        QString saying;
        int rows;
    };
    // Creating the directory 1.rez/x makes 1.rez a directory, so the result file cannot be written
    // although the row is. Deleting the student makes the row fail instead, while 1.rez is
    // written.
    const Case cases[] = {
        {"the result file cannot be written", [&] { QDir().mkpath(folder.path(QStringLiteral("1.rez/x"))); },
         QStringLiteral("Не удалось записать файл результата"), 1},
        // The student was deleted while he was testing.
        {"the database refuses the row",
         [&] { exec(QStringLiteral("DELETE FROM students WHERE id=?"), {ivanovId}); },
         QStringLiteral("не записан в базу данных"), 0},
    };
    for (const Case &c : cases) {
        // Each case resets the counter, clears 1.rez whether it is a directory or a file, and
        // empties ocenki, so both cases use result number 1.
        server->setLastResultNumber(0);
        QDir(folder.path(QStringLiteral("1.rez"))).removeRecursively();
        exec(QStringLiteral("DELETE FROM ocenki"));
        QSignalSpy failures(server.get(), &ExamServer::storeFailed);
        Client client(server->serverPort());
        client.askList();
        admit(client, ivanovId, kDrawn);
        c.breakIt();
        const TestResult r = resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0});
        client.send(Protocol::resultRequest(r));
        // storeFailed carries a message that names the result file and the student.
        ASSERT_TRUE(failures.wait(5000)) << c.what;
        const QString message = failures.last().at(0).toString();
        EXPECT_TRUE(message.contains(c.saying)) << c.what << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("1.rez"))) << c.what;
        EXPECT_TRUE(message.contains(QStringLiteral("Иванов И.И."))) << c.what;
        EXPECT_EQ(storedRows(), c.rows) << c.what;
        // When no row was stored, the file is the only copy of the result and holds the client's
        // bytes.
        if (c.rows == 0) {
            EXPECT_EQ(folder.read(QStringLiteral("1.rez")), r.encode()) << c.what;
        }
        expectOnlyAnInformReply(client); // serving goes on
    }
    // The failures are reported through the signal only; no box is shown.
    EXPECT_TRUE(boxes.shown().isEmpty()); // the server itself opens no box
}

TEST_F(ExamServerTest, SilentConnectionsGiveUpTheirPlacesToATerminal)
{
    // A 300 ms idle limit for connections with no student testing.
    server->setIdleLimit(std::chrono::milliseconds(300));
    std::vector<std::unique_ptr<Client>> silent;
    for (int i = 1; i <= 20; ++i) {
        silent.push_back(std::make_unique<Client>(server->serverPort(), computer(i)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->terminalUsed(i); })) << i;
    }
    // One of them drips the start of a request that never ends.
    silent[0]->send("Inf");

    // A 21st computer on a new address, connecting while all twenty places are held.
    Client terminal(server->serverPort(), computer(30));
    ASSERT_TRUE(terminal.connected());
    expectOnlyAnInformReply(terminal);
    // Even the connection that sent three bytes is closed: an unfinished request keeps no place.
    EXPECT_TRUE(QTest::qWaitFor([&] { return silent[0]->socket.state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(ExamServerTest, AStudentTestingIsNotCutOffBySilence)
{
    // A 100 ms idle limit, which would close a connection with nobody testing.
    server->setIdleLimit(std::chrono::milliseconds(100));
    Client c(server->serverPort());
    c.askList();
    admit(c, ivanovId, kDrawn);
    QTest::qWait(600); // several idle limits of silence
    // The admitted connection is still open after the silence.
    ASSERT_EQ(c.socket.state(), QAbstractSocket::ConnectedState);
    c.send(Protocol::resultRequest(resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0})));
    expectOnlyAnInformReply(c);
    EXPECT_EQ(storedRows(), 1);
}

TEST_F(ExamServerTest, AWaitingConnectionIsNotRead)
{
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 1; i <= 20; ++i) {
        clients.push_back(std::make_unique<Client>(server->serverPort(), computer(i)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->terminalUsed(i); })) << i;
    }
    Client waiting(server->serverPort(), computer(21));
    ASSERT_TRUE(waiting.connected());
    // 32 MiB, far more than the loopback buffers hold.
    const qint64 sent = 32 * 1024 * 1024;
    waiting.send(QByteArray(sent, 'x'));
    // The system's buffers take what they can; the rest stays with the
    // sender, since the server reads nothing of a connection without a place.
    qint64 left = sent;
    // Loops while bytesToWrite keeps falling within 300 ms, and stops once the queue stalls.
    while (QTest::qWaitFor([&] { return waiting.socket.bytesToWrite() < left; }, 300))
        left = waiting.socket.bytesToWrite();
    // More than half of the data still unsent shows that the server never drained the connection.
    EXPECT_GT(left, sent / 2) << left;
}

TEST_F(ExamServerTest, RepliesLeaveWithoutDelayAndDeadPeersAreWatched)
{
    Client c(server->serverPort());
    expectOnlyAnInformReply(c);
    // The one accepted connection is the only QTcpSocket child of the server.
    const auto sockets = server->findChildren<QTcpSocket *>();
    ASSERT_EQ(sockets.size(), 1);
    // LowDelayOption turns off Nagle's algorithm, and KeepAliveOption turns on TCP keep-alive
    // probes.
    EXPECT_EQ(sockets[0]->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
    EXPECT_EQ(sockets[0]->socketOption(QAbstractSocket::KeepAliveOption).toInt(), 1);
}

TEST_F(ExamServerTest, ALinkedFileIsNotServed)
{
    // The copy is placed outside the work folder, named by process id.
    const QString outside = folder.path(QStringLiteral("../outside-%1.doc").arg(QCoreApplication::applicationPid()));
    QFile(outside).remove();
    ASSERT_TRUE(QFile::copy(folder.path(QStringLiteral("Вопросы/Физика/2.doc")), outside));
    const auto cleanup = qScopeGuard([&] { QFile::remove(outside); });
    Client c(server->serverPort());
    c.askList();
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("Вопросы/Физика/2.doc"))));
    // The document is replaced by a symbolic link to an identical copy, so only the link differs.
    ASSERT_TRUE(QFile::link(outside, folder.path(QStringLiteral("Вопросы/Физика/2.doc"))));
    c.send(filesRequest(ivanovId, examId, {1, 2, 3, 4, 5}));
    EXPECT_EQ(c.take(6), "Nonnet");
    // A linked exchange file takes its slot out of the list.
    ASSERT_TRUE(QFile::rename(folder.path(QStringLiteral("spis3.tst")), outside + QStringLiteral(".spis")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral(".spis"), folder.path(QStringLiteral("spis3.tst"))));
    const auto cleanupList = qScopeGuard([&] { QFile::remove(outside + QStringLiteral(".spis")); });
    c.send("Inform");
    const QByteArray onlyOne = informFor({1});
    // Only slot 1 is listed, because slot 3's spis file is now a link.
    EXPECT_EQ(c.take(onlyOne.size()), onlyOne);
}

TEST_F(ExamServerTest, AResultSentFirstOnANewConnectionEndsTheHoldOfASilentOldOne)
{
    QSignalSpy spy(server.get(), &ExamServer::terminalChanged);
    Client old(server->serverPort());
    old.askList();
    admit(old, ivanovId, kDrawn);
    ASSERT_TRUE(server->someoneTesting());

    // The old connection stays open and silent, as a pulled cable leaves it.
    const TestResult r = resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0});
    // A fresh connection from the same address as the old one, which still holds the admission.
    Client again(server->serverPort());
    ASSERT_TRUE(again.connected());
    again.send(Protocol::resultRequest(r));
    expectOnlyAnInformReply(again);
    EXPECT_EQ(storedRows(), 1);
    EXPECT_EQ(folder.read(QStringLiteral("1.rez")), r.encode());
    // The result ends the admission, so nobody counts as testing any more.
    EXPECT_FALSE(server->someoneTesting());
    // The old connection itself is left open.
    EXPECT_EQ(old.socket.state(), QAbstractSocket::ConnectedState);

    // A second copy is refused, on the old connection or on yet another.
    old.send(Protocol::resultRequest(r));
    // The copy sent on the old connection draws no reply and adds no row.
    expectOnlyAnInformReply(old);
    Client third(server->serverPort());
    ASSERT_TRUE(third.connected());
    third.send(Protocol::resultRequest(r));
    expectOnlyAnInformReply(third);
    EXPECT_EQ(storedRows(), 1);
    EXPECT_FALSE(folder.exists(QStringLiteral("2.rez")));
}

TEST_F(ExamServerTest, AResultFileNotStoredInTheDatabaseIsNotWrittenOver)
{
    Client c(server->serverPort());
    c.askList();
    admit(c, ivanovId, kDrawn);
    // Deleting the student makes the database store fail, so 1.rez holds the only copy of this
    // result.
    exec(QStringLiteral("DELETE FROM students WHERE id=?"), {ivanovId});
    QSignalSpy failures(server.get(), &ExamServer::storeFailed);
    const TestResult lost = resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0});
    c.send(Protocol::resultRequest(lost));
    // storeFailed is awaited before the counter is changed, so 1.rez has already been written.
    ASSERT_TRUE(failures.wait(5000));

    // The counter comes round to 1 again: that file still holds the only
    // copy of a result, so the next one is numbered 2.
    server->setLastResultNumber(32767);
    // The same connection is admitted again, this time for another student.
    admit(c, petrovId, {1, 2, 3, 4, 5});
    const TestResult next = resultFor(petrovId, {1, 2, 3, 4, 5}, {2, 3, 4, 5, 1});
    c.send(Protocol::resultRequest(next));
    expectOnlyAnInformReply(c);
    // Number 1 is passed over because its file still holds a result that is not in the database.
    EXPECT_EQ(folder.read(QStringLiteral("1.rez")), lost.encode());
    EXPECT_EQ(folder.read(QStringLiteral("2.rez")), next.encode());
    EXPECT_EQ(storedRows(), 1);
}

TEST_F(ExamServerTest, ConnectionsOfAnotherComputerDoNotKeepATerminalOut)
{
    // Twenty connections of one computer, each asking for the list as a
    // lobby does.
    std::vector<std::unique_ptr<Client>> pollers;
    // All twenty connections come from computer 1, and each sends Inform without taking the reply.
    for (int i = 0; i < 20; ++i) {
        pollers.push_back(std::make_unique<Client>(server->serverPort(), computer(1)));
        pollers.back()->send("Inform");
    }
    const auto closed = [&] {
        return std::count_if(pollers.begin(), pollers.end(), [](const std::unique_ptr<Client> &c) {
            return c->socket.state() == QAbstractSocket::UnconnectedState;
        });
    };
    // Every place ends up held by that one computer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return placesTaken() == ExamServer::MaxTerminals; }));

    // Another computer takes over one of their places and is served.
    Client terminal(server->serverPort(), computer(2));
    // Computer 2 is served even though every place was held.
    expectOnlyAnInformReply(terminal);
    // Exactly one of computer 1's connections is closed to make room.
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed() == 1; }));
    EXPECT_EQ(closed(), 1);
}

TEST_F(ExamServerTest, ClassroomProgramsOnOneComputerKeepTheirPlaces)
{
    // Five connections from one address, each with the list taken.
    const auto programs = programsOn(computer(1), 5);
    // Each goes on being served on its own connection, and none is closed.
    for (auto &p : programs)
        expectOnlyAnInformReply(*p);
    for (auto &p : programs)
        EXPECT_EQ(p->socket.state(), QAbstractSocket::ConnectedState);
    // Each program holds a place of its own.
    EXPECT_EQ(placesTaken(), 5);
}

TEST_F(ExamServerTest, WhenEveryPlaceIsTakenANewcomerTakesOverFromTheComputerHoldingTheMost)
{
    // Five programs on computer 1, the first two testing; fifteen other
    // computers with one place each.
    const auto shared = programsOn(computer(1), 5);
    // Programs 0 and 1 are admitted, so they are the testing ones.
    admit(*shared[0], ivanovId, kDrawn);
    admit(*shared[1], petrovId, {1, 2, 3, 4, 5});
    std::vector<std::unique_ptr<Client>> others;
    for (int n = 2; n <= 16; ++n) {
        others.push_back(std::make_unique<Client>(server->serverPort(), computer(n)));
        others.back()->askList();
    }
    // 5 places for computer 1 plus 15 for the others fills every place.
    ASSERT_EQ(placesTaken(), ExamServer::MaxTerminals);
    const auto open = [](const std::unique_ptr<Client> &c) {
        return c->socket.state() == QAbstractSocket::ConnectedState;
    };

    // The places of computer 1 without a test go first, the oldest first;
    // then, as it has no other, a testing one; its last place stays.
    struct Step
    {
        int newcomer;
        int losesProgram;
    };
    // Programs 2, 3 and 4 lose their places first, oldest first. Program 0, the older of the two
    // testing programs, goes next, and program 1 stays as computer 1's last place.
    const Step steps[] = {{30, 2}, {31, 3}, {32, 4}, {33, 0}};
    std::vector<std::unique_ptr<Client>> newcomers;
    for (const Step &step : steps) {
        // Each newcomer comes from an address of its own.
        newcomers.push_back(std::make_unique<Client>(server->serverPort(), computer(step.newcomer)));
        expectOnlyAnInformReply(*newcomers.back());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !open(shared[step.losesProgram]); })) << step.newcomer;
    }
    // The last place of computer 1 stays with program 1, which is testing.
    EXPECT_TRUE(open(shared[1]));
    EXPECT_TRUE(std::all_of(others.begin(), others.end(), open));
    // The student whose place was taken is still awaited.
    EXPECT_EQ(server->awaitedTests().size(), 2);

    // Every computer holds one place now: the next newcomer waits.
    Client waiting(server->serverPort(), computer(34));
    // Every computer now holds one place, so no place is taken over and computer 34 waits in the
    // system's queue.
    ASSERT_TRUE(waiting.connected());
    waiting.send("Inform");
    // The others are still served while the newcomer waits.
    expectOnlyAnInformReply(*others.front());
    EXPECT_TRUE(waiting.nothingMore());
    EXPECT_TRUE(open(shared[1]));
}

TEST_F(ExamServerTest, AbandonedAttemptsDoNotCloseAQuietLobby)
{
    std::vector<std::unique_ptr<Client>> lobbies;
    // One lobby per place, each on its own computer and with the list taken.
    for (int i = 1; i <= ExamServer::MaxTerminals; ++i) {
        lobbies.push_back(std::make_unique<Client>(server->serverPort(), computer(i)));
        lobbies.back()->askList();
    }
    // Computers that found no place and gave up before one was free.
    for (int n = 21; n <= 25; ++n) {
        // Each attempt sends Inform and closes at the end of the block without being served.
        Client attempt(server->serverPort(), computer(n));
        ASSERT_TRUE(attempt.connected());
        // The attempt's bytes leave before its connection closes.
        attempt.sendAlone("Inform");
    }
    // The idle limit is set only after all the lobbies have taken their lists.
    server->setIdleLimit(std::chrono::milliseconds(200));
    QTest::qWait(1000); // five idle limits of quiet lobbies
    // None of the lobbies is closed, though each is quiet past the limit, since the abandoned
    // attempts no longer wait for a place.
    for (const auto &lobby : lobbies)
        EXPECT_EQ(lobby->socket.state(), QAbstractSocket::ConnectedState);

    // A computer that does wait gets the place of the quietest lobby.
    Client waiting(server->serverPort(), computer(30));
    // Served in full, by taking over a lobby's place.
    expectOnlyAnInformReply(waiting);
}

TEST_F(ExamServerTest, AResultIsStoredAndAnsweredForWhileTheWindowsThreadIsBusy)
{
    server.reset();
    ExamServerHost host(m);
    // The host replaces the fixture's server on a port the system chooses.
    ASSERT_TRUE(host.listen(0)) << host.errorString().toStdString();
    const quint16 port = host.serverPort();
    const QByteArray inform = informFor({1, 3});
    const qsizetype filesReply = 2 + documents(kDrawn).size();
    const QByteArray result = Protocol::resultRequest(resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0}));

    // A classroom computer on a thread of its own; this thread stands for
    // the windows' one, held by a long document build until it is done.
    auto terminal = std::async(std::launch::async, [&] {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (!s.waitForConnected(5000))
            return QByteArray("no connection");
        const auto ask = [&](const QByteArray &request, qsizetype n) {
            s.write(request);
            QByteArray got;
            // Reading stops once n bytes have come, or after ten seconds without a byte.
            while (got.size() < n && (s.bytesAvailable() > 0 || s.waitForReadyRead(10000)))
                got += s.readAll();
            return got;
        };
        if (ask("Inform", inform.size()) != inform)
            return QByteArray("no list");
        if (ask(filesRequest(ivanovId, examId, kDrawn), filesReply).left(1) != "1")
            return QByteArray("not admitted");
        s.write(result);
        // The next list comes once the result is stored.
        return ask("Inform", inform.size()) == inform ? QByteArray("stored") : QByteArray("no list after the result");
    });
    // This thread runs no events while it blocks, so the host has to serve the whole exchange on
    // its own.
    ASSERT_EQ(terminal.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(terminal.get(), QByteArray("stored"));
    EXPECT_EQ(storedRows(), 1);
}

TEST_F(ExamServerTest, ARestartedServerTakesAResentResultOnceAndKeepsOneItRefuses)
{
    admitThenDrop(ivanovId, kDrawn);
    // The examiner's program ends and starts again.
    server.reset();
    // A new server over the same database and context, with the slots still open.
    server = std::make_unique<ExamServer>(m, m.db);
    ASSERT_TRUE(server->listen(0));
    QSignalSpy refused(server.get(), &ExamServer::resultRefused);
    const TestResult r = resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0});
    // The same result is sent twice, each time on a fresh connection. The first is stored and the
    // second is recognised as a copy, and neither is refused.
    for (int sending = 0; sending < 2; ++sending) {
        Client c(server->serverPort());
        c.send(Protocol::resultRequest(r));
        expectOnlyAnInformReply(c);
    }
    EXPECT_EQ(storedRows(), 1);
    EXPECT_TRUE(refused.isEmpty());

    // A result no admission asked for is kept for the examiner to judge.
    Client stranger(server->serverPort());
    // petrovId was never admitted, so this result is refused.
    stranger.send(Protocol::resultRequest(resultFor(petrovId, kDrawn, {1, 1, 1, 1, 1})));
    ASSERT_TRUE(refused.wait(5000));
    server->waitForStore();
    const QString told = refused.last().at(0).toString();
    EXPECT_TRUE(told.contains(QStringLiteral("Петров П.П."))) << told.toStdString();
    const QString kept = QString::fromUtf8(folder.read(QFileInfo(ResultStore::refusedFile()).fileName()));
    // The notice names the refused file.
    EXPECT_TRUE(told.contains(QFileInfo(ResultStore::refusedFile()).fileName()));
    EXPECT_TRUE(kept.contains(QStringLiteral("Петров П.П.")));
    // The kept entry lists the answers, each followed by '_'.
    EXPECT_TRUE(kept.contains(QStringLiteral("1_1_1_1_1_")));
    EXPECT_EQ(storedRows(), 1);
}

TEST_F(ExamServerTest, ARefusedResultIsToldWithItsTrueReason)
{
    ASSERT_NO_FATAL_FAILURE(admitThenDrop(ivanovId, kDrawn));
    QSignalSpy refused(server.get(), &ExamServer::resultRefused);
    struct Case
    {
        const char *what;
        int from;
        std::function<void(TestResult &)> forge;
        QString reason;
    };
    const Case cases[] = {
        {"nobody admitted him", 3, [&](TestResult &r) { r.studentId = petrovId; },
         QStringLiteral("студент не был допущен к этому тестированию")},
        {"from another computer within the time", 2, [](TestResult &) {},
         QStringLiteral("результат пришел не с того компьютера, на котором студент был допущен")},
        {"with questions he was not given", 2, [](TestResult &r) { r.questionNumbers[2] = 7; },
         QStringLiteral("результат не соответствует тесту, выданному студенту")},
    };
    for (const Case &c : cases) {
        TestResult r = resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0});
        c.forge(r);
        // Each case is sent on a new connection from its own computer.
        Client client(server->serverPort(), computer(c.from));
        client.send(Protocol::resultRequest(r));
        ASSERT_TRUE(refused.wait(5000)) << c.what;
        const QString told = refused.last().at(0).toString();
        EXPECT_TRUE(told.contains(c.reason)) << c.what << ": " << told.toStdString();
        // All three are sent within the exam's time, so no reason speaks of time having run out.
        EXPECT_FALSE(told.contains(QStringLiteral("истекли"))) << c.what;
        EXPECT_TRUE(refusedEntries().contains(c.reason)) << c.what;
    }
    // None of the three forgeries adds a row.
    EXPECT_EQ(storedRows(), 0);
    // The admission itself still takes the result from its own computer.
    Client own(server->serverPort());
    own.send(Protocol::resultRequest(resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0})));
    expectOnlyAnInformReply(own);
    EXPECT_EQ(storedRows(), 1);
}

TEST_F(ExamServerTest, TheNoticeOfARefusedResultSaysWhatBecameOfItsEntry)
{
    const QString fileName = QFileInfo(ResultStore::refusedFile()).fileName();
    // Entries of computer 1 that fill its share of the file.
    const auto shareOfComputerOne = [&] {
        // One entry of computer 1, in the form the refused file holds.
        const QByteArray entry = (QStringLiteral("01.03.2026 10:00:00  компьютер ") + computer(1).toString()
                                  + QStringLiteral("\r\nРезультат не принят.\r\n\r\n"))
                                     .toUtf8();
        QByteArray all;
        // Whole entries are added while they still fit within RefusedShare.
        while (all.size() + entry.size() <= ResultStore::RefusedShare)
            all += entry;
        folder.write(fileName, all);
    };
    struct Case
    {
        const char *what;
        std::function<void()> prepare;
        int from;
        bool written;
        QString saying;
    };
    // A file ten bytes short of RefusedFileLimit leaves no room for another entry. A directory at
    // the file's path makes it unwritable. A used-up share blocks only computer 1, and computer 2
    // is still written.
    const Case cases[] = {
        {"a file with room", [] {}, 1, true, QStringLiteral("и записан в файл")},
        {"a full file", [&] { folder.write(fileName, QByteArray(ResultStore::RefusedFileLimit - 10, 'x')); }, 1, false,
         QStringLiteral("файл %1 заполнен").arg(QDir::toNativeSeparators(ResultStore::refusedFile()))},
        {"a file that cannot be written", [&] { QDir().mkpath(ResultStore::refusedFile()); }, 1, false,
         QStringLiteral("не удается записать файл %1").arg(QDir::toNativeSeparators(ResultStore::refusedFile()))},
        {"a computer that has used its share", shareOfComputerOne, 1, false,
         QStringLiteral("с этого компьютера в нем записано уже слишком много")},
        {"another computer beside it", shareOfComputerOne, 2, true, QStringLiteral("и записан в файл")},
    };
    int n = 0;
    for (const Case &c : cases) {
        // The case before may have left either a directory or a file at the path.
        QDir(ResultStore::refusedFile()).removeRecursively();
        QFile::remove(ResultStore::refusedFile());
        c.prepare();
        const QFileInfo before(ResultStore::refusedFile());
        const qint64 sizeBefore = before.isFile() ? before.size() : 0;
        QSignalSpy refused(server.get(), &ExamServer::resultRefused);
        Client client(server->serverPort(), computer(c.from));
        // A result of its own each time: one sent again is kept once.
        client.send(Protocol::resultRequest(resultFor(petrovId, kDrawn, {1, 1, 1, 1, ++n % 6})));
        // petrovId was never admitted, so every case's result is refused.
        ASSERT_TRUE(refused.wait(5000)) << c.what;
        const QString told = refused.last().at(0).toString();
        // The second argument of the signal tells whether the entry was written.
        EXPECT_EQ(refused.last().at(1).toBool(), c.written) << c.what;
        EXPECT_TRUE(told.contains(c.saying)) << c.what << ": " << told.toStdString();
        // The phrase for written also occurs inside its negated form, hence the second condition.
        EXPECT_EQ(told.contains(QStringLiteral("записан в файл")) && !told.contains(QStringLiteral("не записан")),
                  c.written)
            << c.what << ": " << told.toStdString();
        const QFileInfo after(ResultStore::refusedFile());
        const qint64 sizeAfter = after.isFile() ? after.size() : 0;
        // Written means that the file grew.
        EXPECT_EQ(sizeAfter > sizeBefore, c.written) << c.what;
    }
    QDir(ResultStore::refusedFile()).removeRecursively();
}

namespace {

// The main window over the same work folder, its server on the port that
// the scratch folder chose.
class MainWindowServerTest : public ExamServerTest
{
protected:
    // The main window's host on the port WorkFolder gives.
    void SetUp() override
    {
        ExamServerTest::SetUp();
        // The fixture's server and database handle are dropped, so that the services load opens
        // are the only ones in use.
        server.reset();
        m.db = QSqlDatabase();
    }
    void TearDown() override
    {
        // The window first, then the host, before the base teardown closes the database.
        window.reset();
        host.reset();
        ExamServerTest::TearDown();
    }
    bool load()
    {
        host = std::make_unique<ExamServerHost>(m);
        window = std::make_unique<MainWindow>(m, host.get());
        // openServices returns whether start-up went on. A port that is already in use still
        // returns true in APortThatCannotBeOpened.
        return ServerStartup::openServices(m, host.get());
    }
    // Loads an image from the work folder, for comparing with an icon.
    QImage picture(const QString &name) const { return QPixmap(folder.path(name)).toImage(); }

    std::unique_ptr<ExamServerHost> host;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(MainWindowServerTest, TheIconsFollowEachTerminal)
{
    ASSERT_TRUE(load());
    ASSERT_TRUE(boxes.shown().isEmpty()) << boxes.last().text.toStdString();
    ASSERT_TRUE(window->examServer->isListening());
    QLabel *icon = window->terminalIcons[0];

    // The port the host listens on.
    Client c(WorkFolder::examPort());
    c.askList();
    // The first place's icon appears once a computer connects, showing compoff.gif and no tooltip.
    ASSERT_TRUE(QTest::qWaitFor([&] { return icon->isVisibleTo(window.get()); }));
    EXPECT_EQ(icon->pixmap().toImage(), picture(QStringLiteral("compoff.gif")));
    EXPECT_TRUE(icon->toolTip().isEmpty());

    // Once admitted, the icon shows compon.gif, and its tooltip names the student and exam.
    admit(c, ivanovId, kDrawn);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !icon->toolTip().isEmpty(); }));
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Иванов И.И. - Физика, экзамен"));
    EXPECT_EQ(icon->pixmap().toImage(), picture(QStringLiteral("compon.gif")));

    // The stored result puts the icon back to compoff.gif with an empty tooltip, still visible
    // while the connection stays.
    c.send(Protocol::resultRequest(resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return icon->toolTip().isEmpty(); }));
    EXPECT_EQ(icon->pixmap().toImage(), picture(QStringLiteral("compoff.gif")));
    EXPECT_TRUE(icon->isVisibleTo(window.get()));

    // A computer that leaves while its student tests leaves nobody testing.
    admit(c, petrovId, {1, 2, 3, 4, 5});
    // A second admission on the same connection, so the icon names the second student.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !icon->toolTip().isEmpty(); }));
    c.socket.disconnectFromHost();
    // Disconnecting hides the icon and clears its tooltip.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !icon->isVisibleTo(window.get()); }));
    EXPECT_TRUE(icon->toolTip().isEmpty());
}

TEST_F(MainWindowServerTest, APortThatCannotBeOpenedIsToldAndTheProgramGoesOn)
{
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::Any, 0));
    const QByteArray port = QByteArray::number(occupant.serverPort());
    // EXAM_PORT points the program at a port that another listener already holds.
    qputenv("EXAM_PORT", port);

    // load still returns true; the program goes on with a single critical box.
    EXPECT_TRUE(load());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.last().style, Msg::Critical);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Ошибка"));
    // The box names both the port and the variable.
    EXPECT_TRUE(boxes.last().text.contains(QString::fromLatin1(port))) << boxes.last().text.toStdString();
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("EXAM_PORT")));
    EXPECT_FALSE(window->examServer->isListening());
}

TEST_F(MainWindowServerTest, AStoreFailureIsToldOnTheHintLineThenInABox)
{
    ASSERT_TRUE(load());
    bool boxDuringServing = true;
    // Records whether a box had already been shown at the moment storeFailed was emitted.
    QObject::connect(window->examServer, &ExamServerHost::storeFailed, window.get(),
            [&] { boxDuringServing = !boxes.shown().isEmpty(); });

    Client c(WorkFolder::examPort());
    c.askList();
    admit(c, ivanovId, kDrawn);
    // Deleting the student makes the database refuse the row.
    exec(QStringLiteral("DELETE FROM students WHERE id=?"), {ivanovId});
    c.send(Protocol::resultRequest(resultFor(ivanovId, kDrawn, {1, 3, 1, 2, 0})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.shown().isEmpty(); }));
    // No box had been shown at the failure: the hint line speaks first, and the box comes later.
    EXPECT_FALSE(boxDuringServing);
    EXPECT_FALSE(window->hintLabel->text().isEmpty());
    EXPECT_EQ(boxes.last().style, Msg::Critical);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Ошибка"));
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("1.rez")));
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST_F(MainWindowServerTest, RefusedResultsAreCountedInOneNoticeAndTheHintLineKeepsThemUntilItIsSeen)
{
    // Hints are on, so the hint line would normally follow the mouse.
    m.settings.showHints = true;
    ASSERT_TRUE(load());
    QPushButton *someButton = window->gradesButton;
    std::vector<std::unique_ptr<Client>> forgers;
    const auto send = [&](int n) {
        // Each refused result comes on a fresh connection from computer 9, differing in the last
        // answer so none is taken as a copy.
        forgers.push_back(std::make_unique<Client>(WorkFolder::examPort(), computer(9)));
        forgers.back()->send(Protocol::resultRequest(resultFor(petrovId, kDrawn, {1, 1, 1, 1, n})));
    };
    for (int n = 1; n <= 3; ++n)
        send(n);
    // The open notice is updated to count all three refusals.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return boxes.openNotice(MainWindow::RefusedNotice).text.contains(QStringLiteral("Не принято результатов с "
                                                                                     "появления этого сообщения: 3"));
    })) << boxes.openNotice(MainWindow::RefusedNotice).text.toStdString();
    // One box, however many came.
    EXPECT_EQ(boxes.shown().size(), 1);
    // The notice is a single box with its own title and the exclamation style.
    EXPECT_EQ(boxes.last().title, QStringLiteral("Непринятые результаты"));
    EXPECT_EQ(boxes.last().style, Msg::Exclamation);
    EXPECT_TRUE(boxes.openNotice(MainWindow::RefusedNotice).text.contains(QStringLiteral("записано в файл: 3")));
    const QString notice = window->hintLabel->text();
    EXPECT_TRUE(notice.contains(QStringLiteral("Петров П.П."))) << notice.toStdString();
    // Moving over a button would normally show its hint, but the notice holds the line while it is
    // open.
    moveOver(window.get());
    moveOver(someButton);
    EXPECT_EQ(window->hintLabel->text(), notice);

    // Seen: the hints take the line again, and the next refusal opens a
    // notice of its own.
    boxes.closeNotice(MainWindow::RefusedNotice);
    // With the notice closed, hovering shows the button's hint again.
    moveOver(window.get());
    moveOver(someButton);
    EXPECT_EQ(window->hintLabel->text(), window->hints->hint(someButton));
    // A fourth refusal opens a second box that begins with the student's name.
    send(4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.noticeOpen(MainWindow::RefusedNotice); }));
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("Результат студента Петров П.П. не принят")))
        << boxes.last().text.toStdString();
}

TEST_F(MainWindowServerTest, AfterTheLogInTheExaminerIsToldOfTestsStillAwaitedAndAskedOnLeaving)
{
    // The program was ended while three students were testing.
    QString why;
    // A second connection named "last run" saves the admissions that a run ended with three
    // students testing would have left behind.
    auto db = DatabaseFile::open(&why, QStringLiteral("last run"));
    ASSERT_TRUE(db) << why.toStdString();
    const auto closeIt = qScopeGuard([&] {
        *db = QSqlDatabase();
        Db::close(QStringLiteral("last run"));
    });
    for (qint32 student : {ivanovId, petrovId, sidorovId}) {
        Admission a;
        a.studentId = student;
        // sidorovId tests otherExamId in slot 3, and the other two test examId in slot 1.
        a.examId = student == sidorovId ? otherExamId : examId;
        a.studentName = QStringLiteral("студент");
        a.examName = student == sidorovId ? QStringLiteral("Физика, зачёт") : QStringLiteral("Физика, экзамен");
        a.slot = student == sidorovId ? slotThree.record : slotOne.record;
        a.questionNumbers = positions(kDrawn);
        a.terminal = QHostAddress::LocalHost;
        // Due an hour from now, so none of the admissions has run out when the window starts.
        a.resultDueMs = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
        ASSERT_TRUE(AdmissionQueries::save(*db, a, &why)) << why.toStdString();
    }
    // No exam is open when the program starts.
    m.exams.cancel(1);
    m.exams.cancel(3);
    bool ended = false;
    // ended shows whether the program was asked to end.
    m.endProgram = [&](int) { ended = true; };
    ASSERT_TRUE(load());
    // The box counts the awaited students by exam, sorted by exam name.
    window->tellUnfinishedTests();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.last().style, Msg::Information);
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("Программа была закрыта, когда не все студенты завершили тестирование.\r\n"
                             "Ожидаются результаты:\r\n"
                             "«Физика, зачёт» - студентов: 1\r\n"
                             "«Физика, экзамен» - студентов: 2\r\n"
                             "Их результаты принимаются по мере поступления."));

    // Leaving with no exam open still asks, and says how many are testing.
    boxes.answer(Msg::No);
    // The scripted No answers the exit question, so the program does not end.
    QTest::mouseClick(window->exitButton, Qt::LeftButton);
    // The exit box counts all three students still testing, though no exam is open.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Выход"));
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("Не завершили тестирование студентов: 3.")))
        << boxes.last().text.toStdString();
    EXPECT_FALSE(ended);
}
