/*
 * Tests TerminalClient against a FakeExamServer on a local TCP connection. Each test makes
 * requests (requestInform, requestFiles, sendResult) and checks the bytes the server received. The
 * server then replies in pieces of a chosen size, and QSignalSpy watches the client's signals and
 * pendingReplies(). server.got is cleared after each read, so the next received() or take() sees
 * only the new request. The fixture connects once in SetUp. A case that leaves the client
 * unconnected has to reconnect itself before the next request.
 */
#include "tester/core/terminalclient.h"
#include "tests/support/fakeexamserver.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Pads or cuts the text to exactly 200 characters; the third argument makes a longer string
// truncate instead of overflow.
QString fixedTextForTest(const QString &s)
{
    return s.leftJustified(200, QLatin1Char(' '), true);
}

// Builds an Inform reply of `exams` blocks, each an encoded ExamSlot followed by `students`
// StudentEntry records, then the grade scale. For example, informReply(2, 3) gives exams 100 and
// 101 with three students each.
QByteArray informReply(int exams, int students)
{
    QVector<QByteArray> blocks;
    for (int e = 0; e < exams; ++e) {
        ExamSlot s;
        s.slotNo = static_cast<qint16>(e);
        s.examId = 100 + e;
        s.studentCount = static_cast<qint16>(students);
        // A terminator inside the data must not end the reply early.
        s.examName = fixedTextForTest(QStringLiteral("Экзамен 0E0n0d"));
        QByteArray b = s.encode();
        for (int i = 0; i < students; ++i)
            b += StudentEntry{i + 1, QStringLiteral("Студент 0E0n0d"), QStringLiteral("1"), 0}.encode();
        blocks << b;
    }
    GradeScale g;
    g.gradeCriteria = {85, 100, 70, 85, 50, 70, 0, 50};
    return InformReply::build(blocks, g.encode());
}

class TerminalClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The spy exists before connectToServer, and the check accepts an emission that has
        // already happened as well as a later one.
        QSignalSpy up(&client, &TerminalClient::connected);
        client.connectToServer(QStringLiteral("127.0.0.1"), server.port());
        ASSERT_TRUE(server.accepted());
        ASSERT_TRUE(up.count() > 0 || up.wait(5000));
    }

    FakeExamServer server;
    TerminalClient client;
};

} // namespace

TEST_F(TerminalClientTest, AnInformReplyIsWholeWhateverTheSplit)
{
    const QByteArray reply = informReply(2, 3);
    // Every piece size up to 9 cuts the terminator at each of its boundaries.
    for (int piece : {1, 2, 3, 4, 5, 6, 7, 9, 1000, 4000}) {
        QSignalSpy got(&client, &TerminalClient::informReceived);
        client.requestInform();
        // Only the last six bytes are compared, so the check holds whatever the server collected
        // before the request.
        EXPECT_EQ(server.received(6).right(6), QByteArray("Inform"));
        server.got.clear();
        // The same reply is cut into pieces of `piece` bytes, from one byte up to larger than the
        // whole reply.
        server.send(reply, piece);
        ASSERT_TRUE(got.count() == 1 || got.wait(5000)) << piece;
        EXPECT_EQ(got.count(), 1);
        // The signal carries the reply bytes unchanged, with nothing added or left out.
        EXPECT_EQ(got.first().first().toByteArray(), reply);
        EXPECT_EQ(client.pendingReplies(), 0);
    }
}

TEST_F(TerminalClientTest, AFilesReplyIsCutAtItsLength)
{
    QuestionRequest r;
    r.examId = 7;
    r.studentId = 9;
    r.questionNumbers[1] = 3;
    // The reply is "10" plus 4000 bytes, 4002 in all, and that length is what requestFiles is told
    // to expect.
    const QByteArray reply = QByteArray("10") + QByteArray(1000, 'x') + QByteArray(3000, 'y');
    for (int piece : {1, 17, 1024, 5000}) {
        QSignalSpy files(&client, &TerminalClient::filesReceived);
        QSignalSpy inform(&client, &TerminalClient::informReceived);
        client.requestFiles(r, reply.size());
        // A Files request is 205 bytes: the 5-byte word and the 110-byte encoded request are
        // checked, and the remaining 90 bytes are not.
        const QByteArray sent = server.received(205);
        EXPECT_EQ(sent.left(5), QByteArray("Files"));
        EXPECT_EQ(sent.mid(5, 110), r.encode());
        server.got.clear();
        // The next reply follows at once, joined to the last piece.
        client.requestInform();
        server.received(6);
        server.got.clear();
        // Both replies arrive as one stream, so the client must stop the Files reply at 4002 bytes
        // and give the rest to the Inform reply.
        server.send(reply + informReply(1, 1), piece);
        // The Inform reply is waited for because it ends the stream; by then the Files signal must
        // already have fired exactly once.
        ASSERT_TRUE(inform.count() == 1 || inform.wait(5000)) << piece;
        ASSERT_EQ(files.count(), 1);
        EXPECT_EQ(files.first().first().toByteArray(), reply);
    }
}

