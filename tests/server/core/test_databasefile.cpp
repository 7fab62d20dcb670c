/*
 * Checks the name and the letter-case rule of the day's database backup in the work folder's
 * Backup folder.
 */
#include "server/core/databasefile.h"
#include "tests/support/scratchfolder.h"

#include <gtest/gtest.h>

TEST(DatabaseFile, TheDaysCopyIsNamedMonthFirstInTheBackupFolder)
{
    ScratchFolder folder;
    // The date is written month first: 7 March 2026 gives bdtester_03-07-2026.mdb.
    EXPECT_EQ(DatabaseFile::backupPath(QDate(2026, 3, 7)), folder.path(QStringLiteral("Backup/bdtester_03-07-2026.mdb")));
    EXPECT_FALSE(DatabaseFile::hasBackup(QDate(2026, 3, 7)));
    // hasBackup compares the name in its exact case, so the upper-case copy does not count.
    folder.write(QStringLiteral("Backup/BDTESTER_03-07-2026.mdb"), "x"); // another letter case is another name
    EXPECT_FALSE(DatabaseFile::hasBackup(QDate(2026, 3, 7)));
    folder.write(QStringLiteral("Backup/bdtester_03-07-2026.mdb"), "x");
    EXPECT_TRUE(DatabaseFile::hasBackup(QDate(2026, 3, 7)));
}
