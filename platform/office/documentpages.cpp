/*
 * Loads a PDF through Poppler under the shared lock and records each page's size in points and the
 * running heights of the pages. Pages are drawn as square pieces, kept in a cache that is bounded
 * by bytes and keyed by page and piece index. Pieces are drawn right away, or, for pages opened
 * aside, asked of the pages' thread. The thread's result comes back by a queued call to the
 * application object. A change of ratio drops the cache and the pending requests. The destructor
 * releases the document on the pages' thread.
 */
#include "platform/office/documentpages.h"

#include <poppler-qt6.h>

#include <QCoreApplication>
#include <QMutex>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>

using PageDrawing::popplerLock;

Result<std::unique_ptr<DocumentView::Pages>> DocumentView::Pages::open(const QString &pdf,
                                                                       std::unique_ptr<QTemporaryDir> scratch,
                                                                       bool aside, qreal ratio)
{
    // new is used directly because the constructor is private.
    std::unique_ptr<Pages> pages(new Pages(std::move(scratch), aside));
    if (const Result<> loaded = pages->load(pdf); !loaded)
        return loaded.failure();
    pages->setRatio(ratio);
    // This piece is drawn at once, even for pages opened aside, and it is cached. A document with
    // no pages passes this check.
    if (pages->count() > 0 && pages->piece(0, 0, 0).isNull())
        return Failure{QStringLiteral("Не могу нарисовать страницу 1")};
    return pages;
}

DocumentView::Pages::Pages(std::unique_ptr<QTemporaryDir> scratch, bool aside)
    : m_reading(std::make_shared<PageDrawing::Reading>())
    , m_thread(PageDrawing::pagesThread())
    , m_pieces(imageBudget)
    , m_aside(aside)
{
    // The folder belongs to the reading, so it lives exactly as long as the document it holds.
    m_reading->scratch = std::move(scratch);
}

Result<> DocumentView::Pages::load(const QString &pdf)
{
    QMutexLocker hold(&popplerLock());
    m_reading->doc = Poppler::Document::load(pdf);
    Poppler::Document *doc = m_reading->doc.get();
    if (!doc || doc->isLocked())
        return Failure{QStringLiteral("Не могу прочитать страницы документа")};
    doc->setRenderHint(Poppler::Document::Antialiasing, true);
    doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
    const int count = doc->numPages();
    m_points.reserve(count);
    // This list has count + 1 entries: page heights 100 and 120 give 0, 100, 220, and the last
    // entry is the total height.
    m_above.reserve(count + 1);
    m_above.append(0);
    for (int i = 0; i < count; ++i) {
        const auto page = doc->page(i);
        if (!page)
            return Failure{QStringLiteral("Не могу нарисовать страницу %1").arg(i + 1)};
        m_points.append(page->pageSizeF());
        // The size is taken at ratio 1, from the point size just appended.
        const QSize s = size(i);
        m_widest = std::max(m_widest, s.width());
        m_above.append(m_above.last() + s.height());
    }
    return {};
}

DocumentView::Pages::~Pages()
{
    // The reference these pages hold is moved into a task, so the document is let go on the pages'
    // thread and not on the window's thread.
    m_thread->start([reading = std::move(m_reading)]() mutable { reading.reset(); });
}

void DocumentView::Pages::draw(QPainter &painter, int page, QPoint at, const QRect &part, DocumentView &view)
{
    const qreal ratio = painter.device()->devicePixelRatio();
    setRatio(ratio);
    // part is in view pixels. At ratio 2, part.left() 300 is device pixel 600, which falls in
    // column 600 / pieceSide. The ranges include both ends.
    const int first = static_cast<int>(part.left() * ratio) / pieceSide;
    const int last = static_cast<int>(part.right() * ratio) / pieceSide;
    const int top = static_cast<int>(part.top() * ratio) / pieceSide;
    const int bottom = static_cast<int>(part.bottom() * ratio) / pieceSide;
    for (int row = top; row <= bottom; ++row)
        for (int column = first; column <= last; ++column) {
            // For pages opened aside, a missing piece is asked for and left white, because
            // paintEvent has already filled the page white.
            QImage img = kept(page, column, row);
            if (img.isNull() && m_aside)
                askFor(page, column, row, view);
            else if (img.isNull())
                img = piece(page, column, row);
            if (!img.isNull())
                painter.drawImage(QPointF(at) + QPointF(column, row) * (pieceSide / ratio), img);
        }
}

QImage DocumentView::Pages::piece(int page, int column, int row)
{
    QImage img = kept(page, column, row);
    if (img.isNull()) {
        img = PageDrawing::drawPiece(*m_reading, page, deviceSize(page, m_ratio), column, row, m_ratio, pieceSide);
        // keep() skips a null image, so a piece that fails is tried again next time.
        keep(key(page, column, row), img);
    }
    return img;
}

void DocumentView::Pages::setRatio(qreal ratio)
{
    // The ratio is compared exactly. A reply drawn for an old ratio is dropped in askFor.
    if (ratio != m_ratio) {
        m_pieces.clear();
        m_asked.clear();
    }
    m_ratio = ratio;
}

QSize DocumentView::Pages::deviceSize(int page, double ratio) const
{
    return {PageDrawing::pixels(m_points[page].width(), ratio), PageDrawing::pixels(m_points[page].height(), ratio)};
}

DocumentView::Pages::Key DocumentView::Pages::key(int page, int column, int row) const
{
    // The column count is rounded up: a page 2.5 pieces wide has 3 columns, so row 1, column 0
    // gets index 3.
    const int columns = (deviceSize(page, m_ratio).width() + pieceSide - 1) / pieceSide;
    return {page, row * columns + column};
}

QImage DocumentView::Pages::kept(int page, int column, int row) const
{
    // The cache owns its image, so a copy is returned and later eviction cannot affect the caller.
    const QImage *img = m_pieces.object(key(page, column, row));
    return img ? *img : QImage();
}

void DocumentView::Pages::keep(Key key, const QImage &img)
{
    // The cost is the image's byte size, weighed against imageBudget.
    if (!img.isNull())
        m_pieces.insert(key, new QImage(img), img.sizeInBytes());
}

void DocumentView::Pages::askFor(int page, int column, int row, DocumentView &view)
{
    const Key k = key(page, column, row);
    // m_asked allows one request per piece, until the piece arrives or the ratio changes.
    if (m_asked.contains(k))
        return;
    m_asked.insert(k);
    // Weak references keep the task from holding the document or the pages alive. self is used
    // only after alive has been checked on the application's thread.
    const std::weak_ptr<PageDrawing::Reading> reading = m_reading;
    const std::weak_ptr<const int> alive = m_alive;
    const QSize device = deviceSize(page, m_ratio);
    const qreal ratio = m_ratio;
    Pages *self = this;
    DocumentView *shown = &view;
    m_thread->start([=] {
        const auto open = reading.lock();
        if (!open || alive.expired())
            return;
        // The piece is drawn from values copied when it was asked for, never read through self.
        const QImage img = PageDrawing::drawPiece(*open, page, device, column, row, ratio, pieceSide);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [=] {
                // Alive, these pages are still the ones the view shows.
                if (alive.expired() || self->m_ratio != ratio)
                    return;
                // The entry is removed before keep(), so a null result is asked for again at the
                // next paint.
                self->m_asked.remove(k);
                self->keep(k, img);
                // The repaint finds the piece in the cache.
                shown->viewport()->update();
            },
            Qt::QueuedConnection);
    });
}
