#pragma once
#include "common/protocol.h"
#include "platform/core/fixedrecord.h"

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

// A stand-in for the exam server on a loopback port: it records what the
// classroom program sends and writes what the test gives it.
class FakeExamServer
{
public:
    explicit FakeExamServer(quint16 port = 0) { EXPECT_TRUE(server.listen(QHostAddress::LocalHost, port)); }
    quint16 port() const { return server.serverPort(); }

    // Waits for the program to connect.
    bool accepted()
    {
        if (!peer && QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 10000))
            peer = server.nextPendingConnection();
        return peer != nullptr;
    }
    // Waits for the program to connect anew, after it dropped the connection.
    bool acceptedAgain()
    {
        peer = nullptr;
        got.clear();
        return accepted();
    }
    // Waits until the program has sent n bytes in all, and gives them.
    QByteArray received(qsizetype n, int ms = 10000)
    {
        if (!accepted())
            return {};
        (void)QTest::qWaitFor([&] {
            got += peer->readAll();
            return got.size() >= n;
        }, ms);
        return got;
    }
    // Takes the first n bytes received, leaving the rest.
    QByteArray take(qsizetype n)
    {
        const QByteArray head = received(n).left(n);
        got.remove(0, head.size());
        return head;
    }
    void send(const QByteArray &bytes, qsizetype piece = 1 << 20)
    {
        for (qsizetype i = 0; i < bytes.size(); i += piece) {
            peer->write(bytes.mid(i, piece));
            peer->flush();
            QTest::qWait(0);
        }
    }

    QTcpServer server;
    QTcpSocket *peer = nullptr;
    QByteArray got;
};

// What the stand-in server sends a classroom program.
namespace ExamReplies {

// An open exam of `questions` questions from a pool of documents of these
// sizes; the key of question q is 1 + q % 5.
inline ExamSlot exam(int questions, const QVector<qint32> &sizes)
{
    ExamSlot s;
    s.examId = 77;
    s.examName = fixedText(QStringLiteral("Физика, зачёт"), 200);
    s.groupName = fixedText(QStringLiteral("ИС-21"), 15);
    s.groupId = 3;
    s.questionCount = static_cast<qint16>(questions);
    s.fileCount = static_cast<qint16>(sizes.size());
    s.testMinutes = 20;
    for (int q = 1; q <= sizes.size(); ++q) {
        s.fileSizes[q] = sizes[q - 1];
        s.keyMask[q] = 10;
        s.maskedKeys[q] = static_cast<quint8>(10 + 1 + q % 5);
    }
    return s;
}

// The exam list of one exam with students 1001, 1002, ...
inline QByteArray examList(ExamSlot s, int students)
{
    s.studentCount = static_cast<qint16>(students);
    QByteArray block = s.encode();
    for (int i = 1; i <= students; ++i)
        block += StudentEntry{1000 + i, QStringLiteral("Студент %1").arg(i), QStringLiteral("З-%1").arg(i), 0}.encode();
    GradeScale g;
    g.gradeCriteria = {85, 100, 70, 85, 50, 70, 0, 50};
    return InformReply::build({block}, g.encode());
}

// A document of its own bytes for question n, of the given size.
inline QByteArray document(int n, int size)
{
    QByteArray d(size, '\0');
    for (int i = 0; i < size; ++i)
        d[i] = static_cast<char>('a' + (n * 7 + i) % 26);
    return d;
}

// The reply to a "Files" request: the drawn documents in their order,
// question `damaged` as a broken package that no office opens.
inline QByteArray download(const QuestionRequest &drawn, const QVector<qint32> &sizes, int questions, int damaged = 0)
{
    QByteArray reply = "10";
    for (int i = 1; i <= questions; ++i) {
        const int n = drawn.questionNumbers[i];
        reply += n == damaged ? QByteArray("PK\x03\x04", 4).leftJustified(sizes[n - 1], '\0')
                              : document(n, sizes[n - 1]);
    }
    return reply;
}

} // namespace ExamReplies
