#include "server/examday/resultdesk.h"

#include "server/examday/admissionqueries.h"
#include "server/examday/admissions.h"
#include "server/examday/terminalplaces.h"
#include "common/grading.h"

#include <QDateTime>
#include <QDir>
#include <QTcpSocket>
#include <algorithm>

namespace {

// Result files are numbered like a 16-bit counter: after this many results
// in one run the numbers start again at 1, as they do in a new run.
constexpr int kMaxResultNumber = 32767;
// Refused results remembered so that one sent again is not kept twice; a
// computer sending ever new ones cannot make the memory grow beyond this.
constexpr qsizetype kRememberedRefusals = 4096;

// A result a testing program could have sent; anything else is dropped
// without a trace.
bool wellFormed(const TestResult &r)
{
    if (r.studentId <= 0 || r.examId <= 0 || r.correctCount < 0 || r.correctCount > 50 || r.correctPercent < 0
        || r.correctPercent > 100 || r.grade == 1 || r.grade > 5)
        return false;
    for (int k = 0; k <= 50; ++k)
        if (r.questionNumbers[k] < 0 || r.questionNumbers[k] > ExamSlot::MaxFiles || r.answers[k] < 0
            || r.answers[k] > 5)
            return false;
    return true;
}

// The entry of a refused result in the refused results' file. The examiner
// judges the result by what the terminal sent, its grade included, and
// enters it by hand.
QString refusedEntry(const QString &computer, const QString &why, const QString &who, const TestResult &r,
                     QByteArrayView payload)
{
    return QStringLiteral("%1  компьютер %2\r\nРезультат не принят: %3.\r\n"
                          "Студент: %4 (код %5). Экзамен: код %6. По данным компьютера: правильных ответов %7 (%8 %), "
                          "оценка %9.\r\nВопросы: %10\r\nОтветы: %11\r\nЗапись результата: %12\r\n\r\n")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")), computer, why, who,
             QString::number(r.studentId), QString::number(r.examId), QString::number(r.correctCount),
             QString::number(r.correctPercent), QString::number(r.grade))
        .arg(underscoreList(r.questionNumbers), underscoreList(r.answers),
             QString::fromLatin1(payload.toByteArray().toHex()));
}

// What the examiner is told became of the entry of a refused result.
QString entryFate(const StoreOutcome &o)
{
    const QString file = QDir::toNativeSeparators(ResultStore::refusedFile());
    switch (o.entry) {
    case RefusedEntry::Written:
        return QStringLiteral(" и записан в файл %1").arg(file);
    case RefusedEntry::FileFull:
        return QStringLiteral(" и не записан: файл %1 заполнен (%2 МБ)")
            .arg(file, QString::number(ResultStore::RefusedFileLimit / (1024 * 1024)));
    case RefusedEntry::FileUnwritable:
        return QStringLiteral(" и не записан: не удается записать файл %1 (%2)").arg(file, o.failure);
    case RefusedEntry::ComputerShareUsed:
        return QStringLiteral(" и не записан в файл %1: с этого компьютера в нем записано уже слишком много "
                              "непринятых результатов")
            .arg(file);
    }
    return QString();
}

} // namespace

ResultDesk::ResultDesk(const DayClock &today, TerminalPlaces &places, Admissions &admissions, ResultStore &store,
                       QSqlDatabase db, QObject *parent)
    : QObject(parent)
    , m_today(today)
    , m_places(places)
    , m_admissions(admissions)
    , m_store(store)
    , m_db(std::move(db))
{
    m_store.setReceiver(this, [this](const std::vector<StoreOutcome> &outcomes) { stored(outcomes); });
}

int ResultDesk::nextResultNumber()
{
    // Numbers go round like a 16-bit counter; a file that holds a result
    // whose row could not be stored is not written over.
    for (int tries = 0; tries < kMaxResultNumber; ++tries) {
        m_resultCounter = m_resultCounter >= kMaxResultNumber || m_resultCounter < 0 ? 1 : m_resultCounter + 1;
        if (!m_unstoredFiles.contains(m_resultCounter))
            return m_resultCounter;
    }
    return -1;
}

bool ResultDesk::waiting(qint32 studentId, qint32 examId, const QDate &day) const
{
    return std::any_of(m_pending.begin(), m_pending.end(), [&](const Pending &p) {
        return p.studentId == studentId && p.examId == examId && (!day.isValid() || p.day == day);
    });
}

