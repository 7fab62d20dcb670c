#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

class Office;
class QDeadlineTimer;
class QThread;

// The downloaded question documents of a test and their pages: each
// "Temp/<n>.doc" is turned into "Temp/<n>.pdf" once, right after the
// download, by one office for the whole test, so that the test window shows
// a question without waiting for the office.
namespace QuestionPages {

// The pages of a document: its ".pdf" beside it, or the document itself when
// it has none.
QString pagesOf(const QString &document);
// Deletes every downloaded document and its pages from "Temp".
void removeAll();

} // namespace QuestionPages

// Turns a test's documents into pages in a thread of its own, with its own
// office, so that the window waiting for them keeps drawing and its timers
// keep firing. A document that cannot be converted within its own time limit,
// or before the whole test's time is up, is left without pages (the test
// window says so when it comes to it).
class PagePreparation : public QObject
{
    Q_OBJECT
public:
    // A damaged document is given up after documentLimitMs; the whole test
    // after testLimitMs, however many documents it has.
    static constexpr int DefaultDocumentLimitMs = 15000;
    static constexpr int DefaultTestLimitMs = 120000;

    explicit PagePreparation(QStringList documents, int testLimitMs = DefaultTestLimitMs,
                             int documentLimitMs = DefaultDocumentLimitMs, QObject *parent = nullptr);
    // Stops at once: the document in hand is given up and its office
    // killed (an office still starting is given up when its start ends).
    ~PagePreparation() override;

    void start();
    int documentCount() const { return static_cast<int>(m_documents.size()); }

signals:
    // One more document has been dealt with, pages or not.
    void documentDone(int done);
    // Every document has been dealt with, or the time is up; the office has
    // ended.
    void finished();

private:
    void run();
    void convert(Office &office, const QDeadlineTimer &testDeadline);
    bool stopped();

    const QStringList m_documents;
    const int m_testLimitMs;
    const int m_documentLimitMs;
    // The stop and the worker's office, under one lock: a stop either finds
    // the office and kills it, or comes before it and keeps it from working.
    std::mutex m_officeLock;
    bool m_stop = false;
    Office *m_office = nullptr;
    QThread *m_thread = nullptr;
};
