#pragma once
#include "server/core/admissionrules.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QTime>
#include <array>
#include <functional>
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

// What became of a taken result: stored whole, or the sentence that tells
// the examiner what was kept.
struct StoreOutcome
{
    quint64 ticket = 0;
    int number = -1;
    bool fileOk = false;
    bool rowOk = false;
    QString failure;
};

// Where the exam server's writes go: result files and rows, the admissions
// kept for a restart, the results it refused. It runs on a thread of its
// own with a database connection of its own, so a disk that takes its time
// holds up no computer's reply. Work is done in the order it was handed
// over; what is handed over meanwhile is stored together, in one
// transaction: one wait for the disk for the whole batch.
class ResultStore : public QObject
{
    Q_OBJECT
public:
    ResultStore();
    ~ResultStore() override;

    // `done` runs on the thread of `receiver` with the outcomes of each batch.
    void setReceiver(QObject *receiver, std::function<void(const std::vector<StoreOutcome> &)> done);

    // Any thread: work handed over to the store's thread.
    void store(TakenResult result);
    void saveAdmission(const Admission &a);
    // Appends a result the server refused to the file of refused results.
    void keepRefused(const QString &entry);
    // Returns when everything handed over so far is done.
    void waitUntilDone();

    // The file of refused results in the work folder.
    static QString refusedFile();

private:
    struct Job
    {
        enum class Kind { Result, SaveAdmission, Refused } kind;
        TakenResult result;
        QString text;
    };
    void hand(Job job);
    void flush();
    QSqlDatabase &database();

    QThread *m_thread;
    // Owned by the store's thread.
    std::vector<Job> m_jobs;
    bool m_flushQueued = false;
    QString m_connection;
    QSqlDatabase m_db;
    QPointer<QObject> m_receiver;
    std::function<void(const std::vector<StoreOutcome> &)> m_done;
};
