#include "platform/office/documentview.h"

#include "platform/office/documentpages.h"
#include "platform/office/office.h"
#include "platform/office/officejob.h"
#include "platform/office/wordsteps.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>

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

// How a document view comes to its pages: a PDF is read as it is, any other
// document is first exported as PDF by an office, at once through the
// program's shared office, or beside the window through the previews' job.

namespace {

bool isPdf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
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

// A scratch folder for a document that is not a PDF, or why there is none.
Result<std::unique_ptr<QTemporaryDir>> scratchFor(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return Failure{QStringLiteral("Не найден файл ") + path};
    auto scratch = std::make_unique<QTemporaryDir>();
    if (!scratch->isValid())
        return Failure{QStringLiteral("Не могу создать временную папку")};
    return scratch;
}

} // namespace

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
    Result<> linked;
    try {
        linked = link(path);
    } catch (const std::exception &e) {
        linked = failureOf(e);
    }
    // An office that had to be stopped is not kept: the next link starts
    // another.
    if (m_office && !m_office->isRunning())
        m_office.reset();
    showLinked();
    if (error)
        *error = linked ? QString() : linked.reason();
    return linked.ok();
}

Result<> DocumentView::link(const QString &path)
{
    auto scratch = scratchFor(path);
    if (!scratch)
        return scratch.failure();
    // Pages prepared beforehand are drawn as they are: no office needed.
    QString pdf = path;
    if (!isPdf(path)) {
        pdf = (*scratch)->filePath(QStringLiteral("view.pdf"));
        try {
            m_office = Office::shared();
            m_office->setTimeLimit(m_limitMs);
            m_office->exportPdf(path, pdf);
        } catch (const OfficeError &e) {
            return failureOf(e);
        }
    }
    auto pages = Pages::open(pdf, std::move(*scratch), false, devicePixelRatioF());
    if (!pages)
        return pages.failure();
    m_pages = std::move(*pages);
    m_path = path;
    return {};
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
        m_pagesThread = PageDrawing::pagesThread();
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
                auto folder = scratchFor(path);
                if (folder)
                    opened->scratch = std::move(*folder);
                else
                    opened->error = folder.reason();
            } else if (auto pages = Pages::open(pdf.isEmpty() ? path : pdf, std::move(*scratch), true, ratio)) {
                opened->pages = std::move(*pages);
            } else {
                opened->error = pages.reason();
            }
        } catch (const std::exception &e) {
            opened->error = failureOf(e).reason;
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
            } catch (const std::exception &e) {
                *error = failureOf(e).reason;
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
