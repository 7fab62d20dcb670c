#include "platform/office/documentview.h"

#include "platform/office/office.h"
#include "platform/office/officejob.h"
#include "platform/office/wordsteps.h"

#include <poppler-qt6.h>

#include <QCache>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QMutex>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ranges>
#include <tuple>

namespace {

constexpr int sheetGap = 8; // pixels around and between pages
constexpr double screenDpi = 96.0;
// A page's side in points, so far that no size in pixels overflows; a PDF
// cannot ask for more than 14 400.
constexpr double longestSide = 75000.0;
const QColor greyGround(0x80, 0x80, 0x80);

bool isPdf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
}

int pixels(double points, double ratio)
{
    return static_cast<int>(std::ceil(std::clamp(points, 1.0, longestSide) * screenDpi * ratio / 72.0));
}

// The office work of the previews: one thread and one office for all the
// views of the program, kept while any view is there, so that a preview
// costs one conversion and not an office start.
std::shared_ptr<OfficeJob> previewJob()
{
    // Owned by the window thread, which alone asks for it: the views are its
    // widgets, and the job hands its results to the thread that made it.
    static std::weak_ptr<OfficeJob> current;
    auto job = current.lock();
    if (!job) {
        job = std::make_shared<OfficeJob>();
        current = job;
    }
    return job;
}

// The thread that opens and draws the pages of documents asked for without
// holding up the window: one for all the views of the program, so that
// Poppler is never called from two of its threads at once.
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

// Poppler is called by one thread at a time in the whole program: a
// document must not be read from two threads at once, and the colour state
// Poppler builds on the first page it draws is built unguarded.
QMutex &popplerLock()
{
    // Itself the guard, held around every call into Poppler on any thread.
    static QMutex lock;
    return lock;
}

// Poppler's reading of a PDF. Poppler keeps the file open, so the scratch
// folder of an exported document lives as long as this.
struct Reading
{
    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<Poppler::Document> doc;

    ~Reading()
    {
        QMutexLocker hold(&popplerLock());
        doc.reset();
    }
};

// The piece at column and row of a page of device pixels, drawn at ratio;
// null when Poppler cannot draw it. Any thread may call it.
QImage drawPiece(Reading &reading, int page, QSize device, int column, int row, qreal ratio)
{
    const QRect area = QRect(column * DocumentView::pieceSide, row * DocumentView::pieceSide, DocumentView::pieceSide,
                             DocumentView::pieceSide)
                     & QRect(QPoint(), device);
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

} // namespace

// The document while it is shown: Poppler's reading of it, the pages' sizes
// and the pieces of pages drawn lately. Pages opened aside have their pieces
// drawn on the pages' thread: the window asks for them while painting and
// keeps them as they come.
class DocumentView::Pages
{
public:
    using Key = QPair<int, int>; // page, piece

    // Opens pdf; throws OfficeError.
    Pages(const QString &pdf, std::unique_ptr<QTemporaryDir> scratch, bool aside)
        : m_reading(std::make_shared<Reading>())
        , m_thread(pagesThread())
        , m_pieces(imageBudget)
        , m_aside(aside)
    {
        m_reading->scratch = std::move(scratch);
        QMutexLocker hold(&popplerLock());
        m_reading->doc = Poppler::Document::load(pdf);
        Poppler::Document *doc = m_reading->doc.get();
        if (!doc || doc->isLocked())
            throw OfficeError(QStringLiteral("Не могу прочитать страницы документа"));
        doc->setRenderHint(Poppler::Document::Antialiasing, true);
        doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
        const int count = doc->numPages();
        m_points.reserve(count);
        m_above.reserve(count + 1);
        m_above.append(0);
        for (int i = 0; i < count; ++i) {
            const auto page = doc->page(i);
            if (!page)
                throw OfficeError(QStringLiteral("Не могу нарисовать страницу %1").arg(i + 1));
            m_points.append(page->pageSizeF());
            const QSize s = size(i);
            m_widest = std::max(m_widest, s.width());
            m_above.append(m_above.last() + s.height());
        }
    }

    // The document is closed on the pages' thread, which may be drawing a
    // piece of it: the window does not wait for that.
    ~Pages()
    {
        m_thread->start([reading = std::move(m_reading)]() mutable { reading.reset(); });
    }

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
    void draw(QPainter &painter, int page, QPoint at, const QRect &part, DocumentView &view)
    {
        const qreal ratio = painter.device()->devicePixelRatio();
        setRatio(ratio);
        const int first = static_cast<int>(part.left() * ratio) / pieceSide;
        const int last = static_cast<int>(part.right() * ratio) / pieceSide;
        const int top = static_cast<int>(part.top() * ratio) / pieceSide;
        const int bottom = static_cast<int>(part.bottom() * ratio) / pieceSide;
        for (int row = top; row <= bottom; ++row)
            for (int column = first; column <= last; ++column) {
                QImage img = kept(page, column, row);
                if (img.isNull() && m_aside)
                    askFor(page, column, row, view);
                else if (img.isNull())
                    img = piece(page, column, row);
                if (!img.isNull())
                    painter.drawImage(QPointF(at) + QPointF(column, row) * (pieceSide / ratio), img);
            }
    }

