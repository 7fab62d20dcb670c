// Measures the document builders against the bare office in the same run:
// - a 30-row table document and the real grade-sheet builder, modular, on a
//   group of 50 (database, head, table, totals, signatures, saved) against a
//   bare build (office start, empty document saved, office ended);
// - 20 tickets of 20 questions drawn from 200, with their key table, against
//   one office converting the 21 documents they give (open and save each);
// - the analysis report of a 20-question test against the office opening
//   the same report and saving it;
// - the preview of a one-page question once an office runs.
//   bench_office [--short] [rounds] [folder to keep the documents in]
// Each figure is printed with its goal and whether it holds. It fails only
// when the work cannot be done (a document not built, a question not shown),
// never on a time; --short makes one quick pass of each measure, on fewer
// tickets.
#include "bench/benchkit.h"
#include "server/core/databasefile.h"
#include "server/core/gradesheet.h"
#include "server/core/tickets.h"
#include "server/results/analysisreportdocument.h"
#include "server/results/gradesheetdocument.h"
#include "platform/core/workfolder.h"
#include "platform/core/database.h"
#include "platform/core/recordset.h"
#include "platform/office/wordbuild.h"
#include "platform/office/documentview.h"
#include "platform/office/wordapp.h"
#include "platform/office/wordsteps.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench::median;

