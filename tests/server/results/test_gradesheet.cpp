// The grade sheet's rows without a document: the latest result of each
// student, the modular rules, the counts, and the derived grades stored back
// all or nothing.
#include "server/core/gradesheet.h"
#include "platform/core/recordset.h"
#include "tests/server/catalogue/windowtest.h"

#include <QSqlQuery>

namespace {

using GradeSheet::Row;

// Fixture with group ИС-21 holding three students, one student in another group, and one exam;
// each test then adds only the grades it needs. The helpers insert, group and student and the
// context come from CatalogueWindowTest.
class GradeSheetRows : public CatalogueWindowTest
{
protected:
    void SetUp() override
    {
        CatalogueWindowTest::SetUp();
        is21 = group(QStringLiteral("ИС-21"));
        other = group(QStringLiteral("ИС-22"));
        ivanov = student(QStringLiteral("Иванов И.И."), QStringLiteral("001"), is21);
        petrova = student(QStringLiteral("Петрова А.С."), QStringLiteral("А-02"), is21);
        sidorov = student(QStringLiteral("Сидоров К.Л."), QStringLiteral("003"), is21);
        // Чужой belongs to ИС-22, so any result of his must be dropped by the group filter of the
        // queries under test.
        stranger = student(QStringLiteral("Чужой Ч.Ч."), QStringLiteral("004"), other);
        const qint64 discipline = insert(QStringLiteral("disciplines"), {{QStringLiteral("disciplina"), QStringLiteral("Физика")},
                                                                         {QStringLiteral("papka"), QStringLiteral("Физика")}});
        const qint64 session = insert(QStringLiteral("sessions"), {{QStringLiteral("session"), QStringLiteral("Зима")}});
        exam = insert(QStringLiteral("ekzameny"), {{QStringLiteral("ekzamen"), QStringLiteral("Физика, зачёт")},
                                                   {QStringLiteral("disciplina"), discipline},
                                                   {QStringLiteral("session"), session},
                                                   {QStringLiteral("kolvop"), 25},
                                                   {QStringLiteral("timetest"), 30}});
    }

    // Adds one ocenki row for the fixture's exam and returns its id. The counts of right answers
    // follow from the value, so grade 3 stores 15 and 60. In these tests, type (tipoc) is 2 for a
    // test result and 1 for a rating.
    qint64 grade(qint64 studentId, int value, int type, const QString &date = QStringLiteral("2026-01-12"))
    {
        return insert(QStringLiteral("ocenki"), {{QStringLiteral("student"), studentId},
                                                 {QStringLiteral("ekzamen"), exam},
                                                 {QStringLiteral("ocenka"), value},
                                                 {QStringLiteral("tipoc"), type},
                                                 {QStringLiteral("kolpravotv"), value * 5},
                                                 {QStringLiteral("procpravotv"), value * 20},
                                                 {QStringLiteral("datetest"), date}});
    }

    // (student, grade type, grade, date) of every derived grade, in id order.
    QList<QVariantList> derivedGrades()
    {
        // EXPECT_TRUE rather than ASSERT_TRUE, because gtest's fatal assertions compile only in
        // functions that return void.
        QSqlQuery q(context.db);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT student, tipoc, ocenka, datetest FROM ocenki WHERE tipoc IN (3, 4) "
                                          "ORDER BY id")));
        QList<QVariantList> out;
        while (q.next())
            out << QVariantList{q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toString()};
        return out;
    }

    // Every id stays zero until SetUp fills it from the inserts.
    qint64 is21 = 0, other = 0, ivanov = 0, petrova = 0, sidorov = 0, stranger = 0, exam = 0;
};

