/*
 * Checks how PercentBar paints its 616 × 15 picture. start lays the empty track on the background,
 * and view fills the bar up to a pixel derived from the percent and sets the label text. The label
 * ink turns from black to white at fifty, and out-of-range or lower values leave the drawn bar
 * alone until start runs again.
 */
#include "platform/gui/percentbar.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

const QColor track(196, 196, 196);
const QColor bar(123, 133, 231);
const QColor background(0, 0, 0);

// docprep's bar: 616 × 15 pixels, so m = 3, the track spans 2..613 across
// and 2..12 down, and one percent is 6.1 pixels.
class DocPrepBar : public ::testing::Test
{
protected:
    DocPrepBar()
    {
        widget.resize(616, 15);
        widget.start(track, bar, background, 0, 15);
    }
    // Reads the stored picture rather than a grab, so the label is not in it; row 7 is the middle
    // of the track rows 2..12.
    QColor at(int x, int y = 7) const { return widget.picture().pixelColor(x, y); }
    // Dark and light text pixels inside the label, over the track.
    std::pair<int, int> textInk()
    {
        // The grab includes the label child; only its pixels over the track rectangle (x 2..613, y
        // 2..12) are counted, grey under 60 as dark and over 235 as light.
        const QImage shown = widget.grab().toImage();
        const QRect label = widget.percentLabel->geometry().intersected(QRect(2, 2, 612, 11));
        int dark = 0, light = 0;
        for (int y = label.top(); y <= label.bottom(); ++y)
            for (int x = label.left(); x <= label.right(); ++x) {
                const int g = qGray(shown.pixel(x, y));
                dark += g < 60;
                light += g > 235;
            }
        return {dark, light};
    }
    PercentBar widget;
};

TEST_F(DocPrepBar, StartDrawsTheEmptyTrackOnTheBackground)
{
    EXPECT_EQ(at(1), background);
    EXPECT_EQ(at(2), track);
    EXPECT_EQ(at(613), track);
    EXPECT_EQ(at(614), background);
    EXPECT_EQ(at(300, 1), background);
    EXPECT_EQ(at(300, 2), track);
    EXPECT_EQ(at(300, 12), track);
    EXPECT_EQ(at(300, 13), background);
    EXPECT_TRUE(widget.percentLabel->text().isEmpty());
    // The label, 26 wide, is centred on x = 308, half of 616, so it starts at 295.
    EXPECT_EQ(widget.percentLabel->geometry(), QRect(295, 1, 26, 13));
}

TEST_F(DocPrepBar, BarEndsWherePercentTimesSixPointOnePlusThreeRounds)
{
    const struct
    {
        int percent;
        int lastBarPixel;
    } cases[] = {{49, 302}, {50, 308}, {100, 613}};
    for (const auto &c : cases) {
        widget.start(track, bar, background, 0, 15);
        widget.view(c.percent);
        EXPECT_EQ(at(1), bar) << c.percent; // one pixel left of the track
        EXPECT_EQ(at(c.lastBarPixel), bar) << c.percent;
        EXPECT_NE(at(c.lastBarPixel + 1), bar) << c.percent;
        // Row 1 lies outside the track, so the bar keeps to the track's height.
        EXPECT_EQ(at(c.lastBarPixel, 1), background) << c.percent;
        EXPECT_EQ(widget.percentLabel->text(), QString::number(c.percent) + QLatin1Char('%'));
    }
    EXPECT_EQ(at(614), background);
}

TEST_F(DocPrepBar, PercentIsBlackBelowFiftyAndWhiteFromFifty)
{
    widget.view(49);
    const auto [dark49, light49] = textInk();
    EXPECT_GT(dark49, 5);
    EXPECT_EQ(light49, 0);
    widget.view(50);
    const auto [dark50, light50] = textInk();
    EXPECT_EQ(dark50, 0);
    EXPECT_GT(light50, 5);
}

TEST_F(DocPrepBar, OutOfRangeChangesNothingAndALowerValueDoesNotShrinkTheBar)
{
    widget.view(80);
    const QImage before = widget.grab().toImage();
    for (int wrong : {101, -1}) {
        widget.view(wrong);
        EXPECT_EQ(widget.grab().toImage(), before) << wrong;
        EXPECT_EQ(widget.percentLabel->text(), QStringLiteral("80%"));
    }
    widget.view(20);
    // A pixel about one short of where the 80% bar ended stays bar-coloured after view(20), though
    // the label already shows 20%.
    EXPECT_EQ(at(80 * 6.1 + 3 - 1), bar);
    EXPECT_EQ(widget.percentLabel->text(), QStringLiteral("20%"));
    // Only start wipes the bar back to the track.
    widget.start(track, bar, background, 0, 15);
    EXPECT_EQ(at(100), track);
}

} // namespace
