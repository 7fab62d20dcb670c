/*
 * Tests the database layer: Db opens a named connection to a file, inserts, removes, checks for
 * duplicates and backs up, while RecordSet runs a query with positional binds and keeps the rows
 * of its last good refresh. The fixture opens bdtester.mdb from its scratch folder under the
 * connection name dbtest in SetUp, and TearDown drops its own QSqlDatabase handle before
 * Db::close. Masks are tested twice: inside SQL through the fragment Db::maskCondition gives, and
 * alone through TextMask::compile over a table of cases.
 */
#include "platform/core/database.h"
#include "platform/core/recordset.h"
#include "platform/core/textmask.h"
#include "tests/support/scratchfolder.h"

#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

class DatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        // Db::open returns an optional handle and fills error when it fails; the connection name
        // given here is the one Db::close later looks up.
        auto opened = Db::open(folder.path(QStringLiteral("bdtester.mdb")), QStringLiteral("dbtest"), &error);
        ASSERT_TRUE(opened) << error.toStdString();
        db = *opened;
    }
    void TearDown() override
    {
        // The test's copy of the handle goes first, so no QSqlDatabase still refers to the
        // connection when Db::close removes it.
        db = QSqlDatabase();
        Db::close(QStringLiteral("dbtest"));
    }

    // Inserts one group and returns its new id; a failed insert is recorded as a test failure and
    // yields 0.
    qint64 addGroup(const QString &name)
    {
        QString error;
        const auto id = Db::insert(db, QStringLiteral("groups"), {{QStringLiteral("gruppa"), name}}, &error);
        EXPECT_TRUE(id) << error.toStdString();
        return id.value_or(0);
    }

    // Counts the rows a query returns through a fresh RecordSet; a failed refresh is reported with
    // the set's last error before the count is read.
    int count(const QString &sql, const QVariantList &binds)
    {
        RecordSet rs(db);
        rs.setRecordSource({sql, binds});
        EXPECT_TRUE(rs.refresh()) << rs.lastError().toStdString();
        return rs.recordCount();
    }

    ScratchFolder folder;
    QSqlDatabase db;
};

} // namespace

