#pragma once
#include "server/examday/admissionqueries.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QTime>
#include <array>
#include <functional>
#include <mutex>
#include <vector>

class QThread;

// A result taken, graded, numbered and waiting for its file "<k>.rez" and
// its row.
struct TakenResult
{
    quint64 ticket = 0;
    int number = -1; // k of "<k>.rez"; -1 when every number is taken
    Admission admission;
    QByteArray payload;
    std::array<qint16, 51> answers{};
    int correctCount = 0;
    int correctPercent = 0;
    int grade = 0;
    QDate day;
    QTime time;
};

// What became of the entry of a refused result in the file of refused
// results.
enum class RefusedEntry {
    Written,
    FileFull,        // the file has reached its size limit
    FileUnwritable,  // the file cannot be opened or written
    ComputerShareUsed, // the computer's entries fill its share of the file
};

// What became of a taken result: stored whole, or the sentence that tells
// the examiner what was kept. For a refused result (`refusal`), what became
// of its entry.
struct StoreOutcome
{
    quint64 ticket = 0;
    int number = -1;
    bool fileOk = false;
    bool rowOk = false;
    QString failure;
    bool refusal = false;
    RefusedEntry entry = RefusedEntry::Written;
};

// Where the exam server's writes go: result files and rows, the database
// work of its other parts (the admissions kept for a restart), the results it
// refused. It runs on a thread of its
// own with a database connection of its own, so a disk that takes its time
// holds up no computer's reply. Work is done in the order it was handed
// over; what is handed over in one turn of the handing thread's event loop,
// or while the store is busy, is stored together, in one transaction: one
// wait for the disk for the whole batch.
class ResultStore : public QObject
{
    Q_OBJECT
public:
    ResultStore();
    ~ResultStore() override;

    // `done` runs on the thread of `receiver` with the outcomes of each batch.
    void setReceiver(QObject *receiver, std::function<void(const std::vector<StoreOutcome> &)> done);

    // Database work done on the store's thread, in its turn and in the same
    // transaction as the rows of its batch.
    using Write = std::function<void(QSqlDatabase &)>;

    // Any thread: work handed over to the store's thread. `withRow` is done
    // right after the result's row, in its transaction.
    void store(TakenResult result, Write withRow = {});
    // The admission kept for a restart, written in its turn; `written` runs
    // on the receiver's thread once its transaction has ended (synced as the
    // database's mode says), whether it was committed or not. The admissions
    // of one batch are written through one prepared statement.
    void keepAdmission(Admission admission, std::function<void()> written);
    // Appends a result the server refused, from `computer`, to the file of
    // refused results; the outcome under `ticket` tells whether it was.
    void keepRefused(quint64 ticket, const QString &computer, const QString &entry);
    // Returns when everything handed over so far is done.
    void waitUntilDone();

    // The file of refused results in the work folder, the size it grows no
    // further than, and the part of it that the entries of one computer may
    // take: a computer that sends forged results again and again fills
    // neither the disk nor the file.
    static QString refusedFile();
    static constexpr qint64 RefusedFileLimit = 4 * 1024 * 1024;
    static constexpr qint64 RefusedShare = RefusedFileLimit / 20;

private:
    struct Job
    {
        enum class Kind { Result, Refused, Admission } kind;
        // Kind::Admission: only its admission.
        TakenResult result {};
        // Kind::Result: what goes with its row.
        Write write {};
        // Kind::Refused: its ticket, its entry and the computer it came from.
        quint64 ticket = 0;
        QString entry {};
        QString computer {};
        // Kind::Admission: what goes on once it is on the disk.
        std::function<void()> written {};
    };
    void hand(Job job);
    void flush();
    StoreOutcome keepRefusedEntry(const Job &job);
    QSqlDatabase &database();
    RefusedEntry writeRefused(const QString &computer, const QByteArray &entry, QString *why);
    // Counts the bytes of each computer's entries in the file as it is now.
    void countRefusedFile(qint64 size);

    QThread *m_thread;
    // Handed over and not taken by the store's thread yet.
    std::mutex m_handedLock;
    std::vector<Job> m_jobs;
    QString m_connection;
    QSqlDatabase m_db;
    // The file of refused results as this store last left it: its size and
    // the bytes of each computer's entries in it.
    qint64 m_refusedSize = -1;
    QHash<QString, qint64> m_refusedBytes;
    QPointer<QObject> m_receiver;
    std::function<void(const std::vector<StoreOutcome> &)> m_done;
};
