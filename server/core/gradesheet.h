#pragma once
#include "server/core/gradetypes.h"
#include "server/core/modulartables.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

class RecordSet;
struct SqlSource;

// The grade sheet of a group's exam, without its document: which rows it
// has (the latest test result of each student, then the students without
// one), the final grade of each row in plain or modular mode, the derived
// grades stored back, and the counts printed under the table. Nothing here
// opens a message box; a failure comes back as nothing, its reason in *error.
namespace GradeSheet {

// The rows a sheet holds, results and no-shows together.
constexpr int MaxRows = 50;
// The grade types of `ocenki` the sheet reads and writes.
constexpr int RatingType = GradeType::Rating;
constexpr int TestResultType = GradeType::TestResult;
constexpr int PointsGradeType = GradeType::Points;
constexpr int FinalGradeType = GradeType::Final;

// What a no-show gets as his final grade.
inline const QString NoShow = QStringLiteral("неяв");

// The latest test result of each student of the group for the exam (the
// largest grade id wins, whatever its date), in the database's order; the
// columns are those of the window's results list.
SqlSource latestResults(qint64 groupId, qint64 examId);

// One listed result, as the results list shows it.
struct ListedResult
{
    qint64 studentId = 0;
    qint64 examId = 0;
    QString name;
    QString recordBookNo;
    int testGrade = 0;
    int correct = 0;
    int percent = 0;
};

// The records of a record set run on latestResults(), in their order.
QList<ListedResult> listedResults(const RecordSet &records);

struct Row
{
    QString name; // at most 30 characters, surrounding blanks removed
    QString recordBookNo; // at most 15 characters, as stored otherwise
    int rating = 0; // modular mode
    int correct = 0;
    int percent = 0;
    int testGrade = 0; // 0 for a no-show
    int pointsGrade = 0; // modular mode
    QString finalGrade; // "отл", "хор", "удов", "неуд", "неяв", a digit, or empty
    // Modular mode: the student has a rating score, so his derived grades
    // may be stored.
    bool rated = false;
    qint64 studentId = 0;
    qint64 examId = 0;
};

struct Counts
{
    int excellent = 0;
    int good = 0;
    int satisfactory = 0;
    int unsatisfactory = 0;
    int passed = 0; // test grade 3 or more
    int failed = 0; // test grade 2
    int absent = 0; // test grade 0
};

// "неуд", "удов", "хор", "отл" for 2 to 5; empty for any other number.
QString gradeWord(int grade);
// The number of a final-grade word (surrounding blanks removed, letter case
// exact); 0 for anything else.
int gradeValue(const QString &word);

// The final grade and the grade by points of a rated row: every rule whose
// rating range holds the rating (both ends included) and whose test grade is
// the row's decides in turn, so the last matching rule wins; a rule with a
// final grade other than 2 to 5 leaves the final grade as it was. No rule
// matching leaves 0 and an empty final grade.
void applyRules(Row &row, const QList<ModularRule> &rules);

// The rows of the listed results. Plain mode: the final grade is the test
// grade's word. Modular mode (`rules` given): a student with a rating score
// is converted by the rules; one without has rating and grade by points 0,
// his test grade as a digit for final grade, and his name (padded to 30
// characters) in *missingRatings. Nothing when a rating cannot be read.
std::optional<QList<Row>> listedRows(const QSqlDatabase &db, const QList<ListedResult> &results,
                                     const std::optional<QList<ModularRule>> &rules, QStringList *missingRatings,
                                     QString *error = nullptr);

// The rows of the group's students who have no listed result, in the
// database's order, each with the final grade "неяв".
std::optional<QList<Row>> noShowRows(const QSqlDatabase &db, qint64 groupId, const QList<ListedResult> &results,
                                     QString *error = nullptr);

Counts count(const QList<Row> &rows);

// Stores the grade by points (type 3) and the final grade (type 4) of every
// rated row, dated `day` at `time`: the first such grade a student has for
// the exam is changed, otherwise one is added, so a student keeps one of
// each. All or nothing: when one write fails, none is kept.
bool writeBack(QSqlDatabase &db, const QList<Row> &rows, const QDate &day, const QTime &time,
               QString *error = nullptr);

// "Ведомость_<group>_<exam>.doc" in the documents folder of the work folder,
// both names with surrounding blanks removed. The path is empty when a name
// holds a path separator.
QString sheetFileName(const QString &group, const QString &exam);
QString sheetPath(const QString &group, const QString &exam);

} // namespace GradeSheet
