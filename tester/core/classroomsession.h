#pragma once
#include "tester/core/examlist.h"
#include "tester/core/testsession.h"
#include "common/serveraddress.h"

#include <QObject>
#include <QString>
#include <optional>

class PagePreparation;
class ResultOutbox;
class QTimer;
class TerminalClient;

// A classroom computer's session with the exam server, from the first
// connection to the program's end: it connects, asks for the exam list,
// downloads a student's test and has its pages prepared, hands the test to
// the window that runs it, and sends the result. A connection closed,
// refused or gone silent ends nothing: the session connects again on its
// timer and says so in its status.
//
// A result goes out through its outbox (tester/core/resultoutbox.h), which
// keeps it in "tst.rez" until the server is known to have read it: it goes
// at the end of the test with a request for the list behind it, whose
// answer proves it read, and first thing on each new connection, also after
// a restart of the program; one the server did not take goes again behind a
// later list (the server drops a result it already holds).
//
// A student who picks his name while there is no exam list from the present
// connection (it is being made again) keeps his choice: the list is asked
// for first, and his test once he is found on it.
class ClassroomSession : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Connecting,  // no connection: the timer makes one
        Asking,      // "Inform" sent, or to be sent again after "Nonnet"
        Ready,       // an exam list is held: a student may pick his name
        Downloading, // "Files" sent, the documents arriving
        Preparing,   // the documents being written and turned into pages
        Testing,     // the test window runs the test
        Sending,     // the test has ended and its result is on its way
    };

    // How long an attempt to connect may take, and the pause after a
    // failure or "Nonnet" before the next attempt or question.
    static constexpr int ContactMs = 500;
    static constexpr int RetryMs = 5000;

    ClassroomSession(const ServerAddress &address, quint16 port, QObject *parent = nullptr);
    ~ClassroomSession() override;

    // Takes up a result an earlier run left undelivered in "tst.rez" (or
    // sets a file that is no whole result aside, and says so) and starts
    // connecting. False when there is no address to connect to.
    bool start();
    // The program ends: the connection, the timers and a preparation under
    // way go; the downloaded documents are deleted.
    void stop();

    State state() const { return m_state; }
    // What the lobby's hint line says of the connection.
    QString status() const { return m_status; }
    bool hasExamList() const { return m_hasExamList; }
    const ExamList &examList() const { return m_examList; }

    // The student picked exam e (0-based) and his name, student s: his test
    // is drawn and asked for. False when no test can be drawn now.
    bool requestTest(int exam, int student);
    // "Обновить": the list is dropped and asked for again.
    void refresh();

    // The test has ended: its result is kept in "tst.rez" and sent. The
    // reason when "tst.rez" cannot be written (the result is still sent and
    // kept in memory until delivered); empty when it was kept.
    QString sendResult(const TestResult &result);
    // The student has read his result: the lobby asks for the list again.
    void returnToLobby();
    // A result is not yet known to have reached the server.
    bool holdsUndeliveredResult() const;
    // ...and it is in "tst.rez", so a restart sends it.
    bool undeliveredResultOnDisk() const;

    // For tests and for the classroom computer's settings.
    void setReplyTimeout(int ms);
    void setRetryInterval(int ms) { m_retryMs = ms; }
    void setPreparationLimits(int testLimitMs, int documentLimitMs);
    TerminalClient *client() const { return m_client; }
    QTimer *contactTimer() const { return m_contactTimer; }

Q_SIGNALS:
    void stateChanged(ClassroomSession::State state);
    void statusChanged(const QString &status);
    // A list has come, or the one held was forgotten.
    void examListChanged();
    // How far the download and its preparation have come.
    void progressChanged(int value, int maximum);
    // The server refused the student's test: he has taken this exam today.
    void testRefused();
    // Something the student must be told in a box (title, text).
    void problem(const QString &text, const QString &title);
    // The test is downloaded and prepared: a window may run it.
    void testReady(const TestSession &test);
    void resultDelivered();

private:
    void setState(State s);
    void setStatus(const QString &s);
    void setProgress(int value, int maximum);
    // Each tick of the contact timer: connect, or ask for the list.
    void contact();
    void takeConnection();
    // The connection is gone: closed by the server, or given up on.
    void connectionLost(const QString &why);
    // A "Nonnet" that may have answered the result: the connection is made
    // again, so that replies pair with requests.
    void takeUnpaired();
    void askForList();
    void takeNonnet();
    void takeExamList(const QByteArray &reply);
    // A new list came for a choice made while there was none from the
    // connection: the student's test is asked for if he is still listed.
    void pickAgain();
    void dropChoice();
    void takeResultRefused();
    void takeDownload(const QByteArray &reply);
    void takePreparedTest();
    void dropGarbled();
    // The list is forgotten, and the lobby told.
    void forgetList();
    // A lobby state that asks the server for a list it does not hold.
    bool wantsList() const;
    // ...or a student's choice that waits for one.
    bool awaitsList() const;
    // The result goes, with a request for the list behind it.
    void sendOutbox();
    void takeResultProven();
    // A refused result has rested: a list is asked for to send it behind.
    void takeResultRested();

    ServerAddress m_address;
    quint16 m_port;
    TerminalClient *m_client;
    QTimer *m_contactTimer;
    int m_retryMs = RetryMs;
    int m_testLimitMs;
    int m_documentLimitMs;
    State m_state = State::Connecting;
    QString m_status;
    bool m_attempting = false;

    ExamList m_examList;
    bool m_hasExamList = false;
    // Drawn and downloaded, then prepared; handed over when ready.
    std::optional<TestSession> m_test;
    // The test is drawn but its "Files" not sent on this connection.
    bool m_choiceAwaitsList = false;
    PagePreparation *m_preparation = nullptr;

    ResultOutbox *m_outbox;
};
