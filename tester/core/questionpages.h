#pragma once
#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class Office;
class QThread;
class QTimer;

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
// in a thread of its own with offices of its own, so that no window waits for
// the disk or the office. The downloaded bytes are let go once written. A
// document that cannot be converted within its own time limit, and an empty
// one, are left without pages (the test window says so when it comes to it):
// an office that hangs on one document is killed, and the documents after it
// go to a fresh office. An office that does not come up within its start
// limit is killed too, and a fresh one started for the documents; when that
// one does not come up either, the office is given up and the questions left
// go without pages. The whole test's time limit is a cap: when it is up,
// whatever office is at work, or still starting, is killed and the test
// opens with the pages that are ready.
class PagePreparation : public QObject
{
    Q_OBJECT
public:
    // A damaged document is given up after documentLimitMs; the whole test
    // after testLimitMs, however many documents it has.
    static constexpr int DefaultDocumentLimitMs = 15000;
    static constexpr int DefaultTestLimitMs = 120000;
    // An office comes up in well under a second on an idle computer, and in
    // two to five seconds on one loaded four times past its processors, its
    // files read from the disk or not; a first start from a slow disk takes
    // longer still. One that has not come up in this time hangs. Two offices
    // that hang so are given up long before the test's limit.
    static constexpr int DefaultStartLimitMs = 20000;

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
    // killed, also one still starting.
    ~PagePreparation() override;

    // How long an office may take to come up; before start().
    void setStartLimit(int ms) { m_startLimitMs = ms; }

    void start();
    // The document that could not be written; empty when all were.
    QString unwritten() const { return m_unwritten; }

signals:
    // One more document has been written.
    void documentWritten(int written);
    // One more document has been dealt with, pages or not.
    void documentDone(int done);
    // Every document has been dealt with, or the time is up, or a document
    // could not be written (unwritten() then names it); the offices have
    // ended.
    void finished();

private:
    void run();
    bool writeDocuments();
    // An office that has come up within the start limit, or none.
    std::unique_ptr<Office> startOffice();
    // No office is wanted any more: the one at hand dies, and no other is
    // started.
    void giveUpOffices();
    // Converts the documents from the first'th on with one office, until
    // they are done or the office has died on one of them; the index of
    // the next document to convert.
    qsizetype convert(Office &office, qsizetype first);
    bool timeIsUp() const;

    QByteArray m_download;
    const QList<Piece> m_pieces;
    const int m_testLimitMs;
    const int m_documentLimitMs;
    int m_startLimitMs = DefaultStartLimitMs;
    QString m_unwritten;
    int m_done = 0;
    // The owner gave the work up: nothing more is written or converted.
    std::atomic<bool> m_stop {false};
    // No office is wanted any more (the work was given up, or the test's
    // time is up): every office of the worker is tied to this and dies,
    // also one still starting.
    std::atomic<bool> m_officeUnwanted {false};
    // From start(): the worker looks at the deadline between its steps; the
    // timer kills an office that holds it past the deadline.
    QDeadlineTimer m_testDeadline;
    QTimer *m_testTimer;
    QThread *m_thread = nullptr;
};
