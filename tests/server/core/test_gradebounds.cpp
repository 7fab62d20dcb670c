/*
 * Checks how readGradeBounds turns the eight typed grade bound boxes into stored numbers, which
 * box it refuses and when it flags bounds that coincide.
 */
#include "server/core/gradebounds.h"

#include <gtest/gtest.h>

namespace {

// Four from-to pairs, 85-100, 70-84, 50-69 and 0-49, where no box repeats a neighbour's number;
// each case changes one box of this set.
const GradeBoundTexts kDistinct = {"85", "100", "70", "84", "50", "69", "0", "49"};

} // namespace

// Reading takes the leading number. A comma ends it ("72,5" gives 72), while a dot is a decimal
// point rounded half to even ("72.5" gives 72, "73.5" gives 74). Inner spaces are skipped (" 7 1 "
// gives 71), and a value outside qint16 after rounding, such as 32767.5 or -32769, is refused.
TEST(GradeBounds, EachBoxIsReadByItsLeadingNumber)
{
    const std::optional<qint16> refused;
    const struct
    {
        const char *typed; // into grade 4's "from" box
        std::optional<qint16> stored;
    } cases[] = {
        {"72,5", 72},    {"7x", 7},        {"72.5", 72},        {"73.5", 74},          {" 7 1 ", 71},
        {"70%", 70},     {"-3", -3},       {"+.5", 0},          {"32767.4", 32767},    {"abc", refused},
        {"", refused},   {"x7", refused},  {",5", refused},     {"32767.5", refused},  {"-32769", refused},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        GradeBoundTexts texts = kDistinct;
        texts[2] = QString::fromUtf8(c.typed);
        const GradeBoundsReading r = readGradeBounds(texts);
        // A refused box is reported by its index, here 2, and the case stops there.
        if (!c.stored) {
            EXPECT_EQ(r.refused, 2);
            continue;
        }
        ASSERT_TRUE(r.usable());
        EXPECT_EQ(r.bounds[2], *c.stored);
        EXPECT_EQ(r.bounds[3], 84) << "the other boxes keep their own numbers";
    }
}

// Coincidence is judged on the numbers as read, before rounding: "85x" reads as 85 and meets the
// 85 above it. "84.6" reads as 84.6 and does not, though it is stored as 85. "50,9" reads as 50
// and meets the lower pair's 50.
TEST(GradeBounds, CoincidingBoundsAreComparedAsRead)
{
    const struct
    {
        GradeBoundTexts texts;
        bool coinciding;
    } cases[] = {
        {kDistinct, false},
        {{"85", "100", "70", "85", "50", "70", "0", "50"}, true},
        {{"85", "100", "70", "85x", "50", "69", "0", "49"}, true},
        // 84.6 is stored as 85 but was not typed as 85: no warning.
        {{"85", "100", "70", "84.6", "50", "69", "0", "49"}, false},
        {{"85", "100", "70", "84", "50", "69", "0", "50,9"}, true},
    };
    for (const auto &c : cases) {
        const GradeBoundsReading r = readGradeBounds(c.texts);
        ASSERT_TRUE(r.usable());
        EXPECT_EQ(r.coinciding, c.coinciding) << c.texts[3].toStdString() << " " << c.texts[7].toStdString();
    }
}
