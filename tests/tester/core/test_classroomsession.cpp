#include "tester/core/classroomsession.h"
#include "tester/core/terminalclient.h"
#include "tests/support/fakeexamserver.h"
#include "tests/support/scratchfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using State = ClassroomSession::State;

TestResult finishedTest(qint32 student)
{
    TestResult r;
    r.studentId = student;
    r.examId = 77;
    r.correctCount = 2;
    r.correctPercent = 66;
    r.grade = 0;
    r.questionNumbers = {0, 3, 1, 2};
    r.answers = {0, 4, 2, 5};
    return r;
}

// A stand-in server that takes each batch of received bytes as one request,
// as a server built to the letter of the protocol does. It reads as soon as
// its turn comes, a moment after the bytes arrive, as a server with other
// connections to serve does: whatever the program sends within that moment
// joins the batch.
struct BatchReadingServer
{
    static constexpr int TurnMs = 50;

    BatchReadingServer()
    {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            peer = server.nextPendingConnection();
            ++connections;
            QObject::connect(peer, &QTcpSocket::readyRead, [this, socket = peer] {
                if (turnComing)
                    return;
                turnComing = true;
                QTimer::singleShot(TurnMs, socket, [this, socket] {
                    turnComing = false;
                    batches << socket->readAll();
                });
            });
        });
    }
    // Waits for the nth batch (from 0) and gives it.
    QByteArray batch(qsizetype n)
    {
        (void)QTest::qWaitFor([&] { return batches.size() > n; }, 10000);
        return batches.value(n);
    }

    QTcpServer server;
    QTcpSocket *peer = nullptr;
    int connections = 0;
    bool turnComing = false;
    QList<QByteArray> batches;
};

class ClassroomSessionTest : public ::testing::Test
{
protected:
    void SetUp() override { QDir().mkpath(folder.path(QStringLiteral("Temp"))); }

    ClassroomSession &open(quint16 port = 0)
    {
        ServerAddress address;
        address.host = QStringLiteral("127.0.0.1");
        session = std::make_unique<ClassroomSession>(address, port ? port : server.port());
        session->setRetryInterval(50);
        // No pages: the office is not what these tests are about.
        session->setPreparationLimits(0, 0);
        EXPECT_TRUE(session->start());
        return *session;
    }
    bool reaches(State s)
    {
        return QTest::qWaitFor([&] { return session->state() == s; }, 10000);
    }
    // The server answers "Inform" with the list of one exam.
    void giveList()
    {
        ASSERT_EQ(server.take(6), QByteArray("Inform"));
        server.send(ExamReplies::examList(exam, 2));
        ASSERT_TRUE(reaches(State::Ready));
    }
    QByteArray resultRequest(const TestResult &r) const { return "Result" + r.encode(); }

    ScratchFolder folder{false};
    FakeExamServer server;
    const QVector<qint32> sizes{300, 700, 1500};
    const ExamSlot exam = ExamReplies::exam(3, sizes);
    std::unique_ptr<ClassroomSession> session;
};

} // namespace

TEST_F(ClassroomSessionTest, AResultCountsTakenWhenTheRequestBehindItIsAnsweredWithAList)
{
    ClassroomSession &s = open();
    ASSERT_NO_FATAL_FAILURE(giveList());
    QSignalSpy ready(&s, &ClassroomSession::testReady);
    ASSERT_TRUE(s.requestTest(0, 1));
    const QByteArray request = server.take(205);
    ASSERT_EQ(request.left(5), QByteArray("Files"));
    const auto drawn = QuestionRequest::decode(request.mid(5));
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->studentId, 1002);
    server.send(ExamReplies::download(*drawn, sizes, 3), 500);
    ASSERT_TRUE(ready.wait(30000));
    EXPECT_EQ(s.state(), State::Testing);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(folder.read(QStringLiteral("Temp/%1.doc").arg(n)), ExamReplies::document(n, sizes[n - 1])) << n;

    const TestResult result = finishedTest(1002);
    EXPECT_TRUE(s.sendResult(result).isEmpty());
    EXPECT_EQ(server.take(223), resultRequest(result));
    EXPECT_EQ(folder.read(QStringLiteral("tst.rez")), result.encode());
    // The request behind the result is answered, the result was not: the
    // server read it while the exam was open.
    EXPECT_EQ(server.take(6), QByteArray("Inform"));
    EXPECT_TRUE(s.holdsUndeliveredResult());
    QSignalSpy delivered(&s, &ClassroomSession::resultDelivered);
    server.send(ExamReplies::examList(exam, 2));
    ASSERT_TRUE(delivered.count() == 1 || delivered.wait(5000));
    EXPECT_FALSE(s.holdsUndeliveredResult());
    EXPECT_FALSE(folder.exists(QStringLiteral("tst.rez")));
    EXPECT_EQ(s.state(), State::Sending); // the student still reads his result
    s.returnToLobby();
    EXPECT_EQ(server.take(6), QByteArray("Inform"));
    server.send(ExamReplies::examList(exam, 2));
    ASSERT_TRUE(reaches(State::Ready));
    EXPECT_EQ(server.received(0, 0), QByteArray()); // sent once
}

