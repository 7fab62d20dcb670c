#include "platform/office/documentview.h"
#include "tests/platform/inkpixels.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The program's resident memory, in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

constexpr int stripeEvery = 200; // pixels of the view
constexpr int cornerSide = 300;

// A PDF of pages of size: black stripes across every page, so that any part
// in sight shows ink, and a black square in the last page's lower right
// corner, where the view ends.
QString writePages(const QString &path, const QPageSize &size, int pages)
{
    QPdfWriter writer(path);
    writer.setResolution(96);
    writer.setPageSize(size);
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    const QRect page = painter.viewport();
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        for (int y = stripeEvery / 2; y < page.height(); y += stripeEvery)
            painter.fillRect(0, y, page.width(), 4, Qt::black);
    }
    painter.fillRect(page.right() - cornerSide, page.bottom() - cornerSide, cornerSide, cornerSide, Qt::black);
    return path;
}

struct LongDocument
{
    const char *name;
    QPageSize size;
    int pages;
};

class DocumentViewMemory : public ::testing::TestWithParam<LongDocument>
{
};

// Drawn all at once, three hundred pages took a gigabyte, and a page of 200
// inches a side 1.5 GB.
TEST_P(DocumentViewMemory, ScrollsToTheEndWithinTheImageBudget)
{
    const LongDocument c = GetParam();
    QTemporaryDir dir;
    const QString pdf = writePages(dir.filePath(QStringLiteral("pages.pdf")), c.size, c.pages);
    DocumentView view;
    view.resize(800, 600);
    view.show();
    const qint64 before = residentBytes();
    QString error;
    ASSERT_TRUE(view.createLink(pdf, &error)) << error.toStdString();
    ASSERT_EQ(view.pageCount(), c.pages);

    QScrollBar *down = view.verticalScrollBar();
    QScrollBar *across = view.horizontalScrollBar();
    qint64 mostResident = 0;
    qint64 mostHeld = 0;
    QImage shown;
    for (int step = 0;; ++step) {
        down->setValue(step * down->pageStep());
        across->setValue(step * across->pageStep());
        shown = view.grab().toImage();
        ASSERT_GT(inkPixels(shown), 0) << "what is in sight is drawn, step " << step;
        mostHeld = std::max(mostHeld, view.imageBytes());
        mostResident = std::max(mostResident, residentBytes());
        if (down->value() == down->maximum() && across->value() == across->maximum())
            break;
    }
    EXPECT_GT(mostHeld, 0);
    EXPECT_LE(mostHeld, DocumentView::imageBudget);
    EXPECT_LT(mostResident - before, 2 * DocumentView::imageBudget)
        << "grew by " << (mostResident - before) / (1 << 20) << " MB";
    // The end of the document is in sight: the last page's corner.
    const QRect room = view.viewport()->geometry();
    const QPoint corner = room.bottomRight() - QPoint(cornerSide / 3, cornerSide / 3);
    EXPECT_LT(qGray(shown.pixel((QPointF(corner) * shown.devicePixelRatio()).toPoint())), 100);
}

INSTANTIATE_TEST_SUITE_P(Documents, DocumentViewMemory,
                         ::testing::Values(LongDocument {"A4", QPageSize(QPageSize::A4), 300},
                                           LongDocument {"Huge", QPageSize(QSizeF(200, 200), QPageSize::Inch), 1}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
