#pragma once
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// Queries of the catalogue that no list shows: each reads what one step of a
// window needs, with every value bound. Nothing here opens a message box;
// a failure comes back as nothing, its reason in *error.

// An exam of the catalogue with the ids and figures it is opened with.
struct ExamRecord
{
    qint64 id = 0;
    qint64 disciplineId = 0;
    qint64 sessionId = 0;
    qint64 questionCount = 0;
    qint64 testMinutes = 0;
    QDate created; // invalid when the exam has no date
};

// A student of a group.
struct StudentRecord
{
    qint64 id = 0;
    QString name;
    QString recordBookNo;
    int status = 0;
};

// The exam of this id; nothing when there is none or the query failed.
std::optional<ExamRecord> examById(const QSqlDatabase &db, qint64 id, QString *error = nullptr);

// The students of a group, in the order the database keeps them; an empty
// list when it has none, nothing when the query failed.
std::optional<QList<StudentRecord>> studentsOfGroup(const QSqlDatabase &db, qint64 groupId, QString *error = nullptr);