// The server answers a result with "Nonnet" while no exam is open: a
// restarted examiner's program that has not opened the exams again, or an
// exam closed under the student. Counting a later list as its delivery would
// lose it when the server had not taken it: it is kept until the server has
// read it while an exam was open, and goes again after the next list.
TEST_F(ClassroomSessionTest, AResultAnsweredWithNonnetIsKeptAndGoesAgainAfterTheNextList)
{
    struct Answer
    {
        const char *when;
        QByteArray bytes; // to the result and the request behind it
    };
    const QList<Answer> answers = {
        {"no exam open", "NonnetNonnet"},
        {"the exam closed after the result", "Nonnet"},
        {"an exam opened after the result", "Nonnet" + ExamReplies::examList(exam, 2)},
    };
    const TestResult kept = finishedTest(1001);
    for (const Answer &a : answers) {
        // Left by the run of the program that the student finished in.
        folder.write(QStringLiteral("tst.rez"), kept.encode());
        ClassroomSession &s = open();
        EXPECT_TRUE(s.holdsUndeliveredResult()) << a.when;
        EXPECT_EQ(server.take(223), resultRequest(kept)) << a.when;
        EXPECT_EQ(server.take(6), QByteArray("Inform")) << a.when;
        QSignalSpy delivered(&s, &ClassroomSession::resultDelivered);
        QSignalSpy status(&s, &ClassroomSession::statusChanged);
        server.send(a.bytes);
        // The replies can no longer be paired: the connection is made again.
        ASSERT_TRUE(server.acceptedAgain()) << a.when;
        ASSERT_FALSE(status.isEmpty()) << a.when;
        EXPECT_EQ(status.first().at(0).toString(), QStringLiteral("Сервер не настроен. Повторю соединение позже..."))
            << a.when;
        EXPECT_EQ(server.take(6), QByteArray("Inform")) << a.when;
        // The result waits for a list: sent while no exam is open, it would
        // be answered with a "Nonnet" again.
        server.send("Nonnet");
        EXPECT_EQ(server.take(6), QByteArray("Inform")) << a.when;
        EXPECT_TRUE(s.holdsUndeliveredResult()) << a.when;
        EXPECT_EQ(folder.read(QStringLiteral("tst.rez")), kept.encode()) << a.when;
        EXPECT_EQ(delivered.count(), 0) << a.when;

        server.send(ExamReplies::examList(exam, 2));
        EXPECT_EQ(server.take(223), resultRequest(kept)) << a.when;
        EXPECT_EQ(server.take(6), QByteArray("Inform")) << a.when;
        EXPECT_TRUE(s.holdsUndeliveredResult()) << a.when;
        server.send(ExamReplies::examList(exam, 2));
        ASSERT_TRUE(delivered.count() == 1 || delivered.wait(5000)) << a.when;
        EXPECT_FALSE(folder.exists(QStringLiteral("tst.rez"))) << a.when;
        EXPECT_EQ(s.state(), State::Ready) << a.when;
        session.reset();
        server.peer = nullptr;
        server.got.clear();
    }
}

TEST_F(ClassroomSessionTest, AKeptResultGoesFirstOnEveryConnectionUntilDelivered)
{
    // Left by an earlier run that ended before the server took it.
    const TestResult kept = finishedTest(1001);
    folder.write(QStringLiteral("tst.rez"), kept.encode());
    ClassroomSession &s = open();
    EXPECT_TRUE(s.holdsUndeliveredResult());
    EXPECT_EQ(server.take(223), resultRequest(kept));
    EXPECT_EQ(server.take(6), QByteArray("Inform"));

    // Closed before anything was answered: the next connection sends it again.
    server.peer->close();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return s.status() == QStringLiteral("Соединение было закрыто сервером. Повторю соединение позже..."); },
        5000));
    ASSERT_TRUE(server.acceptedAgain());
    EXPECT_EQ(server.take(223), resultRequest(kept));
    ASSERT_NO_FATAL_FAILURE(giveList());
    EXPECT_FALSE(s.holdsUndeliveredResult());
    EXPECT_FALSE(folder.exists(QStringLiteral("tst.rez")));
}

