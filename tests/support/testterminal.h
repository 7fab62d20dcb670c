#pragma once
#include "common/protocol.h"

#include <QByteArray>
#include <QList>
#include <QTcpSocket>
#include <optional>

// A classroom computer for tests of the examiner's windows: it asks the exam
// server for the list of open exams and is let into a test, as a terminal
// does, over a loopback socket.
class TestTerminal
{
public:
    explicit TestTerminal(quint16 port);

    // Sends "Inform" and waits for the whole list; nothing when no list came
    // (no answer, or "Nonnet").
    std::optional<InformReply> askList();
    // Sends "Files" for the student's test and waits until he is let in;
    // false when he was refused or no reply came.
    bool takeTest(qint32 student, qint32 exam, const QList<int> &questions);
    // Sends the result of the test (answer A to each question), as a
    // terminal does first thing when it connects again; returns once it has
    // left.
    void sendResult(qint32 student, qint32 exam, const QList<int> &questions);

private:
    QTcpSocket m_socket;
};
