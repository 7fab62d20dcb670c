#pragma once
#include "server/core/admissionrules.h"
#include "server/core/documentcache.h"
#include "server/core/documentsender.h"
#include "server/core/examsession.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>

class QTcpSocket;
class QTimer;
class ResultStore;
class TerminalListener;
struct ServerContext;
struct StoreOutcome;

// The server side of the terminal protocol. It listens for the classroom
// computers, keeps up to 20 connections, answers "Inform" and "Files" from
// the open exam slots and their exchange files, and has every accepted
// "Result" stored as an exam grade with its result file "<k>.rez". It works
// on the thread it lives on, with the database connection it is given, and
// knows no widgets: the windows learn what happens through its signals.
class ExamServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxTerminals = 20;
    // How long a connection may keep its place without doing its work: one
    // that has not sent a whole request since it came, or has been sending
    // the same request for this long, is closed. A student let into a test is
    // never cut off before the exam's minutes and the late margin are over.
    static constexpr std::chrono::milliseconds DefaultIdleLimit = std::chrono::minutes(1);

    // What the icon of a connection element shows.
    enum class TerminalState {
        Free,    // no connection: icon hidden
        Idle,    // connected, nobody testing: "compoff.gif"
        Testing, // a student was admitted: "compon.gif" and the tooltip
    };
    Q_ENUM(TerminalState)

    // `db` is a connection of the thread this server lives on. The
    // admissions kept by an earlier run whose time is not over are taken up.
    ExamServer(ServerContext &context, QSqlDatabase db, QObject *parent = nullptr);
    ~ExamServer() override;

    // Starts listening on every local address (port 0: any free port). False
    // when the port cannot be opened; errorString() then holds the sentence
    // for the examiner, naming the port and what to do about it.
    bool listen(quint16 port);
    QString errorString() const { return m_error; }
    bool isListening() const;
    quint16 serverPort() const;

    // Element i (1 to 20) is in use by an accepted connection.
    bool terminalUsed(int i) const;
    // A student let into a test whose result is still awaited: within the
    // exam's time and margin, whether his computer is connected or not.
    struct AwaitedTest
    {
        qint32 studentId = 0;
        qint32 examId = 0;
        QString studentName;
        QString examName;
    };
    QList<AwaitedTest> awaitedTests() const;
    bool someoneTesting() const { return !awaitedTests().isEmpty(); }
    // The number of the last result file "<k>.rez" written in this run; the
    // next one is numbered after it.
    qint32 lastResultNumber() const { return m_resultCounter; }
    void setLastResultNumber(qint32 k) { m_resultCounter = k; }
    // The time a connection may stay without doing its work (tests shorten it).
    void setIdleLimit(std::chrono::milliseconds limit);
    // How long a minute of an exam's time lasts on the server's clock: a
    // student's result is awaited for the exam's minutes plus 15 of them
    // (tests shorten it).
    void setExamMinute(std::chrono::milliseconds minute) { m_examMinute = minute; }
    // Returns when every result taken so far is stored.
    void waitForStore();

    // The reply an "Inform" gets now.
    QByteArray informReply();

Q_SIGNALS:
    // Element `terminal` changed state; `tooltip` is "student name - exam name" while
    // Testing and empty otherwise.
    void terminalChanged(int terminal, ExamServer::TerminalState state, const QString &tooltip);
    // A result was accepted but could not be stored whole (its row, its file
    // or both); the text says what was kept and the figures of the result.
    void storeFailed(const QString &message);
    // A well-formed result came that no admission takes; the text says why
    // and whether it was written to the file of refused results, which it
    // names (`written`) or not, and why not.
    void resultRefused(const QString &message, bool written);

