/*
 * Stores test results, admissions and refused results on a thread of its own, which the store
 * moves itself to. Any thread hands in jobs under a lock. The first job put into an empty queue
 * schedules one flush on the store thread, and that flush takes every job handed in the meantime.
 * flush writes each result's "<k>.rez" file first. It then adds the result rows and the admissions
 * in one transaction and appends refused entries to a text file. The outcomes and any admission
 * callbacks are posted back to the receiver's thread. The refused file has a total size limit and
 * a share per computer, which are counted from the file itself.
 */
#include "server/examday/resultstore.h"

#include "server/core/databasefile.h"
#include "server/core/gradetypes.h"
#include "platform/core/binaryfile.h"
#include "platform/core/database.h"
#include "platform/core/valuetext.h"
#include "platform/core/workfolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <optional>

namespace {

// How an entry of the refused results' file begins and ends: its first line
// names the computer it came from, and an empty line closes it.
const QByteArray kComputerMark = QStringLiteral("  компьютер ").toUtf8();
// The empty line that closes an entry; countRefusedFile splits the file on it.
const QByteArray kEntryEnd = QByteArrayLiteral("\r\n\r\n");

// Where a result's file went, and why its file or its row could not be
// written.
struct Written
{
    QString file;
    QString fileWhy;
    QString dbWhy;
};

// Called only for an outcome whose file or row failed (see the loop near the end of flush); the
// three branches are "row failed, file kept", "file failed, row kept" and "both failed".
QString failureMessage(const TakenResult &r, const StoreOutcome &o, const Written &w)
{
    const QString &fileWhy = w.fileWhy;
    const QString &dbWhy = w.dbWhy;
    const QString what = QStringLiteral("Студент: %1. Экзамен: %2. Правильных ответов: %3 из %4 (%5 %), оценка: %6.")
                             .arg(r.admission.studentName, r.admission.examName, QString::number(r.correctCount),
                                  QString::number(r.admission.slot.questionCount), QString::number(r.correctPercent),
                                  QString::number(r.grade));
    const QString nativeFile = QDir::toNativeSeparators(w.file);
    if (!o.rowOk && o.fileOk)
        return QStringLiteral("Результат тестирования не записан в базу данных!\r\n") + what
            + QStringLiteral("\r\nРезультат сохранен в файле ") + nativeFile + QStringLiteral(".\r\nПричина: ") + dbWhy;
    // Reached only when the file failed, because the function is called for failures alone.
    if (o.rowOk)
        return QStringLiteral("Не удалось записать файл результата ") + nativeFile + QStringLiteral("!\r\n") + what
            + QStringLiteral("\r\nРезультат записан в базу данных.\r\nПричина: ") + fileWhy;
    return QStringLiteral("Результат тестирования не сохранен ни в базе данных, ни в файле ") + nativeFile
        + QStringLiteral("!\r\n") + what + QStringLiteral("\r\nЗапишите результат.\r\nПричина: ") + dbWhy
        + QStringLiteral("; ") + fileWhy;
}

// Writes the result's file "<k>.rez".
StoreOutcome writeFile(const TakenResult &r, Written &w)
{
    StoreOutcome o;
    o.ticket = r.ticket;
    o.number = r.number;
    // A negative number comes from a numbering that found every number taken. The "<k>.rez" name
    // only serves the message, and no file is written.
    if (o.number < 0) {
        w.file = WorkFolder::path(QStringLiteral("<k>.rez"));
        w.fileWhy = QStringLiteral("все номера файлов результатов заняты несохраненными результатами");
    } else {
        w.file = WorkFolder::path(QString::number(o.number) + QStringLiteral(".rez"));
        o.fileOk = binfile::writeAfresh(w.file, r.payload, &w.fileWhy);
    }
    return o;
}

// Adds the result's row to the grades.
bool insertRow(QSqlDatabase &db, const TakenResult &r, QString *why)
{
    // isOpen is checked first, so a closed database is never sent an insert.
    const bool stored = db.isOpen()
        && Db::insert(db, QStringLiteral("ocenki"),
                      {{QStringLiteral("student"), r.admission.studentId},
                       {QStringLiteral("ekzamen"), r.admission.examId},
                       {QStringLiteral("ocenka"), r.grade},
                       {QStringLiteral("tipoc"), GradeType::TestResult},
                       {QStringLiteral("kolpravotv"), r.correctCount},
                       {QStringLiteral("procpravotv"), r.correctPercent},
                       {QStringLiteral("datetest"), valuetext::isoDate(r.day)},
                       {QStringLiteral("timetest"), valuetext::formatTime(r.time)},
                       {QStringLiteral("otvety"), underscoreList(r.answers)},
                       {QStringLiteral("zadvop"), underscoreList(r.admission.questionNumbers)}},
                      why)
               .has_value();
    // For a closed database the reason is replaced by one the examiner can read.
    if (!db.isOpen())
        *why = QStringLiteral("база данных не открыта");
    return stored;
}

// The transaction could not be committed: none of its rows is stored.
void undoRows(QSqlDatabase &db, std::vector<StoreOutcome> &outcomes, std::vector<Written> &written)
{
    // The error is read before the rollback, so the reason reported is the commit's.
    const QString why = db.lastError().text();
    db.rollback();
    // The rollback discarded every row of the batch. Each row marked stored is unmarked, while
    // rows that failed keep their own reason.
    for (size_t k = 0; k < outcomes.size(); ++k)
        if (outcomes[k].rowOk) {
            outcomes[k].rowOk = false;
            written[k].dbWhy = why;
        }
}

} // namespace

