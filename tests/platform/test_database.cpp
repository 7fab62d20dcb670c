#include "platform/core/database.h"
#include "platform/core/recordset.h"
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
        auto opened = Db::open(folder.path(QStringLiteral("bdtester.mdb")), QStringLiteral("dbtest"), &error);
        ASSERT_TRUE(opened) << error.toStdString();
        db = *opened;
    }
    void TearDown() override
    {
        db = QSqlDatabase();
        Db::close(QStringLiteral("dbtest"));
    }

    qint64 addGroup(const QString &name)
    {
        QString error;
        const auto id = Db::insert(db, QStringLiteral("groups"), {{QStringLiteral("gruppa"), name}}, &error);
        EXPECT_TRUE(id) << error.toStdString();
        return id.value_or(0);
    }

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
    EXPECT_FALSE(Db::open(folder.path(QStringLiteral("none.mdb")), QStringLiteral("x"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(folder.exists(QStringLiteral("none.mdb")));
}

TEST_F(DatabaseTest, DeletingAReferencedRowIsRefusedAndTheRowStays)
{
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
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM groups WHERE gruppa=?"), {QStringLiteral("ФИЗИКИ-1")}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM groups WHERE gruppa LIKE ? ESCAPE '\\'"),
                    {Db::likePattern(QStringLiteral("физ*"))}),
              1);
    // The unique name is unique whatever the letter case.
    QString error;
    EXPECT_FALSE(Db::insert(db, QStringLiteral("groups"), {{QStringLiteral("gruppa"), QStringLiteral("физики-1")}},
                            &error));
}

TEST_F(DatabaseTest, TypedWildcardCharactersOtherThanTheStarMatchOnlyThemselves)
{
    addGroup(QStringLiteral("100%"));
    addGroup(QStringLiteral("1000"));
    addGroup(QStringLiteral("О'Нил_2"));
    addGroup(QStringLiteral("ОXНилX2"));
    const QString like = QStringLiteral("SELECT * FROM groups WHERE gruppa LIKE ? ESCAPE '\\'");
    EXPECT_EQ(count(like, {Db::likePattern(QStringLiteral("100%"))}), 1);
    EXPECT_EQ(count(like, {Db::likePattern(QStringLiteral("100*"))}), 2);
    EXPECT_EQ(count(like, {Db::likePattern(QStringLiteral("о'нил_*"))}), 1);
}

TEST_F(DatabaseTest, BackupIsAConsistentCopyThatReplacesAnEarlierOne)
{
    addGroup(QStringLiteral("Первая"));
    const QString target = folder.path(QStringLiteral("Backup/copy.mdb"));
    QString error;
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
    copy = std::nullopt;
    Db::close(QStringLiteral("copy"));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".part")));
}

TEST_F(DatabaseTest, ABackupThatCannotBeWrittenFailsAndLeavesTheDatabaseAlone)
{
    addGroup(QStringLiteral("Группа"));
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
    EXPECT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.value(0, QStringLiteral("gruppa")).toString(), QStringLiteral("Г1"));
}

TEST(Database, LikePatternEscapesTheUsersWildcards)
{
    EXPECT_EQ(Db::likePattern(QStringLiteral("a*b%c_d\\")), QStringLiteral("a%b\\%c\\_d\\\\"));
}