private:
    struct Terminal
    {
        QPointer<QTcpSocket> socket;
        QHostAddress peer;
        // Received bytes not yet taken as a request; never more than one
        // request's worth plus one read.
        QByteArray buffer;
        std::optional<Admission> admission;
        // The exam record this connection was last sent for each slot: its
        // request is cut by the sizes it saw, so an exam opened anew since
        // then is not served to it until it has asked for the list again.
        QHash<int, QByteArray> listed;
        // Requests are being taken now: a signal of the socket that comes
        // meanwhile must not start a second round on top of this one.
        bool takingRequests = false;
        // On the server's clock (ms): when the connection was taken, when
        // its last whole request came (-1: none yet), and since when bytes
        // that make no whole request yet have been coming (-1: none).
        qint64 acceptedAt = 0;
        qint64 spokeAt = -1;
        qint64 unfinishedSince = -1;
        // Whole requests taken on this connection, and when the request that
        // let its student in came (-1: nobody let in).
        int requestsTaken = 0;
        qint64 admittedAt = -1;
        // Results of this connection taken but not stored yet: its next
        // request is answered once they are.
        int resultsQueued = 0;
        // The documents of a "Files" reply not all handed to the system yet:
        // its next request is answered once they are.
        std::unique_ptr<DocumentSender> sender;
        qint64 lastSign() const { return spokeAt >= 0 ? spokeAt : acceptedAt; }
    };
    // A connection accepted from the system and waiting for a place.
    struct Waiting
    {
        qintptr descriptor;
        QHostAddress peer;
    };
    // A result handed to the store, by ticket.
    struct Pending
    {
        int terminal = 0;
        QPointer<QTcpSocket> socket;
        bool endsOwnTest = false;
        qint32 studentId = 0;
        qint32 examId = 0;
        QDate day;
    };

    // Connections and places.
    void arrived(qintptr descriptor);
    void acceptPending();
    void attach(int i, const Waiting &w);
    // Frees element i; the caller lets a waiting computer in afterwards.
    void release(int i);
    void closeTerminal(int i);
    // The place a newcomer from `peer` takes over when every place is taken;
    // 0 when it waits.
    int placeToTakeOver(const QHostAddress &peer) const;
    // The place of a computer that is given up first: one without a test,
    // then the one quiet longest; 0 when it holds none that can be.
    int oldestPlaceOf(const QHostAddress &peer) const;
    // The connection whose place a waiting computer may have: silent longer
    // than the idle limit and holding no test; 0 when none.
    int evictable() const;
    void sweepIdle();
    // The server's own clock for the places (ms), and the wall clock that
    // the admissions' time is counted on, which a restart keeps.
    qint64 now() const;
    static qint64 wallClock();

    // Requests.
    void takeRequests(int i);
    void takeRequestsLater(int i);
    // Runs step(i) from the event loop if connection i is still the same.
    void later(int i, void (ExamServer::*step)(int));
    const ExamSession::Snapshot &exams();
    void serveFiles(int i, QByteArrayView request);
    // Hands connection i's documents to the system as far as it takes them.
    void sendDocuments(int i);
    void storeResult(int i, QByteArrayView request);
    void refuseResult(int i, const TestResult &r, QByteArrayView payload);
    // Why no admission takes the result arriving on connection i, as the
    // refused results' file and the examiner are told.
    QString refusalReason(int i, const TestResult &r);
    void refusalKept(const StoreOutcome &o);
    void stored(const std::vector<StoreOutcome> &outcomes);
    bool resultWaiting(qint32 studentId, qint32 examId, const QDate &day) const;
    int nextResultNumber();
    // The admission made on another connection of the same computer that a
    // result arriving on connection i answers. Taken from where it was;
    // nothing when none answers.
    std::optional<Admission> takeAdmissionElsewhere(int i, const TestResult &r);
    void awaitResult(const Admission &a);
    static qint64 awaitedKey(qint32 studentId, qint32 examId);

    ServerContext &m_context;
    QSqlDatabase m_db;
    TerminalListener *m_listener;
    std::deque<Waiting> m_waiting;
    QElapsedTimer m_clock;
    std::chrono::milliseconds m_examMinute = std::chrono::minutes(1);
    qint64 m_idleLimitMs = DefaultIdleLimit.count();
    QTimer *m_sweepTimer;
    std::array<bool, MaxTerminals + 1> m_terminalUsed{};
    std::array<Terminal, MaxTerminals + 1> m_terminals;
    DocumentCache m_files;
    SendingThreads m_sendingThreads;
    ExamSession::Snapshot m_exams;
    std::unique_ptr<ResultStore> m_store;
    QHash<quint64, Pending> m_pending;
    quint64 m_nextTicket = 0;
    // Result files whose row could not be stored: their numbers are not
    // given again in this run.
    QSet<int> m_unstoredFiles;
    // Admissions whose connection closed before their result came, by
    // student and exam: the classroom computer finishes the test on its own
    // and sends the result once it has connected again.
    QHash<qint64, Admission> m_awaitedResults;
    // Refused results handed to the store, by ticket: the start of what the
    // examiner is told of each.
    QHash<quint64, QString> m_refusals;
    // Refused results already kept in this run, by computer and content: one
    // sent again is not kept twice.
    QSet<QByteArray> m_refusedSeen;
    QString m_error;
    qint32 m_resultCounter = 0;
};
