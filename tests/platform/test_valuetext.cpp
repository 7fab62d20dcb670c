/*
 * Checks the value helpers that turn dates, times and numbers into text or fields: day counts,
 * month-first dates, the leading number of a text, rounding to qint16, sign padding, random bytes
 * and Russian count forms.
 */
#include "platform/core/valuetext.h"

#include <gtest/gtest.h>

TEST(ValueText, DayCountsStartAtTheEndOf1899)
{
    EXPECT_EQ(valuetext::toDayCount(QDate(2001, 1, 1)), 36892.0);
    // Day 0 is 1899-12-30, so 2001-01-01 lies 36892 days on.
    EXPECT_EQ(valuetext::toDayCount(QDate(1899, 12, 30)), 0.0);
    // The fraction of a day is dropped, and a count far past any date gives an invalid QDate.
    EXPECT_EQ(valuetext::fromDayCount(36892.75), QDate(2001, 1, 1));
    EXPECT_FALSE(valuetext::fromDayCount(1e300).isValid());
}

TEST(ValueText, DatesAreWrittenMonthFirstAndTimesOnA24HourClock)
{
    EXPECT_EQ(valuetext::formatMonthFirst(QDate(2006, 6, 5)), QStringLiteral("06-05-2006"));
    EXPECT_EQ(valuetext::formatTime(QTime(7, 5, 9)), QStringLiteral("07:05:09"));
    EXPECT_EQ(valuetext::formatTime(QTime(19, 0, 0)), QStringLiteral("19:00:00"));
}

TEST(ValueText, TheLeadingNumberIsRead)
{
    const struct
    {
        const char *text;
        double value;
        bool number; // a digit before whatever ends the number
    } cases[] = {
        {"72.5", 72.5, true}, {"72,5", 72, true}, {"abc", 0, false}, {"", 0, false}, {" 1 2", 12, true},
        {"-3x", -3, true},    {"85%", 85, true},  {".5", 0.5, true}, {"0", 0, true},  {"-", 0, false},
        {"+-5", 0, false},    {"..5", 0, false},  {"x7", 0, false},
    };
    // As the cases show, a comma ends the number, blanks between digits are skipped, and one sign
    // or one leading point is allowed. Text with no digit gives no number, which numberOrZero
    // turns into 0.
    for (const auto &c : cases) {
        EXPECT_EQ(valuetext::numberOrZero(QString::fromUtf8(c.text)), c.value) << c.text;
        EXPECT_EQ(valuetext::leadingNumber(QString::fromUtf8(c.text)).has_value(), c.number) << c.text;
    }
}

TEST(ValueText, RoundingTakesHalvesToTheEvenNeighbour)
{
    EXPECT_EQ(valuetext::toInt16(72.5), qint16(72));
    EXPECT_EQ(valuetext::toInt16(73.5), qint16(74));
    EXPECT_EQ(valuetext::toInt16(-0.5), qint16(0));
    EXPECT_EQ(valuetext::toInt16(32767.4), qint16(32767));
    // 32767.5 rounds to the even 32768, past qint16's range, so no value comes back.
    EXPECT_FALSE(valuetext::toInt16(32767.5).has_value());
    EXPECT_FALSE(valuetext::toInt16(-40000).has_value());
}

TEST(ValueText, SignPaddedPutsABlankBeforeANonNegativeNumber)
{
    EXPECT_EQ(valuetext::signPadded(30), QStringLiteral(" 30"));
    EXPECT_EQ(valuetext::signPadded(0), QStringLiteral(" 0"));
    EXPECT_EQ(valuetext::signPadded(-7), QStringLiteral("-7"));
}

TEST(ValueText, RandomBytesCoverTheirRange)
{
    bool low = false, high = false;
    // The loop ends early once both a byte under 16 and one over 239 have been seen.
    for (int i = 0; i < 5000 && !(low && high); ++i) {
        const quint8 b = valuetext::randomByte();
        low |= b < 16;
        high |= b > 239;
    }
    EXPECT_TRUE(low && high);
}

TEST(ValueText, ACountTakesTheFormOfItsNounThatRussianAsksFor)
{
    const struct
    {
        qint64 n;
        const char *text;
    } cases[] = {{0, "0 вопросов"},   {1, "1 вопрос"},      {2, "2 вопроса"},     {4, "4 вопроса"},
                 {5, "5 вопросов"},   {11, "11 вопросов"},  {12, "12 вопросов"},  {14, "14 вопросов"},
                 {21, "21 вопрос"},   {22, "22 вопроса"},   {111, "111 вопросов"}, {112, "112 вопросов"},
                 {216, "216 вопросов"}, {434, "434 вопроса"}, {1001, "1001 вопрос"}};
    // A count ending in 1 takes the first form and one ending in 2 to 4 the second, with all else
    // taking the third. Last two digits 11 to 14 always take the third, as 111 and 112 show.
    for (const auto &c : cases)
        EXPECT_EQ(valuetext::countOf(c.n, QStringLiteral("вопрос"), QStringLiteral("вопроса"),
                                     QStringLiteral("вопросов")),
                  QString::fromUtf8(c.text))
            << c.n;
}