TEST(Database, AMissingFileIsNotCreated)
{
    ScratchFolder folder(false);
    QString error;
    // The open must fail with a reason and must not create a file in place of the missing one.
    EXPECT_FALSE(Db::open(folder.path(QStringLiteral("none.mdb")), QStringLiteral("x"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(folder.exists(QStringLiteral("none.mdb")));
}

TEST_F(DatabaseTest, DeletingAReferencedRowIsRefusedAndTheRowStays)
{
    // The student row points at this group through gruppa, so removing the group must be refused
    // and the group found again by its id.
    const qint64 g = addGroup(QStringLiteral("ИС-21"));
    QString error;
    ASSERT_TRUE(Db::insert(db, QStringLiteral("students"),
                           {{QStringLiteral("fio"), QStringLiteral("Иванов И.И.")},
                            {QStringLiteral("shifr"), QStringLiteral("1001")},
                            {QStringLiteral("gruppa"), g},
                            {QStringLiteral("primech"), 0}},
                           &error));
    EXPECT_FALSE(Db::remove(db, QStringLiteral("groups"), g, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM groups WHERE id=?"), {g}), 1);
}

// Ids are never reused: with A and B made and B removed, C gets an id above B's, not B's again.
TEST_F(DatabaseTest, IdsOnlyGrowEvenAfterADelete)
{
    const qint64 a = addGroup(QStringLiteral("A"));
    const qint64 b = addGroup(QStringLiteral("B"));
    QString error;
    ASSERT_TRUE(Db::remove(db, QStringLiteral("groups"), b, &error));
    const qint64 c = addGroup(QStringLiteral("C"));
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
    EXPECT_GT(c, b);
}

TEST_F(DatabaseTest, CyrillicTextsCompareWithoutRegardToLetterCase)
{
    addGroup(QStringLiteral("Физики-1"));
    // Plain equality already ignores letter case for Cyrillic text; the mask below matches the
    // same row.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM groups WHERE gruppa=?"), {QStringLiteral("ФИЗИКИ-1")}), 1);
    // maskCondition gives a WHERE fragment for the column, and its placeholder takes the mask text
    // as the one bind.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM groups WHERE ") + Db::maskCondition(QStringLiteral("gruppa")),
                    {QStringLiteral("физ*")}),
              1);
    // The unique name is unique whatever the letter case.
    QString error;
    EXPECT_FALSE(Db::insert(db, QStringLiteral("groups"), {{QStringLiteral("gruppa"), QStringLiteral("физики-1")}},
                            &error));
}

TEST_F(DatabaseTest, AMaskSelectsTheRowsItMatchesAndAMalformedOneFailsTheQuery)
{
    // Of the five names, three fit Ив?нов* (one only by ignoring letter case), two fit Иванов*,
    // and the last holds SQL's % and _ as plain characters.
    for (const char *name : {"Иванов И.И.", "Ивонов П.П.", "ИВАНОВА А.А.", "Петров-2", "100%_Ё"})
        addGroup(QString::fromUtf8(name));
    const QString sql = QStringLiteral("SELECT * FROM groups WHERE ") + Db::maskCondition(QStringLiteral("gruppa"));
    EXPECT_EQ(count(sql, {QStringLiteral("Ив?нов*")}), 3);
    EXPECT_EQ(count(sql, {QStringLiteral("Иванов*")}), 2);
    // SQL's own wildcards are plain characters in a mask.
    EXPECT_EQ(count(sql, {QStringLiteral("100%_*")}), 1);
    // If _ stood for any one character, as in LIKE, '1_0*' would match '100%_Ё'; it matches
    // nothing because _ must be itself.
    EXPECT_EQ(count(sql, {QStringLiteral("1_0*")}), 0);

    // An unclosed bracket cannot be compiled, so the query with that mask bound fails to refresh
    // instead of matching nothing.
    RecordSet rs(db);
    rs.setRecordSource({sql, {QStringLiteral("Ив[ао*")}});
    EXPECT_FALSE(rs.refresh());
}

TEST_F(DatabaseTest, TheDuplicateQueryFindsARecordWhateverTheLetterCase)
{
    addGroup(QStringLiteral("Физики-1"));
    QString error;
    // hasRecord gives true or false for a query that ran and nullopt when it could not run, as
    // with a missing table; 'Физики' is only a prefix, so false.
    EXPECT_EQ(Db::hasRecord(db, QStringLiteral("groups"), {{QStringLiteral("gruppa"), QStringLiteral("ФИЗИКИ-1")}},
                            &error),
              std::optional<bool>(true));
    EXPECT_EQ(Db::hasRecord(db, QStringLiteral("groups"), {{QStringLiteral("gruppa"), QStringLiteral("Физики")}},
                            &error),
              std::optional<bool>(false));
    EXPECT_FALSE(Db::hasRecord(db, QStringLiteral("no_such_table"), {{QStringLiteral("x"), 1}}, &error));
}

TEST_F(DatabaseTest, BackupIsAConsistentCopyThatReplacesAnEarlierOne)
{
    addGroup(QStringLiteral("Первая"));
    const QString target = folder.path(QStringLiteral("Backup/copy.mdb"));
    QString error;
    // Two backups to the same target: the second must replace the first, so the copy then holds
    // both groups.
    ASSERT_TRUE(Db::backupTo(db, target, &error)) << error.toStdString();
    addGroup(QStringLiteral("Вторая"));
    ASSERT_TRUE(Db::backupTo(db, target, &error)) << error.toStdString();

    auto copy = Db::open(target, QStringLiteral("copy"), &error);
    ASSERT_TRUE(copy);
    {
        RecordSet rs(*copy);
        rs.setRecordSource(SqlSource::table(QStringLiteral("groups")));
        ASSERT_TRUE(rs.refresh());
        EXPECT_EQ(rs.recordCount(), 2);
    }
    // The copy's handle is dropped before its connection is closed, as in TearDown.
    copy = std::nullopt;
    Db::close(QStringLiteral("copy"));
    // No '.part' file is left beside the target once the backups are done.
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".part")));
}

