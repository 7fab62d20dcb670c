#include "tester/core/questionpages.h"

#include "platform/core/binaryfile.h"
#include "platform/core/workfolder.h"
#include "platform/office/office.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace QuestionPages {

QString pagesOf(const QString &document)
{
    const QFileInfo fi(document);
    return fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".pdf");
}

void removeAll()
{
    QDir temp(WorkFolder::path(QStringLiteral("Temp")));
    const auto names = temp.entryList({QStringLiteral("*.doc"), QStringLiteral("*.pdf"), QStringLiteral("lu*.tmp")},
                                      QDir::Files);
    for (const QString &n : names)
        temp.remove(n);
}

} // namespace QuestionPages

namespace {

QList<PagePreparation::Piece> onDisk(const QStringList &documents)
{
    QList<PagePreparation::Piece> pieces;
    for (const QString &d : documents)
        pieces << PagePreparation::Piece{d, -1, -1};
    return pieces;
}

// What an office killed in the middle of writing pages leaves in "Temp".
void removeOfficeLeftovers()
{
    QDir temp(WorkFolder::path(QStringLiteral("Temp")));
    for (const QString &n : temp.entryList({QStringLiteral("lu*.tmp")}, QDir::Files))
        temp.remove(n);
}

} // namespace

PagePreparation::PagePreparation(QStringList documents, int testLimitMs, int documentLimitMs, QObject *parent)
    : QObject(parent)
    , m_pieces(onDisk(documents))
    , m_testLimitMs(testLimitMs)
    , m_documentLimitMs(documentLimitMs)
{
}

PagePreparation::PagePreparation(QByteArray download, QList<Piece> pieces, int testLimitMs, int documentLimitMs,
                                 QObject *parent)
    : QObject(parent)
    , m_download(std::move(download))
    , m_pieces(std::move(pieces))
    , m_testLimitMs(testLimitMs)
    , m_documentLimitMs(documentLimitMs)
{
}

PagePreparation::~PagePreparation()
{
    {
        std::lock_guard lock(m_officeLock);
        m_stop = true;
        if (m_office)
            m_office->interrupt();
    }
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void PagePreparation::start()
{
    if (m_thread)
        return;
    // The office is made, driven and ended in this one thread: its process
    // and its watchdog belong to the thread that started them.
    m_thread = QThread::create([this] { run(); });
    connect(m_thread, &QThread::finished, this, &PagePreparation::finished);
    m_thread->start();
}

bool PagePreparation::writeDocuments()
{
    int written = 0;
    for (const Piece &p : m_pieces) {
        if (p.offset < 0)
            continue;
        if (stopped())
            return false;
        if (!binfile::writeAfresh(p.path, QByteArrayView(m_download).sliced(p.offset, p.size))) {
            m_unwritten = p.path;
            return false;
        }
        emit documentWritten(++written);
    }
    // The documents are on disk now: the test does not hold them in memory.
    m_download = QByteArray();
    return true;
}

void PagePreparation::run()
{
    for (const Piece &p : m_pieces)
        QFile::remove(QuestionPages::pagesOf(p.path));
    if (!writeDocuments())
        return;
    const QDeadlineTimer testDeadline(m_testLimitMs);
    // Pages are drawn only from documents with something in them, and only
    // while the test's time lasts: no office is started in vain.
    const bool anyToConvert = std::any_of(m_pieces.begin(), m_pieces.end(),
                                          [](const Piece &p) { return QFileInfo(p.path).size() > 0; });
    if (!anyToConvert || testDeadline.hasExpired())
        return;
    try {
        Office office;
        // The office is known to a stop only while it lives.
        struct Reachable
        {
            PagePreparation &preparation;
            ~Reachable()
            {
                std::lock_guard lock(preparation.m_officeLock);
                preparation.m_office = nullptr;
            }
        } reachable {*this};
        {
            std::lock_guard lock(m_officeLock);
            if (m_stop)
                return;
            m_office = &office;
        }
        convert(office, testDeadline);
    } catch (const OfficeError &) {
        // No office: the questions are shown without pages.
    }
    removeOfficeLeftovers();
}

bool PagePreparation::stopped()
{
    std::lock_guard lock(m_officeLock);
    return m_stop;
}

void PagePreparation::convert(Office &office, const QDeadlineTimer &testDeadline)
{
    int done = 0;
    for (const Piece &piece : m_pieces) {
        const QString &doc = piece.path;
        // A call cut short by the watchdog kills the office, so the last
        // document gets no more than the test has left.
        const qint64 left = testDeadline.remainingTime();
        if (left <= 0 || stopped())
            return;
        office.setTimeLimit(static_cast<int>(std::min<qint64>(m_documentLimitMs, left)));
        const QString pdf = QuestionPages::pagesOf(doc);
        // An empty document has nothing to show: the office would make a
        // blank page of it, which a student could take for a question.
        if (QFileInfo(doc).size() == 0) {
            emit documentDone(++done);
            continue;
        }
        try {
            office.exportPdf(doc, pdf);
        } catch (const OfficeError &) {
            QFile::remove(pdf);
            if (!office.isRunning())
                return;
        }
        emit documentDone(++done);
    }
}
