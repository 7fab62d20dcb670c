/*
 * Builds an exam's grade sheet. latestResults selects each student's newest test result for a
 * group and exam, and listedResults reads those columns into ListedResult values. listedRows turns
 * them into sheet rows, reading each student's rating and applying the modular rules when rules
 * are given, and noShowRows adds the group's students without a result. count tallies the rows,
 * writeBack stores the derived grades in one transaction, and sheetPath gives the sheet's file in
 * the documents folder.
 */
#include "server/core/gradesheet.h"

#include "server/core/cataloguequeries.h"
#include "platform/core/database.h"
#include "platform/core/recordset.h"
#include "platform/core/valuetext.h"
#include "platform/core/workfolder.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace GradeSheet {

namespace {

// The widths of the sheet's name and record-book fields.
constexpr int NameWidth = 30;
constexpr int RecordBookWidth = 15;

// Trims, then cuts to NameWidth: a 40-character name keeps its first 30.
QString fixedName(const QString &fio)
{
    return valuetext::trimBlanks(fio).left(NameWidth);
}

QString fixedRecordBook(const QString &shifr)
{
    return valuetext::trimBlanks(shifr).left(RecordBookWidth);
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// The rating score of a student for an exam: the first one stored, or
// nothing (and `found` false) when he has none.
bool ratingOf(const QSqlDatabase &db, qint64 studentId, qint64 examId, int *rating, bool *found, QString *error)
{
    QSqlQuery q(db);
    // Only the first rating by id counts if several are stored. false means the query failed; a
    // student with no rating still returns true, with found false and rating 0.
    if (!Db::select(q, QStringLiteral("SELECT ocenka FROM ocenki WHERE student=? AND ekzamen=? AND tipoc=? ORDER BY id"),
                    {studentId, examId, RatingType}, error))
        return false;
    *found = q.next();
    if (q.lastError().isValid()) {
        setError(error, q.lastError().text());
        return false;
    }
    *rating = *found ? q.value(0).toInt() : 0;
    return true;
}

// Stores one derived grade: the student's first grade of this type for the
// exam is changed, or a new one added.
bool storeGrade(QSqlDatabase &db, const Row &row, int type, int grade, const QDate &day, const QTime &time,
                QString *error)
{
    QSqlQuery q(db);
    if (!Db::select(q, QStringLiteral("SELECT id FROM ocenki WHERE student=? AND ekzamen=? AND tipoc=? ORDER BY id"),
                    {row.studentId, row.examId, type}, error))
        return false;
    // The first grade of this type by id is the one rewritten; later duplicates are left as they
    // are.
    const bool exists = q.next();
    if (q.lastError().isValid()) {
        setError(error, q.lastError().text());
        return false;
    }
    const qint64 id = exists ? q.value(0).toLongLong() : 0;
    // Ends the select before the write on the same connection, so its result set is not left open.
    q.finish();
    const Db::Fields fields = {{QStringLiteral("student"), row.studentId},
                               {QStringLiteral("ekzamen"), row.examId},
                               {QStringLiteral("ocenka"), grade},
                               {QStringLiteral("tipoc"), type},
                               {QStringLiteral("datetest"), valuetext::isoDate(day)},
                               {QStringLiteral("timetest"), valuetext::formatTime(time)}};
    if (exists)
        return Db::update(db, QStringLiteral("ocenki"), id, fields, error);
    return Db::insert(db, QStringLiteral("ocenki"), fields, error).has_value();
}

} // namespace

// MAX(ocenki.id) per student picks the newest result, taking a higher id as later; rows come back
// ordered by that id, oldest first.
SqlSource latestResults(qint64 groupId, qint64 examId)
{
    // Each student's latest result is found once, among the group's results
    // of the exam, not once per result: the work grows with the grades.
    return {QStringLiteral(
                "SELECT bbb.id, bbb.student, bbb.ekzamen, students.fio, students.shifr, bbb.ocenka, bbb.kolpravotv, "
                "bbb.procpravotv, bbb.datetest, bbb.timetest FROM (SELECT MAX(ocenki.id) AS id FROM students INNER "
                "JOIN ocenki ON students.id=ocenki.student WHERE students.gruppa=? AND ocenki.tipoc=? AND "
                "ocenki.ekzamen=? GROUP BY ocenki.student) AS latest INNER JOIN ocenki AS bbb ON bbb.id=latest.id "
                "INNER JOIN students ON students.id=bbb.student ORDER BY bbb.id"),
            {groupId, TestResultType, examId}};
}

QList<ListedResult> listedResults(const RecordSet &records)
{
    QList<ListedResult> out;
    // Reads columns by position in latestResults' order: 1 student, 2 exam, 3 fio, 4 shifr, 5
    // grade, 6 correct answers, 7 percent; the id at 0 and the date and time at 8 and 9 are not
    // read.
    for (int r = 0; r < records.recordCount(); ++r) {
        ListedResult l;
        l.studentId = records.value(r, 1).toLongLong();
        l.examId = records.value(r, 2).toLongLong();
        l.name = records.value(r, 3).toString();
        l.recordBookNo = records.value(r, 4).toString();
        l.testGrade = records.value(r, 5).toInt();
        l.correct = records.value(r, 6).toInt();
        l.percent = records.value(r, 7).toInt();
        out << l;
    }
    return out;
}

QString gradeWord(int grade)
{
    // Any grade outside 2 to 5 gives the empty string.
    switch (grade) {
    case 2:
        return QStringLiteral("неуд");
    case 3:
        return QStringLiteral("удов");
    case 4:
        return QStringLiteral("хор");
    case 5:
        return QStringLiteral("отл");
    }
    return QString();
}

int gradeValue(const QString &word)
{
    // Inverse of gradeWord after trimming; any other text, such as a plain digit, gives 0.
    const QString w = valuetext::trimBlanks(word);
    for (int grade = 2; grade <= 5; ++grade)
        if (w == gradeWord(grade))
            return grade;
    return 0;
}

void applyRules(Row &row, const QList<ModularRule> &rules)
{
    for (const ModularRule &rule : rules) {
        // Rating bounds are inclusive, and every matching rule is applied in list order, so the
        // last match wins. Example: rating 75 and test grade 4 against a rule for 60 to 80 with
        // test grade 4, final grade 4 and 20 points give finalGrade "хор" and pointsGrade 20.
        if (row.rating < rule.ratingFrom || row.rating > rule.ratingTo || row.testGrade != rule.testGrade)
            continue;
        // A rule whose final grade has no word still sets the points but keeps the current final
        // grade.
        if (const QString word = gradeWord(rule.finalGrade); !word.isEmpty())
            row.finalGrade = word;
        row.pointsGrade = rule.pointsGrade;
    }
}

std::optional<QList<Row>> listedRows(const QSqlDatabase &db, const QList<ListedResult> &results,
                                     const std::optional<QList<ModularRule>> &rules, QStringList *missingRatings,
                                     QString *error)
{
    QList<Row> rows;
    for (const ListedResult &result : results) {
        Row row;
        row.name = fixedName(result.name);
        row.recordBookNo = fixedRecordBook(result.recordBookNo);
        row.testGrade = result.testGrade;
        row.correct = result.correct;
        row.percent = result.percent;
        row.studentId = result.studentId;
        row.examId = result.examId;
        if (!rules) {
            row.finalGrade = gradeWord(row.testGrade);
        } else {
            bool found = false;
            // A failed rating query drops the whole list, returning nullopt with the error set.
            if (!ratingOf(db, result.studentId, result.examId, &row.rating, &found, error))
                return std::nullopt;
            row.rated = found;
            if (found) {
                applyRules(row, *rules);
            } else {
                // An unrated student shows his test grade as a digit, such as "4". gradeValue
                // reads that as 0, so count leaves him out of the grade tallies, and writeBack
                // skips him because rated is false.
                row.finalGrade = QString::number(row.testGrade);
                if (missingRatings)
                    *missingRatings << row.name.leftJustified(NameWidth);
            }
        }
        rows << row;
    }
    return rows;
}

std::optional<QList<Row>> noShowRows(const QSqlDatabase &db, qint64 groupId, const QList<ListedResult> &results,
                                     QString *error)
{
    const auto students = studentsOfGroup(db, groupId, error);
    if (!students)
        return std::nullopt;
    QSet<qint64> listed;
    for (const ListedResult &r : results)
        listed.insert(r.studentId);
    QList<Row> rows;
    for (const StudentRecord &s : *students) {
        // Students with any listed result are skipped; the rest get the no-show mark and no grade
        // fields are set.
        if (listed.contains(s.id))
            continue;
        Row row;
        row.name = fixedName(s.name);
        row.recordBookNo = fixedRecordBook(s.recordBookNo);
        row.finalGrade = NoShow;
        row.studentId = s.id;
        rows << row;
    }
    return rows;
}

Counts count(const QList<Row> &rows)
{
    Counts c;
    for (const Row &row : rows) {
        // The four grade tallies follow the final grade's word, while passed, failed and absent
        // follow the test grade: 3 or more passes, 2 fails, 0 is absent, and any other value
        // counts in none of the three.
        switch (gradeValue(row.finalGrade)) {
        case 5:
            ++c.excellent;
            break;
        case 4:
            ++c.good;
            break;
        case 3:
            ++c.satisfactory;
            break;
        case 2:
            ++c.unsatisfactory;
            break;
        }
        if (row.testGrade >= 3)
            ++c.passed;
        else if (row.testGrade == 2)
            ++c.failed;
        else if (row.testGrade == 0)
            ++c.absent;
    }
    return c;
}

bool writeBack(QSqlDatabase &db, const QList<Row> &rows, const QDate &day, const QTime &time, QString *error)
{
    if (!db.transaction()) {
        setError(error, db.lastError().text());
        return false;
    }
    for (const Row &row : rows) {
        // Only rated rows carry derived grades, so only they are stored: first the points grade,
        // then the final grade turned back into its number.
        if (!row.rated)
            continue;
        if (!storeGrade(db, row, PointsGradeType, row.pointsGrade, day, time, error)
            || !storeGrade(db, row, FinalGradeType, gradeValue(row.finalGrade), day, time, error)) {
            // Any failed store rolls back every row written so far, so the database gets all of
            // the sheet's grades or none of them.
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        setError(error, db.lastError().text());
        db.rollback();
        return false;
    }
    return true;
}

QString sheetFileName(const QString &group, const QString &exam)
{
    // Example: group " 21А " and exam "Физика" give "Ведомость_21А_Физика.doc".
    return QStringLiteral("Ведомость_") + valuetext::trimBlanks(group) + QStringLiteral("_") + valuetext::trimBlanks(exam)
        + QStringLiteral(".doc");
}

QString sheetPath(const QString &group, const QString &exam)
{
    // A name is a catalogue name, not a path: one holding a separator would
    // put the sheet outside the documents folder.
    const QString name = sheetFileName(group, exam);
    // An empty string tells the caller the sheet cannot be saved under this name.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QString();
    return WorkFolder::path(QStringLiteral("Документы/") + name);
}

} // namespace GradeSheet
