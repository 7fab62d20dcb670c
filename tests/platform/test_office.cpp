/*
 * Tests building documents through a started office: WordBuild runs a callback against a WordApp,
 * reports Completed, Stopped or Failed, shows the builder's completion or failure box with no
 * build office left running, and in every case here leaves no office behind. Finished files are
 * read back through one probe office to check paragraphs, font sizes, table cells, alignment and
 * margins. DocumentView and previewQuestionLater are tested on showing, clearing, looking up
 * question files and giving up on an office that stops answering. Further tests run Office under
 * other locales and past a time limit, and check which processors each office and the caller may
 * use.
 */
#include "platform/gui/messageservice.h"
#include "platform/office/documentview.h"
#include "platform/office/office.h"
#include "platform/office/wordapp.h"
#include "platform/office/wordbuild.h"
#include "platform/office/wordsteps.h"
#include "server/catalogue/questiondocuments.h"
#include "server/results/resultdocuments.h"
#include "tests/platform/inkpixels.h"
#include "tests/platform/officeprobe.h"
#include "tests/support/scratchfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <csignal>
#include <sched.h>
#include <set>
#include <thread>

namespace {

// The office that reads built documents back (see officeprobe.h).
struct SharedOffice
{
    // Returns probeOffice()'s office by reference, so the tests share it for every read-back.
    static Office &get() { return probeOffice(); }
};

// The path of a question document in the source tree's test data.
QString question(const QString &name)
{
    return sourcePath(QStringLiteral("tests/data/questions/") + name);
}

// A file's bytes, or an empty array when it cannot be opened, so a comparison with a missing file
// fails instead of stopping the test.
QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Records, with each box, how many build offices were still running.
class Boxes : public ScriptedMessages
{
public:
    // Runs for each box the build shows, before the scripted reply; a 0 recorded here means the
    // office had ended before the box.
    int box(const QString &text, Msg::Style style, const QString &title) override
    {
        officesAtBox << buildOffices().size();
        return ScriptedMessages::box(text, style, title);
    }
    // One entry per box, in the order shown.
    QList<qsizetype> officesAtBox;
};

// What saves of this program keep in memory while the office writes.
QStringList memoryFolders()
{
    // The memory folders sit beside the prefix, named by its file name and more, so they are
    // listed as prefix* in the prefix's folder.
    const QFileInfo prefix(WordApp::memoryFolderPrefix());
    return QDir(prefix.absolutePath()).entryList({prefix.fileName() + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
}

QStringList lockFiles(const QString &dir)
{
    // Office lock files are hidden, so the listing needs QDir::Hidden.
    return QDir(dir).entryList({QStringLiteral(".~lock*")}, QDir::Files | QDir::Hidden);
}

// Each test gets a fresh scratch folder and scripted boxes; WordBuild is handed workPath and sets
// it to the file it worked on, as the tests check.
class OfficeBuild : public ::testing::Test
{
protected:
    ScratchFolder folder;
    Boxes boxes;
    QString workPath;
};

TEST_F(OfficeBuild, BuiltDocumentReopensWithItsTextSizesTableAndMargins)
{
    const QString file = folder.path(QStringLiteral("Документы/Ключи к вопросам по дисциплине_Физика.doc"));
    WordBuild build(QuestionDocuments::KeyTable, workPath);
    // armFailure lets a failed build show the builder's failure box; the unarmed grade sheet case
    // below shows none.
    build.armFailure();
    // run calls the callback with the build; true from it goes on to completion, false stops the
    // build.
    const auto outcome = build.run([&](WordBuild &b) {
        WordApp &wordApp = b.wordApp();
        wordApp.documents().add();
        WordApp::Selection &s = wordApp.selection();
        s.setFontSize(14);
        s.setAlignment(Word::AlignParagraphCenter);
        s.typeText(QStringLiteral("Отчет о результатах тестирования"));
        s.typeParagraph();
        s.setAlignment(Word::AlignParagraphLeft);
        s.typeText(QStringLiteral("Студент  Иванов И.И."));
        s.typeParagraph();
        s.setFontSize(10);
        // The answer-key table's way through a table: each cell typed and
        // left to the right, two more steps out below the table, and every
        // new row inserted from there. The last header cell holds two lines,
        // as the grade sheet's record-book column does.
        wordApp.activeDocument().tablesAdd(1, 3);
        // In each header cell the text is typed, the paragraph centred and the cursor moved one
        // cell right.
        for (const char *header : {"Вопрос", "Ответ"}) {
            s.typeText(QString::fromUtf8(header));
            s.setAlignment(Word::AlignParagraphCenter);
            s.moveRight(Word::Character, 1);
        }
        // The third header cell: № and a paragraph break, so 'зачетной книжки' is a second line in
        // the same cell.
        s.setAlignment(Word::AlignParagraphCenter);
        s.typeText(QStringLiteral("№"));
        s.typeParagraph();
        s.typeText(QStringLiteral("зачетной книжки"));
        s.moveRight(Word::Character, 1);
        s.moveRight(Word::Character, 2);
        // Rows j = 1 and 2: j, then '1 (b)' or '2 (b)' left-aligned, then j + 60, giving 61 and
        // 62.
        for (int j = 1; j <= 2; ++j) {
            s.insertRows(1);
            s.typeText(QString::number(j));
            s.moveRight(Word::Character, 1);
            s.typeText(QStringLiteral("%1 (b)").arg(j));
            s.setAlignment(Word::AlignParagraphLeft);
            s.moveRight(Word::Character, 1);
            s.typeText(QString::number(j + 60));
            s.moveRight(Word::Character, 1);
            s.moveRight(Word::Character, 2);
        }
        // Typed after leaving the last row, this lands below the table as the document's third
        // paragraph.
        s.typeText(QStringLiteral("Средний балл"));
        // pageSetup gives the margins checked below: 1 cm top, bottom and right and 2.5 cm left.
        WordSteps::pageSetup(wordApp);
        WordSteps::saveAndClose(wordApp, b.workPath(), file);
        wordApp.quit();
        return true;
    });

    ASSERT_EQ(outcome, WordBuild::Completed) << build.error().toStdString();
    // Exactly one box, the completion box with OkOnly and the builder's title, shown with no build
    // office left running.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.last().text, QuestionDocuments::KeyTable.completionText);
    EXPECT_EQ(boxes.last().style, Msg::OkOnly);
    EXPECT_EQ(boxes.last().title, QuestionDocuments::KeyTable.completionTitle);
    EXPECT_EQ(boxes.officesAtBox, QList<qsizetype> {0}) << "the completion message comes after the office has ended";
    EXPECT_EQ(workPath, file);
    EXPECT_TRUE(buildOffices().isEmpty());

    // A Word 97 file: an OLE compound document that the office reads as such.
    EXPECT_TRUE(bytes(file).startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")));
    const ProbedDocument doc = probeDocument(SharedOffice::get(), file);
    EXPECT_EQ(doc.filter, QStringLiteral("MS Word 97"));
    // Body order is two paragraphs, the table and the paragraph below it; paragraphs holds those
    // three paragraphs, not the cells.
    EXPECT_EQ(doc.order, (QStringList {"P", "P", "T", "P"}));
    ASSERT_EQ(doc.paragraphs.size(), 3u);
    EXPECT_EQ(doc.paragraphs[2].text, QStringLiteral("Средний балл")) << "typed below the table";
    EXPECT_EQ(doc.paragraphs[0].text, QStringLiteral("Отчет о результатах тестирования"));
    EXPECT_TRUE(doc.paragraphs[0].centred);
    // Every character of the first two paragraphs is at 14 points; the 10 set before the table
    // does not reach back to them.
    EXPECT_EQ(doc.paragraphs[0].sizes, QList<double>(doc.paragraphs[0].text.size(), 14.0));
    EXPECT_EQ(doc.paragraphs[1].text, QStringLiteral("Студент  Иванов И.И."));
    EXPECT_FALSE(doc.paragraphs[1].centred);
    EXPECT_EQ(doc.paragraphs[1].sizes, QList<double>(doc.paragraphs[1].text.size(), 14.0));

    ASSERT_EQ(doc.tables.size(), 1u);
    const ProbedTable &table = doc.tables[0];
    EXPECT_EQ(
        table.cells,
        (QList<QStringList> {{"Вопрос", "Ответ", "№\nзачетной книжки"}, {"1", "1 (b)", "61"}, {"2", "2 (b)", "62"}}));
    for (const auto &row : table.sizes)
        EXPECT_EQ(row, (QList<double> {10, 10, 10}));
    // New rows take the centring of the row they were added under, as in
    // Word; the middle column was left-aligned cell by cell.
    EXPECT_EQ(table.centred, (QList<QList<bool>> {{true, true, true}, {true, false, true}, {true, false, true}}));

    // In 1/100 mm; the file keeps them in twentieths of a point, 2.5 cm coming back as 2499.
    EXPECT_NEAR(doc.topMargin, 1000, 1);
    EXPECT_NEAR(doc.bottomMargin, 1000, 1);
    EXPECT_NEAR(doc.leftMargin, 2500, 1);
    EXPECT_NEAR(doc.rightMargin, 1000, 1);
    EXPECT_TRUE(doc.printerMetrics);
    // Saving and closing leaves no lock file in the document's folder.
    EXPECT_TRUE(lockFiles(folder.path(QStringLiteral("Документы"))).isEmpty());
}

TEST_F(OfficeBuild, QuestionDocumentsAreCopiedWholeAtSize14AndLeftUnchanged)
{
    // The question files are copied into Физика/Раздел 1 in the scratch folder and probed from
    // their source for the paragraphs to expect.
    folder.write(QStringLiteral("Физика/Раздел 1/1.doc"), bytes(question(QStringLiteral("1.doc"))));
    folder.write(QStringLiteral("Физика/Раздел 1/2.doc"), bytes(question(QStringLiteral("2.doc"))));
    const ProbedDocument q1 = probeDocument(SharedOffice::get(), question(QStringLiteral("1.doc")));
    const ProbedDocument q2 = probeDocument(SharedOffice::get(), question(QStringLiteral("2.doc")));
    const QString file = folder.path(QStringLiteral("Документы/Билет_1_Физика_Раздел 1.doc"));

    int openAfterCopies = -1;
    WordBuild build(QuestionDocuments::Tickets, workPath);
    build.armFailure();
    const auto outcome = build.run([&](WordBuild &b) {
        WordApp &wordApp = b.wordApp();
        wordApp.documents().add();
        // The folder name comes with spaces around it; the copies below still find the files in
        // Физика/Раздел 1.
        const QString folderName = QStringLiteral(" Физика/Раздел 1 ");
        // A ticket's caption runs on into the question; a report's caption is
        // a line of its own.
        WordSteps::copyQuestion(wordApp, b.workPath(), WordSteps::questionPath(folderName, 2),
                                [](WordApp::Selection &s) { s.typeText(QStringLiteral("1. ")); });
        WordSteps::copyQuestion(wordApp, b.workPath(), WordSteps::questionPath(folderName, 1),
                                [](WordApp::Selection &s) {
                                    s.typeText(QStringLiteral("Вопрос 2(1)"));
                                    s.typeParagraph();
                                });
        // Documents open after both copies; 1 is the ticket alone.
        openAfterCopies = wordApp.documents().count();
        WordSteps::pageSetup(wordApp);
        WordSteps::saveAndClose(wordApp, b.workPath(), file);
        wordApp.quit();
        return true;
    });
    ASSERT_EQ(outcome, WordBuild::Completed) << build.error().toStdString();
    EXPECT_EQ(openAfterCopies, 1) << "each question document is closed after its copy";
    EXPECT_EQ(workPath, file);
    // The question files in the folder must be unchanged, byte for byte.
    EXPECT_EQ(bytes(folder.path(QStringLiteral("Физика/Раздел 1/1.doc"))), bytes(question(QStringLiteral("1.doc"))));
    EXPECT_EQ(bytes(folder.path(QStringLiteral("Физика/Раздел 1/2.doc"))), bytes(question(QStringLiteral("2.doc"))));

    // The document reads: question 2 run on from its caption, the caption
    // line of question 1 and question 1, each paragraph as in its question
    // document, everything at 14 points, and the paragraph that the last
    // copy ended.
    QStringList expected;
    // Question 2's paragraphs, the first with '1. ' run on before its text.
    for (size_t p = 0; p < q2.paragraphs.size(); ++p)
        expected << (p == 0 ? QStringLiteral("1. ") : QString()) + q2.paragraphs[p].text;
    expected << QStringLiteral("Вопрос 2(1)");
    for (const auto &p : q1.paragraphs)
        expected << p.text;
    // The empty paragraph that ends the document.
    expected << QString();
    const ProbedDocument ticket = probeDocument(SharedOffice::get(), file);
    QStringList texts;
    for (const auto &p : ticket.paragraphs) {
        texts << p.text;
        // Every character at 14 points.
        EXPECT_EQ(p.sizes, QList<double>(p.text.size(), 14.0)) << p.text.toStdString();
    }
    EXPECT_EQ(texts, expected);
    EXPECT_TRUE(buildOffices().isEmpty());
}

TEST_F(OfficeBuild, EachQuestionTakesTheSizeSetBeforeItsCaption)
{
    // The size is set before every caption; where it changes from one
    // question to the next, the caption and its question take the new one.
    const QList<double> sizes = {14, 14, 10, 10, 14};
    const ProbedDocument q1 = probeDocument(SharedOffice::get(), question(QStringLiteral("1.doc")));
    const QString file = folder.path(QStringLiteral("Документы/Билет_1_Физика.doc"));
    WordBuild build({}, workPath);
    const auto outcome = build.run([&](WordBuild &b) {
        WordApp &wordApp = b.wordApp();
        wordApp.documents().add();
        WordApp::Selection &s = wordApp.selection();
        for (int i = 0; i < sizes.size(); ++i) {
            // Moves to the end of the document before each size is set and each caption typed.
            s.endKey(Word::Story);
            s.setFontSize(sizes[i]);
            s.typeText(QString::number(i + 1) + QStringLiteral(". "));
            s.insertFile(question(QStringLiteral("1.doc")));
            s.typeParagraph();
        }
        WordSteps::saveAndClose(wordApp, b.workPath(), file);
        wordApp.quit();
        return true;
    });
    ASSERT_EQ(outcome, WordBuild::Completed) << build.error().toStdString();

    const ProbedDocument doc = probeDocument(SharedOffice::get(), file);
    const size_t perQuestion = q1.paragraphs.size();
    // With n paragraphs a question, five questions give 5n paragraphs and the empty one at the
    // end.
    ASSERT_EQ(doc.paragraphs.size(), perQuestion * size_t(sizes.size()) + 1);
    for (size_t p = 0; p + 1 < doc.paragraphs.size(); ++p) {
        // Paragraph p belongs to question p / n, and each question's first paragraph starts with
        // its number.
        const int i = static_cast<int>(p / perQuestion);
        const ProbedParagraph &paragraph = doc.paragraphs[p];
        if (p % perQuestion == 0) {
            EXPECT_TRUE(paragraph.text.startsWith(QString::number(i + 1) + QStringLiteral(". ")));
        }
        EXPECT_EQ(paragraph.sizes, QList<double>(paragraph.text.size(), sizes[i])) << paragraph.text.toStdString();
    }
}

// One save into a missing folder: the builder's texts, whether failure is armed, and whether the
// failure box is expected.
struct FailedSave
{
    WordBuild::Texts texts;
    bool armed;
    bool boxShown; // the failure message, with the critical icon
};

class SaveIntoMissingFolder : public OfficeBuild, public ::testing::WithParamInterface<FailedSave>
{
};

TEST_P(SaveIntoMissingFolder, FailsWithTheBuildersMessageAndLeavesNoOffice)
{
    const FailedSave c = GetParam();
    // Removes the Документы folder so the save has nowhere to go.
    ASSERT_TRUE(QDir(folder.path(QStringLiteral("Документы"))).removeRecursively());
    const QString file = folder.path(QStringLiteral("Документы/Ведомость_ИС-21_Физика.doc"));
    WordBuild build(c.texts, workPath);
    if (c.armed)
        build.armFailure();
    const auto outcome = build.run([&](WordBuild &b) {
        WordApp &wordApp = b.wordApp();
        wordApp.documents().add();
        wordApp.selection().typeText(QStringLiteral("Экзаменационная ведомость №"));
        WordSteps::pageSetup(wordApp);
        WordSteps::saveAndClose(wordApp, b.workPath(), file);
        wordApp.quit();
        return true;
    });

    EXPECT_EQ(outcome, WordBuild::Failed);
    EXPECT_FALSE(build.error().isEmpty());
    if (c.boxShown) {
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.last().text, c.texts.failureMessage);
        EXPECT_EQ(boxes.last().style, Msg::Critical);
        EXPECT_EQ(boxes.last().title, QStringLiteral("Ошибка"));
        EXPECT_EQ(boxes.officesAtBox, QList<qsizetype> {0});
    } else {
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
    EXPECT_EQ(workPath, file);
    EXPECT_FALSE(QFileInfo::exists(folder.path(QStringLiteral("Документы")))) << "the folder is never created";
    EXPECT_TRUE(buildOffices().isEmpty());
}

// Armed key table and grade sheet show the failure box; the unarmed grade sheet shows none, and so
// does the armed analysis report.
INSTANTIATE_TEST_SUITE_P(
    Builders, SaveIntoMissingFolder,
    ::testing::Values(FailedSave {QuestionDocuments::KeyTable, true, true},
                      FailedSave {ResultDocuments::GradeSheet, true, true},
                      FailedSave {ResultDocuments::GradeSheet, false, false},
                      FailedSave {ResultDocuments::AnalysisReport, true, false}));

TEST_F(OfficeBuild, StoppedBuildWritesNothingAndLeavesNoOffice)
{
    const QString file = folder.path(QStringLiteral("Документы/Ведомость_ИС-21_Физика.doc"));
    WordBuild build(ResultDocuments::GradeSheet, workPath);
    build.armFailure();
    const auto outcome = build.run([&](WordBuild &b) {
        b.wordApp().documents().add();
        b.wordApp().selection().typeText(QStringLiteral("Экзаменационная ведомость №"));
        return false; // the examiner said No
    });
    // A callback returning false makes the build Stopped: no box, no file and no office left.
    EXPECT_EQ(outcome, WordBuild::Stopped);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(buildOffices().isEmpty());
}

TEST_F(OfficeBuild, OfficeKilledMidBuildIsCleanedUpAndTheNextBuildSucceeds)
{
    const QString dir = folder.path(QStringLiteral("Документы"));
    const QString file = dir + QStringLiteral("/Ведомость_ИС-21_Физика.doc");
    // What an office killed while it had the sheet open leaves beside it.
    const QString staleLock = QStringLiteral(".~lock.Ведомость_ИС-21_Физика.doc#");
    // The stale lock is written before the build so the test can show it is left alone and not
    // taken for one of the build's own.
    folder.write(QStringLiteral("Документы/") + staleLock, ",Экзаменатор,host,13.12.2025 10:00,file:///nowhere;");

    qint64 killed = 0;
    WordBuild first(ResultDocuments::GradeSheet, workPath);
    first.armFailure();
    const auto firstOutcome = first.run([&](WordBuild &b) {
        WordApp &wordApp = b.wordApp();
        wordApp.documents().add();
        wordApp.selection().typeText(QStringLiteral("Экзаменационная ведомость №"));
        // The office is killed with SIGKILL while its document is open, so the steps after it
        // fail.
        killed = wordApp.processId();
        ::kill(static_cast<pid_t>(killed), SIGKILL);
        wordApp.selection().typeParagraph();
        WordSteps::saveAndClose(wordApp, b.workPath(), file);
        return true;
    });
    // The build fails with one failure box, no office running, no file and no memory folder.
    EXPECT_EQ(firstOutcome, WordBuild::Failed);
    EXPECT_NE(killed, 0);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.last().text, ResultDocuments::GradeSheet.failureMessage);
    EXPECT_TRUE(buildOffices().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(memoryFolders().isEmpty()) << "a failed save keeps nothing in memory";

    // Boxes are cleared so that last() is the second build's box.
    boxes.clear();
    WordBuild second(ResultDocuments::GradeSheet, workPath);
    second.armFailure();
    const auto secondOutcome = second.run([&](WordBuild &b) {
        WordApp &wordApp = b.wordApp();
        wordApp.documents().add();
        wordApp.selection().typeText(QStringLiteral("Экзаменационная ведомость №"));
        WordSteps::pageSetup(wordApp);
        WordSteps::saveAndClose(wordApp, b.workPath(), file);
        wordApp.quit();
        return true;
    });
    ASSERT_EQ(secondOutcome, WordBuild::Completed) << second.error().toStdString();
    EXPECT_EQ(boxes.last().text, ResultDocuments::GradeSheet.completionText);
    EXPECT_EQ(probeDocument(SharedOffice::get(), file).paragraphs.at(0).text,
              QStringLiteral("Экзаменационная ведомость №"));
    // Only the stale lock remains: the second office left none of its own.
    EXPECT_EQ(lockFiles(dir), QStringList {staleLock}) << "no office of ours leaves a lock file";
    EXPECT_TRUE(buildOffices().isEmpty());
    EXPECT_TRUE(memoryFolders().isEmpty());
    // The folder holds the stale lock and the sheet only, with no temporary file beside the sheet.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), (QStringList {staleLock, QFileInfo(file).fileName()}))
        << "the sheet is written whole under its name, with nothing beside it";
}

TEST_F(OfficeBuild, PrintOutSendsTheOpenedSheetToAFile)
{
    const QString sheet = folder.path(QStringLiteral("Документы/Ведомость_ИС-21_Физика.doc"));
    // The sheet is a copy of question 1.doc under the grade sheet's name.
    folder.write(QStringLiteral("Документы/Ведомость_ИС-21_Физика.doc"), bytes(question(QStringLiteral("1.doc"))));
    const QString printed = folder.path(QStringLiteral("Temp/print.out"));
    WordBuild print(ResultDocuments::GradeSheetPrint, workPath);
    const auto outcome = print.run([&](WordBuild &b) {
        WordApp &wordApp = b.wordApp();
        // workPath is set from inside the callback to the sheet that is opened.
        b.workPath() = sheet;
        wordApp.documents().open(b.workPath());
        // printOut is given a file, so the job is written to Temp/print.out.
        wordApp.activeDocument().printOut(printed);
        wordApp.activeDocument().close();
        wordApp.quit();
        return true;
    });
    ASSERT_EQ(outcome, WordBuild::Completed) << print.error().toStdString();
    EXPECT_TRUE(boxes.shown().isEmpty());
    const QByteArray job = bytes(printed);
    // The job starts as PostScript or PDF and is over 1000 bytes; the sheet itself is left
    // unchanged.
    EXPECT_TRUE(job.startsWith("%!PS") || job.startsWith("%PDF")) << job.left(16).toStdString();
    EXPECT_GT(job.size(), 1000);
    EXPECT_EQ(bytes(sheet), bytes(question(QStringLiteral("1.doc"))));
    EXPECT_TRUE(buildOffices().isEmpty());
}

// ---- the document view

TEST(DocumentViewTest, ShowsTheDocumentsPagesScrollsAndClears)
{
    DocumentView view;
    view.resize(600, 400);
    view.show();
    QString error;
    // createLink shows the document in the view and fills error when it cannot.
    ASSERT_TRUE(view.createLink(question(QStringLiteral("three-pages.doc")), &error)) << error.toStdString();
    EXPECT_EQ(view.pageCount(), 3);
    EXPECT_EQ(view.linkedPath(), question(QStringLiteral("three-pages.doc")));
    EXPECT_GT(inkPixels(view.grab().toImage()), 200) << "the first page's text is on show";
    QScrollBar *bar = view.verticalScrollBar();
    EXPECT_GT(bar->maximum(), 2 * 1000) << "three A4 pages are taller than the view";
    bar->setValue(bar->maximum());
    EXPECT_EQ(bar->value(), bar->maximum());

    // clear empties the view, forgets the linked path and drops the scroll range to 0.
    view.clear();
    EXPECT_TRUE(view.isEmpty());
    EXPECT_TRUE(view.linkedPath().isEmpty());
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
}

// fileOnDisk is written under Физика, n is the question number looked up, expected is what
// previewQuestionLater returns, and linked is the file the view should end on.
struct Lookup
{
    const char *fileOnDisk; // "" for none
    int n;
    QuestionPreview expected;
    const char *linked; // the file shown, relative to the folder
};

class QuestionLookup : public ::testing::TestWithParam<Lookup>
{
};

TEST_P(QuestionLookup, AcceptsOnlyDotDocAndDotDOC)
{
    const Lookup c = GetParam();
    ScratchFolder folder;
    // With an empty fileOnDisk nothing is written, so the lookup finds no file.
    if (*c.fileOnDisk)
        folder.write(QStringLiteral("Физика/") + QString::fromUtf8(c.fileOnDisk),
                     bytes(question(QStringLiteral("1.doc"))));
    DocumentView view;
    const QString before = question(QStringLiteral("2.doc"));
    // The view starts on 2.doc, so a Missing lookup can be seen to leave it there.
    ASSERT_TRUE(view.createLink(before));

    QString workPath;
    QSignalSpy ended(&view, &DocumentView::linkEnded);
    // previewQuestionLater returns at once: Preparing when a file was found and the view will show
    // it, ending with linkEnded, Missing otherwise.
    EXPECT_EQ(previewQuestionLater(view, workPath, QStringLiteral(" Физика "), c.n), c.expected);
    if (c.expected == QuestionPreview::Preparing) {
        // Waits up to two minutes; linkEnded carries success and then an error text.
        ASSERT_TRUE(ended.wait(120000)) << "the preview never ended";
        EXPECT_TRUE(ended.first().at(0).toBool()) << ended.first().at(1).toString().toStdString();
        EXPECT_EQ(workPath, folder.path(QStringLiteral("Физика/") + QString::fromUtf8(c.linked)));
        EXPECT_EQ(view.linkedPath(), workPath);
        EXPECT_EQ(view.pageCount(), 1);
    } else {
        // A missing question still sets workPath, to Физика/n.doc with the lower-case extension.
        EXPECT_EQ(workPath, folder.path(QStringLiteral("Физика/%1.doc").arg(c.n)));
        EXPECT_EQ(view.linkedPath(), before) << "a missing question leaves the view to the window";
    }
}

// n.doc and n.DOC are found; n.Doc, in mixed case, counts as missing, as does no file at all.
INSTANTIATE_TEST_SUITE_P(Files, QuestionLookup,
                         ::testing::Values(Lookup {"1.doc", 1, QuestionPreview::Preparing, "1.doc"},
                                           Lookup {"7.DOC", 7, QuestionPreview::Preparing, "7.DOC"},
                                           Lookup {"7.Doc", 7, QuestionPreview::Missing, ""},
                                           Lookup {"", 7, QuestionPreview::Missing, ""}));

TEST(DocumentViewTest, DocumentThatCannotBeShownEmptiesTheViewWithoutHanging)
{
    DocumentView view;
    QString error;
    ASSERT_TRUE(view.createLink(question(QStringLiteral("1.doc"))));
    // A missing file fails createLink with a reason and leaves the view empty, not on the earlier
    // document.
    EXPECT_FALSE(view.createLink(question(QStringLiteral("missing.doc")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(view.isEmpty());

    // An office that stops answering is given up after the time limit.
    const qint64 stuck = SharedOffice::get().processId();
    // SIGSTOP freezes the shared office without ending it, so it stops answering.
    ASSERT_EQ(::kill(static_cast<pid_t>(stuck), SIGSTOP), 0);
    view.setTimeLimit(1000);
    QElapsedTimer clock;
    clock.start();
    // With a 1000 ms limit the call fails well inside 8 seconds, and the stuck office is no longer
    // among the office's child processes.
    EXPECT_FALSE(view.createLink(question(QStringLiteral("1.doc")), &error));
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(view.isEmpty());
    EXPECT_FALSE(officeChildren().contains(stuck)) << "the stuck office is gone";

    // A longer limit lets the next call succeed, with the document's one page shown.
    view.setTimeLimit(20000);
    EXPECT_TRUE(view.createLink(question(QStringLiteral("1.doc")), &error)) << error.toStdString();
    EXPECT_EQ(view.pageCount(), 1);
}

} // namespace

// A program started without a UTF-8 locale (a bare service account, a
// minimal machine), or with one that is named but not installed, still has
// its office reach Cyrillic names.
class OfficeLocale : public ::testing::TestWithParam<const char *>
{
};

TEST_P(OfficeLocale, CyrillicNamesAreReachedWhateverTheProgramsLocale)
{
    ScratchFolder folder;
    folder.write(QStringLiteral("Документы/вопрос.doc"), bytes(question(QStringLiteral("1.doc"))));
    // The three locale variables are saved, noting which were set, and unset, so only the
    // parameter's setting is in force.
    const char *names[] = {"LANG", "LC_ALL", "LC_CTYPE"};
    QByteArray saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        had[i] = qEnvironmentVariableIsSet(names[i]);
        saved[i] = qgetenv(names[i]);
        qunsetenv(names[i]);
    }
    const QByteArray setting = GetParam();
    // The parameter reads NAME=value and is split at its first '='.
    qputenv(setting.left(setting.indexOf('=')).constData(), setting.mid(setting.indexOf('=') + 1));
    QString why;
    // An office failure comes as OfficeError; its text is kept to be reported after the
    // environment is restored.
    try {
        Office office;
        office.exportPdf(folder.path(QStringLiteral("Документы/вопрос.doc")),
                         folder.path(QStringLiteral("Документы/вопрос.pdf")));
    } catch (const OfficeError &e) {
        why = e.text();
    }
    // Each variable is put back as it was, set again or left unset.
    for (int i = 0; i < 3; ++i) {
        if (had[i])
            qputenv(names[i], saved[i]);
        else
            qunsetenv(names[i]);
    }
    EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    EXPECT_TRUE(folder.read(QStringLiteral("Документы/вопрос.pdf")).startsWith("%PDF"));
}

// "xx_XX" is installed on no computer.
INSTANTIATE_TEST_SUITE_P(Settings, OfficeLocale, ::testing::Values("LANG=C", "LC_ALL=xx_XX.UTF-8"));

// A call the office is still working on is not cut off at its limit (a
// large document is written for minutes), and what it writes is whole;
// unless its user made the limit strict: then the call ends at it.
TEST(OfficeLimit, ACallPastItsLimitWhileTheOfficeWorksCompletesUnlessTheLimitIsStrict)
{
    ScratchFolder folder;
    const QString document = folder.path(QStringLiteral("Длинный.doc"));
    {
        QString workPath;
        // A 150-page document, each page its own line repeated forty times and a page break, long
        // enough for the export to run past a 50 ms limit.
        WordApp wordApp;
        wordApp.documents().add();
        WordApp::Selection &s = wordApp.selection();
        for (int page = 1; page <= 150; ++page) {
            s.typeText(QStringLiteral("Страница %1. ").arg(page).repeated(40));
            s.insertPageBreak();
        }
        WordSteps::saveAndClose(wordApp, workPath, document);
    }
    struct Case
    {
        bool strict;
        QString why;
    };
    // Not strict: no error, a whole PDF ending in %%EOF, and the office still running; strict: the
    // timeout message, no whole PDF, and the office stopped.
    const QList<Case> cases = {{false, QString()}, {true, QStringLiteral("LibreOffice не ответил вовремя и был остановлен")}};
    for (const Case &c : cases) {
        const QString pdf = folder.path(QStringLiteral("Длинный.pdf"));
        // The PDF of the previous case is removed so each case is judged by its own output.
        QFile::remove(pdf);
        Office office;
        office.setTimeLimit(50);
        office.setStrictLimit(c.strict);
        QString why;
        try {
            office.exportPdf(document, pdf);
        } catch (const OfficeError &e) {
            why = e.text();
        }
        EXPECT_EQ(why, c.why) << c.strict;
        EXPECT_EQ(folder.read(QStringLiteral("Длинный.pdf")).trimmed().endsWith("%%EOF"), !c.strict) << c.strict;
        EXPECT_EQ(office.isRunning(), !c.strict) << c.strict;
    }
}

namespace {

// The processors a thread may run on; 0 names the calling thread, and a failed query gives an
// empty set.
std::set<int> processorsOf(pid_t thread)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::set<int> cpus;
    if (::sched_getaffinity(thread, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                cpus.insert(cpu);
    return cpus;
}

// The processors of every thread of a process, one set a thread.
std::set<std::set<int>> processorsOfThreads(qint64 pid)
{
    // A set of sets, so threads with the same processors count once: one entry means every thread
    // shares the same processors.
    std::set<std::set<int>> all;
    const QStringList threads
        = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &thread : threads) {
        // A thread that ended after it was listed has no processors to tell.
        const std::set<int> cpus = processorsOf(static_cast<pid_t>(thread.toLongLong()));
        if (!cpus.empty())
            all.insert(cpus);
    }
    return all;
}

} // namespace

TEST(OfficeProcessors, EachOfficeWorksOnAProcessorOfItsOwnAndTheCallerIsLeftFree)
{
    // The caller's processors before any office starts, to compare with after.
    const std::set<int> mine = processorsOf(0);
    if (mine.size() < 2)
        GTEST_SKIP() << "one processor: nothing to share";
    WordApp first;
    WordApp second;
    // A document is added in each so both offices are running and answering before their threads
    // are read.
    first.documents().add();
    second.documents().add();
    // Every thread of an office, those it made since it started too, is on
    // the one processor, and the two offices are on different ones.
    const auto firstThreads = processorsOfThreads(first.processId());
    const auto secondThreads = processorsOfThreads(second.processId());
    // One set per office, of one processor, and the two processors differ.
    ASSERT_EQ(firstThreads.size(), 1u);
    ASSERT_EQ(secondThreads.size(), 1u);
    EXPECT_EQ(firstThreads.begin()->size(), 1u);
    EXPECT_EQ(secondThreads.begin()->size(), 1u);
    EXPECT_NE(*firstThreads.begin(), *secondThreads.begin());
    // The thread that started them and called them may run anywhere again,
    // and so may a thread it starts now.
    EXPECT_EQ(processorsOf(0), mine);
    std::set<int> ofNewThread;
    // A thread started now takes the caller's processors, which must be all of them again.
    std::thread([&] { ofNewThread = processorsOf(0); }).join();
    EXPECT_EQ(ofNewThread, mine);
}
