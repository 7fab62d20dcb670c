/*
 * Stores finished tests from a thread of its own. Callers hand jobs through hand(), which queues
 * them on that thread and schedules one flush for however many arrive before it runs. flush()
 * writes each result to its numbered .rez file, then inserts all result rows and admission changes
 * in one database transaction, and appends refused entries to a size-capped text file. Finally it
 * posts the outcomes to the receiver set by setReceiver. The jobs, receiver and connection are
 * reached from other threads only through calls queued to the store's thread.
 */
#include "server/core/resultstore.h"

#include "server/core/databasefile.h"
#include "server/core/gradetypes.h"
#include "platform/core/binaryfile.h"
#include "platform/core/database.h"
#include "platform/core/valuetext.h"
#include "platform/core/workfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QThread>
#include <atomic>

namespace {

// How an entry of the refused results' file begins and ends: its first line
// names the computer it came from, and an empty line closes it.
const QByteArray kComputerMark = QStringLiteral("  компьютер ").toUtf8();
const QByteArray kEntryEnd = QByteArrayLiteral("\r\n\r\n");

// Called only when the file or the row failed; the three texts tell which one: row lost but file
// kept, file lost but row kept, or both lost with both reasons.
QString failureMessage(const TakenResult &r, const StoreOutcome &o, const QString &file, const QString &fileWhy,
                       const QString &dbWhy)
{
    const QString what = QStringLiteral("Студент: %1. Экзамен: %2. Правильных ответов: %3 из %4 (%5 %), оценка: %6.")
                             .arg(r.admission.studentName, r.admission.examName, QString::number(r.correctCount),
                                  QString::number(r.admission.slot.questionCount), QString::number(r.correctPercent),
                                  QString::number(r.grade));
    const QString nativeFile = QDir::toNativeSeparators(file);
    if (!o.rowOk && o.fileOk)
        return QStringLiteral("Результат тестирования не записан в базу данных!\r\n") + what
            + QStringLiteral("\r\nРезультат сохранен в файле ") + nativeFile + QStringLiteral(".\r\nПричина: ") + dbWhy;
    if (o.rowOk)
        return QStringLiteral("Не удалось записать файл результата ") + nativeFile + QStringLiteral("!\r\n") + what
            + QStringLiteral("\r\nРезультат записан в базу данных.\r\nПричина: ") + fileWhy;
    return QStringLiteral("Результат тестирования не сохранен ни в базе данных, ни в файле ") + nativeFile
        + QStringLiteral("!\r\n") + what + QStringLiteral("\r\nЗапишите результат.\r\nПричина: ") + dbWhy
        + QStringLiteral("; ") + fileWhy;
}

} // namespace

ResultStore::ResultStore()
    : m_thread(new QThread)
{
    static std::atomic<int> stores{0};
    // The counter gives each store its own connection name, such as the suffix "-results-2" for
    // the second store, since a Qt connection may be used only from the thread that created it.
    m_connection = DatabaseFile::ConnectionName + QStringLiteral("-results-") + QString::number(++stores);
    m_thread->setObjectName(QStringLiteral("result store"));
    moveToThread(m_thread);
    m_thread->start();
}

