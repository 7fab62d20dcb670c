#pragma once
// The pages a document view shows: for the view's own files alone.
#include "platform/core/result.h"
#include "platform/office/documentview.h"
#include "platform/office/pagedrawing.h"

#include <QCache>
#include <QImage>
#include <QList>
#include <QPair>
#include <QSet>
#include <QSizeF>

class QPainter;

// The document while it is shown: Poppler's reading of it, the pages' sizes
// and the pieces of pages drawn lately. Pages opened aside have their pieces
// drawn on the pages' thread: the window asks for them while painting and
// keeps them as they come.
class DocumentView::Pages
{
public:
    using Key = QPair<int, int>; // page, piece

    // The pages of pdf (kept in scratch), their first piece drawn at ratio:
    // a document Poppler reads but cannot draw is not shown at all.
    static Result<std::unique_ptr<Pages>> open(const QString &pdf, std::unique_ptr<QTemporaryDir> scratch, bool aside,
                                               qreal ratio);
    // The document is closed on the pages' thread, which may be drawing a
    // piece of it: the window does not wait for that.
    ~Pages();

    int count() const { return static_cast<int>(m_points.size()); }
    int widest() const { return m_widest; }
    qint64 height() const { return m_above.last(); }
    // In pixels of the view.
    QSize size(int page) const { return deviceSize(page, 1.0); }
    // The height of the pages before page.
    qint64 above(int page) const { return m_above[page]; }

    // Draws part of page (a rectangle in the page's own pixels), the page's
    // top left corner being at at. Pieces not drawn yet are drawn now, or,
    // for pages opened aside, asked of the pages' thread and left white.
    void draw(QPainter &painter, int page, QPoint at, const QRect &part, DocumentView &view);

    // The piece at column and row of page, drawn at the ratio last set and
    // kept; null when Poppler cannot draw it.
    QImage piece(int page, int column, int row);

    // Device pixels to the view's pixel: pieces drawn for another are
    // dropped.
    void setRatio(qreal ratio);

    qint64 bytes() const { return m_pieces.totalCost(); }

private:
    Pages(std::unique_ptr<QTemporaryDir> scratch, bool aside);
    Result<> load(const QString &pdf);

    QSize deviceSize(int page, double ratio) const;
    Key key(int page, int column, int row) const;
    QImage kept(int page, int column, int row) const;
    void keep(Key key, const QImage &img);

    // Has the pages' thread draw a piece, once until it comes; it is kept
    // and the view painted again when it does, unless these pages or their
    // ratio were replaced meanwhile.
    void askFor(int page, int column, int row, DocumentView &view);

    std::shared_ptr<PageDrawing::Reading> m_reading;
    std::shared_ptr<QThreadPool> m_thread;
    // Held by these pages alone: the pieces drawn for them find them by it.
    const std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
    QList<QSizeF> m_points;
    QList<qint64> m_above;
    int m_widest = 0;
    QCache<Key, QImage> m_pieces;
    QSet<Key> m_asked; // pieces the pages' thread is drawing
    qreal m_ratio = 1.0;
    bool m_aside = false;
};