TEST_F(DatabaseTest, ABackupThatCannotBeWrittenFailsAndLeavesTheDatabaseAlone)
{
    addGroup(QStringLiteral("Группа"));
    // The database file's bytes before and after the failed backup must be equal.
    const QByteArray before = folder.read(QStringLiteral("bdtester.mdb"));
    QString error;
    EXPECT_FALSE(Db::backupTo(db, folder.path(QStringLiteral("NoSuchFolder/copy.mdb")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(folder.read(QStringLiteral("bdtester.mdb")), before);
}

TEST_F(DatabaseTest, ARecordSetKeepsItsRecordsWhenARefreshFails)
{
    addGroup(QStringLiteral("Г1"));
    RecordSet rs(db);
    rs.setRecordSource(SqlSource::table(QStringLiteral("groups")));
    ASSERT_TRUE(rs.refresh());
    rs.setRecordSource({QStringLiteral("SELECT * FROM no_such_table"), {}});
    EXPECT_FALSE(rs.refresh());
    EXPECT_FALSE(rs.lastError().isEmpty());
    // After the failed refresh the set still holds the one row of the good refresh, while
    // lastError tells why it failed.
    EXPECT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.value(0, QStringLiteral("gruppa")).toString(), QStringLiteral("Г1"));
}

namespace {

struct MaskCase
{
    const char *mask;
    const char *text;
    bool matches;
};

class TextMaskCases : public ::testing::TestWithParam<MaskCase>
{
};

} // namespace

TEST_P(TextMaskCases, MatchAsTheOlderDatabaseMatched)
{
    const MaskCase c = GetParam();
    // compile returns an optional mask; every mask in the table compiles, so only the match is in
    // question.
    const auto mask = TextMask::compile(QString::fromUtf8(c.mask));
    ASSERT_TRUE(mask) << c.mask;
    EXPECT_EQ(mask->matches(QString::fromUtf8(c.text)), c.matches) << c.mask << " / " << c.text;
}

// The cases: ? is one character and * any run, none included; # is one digit; [..] is a set or
// range and [!..] its complement, both ignoring letter case, and а-я takes Ё; inside brackets *,
// ?, # and % are plain; a leading dash in [-a] is itself; % and _ are plain everywhere; and a[]b
// matches ab, the empty brackets standing for no character.
INSTANTIATE_TEST_SUITE_P(
    Masks, TextMaskCases,
    ::testing::Values(MaskCase{"Ив?нов*", "Иванов И.И.", true}, MaskCase{"Ив?нов*", "ИВОНОВ", true},
                      MaskCase{"Ив?нов*", "Ивнов", false}, MaskCase{"иванов", "ИВАНОВ", true},
                      MaskCase{"*ов", "Петров", true}, MaskCase{"*ов", "Петрова", false},
                      MaskCase{"П*р*в", "Петров", true}, MaskCase{"*", "", true}, MaskCase{"?", "", false},
                      MaskCase{"ИС-##", "ИС-21", true}, MaskCase{"ИС-##", "ИС-2а", false},
                      MaskCase{"[А-В]*", "бобров", true}, MaskCase{"[А-В]*", "Гусев", false},
                      MaskCase{"[!А-В]*", "Гусев", true}, MaskCase{"[!А-В]*", "Бобров", false},
                      MaskCase{"[а-я]*", "Ёлкин", true}, MaskCase{"Ф[ИЫ]з*", "физика", true},
                      MaskCase{"100[%]", "100%", true}, MaskCase{"[*]*", "*звезда", true},
                      MaskCase{"[*]*", "звезда", false}, MaskCase{"a[?]", "a?", true}, MaskCase{"a[?]", "ab", false},
                      MaskCase{"[#]1", "#1", true}, MaskCase{"[#]1", "11", false}, MaskCase{"a-b", "A-B", true},
                      MaskCase{"[-a]", "-", true}, MaskCase{"50%_*", "50%_x", true}, MaskCase{"50%_*", "50ab", false},
                      MaskCase{"a[]b", "ab", true}));

TEST(TextMask, AnOpenBracketIsRefusedWithAReason)
{
    QString why;
    // The bracket is never closed, so compile refuses the mask and fills the reason.
    EXPECT_FALSE(TextMask::compile(QStringLiteral("Ив[ан*"), &why));
    EXPECT_FALSE(why.isEmpty());
}
