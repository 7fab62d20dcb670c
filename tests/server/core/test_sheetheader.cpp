/*
 * Checks how SheetHeader keeps its text fields at fixed widths, encodes them into one 570-byte
 * record and decodes it back, and how SheetHeaderFile loads and saves that record as vedom.set in
 * the scratch folder without ever shrinking an existing file.
 */
#include "server/core/sheetheader.h"
#include "tests/support/scratchfolder.h"

#include <gtest/gtest.h>

TEST(SheetHeader, FieldsAreFixedWidthAndReadTrimmed)
{
    SheetHeader h;
    h.set(0, QStringLiteral("  Министерство  "));
    h.set(7, QString(25, QChar(u'Я'))); // width 20: cut on the right
    h.set(6, QString(30, QChar(u'Д'))); // exactly the width: whole, no blank after it
    // Setting a field pads it to its width, so field 0 holds 80 characters even though its trimmed
    // text is only 12 long.
    EXPECT_EQ(h.fields[0].size(), 80);
    EXPECT_EQ(h.title(1), QStringLiteral("Министерство"));
    EXPECT_EQ(h.signerName(1), QString(20, QChar(u'Я')));
    EXPECT_EQ(h.signerPosition(1), QString(30, QChar(u'Д')));
    EXPECT_EQ(h.subtitle(2), QString());

    const QByteArray b = h.encode();
    ASSERT_EQ(b.size(), 570);
    // Each Cyrillic letter takes one byte, so field 6 spans bytes 420 to 449 and field 7, right
    // after it, bytes 450 to 469.
    EXPECT_EQ(b.mid(420, 30), QByteArray(30, '\xC4'));
    EXPECT_EQ(b.mid(450, 20), QByteArray(20, '\xDF'));
    const auto back = SheetHeader::decode(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->encode(), b);
}

TEST(SheetHeader, AnEmptyHeaderIs570Blanks)
{
    EXPECT_EQ(SheetHeader().encode(), QByteArray(570, ' '));
}

TEST(SheetHeader, TheInstalledFileLoads)
{
    ScratchFolder folder;
    QString why;
    const auto h = SheetHeaderFile::load(SheetHeaderFile::path(), &why);
    ASSERT_TRUE(h) << why.toStdString();
    EXPECT_EQ(h->title(3), QStringLiteral("ЭКЗАМЕНАЦИОННАЯ ВЕДОМОСТЬ"));
    EXPECT_EQ(h->signerPosition(3), QStringLiteral("Экзаменатор"));
}

TEST(SheetHeader, AShortFileIsReportedAndASaveNeverShortensAFile)
{
    ScratchFolder folder;
    // 300 bytes is shorter than the 570-byte record, so the load fails, names the file in its
    // reason and leaves the file as it was.
    folder.write(QStringLiteral("vedom.set"), QByteArray(300, ' '));
    QString why;
    EXPECT_FALSE(SheetHeaderFile::load(SheetHeaderFile::path(), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("vedom.set")));
    EXPECT_EQ(folder.read(QStringLiteral("vedom.set")).size(), 300);

    folder.write(QStringLiteral("vedom.set"), QByteArray(600, 'x'));
    SheetHeader h;
    h.set(0, QStringLiteral("Новый"));
    ASSERT_TRUE(SheetHeaderFile::save(SheetHeaderFile::path(), h, &why));
    const QByteArray after = folder.read(QStringLiteral("vedom.set"));
    EXPECT_EQ(after.size(), 600);
    EXPECT_EQ(after.left(570), h.encode());
    EXPECT_EQ(after.mid(570), QByteArray(30, 'x'));
}
