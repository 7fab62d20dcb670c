/*
 * Types the analysis report into a new Word document through the selection, then sets up the page,
 * saves the document under report.file and quits Word. The title is centred at 14 pt with three
 * empty paragraphs after it. The three heading lines follow, left-aligned, with one more empty
 * paragraph.
 */
#include "server/results/analysisreportdocument.h"

#include "platform/office/wordapp.h"
#include "platform/office/wordbuild.h"
#include "platform/office/wordsteps.h"

namespace AnalysisReportDocument {

namespace {

// What the progress bar shows while the report is built.
constexpr int ProgressHeading = 20;
constexpr int ProgressQuestionsDone = 85;

} // namespace

void write(WordBuild &build, const AnalysisReportContent &report, const std::function<void(int)> &progress)
{
    WordApp &wordApp = build.wordApp();
    wordApp.documents().add();
    WordApp::Selection &s = wordApp.selection();
    s.setFontSize(14);
    s.setAlignment(Word::AlignParagraphCenter);
    s.typeText(report.title);
    for (int i = 0; i < 3; ++i)
        s.typeParagraph();
    s.setAlignment(Word::AlignParagraphLeft);
    for (const QString &line : {report.examLine, report.studentLine, report.scoreLine}) {
        s.typeText(line);
        s.typeParagraph();
    }
    s.typeParagraph();
    progress(ProgressHeading);

    for (int i = 0; i < report.questions.size(); ++i) {
        const auto &question = report.questions[i];
        // Each question's document is copied in through WordSteps, which is handed the typing of
        // the question's line as a callback.
        WordSteps::copyQuestion(wordApp, build.workPath(), question.document, [&question](WordApp::Selection &sel) {
            sel.typeText(question.line);
            sel.typeParagraph();
        });
        // Example: with 10 questions, progress goes to 20, then 21 to 30, then 85.
        progress(ProgressHeading + i + 1);
    }
    progress(ProgressQuestionsDone);
    WordSteps::pageSetup(wordApp);
    WordSteps::saveAndClose(wordApp, build.workPath(), report.file);
    wordApp.quit();
}

} // namespace AnalysisReportDocument
