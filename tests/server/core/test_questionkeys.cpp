/*
 * Checks the quest.tst key file: its three-block layout, the masking of each key and the rejection
 * of damaged or misnamed files. Writes go through KeyFile::write and reads through
 * QuestionKeys::decode and plain().
 */
#include "server/core/questionkeys.h"
#include "tests/support/scratchfolder.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Keys q % 6 run from 0 to 5, so every sixth question is unset and the 0 case is stored as well.
KeyArray someKeys()
{
    KeyArray k{};
    for (int q = 1; q <= 500; ++q)
        k[q] = static_cast<quint8>(q % 6);
    return k;
}

} // namespace

TEST(QuestionKeys, TheFileIsThreeBlocksWithTheKeysMasked)
{
    ScratchFolder folder;
    QDir().mkpath(folder.path(QStringLiteral("Химия")));
    ASSERT_TRUE(KeyFile::write(QStringLiteral("Химия"), someKeys()));
    const QByteArray file = folder.read(QStringLiteral("Химия/quest.tst"));
    // Three blocks of 501 bytes (index 0 and questions 1 to 500) give 1503. The first byte of each
    // block is 0, the second block holds masked keys and the third their masks.
    ASSERT_EQ(file.size(), 1503);
    EXPECT_EQ(file[0], '\0');
    EXPECT_EQ(file[501], '\0');
    EXPECT_EQ(file[1002], '\0');
    for (int q = 1; q <= 500; ++q) {
        const int masked = static_cast<quint8>(file[501 + q]);
        const int mask = static_cast<quint8>(file[1002 + q]);
        // The stored masked key minus its mask is the plain key: with mask 40 and key 3 the file
        // holds 43.
        ASSERT_EQ(masked - mask, q % 6) << q;
    }
}

TEST(QuestionKeys, TwoSavesOfTheSameKeysDifferButUnmaskAlike)
{
    ScratchFolder folder;
    QDir().mkpath(folder.path(QStringLiteral("Химия")));
    ASSERT_TRUE(KeyFile::write(QStringLiteral("Химия"), someKeys()));
    const QByteArray first = folder.read(QStringLiteral("Химия/quest.tst"));
    ASSERT_TRUE(KeyFile::write(QStringLiteral("Химия"), someKeys()));
    const QByteArray second = folder.read(QStringLiteral("Химия/quest.tst"));
    // The masks change from one save to the next, so the bytes differ while both files unmask to
    // the same keys.
    EXPECT_NE(first, second);
    const auto a = QuestionKeys::decode(first)->plain();
    const auto b = QuestionKeys::decode(second)->plain();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, someKeys());
    EXPECT_EQ(*b, someKeys());
}

TEST(QuestionKeys, AMaskedKeyBelowItsMaskIsDamage)
{
    QuestionKeys k = QuestionKeys::fromPlain(someKeys());
    k.keyMask[321] = 200;
    k.maskedKeys[321] = 199;
    // A masked key below its mask cannot come from any key 0 or above, so plain() refuses the
    // whole set; a file one byte short is refused by decode.
    EXPECT_FALSE(k.plain());
    EXPECT_FALSE(QuestionKeys::decode(k.encode().left(1502)));
}

// Only quest.tst in lower case counts; a path out of the work folder gives no path at all.
TEST(QuestionKeys, TheFileCountsOnlyUnderItsExactName)
{
    ScratchFolder folder;
    folder.write(QStringLiteral("Химия/QUEST.TST"), QByteArray(1503, '\0'));
    EXPECT_FALSE(KeyFile::exists(QStringLiteral("Химия")));
    folder.write(QStringLiteral("Химия/quest.tst"), QByteArray(1503, '\0'));
    EXPECT_TRUE(KeyFile::exists(QStringLiteral("Химия")));
    EXPECT_FALSE(KeyFile::path(QStringLiteral("..\\..\\etc")));
}
