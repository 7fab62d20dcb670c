// Measures the grades window "Оценки" on a large database: the time from
// making the window until its grid holds every grade, against the sqlite3
// command-line program running the window's own query on the same file in
// the same run (its output read to the end).
//   bench_grades [--short] [rounds] [grades]
// Full size: 100 000 grades of 5 000 students in 50 exams. It prints both
// times and their ratio and fails only when the work cannot be done (the
// database not filled, sqlite3 missing or failing, a grid short of rows),
// never on a time; --short makes one pass over a small database.
#include "bench/benchkit.h"
#include "server/core/databasefile.h"
#include "server/core/servercontext.h"
#include "server/results/gradeswindow.h"
#include "platform/core/database.h"
#include "platform/gui/flexgrid.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTime>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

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

// An underscore list of 50 items, as the exam server writes them.
QString underscoreList(int seed)
{
    QString out;
    for (int k = 0; k < 50; ++k)
        out += QString::number((seed + k * 7) % 6) + QLatin1Char('_');
    return out;
}

// Groups of 50 students, exams of one discipline and session, and the
// grades spread over every student and exam: most of them test results,
// the rest of the three other types.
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
        q.addBindValue(s);
        q.addBindValue(QStringLiteral("Студентов%1 С.С.").arg(s));
        q.addBindValue(QString::number(100000 + s));
        q.addBindValue(1 + (s - 1) % size.groups);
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
// includes its start, as the window's includes making the window.
double commandLineTime(const QString &file, int expectedRows)
{
    QElapsedTimer clock;
    clock.start();
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), file, GradesWindow::gradesJoin()});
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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bench::Options options = bench::options();
    const int rounds = options.rounds(0, 3);
    Size size = options.quick ? Size{2000, 200, 5, 4} : Size{100000, 5000, 50, 100};
    if (options.args.size() > 1)
        size.grades = std::max(1, options.args[1].toInt());

    QTemporaryDir dir;
    qputenv("EXAM_ROOT", dir.path().toUtf8());
    QProcess prepare;
    prepare.start(QStringLiteral(EXAM_SOURCE_DIR "/install/prepare-workdir"), {dir.path()});
    if (!prepare.waitForFinished(60000) || prepare.exitCode() != 0)
        fail(QStringLiteral("install/prepare-workdir failed"));
    ServerContext context;
    {
        QString why;
        const auto db = DatabaseFile::open(&why);
        if (!db)
            fail(why);
        context.db = *db;
    }

    QElapsedTimer filling;
    filling.start();
    fill(context.db, size);
    std::printf("database: %d grades, %d students, %d exams (filled in %.0f ms)\n", size.grades, size.students,
                size.exams, filling.nsecsElapsed() / 1e6);

    const QString file = context.db.databaseName();
    std::vector<double> cli, window;
    for (int r = 0; r < rounds; ++r) {
        cli.push_back(commandLineTime(file, size.grades));
        window.push_back(windowTime(context, size.grades));
    }
    const double c = bench::median(cli), w = bench::median(window);
    std::printf("sqlite3 running the window's query: median %.1f ms\n", c);
    std::printf("grades window until its grid holds every grade: median %.1f ms\n", w);
    std::printf("ratio window / sqlite3: %.2f\n", w / c);

    context.db = QSqlDatabase();
    Db::close(DatabaseFile::ConnectionName);
    return 0;
}
