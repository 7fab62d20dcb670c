#include "tester/questionpages.h"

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
    const auto names = temp.entryList({QStringLiteral("*.doc"), QStringLiteral("*.pdf")}, QDir::Files);
    for (const QString &n : names)
        temp.remove(n);
}

} // namespace QuestionPages

PagePreparation::PagePreparation(QStringList documents, int testLimitMs, int documentLimitMs, QObject *parent)
    : QObject(parent)
    , m_documents(std::move(documents))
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

void PagePreparation::run()
{
    const QDeadlineTimer testDeadline(m_testLimitMs);
    for (const QString &doc : m_documents)
        QFile::remove(QuestionPages::pagesOf(doc));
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
}

bool PagePreparation::stopped()
{
    std::lock_guard lock(m_officeLock);
    return m_stop;
}

void PagePreparation::convert(Office &office, const QDeadlineTimer &testDeadline)
{
    int done = 0;
    for (const QString &doc : m_documents) {
        // A call cut short by the watchdog kills the office, so the last
        // document gets no more than the test has left.
        const qint64 left = testDeadline.remainingTime();
        if (left <= 0 || stopped())
            return;
        office.setTimeLimit(static_cast<int>(std::min<qint64>(m_documentLimitMs, left)));
        const QString pdf = QuestionPages::pagesOf(doc);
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
