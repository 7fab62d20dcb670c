#pragma once
#include <QByteArray>
#include <QList>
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

// The pages of a document: its ".pdf" beside it.
QString pagesOf(const QString &document);
// Deletes every downloaded document, its pages and what an office cut short
// left beside them ("lu*.tmp") from "Temp".
void removeAll();

} // namespace QuestionPages

// Writes a test's downloaded documents to "Temp" and turns them into pages,
// in a thread of its own with its own office, so that no window waits for
// the disk or the office. The downloaded bytes are let go once written. A
// document that cannot be converted within its own time limit, or before the
// whole test's time is up, and an empty one, are left without pages (the
// test window says so when it comes to it).
class PagePreparation : public QObject
{
    Q_OBJECT
public:
    // A damaged document is given up after documentLimitMs; the whole test
    // after testLimitMs, however many documents it has.
    static constexpr int DefaultDocumentLimitMs = 15000;
    static constexpr int DefaultTestLimitMs = 120000;

    // One document of the download: where it goes and which bytes it is.
    struct Piece
    {
        QString path;
        qint64 offset = 0;
        qint64 size = 0;
    };

    // Documents already on disk.
    explicit PagePreparation(QStringList documents, int testLimitMs = DefaultTestLimitMs,
                             int documentLimitMs = DefaultDocumentLimitMs, QObject *parent = nullptr);
    // Documents to be written first, each a piece of download.
    PagePreparation(QByteArray download, QList<Piece> pieces, int testLimitMs = DefaultTestLimitMs,
                    int documentLimitMs = DefaultDocumentLimitMs, QObject *parent = nullptr);
    // Stops at once: the document in hand is given up and its office
    // killed (an office still starting is given up when its start ends).
    ~PagePreparation() override;

    void start();
    int documentCount() const { return static_cast<int>(m_pieces.size()); }
    // The document that could not be written; empty when all were.
    QString unwritten() const { return m_unwritten; }

signals:
    // One more document has been written.
    void documentWritten(int written);
    // One more document has been dealt with, pages or not.
    void documentDone(int done);
    // Every document has been dealt with, or the time is up, or a document
    // could not be written (unwritten() then names it); the office has ended.
    void finished();

private:
    void run();
    bool writeDocuments();
    void convert(Office &office, const QDeadlineTimer &testDeadline);
    bool stopped();

    QByteArray m_download;
    const QList<Piece> m_pieces;
    const int m_testLimitMs;
    const int m_documentLimitMs;
    QString m_unwritten;
    // The stop and the worker's office, under one lock: a stop either finds
    // the office and kills it, or comes before it and keeps it from working.
    std::mutex m_officeLock;
    bool m_stop = false;
    Office *m_office = nullptr;
    QThread *m_thread = nullptr;
};
