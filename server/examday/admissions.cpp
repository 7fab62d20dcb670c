#include "server/examday/admissions.h"

#include "server/examday/admissionqueries.h"
#include "server/examday/documentcache.h"
#include "server/examday/terminalplaces.h"
#include "platform/core/valuetext.h"

#include <QSet>
#include <algorithm>

namespace {

// How long after the exam's own time a result is still taken from a
// computer whose connection dropped during the test: time to get the
// network back after the clock has run out.
constexpr int kLateResultMinutes = 15;
// How long an admission whose time has run out is kept across a restart,
// so that a result that comes late is told as late.
constexpr qint64 kOverdueKeptMs = 24 * 3600 * 1000;

// The questions drawn: each one of the slot's documents, none twice.
bool drawnFrom(const ExamSlot &slot, const std::array<qint16, 51> &numbers)
{
    if (slot.questionCount < 1 || slot.questionCount > 50 || slot.fileCount < 1 || slot.fileCount > ExamSlot::MaxFiles)
        return false;
    std::array<bool, ExamSlot::MaxFiles + 1> drawn{};
    for (int k = 1; k <= slot.questionCount; ++k) {
        const int q = numbers[k];
        if (q < 1 || q > slot.fileCount || drawn[q])
            return false;
        drawn[q] = true;
    }
    return true;
}

} // namespace

Admissions::Admissions(const SharedOption &noRetakeSameDay, const DayClock &today, TerminalPlaces &places,
                       DocumentCache &files, ResultStore &store, QSqlDatabase db)
    : m_noRetakeSameDay(noRetakeSameDay)
    , m_today(today)
    , m_places(places)
    , m_files(files)
    , m_store(store)
    , m_db(std::move(db))
{
    // The tests let in before a restart whose time is not over: their
    // results are taken when the classroom computers send them again. Those
    // whose time ran out within a day are kept too, taking no result: one that
    // comes late is refused for being late, not as never let in.
    QString why;
    AdmissionQueries::ensureTable(m_db, &why);
    for (const Admission &a : AdmissionQueries::loadRecent(m_db, Admission::clock(), kOverdueKeptMs))
        m_awaited.insert(key(a.studentId, a.examId), a);
}

qint64 Admissions::key(qint32 studentId, qint32 examId)
{
    return (qint64(studentId) << 32) | quint32(examId);
}

int Admissions::servingSlot(int i, const QuestionRequest &request, const ExamSession::Snapshot &open)
{
    // Only an exam open in a slot, for a student on that slot's list, as the
    // terminal was last told of that slot: an exam open for several groups
    // is served for each group from its own slot.
    const TerminalPlaces::Terminal &t = m_places.at(i);
    for (int k = 0; k < ExamSession::SlotCount; ++k) {
        const ExamSlot &slot = open.examSlots[k];
        if (!slot.isOpen() || slot.examId != request.examId)
            continue;
        const auto files = m_files.slotFiles(k, slot);
        if (files && files->holds(request.studentId) && t.listed.value(k) == files->info)
            return k;
    }
    return -1;
}

std::optional<bool> Admissions::mayTestToday(qint32 studentId, qint32 examId)
{
    if (!m_noRetakeSameDay)
        return true;
    const QDate today = m_today();
    const auto tested = AdmissionQueries::testedOn(m_db, studentId, examId, today);
    if (!tested)
        return std::nullopt;
    // A result taken a moment ago and not stored yet counts as well.
    return !*tested && !(resultWaiting && resultWaiting(studentId, examId, today));
}

std::optional<Admissions::Entry> Admissions::consider(int i, const QuestionRequest &request,
                                                      const ExamSession::Snapshot &open)
{
    const int n = servingSlot(i, request, open);
    if (n < 0 || !drawnFrom(open.examSlots[n], request.questionNumbers))
        return std::nullopt;
    const auto scale = m_files.gradeScale();
    const auto student = AdmissionQueries::findStudent(m_db, request.studentId);
    if (!scale || !student || !AdmissionQueries::examExists(m_db, request.examId))
        return std::nullopt;
    const auto admitted = mayTestToday(request.studentId, request.examId);
    if (!admitted)
        return std::nullopt;
    return Entry{n, open.examSlots[n], student->name, student->status, *scale, *admitted};
}

void Admissions::admit(int i, const QuestionRequest &request, const Entry &entry, std::function<void()> kept)
{
    TerminalPlaces::Terminal &t = m_places.at(i);
    Admission a;
    a.studentId = request.studentId;
    a.examId = request.examId;
    a.studentName = entry.studentName;
    a.examName = valuetext::trimBlanks(entry.slot.examName);
    a.slot = entry.slot;
    a.scale = *GradeScale::decode(entry.scale);
    a.questionNumbers = Admission::firstPositions(request.questionNumbers, entry.slot.questionCount);
    a.terminal = t.peer;
    a.resultDueMs = Admission::clock()
        + (std::max<int>(entry.slot.testMinutes, 0) + kLateResultMinutes) * m_examMinute.count();
    // A new admission of the student to the exam replaces any earlier one,
    // whether its connection dropped or is still held: only one result of
    // his is taken, and asking for the same student again holds no place.
    m_awaited.remove(key(a.studentId, a.examId));
    for (int j = 1; j <= TerminalPlaces::Count; ++j) {
        std::optional<Admission> &other = m_places.at(j).admission;
        if (j != i && other && other->studentId == a.studentId && other->examId == a.examId) {
            other.reset();
            m_places.show(j, TerminalPlaces::State::Idle);
        }
    }
    m_store.keepAdmission(a, std::move(kept));
    const QString tooltip = a.studentName + QStringLiteral(" - ") + a.examName;
    t.admission = std::move(a);
    t.admittedAt = t.spokeAt;
    m_places.show(i, TerminalPlaces::State::Testing, tooltip);
}

