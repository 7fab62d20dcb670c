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

struct SqlSource;

// The lists of the catalogue windows, each a named query with its values
// bound; a list's column 0 is its record's id.
namespace CatalogueLists {

// All disciplines: id, disciplina, papka, primech, obkolvop.
SqlSource disciplines();
// All groups: id, gruppa, in the order the database keeps them.
SqlSource groups();
// All groups in the Russian alphabet's order, "ё" beside "е", letter case aside.
SqlSource groupsByName();
// The students of a group: id, fio, shifr, gruppa, primech.
SqlSource studentsOfGroup(qint64 groupId);
// No student at all: a student list that shows only its header.
SqlSource noStudents();
// The exams with their discipline's and session's names: id, ekzamen,
// disciplina, disnazv, session, sesnazv, kolvop, timetest, datecreate,
// Primech; an exam whose discipline or session is gone is not listed.
SqlSource examsWithNames();
// The exams with their discipline's name: id, ekzamen, disciplina.
SqlSource examsWithDiscipline();

} // namespace CatalogueLists
