// Measures the grades window "Оценки" and the detailed analysis on large
// databases, each against a baseline in the same run:
// - opening the window until its grid holds every grade, against the sqlite3
//   command-line program running the window's own query on the same file
//   (its output read to the end);
// - the search by a student's name mask ("Студент 7-1*"), against sqlite3
//   running the same search as the older database wrote it (a LIKE on the
//   joined names), at several sizes so that growth shows;
// - the analysis window's list of one exam's results for a group, at 1,000,
//   2,500 and 5,000 grades of the exam.
//   bench_grades [--short] [rounds]
// Full sizes: 10 000, 30 000 and 100 000 grades of 5 000 students in 50
// exams. Every figure is printed with its goal and whether it holds; the
// program fails only when the work cannot be done (sqlite3 missing or
// failing, a grid short of rows), never on a time. --short makes one pass
// over small databases.
#include "bench/benchkit.h"
#include "server/core/gradelists.h"
#include "server/core/resultanalysis.h"
#include "server/core/servercontext.h"
#include "server/results/gradeswindow.h"
#include "server/ui/criteriasearch.h"
#include "platform/core/database.h"
#include "platform/core/recordset.h"
#include "platform/gui/flexgrid.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTime>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QString Connection = QStringLiteral("bench");

struct Size
{
    int grades, students, exams, groups;
};

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "bench_grades: %s\n", qPrintable(why));
    std::exit(1);
}

void exec(QSqlQuery &q)
{
    if (!q.exec())
        fail(q.lastQuery() + QStringLiteral(": ") + q.lastError().text());
}

// A fresh database of the installed schema in its own folder, open as the
// bench's connection.
class Scratch
{
public:
    Scratch()
    {
        file = dir.path() + QStringLiteral("/bdtester.mdb");
        QProcess sqlite;
        sqlite.setStandardInputFile(QStringLiteral(EXAM_SOURCE_DIR "/install/schema.sql"));
        sqlite.start(QStringLiteral("sqlite3"), {file});
        if (!sqlite.waitForFinished(60000) || sqlite.exitCode() != 0)
            fail(QStringLiteral("sqlite3 could not make the database from install/schema.sql"));
        QString why;
        const auto opened = Db::open(file, Connection, &why);
        if (!opened)
            fail(why);
        context.db = *opened;
    }
    ~Scratch()
    {
        context.db = QSqlDatabase();
        Db::close(Connection);
    }

    QTemporaryDir dir;
    QString file;
    ServerContext context;
};

// An underscore list of 50 items, as the exam server writes them.
QString underscoreList(int seed)
{
    QString out;
    for (int k = 0; k < 50; ++k)
        out += QString::number((seed + k * 7) % 6) + QLatin1Char('_');
    return out;
}

