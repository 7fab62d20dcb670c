#include "server/examday/resultdesk.h"

#include "server/examday/admissionqueries.h"
#include "server/examday/admissions.h"
#include "server/examday/terminalplaces.h"
#include "server/core/resultanalysis.h"
#include "common/grading.h"

#include <QDateTime>
#include <QDir>
#include <QStringList>
#include <QTcpSocket>
#include <algorithm>

namespace {

// Result files are numbered like a 16-bit counter: after this many results
// in one run the numbers start again at 1, as they do in a new run.
constexpr int kMaxResultNumber = 32767;
// Refused results remembered so that one sent again is not kept twice; a
// computer sending ever new ones cannot make the memory grow beyond this.
constexpr qsizetype kRememberedRefusals = 4096;

void remember(QSet<QByteArray> &seen, const QByteArray &key)
{
    if (seen.size() >= kRememberedRefusals)
        seen.clear();
    seen.insert(key);
}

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

// What the examiner is told of a refused result that could not be written.
const QString kSentAgain = QStringLiteral(".\r\nКомпьютер студента сохранил результат и будет отправлять его снова; "
                                          "он будет записан в файл, как только это станет возможно");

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

void ResultDesk::take(int i, QByteArrayView request, bool toldNotTaken)
{
    TerminalPlaces::Terminal &t = m_places.at(i);
    const QByteArrayView payload = request.sliced(Protocol::Result.size());
    const auto r = TestResult::decode(payload);
    if (!r)
        return;
    // With what a testing program can send.
    std::optional<Admissions::Taken> taken = m_admissions.take(i, *r);
    if (!taken)
        return refuse(i, *r, payload, toldNotTaken);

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

bool ResultDesk::storedBefore(const TestResult &r)
{
    return waiting(r.studentId, r.examId, QDate())
        || AdmissionQueries::resultStored(m_db, r.studentId, r.examId, underscoreList(r.questionNumbers),
                                          underscoreList(r.answers));
}

QString ResultDesk::figures(const QString &who, const TestResult &r)
{
    // As the terminal sent them: the examiner judges and enters the grade.
    const auto exam = AdmissionQueries::findExamName(m_db, r.examId);
    QStringList answers;
    for (int k = 1; k <= 50 && r.questionNumbers[k] > 0; ++k) {
        const QString letter = answerLetter(r.answers[k]).trimmed();
        answers << QStringLiteral("%1 - %2").arg(QString::number(r.questionNumbers[k]),
                                                 letter.isEmpty() ? QStringLiteral("нет ответа") : letter);
    }
    return QStringLiteral("\r\nСтудент: %1 (код %2). Экзамен: %3 (код %4).\r\nПо данным компьютера: правильных "
                          "ответов %5 из %6 (%7 %), оценка %8.\r\nОтветы (вопрос - ответ): %9.")
        .arg(who, QString::number(r.studentId), exam ? *exam : QStringLiteral("нет в базе данных"),
             QString::number(r.examId), QString::number(r.correctCount), QString::number(answers.size()),
             QString::number(r.correctPercent), QString::number(r.grade),
             answers.isEmpty() ? QStringLiteral("нет") : answers.join(QStringLiteral(", ")));
}

void ResultDesk::refuse(int i, const TestResult &r, QByteArrayView payload, bool toldNotTaken)
{
    if (!wellFormed(r) || storedBefore(r))
        return;
    TerminalPlaces::Terminal &t = m_places.at(i);
    const QString computer = t.peer.toString();
    const QByteArray key = computer.toLatin1() + '/' + payload.toByteArray();
    // A refused result sent again is in the file once.
    if (m_refusedWritten.contains(key))
        return;
    // The same result from this computer is being written: this copy is not
    // taken, and the classroom program sends it again.
    if (std::any_of(m_refusals.cbegin(), m_refusals.cend(), [&](const Refusal &f) { return f.key == key; })) {
        if (!toldNotTaken)
            Protocol::refuse(t.socket);
        return;
    }
    const auto student = AdmissionQueries::findStudent(m_db, r.studentId);
    const QString who = student ? student->name : QStringLiteral("код %1").arg(r.studentId);
    const QString why = m_admissions.refusalReason(i, r);
    const quint64 ticket = ++m_nextTicket;
    m_refusals.insert(ticket, Refusal{i, t.socket, key, toldNotTaken,
                                      QStringLiteral("Результат студента %1 не принят (%2)").arg(who, why),
                                      figures(who, r)});
    // The connection waits for the entry: whether the result was taken is
    // known only once it is written or not.
    ++t.resultsQueued;
    m_store.keepRefused(ticket, computer, refusedEntry(computer, why, who, r, payload));
}

void ResultDesk::resume(int terminal, const QPointer<QTcpSocket> &socket, const std::function<void()> &first)
{
    TerminalPlaces::Terminal &t = m_places.at(terminal);
    if (!socket || t.socket != socket)
        return;
    first();
    --t.resultsQueued;
    // Requests that came behind the result waited for our store, not for
    // their sender: that wait is no stall of the peer's.
    if (t.unfinishedSince >= 0)
        t.unfinishedSince = m_places.now();
    emit answered(terminal);
}

void ResultDesk::refusalKept(const StoreOutcome &o)
{
    const Refusal f = m_refusals.take(o.ticket);
    const bool written = o.entry == RefusedEntry::Written;
    // A result neither stored nor written is not taken: told so, the
    // classroom program keeps it and sends it again.
    resume(f.terminal, f.socket, [&] {
        if (!written && !f.toldNotTaken)
            Protocol::refuse(f.socket);
    });
    if (written) {
        remember(m_refusedWritten, f.key);
        m_refusedUnwritten.remove(f.key);
    } else if (m_refusedUnwritten.contains(f.key)) {
        return; // the examiner has been told of this one
    } else {
        remember(m_refusedUnwritten, f.key);
    }
    // The examiner is told what became of the entry, as it was.
    emit resultRefused(f.head + entryFate(o) + (written ? QStringLiteral(".") : kSentAgain) + f.figures, written);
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
        resume(p.terminal, p.socket, [&] {
            if (p.endsOwnTest)
                m_places.show(p.terminal, TerminalPlaces::State::Idle);
        });
        if (!o.failure.isEmpty())
            emit storeFailed(o.failure);
    }
}