// A connection taken over by another computer is made again; the student
// who picks his name meanwhile keeps his choice.
TEST_F(ClassroomSessionTest, AChoiceMadeWhileReconnectingGetsItsTestIfTheStudentIsStillListed)
{
    struct Case
    {
        const char *list;
        int students; // on the list the new connection gets
        bool served;
    };
    const QList<Case> cases = {{"he is still listed", 2, true}, {"he is no longer listed", 1, false}};
    for (const Case &c : cases) {
        ClassroomSession &s = open();
        ASSERT_NO_FATAL_FAILURE(giveList());
        QSignalSpy status(&s, &ClassroomSession::statusChanged);
        server.peer->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.state() == State::Connecting; }, 5000)) << c.list;
        ASSERT_TRUE(s.requestTest(0, 1)) << c.list; // student 1002
        EXPECT_EQ(s.state(), State::Downloading);
        ASSERT_TRUE(server.acceptedAgain()) << c.list;
        // The list comes first on the new connection: the server serves a
        // test only to a connection it has told of the exam.
        EXPECT_EQ(server.take(6), QByteArray("Inform")) << c.list;
        QSignalSpy ready(&s, &ClassroomSession::testReady);
        server.send(ExamReplies::examList(exam, c.students));
        if (c.served) {
            const QByteArray request = server.take(205);
            ASSERT_EQ(request.left(5), QByteArray("Files")) << c.list;
            const auto drawn = QuestionRequest::decode(request.mid(5));
            ASSERT_TRUE(drawn);
            EXPECT_EQ(drawn->studentId, 1002) << c.list;
            server.send(ExamReplies::download(*drawn, sizes, 3));
            ASSERT_TRUE(ready.wait(30000)) << c.list;
        } else {
            ASSERT_TRUE(reaches(State::Ready)) << c.list;
            EXPECT_EQ(server.received(1, 200), QByteArray()) << c.list;
            EXPECT_EQ(ready.count(), 0);
        }
        for (const auto &args : status)
            EXPECT_NE(args.at(0).toString(), QStringLiteral("Сервер не настроен. Повторю соединение позже..."))
                << c.list;
        session.reset();
        server.peer = nullptr;
        server.got.clear();
    }
}

// A test the server refuses with "Nonnet" (the exam was closed, or the list
// is out of date) takes the list with it: the lobby is told, so that it
// shows no names that can no longer be picked.
TEST_F(ClassroomSessionTest, ARefusedPickForgetsTheListAndSaysSo)
{
    ClassroomSession &s = open();
    ASSERT_NO_FATAL_FAILURE(giveList());
    QSignalSpy changed(&s, &ClassroomSession::examListChanged);
    ASSERT_TRUE(s.requestTest(0, 0));
    ASSERT_EQ(server.take(205).left(5), QByteArray("Files"));
    server.send("Nonnet");
    ASSERT_TRUE(reaches(State::Asking));
    EXPECT_FALSE(s.hasExamList());
    EXPECT_EQ(changed.count(), 1);
    ASSERT_NO_FATAL_FAILURE(giveList());
}