double timed(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

// The time of one build; one that ends without its document on disk has not
// done its work.
double timedBuild(void (*build)(const QString &), const QString &file)
{
    QFile::remove(file);
    const double ms = timed([&] { build(file); });
    if (QFileInfo(file).size() <= 0)
        throw bench::NotMeasured(QStringLiteral("the document was not built: ") + file);
    return ms;
}

void bareBuild(const QString &file)
{
    QString workPath;
    WordApp wordApp;
    wordApp.documents().add();
    WordSteps::saveAndClose(wordApp, workPath, file);
    wordApp.quit();
}

// The answer-key table's shape: a header row of ten cells and a row per
// question, typed cell by cell as the builder does.
void tableBuild(const QString &file)
{
    QString workPath;
    WordApp wordApp;
    wordApp.documents().add();
    WordApp::Selection &s = wordApp.selection();
    wordApp.activeDocument().tablesAdd(1, 10);
    for (int k = 0; k < 5; ++k) {
        s.typeText(QStringLiteral("Вопрос"));
        s.setAlignment(Word::AlignParagraphCenter);
        s.moveRight(Word::Character, 1);
        s.typeText(QStringLiteral("Ответ"));
        s.setAlignment(Word::AlignParagraphCenter);
        s.moveRight(Word::Character, 1);
    }
    s.moveRight(Word::Character, 2);
    for (int j = 1; j <= 30; ++j) {
        s.insertRows(1);
        for (int k = 0; k < 5; ++k) {
            s.typeText(QString::number(j + 30 * k));
            s.moveRight(Word::Character, 1);
            s.typeText(QStringLiteral("%1 (%2)").arg(k + 1).arg(QChar(u'a' + k)));
            s.moveRight(Word::Character, 1);
        }
        s.moveRight(Word::Character, 2);
    }
    WordSteps::pageSetup(wordApp);
    WordSteps::saveAndClose(wordApp, workPath, file);
    wordApp.quit();
}

// A work folder of the bench's own with a group of 50 students, each with a
// test result of an exam and a rating score, and the conversion table of
// three modules: what the grade-sheet builder reads in modular mode. It also
// holds a discipline's folder of 200 questions for the tickets and reports.
struct SheetFolder
{
    QTemporaryDir dir;
    QSqlDatabase db;
    GradeSheetDocument::Job job;

    SheetFolder()
    {
        qputenv("EXAM_ROOT", dir.path().toUtf8());
        QProcess prepare;
        prepare.start(QStringLiteral(EXAM_SOURCE_DIR "/install/prepare-workdir"), {dir.path()});
        if (!prepare.waitForFinished(60000) || prepare.exitCode() != 0)
            throw bench::NotMeasured(QStringLiteral("install/prepare-workdir failed"));
        QString why;
        const auto opened = DatabaseFile::open(&why);
        if (!opened)
            throw bench::NotMeasured(why);
        db = *opened;
        const auto run = [&](const QString &sql, const QVariantList &binds) {
            QSqlQuery q(db);
            q.prepare(sql);
            for (const QVariant &v : binds)
                q.addBindValue(v);
            if (!q.exec())
                throw bench::NotMeasured(sql);
        };
        run(QStringLiteral("INSERT INTO groups (id, gruppa) VALUES (1, 'ИС-21')"), {});
        run(QStringLiteral("INSERT INTO disciplines (id, disciplina, papka) VALUES (1, 'Физика', 'Физика')"), {});
        run(QStringLiteral("INSERT INTO sessions (id, session) VALUES (1, 'Зимняя сессия')"), {});
        run(QStringLiteral("INSERT INTO ekzameny (id, ekzamen, disciplina, session, kolvop, timetest) "
                           "VALUES (1, 'Физика, зачёт', 1, 1, 25, 30)"),
            {});
        for (int i = 1; i <= SheetRows; ++i) {
            run(QStringLiteral("INSERT INTO students (id, fio, shifr, gruppa) VALUES (?, ?, ?, 1)"),
                {i, QStringLiteral("Студентов%1 С.С.").arg(i), QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'))});
            run(QStringLiteral("INSERT INTO ocenki (student, ekzamen, ocenka, tipoc, kolpravotv, procpravotv, datetest) "
                               "VALUES (?, 1, ?, 2, ?, ?, '2026-01-12')"),
                {i, 2 + i % 4, 10 + i % 15, 40 + i % 60});
            run(QStringLiteral("INSERT INTO ocenki (student, ekzamen, ocenka, tipoc) VALUES (?, 1, ?, 1)"),
                {i, 20 + i % 30});
        }
        run(QStringLiteral("INSERT INTO moduli (kolmod, kolvar, ocmod1, rb_n1, rb_k1, ocekz1, itog1, ocmod2, rb_n2, "
                           "rb_k2, ocekz2, itog2) VALUES (3, 2, 5, 30, 49, 4, 5, 3, 0, 29, 3, 3)"),
            {});
        RecordSet results(db);
        results.setRecordSource(GradeSheet::latestResults(1, 1));
        if (!results.refresh())
            throw bench::NotMeasured(results.lastError());
        job.db = db;
        job.groupId = 1;
        job.groupName = QStringLiteral("ИС-21");
        job.examName = QStringLiteral("Физика, зачёт");
        job.results = GradeSheet::listedResults(results);
        job.moduleCount = 3;
        job.today = QDate::currentDate();
        job.now = QTime::currentTime();
        for (int f = 0; f < 12; ++f)
            job.header.set(f, QStringLiteral("Строка заголовка %1").arg(f + 1));

        // The twelve questions of the tests, again and again, as 200.
        QDir().mkpath(WorkFolder::path(QuestionFolder));
        for (int q = 1; q <= QuestionPool; ++q) {
            const QString from = QStringLiteral(EXAM_SOURCE_DIR "/tests/data/questions/%1.doc").arg((q - 1) % 12 + 1);
            if (!QFile::copy(from, WordSteps::questionPath(QuestionFolder, q)))
                throw bench::NotMeasured(QStringLiteral("cannot copy ") + from);
        }
    }
    static constexpr int SheetRows = 50;
    static constexpr int QuestionPool = 200;
    inline static const QString QuestionFolder = QStringLiteral("Физика");
    ~SheetFolder()
    {
        db = QSqlDatabase();
        job.db = QSqlDatabase();
        Db::close(DatabaseFile::ConnectionName);
    }
    QString sheet() const { return GradeSheet::sheetPath(job.groupName, job.examName); }
};

SheetFolder *sheetFolder = nullptr;

// The grade-sheet builder as the window runs it, with no box to show.
void sheetBuild(const QString &)
{
    QString workPath;
    WordBuild build({}, workPath);
    if (build.run([](WordBuild &b) { return GradeSheetDocument::run(b, sheetFolder->job); }) != WordBuild::Completed)
        throw bench::NotMeasured(QStringLiteral("the grade sheet was not built: ") + build.error());
}

// The tickets as the generator writes them, from the copy of the pool in
// "Temp"; the documents they give.
QStringList ticketBuild(int tickets, int perTicket)
{
    KeyArray keys{};
    for (int q = 1; q <= SheetFolder::QuestionPool; ++q)
        keys[size_t(q)] = quint8(1 + q % 5);
    const auto plan = planTickets(SheetFolder::QuestionFolder, SheetFolder::QuestionPool, tickets, perTicket, keys);
    if (!plan)
        throw bench::NotMeasured(QStringLiteral("no tickets drawn"));
    QString workPath;
    WordBuild build({}, workPath);
    const auto outcome = build.run([&](WordBuild &b) {
        if (const Result<> copied = copyQuestionsToScratch(*plan); !copied)
            return b.fail(copied.failure());
        const Result<> written = writeTickets([&b]() -> WordApp & { return b.wordApp(); }, b.workPath(), *plan, [] {});
        return written ? true : b.fail(written.failure());
    });
    clearScratchDocuments();
    if (outcome != WordBuild::Completed)
        throw bench::NotMeasured(QStringLiteral("the tickets were not built: ") + build.error());
    QStringList documents;
    for (int t = 1; t <= tickets; ++t)
        documents << ticketPath(t, plan->folder);
    documents << ticketKeyTablePath(plan->folder);
    return documents;
}

// The report of a test of `questions` questions, the documents 1, 2, ... of
// the pool.
QString reportBuild(int questions)
{
    AnalysisReportContent report;
    report.file = WorkFolder::path(QStringLiteral("Документы/Отчет о результатах теста_Студентов1 С.С._ИС-21_Физика.doc"));
    report.title = QStringLiteral("Отчет о результатах тестирования");
    report.examLine = QStringLiteral("Физика, зачёт");
    report.studentLine = QStringLiteral("Студент  Студентов1 С.С.         Группа ИС-21");
    report.scoreLine = QStringLiteral("Вопросов в тесте:  20   Правильных ответов:  15 - 75%");
    for (int i = 1; i <= questions; ++i)
        report.questions.append({QStringLiteral("Вопрос %1(%1)      Ответ студента - A     Правильный вариант - B").arg(i),
                                 WordSteps::questionPath(SheetFolder::QuestionFolder, i)});
    QFile::remove(report.file);
    QString workPath;
    WordBuild build({}, workPath);
    if (build.run([&](WordBuild &b) {
            AnalysisReportDocument::write(b, report, [](int) {});
            return true;
        })
        != WordBuild::Completed)
        throw bench::NotMeasured(QStringLiteral("the report was not built: ") + build.error());
    return report.file;
}

// The bare office doing the least the same documents need: started, each
// document opened and saved under another name, ended.
void convert(const QStringList &documents, const QString &dir)
{
    QString workPath;
    WordApp wordApp;
    for (int i = 0; i < documents.size(); ++i) {
        wordApp.documents().open(documents[i]);
        WordSteps::saveAndClose(wordApp, workPath, dir + QStringLiteral("/converted-%1.doc").arg(i));
    }
    wordApp.quit();
}

// One line of figures: the median of a build and of its baseline, their ratio
// and whether it holds its goal.
void report(const char *what, const std::vector<double> &build, const char *baseline, const std::vector<double> &base,
            double goal)
{
    const double b = median(build);
    const double r = median(base);
    std::printf("%s: median %.0f ms, best %.0f ms\n", what, b, *std::min_element(build.begin(), build.end()));
    std::printf("  baseline, %s: median %.0f ms\n", baseline, r);
    std::printf("  ratio %.2f, goal <= %.1f: %s\n", b / r, goal, bench::verdict(b / r <= goal));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::Options options = bench::options();
    const int rounds = options.rounds(0, 5);
    QTemporaryDir scratch;
    const QString dir = options.args.size() > 1 ? options.args[1] : scratch.path();
    QDir().mkpath(dir);

    try {
        SheetFolder sheets;
        sheetFolder = &sheets;
        std::vector<double> bare;
        std::vector<double> table;
        std::vector<double> sheet;
        for (int i = 0; i < rounds; ++i) {
            // Alternating, so that neither kind always runs on a warmer machine.
            if (i % 2) {
                sheet.push_back(timedBuild(sheetBuild, sheets.sheet()));
                table.push_back(timedBuild(tableBuild, dir + QStringLiteral("/table.doc")));
                bare.push_back(timedBuild(bareBuild, dir + QStringLiteral("/empty.doc")));
            } else {
                bare.push_back(timedBuild(bareBuild, dir + QStringLiteral("/empty.doc")));
                table.push_back(timedBuild(tableBuild, dir + QStringLiteral("/table.doc")));
                sheet.push_back(timedBuild(sheetBuild, sheets.sheet()));
            }
        }
        report("30-row table build (10 columns, saved)", table, "bare build (office start, empty document saved, "
               "office ended)", bare, 1.5);
        report("grade sheet of 50 rows, modular (real builder, saved)", sheet,
               "bare build (office start, empty document saved, office ended)", bare, 1.5);

        // A short run shows the builders work; the goals are for the full one.
        const int tickets = options.quick ? 2 : 20;
        const int perTicket = options.quick ? 5 : 20;
        const int reportQuestions = options.quick ? 5 : 20;
        const int bigRounds = options.quick ? 1 : std::max(1, rounds / 2 + 1);
        std::vector<double> ticketTimes, conversionTimes, reportTimes, reopenTimes;
        for (int i = 0; i < bigRounds; ++i) {
            QStringList documents;
            ticketTimes.push_back(timed([&] { documents = ticketBuild(tickets, perTicket); }));
            conversionTimes.push_back(timed([&] { convert(documents, dir); }));
            QString file;
            reportTimes.push_back(timed([&] { file = reportBuild(reportQuestions); }));
            reopenTimes.push_back(timed([&] { convert({file}, dir); }));
        }
        const QString ticketsWhat = QStringLiteral("%1 tickets of %2 questions from %3, with their key table")
                                        .arg(tickets)
                                        .arg(perTicket)
                                        .arg(SheetFolder::QuestionPool);
        report(ticketsWhat.toLocal8Bit().constData(), ticketTimes,
               QStringLiteral("one office opening and saving the %1 documents").arg(tickets + 1).toLocal8Bit().constData(),
               conversionTimes, 2.0);
        report(QStringLiteral("analysis report of %1 questions").arg(reportQuestions).toLocal8Bit().constData(),
               reportTimes, "the office opening and saving the same report", reopenTimes, 1.5);

        const QString question = QStringLiteral(EXAM_SOURCE_DIR "/tests/data/questions/1.doc");
        DocumentView view;
        view.resize(800, 600);
        QString error;
        // Each preview must show the question's one page.
        const auto preview = [&] {
            if (!view.createLink(question, &error) || view.pageCount() != 1)
                throw bench::NotMeasured(QStringLiteral("the question was not shown: ") + error);
        };
        const double cold = timed(preview);
        std::vector<double> warm;
        for (int i = 0; i < (options.quick ? 1 : std::max(rounds, 5)); ++i)
            warm.push_back(timed(preview));
        std::printf("preview of a one-page question: first %.0f ms (office start included), then median %.0f ms\n",
                    cold, median(warm));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", failureOf(e).reason.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
