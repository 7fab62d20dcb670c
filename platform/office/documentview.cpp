#include "platform/office/documentview.h"

#include "platform/office/office.h"
#include "platform/office/wordsteps.h"

#include <poppler-qt6.h>

#include <QPainter>
#include <QScrollBar>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

constexpr int gap = 8; // pixels around and between pages
constexpr double screenDpi = 96.0;

} // namespace

// The pages, drawn one under the other on a grey ground.
class DocumentView::Pages : public QWidget
{
public:
    explicit Pages(const QList<QImage> &pages, QWidget *parent)
        : QWidget(parent)
        , m_pages(pages)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        setPalette(p);
    }

    // Pages edge to edge on white, as a sheet on its own.
    void setPlain(bool plain)
    {
        m_gap = plain ? 0 : gap;
        QPalette p = palette();
        p.setColor(QPalette::Window, plain ? QColor(Qt::white) : QColor(0x80, 0x80, 0x80));
        setPalette(p);
        relayout();
    }

    void relayout()
    {
        const int gap = m_gap;
        int width = 0;
        int height = gap;
        for (const QImage &img : m_pages) {
            const QSize s = img.deviceIndependentSize().toSize();
            width = std::max(width, s.width());
            height += s.height() + gap;
        }
        resize(m_pages.isEmpty() ? QSize(0, 0) : QSize(width + 2 * gap, height));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const int gap = m_gap;
        QPainter painter(this);
        int y = gap;
        for (const QImage &img : m_pages) {
            const QSize s = img.deviceIndependentSize().toSize();
            const int x = std::max(gap, (width() - s.width()) / 2);
            painter.drawImage(QRect(QPoint(x, y), s), img);
            y += s.height() + gap;
        }
    }

private:
    const QList<QImage> &m_pages;
    int m_gap = gap;
};

namespace {

bool isPdf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
}

} // namespace

DocumentView::DocumentView(QWidget *parent)
    : QScrollArea(parent)
    , m_sheet(new Pages(m_pages, this))
{
    setWidget(m_sheet);
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    m_sheet->relayout();
}

DocumentView::~DocumentView() = default;

void DocumentView::setPlain(bool plain)
{
    m_sheet->setPlain(plain);
    setBackgroundRole(plain ? QPalette::Base : QPalette::Dark);
}

void DocumentView::clear()
{
    m_pages.clear();
    m_path.clear();
    m_sheet->relayout();
}

bool DocumentView::createLink(const QString &path, QString *error)
{
    clear();
    QString why;
    try {
        QTemporaryDir scratch;
        if (!scratch.isValid())
            throw OfficeError(QStringLiteral("Не могу создать временную папку"));
        if (!QFileInfo(path).isFile())
            throw OfficeError(QStringLiteral("Не найден файл ") + path);
        // Pages prepared beforehand are drawn as they are: no office needed.
        QString pdf = path;
        if (!isPdf(path)) {
            pdf = scratch.filePath(QStringLiteral("view.pdf"));
            m_office = Office::shared();
            m_office->setTimeLimit(m_limitMs);
            m_office->exportPdf(path, pdf);
        }

        const auto doc = Poppler::Document::load(pdf);
        if (!doc || doc->isLocked())
            throw OfficeError(QStringLiteral("Не могу прочитать страницы документа"));
        doc->setRenderHint(Poppler::Document::Antialiasing, true);
        doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
        const double ratio = devicePixelRatioF();
        QList<QImage> pages;
        for (int i = 0; i < doc->numPages(); ++i) {
            const auto page = doc->page(i);
            QImage img = page ? page->renderToImage(screenDpi * ratio, screenDpi * ratio) : QImage();
            if (img.isNull())
                throw OfficeError(QStringLiteral("Не могу нарисовать страницу %1").arg(i + 1));
            img.setDevicePixelRatio(ratio);
            pages.append(img);
        }
        m_pages = pages;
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
    m_sheet->relayout();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    if (error)
        *error = why;
    return why.isEmpty();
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