    // The piece at column and row of page, drawn at the ratio last set and
    // kept; null when Poppler cannot draw it.
    QImage piece(int page, int column, int row)
    {
        QImage img = kept(page, column, row);
        if (img.isNull()) {
            img = drawPiece(*m_reading, page, deviceSize(page, m_ratio), column, row, m_ratio);
            keep(key(page, column, row), img);
        }
        return img;
    }

    // Device pixels to the view's pixel: pieces drawn for another are
    // dropped.
    void setRatio(qreal ratio)
    {
        if (ratio != m_ratio) {
            m_pieces.clear();
            m_asked.clear();
        }
        m_ratio = ratio;
    }

    qint64 bytes() const { return m_pieces.totalCost(); }

private:
    QSize deviceSize(int page, double ratio) const
    {
        return {pixels(m_points[page].width(), ratio), pixels(m_points[page].height(), ratio)};
    }
    Key key(int page, int column, int row) const
    {
        const int columns = (deviceSize(page, m_ratio).width() + pieceSide - 1) / pieceSide;
        return {page, row * columns + column};
    }
    QImage kept(int page, int column, int row) const
    {
        const QImage *img = m_pieces.object(key(page, column, row));
        return img ? *img : QImage();
    }
    void keep(Key key, const QImage &img)
    {
        if (!img.isNull())
            m_pieces.insert(key, new QImage(img), img.sizeInBytes());
    }

    // Has the pages' thread draw a piece, once until it comes; it is kept
    // and the view painted again when it does, unless these pages or their
    // ratio were replaced meanwhile.
    void askFor(int page, int column, int row, DocumentView &view)
    {
        const Key k = key(page, column, row);
        if (m_asked.contains(k))
            return;
        m_asked.insert(k);
        const std::weak_ptr<Reading> reading = m_reading;
        const std::weak_ptr<const int> alive = m_alive;
        const QSize device = deviceSize(page, m_ratio);
        const qreal ratio = m_ratio;
        Pages *self = this;
        DocumentView *shown = &view;
        m_thread->start([=] {
            const auto open = reading.lock();
            if (!open || alive.expired())
                return;
            const QImage img = drawPiece(*open, page, device, column, row, ratio);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [=] {
                    // Alive, these pages are still the ones the view shows.
                    if (alive.expired() || self->m_ratio != ratio)
                        return;
                    self->m_asked.remove(k);
                    self->keep(k, img);
                    shown->viewport()->update();
                },
                Qt::QueuedConnection);
        });
    }

    std::shared_ptr<Reading> m_reading;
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

QString DocumentView::preparingText()
{
    return QStringLiteral("Документ готовится к просмотру...");
}

std::unique_ptr<DocumentView::Pages> DocumentView::openPages(const QString &pdf, std::unique_ptr<QTemporaryDir> scratch,
                                                             bool aside, qreal ratio)
{
    auto pages = std::make_unique<Pages>(pdf, std::move(scratch), aside);
    // The first piece in sight is drawn now: a document Poppler reads but
    // cannot draw is not shown at all.
    pages->setRatio(ratio);
    if (pages->count() > 0 && pages->piece(0, 0, 0).isNull())
        throw OfficeError(QStringLiteral("Не могу нарисовать страницу 1"));
    return pages;
}

