#pragma once
#include "common/protocol.h"

#include <QDate>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <array>
#include <optional>

// The test a student was let into: what his result is checked and graded
// against, as it was when he was admitted.
struct Admission
{
    qint32 studentId = 0;
    qint32 examId = 0;
    QString studentName;
    QString examName;
    ExamSlot slot;
    GradeScale scale;
    std::array<qint16, 51> questionNumbers{};
    // The computer the student was let in on, and until when (ms since the
    // epoch) his result is taken: the exam's minutes and the late margin.
    QHostAddress terminal;
    qint64 resultDueMs = 0;

    // The result is the one this admission asked for.
    bool accepts(const TestResult &r) const;
    bool expired(qint64 nowMs) const { return nowMs >= resultDueMs; }
};

// The database side of letting a student in: the named queries a "Files"
// request and a "Result" need, and the admissions kept in the table
// "admissions" so that a restarted exam server still takes the results of
// the tests it let in.
namespace AdmissionRules {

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
// The student has a test result of the exam on that day; nothing when the
// database cannot tell.
std::optional<bool> testedOn(QSqlDatabase &db, qint32 studentId, qint32 examId, const QDate &day);
// A row of exactly this result (its questions and answers) is stored.
bool resultStored(QSqlDatabase &db, qint32 studentId, qint32 examId, const QString &questions, const QString &answers);

// Keeps the admission (replacing one of the same student for the same exam).
bool save(QSqlDatabase &db, const Admission &a, QString *error);
// Forgets the admission of the student for the exam.
bool forget(QSqlDatabase &db, qint32 studentId, qint32 examId, QString *error);
// The admissions kept whose time is not over; the others are forgotten.
QList<Admission> loadCurrent(QSqlDatabase &db, qint64 nowMs);

} // namespace AdmissionRules
