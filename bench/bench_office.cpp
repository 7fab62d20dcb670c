// Measures the office layer: a build of a 30-row table document and the real
// grade-sheet builder on a group of 30 (database, head, table, totals,
// signatures, saved) against a bare build (office start, empty document
// saved, office ended) in the same run, and the preview of a one-page
// question once an office runs.
//   bench_office [--short] [rounds] [folder to keep the documents in]
// It prints figures and fails only when the work cannot be done (a document
// not built, a question not shown), never on a time; --short makes one quick
// pass of each measure.
#include "bench/benchkit.h"
#include "server/core/databasefile.h"
#include "server/core/gradesheet.h"
#include "server/results/gradesheetdocument.h"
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
        throw OfficeError(QStringLiteral("the document was not built: ") + file);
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

// A work folder of the bench's own with a group of 30 students, each with a
// test result of an exam: what the grade-sheet builder reads.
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
            throw OfficeError(QStringLiteral("install/prepare-workdir failed"));
        QString why;
        const auto opened = DatabaseFile::open(&why);
        if (!opened)
            throw OfficeError(why);
        db = *opened;
        const auto run = [&](const QString &sql, const QVariantList &binds) {
            QSqlQuery q(db);
            q.prepare(sql);
            for (const QVariant &v : binds)
                q.addBindValue(v);
            if (!q.exec())
                throw OfficeError(sql);
        };
        run(QStringLiteral("INSERT INTO groups (id, gruppa) VALUES (1, 'ИС-21')"), {});
        run(QStringLiteral("INSERT INTO disciplines (id, disciplina, papka) VALUES (1, 'Физика', 'Физика')"), {});
        run(QStringLiteral("INSERT INTO sessions (id, session) VALUES (1, 'Зимняя сессия')"), {});
        run(QStringLiteral("INSERT INTO ekzameny (id, ekzamen, disciplina, session, kolvop, timetest) "
                           "VALUES (1, 'Физика, зачёт', 1, 1, 25, 30)"),
            {});
        for (int i = 1; i <= 30; ++i) {
            run(QStringLiteral("INSERT INTO students (id, fio, shifr, gruppa) VALUES (?, ?, ?, 1)"),
                {i, QStringLiteral("Студентов%1 С.С.").arg(i), QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'))});
            run(QStringLiteral("INSERT INTO ocenki (student, ekzamen, ocenka, tipoc, kolpravotv, procpravotv, datetest) "
                               "VALUES (?, 1, ?, 2, ?, ?, '2026-01-12')"),
                {i, 2 + i % 4, 10 + i % 15, 40 + i % 60});
        }
        RecordSet results(db);
        results.setRecordSource(GradeSheet::latestResults(1, 1));
        if (!results.refresh())
            throw OfficeError(results.lastError());
        job.db = db;
        job.groupId = 1;
        job.groupName = QStringLiteral("ИС-21");
        job.examName = QStringLiteral("Физика, зачёт");
        job.results = GradeSheet::listedResults(results);
        job.today = QDate::currentDate();
        job.now = QTime::currentTime();
        for (int f = 0; f < 12; ++f)
            job.header.set(f, QStringLiteral("Строка заголовка %1").arg(f + 1));
    }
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
        throw OfficeError(QStringLiteral("the grade sheet was not built: ") + build.error());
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
        const double b = median(bare);
        const double t = median(table);
        std::printf("bare build (office start, empty document saved, office ended): median %.0f ms, best %.0f ms\n", b,
                    *std::min_element(bare.begin(), bare.end()));
        std::printf("30-row table build (10 columns, saved):                      median %.0f ms, best %.0f ms\n", t,
                    *std::min_element(table.begin(), table.end()));
        std::printf("ratio table / bare: %.2f (goal <= 1.5)\n", t / b);
        const double g = median(sheet);
        std::printf("grade sheet of 30 rows (real builder, saved):               median %.0f ms, best %.0f ms\n", g,
                    *std::min_element(sheet.begin(), sheet.end()));
        std::printf("ratio grade sheet / bare: %.2f (goal <= 1.5)\n", g / b);

        const QString question = QStringLiteral(EXAM_SOURCE_DIR "/tests/data/questions/1.doc");
        DocumentView view;
        view.resize(800, 600);
        QString error;
        // Each preview must show the question's one page.
        const auto preview = [&] {
            if (!view.createLink(question, &error) || view.pageCount() != 1)
                throw OfficeError(QStringLiteral("the question was not shown: ") + error);
        };
        const double cold = timed(preview);
        std::vector<double> warm;
        for (int i = 0; i < (options.quick ? 1 : std::max(rounds, 5)); ++i)
            warm.push_back(timed(preview));
        std::printf("preview of a one-page question: first %.0f ms (office start included), then median %.0f ms\n",
                    cold, median(warm));
    } catch (const OfficeError &e) {
        std::fprintf(stderr, "%s\n", e.text().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