// Groups of students named "Студент <group>-<number in group> С.С.", exams
// of one discipline and session, and the grades spread over every student and
// exam: most of them test results, the rest of the three other types.
void fill(QSqlDatabase &db, const Size &size)
{
    if (!db.transaction())
        fail(QStringLiteral("no transaction"));
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO disciplines (id, disciplina, papka, obkolvop) VALUES (1, 'Физика', 'Физика', 50)"));
    exec(q);
    q.prepare(QStringLiteral("INSERT INTO sessions (id, session) VALUES (1, 'Зимняя сессия')"));
    exec(q);
    q.prepare(QStringLiteral("INSERT INTO groups (id, gruppa) VALUES (?, ?)"));
    for (int g = 1; g <= size.groups; ++g) {
        q.addBindValue(g);
        q.addBindValue(QStringLiteral("ГР-%1").arg(g));
        exec(q);
    }
    q.prepare(QStringLiteral("INSERT INTO students (id, fio, shifr, gruppa, primech) VALUES (?, ?, ?, ?, 0)"));
    for (int s = 1; s <= size.students; ++s) {
        const int group = 1 + (s - 1) % size.groups;
        q.addBindValue(s);
        q.addBindValue(QStringLiteral("Студент %1-%2 С.С.").arg(group).arg(1 + (s - 1) / size.groups));
        q.addBindValue(QString::number(100000 + s));
        q.addBindValue(group);
        exec(q);
    }
    q.prepare(QStringLiteral("INSERT INTO ekzameny (id, ekzamen, disciplina, session, kolvop, timetest, datecreate) "
                             "VALUES (?, ?, 1, 1, 50, 60, '2025-09-01')"));
    for (int e = 1; e <= size.exams; ++e) {
        q.addBindValue(e);
        q.addBindValue(QStringLiteral("Физика, экзамен по разделу %1").arg(e));
        exec(q);
    }
    q.prepare(QStringLiteral("INSERT INTO ocenki (student, ekzamen, ocenka, tipoc, kolpravotv, procpravotv, datetest, "
                             "timetest, otvety, zadvop) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < size.grades; ++i) {
        const int tenth = i % 10;
        const int type = tenth < 7 ? 2 : tenth == 7 ? 1 : tenth == 8 ? 3 : 4;
        const int right = i % 51;
        q.addBindValue(1 + i % size.students);
        q.addBindValue(1 + (i / size.students) % size.exams);
        q.addBindValue(type == 1 ? i % 100 : 2 + i % 4);
        q.addBindValue(type);
        q.addBindValue(type == 2 ? right : 0);
        q.addBindValue(type == 2 ? right * 2 : 0);
        q.addBindValue(QDate(2025, 1, 1).addDays(i % 365).toString(Qt::ISODate));
        q.addBindValue(QTime(8, 0).addSecs(i % 36000).toString(QStringLiteral("hh:mm:ss")));
        q.addBindValue(type == 2 ? QVariant(underscoreList(i)) : QVariant());
        q.addBindValue(type == 2 ? QVariant(underscoreList(i + 3)) : QVariant());
        exec(q);
    }
    if (!db.commit())
        fail(QStringLiteral("commit: ") + db.lastError().text());
}

// The command-line program runs the query and prints every row; its time
// includes its start, as the window's includes its own work around the query.
double commandLineTime(const QString &file, const QString &sql, int expectedRows)
{
    QElapsedTimer clock;
    clock.start();
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), file, sql});
    if (!sqlite.waitForStarted(10000))
        fail(QStringLiteral("sqlite3 could not be started"));
    QByteArray out;
    while (sqlite.state() != QProcess::NotRunning) {
        sqlite.waitForReadyRead(60000);
        out += sqlite.readAllStandardOutput();
    }
    out += sqlite.readAllStandardOutput();
    const double ms = clock.nsecsElapsed() / 1e6;
    if (sqlite.exitCode() != 0)
        fail(QStringLiteral("sqlite3: ") + QString::fromUtf8(sqlite.readAllStandardError()));
    const int rows = static_cast<int>(out.count('\n'));
    if (rows != expectedRows)
        fail(QStringLiteral("sqlite3 printed %1 rows of %2").arg(rows).arg(expectedRows));
    return ms;
}

double medianOf(int rounds, const std::function<double()> &measure)
{
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r)
        times.push_back(measure());
    return bench::median(times);
}


// From making the window to its grid holding every grade, shown.
double windowTime(ServerContext &context, int expectedRows)
{
    QElapsedTimer clock;
    clock.start();
    auto *window = new GradesWindow(context);
    window->showModeless();
    QApplication::processEvents();
    const double ms = clock.nsecsElapsed() / 1e6;
    const int rows = window->gradesGrid->rows() - 1;
    delete window;
    if (rows != expectedRows)
        fail(QStringLiteral("the grid holds %1 grades of %2").arg(rows).arg(expectedRows));
    return ms;
}

void measureOpening(const Size &size, int rounds)
{
    Scratch scratch;
    fill(scratch.context.db, size);
    const QString sql = GradeLists::all().sql;
    const double c = medianOf(rounds, [&] { return commandLineTime(scratch.file, sql, size.grades); });
    const double w = medianOf(rounds, [&] { return windowTime(scratch.context, size.grades); });
    std::printf("opening the grades window, %d grades: window %.1f ms, sqlite3 %.1f ms, ratio %.2f\n", size.grades,
                w, c, w / c);
}

// The grades the older database's search found: those of the students whose
// names the LIKE pattern matches.
int gradesOfStudentsLike(QSqlDatabase &db, const QString &prefix)
{
    QSqlQuery q(db);
    QString why;
    if (!Db::select(q,
                    QStringLiteral("SELECT count(*) FROM ocenki INNER JOIN students ON students.id=ocenki.student "
                                   "WHERE substr(students.fio, 1, ?)=?"),
                    {prefix.size(), prefix}, &why)
        || !q.next())
        fail(why);
    return q.value(0).toInt();
}

struct SearchFigures
{
    int grades;
    double window, cli;
};

