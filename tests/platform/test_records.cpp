/*
 * Checks the byte-level pieces behind fixed records: cp1251 encode and decode, and RecordWriter
 * and RecordReader fields of set widths, written and read back in the same order. It also checks
 * readRecordFile, which returns a record of a given length or leaves it empty and sets the
 * matching message.
 */
#include "platform/core/binaryfile.h"
#include "platform/core/cp1251.h"
#include "platform/core/fixedrecord.h"
#include "tests/support/scratchfolder.h"

#include <gtest/gtest.h>

TEST(Cp1251, CyrillicAndSignsEncodeToTheirCodes)
{
    const QByteArray b = cp1251::encode(QStringLiteral("АЯаяЁё№ A"));
    // Each of the nine characters, the space and the Latin letter included, becomes exactly one
    // byte.
    EXPECT_EQ(b, QByteArray("\xC0\xDF\xE0\xFF\xA8\xB8\xB9\x20\x41"));
    EXPECT_EQ(cp1251::decode(b), QStringLiteral("АЯаяЁё№ A"));
}

TEST(Cp1251, EveryByteSurvivesADecodeAndEncode)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    // All 256 byte values come back unchanged, so decode gives every byte a character that encode
    // maps back to it.
    EXPECT_EQ(cp1251::encode(cp1251::decode(all)), all);
}

TEST(Cp1251, CharactersWithoutACodeBecomeOneQuestionMarkEach)
{
    EXPECT_EQ(cp1251::encode(QStringLiteral("a\u4e2db")), QByteArray("a?b"));
    // This character takes two UTF-16 units in a QString yet yields a single question mark.
    EXPECT_EQ(cp1251::encode(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x?y")); // outside the basic plane
}

TEST(FixedRecord, TextsArePaddedWithBlanksOrCutToTheirWidth)
{
    RecordWriter w;
    // Six letters are padded with four blanks, eight are cut to five, and the null text fills its
    // three places with blanks, 18 bytes in all.
    w.text(QStringLiteral("Иванов"), 10).text(QStringLiteral("ABCDEFGH"), 5).text(QString(), 3);
    EXPECT_EQ(w.data(), QByteArray("\xC8\xE2\xE0\xED\xEE\xE2    ABCDE   "));
    RecordReader r(w.data());
    // The reader keeps the padding blanks.
    EXPECT_EQ(r.text(10), QStringLiteral("Иванов    "));
    EXPECT_EQ(r.text(5), QStringLiteral("ABCDE"));
    EXPECT_EQ(r.text(3), QStringLiteral("   "));
    EXPECT_TRUE(r.ok());
}

TEST(FixedRecord, IntegersAreLittleEndianAndSigned)
{
    RecordWriter w;
    w.i16(-2).i32(0x01020304).u8(200).boolean(true).boolean(false);
    // The explicit length keeps the zero bytes; each boolean takes two bytes, giving 2 + 4 + 1 + 2
    // + 2 = 11.
    EXPECT_EQ(w.data(), QByteArray("\xFE\xFF\x04\x03\x02\x01\xC8\xFF\xFF\x00\x00", 11));
    RecordReader r(w.data());
    EXPECT_EQ(r.i16(), -2);
    EXPECT_EQ(r.i32(), 0x01020304);
    EXPECT_EQ(r.u8(), 200);
    EXPECT_TRUE(r.boolean());
    EXPECT_FALSE(r.boolean());
}

TEST(FixedRecord, ADateIsTheLittleEndianDoubleOfItsDayCount)
{
    RecordWriter w;
    w.f64(36892.0);
    // 36892.0 = 0x40E2038000000000
    EXPECT_EQ(w.data(), QByteArray("\x00\x00\x00\x00\x80\x03\xE2\x40", 8));
    EXPECT_EQ(RecordReader(w.data()).f64(), 36892.0);
}

TEST(FixedRecord, ReadingPastTheEndIsReportedNotTrusted)
{
    const QByteArray three("\x01\x02\x03", 3);
    RecordReader r(three);
    EXPECT_EQ(r.i16(), 0x0201);
    // Only one byte is left for this i16, so it gives 0 and ok() turns false.
    EXPECT_EQ(r.i16(), 0);
    EXPECT_FALSE(r.ok());
}

TEST(RecordFile, TheRecordIsTakenOrTheMessageOfWhatIsWrongGiven)
{
    const binfile::RecordFileMessages messages{QStringLiteral("missing"), QStringLiteral("unreadable: "),
                                               QStringLiteral("short")};
    const struct
    {
        const char *written; // under "r.set"; nullptr: nothing written
        const char *asked;
        const char *record;  // nullptr: nothing comes back
        const char *message;
    } cases[] = {
        {"abcd", "r.set", "abcd", ""},
        {"abcdef", "r.set", "abcd", ""}, // what follows the record is left out
        {"abc", "r.set", nullptr, "short"},
        {"abcd", "R.SET", nullptr, "missing"}, // another letter case is another name
        {nullptr, "r.set", nullptr, "missing"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.asked) + " after " + (c.written ? c.written : "nothing") + " was written");
        ScratchFolder folder(false);
        if (c.written)
            folder.write(QStringLiteral("r.set"), c.written);
        QString message;
        // 4 is the record length: a longer file gives its first four bytes, a shorter one the
        // "short" message.
        const auto record = binfile::readRecordFile(folder.path(QString::fromLatin1(c.asked)), 4, messages, &message);
        // QByteArray(nullptr) is empty, so when no record comes back both sides are empty and the
        // has_value check below tells the cases apart.
        EXPECT_EQ(record.value_or(QByteArray()), QByteArray(c.record));
        EXPECT_EQ(record.has_value(), c.record != nullptr);
        EXPECT_EQ(message, QString::fromLatin1(c.message));
    }
}
