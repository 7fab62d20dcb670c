#pragma once
#include "common/protocol.h"

#include <QByteArray>
#include <QDate>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSet>
#include <QTime>
#include <array>
#include <chrono>
#include <deque>
#include <vector>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QTimer;
struct ServerContext;

// The server side of the terminal protocol. It listens for the classroom
// computers, keeps up to 20 connections, answers "Inform" and "Files" from
// the open exam slots and their exchange files, and stores every accepted
// "Result" as an exam grade with its result file "<k>.rez". It knows no
// widgets: the main window shows what it reports through its signals.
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

    explicit ExamServer(ServerContext &context, QObject *parent = nullptr);
    ~ExamServer() override;

    // Starts listening on every local address (port 0: any free port). False
    // when the port cannot be opened; errorString() then holds the sentence
    // for the examiner, naming the port and what to do about it.
    bool listen(quint16 port);
    QString errorString() const { return m_error; }
    bool isListening() const;
    // The port listened on.
    quint16 serverPort() const;

    // Element i (1 to 20) is in use by an accepted connection.
    bool terminalUsed(int i) const;
    // A student let into a test has not sent his result yet.
    bool someoneTesting() const;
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

    // The reply an "Inform" gets now: the open slots whose exchange files are
    // whole, the grade scale and the terminator; "Nonnet" while no session is
    // open or no slot can be offered.
    QByteArray informReply() const;
    // The same, with the exam records it holds, by exam id.
    QByteArray informReply(QHash<qint32, QByteArray> *listed) const;

Q_SIGNALS:
    // Element `terminal` changed state; `tooltip` is "student name - exam name" while
    // Testing and empty otherwise.
    void terminalChanged(int terminal, ExamServer::TerminalState state, const QString &tooltip);
    // A result was accepted but could not be stored whole (its row, its file
    // or both); the text says what was kept and the figures of the result.
    void storeFailed(const QString &message);

private:
    // The test a connection's student was let into: what his result is
    // checked and graded against, as it was when he was admitted.
    struct Admission
    {
        qint32 studentId = 0;
        qint32 examId = 0;
        QString studentName;
        QString examName;
        ExamSlot slot;
        GradeScale scale;
        std::array<qint16, 51> questionNumbers{};
        // The computer the student was let in on, and when his result can
        // no longer be taken on a connection of its own.
        QHostAddress terminal;
        QDeadlineTimer resultDue;
        // The result is the one this admission asked for.
        bool accepts(const TestResult &r) const;
    };

    struct Terminal
    {
        QPointer<QTcpSocket> socket;
        // Received bytes not yet taken as a request; never more than one
        // request's worth plus one read.
        QByteArray buffer;
        std::optional<Admission> admission;
        // The exam records this connection was last sent, by exam id: its
        // request is cut by the sizes it saw, so an exam opened anew since
        // then is not served to it until it has asked for the list again.
        QHash<qint32, QByteArray> listed;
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
    };

    // A result taken, graded and waiting for its row and its file.
    struct TakenResult
    {
        Admission admission;
        QByteArray payload;
        std::array<qint16, 51> answers{};
        int correctCount = 0;
        int correctPercent = 0;
        int grade = 0;
        QDate day;
        QTime time;
        // The connection it came on, and whether it ends the test of that
        // connection's own icon.
        int terminal = 0;
        QPointer<QTcpSocket> socket;
        bool endsOwnTest = false;
    };

    // One version of a file: writing it afresh or changing it in place gives
    // another.
    struct FileStamp
    {
        qint64 size = -1;
        quint64 inode = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const FileStamp &) const = default;
    };
    // A file's bytes as read, with the version they were read from.
    struct KeptFile
    {
        FileStamp stamp;
        QByteArray bytes;
    };
    // The documents of one slot's folder that have been asked for.
    struct SlotDocuments
    {
        qint32 examId = 0;
        QString folder;
        QHash<int, KeptFile> byNumber;
    };

    // An open slot's exchange files, checked against the slot.
    struct SlotFiles
    {
        QByteArray info;
        QByteArray students;
        bool holds(qint32 studentId) const;
    };

    void acceptPending();
    void attach(int i, qintptr descriptor);
    // Frees element i; the caller lets a waiting computer in afterwards.
    void release(int i);
    void closeTerminal(int i);
    void takeRequests(int i);
    // takeRequests(i) on a later turn of the event loop, for this socket.
    void takeRequestsLater(int i);
    // Closes the connections that have kept their places too long without
    // doing their work.
    void sweepIdle();
    // The connection whose place a waiting computer may have: silent longer
    // than the idle limit and holding no test; 0 when none.
    int evictable() const;
    qint64 now() const { return m_clock.elapsed(); }
    void storeTakenResults();
    // A result of the student for the exam on `day` is taken and not stored yet.
    bool resultWaiting(qint32 studentId, qint32 examId, const QDate &day) const;
    void serveFiles(int i, QByteArrayView request);
    void storeResult(int i, QByteArrayView request);

    // The file `name` of the folder open as `folder`, read again only when it
    // has changed; nothing when it is not a plain file there.
    static std::optional<QByteArray> readKept(KeptFile &kept, int folder, const QByteArray &name, qint64 size = -1);
    // An exchange file of the work folder by name and its expected size,
    // read again only when it has changed; nothing (and nothing read) when it
    // is not there with that size.
    std::optional<QByteArray> readExchangeFile(const QString &name, qint64 size) const;
    std::optional<SlotFiles> slotFiles(int n) const;
    std::optional<QList<QByteArray>> documents(int n, const ExamSlot &slot, const std::array<qint16, 51> &numbers);
    int nextResultNumber();
    // The admission made on another connection of the same computer that a
    // result arriving on connection i answers: of a connection that closed,
    // or of one still open but silent since (a cable pulled and plugged back
    // leaves it behind). Taken from where it was; nothing when none answers.
    std::optional<Admission> takeAdmissionElsewhere(int i, const TestResult &r);
    static qint64 awaitedKey(qint32 studentId, qint32 examId);

    ServerContext &m_context;
    QTcpServer *m_listener;
    // Connections accepted from the system while every element was in use:
    // not read at all until one of them is given a place.
    std::deque<qintptr> m_waiting;
    QElapsedTimer m_clock;
    std::chrono::milliseconds m_examMinute = std::chrono::minutes(1);
    qint64 m_idleLimitMs = DefaultIdleLimit.count();
    QTimer *m_sweepTimer;
    // Results are stored in batches, at most one batch per interval, so that
    // a burst of them keeps the other computers waiting for no disk.
    std::vector<TakenResult> m_takenResults;
    QTimer *m_storeTimer;
    QElapsedTimer m_lastStore;
    // Result files whose row could not be stored: their numbers are not
    // given again in this run.
    QSet<int> m_unstoredFiles;
    std::array<bool, MaxTerminals + 1> m_terminalUsed{};
    std::array<Terminal, MaxTerminals + 1> m_terminals;
    std::array<SlotDocuments, 5> m_documents;
    // Admissions whose connection closed before their result came, by
    // student and exam: the classroom computer finishes the test on its own
    // and sends the result once it has connected again.
    QHash<qint64, Admission> m_awaitedResults;
    // The exchange files read, by name: eleven in a work folder.
    mutable QHash<QString, KeptFile> m_exchangeFiles;
    QString m_error;
    qint32 m_resultCounter = 0;
};
