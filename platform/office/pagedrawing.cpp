#include "platform/office/pagedrawing.h"

#include <poppler-qt6.h>

#include <QMutex>
#include <QRect>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace PageDrawing {

namespace {

// A page's side in points, so far that no size in pixels overflows; a PDF
// cannot ask for more than 14 400.
constexpr double longestSide = 75000.0;

} // namespace

int pixels(double points, double ratio)
{
    return static_cast<int>(std::ceil(std::clamp(points, 1.0, longestSide) * screenDpi * ratio / 72.0));
}

std::shared_ptr<QThreadPool> pagesThread()
{
    // Guarded by this mutex: pages are opened on the window thread and on the
    // pages' thread itself, and each asks for it.
    static QMutex guard;
    static std::weak_ptr<QThreadPool> current;
    QMutexLocker hold(&guard);
    auto pool = current.lock();
    if (!pool) {
        pool = std::make_shared<QThreadPool>();
        pool->setMaxThreadCount(1);
        current = pool;
    }
    return pool;
}

QMutex &popplerLock()
{
    // Itself the guard, held around every call into Poppler on any thread.
    static QMutex lock;
    return lock;
}

Reading::Reading() = default;

Reading::~Reading()
{
    QMutexLocker hold(&popplerLock());
    doc.reset();
}

QImage drawPiece(Reading &reading, int page, QSize device, int column, int row, qreal ratio, int pieceSide)
{
    const QRect area = QRect(column * pieceSide, row * pieceSide, pieceSide, pieceSide) & QRect(QPoint(), device);
    if (area.isEmpty())
        return {};
    QMutexLocker hold(&popplerLock());
    const auto p = reading.doc->page(page);
    const double dpi = screenDpi * ratio;
    QImage img = p ? p->renderToImage(dpi, dpi, area.x(), area.y(), area.width(), area.height()) : QImage();
    if (!img.isNull())
        img.setDevicePixelRatio(ratio);
    return img;
}

} // namespace PageDrawing
