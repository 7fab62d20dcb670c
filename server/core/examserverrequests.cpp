// The exam server's answers to the requests of the terminal protocol; its
// connections and places are in examserver.cpp.
#include "server/core/examserver.h"

#include "server/core/resultstore.h"
#include "server/core/servercontext.h"
#include "common/grading.h"
#include "platform/core/valuetext.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QScopeGuard>
#include <QTcpSocket>

namespace {

// Bytes taken from a socket at a time. With the longest request (223 bytes)
// this bounds what a connection keeps of its own, whatever the peer sends.
constexpr qint64 kReadChunk = 16 * 1024;
// Replies waiting to go out: a peer that sends requests but does not read
// its replies is not served further until it has read them.
constexpr qint64 kWriteBacklog = 1024 * 1024;
// How long one connection's requests may hold the serving loop in one go
// before the others get their turn.
constexpr auto kTurnLimit = std::chrono::milliseconds(2);
// Result files are numbered like a 16-bit counter: after this many results
// in one run the numbers start again at 1, as they do in a new run.
constexpr int kMaxResultNumber = 32767;
// How long after the exam's own time a result is still taken from a
// computer whose connection dropped during the test: time to get the
// network back after the clock has run out.
constexpr int kLateResultMinutes = 15;
// Refused results remembered so that one sent again is not kept twice; a
// computer sending ever new ones cannot make the memory grow beyond this.
constexpr qsizetype kRememberedRefusals = 4096;

// Positions 1..count kept, the rest 0: what a request or a result carries
// beyond its test's question count means nothing.
std::array<qint16, 51> firstPositions(const std::array<qint16, 51> &values, int count)
{
    std::array<qint16, 51> out{};
    for (int k = 1; k <= count; ++k)
        out[k] = values[k];
    return out;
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

} // namespace

void ExamServer::takeRequests(int i)
{
    Terminal &t = m_terminals[i];
    if (t.takingRequests)
        return;
    const QPointer<QTcpSocket> s = t.socket;
    t.takingRequests = true;
    const auto done = qScopeGuard([&t, s] {
        if (t.socket == s)
            t.takingRequests = false;
    });
    const QDeadlineTimer turn(kTurnLimit);
    while (s && t.socket == s && s->state() == QAbstractSocket::ConnectedState) {
        // A result of this connection not stored yet is answered for first:
        // storing it brings us back.
        if (t.resultsQueued > 0)
            return;
        if (s->bytesToWrite() >= kWriteBacklog)
            return; // bytesWritten brings us back
        if (t.sender)
            return; // its last document brings us back
        if (turn.hasExpired()) {
            // The other computers are served before this one goes on.
            takeRequestsLater(i);
            return;
        }
        using Kind = Protocol::RequestFrame::Kind;
        const Protocol::RequestFrame f = Protocol::nextRequest(t.buffer);
        if (f.kind == Kind::Incomplete) {
            if (s->bytesAvailable() <= 0)
                return;
            t.buffer += s->read(kReadChunk);
            if (t.unfinishedSince < 0)
                t.unfinishedSince = now();
            continue;
        }
        const QByteArray request = t.buffer.first(f.length);
        t.buffer.remove(0, f.length);
        if (f.kind == Kind::Junk)
            continue; // data that is no request gets no reply
        t.spokeAt = now();
        ++t.requestsTaken;
        t.unfinishedSince = t.buffer.isEmpty() ? -1 : t.spokeAt;
        if (!exams().running) {
            // No result is lost for want of an open exam: it is taken
            // against the admissions kept, as it would be during one. The
            // reply stays "Nonnet": the classroom program keeps the result
            // and sends it again after the next list, and the copy is then
            // dropped.
            if (f.kind == Kind::Result)
                storeResult(i, request);
            if (t.socket == s)
                s->write(Protocol::Nonnet.data(), Protocol::Nonnet.size());
            continue;
        }
        switch (f.kind) {
        case Kind::Inform:
            s->write(m_files.informReply(exams(), &t.listed));
            break;
        case Kind::Files:
            serveFiles(i, request);
            break;
        case Kind::Result:
            storeResult(i, request);
            break;
        default:
            break;
        }
        // A reply of many documents goes out as far as the system takes it
        // now, not one document per turn of the event loop.
        if (t.socket == s) {
            s->flush();
            sendDocuments(i);
        }
    }
}

void ExamServer::sendDocuments(int i)
{
    Terminal &t = m_terminals[i];
    if (!t.sender)
        return;
    switch (t.sender->push()) {
    case DocumentSender::Progress::Waiting:
        return;
    case DocumentSender::Progress::Done:
        t.sender.reset();
        takeRequests(i);
        return;
    case DocumentSender::Progress::Failed:
        // The sender stays and holds the requests back until the place is
        // freed, which is not done from inside the socket's own calls.
        later(i, &ExamServer::closeTerminal);
        return;
    }
}

void ExamServer::serveFiles(int i, QByteArrayView request)
{
    Terminal &t = m_terminals[i];
    QTcpSocket *s = t.socket;
    auto refuse = [s] { s->write(Protocol::Nonnet.data(), Protocol::Nonnet.size()); };
    const auto req = QuestionRequest::decode(request.sliced(Protocol::Files.size()));
    if (!req)
        return refuse();

    // Only an exam open in a slot, for a student on that slot's list, as the
    // terminal was last told of that slot: an exam open for several groups
    // is served for each group from its own slot.
    const ExamSession::Snapshot &open = exams();
    int n = -1;
    for (int k = 0; k < ExamSession::SlotCount && n < 0; ++k) {
        const ExamSlot &slot = open.examSlots[k];
        if (!slot.isOpen() || slot.examId != req->examId)
            continue;
        const auto files = m_files.slotFiles(k, slot);
        if (files && files->holds(req->studentId) && t.listed.value(k) == files->info)
            n = k;
    }
    if (n < 0)
        return refuse();
    const ExamSlot slot = open.examSlots[n];
    if (slot.questionCount < 1 || slot.questionCount > 50 || slot.fileCount < 1 || slot.fileCount > ExamSlot::MaxFiles)
        return refuse();

    // The questions drawn: each one of the folder's documents, none twice.
    std::array<bool, ExamSlot::MaxFiles + 1> drawn{};
    for (int k = 1; k <= slot.questionCount; ++k) {
        const int q = req->questionNumbers[k];
        if (q < 1 || q > slot.fileCount || drawn[q])
            return refuse();
        drawn[q] = true;
    }

    const auto scale = m_files.gradeScale();
    const auto student = AdmissionRules::findStudent(m_db, req->studentId);
    if (!scale || !student || !AdmissionRules::examExists(m_db, req->examId))
        return refuse();

    bool admitted = true;
    if (m_context.noRetakeSameDay()) {
        const auto tested = AdmissionRules::testedOn(m_db, req->studentId, req->examId, m_context.today());
        if (!tested)
            return refuse();
        // A result taken a moment ago and not stored yet counts as well.
        admitted = !*tested && !resultWaiting(req->studentId, req->examId, m_context.today());
    }

    const auto docs = m_files.documents(n, slot, req->questionNumbers);
    if (!docs)
        return refuse();
    const char head[2] = {admitted ? '1' : '0', QString::number(student->status).at(0).toLatin1()};
    s->write(head, 2);
    t.sender = std::make_unique<DocumentSender>(s, std::move(*docs), m_sendingThreads, [this, i, socket = QPointer<QTcpSocket>(s)] {
        if (socket && m_terminals[i].socket == socket)
            sendDocuments(i);
    });

    if (!admitted) {
        t.admission.reset();
        emit terminalChanged(i, TerminalState::Idle, QString());
        return;
    }
    Admission a;
    a.studentId = req->studentId;
    a.examId = req->examId;
    a.studentName = student->name;
    a.examName = valuetext::trimBlanks(slot.examName);
    a.slot = slot;
    a.scale = *GradeScale::decode(*scale);
    a.questionNumbers = firstPositions(req->questionNumbers, slot.questionCount);
    a.terminal = t.peer;
    a.resultDueMs = wallClock() + (std::max<int>(slot.testMinutes, 0) + kLateResultMinutes) * m_examMinute.count();
    // A new admission of the student to the exam replaces any earlier one,
    // whether its connection dropped or is still held: only one result of
    // his is taken, and asking for the same student again holds no place.
    m_awaitedResults.remove(awaitedKey(a.studentId, a.examId));
    for (int j = 1; j <= MaxTerminals; ++j) {
        Terminal &other = m_terminals[j];
        if (j != i && other.admission && other.admission->studentId == a.studentId
            && other.admission->examId == a.examId) {
            other.admission.reset();
            emit terminalChanged(j, TerminalState::Idle, QString());
        }
    }
    m_store->saveAdmission(a);
    const QString tooltip = a.studentName + QStringLiteral(" - ") + a.examName;
    t.admission = std::move(a);
    t.admittedAt = t.spokeAt;
    emit terminalChanged(i, TerminalState::Testing, tooltip);
}

int ExamServer::nextResultNumber()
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

std::optional<Admission> ExamServer::takeAdmissionElsewhere(int i, const TestResult &r)
{
    const Terminal &t = m_terminals[i];
    const qint64 nowMs = wallClock();
    const auto it = m_awaitedResults.find(awaitedKey(r.studentId, r.examId));
    if (it != m_awaitedResults.end() && !it->expired(nowMs) && it->terminal == t.peer && it->accepts(r)) {
        Admission a = std::move(*it);
        m_awaitedResults.erase(it);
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
    for (int j = 1; j <= MaxTerminals; ++j) {
        Terminal &other = m_terminals[j];
        if (j == i || !m_terminalUsed[j] || !other.admission || other.admission->expired(nowMs)
            || other.admission->terminal != t.peer || !other.admission->accepts(r) || other.spokeAt != other.admittedAt
            || t.acceptedAt < other.admittedAt)
            continue;
        Admission a = *std::exchange(other.admission, std::nullopt);
        emit terminalChanged(j, TerminalState::Idle, QString());
        return a;
    }
    return std::nullopt;
}

bool ExamServer::resultWaiting(qint32 studentId, qint32 examId, const QDate &day) const
{
    return std::any_of(m_pending.begin(), m_pending.end(), [&](const Pending &p) {
        return p.studentId == studentId && p.examId == examId && (!day.isValid() || p.day == day);
    });
}

void ExamServer::storeResult(int i, QByteArrayView request)
{
    Terminal &t = m_terminals[i];
    const QByteArrayView payload = request.sliced(Protocol::Result.size());
    const auto r = TestResult::decode(payload);
    if (!r)
        return;
    // Only the result of the test this connection's student was let into,
    // or of a test whose connection dropped on the computer it was taken on,
    // once, with what a testing program can send. The protocol has no reply
    // to a result.
    const bool onThisConnection = t.admission && t.admission->accepts(*r);
    std::optional<Admission> taken =
        onThisConnection ? std::exchange(t.admission, std::nullopt) : takeAdmissionElsewhere(i, *r);
    if (!taken)
        return refuseResult(i, *r, payload);

    // The figures that arrived are not trusted: the grade is worked out again
    // from the answers, the slot's keys and the scale of the admission.
    TakenResult result;
    result.ticket = ++m_nextTicket;
    result.number = nextResultNumber();
    result.admission = std::move(*taken);
    result.payload = payload.toByteArray();
    result.answers = firstPositions(r->answers, result.admission.slot.questionCount);
    const Grading::Outcome g = Grading::gradeTest(result.admission.slot, result.admission.scale,
                                                  result.admission.questionNumbers, result.answers);
    result.correctCount = g.correctCount;
    result.correctPercent = g.correctPercent;
    result.grade = g.grade;
    result.day = m_context.today();
    result.time = QTime::currentTime();
    m_pending.insert(result.ticket, Pending{i, t.socket, onThisConnection, result.admission.studentId,
                                            result.admission.examId, result.day});
    ++t.resultsQueued;
    m_store->store(std::move(result));
}

QString ExamServer::refusalReason(int i, const TestResult &r)
{
    const Terminal &t = m_terminals[i];
    // The student's admission to the exam, wherever it is held.
    const Admission *a = nullptr;
    for (int j = 1; j <= MaxTerminals && !a; ++j) {
        const auto &held = m_terminals[j].admission;
        if (m_terminalUsed[j] && held && held->studentId == r.studentId && held->examId == r.examId)
            a = &*held;
    }
    const auto awaited = m_awaitedResults.constFind(awaitedKey(r.studentId, r.examId));
    if (!a && awaited != m_awaitedResults.constEnd())
        a = &*awaited;
    if (!a) {
        const auto tested = AdmissionRules::testedOn(m_db, r.studentId, r.examId, m_context.today());
        return tested && *tested ? QStringLiteral("результат студента по этому экзамену уже принят, а к новому "
                                                  "тестированию он не допускался")
                                 : QStringLiteral("студент не был допущен к этому тестированию");
    }
    if (!a->accepts(r))
        return QStringLiteral("результат не соответствует тесту, выданному студенту");
    if (a->expired(wallClock()))
        return QStringLiteral("время экзамена и запас на передачу истекли");
    if (a->terminal != t.peer)
        return QStringLiteral("результат пришел не с того компьютера, на котором студент был допущен (%1)")
            .arg(a->terminal.toString());
    return QStringLiteral("тестирование студента еще идет на другом подключении этого компьютера");
}

void ExamServer::refuseResult(int i, const TestResult &r, QByteArrayView payload)
{
    // A result sent again after it was stored (its connection dropped
    // before the terminal learnt it had arrived) is simply dropped.
    const QString questions = underscoreList(r.questionNumbers);
    const QString answers = underscoreList(r.answers);
    if (!wellFormed(r) || resultWaiting(r.studentId, r.examId, QDate())
        || AdmissionRules::resultStored(m_db, r.studentId, r.examId, questions, answers))
        return;
    // So is a refused one sent again: it is in the file once.
    const QByteArray seen = m_terminals[i].peer.toString().toLatin1() + '/' + payload.toByteArray();
    if (m_refusedSeen.contains(seen))
        return;
    if (m_refusedSeen.size() >= kRememberedRefusals)
        m_refusedSeen.clear();
    m_refusedSeen.insert(seen);
    const auto student = AdmissionRules::findStudent(m_db, r.studentId);
    const QString who = student ? student->name : QStringLiteral("код %1").arg(r.studentId);
    const QString why = refusalReason(i, r);
    // The examiner judges the result by what the terminal sent, its grade
    // included, and enters it by hand.
    const QString entry =
        QStringLiteral("%1  компьютер %2\r\nРезультат не принят: %3.\r\n"
                       "Студент: %4 (код %5). Экзамен: код %6. По данным компьютера: правильных ответов %7 (%8 %), "
                       "оценка %9.\r\nВопросы: %10\r\nОтветы: %11\r\nЗапись результата: %12\r\n\r\n")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")),
                 m_terminals[i].peer.toString(), why, who, QString::number(r.studentId), QString::number(r.examId),
                 QString::number(r.correctCount), QString::number(r.correctPercent), QString::number(r.grade))
            .arg(questions, answers, QString::fromLatin1(payload.toByteArray().toHex()));
    const quint64 ticket = ++m_nextTicket;
    m_refusals.insert(ticket, QStringLiteral("Результат студента %1 не принят (%2)").arg(who, why));
    m_store->keepRefused(ticket, m_terminals[i].peer.toString(), entry);
}

void ExamServer::refusalKept(const StoreOutcome &o)
{
    // The examiner is told what became of the entry, as it was.
    const QString file = QDir::toNativeSeparators(ResultStore::refusedFile());
    QString told = m_refusals.take(o.ticket);
    switch (o.entry) {
    case RefusedEntry::Written:
        told += QStringLiteral(" и записан в файл %1").arg(file);
        break;
    case RefusedEntry::FileFull:
        told += QStringLiteral(" и не записан: файл %1 заполнен (%2 МБ)")
                    .arg(file, QString::number(ResultStore::RefusedFileLimit / (1024 * 1024)));
        break;
    case RefusedEntry::FileUnwritable:
        told += QStringLiteral(" и не записан: не удается записать файл %1 (%2)").arg(file, o.failure);
        break;
    case RefusedEntry::ComputerShareUsed:
        told += QStringLiteral(" и не записан в файл %1: с этого компьютера в нем записано уже слишком много "
                               "непринятых результатов")
                    .arg(file);
        break;
    }
    emit resultRefused(told, o.entry == RefusedEntry::Written);
}

void ExamServer::stored(const std::vector<StoreOutcome> &outcomes)
{
    for (const StoreOutcome &o : outcomes) {
        if (o.refusal) {
            refusalKept(o);
            continue;
        }
        const Pending p = m_pending.take(o.ticket);
        if (!o.rowOk && o.fileOk)
            m_unstoredFiles.insert(o.number);
        Terminal &t = m_terminals[p.terminal];
        if (p.socket && t.socket == p.socket) {
            --t.resultsQueued;
            // Requests that came behind the result waited for our store,
            // not for their sender: that wait is no stall of the peer's.
            if (t.unfinishedSince >= 0)
                t.unfinishedSince = now();
            if (p.endsOwnTest)
                emit terminalChanged(p.terminal, TerminalState::Idle, QString());
            takeRequestsLater(p.terminal);
        }
        if (!o.failure.isEmpty())
            emit storeFailed(o.failure);
    }
}
