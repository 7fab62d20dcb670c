/*
 * Builds two queries over the same inner join of sessions, disciplines and exams, so an exam whose
 * discipline or session row is missing is left out of both. The two differ only in the columns
 * they select, and callers read the result by that column order.
 */
#include "server/core/examlists.h"

#include "platform/core/recordset.h"

SqlSource examsWithDisciplineAndSession()
{
    return {QStringLiteral("SELECT ekzameny.id, ekzameny.ekzamen, disciplines.disciplina, sessions.session, "
                           "ekzameny.datecreate\r\nFROM sessions INNER JOIN (disciplines INNER JOIN ekzameny ON "
                           "disciplines.id = ekzameny.disciplina) ON sessions.id = ekzameny.session"),
            {}};
}

SqlSource examsToOpen()
{
    // papka and obkolvop are the discipline's folder and question total; kolvop and timetest are
    // the exam's own.
    return {QStringLiteral("SELECT ekzameny.id, ekzameny.ekzamen, disciplines.disciplina, disciplines.papka, "
                           "disciplines.obkolvop, ekzameny.kolvop, ekzameny.timetest, sessions.session\r\n"
                           "FROM sessions INNER JOIN (disciplines INNER JOIN ekzameny ON disciplines.id = "
                           "ekzameny.disciplina) ON sessions.id = ekzameny.session"),
            {}};
}