// The thread has no parent because the store moves itself onto it; the destructor deletes it.
ResultStore::ResultStore()
    : m_thread(new QThread)
{
    static std::atomic<int> stores{0};
    // A counter per store keeps the connection names distinct, in the same way as the exam server
    // host's.
    m_connection = DatabaseFile::ConnectionName + QStringLiteral("-results-") + QString::number(++stores);
    m_thread->setObjectName(QStringLiteral("result store"));
    moveToThread(m_thread);
    m_thread->start();
}

ResultStore::~ResultStore()
{
    // Everything handed over is stored before the store goes; its
    // connection is closed on the thread that opened it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            flush();
            // m_db is dropped first so that no handle still holds the connection when it is
            // closed.
            m_db = QSqlDatabase();
            Db::close(m_connection);
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void ResultStore::setReceiver(QObject *receiver, std::function<void(const std::vector<StoreOutcome> &)> done)
{
    // The call blocks, so m_receiver and m_done are set on the store thread before any flush reads
    // them. As a QPointer, a receiver that has been destroyed gets nothing.
    QMetaObject::invokeMethod(
        this,
        [this, receiver = QPointer<QObject>(receiver), done = std::move(done)] {
            m_receiver = receiver;
            m_done = done;
        },
        Qt::BlockingQueuedConnection);
}

QString ResultStore::refusedFile()
{
    return WorkFolder::path(QStringLiteral("Непринятые результаты.txt"));
}

void ResultStore::hand(Job job)
{
    {
        const std::lock_guard held(m_handedLock);
        m_jobs.push_back(std::move(job));
        // For example, three hand calls in one turn: the first schedules a flush, the other two
        // join its batch.
        if (m_jobs.size() > 1)
            return; // the batch is called for already
    }
    // The batch is taken once the handing thread ends this turn of its
    // event loop: the admissions of computers that asked at once go to the
    // disk in one commit, and their replies wait for that one alone, not
    // first for a commit begun for the first of them. A thread not in its
    // event loop now hands its work over at once.
    const QPointer<ResultStore> store(this);
    const auto callForBatch = [store] {
        if (store)
            QMetaObject::invokeMethod(store, &ResultStore::flush, Qt::QueuedConnection);
    };
    // On the store thread itself, or where no event loop is running, the flush is queued at once
    // instead of waiting for the turn to end.
    if (QThread::currentThread() != m_thread && QThread::currentThread()->loopLevel() > 0)
        QTimer::singleShot(0, callForBatch);
    else
        callForBatch();
}

void ResultStore::store(TakenResult result, Write withRow)
{
    hand(Job{.kind = Job::Kind::Result, .result = std::move(result), .write = std::move(withRow)});
}

void ResultStore::keepAdmission(Admission admission, std::function<void()> written)
{
    // The admission travels in the result's admission field; no row is written for it, only the
    // admission save in flush.
    TakenResult r;
    r.admission = std::move(admission);
    hand(Job{.kind = Job::Kind::Admission, .result = std::move(r), .written = std::move(written)});
}

void ResultStore::keepRefused(quint64 ticket, const QString &computer, const QString &entry)
{
    hand(Job{.kind = Job::Kind::Refused, .ticket = ticket, .entry = entry, .computer = computer});
}

void ResultStore::countRefusedFile(qint64 size)
{
    // The counts per computer are rebuilt from scratch, since the file may no longer match what
    // was counted.
    m_refusedBytes.clear();
    m_refusedSize = size;
    QFile f(refusedFile());
    if (!f.open(QIODevice::ReadOnly))
        return;
    // An entry is counted for the computer its first line names.
    const QByteArray all = f.read(RefusedFileLimit + RefusedShare);
    for (qsizetype at = 0; at < all.size();) {
        const qsizetype end = all.indexOf(kEntryEnd, at);
        // A tail with no closing empty line counts as one entry running to the end of what was
        // read.
        const qsizetype next = end < 0 ? all.size() : end + kEntryEnd.size();
        const QByteArrayView entry = QByteArrayView(all).sliced(at, next - at);
        const qsizetype lineEnd = entry.indexOf(QByteArrayView("\r\n"));
        const QByteArrayView firstLine = lineEnd < 0 ? entry : entry.first(lineEnd);
        const qsizetype mark = firstLine.indexOf(kComputerMark);
        // The computer is the rest of the first line after the mark. An entry whose first line
        // lacks the mark is counted for no computer.
        if (mark >= 0)
            m_refusedBytes[QString::fromUtf8(firstLine.sliced(mark + kComputerMark.size()))] += entry.size();
        at = next;
    }
}

RefusedEntry ResultStore::writeRefused(const QString &computer, const QByteArray &entry, QString *why)
{
    const QFileInfo now(refusedFile());
    const qint64 size = now.exists() ? now.size() : 0;
    // The examiner may have emptied or edited the file since.
    if (size != m_refusedSize)
        countRefusedFile(size);
    // The limit for the whole file is checked before the computer's share, so a full file is
    // reported as full even for a computer that is under its share.
    if (size + entry.size() > RefusedFileLimit)
        return RefusedEntry::FileFull;
    if (m_refusedBytes.value(computer) + entry.size() > RefusedShare)
        return RefusedEntry::ComputerShareUsed;
    QFile f(refusedFile());
    if (!binfile::openToAppend(f, why))
        return RefusedEntry::FileUnwritable;
    // The write counts as whole only when every byte was written and flushed.
    const bool whole = f.write(entry) == entry.size() && f.flush();
    if (!whole)
        *why = f.errorString();
    m_refusedSize = f.size();
    f.close();
    if (!whole) {
        // A part written counts for the computer as well.
        countRefusedFile(QFileInfo(refusedFile()).size());
        return RefusedEntry::FileUnwritable;
    }
    // On success the entry's UTF-8 bytes are added without a rescan, and m_refusedSize already
    // matches the file.
    m_refusedBytes[computer] += entry.size();
    return RefusedEntry::Written;
}

void ResultStore::waitUntilDone()
{
    // This blocks the caller until every job handed in so far has been processed on the store
    // thread.
    QMetaObject::invokeMethod(this, &ResultStore::flush, Qt::BlockingQueuedConnection);
}

QSqlDatabase &ResultStore::database()
{
    // The connection is opened lazily on the store thread and is tried again on each use while it
    // is closed. On failure a closed database is returned, and insertRow reports it.
    if (!m_db.isOpen()) {
        QString why;
        if (const auto db = DatabaseFile::open(&why, m_connection))
            m_db = *db;
    }
    return m_db;
}

StoreOutcome ResultStore::keepRefusedEntry(const Job &job)
{
    StoreOutcome o;
    o.ticket = job.ticket;
    // The refusal flag lets the receiver tell this outcome apart from a result's.
    o.refusal = true;
    o.entry = writeRefused(job.computer, job.entry.toUtf8(), &o.failure);
    return o;
}

void ResultStore::flush()
{
    std::vector<Job> jobs;
    {
        const std::lock_guard held(m_handedLock);
        // The queue is swapped out under the lock, so hand can keep adding during this batch. The
        // next job then finds the queue empty and schedules another flush.
        jobs = std::exchange(m_jobs, {});
    }
    if (jobs.empty())
        return;

    // Each result goes to its file "<k>.rez" first, then all the rows in one
    // transaction.
    std::vector<const TakenResult *> results;
    std::vector<StoreOutcome> outcomes;
    std::vector<Written> written;
    for (const Job &job : jobs) {
        if (job.kind != Job::Kind::Result)
            continue;
        results.push_back(&job.result);
        written.emplace_back();
        outcomes.push_back(writeFile(job.result, written.back()));
    }

    std::vector<StoreOutcome> refusals;
    QSqlDatabase &db = database();
    // When no transaction can be begun, the rows are still inserted and the commit is skipped.
    const bool inTransaction = db.isOpen() && db.transaction();
    size_t n = 0;
    // Prepared for the batch's first admission, and its time taken then.
    std::optional<QSqlQuery> admissionSave;
    QString admittedAt;
    for (const Job &job : jobs) {
        switch (job.kind) {
        case Job::Kind::Result:
            // n follows the result jobs in the same order as the first loop, so outcomes[n] and
            // written[n] belong to this job.
            outcomes[n].rowOk = insertRow(db, job.result, &written[n].dbWhy);
            ++n;
            // The job's extra writing runs on the same connection, inside the same transaction.
            if (job.write)
                job.write(db);
            break;
        case Job::Kind::Refused:
            // Refused entries go to their file at once, and a failed commit does not undo them.
            refusals.push_back(keepRefusedEntry(job));
            break;
        case Job::Kind::Admission:
            // The save query is prepared once per batch, so every admission in the batch gets the
            // same time.
            if (!admissionSave) {
                admissionSave = AdmissionQueries::prepareSave(db);
                admittedAt = QDateTime::currentDateTime().toString(Qt::ISODate);
            }
            AdmissionQueries::save(*admissionSave, job.result.admission, admittedAt, nullptr);
            break;
        }
    }
    // The prepared query is released before the commit, so none is left open on the connection.
    admissionSave.reset();
    if (inTransaction && !db.commit())
        undoRows(db, outcomes, written);
    // Callbacks are posted after the commit, on the receiver's thread, and only while the receiver
    // still exists.
    for (const Job &job : jobs)
        if (job.written && m_receiver)
            QMetaObject::invokeMethod(m_receiver, job.written, Qt::QueuedConnection);

    for (size_t k = 0; k < outcomes.size(); ++k)
        if (!outcomes[k].fileOk || !outcomes[k].rowOk)
            outcomes[k].failure = failureMessage(*results[k], outcomes[k], written[k]);
    // Refusal outcomes follow the results' outcomes in the list the receiver gets.
    outcomes.insert(outcomes.end(), refusals.begin(), refusals.end());
    // The outcomes are copied into the lambda, so the receiver's thread gets its own copy after
    // this flush returns.
    if (!outcomes.empty() && m_receiver && m_done)
        QMetaObject::invokeMethod(m_receiver, [done = m_done, outcomes] { done(outcomes); }, Qt::QueuedConnection);
}
