/*
 * Reads the catalogue records the windows need and builds the queries behind their lists. examById
 * and studentsOfGroup run a bound select through Db::select and map the row or rows into plain
 * structs, returning nothing, with the reason in *error when it is given, on failure. The
 * CatalogueLists functions only return SqlSource values, a query text with its bound values, and
 * run nothing themselves.
 */
#include "server/core/cataloguequeries.h"

#include "platform/core/database.h"
#include "platform/core/recordset.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

std::optional<ExamRecord> examById(const QSqlDatabase &db, qint64 id, QString *error)
{
    QSqlQuery q(db);
    if (!Db::select(q,
                    QStringLiteral("SELECT id, disciplina, session, kolvop, timetest, datecreate FROM ekzameny WHERE id=?"),
                    {id}, error))
        return std::nullopt;
    // No row can mean a query error while stepping or an id that is absent; the error text tells
    // the two apart, "record not found" being the second.
    if (!q.next()) {
        if (error)
            *error = q.lastError().isValid() ? q.lastError().text() : QStringLiteral("record not found");
        return std::nullopt;
    }
    ExamRecord exam;
    exam.id = q.value(0).toLongLong();
    exam.disciplineId = q.value(1).toLongLong();
    exam.sessionId = q.value(2).toLongLong();
    exam.questionCount = q.value(3).toLongLong();
    exam.testMinutes = q.value(4).toLongLong();
    // datecreate is parsed as an ISO date; text in any other form gives an invalid QDate.
    exam.created = QDate::fromString(q.value(5).toString(), Qt::ISODate);
    return exam;
}

std::optional<QList<StudentRecord>> studentsOfGroup(const QSqlDatabase &db, qint64 groupId, QString *error)
{
    QSqlQuery q(db);
    if (!Db::select(q, QStringLiteral("SELECT id, fio, shifr, primech FROM students WHERE gruppa=?"), {groupId}, error))
        return std::nullopt;
    QList<StudentRecord> students;
    while (q.next()) {
        StudentRecord s;
        s.id = q.value(0).toLongLong();
        s.name = q.value(1).toString();
        s.recordBookNo = q.value(2).toString();
        // primech is read as a number; text that is not one gives a status of 0.
        s.status = q.value(3).toInt();
        students << s;
    }
    // The error is checked after the loop, so a read that fails part-way is not taken for a
    // shorter list of students.
    if (q.lastError().isValid()) {
        if (error)
            *error = q.lastError().text();
        return std::nullopt;
    }
    return students;
}

namespace CatalogueLists {

SqlSource disciplines()
{
    return {QStringLiteral("SELECT * FROM disciplines"), {}};
}

SqlSource groups()
{
    return SqlSource::table(QStringLiteral("groups"));
}

SqlSource groupsByName()
{
    return {QStringLiteral("select * from groups order by gruppa collate RUSSIAN ASC"), {}};
}

SqlSource studentsOfGroup(qint64 groupId)
{
    return {QStringLiteral("select * from students where gruppa=?"), {groupId}};
}

SqlSource noStudents()
{
    // The condition is false for every row, so the result has the students' columns and no rows.
    return {QStringLiteral("SELECT * FROM students WHERE 0"), {}};
}

SqlSource examsWithNames()
{
    // Both joins are inner, so an exam without a matching discipline or session row is dropped.
    return {QStringLiteral(
                "SELECT ekzameny.id, ekzameny.ekzamen, ekzameny.disciplina, disciplines.disciplina as disnazv, "
                "ekzameny.session, sessions.session as sesnazv, ekzameny.kolvop, ekzameny.timetest, "
                "ekzameny.datecreate , ekzameny.Primech FROM sessions INNER JOIN (disciplines INNER JOIN ekzameny ON "
                "disciplines.id = ekzameny.disciplina) ON sessions.id = ekzameny.session"),
            {}};
}

SqlSource examsWithDiscipline()
{
    return {QStringLiteral("SELECT ekzameny.id, ekzameny.ekzamen, disciplines.disciplina FROM disciplines INNER JOIN "
                           "ekzameny ON disciplines.id = ekzameny.disciplina"),
            {}};
}

} // namespace CatalogueLists