// What is left of a result whose writing was cut short, or a file grown by
// something else, is no result: it is neither sent nor lost, and the
// student is told to call the examiner.
TEST_F(ClassroomSessionTest, AResultFileThatIsNoWholeResultIsSetAsideAndNotSent)
{
    const QByteArray whole = finishedTest(1001).encode();
    // The file's bytes and how the message counts them.
    const QList<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("0 байт"), QByteArray()},
        {QStringLiteral("2 байта"), whole.left(2)},
        {QStringLiteral("100 байт"), whole.left(100)},
        {QStringLiteral("216 байт"), whole.left(TestResult::Size - 1)},
        {QStringLiteral("218 байт"), whole + "x"},
        {QStringLiteral("434 байта"), whole + whole},
    };
    for (const auto &[count, bytes] : files) {
        folder.write(QStringLiteral("tst.rez"), bytes);
        ServerAddress address;
        address.host = QStringLiteral("127.0.0.1");
        session = std::make_unique<ClassroomSession>(address, server.port());
        QSignalSpy problem(session.get(), &ClassroomSession::problem);
        ASSERT_TRUE(session->start());
        EXPECT_FALSE(session->holdsUndeliveredResult()) << bytes.size();
        EXPECT_FALSE(folder.exists(QStringLiteral("tst.rez"))) << bytes.size();
        EXPECT_EQ(folder.read(QStringLiteral("tst.rez.bad")), bytes) << bytes.size();
        ASSERT_EQ(problem.count(), 1) << bytes.size();
        const QString text = problem.first().at(0).toString();
        EXPECT_TRUE(text.contains(QStringLiteral("не содержит целого результата теста (%1 вместо 217)")
                                      .arg(count)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(folder.path(QStringLiteral("tst.rez.bad")))) << text.toStdString();
        ASSERT_NO_FATAL_FAILURE(giveList());
        EXPECT_EQ(server.received(1, 200), QByteArray()) << bytes.size(); // nothing sent
        session.reset();
        server.peer = nullptr;
        server.got.clear();
        ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("tst.rez.bad"))));
    }
    // One set aside before is kept too.
    folder.write(QStringLiteral("tst.rez"), "x");
    folder.write(QStringLiteral("tst.rez.bad"), "earlier");
    ClassroomSession &s = open();
    EXPECT_FALSE(s.holdsUndeliveredResult());
    EXPECT_EQ(folder.read(QStringLiteral("tst.rez.bad")), QByteArray("earlier"));
    EXPECT_EQ(folder.read(QStringLiteral("tst.rez.bad2")), QByteArray("x"));
}

TEST_F(ClassroomSessionTest, AConnectionLostInTheLobbyIsMadeAgainAndTheListAskedFor)
{
    ClassroomSession &s = open();
    ASSERT_NO_FATAL_FAILURE(giveList());
    struct Loss
    {
        const char *how;
        std::function<void(FakeExamServer &)> cause;
        QString status;
    };
    const QList<Loss> losses = {
        {"closed", [](FakeExamServer &f) { f.peer->close(); },
         QStringLiteral("Соединение было закрыто сервером. Повторю соединение позже...")},
        {"reset", [](FakeExamServer &f) { f.peer->abort(); },
         QStringLiteral("Соединение было закрыто сервером. Повторю соединение позже...")},
        {"garbled", [](FakeExamServer &f) { f.send("Hello?"); },
         QStringLiteral("Сервер прислал неверные данные. Повторю соединение позже...")},
    };
    for (const Loss &loss : losses) {
        if (std::string(loss.how) == "garbled") {
            s.refresh(); // an answer is awaited
            ASSERT_EQ(server.take(6), QByteArray("Inform")) << loss.how;
        }
        QSignalSpy status(&s, &ClassroomSession::statusChanged);
        loss.cause(server);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (const auto &args : status)
                if (args.at(0).toString() == loss.status)
                    return true;
            return false;
        }, 5000)) << loss.how;
        ASSERT_TRUE(server.acceptedAgain()) << loss.how;
        ASSERT_NO_FATAL_FAILURE(giveList()) << loss.how;
        EXPECT_TRUE(s.hasExamList());
    }
}

TEST_F(ClassroomSessionTest, AServerThatIsNotThereIsTriedAgainUntilItIs)
{
    const quint16 port = server.port();
    server.server.close();
    ClassroomSession &s = open(port);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return s.status() == QStringLiteral("Сервер Сантора не запущен. Повторю соединение позже..."); },
        5000));
    ASSERT_TRUE(server.server.listen(QHostAddress::LocalHost, port));
    ASSERT_NO_FATAL_FAILURE(giveList());
    EXPECT_EQ(s.status(), QString());
}