TEST_F(TerminalClientTest, NonnetAnswersEitherRequest)
{
    QSignalSpy nonnet(&client, &TerminalClient::nonnet);
    client.requestInform();
    // "Nonnet" arrives in two halves and must still be recognized as one answer.
    server.send("Non", 3);
    server.send("net", 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nonnet.count() == 1; }, 5000));
    QuestionRequest r;
    // The expected length of 50000 is far more than six bytes, so "Nonnet" is recognized as an
    // answer of its own, not read as the start of a Files reply.
    client.requestFiles(r, 50000);
    server.send("Nonnet", 6);
    ASSERT_TRUE(nonnet.count() == 2 || nonnet.wait(5000));
    EXPECT_EQ(client.pendingReplies(), 0);
}

TEST_F(TerminalClientTest, ADiscardedReplyIsReadToItsEndAndDropped)
{
    QSignalSpy files(&client, &TerminalClient::filesReceived);
    QSignalSpy inform(&client, &TerminalClient::informReceived);
    QuestionRequest r;
    // The discarded reply is 1 + 7 + 993 = 1001 bytes. The "0Inform" inside it must be consumed as
    // part of those bytes and not taken as the start of the Inform reply behind it.
    const QByteArray filesReply = QByteArray("1") + QByteArray("0Inform") + QByteArray(993, 'z');
    client.requestFiles(r, filesReply.size());
    server.send(filesReply.left(300), 300);
    QTest::qWait(20);
    client.discardPending();   // "Обновить" in the middle of the download
    client.requestInform();
    const QByteArray next = informReply(1, 2);
    // The last 701 bytes of the dropped reply and the whole list reply come together in 97-byte
    // pieces.
    server.send(filesReply.mid(300) + next, 97);
    ASSERT_TRUE(QTest::qWaitFor([&] { return inform.count() == 1; }, 5000));
    EXPECT_EQ(files.count(), 0);
    EXPECT_EQ(inform.first().first().toByteArray(), next);
}

TEST_F(TerminalClientTest, BytesThatAreNoReplyAreReported)
{
    QSignalSpy garbled(&client, &TerminalClient::garbled);
    client.requestInform();
    server.send("Hello!", 6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return garbled.count() == 1; }, 5000));
    EXPECT_EQ(client.pendingReplies(), 0);

    client.requestInform();
    // "Inform" followed by a byte that cannot continue it is reported as garbled too.
    server.send("Inform9", 7);
    ASSERT_TRUE(garbled.count() == 2 || garbled.wait(5000));
}

TEST_F(TerminalClientTest, TheServerClosingIsTold)
{
    QSignalSpy closed(&client, &TerminalClient::closed);
    server.peer->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, 5000));
    EXPECT_FALSE(client.isConnected());
}

