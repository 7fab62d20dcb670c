// Measures the office layer: a build of a 30-row table document against a bare
// build (office start, empty document saved, office ended) in the same run,
// and the preview of a one-page question once an office runs.
//   bench_office [--short] [rounds] [folder to keep the documents in]
// It prints figures and fails only when the work cannot be done (a document
// not built, a question not shown), never on a time; --short makes one quick
// pass of each measure.
#include "bench/benchkit.h"
#include "platform/office/documentview.h"
#include "platform/office/wordapp.h"
#include "platform/office/wordsteps.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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
        std::vector<double> bare;
        std::vector<double> table;
        for (int i = 0; i < rounds; ++i) {
            // Alternating, so that neither kind always runs on a warmer machine.
            if (i % 2) {
                table.push_back(timedBuild(tableBuild, dir + QStringLiteral("/table.doc")));
                bare.push_back(timedBuild(bareBuild, dir + QStringLiteral("/empty.doc")));
            } else {
                bare.push_back(timedBuild(bareBuild, dir + QStringLiteral("/empty.doc")));
                table.push_back(timedBuild(tableBuild, dir + QStringLiteral("/table.doc")));
            }
        }
        const double b = median(bare);
        const double t = median(table);
        std::printf("bare build (office start, empty document saved, office ended): median %.0f ms, best %.0f ms\n", b,
                    *std::min_element(bare.begin(), bare.end()));
        std::printf("30-row table build (10 columns, saved):                      median %.0f ms, best %.0f ms\n", t,
                    *std::min_element(table.begin(), table.end()));
        std::printf("ratio table / bare: %.2f (goal <= 1.5)\n", t / b);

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