void DocumentView::showLinked()
{
    updateScrollBars();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

bool DocumentView::createLink(const QString &path, QString *error)
{
    clear();
    QString why;
    try {
        auto scratch = std::make_unique<QTemporaryDir>();
        if (!scratch->isValid())
            throw OfficeError(QStringLiteral("Не могу создать временную папку"));
        if (!QFileInfo(path).isFile())
            throw OfficeError(QStringLiteral("Не найден файл ") + path);
        // Pages prepared beforehand are drawn as they are: no office needed.
        QString pdf = path;
        if (!isPdf(path)) {
            pdf = scratch->filePath(QStringLiteral("view.pdf"));
            m_office = Office::shared();
            m_office->setTimeLimit(m_limitMs);
            m_office->exportPdf(path, pdf);
        }
        m_pages = openPages(pdf, std::move(scratch), false, devicePixelRatioF());
        m_path = path;
    } catch (const OfficeError &e) {
        why = e.text();
    } catch (const std::exception &e) {
        why = QString::fromLocal8Bit(e.what());
    }
    // An office that had to be stopped is not kept: the next link starts
    // another.
    if (m_office && !m_office->isRunning())
        m_office.reset();
    showLinked();
    if (error)
        *error = why;
    return why.isEmpty();
}

void DocumentView::createLinkLater(const QString &path)
{
    clear();
    m_request = std::make_shared<int>(0);
    m_preparing = path;
    openAside(path, QString(), std::make_shared<std::unique_ptr<QTemporaryDir>>());
}

// What the pages' thread found at a path: its pages, or the scratch folder
// the office is to export it to, or why neither.
struct DocumentView::Opening
{
    std::unique_ptr<Pages> pages;
    std::unique_ptr<QTemporaryDir> scratch;
    QString error;
};

void DocumentView::openAside(const QString &path, const QString &pdf, Scratch scratch)
{
    if (!m_pagesThread)
        m_pagesThread = pagesThread();
    const std::weak_ptr<int> request = m_request;
    const qreal ratio = devicePixelRatioF();
    DocumentView *self = this;
    m_pagesThread->start([request, path, pdf, scratch, ratio, self] {
        // Replaced before its turn came: not worth opening.
        if (request.expired())
            return;
        auto opened = std::make_shared<Opening>();
        try {
            if (pdf.isEmpty() && !isPdf(path)) {
                if (!QFileInfo(path).isFile())
                    throw OfficeError(QStringLiteral("Не найден файл ") + path);
                opened->scratch = std::make_unique<QTemporaryDir>();
                if (!opened->scratch->isValid())
                    throw OfficeError(QStringLiteral("Не могу создать временную папку"));
            } else {
                opened->pages = openPages(pdf.isEmpty() ? path : pdf, std::move(*scratch), true, ratio);
            }
        } catch (const OfficeError &e) {
            opened->error = e.text();
        } catch (const std::exception &e) {
            opened->error = QString::fromLocal8Bit(e.what());
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [request, path, opened, self] {
                // The request is held by its view alone: alive, the view is.
                const auto current = request.lock();
                if (!current || current != self->m_request)
                    return;
                if (opened->scratch && opened->error.isEmpty())
                    self->convertAside(path, std::move(opened->scratch));
                else
                    self->endLink(path, std::move(opened->pages), opened->error);
            },
            Qt::QueuedConnection);
    });
}

void DocumentView::endLink(const QString &path, std::unique_ptr<Pages> pages, const QString &why)
{
    m_preparing.clear();
    m_request.reset();
    m_pages = std::move(pages);
    if (m_pages)
        m_path = path;
    showLinked();
    emit linkEnded(why.isEmpty(), why);
}

void DocumentView::convertAside(const QString &path, std::unique_ptr<QTemporaryDir> folder)
{
    if (!m_previews)
        m_previews = previewJob();
    const std::weak_ptr<int> request = m_request;
    QPointer<DocumentView> self(this);
    const QString pdf = folder->filePath(QStringLiteral("view.pdf"));
    const auto scratch = std::make_shared<std::unique_ptr<QTemporaryDir>>(std::move(folder));
    const int limit = m_limitMs;
    auto error = std::make_shared<QString>();
    m_previews->start(
        [request, path, pdf, limit, error](OfficeJob &job) {
            // Replaced before its turn came: not worth a conversion.
            if (request.expired())
                return;
            try {
                job.keptOffice(limit).exportPdf(path, pdf);
            } catch (const OfficeError &e) {
                *error = e.text();
            } catch (const std::exception &e) {
                *error = QString::fromLocal8Bit(e.what());
            }
        },
        [self, request, path, pdf, scratch, error] {
            const auto current = request.lock();
            if (!self || !current || current != self->m_request)
                return;
            if (error->isEmpty())
                self->openAside(path, pdf, scratch);
            else
                self->endLink(path, nullptr, *error);
        });
    viewport()->update();
}

void DocumentView::warmUp()
{
    if (!m_previews)
        m_previews = previewJob();
    const int limit = m_limitMs;
    m_previews->start([limit](OfficeJob &job) {
        try {
            job.keptOffice(limit);
        } catch (const OfficeError &) {
            // The first preview will say what is wrong with the office.
        }
    });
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
            painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, preparingText());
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

QuestionPreview previewQuestion(DocumentView &view, QString &workPath, const QString &folder, int n, QString *error)
{
    workPath = WordSteps::questionPath(folder, n);
    const auto found = WordSteps::findQuestion(folder, n);
    if (!found)
        return QuestionPreview::Missing;
    workPath = *found;
    return view.createLink(workPath, error) ? QuestionPreview::Shown : QuestionPreview::Failed;
}

QuestionPreview previewQuestionLater(DocumentView &view, QString &workPath, const QString &folder, int n)
{
    workPath = WordSteps::questionPath(folder, n);
    const auto found = WordSteps::findQuestion(folder, n);
    if (!found)
        return QuestionPreview::Missing;
    workPath = *found;
    view.createLinkLater(workPath);
    return QuestionPreview::Preparing;
}