void ResultDesk::take(int i, QByteArrayView request)
{
    TerminalPlaces::Terminal &t = m_places.at(i);
    const QByteArrayView payload = request.sliced(Protocol::Result.size());
    const auto r = TestResult::decode(payload);
    if (!r)
        return;
    // With what a testing program can send.
    std::optional<Admissions::Taken> taken = m_admissions.take(i, *r);
    if (!taken)
        return refuse(i, *r, payload);

    // The figures that arrived are not trusted: the grade is worked out again
    // from the answers, the slot's keys and the scale of the admission.
    TakenResult result;
    result.ticket = ++m_nextTicket;
    result.number = nextResultNumber();
    result.admission = std::move(taken->admission);
    result.payload = payload.toByteArray();
    result.answers = Admission::firstPositions(r->answers, result.admission.slot.questionCount);
    const Grading::Outcome g = Grading::gradeTest(result.admission.slot, result.admission.scale,
                                                  result.admission.questionNumbers, result.answers);
    result.correctCount = g.correctCount;
    result.correctPercent = g.correctPercent;
    result.grade = g.grade;
    result.day = m_today();
    result.time = QTime::currentTime();
    m_pending.insert(result.ticket, Pending{i, t.socket, taken->ownTest, result.admission.studentId,
                                            result.admission.examId, result.day});
    ++t.resultsQueued;
    ResultStore::Write usedUp = m_admissions.usedUp(result.admission.studentId, result.admission.examId);
    m_store.store(std::move(result), std::move(usedUp));
}

bool ResultDesk::seenBefore(int i, const TestResult &r, QByteArrayView payload)
{
    // A result sent again after it was stored (its connection dropped
    // before the terminal learnt it had arrived) is simply dropped.
    if (waiting(r.studentId, r.examId, QDate())
        || AdmissionQueries::resultStored(m_db, r.studentId, r.examId, underscoreList(r.questionNumbers),
                                          underscoreList(r.answers)))
        return true;
    // So is a refused one sent again: it is in the file once.
    const QByteArray seen = m_places.at(i).peer.toString().toLatin1() + '/' + payload.toByteArray();
    if (m_refusedSeen.contains(seen))
        return true;
    if (m_refusedSeen.size() >= kRememberedRefusals)
        m_refusedSeen.clear();
    m_refusedSeen.insert(seen);
    return false;
}

void ResultDesk::refuse(int i, const TestResult &r, QByteArrayView payload)
{
    if (!wellFormed(r) || seenBefore(i, r, payload))
        return;
    const auto student = AdmissionQueries::findStudent(m_db, r.studentId);
    const QString who = student ? student->name : QStringLiteral("код %1").arg(r.studentId);
    const QString why = m_admissions.refusalReason(i, r);
    const QString computer = m_places.at(i).peer.toString();
    const quint64 ticket = ++m_nextTicket;
    m_refusals.insert(ticket, QStringLiteral("Результат студента %1 не принят (%2)").arg(who, why));
    m_store.keepRefused(ticket, computer, refusedEntry(computer, why, who, r, payload));
}

void ResultDesk::refusalKept(const StoreOutcome &o)
{
    // The examiner is told what became of the entry, as it was.
    emit resultRefused(m_refusals.take(o.ticket) + entryFate(o), o.entry == RefusedEntry::Written);
}

void ResultDesk::stored(const std::vector<StoreOutcome> &outcomes)
{
    for (const StoreOutcome &o : outcomes) {
        if (o.refusal) {
            refusalKept(o);
            continue;
        }
        const Pending p = m_pending.take(o.ticket);
        if (!o.rowOk && o.fileOk)
            m_unstoredFiles.insert(o.number);
        TerminalPlaces::Terminal &t = m_places.at(p.terminal);
        if (p.socket && t.socket == p.socket) {
            --t.resultsQueued;
            // Requests that came behind the result waited for our store,
            // not for their sender: that wait is no stall of the peer's.
            if (t.unfinishedSince >= 0)
                t.unfinishedSince = m_places.now();
            if (p.endsOwnTest)
                m_places.show(p.terminal, TerminalPlaces::State::Idle);
            emit answered(p.terminal);
        }
        if (!o.failure.isEmpty())
            emit storeFailed(o.failure);
    }
}