// The search by the name mask typed into the student box, from the click on
// "Найти" to the grid holding the grades found.
SearchFigures measureNameSearch(const Size &size, int rounds)
{
    Scratch scratch;
    fill(scratch.context.db, size);
    const QString prefix = QStringLiteral("Студент 7-1");
    const int expected = gradesOfStudentsLike(scratch.context.db, prefix);
    const QString sql = GradeLists::all().sql + QStringLiteral(" WHERE students.fio LIKE '") + prefix
        + QStringLiteral("%'");
    const double c = medianOf(rounds, [&] { return commandLineTime(scratch.file, sql, expected); });

    auto *window = new GradesWindow(scratch.context);
    window->showModeless();
    QApplication::processEvents();
    const double w = medianOf(rounds, [&] {
        window->studentBox->setText(prefix + QStringLiteral("*"));
        QElapsedTimer clock;
        clock.start();
        if (!window->search->run())
            fail(QStringLiteral("the search failed"));
        const double ms = clock.nsecsElapsed() / 1e6;
        const int rows = window->gradesGrid->rows() - 1;
        if (rows != expected)
            fail(QStringLiteral("the search found %1 grades of %2").arg(rows).arg(expected));
        return ms;
    });
    delete window;
    return {size.grades, w, c};
}

// One group of 50 students among three, one exam, `grades` test results of
// it spread over the students and 20 days.
void fillOneExam(QSqlDatabase &db, int grades)
{
    fill(db, Size{0, 150, 1, 3});
    if (!db.transaction())
        fail(QStringLiteral("no transaction"));
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO ocenki (student, ekzamen, ocenka, tipoc, kolpravotv, procpravotv, datetest, "
                             "timetest, otvety, zadvop) VALUES (?, 1, ?, 2, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < grades; ++i) {
        q.addBindValue(1 + i % 150);
        q.addBindValue(2 + i % 4);
        q.addBindValue(i % 51);
        q.addBindValue(i % 51 * 2);
        q.addBindValue(QDate(2025, 1, 1).addDays((i / 150) % 20).toString(Qt::ISODate));
        q.addBindValue(QTime(8, 0).addSecs(i % 36000).toString(QStringLiteral("hh:mm:ss")));
        q.addBindValue(underscoreList(i));
        q.addBindValue(underscoreList(i + 3));
        exec(q);
    }
    if (!db.commit())
        fail(QStringLiteral("commit: ") + db.lastError().text());
}

// The analysis window's list of the group's latest results, read into its
// record set as the window's list reads it.
double measureAnalysisList(int grades, int rounds)
{
    Scratch scratch;
    fillOneExam(scratch.context.db, grades);
    RecordSet list(scratch.context.db);
    list.setRecordSource(AnalysisLists::latestResults(1, 1));
    return medianOf(rounds, [&] {
        QElapsedTimer clock;
        clock.start();
        if (!list.refresh())
            fail(list.lastError());
        const double ms = clock.nsecsElapsed() / 1e6;
        if (list.recordCount() == 0)
            fail(QStringLiteral("the analysis list is empty"));
        return ms;
    });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bench::Options options = bench::options();
    const int rounds = options.rounds(0, 5);

    measureOpening(options.quick ? Size{2000, 200, 5, 4} : Size{100000, 5000, 50, 100}, options.quick ? 1 : 3);

    // The name search: within twice sqlite3 at every size, so that it stays
    // as flat as sqlite3 does while the grades grow.
    const std::vector<int> searchSizes = options.quick ? std::vector<int>{2000} : std::vector<int>{10000, 30000, 100000};
    std::vector<SearchFigures> searches;
    for (int grades : searchSizes)
        searches.push_back(measureNameSearch(Size{grades, 5000, 50, 100}, rounds));
    for (const SearchFigures &s : searches)
        std::printf("name-mask search \"Студент 7-1*\", %d grades: window %.1f ms, sqlite3 %.1f ms, ratio %.2f "
                    "(goal <= 2.00: %s)\n",
                    s.grades, s.window, s.cli, s.window / s.cli, bench::verdict(s.window <= 2 * s.cli));

    // The analysis list: at most 50 ms at 5,000 grades, and linear: the time
    // per grade at the largest size at most twice that at the smallest.
    const std::vector<int> analysisSizes =
        options.quick ? std::vector<int>{1000} : std::vector<int>{1000, 2500, 5000};
    std::vector<double> analysis;
    for (int grades : analysisSizes) {
        analysis.push_back(measureAnalysisList(grades, rounds));
        std::printf("analysis list of one exam, %d grades: %.1f ms", grades, analysis.back());
        if (grades == 5000)
            std::printf(" (goal <= 50 ms: %s)", bench::verdict(analysis.back() <= 50));
        std::printf("\n");
    }
    if (analysis.size() > 1) {
        const double growth = (analysis.back() / analysisSizes.back()) / (analysis.front() / analysisSizes.front());
        std::printf("analysis list, time per grade at %d vs %d grades: %.2f (goal <= 2.00, linear: %s)\n",
                    analysisSizes.back(), analysisSizes.front(), growth, bench::verdict(growth <= 2));
    }
    return 0;
}
