// Measures docprep's split: a document of one question a page (a question, an
// answer table right before the page break) split into one file a page,
// against one bare conversion of the same document to PDF (office start,
// document opened, written as PDF, office ended) in the same run: the whole
// split, and the time until its first file is written, which is what the
// examiner waits for before the preview shows anything.
//   bench_split [--short] [rounds] [pages]
// It prints figures and fails only when the work cannot be done (a page not
// written), never on a time; --short splits a shorter document once.
#include "bench/benchkit.h"
#include "docprep/core/documentoperations.h"
#include "platform/office/office.h"
#include "platform/office/wordapp.h"
#include "platform/office/wordsteps.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench::median;

// The examiner's kind of question document, built by the office.
void buildQuestions(const QString &file, int pages)
{
    QString workPath;
    WordApp wordApp;
    wordApp.documents().add();
    WordApp::Selection &s = wordApp.selection();
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            s.insertPageBreak();
        s.setFontSize(14);
        s.typeText(QStringLiteral("%1. Какой из ответов на вопрос номер %1 верен? Выберите один из пяти.").arg(page));
        s.typeParagraph();
        wordApp.activeDocument().tablesAdd(5, 2);
        for (int answer = 1; answer <= 5; ++answer) {
            s.typeText(QString::number(answer));
            s.moveRight(Word::Character, 1);
            s.typeText(QStringLiteral("Ответ %1 на вопрос %2").arg(answer).arg(page));
            s.moveRight(Word::Character, 2);
        }
    }
    WordSteps::saveAndClose(wordApp, workPath, file);
    wordApp.quit();
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

void bareConversion(const QString &document, const QString &pdf)
{
    QFile::remove(pdf);
    Office office;
    office.exportPdf(document, pdf);
    office.end();
    if (QFileInfo(pdf).size() <= 0)
        throw bench::NotMeasured(QStringLiteral("the document was not converted"));
}

// The split's time to its first file, in milliseconds from its start.
double split(const QString &document, int pages)
{
    QElapsedTimer clock;
    clock.start();
    double first = -1;
    DocumentOperations::SplitEvents events;
    events.stopRequested = [] { return false; };
    events.progress = [](int) {};
    events.previewWanted = [] { return false; };
    events.written = [&](int, const QString &, const QString &) {
        if (first < 0)
            first = clock.nsecsElapsed() / 1e6;
    };
    const auto outcome = DocumentOperations::split(document, pages, QString(), events);
    if (outcome.kind != DocumentOperations::Outcome::Done || outcome.written != pages)
        throw bench::NotMeasured(QStringLiteral("the split wrote %1 of %2 pages: %3")
                              .arg(outcome.written)
                              .arg(pages)
                              .arg(outcome.error));
    return first;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::options();
    const int rounds = options.rounds(0, 3);
    const int pages = options.args.size() > 1 ? std::max(1, options.args[1].toInt()) : options.quick ? 10 : 100;
    QTemporaryDir scratch;

    const QString document = scratch.filePath(QStringLiteral("Вопросы.doc"));
    const QString pdf = scratch.filePath(QStringLiteral("Вопросы.pdf"));
    try {
        buildQuestions(document, pages);
        std::vector<double> bare;
        std::vector<double> splits;
        std::vector<double> firstFiles;
        const auto measureSplit = [&] { splits.push_back(timed([&] { firstFiles.push_back(split(document, pages)); })); };
        for (int i = 0; i < rounds; ++i) {
            // Alternating, so that neither kind always runs on a warmer machine.
            if (i % 2) {
                measureSplit();
                bare.push_back(timed([&] { bareConversion(document, pdf); }));
            } else {
                bare.push_back(timed([&] { bareConversion(document, pdf); }));
                measureSplit();
            }
        }
        const double b = median(bare);
        const double s = median(splits);
        const double f = median(firstFiles);
        std::printf("bare conversion of the %d-page document to PDF (office start to end): median %.0f ms\n", pages, b);
        std::printf("split into %d one-page files (office start to end):                 median %.0f ms, %.1f ms a page\n",
                    pages, s, s / pages);
        std::printf("first file written (from the split's start):                       median %.0f ms\n", f);
        std::printf("ratio split / bare conversion: %.2f (goal <= 3): %s\n", s / b, bench::verdict(s / b <= 3));
        std::printf("ratio first file / bare conversion: %.2f (goal <= 1): %s\n", f / b, bench::verdict(f / b <= 1));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", failureOf(e).reason.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
