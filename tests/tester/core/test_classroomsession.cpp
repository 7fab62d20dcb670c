#include "tester/core/classroomsession.h"
#include "tests/support/fakeexamserver.h"
#include "tests/support/scratchfolder.h"

#include <QDir>
#include <QSignalSpy>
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

TEST_F(ClassroomSessionTest, AResultCountsDeliveredOnlyWhenALaterRequestIsAnsweredWithAList)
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
    s.returnToLobby();
    EXPECT_EQ(server.take(6), QByteArray("Inform"));
    // A server restarted meanwhile, or past the exam's time, answers
    // "Nonnet": that says nothing of the result.
    server.send("Nonnet");
    ASSERT_TRUE(reaches(State::Asking));
    EXPECT_EQ(server.take(6), QByteArray("Inform"));
    EXPECT_TRUE(s.holdsUndeliveredResult());
    EXPECT_TRUE(folder.exists(QStringLiteral("tst.rez")));

    QSignalSpy delivered(&s, &ClassroomSession::resultDelivered);
    server.send(ExamReplies::examList(exam, 2));
    ASSERT_TRUE(reaches(State::Ready));
    EXPECT_EQ(delivered.count(), 1);
    EXPECT_FALSE(s.holdsUndeliveredResult());
    EXPECT_FALSE(folder.exists(QStringLiteral("tst.rez")));
    EXPECT_EQ(server.received(0, 0), QByteArray()); // sent once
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
