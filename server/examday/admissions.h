#pragma once
#include "server/examday/admission.h"
#include "server/examday/resultstore.h"
#include "server/core/dayclock.h"
#include "server/core/examsession.h"
#include "server/core/serversettings.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class DocumentCache;
class TerminalPlaces;

// Who is let into a test, and the tests let in whose results are awaited.
// A "Files" request is admitted by the rules of the open exams and the
// retake choice; the admission is held by its connection, and when that
// closes during the test it is kept awaiting the result, which the same
// computer may send on a new connection. Every admission is kept in the
// database too, so that a restarted exam server still takes the results of
// the tests it let in.
class Admissions
{
public:
    // `db` is the exam server's connection; the admissions are written to
    // the database through `store`, in order with the results. The
    // admissions kept by an earlier run whose time is not over are taken up.
    Admissions(const SharedOption &noRetakeSameDay, const DayClock &today, TerminalPlaces &places, DocumentCache &files,
               ResultStore &store, QSqlDatabase db);

    // A result of the student for the exam taken and not stored yet on that
    // day (any day: an invalid one); set by the server.
    std::function<bool(qint32 studentId, qint32 examId, const QDate &day)> resultWaiting;

    // How long a minute of an exam's time lasts (tests shorten it).
    void setExamMinute(std::chrono::milliseconds minute) { m_examMinute = minute; }

    // What a "Files" request on connection i is served: its slot, and whether
    // the student is let in; nothing when it is refused.
    struct Entry
    {
        int slotNumber = -1;
        ExamSlot slot;
        QString studentName;
        qint64 studentStatus = 0;
        QByteArray scale;
        bool admitted = false;
    };
    std::optional<Entry> consider(int i, const QuestionRequest &request, const ExamSession::Snapshot &open);
    // The student of the request is let in on connection i, or not (he may
    // not test again today): his element shows it. `kept` runs on this
    // thread once the admission is in the database, as far as the disk took
    // it: a restart after that still takes his result.
    void admit(int i, const QuestionRequest &request, const Entry &entry, std::function<void()> kept);
    void turnAway(int i);

    // The admission a result arriving on connection i answers, taken from
    // where it was held; `ownTest`: the connection's own.
    struct Taken
    {
        Admission admission;
        bool ownTest = false;
    };
    std::optional<Taken> take(int i, const TestResult &r);
    // Why no admission takes the result arriving on connection i, as the
    // refused results' file and the examiner are told.
    QString refusalReason(int i, const TestResult &r);
    // What the stored row of a result makes true: its admission is used up,
    // and a restart takes the result no more.
    ResultStore::Write usedUp(qint32 studentId, qint32 examId) const;

    // A connection closed during its student's test: his result is awaited.
    void await(const Admission &a);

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

private:
    // The open slot that serves the request as the terminal was last told of
    // it; -1 when none.
    int servingSlot(int i, const QuestionRequest &request, const ExamSession::Snapshot &open);
    // Whether the retake choice lets the student test today; nothing when
    // the database cannot tell.
    std::optional<bool> mayTestToday(qint32 studentId, qint32 examId);
    // The admission made on another connection of the same computer that a
    // result arriving on connection i answers. Taken from where it was;
    // nothing when none answers.
    std::optional<Admission> takeElsewhere(int i, const TestResult &r);
    // The admission of the student to the exam, wherever it is held.
    const Admission *find(qint32 studentId, qint32 examId) const;
    static qint64 key(qint32 studentId, qint32 examId);

    const SharedOption &m_noRetakeSameDay;
    const DayClock &m_today;
    TerminalPlaces &m_places;
    DocumentCache &m_files;
    ResultStore &m_store;
    QSqlDatabase m_db;
    std::chrono::milliseconds m_examMinute = std::chrono::minutes(1);
    // Admissions whose connection closed before their result came, by
    // student and exam: the classroom computer finishes the test on its own
    // and sends the result once it has connected again.
    QHash<qint64, Admission> m_awaited;
};