// Иванов's second insert gets the higher id and wins with 3, even though the first is dated later.
// Сидоров has only a type-1 row, so he has no result and is the one no-show.
TEST_F(GradeSheetRows, LatestResultByIdWinsAndTheRestAreNoShows)
{
    grade(ivanov, 5, 2, QStringLiteral("2026-02-01")); // older, yet dated later
    grade(ivanov, 3, 2, QStringLiteral("2026-01-20"));
    grade(petrova, 4, 2);
    grade(sidorov, 40, 1); // a rating only: he has not sat the test
    grade(stranger, 5, 2);

    RecordSet records(context.db);
    records.setRecordSource(GradeSheet::latestResults(is21, exam));
    // refresh runs the query; if it fails, its error text is printed with the assertion.
    ASSERT_TRUE(records.refresh()) << records.lastError().toStdString();
    const auto results = GradeSheet::listedResults(records);
    ASSERT_EQ(results.size(), 2);
    // Keyed by student id, so the check does not depend on the order in which the query returns
    // rows.
    QMap<qint64, int> grades;
    for (const auto &r : results)
        grades[r.studentId] = r.testGrade;
    EXPECT_EQ(grades, (QMap<qint64, int>{{ivanov, 3}, {petrova, 4}}));

    // Lists students of the group who have no entry in results. Here that is only Сидоров, with
    // "неяв" and test grade 0; Чужой is outside the group.
    const auto noShows = GradeSheet::noShowRows(context.db, is21, results);
    ASSERT_TRUE(noShows);
    ASSERT_EQ(noShows->size(), 1);
    EXPECT_EQ(noShows->at(0).name, QStringLiteral("Сидоров К.Л."));
    EXPECT_EQ(noShows->at(0).finalGrade, QStringLiteral("неяв"));
    EXPECT_EQ(noShows->at(0).testGrade, 0);
}

// One line of the table-driven rule test; what is printed with any failing expectation.
struct RuleCase
{
    const char *what;
    int rating;
    int testGrade;
    int pointsGrade;
    QString finalGrade;
};

TEST(GradeSheetRules, TheLastMatchingRuleDecidesBothBoundsIncluded)
{
    // Rules: points, from, to, test grade, final grade.
    const QList<ModularRule> rules = {{4, 30, 39, 4, 4}, {5, 40, 49, 4, 5}, {3, 40, 49, 4, 0}, {2, 0, 29, 2, 2}};
    // Traces: rating 30 and 39 with test grade 4 both fall in rule one, giving 4 and "хор". Rating
    // 35 lies in rule one's range, but test grade 3 is not its 4, so no rule matches and the row
    // keeps points 0 and an empty word. Rating 0 with test grade 2 meets only the last rule,
    // giving 2 and "неуд".
    const QList<RuleCase> cases = {
        {"lower bound", 30, 4, 4, QStringLiteral("хор")},
        {"upper bound", 39, 4, 4, QStringLiteral("хор")},
        // Rules 2 and 3 match: 3 gives the points, but with final grade 0 it
        // leaves rule 2's word.
        {"two rules", 45, 4, 3, QStringLiteral("отл")},
        {"test grade differs", 35, 3, 0, QString()},
        {"outside every range", 60, 4, 0, QString()},
        {"rule for a failed test", 0, 2, 2, QStringLiteral("неуд")},
    };
    for (const RuleCase &c : cases) {
        // A fresh Row for each case, so nothing set by one case leaks into the next.
        Row row;
        row.rating = c.rating;
        row.testGrade = c.testGrade;
        GradeSheet::applyRules(row, rules);
        EXPECT_EQ(row.pointsGrade, c.pointsGrade) << c.what;
        EXPECT_EQ(row.finalGrade, c.finalGrade) << c.what;
    }
}