// Must run on a thread other than the store's own, since the blocking call below waits for that
// thread's event loop.
ResultStore::~ResultStore()
{
    // Everything handed over is stored before the store goes; its
    // connection is closed on the thread that opened it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            flush();
            m_db = QSqlDatabase();
            Db::close(m_connection);
        },
        Qt::BlockingQueuedConnection);
    // Quit only after the blocking call, so the event loop is still running to execute it.
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void ResultStore::setReceiver(QObject *receiver, std::function<void(const std::vector<StoreOutcome> &)> done)
{
    QMetaObject::invokeMethod(
        this,
        [this, receiver = QPointer<QObject>(receiver), done = std::move(done)] {
            // Kept as a QPointer, so a receiver destroyed later becomes null and flush posts
            // nothing to it.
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
    QMetaObject::invokeMethod(
        this,
        [this, job = std::move(job)]() mutable {
            m_jobs.push_back(std::move(job));
            if (!m_flushQueued) {
                // Only the first job since the last flush queues one: three store() calls in a row
                // give one flush with three jobs in one transaction.
                m_flushQueued = true;
                QMetaObject::invokeMethod(this, &ResultStore::flush, Qt::QueuedConnection);
            }
        },
        Qt::QueuedConnection);
}

void ResultStore::store(TakenResult result)
{
    hand(Job{Job::Kind::Result, std::move(result), {}, {}});
}

void ResultStore::saveAdmission(const Admission &a)
{
    TakenResult holder;
    holder.admission = a;
    hand(Job{Job::Kind::SaveAdmission, std::move(holder), {}, {}});
}

void ResultStore::keepRefused(quint64 ticket, const QString &computer, const QString &entry)
{
    TakenResult holder;
    holder.ticket = ticket;
    hand(Job{Job::Kind::Refused, std::move(holder), entry, computer});
}

void ResultStore::countRefusedFile(qint64 size)
{
    m_refusedBytes.clear();
    m_refusedSize = size;
    QFile f(refusedFile());
    if (!f.open(QIODevice::ReadOnly))
        return;
    // An entry is counted for the computer its first line names.
    const QByteArray all = f.read(RefusedFileLimit + RefusedShare);
    for (qsizetype at = 0; at < all.size();) {
        const qsizetype end = all.indexOf(kEntryEnd, at);
        // An entry without its closing empty line runs to the end of what was read.
        const qsizetype next = end < 0 ? all.size() : end + kEntryEnd.size();
        const QByteArrayView entry = QByteArrayView(all).sliced(at, next - at);
        const qsizetype lineEnd = entry.indexOf(QByteArrayView("\r\n"));
        const QByteArrayView firstLine = lineEnd < 0 ? entry : entry.first(lineEnd);
        const qsizetype mark = firstLine.indexOf(kComputerMark);
        if (mark >= 0)
            m_refusedBytes[QString::fromUtf8(firstLine.sliced(mark + kComputerMark.size()))] += entry.size();
        at = next;
    }
}

// Tests the whole-file cap, then the computer's share, then appends. why must point to a string,
// as it is written without a null test.
RefusedEntry ResultStore::writeRefused(const QString &computer, const QByteArray &entry, QString *why)
{
    const QFileInfo now(refusedFile());
    const qint64 size = now.exists() ? now.size() : 0;
    // The examiner may have emptied or edited the file since.
    if (size != m_refusedSize)
        countRefusedFile(size);
    if (size + entry.size() > RefusedFileLimit)
        return RefusedEntry::FileFull;
    if (m_refusedBytes.value(computer) + entry.size() > RefusedShare)
        return RefusedEntry::ComputerShareUsed;
    QFile f(refusedFile());
    if (!f.open(QIODevice::Append)) {
        *why = f.errorString();
        return RefusedEntry::FileUnwritable;
    }
    const bool whole = f.write(entry) == entry.size() && f.flush();
    if (!whole)
        *why = f.errorString();
    // Taken from the file after the write, so the next call sees no size change and does not
    // recount.
    m_refusedSize = f.size();
    f.close();
    if (!whole) {
        // A part written counts for the computer as well.
        countRefusedFile(QFileInfo(refusedFile()).size());
        return RefusedEntry::FileUnwritable;
    }
    m_refusedBytes[computer] += entry.size();
    return RefusedEntry::Written;
}

void ResultStore::waitUntilDone()
{
    // Runs the pending jobs now and waits; the flush queued earlier by hand later finds an empty
    // list and returns.
    QMetaObject::invokeMethod(this, &ResultStore::flush, Qt::BlockingQueuedConnection);
}

QSqlDatabase &ResultStore::database()
{
    // Opened lazily on the store's thread and tried again on each flush while it fails; meanwhile
    // m_db stays closed and every row of that flush counts as not written.
    if (!m_db.isOpen()) {
        QString why;
        if (const auto db = DatabaseFile::open(&why, m_connection))
            m_db = *db;
    }
    return m_db;
}

void ResultStore::flush()
{
    // Cleared first so that a job handed after this point queues a fresh flush.
    m_flushQueued = false;
    const std::vector<Job> jobs = std::exchange(m_jobs, {});
    if (jobs.empty())
        return;

    // Each result goes to its file "<k>.rez" first, then all the rows in one
    // transaction.
    struct Written
    {
        QString file;
        QString fileWhy;
        QString dbWhy;
        size_t outcome = 0;
    };
    std::vector<StoreOutcome> outcomes;
    std::vector<StoreOutcome> refusals;
    std::vector<Written> written;
    for (const Job &job : jobs) {
        if (job.kind != Job::Kind::Result)
            continue;
        StoreOutcome o;
        o.ticket = job.result.ticket;
        o.number = job.result.number;
        Written w;
        w.outcome = outcomes.size();
        // No free file number: no file is written, and the reason is set for the message under the
        // name <k>.rez.
        if (o.number < 0) {
            w.file = WorkFolder::path(QStringLiteral("<k>.rez"));
            w.fileWhy = QStringLiteral("все номера файлов результатов заняты несохраненными результатами");
        } else {
            w.file = WorkFolder::path(QString::number(o.number) + QStringLiteral(".rez"));
            o.fileOk = binfile::writeAfresh(w.file, job.result.payload, &w.fileWhy);
        }
        outcomes.push_back(o);
        written.push_back(w);
    }

    QSqlDatabase &db = database();
    // When the database is closed or the transaction cannot start, the inserts go ahead one by one
    // and the commit step below is skipped.
    const bool inTransaction = db.isOpen() && db.transaction();
    size_t n = 0;
    // Jobs run in the order they were handed; n walks outcomes and written in step with the Result
    // jobs, in the same order as the first loop.
    for (const Job &job : jobs) {
        QString why;
        switch (job.kind) {
        case Job::Kind::Result: {
            const TakenResult &r = job.result;
            StoreOutcome &o = outcomes[n];
            Written &w = written[n++];
            o.rowOk = db.isOpen()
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
                              &w.dbWhy)
                       .has_value();
            if (!db.isOpen())
                w.dbWhy = QStringLiteral("база данных не открыта");
            // Its admission is used up: a restart takes the result no more.
            AdmissionRules::forget(db, r.admission.studentId, r.admission.examId, &why);
            break;
        }
        case Job::Kind::SaveAdmission:
            AdmissionRules::save(db, job.result.admission, &why);
            break;
        case Job::Kind::Refused: {
            StoreOutcome o;
            o.ticket = job.result.ticket;
            o.refusal = true;
            // Refused entries go to the text file at once, outside the transaction, so a later
            // rollback does not undo them.
            o.entry = writeRefused(job.computer, job.text.toUtf8(), &o.failure);
            refusals.push_back(o);
            break;
        }
        }
    }
    // A failed commit undoes every row of the flush, so each row reported written is turned back
    // to failed, with the commit error as its reason.
    if (inTransaction && !db.commit()) {
        const QString why = db.lastError().text();
        db.rollback();
        for (size_t k = 0; k < outcomes.size(); ++k)
            if (outcomes[k].rowOk) {
                outcomes[k].rowOk = false;
                written[k].dbWhy = why;
            }
    }

    n = 0;
    for (const Job &job : jobs) {
        if (job.kind != Job::Kind::Result)
            continue;
        StoreOutcome &o = outcomes[n];
        const Written &w = written[n++];
        if (!o.fileOk || !o.rowOk)
            o.failure = failureMessage(job.result, o, w.file, w.fileWhy, w.dbWhy);
    }
    // Refusals follow the results, so the receiver gets the result outcomes first, in handing
    // order.
    outcomes.insert(outcomes.end(), refusals.begin(), refusals.end());
    // done and outcomes are captured by value, so the receiver's thread works on its own copy
    // after this flush returns.
    if (!outcomes.empty() && m_receiver && m_done)
        QMetaObject::invokeMethod(m_receiver, [done = m_done, outcomes] { done(outcomes); }, Qt::QueuedConnection);
}
