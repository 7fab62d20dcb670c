#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// The conversion tables of the modular rating system (table `moduli`): for
// a number of modules, the rules that turn a student's rating score and his
// test grade into a grade by points and a final grade. Nothing here opens a
// message box; a failure comes back as nothing (or false), its reason in
// *error. Every value is bound.

// One rule of a table.
struct ModularRule
{
    int pointsGrade = 0; // grade by points (by modules)
    int ratingFrom = 0;  // lowest rating score, inclusive
    int ratingTo = 0;    // highest rating score, inclusive
    int testGrade = 0;   // the test grade the rule requires
    int finalGrade = 0;  // the final grade

    bool operator==(const ModularRule &) const = default;
};

// One record of `moduli`. Its rules are rules 1 to rules.size() of the
// record, with no gap: `kolvar` is their count, and every reader walks rules
// 1 to `kolvar`.
struct ModularTable
{
    qint64 id = 0;
    int moduleCount = 0;
    QString name;
    QList<ModularRule> rules;

    bool operator==(const ModularTable &) const = default;
};

namespace ModularTables {

// The rules a record can hold.
constexpr int MaxRules = 25;

// The five values of a rule, in the order the examiner types them.
enum class RuleField { PointsGrade, RatingFrom, RatingTo, TestGrade, FinalGrade };
constexpr int RuleFieldCount = 5;

struct Range
{
    int low;
    int high;
    bool holds(qint64 v) const { return v >= low && v <= high; }
};

// What the columns hold: a number of modules is one digit, a rating score up
// to two digits, a grade 0 to 5 (0 where a rule names none: the grade-sheet
// builder gives no final grade for a rule whose final grade is not 2 to 5).
constexpr Range ModuleCountRange{0, 9};
Range rangeOf(RuleField field);

// The column of a value of rule `number` (1 to 25): its word followed by the
// number in decimal, "ocmod7", "rb_n7", ...
QString columnName(RuleField field, int number);
int &valueOf(ModularRule &rule, RuleField field);
int valueOf(const ModularRule &rule, RuleField field);

// The record of this id; nothing when there is none or the query failed.
std::optional<ModularTable> tableById(const QSqlDatabase &db, qint64 id, QString *error = nullptr);

// The table for this number of modules, as the grade-sheet builder picks
// it. Nothing when there is none (*error left empty) or the query failed.
std::optional<ModularTable> tableForModuleCount(const QSqlDatabase &db, int moduleCount, QString *error = nullptr);

// Whether a record other than `exceptId` (0: any record) holds this number
// of modules; nothing when the query failed.
std::optional<bool> moduleCountTaken(const QSqlDatabase &db, int moduleCount, qint64 exceptId,
                                     QString *error = nullptr);

// Stores the table as a new record (its id is ignored); returns the new id.
// A table with more rules than a record holds or a value out of its column's
// range is refused before anything is written.
std::optional<qint64> addTable(QSqlDatabase &db, const ModularTable &table, QString *error = nullptr);

// Rewrites record `id` with the table: its rules become rules 1 to n, the
// rules after them are emptied (0), so nothing stale lies behind `kolvar`.
// Refused like addTable; false also when no record has this id.
bool changeTable(QSqlDatabase &db, qint64 id, const ModularTable &table, QString *error = nullptr);

} // namespace ModularTables
