/*
 * Checks the catalogue lookups and the search narrowing against a scratch database. Each test gets
 * a fresh folder and database from SetUp, seeded with one exam of 7 questions and 35 minutes. The
 * tests then read that exam and its group back through examById and studentsOfGroup, or build
 * narrowed searches over it. A lookup that finds nothing, or a query that fails, gives no value
 * and fills the optional reason string.
 */
#include "server/core/cataloguequeries.h"
#include "server/core/databasefile.h"
#include "server/core/searchquery.h"
#include "platform/core/database.h"
#include "tests/support/catalogue.h"
#include "tests/support/scratchfolder.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Members are built in the order they are declared and destroyed in the reverse order, so folder
// exists before db is opened in it and outlives it.
class CatalogueQueriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = openScratchDatabase(folder);
        ASSERT_TRUE(db.isOpen());
        // The 7 questions and 35 minutes set here are the numbers AnExamIsFoundByItsId expects
        // back.
        seeded = seedExam(db, folder, SeedOptions{.questions = 7, .minutes = 35});
    }
    void TearDown() override
    {
        // Closes the connection explicitly so that no query is still open on db when the fixture's
        // members go away.
        closeScratchDatabase(db);
    }

    ScratchFolder folder;
    QSqlDatabase db;
    SeededExam seeded;
};

} // namespace

TEST_F(CatalogueQueriesTest, AnExamIsFoundByItsId)
{
    // examById gives an optional-like result; each field the seed wrote is compared, not just the
    // id.
    const auto exam = examById(db, seeded.examId);
    ASSERT_TRUE(exam);
    EXPECT_EQ(exam->id, seeded.examId);
    EXPECT_EQ(exam->disciplineId, seeded.disciplineId);
    EXPECT_EQ(exam->sessionId, seeded.sessionId);
    EXPECT_EQ(exam->questionCount, 7);
    EXPECT_EQ(exam->testMinutes, 35);
    EXPECT_EQ(exam->created, QDate(2026, 12, 1));

    QString why;
    // Only one exam is seeded, so examId + 1 matches no row; a miss must give no value and still
    // explain itself through why.
    EXPECT_FALSE(examById(db, seeded.examId + 1, &why));
    EXPECT_FALSE(why.isEmpty());
}

TEST_F(CatalogueQueriesTest, AGroupsStudentsComeInTheirOrderAndOnlyThey)
{
    // A second group with a single student checks that studentsOfGroup never returns rows from
    // another group.
    const SeededExam other = seedExam(db, folder, SeedOptions{.group = QStringLiteral("ЭК-11"),
                                                              .students = {QStringLiteral("Орлов")}});
    // The status is set with raw SQL so the test can check that studentsOfGroup reads primech into
    // status, here 2 for the second student.
    QSqlQuery(db).exec(QStringLiteral("UPDATE students SET primech=2 WHERE fio='Петрова А.С.'"));
    const auto students = studentsOfGroup(db, seeded.groupId);
    ASSERT_TRUE(students);
    // Exactly the three seeded students of the first group, in the order their ids were seeded;
    // Орлов of the other group is not among them.
    ASSERT_EQ(students->size(), 3);
    EXPECT_EQ(students->at(0).id, seeded.studentIds[0]);
    EXPECT_EQ(students->at(1).name, QStringLiteral("Петрова А.С."));
    // The record book number is the group id, a dash and the student's position, so with groupId 4
    // the second student's number would be "4-2".
    EXPECT_EQ(students->at(1).recordBookNo, QStringLiteral("%1-2").arg(seeded.groupId));
    EXPECT_EQ(students->at(1).status, 2);
    EXPECT_EQ(students->at(2).id, seeded.studentIds[2]);

    // After its only student is removed the other group still queries successfully: an empty list
    // is a value, not a failure.
    ASSERT_TRUE(Db::remove(db, QStringLiteral("students"), other.studentIds[0], nullptr));
    const auto none = studentsOfGroup(db, other.groupId);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
}

TEST_F(CatalogueQueriesTest, AFailedQueryGivesNothingAndItsReason)
{
    // Renaming the table makes the SELECT inside studentsOfGroup fail, which must surface as no
    // value plus a non-empty reason.
    QSqlQuery(db).exec(QStringLiteral("ALTER TABLE students RENAME TO students_old"));
    QString why;
    EXPECT_FALSE(studentsOfGroup(db, seeded.groupId, &why));
    EXPECT_FALSE(why.isEmpty());
}

TEST_F(CatalogueQueriesTest, ASearchBindsEveryTypedValueAndOnlyTheFourSignsReachTheQuery)
{
    using Condition = SearchQuery::Condition;
    // A base query with no bound values, so every value in the narrowed query comes from the
    // condition.
    const SqlSource base{QStringLiteral("SELECT id FROM ekzameny"), {}};
    // Runs a source through a RecordSet and returns its row count; a refresh failure is reported
    // with the RecordSet's last error.
    const auto count = [&](const SqlSource &source) {
        RecordSet rs(db);
        rs.setRecordSource(source);
        EXPECT_TRUE(rs.refresh()) << rs.lastError().toStdString();
        return rs.recordCount();
    };
    Condition questions{.kind = Condition::Number, .typed = QStringLiteral("7"), .field = QStringLiteral("kolvop")};
    // Exam 1 has 7 questions; a sign from anywhere else counts as "=".
    for (const auto &[sign, found] : {std::pair{"<>", 0}, std::pair{"<", 0}, std::pair{">", 0},
                                      std::pair{"; DELETE FROM ekzameny; --", 1}, std::pair{">=", 1}}) {
        // Only exam 1 exists, so "<>", "<" and ">" against 7 find nothing. The injected text is
        // not a known sign and falls back to "=", giving 1 row, and the table is not emptied.
        SCOPED_TRACE(sign);
        questions.sign = QString::fromUtf8(sign);
        const auto query = SearchQuery::narrowed(base, {questions});
        ASSERT_TRUE(query);
        EXPECT_EQ(count(*query), found);
    }
    // A quote or a mask's brackets are values, never part of the query's text.
    const Condition name{.kind = Condition::Text, .typed = QStringLiteral("' OR 1=1 --*"),
                         .field = QStringLiteral("ekzamen")};
    // The quote, the OR and the trailing mask are all bound as one value, so no exam name matches
    // and the count is 0 rather than every row.
    EXPECT_EQ(count(*SearchQuery::narrowed(base, {name})), 0);
    // A number or a date that cannot be read gives no query at all.
    EXPECT_FALSE(SearchQuery::narrowed(base, {Condition{.kind = Condition::Number, .typed = QStringLiteral("7а"),
                                                        .field = QStringLiteral("kolvop")}}));
    // 31 February is not a date, so narrowed refuses to build any query, as it does for "7а" as a
    // number.
    EXPECT_FALSE(SearchQuery::narrowed(base, {Condition{.kind = Condition::Date, .typed = QStringLiteral("31.02.2026"),
                                                        .field = QStringLiteral("datecreate")}}));
}
