/*
 * Plays a classroom computer over one loopback socket: each call writes a request, then turns the
 * event loop for up to five seconds until the reply, or the emptied send buffer, shows it has
 * ended. The connection is not awaited at construction.
 */
#include "tests/support/testterminal.h"

#include <QHostAddress>
#include <QTest>

TestTerminal::TestTerminal(quint16 port)
{
    m_socket.connectToHost(QHostAddress::LocalHost, port);
}

std::optional<InformReply> TestTerminal::askList()
{
    m_socket.write(Protocol::Inform.toByteArray());
    QByteArray reply;
    std::optional<InformReply> list;
    [[maybe_unused]] const bool ended = QTest::qWaitFor(
        [&] {
            // Bytes gather across polls, so a list that arrives in pieces is parsed again until
            // whole.
            reply += m_socket.readAll();
            if (reply != Protocol::Nonnet)
                list = InformReply::parse(reply);
            return reply == Protocol::Nonnet || list.has_value();
        },
        5000);
    return list;
}

bool TestTerminal::takeTest(qint32 student, qint32 exam, const QList<int> &questions)
{
    QuestionRequest r;
    r.studentId = student;
    r.examId = exam;
    // Question k goes to slot k + 1; any past the fiftieth are dropped.
    for (int k = 0; k < questions.size() && k < 50; ++k)
        r.questionNumbers[k + 1] = static_cast<qint16>(questions[k]);
    m_socket.write(Protocol::filesRequest(r));
    QByteArray reply;
    const bool answered = QTest::qWaitFor(
        [&] {
            reply += m_socket.readAll();
            return !reply.isEmpty();
        },
        5000);
    // Any first byte ends the wait; only a leading '1' means let in.
    return answered && reply.startsWith('1');
}

void TestTerminal::sendResult(qint32 student, qint32 exam, const QList<int> &questions)
{
    TestResult r;
    r.studentId = student;
    r.examId = exam;
    for (int k = 0; k < questions.size() && k < 50; ++k) {
        r.questionNumbers[k + 1] = static_cast<qint16>(questions[k]);
        r.answers[k + 1] = 1;
    }
    m_socket.write(Protocol::resultRequest(r));
    // An empty send buffer says nothing of what the server did with the result.
    [[maybe_unused]] const bool sent = QTest::qWaitFor([&] { return m_socket.bytesToWrite() == 0; }, 5000);
}