void Admissions::turnAway(int i)
{
    m_places.at(i).admission.reset();
    m_places.show(i, TerminalPlaces::State::Idle);
}

std::optional<Admissions::Taken> Admissions::take(int i, const TestResult &r)
{
    // Only the result of the test this connection's student was let into,
    // or of a test whose connection dropped on the computer it was taken on,
    // once.
    std::optional<Admission> &held = m_places.at(i).admission;
    if (held && held->accepts(r))
        return Taken{*std::exchange(held, std::nullopt), true};
    if (std::optional<Admission> a = takeElsewhere(i, r))
        return Taken{std::move(*a), false};
    return std::nullopt;
}

std::optional<Admission> Admissions::takeElsewhere(int i, const TestResult &r)
{
    const TerminalPlaces::Terminal &t = m_places.at(i);
    const qint64 nowMs = Admission::clock();
    const auto it = m_awaited.find(key(r.studentId, r.examId));
    if (it != m_awaited.end() && !it->expired(nowMs) && it->terminal == t.peer && it->accepts(r)) {
        Admission a = std::move(*it);
        m_awaited.erase(it);
        return a;
    }
    // The computer's old connection may still be open on this side: a
    // cable pulled and plugged back leaves it silent until keep-alive gives
    // it up. A classroom program that connects again sends the result it
    // kept before anything else; that result, for exactly the admission of
    // an older connection of the same computer that has asked for nothing
    // since, ends the old connection's hold on the test and is taken here,
    // once. A program that asked for the list first is not resending.
    if (t.requestsTaken != 1)
        return std::nullopt;
    for (int j = 1; j <= TerminalPlaces::Count; ++j) {
        TerminalPlaces::Terminal &other = m_places.at(j);
        if (j == i || !m_places.used(j) || !other.admission || other.admission->expired(nowMs)
            || other.admission->terminal != t.peer || !other.admission->accepts(r) || other.spokeAt != other.admittedAt
            || t.acceptedAt < other.admittedAt)
            continue;
        Admission a = *std::exchange(other.admission, std::nullopt);
        m_places.show(j, TerminalPlaces::State::Idle);
        return a;
    }
    return std::nullopt;
}

const Admission *Admissions::find(qint32 studentId, qint32 examId) const
{
    for (int j = 1; j <= TerminalPlaces::Count; ++j) {
        const auto &held = m_places.at(j).admission;
        if (m_places.used(j) && held && held->studentId == studentId && held->examId == examId)
            return &*held;
    }
    const auto awaited = m_awaited.constFind(key(studentId, examId));
    return awaited != m_awaited.constEnd() ? &*awaited : nullptr;
}

QString Admissions::refusalReason(int i, const TestResult &r)
{
    const Admission *a = find(r.studentId, r.examId);
    if (!a) {
        const auto tested = AdmissionQueries::testedOn(m_db, r.studentId, r.examId, m_today());
        return tested && *tested ? QStringLiteral("результат студента по этому экзамену уже принят, а к новому "
                                                  "тестированию он не допускался")
                                 : QStringLiteral("студент не был допущен к этому тестированию");
    }
    if (!a->accepts(r))
        return QStringLiteral("результат не соответствует тесту, выданному студенту");
    if (a->expired(Admission::clock()))
        return QStringLiteral("время экзамена и запас на передачу истекли");
    if (a->terminal != m_places.at(i).peer)
        return QStringLiteral("результат пришел не с того компьютера, на котором студент был допущен (%1)")
            .arg(a->terminal.toString());
    return QStringLiteral("тестирование студента еще идет на другом подключении этого компьютера");
}

ResultStore::Write Admissions::usedUp(qint32 studentId, qint32 examId) const
{
    return [studentId, examId](QSqlDatabase &db) {
        QString why;
        AdmissionQueries::forget(db, studentId, examId, &why);
    };
}

void Admissions::await(const Admission &a)
{
    m_awaited.insert(key(a.studentId, a.examId), a);
}

QList<Admissions::AwaitedTest> Admissions::awaitedTests() const
{
    // A student whose connection dropped is testing all the same: his
    // program goes on with the test and sends the result when it can.
    const qint64 nowMs = Admission::clock();
    QList<AwaitedTest> out;
    QSet<qint64> counted;
    const auto count = [&](const Admission &a) {
        if (!a.expired(nowMs) && !counted.contains(key(a.studentId, a.examId))) {
            counted.insert(key(a.studentId, a.examId));
            out << AwaitedTest{a.studentId, a.examId, a.studentName, a.examName};
        }
    };
    for (int i = 1; i <= TerminalPlaces::Count; ++i)
        if (m_places.used(i) && m_places.at(i).admission)
            count(*m_places.at(i).admission);
    for (const Admission &a : m_awaited)
        count(a);
    return out;
}