// A server that reads each batch as one request gets a result alone, and the
// request behind it, which proves it read, in a batch of its own: a fresh
// result, and a kept one that goes first thing on a new connection.
TEST_F(ClassroomSessionTest, AServerReadingAtOnceGetsEachResultInABatchOfItsOwn)
{
    const TestResult result = finishedTest(1002);
    const QByteArray sent = resultRequest(result);
    const QByteArray list = ExamReplies::examList(exam, 2);
    BatchReadingServer reader;
    ServerAddress address;
    address.host = QStringLiteral("127.0.0.1");
    session = std::make_unique<ClassroomSession>(address, reader.server.serverPort());
    session->setRetryInterval(50);
    ClassroomSession &s = *session;
    ASSERT_TRUE(s.start());
    ASSERT_EQ(reader.batch(0), QByteArray("Inform"));
    reader.peer->write(list);
    ASSERT_TRUE(reaches(State::Ready));

    // Fresh: the test has just ended.
    ASSERT_TRUE(s.sendResult(result).isEmpty());
    EXPECT_EQ(reader.batch(1), sent);
    EXPECT_EQ(reader.batch(2), QByteArray("Inform"));
    // Kept: the connection went before the list came; the next one sends
    // the result first thing.
    reader.peer->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader.connections == 2; }, 10000));
    EXPECT_EQ(reader.batch(3), sent);
    EXPECT_EQ(reader.batch(4), QByteArray("Inform"));
    EXPECT_TRUE(s.holdsUndeliveredResult());
    QSignalSpy delivered(&s, &ClassroomSession::resultDelivered);
    reader.peer->write(list);
    ASSERT_TRUE(delivered.count() == 1 || delivered.wait(5000));
    EXPECT_FALSE(folder.exists(QStringLiteral("tst.rez")));
    for (const QByteArray &b : std::as_const(reader.batches))
        EXPECT_TRUE(b == sent || b == "Inform") << b.size();
}

// An exam server that cannot keep a result answers it with "Nonnet": the
// result stays in "tst.rez", is not sent again at once behind the list that
// follows, and goes again once it has rested, until it is taken.
TEST_F(ClassroomSessionTest, AResultTheServerDidNotTakeIsKeptAndSentAgainLater)
{
    ClassroomSession &s = open();
    // The rest outlasts the pause behind a result, as it does in class.
    s.setRetryInterval(1000);
    s.client()->setProofPause(300);
    ASSERT_NO_FATAL_FAILURE(giveList());
    const TestResult result = finishedTest(1002);
    QSignalSpy delivered(&s, &ClassroomSession::resultDelivered);
    ASSERT_TRUE(s.sendResult(result).isEmpty());
    for (int refusal = 1; refusal <= 2; ++refusal) {
        EXPECT_EQ(server.take(223), resultRequest(result)) << refusal;
        server.send("Nonnet");
        // The list behind it says nothing of the result.
        EXPECT_EQ(server.take(6), QByteArray("Inform")) << refusal;
        server.send(ExamReplies::examList(exam, 2));
        EXPECT_TRUE(s.holdsUndeliveredResult()) << refusal;
        EXPECT_EQ(folder.read(QStringLiteral("tst.rez")), result.encode()) << refusal;
        // Once rested, a list is asked for, and the result goes behind it.
        EXPECT_EQ(server.take(6), QByteArray("Inform")) << refusal;
        server.send(ExamReplies::examList(exam, 2));
    }
    EXPECT_EQ(server.take(223), resultRequest(result));
    EXPECT_EQ(server.take(6), QByteArray("Inform"));
    server.send(ExamReplies::examList(exam, 2));
    ASSERT_TRUE(delivered.count() == 1 || delivered.wait(5000));
    EXPECT_EQ(delivered.count(), 1);
    EXPECT_FALSE(folder.exists(QStringLiteral("tst.rez")));
    EXPECT_TRUE(server.peer->state() == QAbstractSocket::ConnectedState); // no new connection was needed
}

// A link named "tst.rez", made while the test runs, would have the result
// written over whatever file it points at: the result replaces the link,
// and the file it pointed at stays as it was.
TEST_F(ClassroomSessionTest, AResultReplacesALinkInItsPlaceAndLeavesItsTarget)
{
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("another student's work");
    }
    ClassroomSession &s = open();
    ASSERT_NO_FATAL_FAILURE(giveList());
    ASSERT_TRUE(QFile::link(victim, folder.path(QStringLiteral("tst.rez"))));
    const TestResult result = finishedTest(1002);
    EXPECT_TRUE(s.sendResult(result).isEmpty());
    EXPECT_FALSE(QFileInfo(folder.path(QStringLiteral("tst.rez"))).isSymLink());
    EXPECT_EQ(folder.read(QStringLiteral("tst.rez")), result.encode());
    EXPECT_EQ(server.take(223), resultRequest(result));
    EXPECT_EQ(server.take(6), QByteArray("Inform"));
    QSignalSpy delivered(&s, &ClassroomSession::resultDelivered);
    server.send(ExamReplies::examList(exam, 2));
    ASSERT_TRUE(delivered.count() == 1 || delivered.wait(5000));
    EXPECT_FALSE(folder.exists(QStringLiteral("tst.rez")));
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("another student's work"));
}