TEST(GradeSheetCounts, EachRowCountsOnceOnEachSide)
{
    const auto row = [](int testGrade, const QString &finalGrade) {
        Row r;
        r.testGrade = testGrade;
        r.finalGrade = finalGrade;
        return r;
    };
    // Trace: passed counts test grades 5, 4 and 3; failed counts the 2; absent counts the two 0s.
    // On the word side, отл, хор and неуд each count once, while "4" matches no word.
    const GradeSheet::Counts c = GradeSheet::count({row(5, QStringLiteral("отл")), row(4, QStringLiteral("хор")),
                                                    row(3, QStringLiteral("4")), row(2, QStringLiteral("неуд")),
                                                    row(1, QString()), row(0, QStringLiteral("неяв")),
                                                    row(0, QString())});
    EXPECT_EQ(c.excellent, 1);
    EXPECT_EQ(c.good, 1);
    EXPECT_EQ(c.satisfactory, 0) << "a digit is no final-grade word";
    EXPECT_EQ(c.unsatisfactory, 1);
    EXPECT_EQ(c.passed, 3);
    EXPECT_EQ(c.failed, 1);
    EXPECT_EQ(c.absent, 2) << "a test grade of 1 counts nowhere";
}

// Сидоров's row is unrated and stores nothing in either run. Петрова's zero points and empty word
// are stored as 0 and 0.
TEST_F(GradeSheetRows, WriteBackTwiceKeepsOneGradeOfEachTypeWithTheNewerValues)
{
    const auto rated = [&](qint64 id, int points, const QString &word) {
        Row r;
        r.studentId = id;
        r.examId = exam;
        r.rated = true;
        r.pointsGrade = points;
        r.finalGrade = word;
        return r;
    };
    // Built through rated so it carries the word "3", then marked unrated: writeBack must skip it
    // whatever its other fields hold.
    Row unrated = rated(sidorov, 0, QStringLiteral("3"));
    unrated.rated = false;
    QString why;
    ASSERT_TRUE(GradeSheet::writeBack(context.db, {rated(ivanov, 4, QStringLiteral("хор")), unrated},
                                      QDate(2026, 1, 20), QTime(10, 0), &why))
        << why.toStdString();
    // The second run gives Иванов 5 and "отл" on a later day. The expected list holds one row per
    // student and type, all dated that day, so the first run's rows are replaced rather than added
    // to.
    ASSERT_TRUE(GradeSheet::writeBack(context.db,
                                      {rated(ivanov, 5, QStringLiteral("отл")), rated(petrova, 0, QString()), unrated},
                                      QDate(2026, 1, 21), QTime(11, 0), &why))
        << why.toStdString();
    const QString day = QStringLiteral("2026-01-21");
    EXPECT_EQ(derivedGrades(), (QList<QVariantList>{{ivanov, 3, 5, day},
                                                     {ivanov, 4, 5, day},
                                                     {petrova, 3, 0, day},
                                                     {petrova, 4, 0, day}}));
}

TEST_F(GradeSheetRows, AWriteBackThatFailsPartWayLeavesTheGradesAsTheyWere)
{
    Row first;
    first.studentId = ivanov;
    first.examId = exam;
    first.rated = true;
    first.pointsGrade = 4;
    first.finalGrade = QStringLiteral("хор");
    Row second = first;
    second.studentId = petrova;
    QString why;
    // The first run stores Иванов's 4 and "хор"; this snapshot is what must survive the failed
    // run.
    ASSERT_TRUE(GradeSheet::writeBack(context.db, {first}, QDate(2026, 1, 20), QTime(10, 0), &why));
    const auto before = derivedGrades();

    // The database refuses the last grade of the run.
    QSqlQuery q(context.db);
    // The trigger aborts only Петрова's type-4 insert, which comes after Иванов's rows have
    // already been written in the same run.
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ocenki WHEN NEW.tipoc=4 AND NEW.student=%1 "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                           .arg(petrova)));
    // New values for Иванов, so any row kept from the failed run would differ from the snapshot.
    first.pointsGrade = 5;
    first.finalGrade = QStringLiteral("отл");
    EXPECT_FALSE(GradeSheet::writeBack(context.db, {first, second}, QDate(2026, 1, 21), QTime(11, 0), &why));
    EXPECT_FALSE(why.isEmpty());
    // Equal to the snapshot: Иванов's earlier rows are unchanged and no row of Петрова remains.
    EXPECT_EQ(derivedGrades(), before);
}

} // namespace
