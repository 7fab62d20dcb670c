/*
 * Builds the grade-list queries as SQL text with positional ? placeholders and a matching list of
 * bound values; only daysResults binds anything.
 */
#include "server/core/gradelists.h"

#include "platform/core/recordset.h"
#include "platform/core/valuetext.h"

#include <QStringList>

namespace GradeLists {

SqlSource all()
{
    // Both the grade and the group have a column "id": each is named apart,
    // so that a grade is always reached by its own id.
    return {QStringLiteral(
                "SELECT ocenki.id AS id, ocenki.student, students.fio as fiost, groups.id AS idgruppa, groups.gruppa, "
                "ocenki.ekzamen,ekzameny.ekzamen as ekzam, ocenki.ocenka, ocenki.tipoc, tipyocenok.tipoc as tip, "
                "ocenki.kolpravotv, ocenki.procpravotv, ocenki.datetest, ocenki.timetest, ocenki.otvety, ocenki.zadvop "
                "FROM tipyocenok INNER JOIN ((groups INNER JOIN students ON groups.id = students.gruppa) INNER JOIN "
                "(ekzameny INNER JOIN ocenki ON ekzameny.id = ocenki.ekzamen) ON students.id = ocenki.student) ON "
                "tipyocenok.id = ocenki.tipoc"),
            {}};
}

SqlSource daysResults(const QDate &day, const QList<OpenExam> &open)
{
    QStringList conditions;
    QVariantList binds{valuetext::isoDate(day)};
    // Each open exam adds one condition and two binds, in the order of its placeholders, after the
    // day that fills the first ?. Example: exams (7, "A") and (9, "B") give "(c or c)" with binds
    // day, 7, "A", 9, "B".
    for (const OpenExam &e : open) {
        conditions << QStringLiteral("(ocenki.ekzamen=? and groups.gruppa=?)");
        binds << e.examId << e.groupName;
    }
    // With no open exam the condition becomes "(0)", which matches no row, so the list is empty
    // rather than every result of the day.
    if (conditions.isEmpty())
        conditions << QStringLiteral("0");
    // Only grades of type 2 dated on the given day are listed.
    return {QStringLiteral("SELECT ocenki.id, students.fio, students.shifr, groups.gruppa, ekzameny.ekzamen, "
                           "ocenki.ocenka, ocenki.kolpravotv, ocenki.procpravotv, ocenki.datetest, ocenki.timetest "
                           "FROM (groups INNER JOIN students ON groups.id=students.gruppa) "
                           "INNER JOIN (ekzameny INNER JOIN ocenki ON ekzameny.id=ocenki.ekzamen) "
                           "ON students.id=ocenki.student "
                           "where ocenki.tipoc=2 and ocenki.datetest=? and (")
                + conditions.join(QStringLiteral(" or ")) + QStringLiteral(")"),
            binds};
}

SqlSource moduleTables()
{
    return {QStringLiteral("select id, kolmod, nazvan from moduli"), {}};
}

SqlSource moduleCounts()
{
    return {QStringLiteral("SELECT id, kolmod FROM moduli"), {}};
}

} // namespace GradeLists
