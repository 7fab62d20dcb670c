#include "tester/core/questionpages.h"

#include "platform/core/binaryfile.h"
#include "platform/core/workfolder.h"
#include "platform/office/office.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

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
    : PagePreparation(QByteArray(), onDisk(documents), testLimitMs, documentLimitMs, parent)
{
}

PagePreparation::PagePreparation(QByteArray download, QList<Piece> pieces, int testLimitMs, int documentLimitMs,
                                 QObject *parent)
    : QObject(parent)
    , m_download(std::move(download))
    , m_pieces(std::move(pieces))
    , m_testLimitMs(testLimitMs)
    , m_documentLimitMs(documentLimitMs)
    , m_testTimer(new QTimer(this))
{
    m_testTimer->setSingleShot(true);
    connect(m_testTimer, &QTimer::timeout, this, [this] { giveUpOffices(); });
}

PagePreparation::~PagePreparation()
{
    m_stop = true;
    giveUpOffices();
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void PagePreparation::start()
{
    if (m_thread)
        return;
    m_testDeadline = QDeadlineTimer(m_testLimitMs);
    m_testTimer->start(m_testLimitMs);
    // Each office is made, driven and ended in this one thread: its process
    // and its watchdog belong to the thread that started them.
    m_thread = QThread::create([this] { run(); });
    connect(m_thread, &QThread::finished, this, [this] {
        m_testTimer->stop();
        emit finished();
    });
    m_thread->start();
}

bool PagePreparation::writeDocuments()
{
    int written = 0;
    for (const Piece &p : m_pieces) {
        if (p.offset < 0)
            continue;
        if (m_stop)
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

void PagePreparation::giveUpOffices()
{
    m_officeUnwanted = true;
}

bool PagePreparation::timeIsUp() const
{
    return m_officeUnwanted || m_testDeadline.hasExpired();
}

void PagePreparation::run()
{
    for (const Piece &p : m_pieces)
        QFile::remove(QuestionPages::pagesOf(p.path));
    if (!writeDocuments())
        return;
    // Pages are drawn only from documents with something in them, and only
    // while the test's time lasts: no office is started in vain.
    const bool anyToConvert = std::any_of(m_pieces.begin(), m_pieces.end(),
                                          [](const Piece &p) { return QFileInfo(p.path).size() > 0; });
    if (!anyToConvert)
        return;
    // An office that does not come up is replaced once; when the fresh one
    // does not come up either, something is wrong with the office on this
    // computer, and the questions left are shown without pages rather than
    // after the whole test's limit.
    int startsFailed = 0;
    for (qsizetype next = 0; next < m_pieces.size() && !timeIsUp() && startsFailed < 2;) {
        const std::unique_ptr<Office> office = startOffice();
        if (!office) {
            ++startsFailed;
            continue;
        }
        startsFailed = 0;
        next = convert(*office, next);
    }
    removeOfficeLeftovers();
}

std::unique_ptr<Office> PagePreparation::startOffice()
{
    if (m_officeUnwanted)
        return nullptr;
    // The student was promised the test within its time: an office busy
    // past its start limit, or past a document's limit, gets no grace.
    const auto startLimitMs = static_cast<int>(std::min<qint64>(m_startLimitMs, m_testDeadline.remainingTime()));
    try {
        return std::make_unique<Office>(&m_officeUnwanted, startLimitMs, true);
    } catch (const OfficeError &) {
        return nullptr;
    }
}

qsizetype PagePreparation::convert(Office &office, qsizetype first)
{
    for (qsizetype i = first; i < m_pieces.size(); ++i) {
        const QString &doc = m_pieces[i].path;
        // A call cut short by the watchdog kills the office, so the last
        // document gets no more than the test has left.
        const qint64 left = m_testDeadline.remainingTime();
        if (left <= 0 || timeIsUp())
            return m_pieces.size();
        office.setTimeLimit(static_cast<int>(std::min<qint64>(m_documentLimitMs, left)));
        const QString pdf = QuestionPages::pagesOf(doc);
        // An empty document has nothing to show: the office would make a
        // blank page of it, which a student could take for a question.
        if (QFileInfo(doc).size() == 0) {
            emit documentDone(++m_done);
            continue;
        }
        try {
            office.exportPdf(doc, pdf);
        } catch (const OfficeError &) {
            QFile::remove(pdf);
            if (!office.isRunning()) {
                // The office died on this document, or was killed over it:
                // it alone is given up, the next ones go to a fresh office.
                emit documentDone(++m_done);
                return i + 1;
            }
        }
        emit documentDone(++m_done);
    }
    return m_pieces.size();
}