// A result is answered only with "Nonnet", and only while no exam is open:
// the first reply after it says what became of it.
TEST_F(TerminalClientTest, TheFirstReplyAfterAResultSaysWhatBecameOfIt)
{
    struct Case
    {
        const char *what;
        // informBehind also decides whether the server must have received 229 bytes or only the
        // 223 of the result.
        bool informBehind; // a request for the list follows the result
        QByteArray answer;
        // Expected signal counts for this case; lists counts informReceived.
        int taken, refused, unpaired, lists;
    };
    const QByteArray list = informReply(1, 1);
    const QList<Case> cases = {
        {"read while an exam was open", true, list, 1, 0, 0, 1},
        {"refused, nothing behind it", false, "Nonnet", 0, 1, 0, 0},
        {"Nonnet, and a request behind it", true, "Nonnet", 0, 0, 1, 0},
        {"Nonnet to both", true, "NonnetNonnet", 0, 0, 1, 0},
        {"Nonnet, then a list", true, "Nonnet" + list, 0, 0, 1, 0},
        {"bytes that are no reply", true, "Hello!", 0, 0, 0, 0},
    };
    TestResult result;
    result.studentId = 5;
    result.examId = 6;
    for (const Case &c : cases) {
        // A case with an unpaired result leaves the client unconnected (see the last check), so
        // the next case connects again.
        if (!client.isConnected()) {
            QSignalSpy up(&client, &TerminalClient::connected);
            client.connectToServer(QStringLiteral("127.0.0.1"), server.port());
            ASSERT_TRUE(server.acceptedAgain()) << c.what;
            ASSERT_TRUE(up.count() > 0 || up.wait(5000)) << c.what;
        }
        QSignalSpy taken(&client, &TerminalClient::resultTaken);
        QSignalSpy refused(&client, &TerminalClient::resultRefused);
        QSignalSpy unpaired(&client, &TerminalClient::unpaired);
        QSignalSpy lists(&client, &TerminalClient::informReceived);
        QSignalSpy nonnet(&client, &TerminalClient::nonnet);
        QSignalSpy garbled(&client, &TerminalClient::garbled);
        client.sendResult(result);
        if (c.informBehind)
            client.requestInform();
        // The result request is 223 bytes; an Inform behind it adds 6.
        server.received(c.informBehind ? 229 : 223);
        server.got.clear();
        // The answer goes one byte at a time, so every split point inside "Nonnet" and the list is
        // exercised.
        server.send(c.answer, 1);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Waiting also for pendingReplies() == 0 makes sure every byte of the answer has
                // been dealt with before the counts are read.
                return taken.count() + refused.count() + unpaired.count() + garbled.count() > 0
                    && client.pendingReplies() == 0;
            },
            5000))
            << c.what;
        EXPECT_EQ(taken.count(), c.taken) << c.what;
        EXPECT_EQ(refused.count(), c.refused) << c.what;
        EXPECT_EQ(unpaired.count(), c.unpaired) << c.what;
        EXPECT_EQ(lists.count(), c.lists) << c.what;
        // A "Nonnet" that follows a result is never reported as the plain nonnet signal; it shows
        // up as refused or unpaired instead.
        EXPECT_EQ(nonnet.count(), 0) << c.what;
        // garbled is expected exactly when none of taken, refused or unpaired fired.
        EXPECT_EQ(garbled.count(), c.taken + c.refused + c.unpaired == 0 ? 1 : 0) << c.what;
        EXPECT_EQ(client.isConnected(), c.unpaired == 0) << c.what;
    }
}

// A result alone may never be answered: the server is not silent for that.
TEST_F(TerminalClientTest, AResultAloneAwaitsNoReply)
{
    // A 50 ms timeout makes a wrongly awaited reply show up within the 500 ms wait below.
    client.setReplyTimeout(50);
    QSignalSpy stalled(&client, &TerminalClient::stalled);
    client.sendResult(TestResult());
    EXPECT_EQ(server.received(223).size(), 223);
    // Ten times the reply timeout, without a byte from the server.
    EXPECT_FALSE(stalled.wait(500));
    EXPECT_TRUE(client.isConnected());
}

// Nothing asked for behind a result leaves in its batch: a server that reads
// a batch as one request takes the result alone. A "Nonnet" that comes
// before the request behind it has left can only answer the result.
TEST_F(TerminalClientTest, ARequestBehindAResultWaitsUntilTheResultHasBeenTakenAlone)
{
    client.setProofPause(1000);
    QSignalSpy refused(&client, &TerminalClient::resultRefused);
    QSignalSpy unpaired(&client, &TerminalClient::unpaired);
    QSignalSpy lists(&client, &TerminalClient::informReceived);
    TestResult result;
    result.studentId = 5;
    client.sendResult(result);
    client.requestInform();
    // The result leaves as exactly Protocol::resultRequest(result), 223 bytes, with nothing joined
    // to it.
    EXPECT_EQ(server.take(223), Protocol::resultRequest(result));
    server.send("Nonnet");
    ASSERT_TRUE(refused.count() == 1 || refused.wait(5000));
    EXPECT_EQ(server.got, QByteArray()); // the request behind it has not left
    EXPECT_EQ(server.take(6), QByteArray("Inform"));
    server.send(informReply(1, 1));
    ASSERT_TRUE(lists.count() == 1 || lists.wait(5000));
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(unpaired.count(), 0);
    EXPECT_TRUE(client.isConnected());
}
