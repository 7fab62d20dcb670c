#pragma once
// Poppler's side of the document view: for the view's own files alone.
#include <QImage>
#include <QSize>

#include <memory>

class QMutex;
class QTemporaryDir;
class QThreadPool;
namespace Poppler {
class Document;
}

namespace PageDrawing {

constexpr double screenDpi = 96.0;

// A page's side of so many points, in pixels at ratio device pixels to the
// view's pixel.
int pixels(double points, double ratio);

// The thread that opens and draws the pages of documents asked for without
// holding up the window: one for all the views of the program, so that
// Poppler is never called from two of its threads at once.
std::shared_ptr<QThreadPool> pagesThread();

// Poppler is called by one thread at a time in the whole program: a
// document must not be read from two threads at once, and the colour state
// Poppler builds on the first page it draws is built unguarded.
QMutex &popplerLock();

// Poppler's reading of a PDF. Poppler keeps the file open, so the scratch
// folder of an exported document lives as long as this.
struct Reading
{
    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<Poppler::Document> doc;

    Reading();
    ~Reading();
};

// The piece at column and row of a page of device pixels, drawn at ratio,
// pieces being pieceSide pixels a side; null when Poppler cannot draw it.
// Any thread may call it.
QImage drawPiece(Reading &reading, int page, QSize device, int column, int row, qreal ratio, int pieceSide);

} // namespace PageDrawing
