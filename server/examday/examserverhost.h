#pragma once
#include "server/examday/examserver.h"

#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <functional>

class QThread;

// The exam server on a thread of its own, with a database connection of its
// own: whatever the windows do (a document built in the office, a box left
// open), the classroom computers are answered. The program's start-up owns
// it; the windows learn of terminals and results through its signals,
// which arrive on their thread.
class ExamServerHost : public QObject
{
    Q_OBJECT
public:
    explicit ExamServerHost(const ExamDayInputs &inputs, QObject *parent = nullptr);
    ~ExamServerHost() override;

    // Opens the server's connection to the database and listens on the port
    // (0: any free port). False when either cannot be done; errorString()
    // then holds the sentence for the examiner.
    bool listen(quint16 port);
    QString errorString() const { return m_error; }
    quint16 serverPort() const { return m_port; }
    bool isListening() const { return m_port != 0; }

    // The students let into a test whose result is still awaited within the
    // exam's time and margin, connected or not, as the server counts them
    // now; none before the server listens.
    QList<ExamServer::AwaitedTest> awaitedTests() const;
    // A student is testing on a connected computer, as the terminal icons
    // show it now.
    bool testingOnTerminals() const;

    // Runs `work` on the server's thread with the server, and returns when it
    // is done (tests set limits this way).
    void withServer(const std::function<void(ExamServer &)> &work) const;

Q_SIGNALS:
    void terminalChanged(int terminal, ExamServer::TerminalState state, const QString &tooltip);
    void storeFailed(const QString &message);
    void resultRefused(const QString &message, bool written);

private:
    const ExamDayInputs m_inputs;
    QThread *m_thread;
    // The server's thread's own object: work handed to it runs there.
    QObject *m_onThread;
    // Lives on m_thread; made and destroyed there.
    ExamServer *m_server = nullptr;
    QString m_connection;
    QString m_error;
    quint16 m_port = 0;
    // The terminals whose icons show a student testing, by terminal number.
    std::array<bool, ExamServer::MaxTerminals + 1> m_testingShown{};
};
