#include "platform/office/documentview.h"
#include "tests/platform/inkpixels.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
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

// Opened on the window's thread, a document held each move between
// questions for as long as Poppler took to read it and draw its first page.
TEST(DocumentViewLater, ReadsAndDrawsThePagesBesideTheWindow)
{
    QTemporaryDir dir;
    const QString pdf = writePages(dir.filePath(QStringLiteral("pages.pdf")), QPageSize(QPageSize::A4), 300);
    DocumentView view;
    view.resize(800, 600);
    view.show();
    QSignalSpy ended(&view, &DocumentView::linkEnded);
    view.createLinkLater(pdf);
    EXPECT_EQ(view.pageCount(), 0) << "the request returned before the file was read";
    ASSERT_TRUE(ended.wait());
    ASSERT_TRUE(ended.first().first().toBool()) << ended.first().last().toString().toStdString();
    EXPECT_EQ(view.pageCount(), 300);
    EXPECT_GT(inkPixels(view.grab().toImage()), 0) << "the first page came drawn";

    // The end of the document comes into sight white, and its ink once the
    // pages' thread has drawn it.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    const QRect room = view.viewport()->geometry();
    const QPoint corner = room.bottomRight() - QPoint(cornerSide / 3, cornerSide / 3);
    auto cornerGray = [&] {
        const QImage shown = view.grab().toImage();
        return qGray(shown.pixel((QPointF(corner) * shown.devicePixelRatio()).toPoint()));
    };
    EXPECT_GT(cornerGray(), 200) << "painting does not wait for Poppler";
    EXPECT_TRUE(QTest::qWaitFor([&] { return cornerGray() < 100; }));
    EXPECT_LE(view.imageBytes(), DocumentView::imageBudget);
}

INSTANTIATE_TEST_SUITE_P(Documents, DocumentViewMemory,
                         ::testing::Values(LongDocument {"A4", QPageSize(QPageSize::A4), 300},
                                           LongDocument {"Huge", QPageSize(QSizeF(200, 200), QPageSize::Inch), 1}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
