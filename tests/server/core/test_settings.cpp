/*
 * Checks the 69-byte server.set settings file (defaults, byte layout, password rule, short files,
 * saving only the head) and the characters refused in names and paths.
 */
#include "server/core/names.h"
#include "server/core/serversettings.h"
#include "tests/support/scratchfolder.h"

#include <gtest/gtest.h>

TEST(ServerSettings, TheInstalledFileHoldsTheFirstRunPasswordAndSensibleBounds)
{
    ScratchFolder folder;
    QString why;
    // A fresh scratch folder already holds a server.set, which loads as the installed defaults.
    const auto s = SettingsFile::load(folder.path(QStringLiteral("server.set")), &why);
    ASSERT_TRUE(s) << why.toStdString();
    EXPECT_EQ(PasswordScramble::decode(s->password), QStringLiteral("481736"));
    const std::array<qint16, 8> bounds = {85, 100, 70, 85, 50, 70, 0, 50};
    // The default bounds are 85-100, 70-85, 50-70 and 0-50, where each lower pair ends on the next
    // one's start.
    EXPECT_EQ(s->gradeCriteria, bounds);
    EXPECT_TRUE(s->showHints);
    EXPECT_FALSE(s->modularSystem);
    EXPECT_FALSE(s->noRetakeSameDay);
    EXPECT_FALSE(s->showAnswerResult);
}

// Six filler bytes, the six-byte scrambled password at 6, 33 filler bytes at 12, eight 16-bit
// bounds from 45, and four two-byte options from 61.
TEST(ServerSettings, EncodesTo69BytesInTheirOrder)
{
    ServerSettings s;
    s.filler1 = QByteArray(6, 'x');
    s.password = *PasswordScramble::encode(QStringLiteral("Пароль"));
    s.filler2 = QByteArray(33, 'y');
    s.gradeCriteria = {90, 100, 75, 90, 60, 75, 0, 60};
    s.showHints = true;
    s.noRetakeSameDay = true;
    const QByteArray b = s.encode();
    ASSERT_EQ(b.size(), 69);
    EXPECT_EQ(b.left(6), QByteArray(6, 'x'));
    EXPECT_EQ(b.mid(12, 33), QByteArray(33, 'y'));
    // Bounds are stored low byte first: 90 is 5A 00 and 100 is 64 00.
    EXPECT_EQ(b.mid(45, 4), QByteArray("\x5A\x00\x64\x00", 4));
    // Each option is two bytes, FF FF for true and 00 00 for false; the two set options here give
    // two true pairs.
    EXPECT_EQ(b.mid(61, 8), QByteArray("\xFF\xFF\x00\x00\xFF\xFF\x00\x00", 8));
    const auto back = ServerSettings::decode(b);
    ASSERT_TRUE(back);
    // Decoding and encoding again gives the same 69 bytes, fillers included.
    EXPECT_EQ(back->encode(), b);
    EXPECT_EQ(PasswordScramble::decode(back->password), QStringLiteral("Пароль"));
}

TEST(ServerSettings, APasswordTheFileCannotHoldIsRefused)
{
    // The password must be exactly six characters: 5 and 7 are refused, as is a character the file
    // cannot hold or one below its position's offset. A space is allowed.
    EXPECT_FALSE(PasswordScramble::encode(QStringLiteral("12345")));
    EXPECT_FALSE(PasswordScramble::encode(QStringLiteral("1234567")));
    EXPECT_FALSE(PasswordScramble::encode(QStringLiteral("12345\u4e2d")));
    EXPECT_FALSE(PasswordScramble::encode(QStringLiteral("\u0001bcdef"))); // below its position's offset
    EXPECT_TRUE(PasswordScramble::encode(QStringLiteral("abcde ")));
}

// A 40-byte file is refused with a reason naming it and is not rewritten.
TEST(ServerSettings, AShortFileIsReportedAndLeftAsItIs)
{
    ScratchFolder folder;
    folder.write(QStringLiteral("server.set"), QByteArray(40, 'z'));
    QString why;
    EXPECT_FALSE(SettingsFile::load(folder.path(QStringLiteral("server.set")), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("server.set")));
    EXPECT_EQ(folder.read(QStringLiteral("server.set")), QByteArray(40, 'z'));
}

TEST(ServerSettings, SavingTheHeadKeepsTheBoundsAndOptions)
{
    ScratchFolder folder;
    const QString file = folder.path(QStringLiteral("server.set"));
    const QByteArray before = folder.read(QStringLiteral("server.set"));
    ServerSettings s;
    s.password = *PasswordScramble::encode(QStringLiteral("qwerty"));
    // saveHead writes only the bytes before the bounds, so the installed bounds and options at 45
    // and beyond stay as they were.
    ASSERT_TRUE(SettingsFile::saveHead(file, s, nullptr));
    const QByteArray after = folder.read(QStringLiteral("server.set"));
    ASSERT_EQ(after.size(), 69);
    EXPECT_EQ(after.mid(45), before.mid(45));
    EXPECT_EQ(PasswordScramble::decode(after.mid(6, 6)), QStringLiteral("qwerty"));
}

// A backslash is allowed in a path but not in a name; an empty string and an apostrophe pass both
// checks.
TEST(Names, ForbiddenCharactersAreFoundInNamesAndPaths)
{
    const struct
    {
        const char *text;
        bool name;
        bool path;
    } cases[] = {
        {"", true, true},
        {"Физика-1", true, true},
        {"a\\b", false, true},
        {"a/b", false, false},
        {"Что?", false, false},
        {"c:", false, false},
        {"<x>", false, false},
        {"a|b", false, false},
        {"\"Кавычки\"", false, false},
        {"звезда*", false, false},
        {"О'Нил", true, true},
    };
    for (const auto &c : cases) {
        const QString t = QString::fromUtf8(c.text);
        EXPECT_EQ(isValidName(t), c.name) << c.text;
        EXPECT_EQ(isValidPath(t), c.path) << c.text;
    }
    // The two sets differ only by the backslash.
    EXPECT_EQ(forbiddenNameChars(), QStringLiteral("/\\?:<>|\"*"));
    EXPECT_EQ(forbiddenPathChars(), QStringLiteral("/?:<>|\"*"));
}
