/*
 * Tests binfile's three ways of writing: writeAfresh replaces a file as a whole, writeAt changes
 * bytes at an offset, and openToAppend adds to the end. A parameterised fixture puts a symbolic
 * link in the record file's place, pointing at another file, at nothing, or at a folder. It checks
 * that writing afresh replaces the link with a plain file, while the other two refuse with the
 * same message, and that the link's target is never changed. Further tests check that writing
 * afresh keeps permissions and leaves no extra file in the folder, and that appending adds after
 * what a file already holds.
 */
#include "platform/core/binaryfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Returns a marker instead of empty bytes when the file cannot be opened, so a missing file cannot
// pass for an empty one.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// Uses ASSERT macros, so it returns void, and callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
// the test when it fails.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// What a link in a record file's place points at.
enum class Target { OtherFile, Missing, Folder };

struct LinkCase
{
    const char *what;
    Target target;
};

class WritingThroughALink : public ::testing::TestWithParam<LinkCase>
{
protected:
    // The target lives outside work, so any write through the link shows up as a change there. For
    // Missing, nothing is created at victim and the link dangles.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Someone else's file, outside the work folder.
        victim = dir.filePath(QStringLiteral("elsewhere/victim"));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("elsewhere"))));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("work"))));
        switch (GetParam().target) {
        case Target::OtherFile:
            ASSERT_NO_FATAL_FAILURE(put(victim, "precious"));
            break;
        case Target::Folder:
            ASSERT_TRUE(QDir().mkpath(victim));
            break;
        case Target::Missing:
            break;
        }
        record = dir.filePath(QStringLiteral("work/tst.rez"));
        ASSERT_TRUE(QFile::link(victim, record));
    }
    // The link's target is as it was.
    void expectTargetUntouched() const
    {
        const QFileInfo now(victim);
        switch (GetParam().target) {
        case Target::OtherFile:
            EXPECT_EQ(contents(victim), QByteArray("precious"));
            break;
        case Target::Folder:
            EXPECT_TRUE(now.isDir());
            EXPECT_TRUE(QDir(victim).isEmpty());
            break;
        case Target::Missing:
            // Both checks are needed because exists follows links; isSymLink also catches a link
            // created at victim.
            EXPECT_FALSE(now.exists() || now.isSymLink());
            break;
        }
    }
    // Only the written file is left in the work folder: no leftover part.
    QStringList workFiles() const
    {
        // The Hidden and System flags make dot-files and special entries show up too, so any
        // temporary file left behind would be listed.
        return QDir(dir.filePath(QStringLiteral("work"))).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir dir;
    QString victim;
    QString record;
};

} // namespace

TEST_P(WritingThroughALink, AFileWrittenAfreshReplacesTheLinkAndLeavesItsTarget)
{
    QString why;
    ASSERT_TRUE(binfile::writeAfresh(record, "result", &why)) << why.toStdString();
    expectTargetUntouched();
    const QFileInfo written(record);
    EXPECT_FALSE(written.isSymLink());
    EXPECT_TRUE(written.isFile());
    EXPECT_EQ(contents(record), QByteArray("result"));
    EXPECT_EQ(workFiles(), QStringList{QStringLiteral("tst.rez")});
}

TEST_P(WritingThroughALink, AFileWrittenInPlaceRefusesTheLinkAndSaysSo)
{
    QString why;
    // Writing two bytes at offset 2 must fail, and the link itself must remain in place.
    EXPECT_FALSE(binfile::writeAt(record, 2, "xy", &why));
    EXPECT_EQ(why, QStringLiteral("На месте файла находится ссылка: через ссылку файл не записывается."));
    expectTargetUntouched();
    EXPECT_TRUE(QFileInfo(record).isSymLink());
}

TEST_P(WritingThroughALink, AnEntryAddedRefusesTheLinkAndSaysSo)
{
    QFile file(record);
    QString why;
    EXPECT_FALSE(binfile::openToAppend(file, &why));
    EXPECT_EQ(why, QStringLiteral("На месте файла находится ссылка: через ссылку файл не записывается."));
    expectTargetUntouched();
}

INSTANTIATE_TEST_SUITE_P(Links, WritingThroughALink,
                         ::testing::Values(LinkCase{"ToAnotherFile", Target::OtherFile},
                                           LinkCase{"ToNothing", Target::Missing},
                                           LinkCase{"ToAFolder", Target::Folder}),
                         [](const auto &info) { return std::string(info.param.what); });

// Written afresh, a file holds exactly the new bytes and keeps the
// permissions it had; one the program may not write is left as it is.
TEST(WritingAfresh, ReplacesTheWholeFileAndKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("info0.tst"));
    ASSERT_NO_FATAL_FAILURE(put(path, QByteArray(500, 'o')));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(binfile::writeAfresh(path, "new"));
    EXPECT_EQ(contents(path), QByteArray("new"));
    // The mask keeps the owner, group and other bits and leaves out Qt's separate bits for the
    // current user, so only ReadOwner and WriteOwner may remain.
    EXPECT_EQ(QFile::permissions(path) & (0x7000 | 0x0070 | 0x0007), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Root is not held back by file permissions, so the refusal is checked only when running as
    // another user.
    if (::geteuid() != 0) {
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
        QString why;
        EXPECT_FALSE(binfile::writeAfresh(path, "newer", &why));
        EXPECT_FALSE(why.isEmpty());
        EXPECT_EQ(contents(path), QByteArray("new"));
    }
    // After both writes, only the file itself is in the folder, with no temporary copy from either
    // the successful or the failed write.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("info0.tst")});
}

// Entries are added at the end of what the file holds, a missing file made.
TEST(AddingEntries, GoAtTheEndOfTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("entries.txt"));
    // Each entry opens a new QFile, so the second open must find the first entry and write after
    // it.
    for (const char *entry : {"first\r\n", "second\r\n"}) {
        QFile file(path);
        ASSERT_TRUE(binfile::openToAppend(file));
        // qstrlen counts the bytes without the terminator, so each write must put down all of
        // them.
        ASSERT_EQ(file.write(entry), qstrlen(entry));
    }
    EXPECT_EQ(contents(path), QByteArray("first\r\nsecond\r\n"));
}
