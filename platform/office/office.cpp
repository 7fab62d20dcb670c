#include "platform/office/officeimpl.h"

#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

Failure failureOf(const std::exception &e)
{
    if (const auto *office = dynamic_cast<const OfficeError *>(&e))
        return {office->text()};
    return {QString::fromLocal8Bit(e.what())};
}

Office::Office(const std::atomic<bool> *givenUp, int startLimitMs, bool strict)
    : d(std::make_unique<Impl>())
{
    d->givenUp = givenUp;
    d->startLimitMs = startLimitMs;
    d->strict = strict;
    try {
        d->start();
    } catch (...) {
        d->end();
        throw;
    }
}

Office::~Office() = default;

bool Office::isRunning() const
{
    return d->running();
}

qint64 Office::processId() const
{
    return d->ended || !d->process ? 0 : d->process->processId();
}

void Office::end()
{
    d->end();
}

void Office::interrupt()
{
    // Only atomics are touched here: the watchdog does the killing, in its
    // own thread, within one of its rounds.
    d->interrupted = true;
    d->wake.notify_all();
}

void Office::setTimeLimit(int ms)
{
    d->limitMs = ms;
}

void Office::setStrictLimit(bool strict)
{
    d->strict = strict;
}

void Office::exportPdf(const QString &documentPath, const QString &pdfPath)
{
    const QFileInfo fi(documentPath);
    if (!fi.isFile())
        throw OfficeError(QStringLiteral("Файл не найден: ") + documentPath);
    d->call([&] {
        Reference<css::frame::XComponentLoader> loader(d->desktop, UNO_QUERY_THROW);
        Reference<css::lang::XComponent> doc = loader->loadComponentFromURL(
            uno::fileUrl(documentPath), "_blank", 0,
            uno::props({{"Hidden", css::uno::Any(true)}, {"ReadOnly", css::uno::Any(true)}}));
        if (!doc.is())
            throw OfficeError(QStringLiteral("LibreOffice не может открыть файл: ") + documentPath);
        struct Closer
        {
            Reference<css::lang::XComponent> doc;
            ~Closer() { uno::closeQuietly(doc); }
        } closer {doc};

        // The PDF filter belongs to the kind of document that was opened.
        Reference<css::lang::XServiceInfo> info(doc, UNO_QUERY_THROW);
        const char *filter = "writer_pdf_Export";
        if (info->supportsService("com.sun.star.sheet.SpreadsheetDocument"))
            filter = "calc_pdf_Export";
        else if (info->supportsService("com.sun.star.presentation.PresentationDocument"))
            filter = "impress_pdf_Export";
        else if (info->supportsService("com.sun.star.drawing.DrawingDocument"))
            filter = "draw_pdf_Export";
        Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)
            ->storeToURL(uno::fileUrl(pdfPath),
                         uno::props({{"FilterName", css::uno::Any(rtl::OUString::createFromAscii(filter))},
                                     {"Overwrite", css::uno::Any(true)}}));
    });
}

int Office::parallelOffices()
{
    return std::max(1, ProcessorShare::programProcessorCount() - 1);
}

std::shared_ptr<Office> Office::shared()
{
    Q_ASSERT_X(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread(),
               "Office::shared", "the views' office belongs to the window thread");
    // Only the control block lives here, never the office itself: the last
    // view that lets go ends it, and nothing of UNO is left for the
    // program's exit. Guarded by sharedGuard; the office it hands out is
    // driven by the window thread alone (asserted above), as the views that
    // share it are its widgets and an office answers to the thread that
    // started it.
    static std::mutex sharedGuard;
    static std::weak_ptr<Office> current;
    std::lock_guard hold(sharedGuard);
    auto office = current.lock();
    if (!office || !office->isRunning()) {
        office = std::make_shared<Office>();
        current = office;
    }
    return office;
}

