#pragma once
#include <QDate>
#include <QList>
#include <QString>

struct SqlSource;

// The lists of grades that the result windows and the exam screen show, each
// a named query with its values bound.
namespace GradeLists {

// Every grade with its student, group, exam and grade type: id, student,
// fiost, idgruppa, gruppa, ekzamen, ekzam, ocenka, tipoc, tip, kolpravotv,
// procpravotv, datetest, timetest, otvety, zadvop. The grades window's list
// and the base of its search.
SqlSource all();

// An open exam as the exam screen follows it: the exam and its group's name.
struct OpenExam
{
    qint64 examId = 0;
    QString groupName;
};

// The test results of `day` of the open exams, each of its own group: id,
// fio, shifr, gruppa, ekzamen, ocenka, kolpravotv, procpravotv, datetest,
// timetest. Nothing is listed when no exam is open.
SqlSource daysResults(const QDate &day, const QList<OpenExam> &open);

// The modular-rating tables: id, kolmod, nazvan.
SqlSource moduleTables();
// The modular-rating tables by their number of modules: id, kolmod.
SqlSource moduleCounts();

} // namespace GradeLists
