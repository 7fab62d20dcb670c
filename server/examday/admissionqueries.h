#pragma once
#include "server/examday/admission.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <optional>

// The named queries of letting a student in: the look-ups a "Files" request
// and a "Result" need, and the table "admissions" that keeps the admissions
// so that a restarted exam server still takes the results of the tests it
// let in.
namespace AdmissionQueries {

// Creates the admissions table in a database made before it existed.
bool ensureTable(QSqlDatabase &db, QString *error);

struct StudentRow
{
    QString name;
    qint64 status = 0;
};
// The student of a request; nothing when he is not in the database (or it
// cannot be read).
std::optional<StudentRow> findStudent(QSqlDatabase &db, qint32 studentId);
bool examExists(QSqlDatabase &db, qint32 examId);
// The name of the exam; nothing when it is not in the database.
std::optional<QString> findExamName(QSqlDatabase &db, qint32 examId);
// The student has a test result of the exam on that day; nothing when the
// database cannot tell.
std::optional<bool> testedOn(QSqlDatabase &db, qint32 studentId, qint32 examId, const QDate &day);
// A row of exactly this result (its questions and answers) is stored.
bool resultStored(QSqlDatabase &db, qint32 studentId, qint32 examId, const QString &questions, const QString &answers);

// Keeps a single admission (replacing one of the same student for the same
// exam); many at a time go through the prepared statement below.
bool save(QSqlDatabase &db, const Admission &a, QString *error);
// The same for many admissions at a time: the statement is prepared once,
// and each admission is kept through it as let in at `admittedAt`.
QSqlQuery prepareSave(QSqlDatabase &db);
bool save(QSqlQuery &prepared, const Admission &a, const QString &admittedAt, QString *error);
// Forgets the admission of the student for the exam.
bool forget(QSqlDatabase &db, qint32 studentId, qint32 examId, QString *error);
// The admissions kept whose time is not over or ran out less than
// `keepOverMs` ago; older ones are forgotten.
QList<Admission> loadRecent(QSqlDatabase &db, qint64 nowMs, qint64 keepOverMs);

} // namespace AdmissionQueries
