#include "platform/office/documentview.h"

#include "platform/office/documentpages.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <limits>
#include <ranges>
#include <tuple>

// The view itself: the sheet of pages, its scroll bars and its painting.

namespace {

constexpr int sheetGap = 8; // pixels around and between pages
const QColor greyGround(0x80, 0x80, 0x80);
// What the view shows while a document is being prepared.
const QString preparingText = QStringLiteral("Документ готовится к просмотру...");

} // namespace

DocumentView::DocumentView(QWidget *parent)
    : QScrollArea(parent)
{
    setBackgroundRole(QPalette::Dark);
    updateScrollBars();
}

DocumentView::~DocumentView() = default;

bool DocumentView::isEmpty() const
{
    return !m_pages || m_pages->count() == 0;
}

int DocumentView::pageCount() const
{
    return m_pages ? m_pages->count() : 0;
}

qint64 DocumentView::imageBytes() const
{
    return m_pages ? m_pages->bytes() : 0;
}

void DocumentView::setPlain(bool plain)
{
    m_plain = plain;
    setBackgroundRole(plain ? QPalette::Base : QPalette::Dark);
    updateScrollBars();
    viewport()->update();
}

void DocumentView::clear()
{
    m_pages.reset();
    m_path.clear();
    m_preparing.clear();
    m_request.reset();
    updateScrollBars();
    viewport()->update();
}

int DocumentView::gap() const
{
    return m_plain ? 0 : sheetGap;
}

QSize DocumentView::sheetSize() const
{
    if (isEmpty())
        return {0, 0};
    const qint64 height = gap() + m_pages->height() + qint64(m_pages->count()) * gap();
    // Beyond what a scroll bar counts the rest is out of reach.
    return {m_pages->widest() + 2 * gap(), static_cast<int>(std::min<qint64>(height, std::numeric_limits<int>::max() / 2))};
}

QPoint DocumentView::sheetOrigin() const
{
    const int sheetWidth = sheetSize().width();
    const int room = viewport()->width();
    return {sheetWidth < room ? (room - sheetWidth) / 2 : -horizontalScrollBar()->value(),
            -verticalScrollBar()->value()};
}

QRect DocumentView::pageRect(int page) const
{
    const QSize s = m_pages->size(page);
    const qint64 top = gap() + m_pages->above(page) + qint64(page) * gap();
    const int x = std::max(gap(), (sheetSize().width() - s.width()) / 2);
    return {QPoint(x, static_cast<int>(std::min<qint64>(top, std::numeric_limits<int>::max() / 2))), s};
}

void DocumentView::updateScrollBars()
{
    const QSize sheet = sheetSize();
    const QSize room = viewport()->size();
    for (auto [bar, length, seen] : {std::tuple(horizontalScrollBar(), sheet.width(), room.width()),
                                     std::tuple(verticalScrollBar(), sheet.height(), room.height())}) {
        bar->setRange(0, std::max(0, length - seen));
        bar->setPageStep(seen);
        bar->setSingleStep(20);
    }
}

void DocumentView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void DocumentView::scrollContentsBy(int dx, int dy)
{
    viewport()->scroll(dx, dy);
}

void DocumentView::paintEvent(QPaintEvent *event)
{
    if (isEmpty()) {
        if (isPreparing() && m_preparingNoticeShown) {
            QPainter painter(viewport());
            painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, preparingText);
        }
        return;
    }
    QPainter painter(viewport());
    const QPoint origin = sheetOrigin();
    const QRect exposed = event->rect();
    painter.fillRect(QRect(origin, sheetSize()) & exposed, m_plain ? QColor(Qt::white) : greyGround);
    // Only the pages that meet the exposed rectangle, found by halving.
    const auto pages = std::views::iota(0, m_pages->count());
    const auto first = std::ranges::partition_point(
        pages, [&](int p) { return (pageRect(p).bottom() + origin.y()) < exposed.top(); });
    for (int p = first == pages.end() ? m_pages->count() : *first; p < m_pages->count(); ++p) {
        const QRect page = pageRect(p).translated(origin);
        if (page.top() > exposed.bottom())
            break;
        const QRect seen = page & exposed;
        if (seen.isEmpty())
            continue;
        painter.fillRect(seen, Qt::white);
        m_pages->draw(painter, p, page.topLeft(), seen.translated(-page.topLeft()), *this);
    }
}
