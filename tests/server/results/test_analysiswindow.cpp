// The detailed analysis window on a scratch work folder with a real office:
// a student's row spread over the answer grid (letters and blanks), the
// question preview and its enlargement, and the report read back from the
// saved file: of the chosen student with his answers, the questions in the
// order asked with their own text; a failed report leaves the window usable
// and no office running.
#include "server/results/analysiswindow.h"

#include "platform/gui/flexgrid.h"
#include "platform/office/documentview.h"
#include "tests/platform/officeprobe.h"
#include "tests/server/catalogue/windowtest.h"
#include "tests/support/catalogue.h"
#include "tests/support/guidrivers.h"
#include "tests/support/officework.h"
#include "platform/gui/hintline.h"

#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

// Seeds an exam with four questions and stores one result each for the first two seeded students;
// each test builds the window through open(), and the fixture owns it until TearDown.
class AnalysisWindowTest : public CatalogueWindowTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, since seeding writes into its context.db and folder.
        CatalogueWindowTest::SetUp();
        SeedOptions o;
        // Four questions match the four answers of each stored result, so a loaded student's grid
        // has five columns: one label column plus one per question.
        o.questions = 4;
        seeded = seedExam(context.db, folder, o);
        // Ivanov: 3 E (right), 7 A (right), 1 not answered, 12 B (key C).
        ivanovResult = result(seeded.studentIds[0], {5, 1, 0, 2}, {3, 7, 1, 12}, 2, 50);
        // Petrova: 2 A (right), 9 B (key E), 4 B (right), 11 E (key A).
        petrovaResult = result(seeded.studentIds[1], {1, 2, 2, 5}, {2, 9, 4, 11}, 2, 50);
    }
    void TearDown() override
    {
        // The window is destroyed before the base tear-down so that it does not outlive the
        // context it was built from.
        window.reset();
        CatalogueWindowTest::TearDown();
    }

    // Inserts one "ocenki" row with a fixed grade, date and time, and returns its id, which tests
    // compare with loadedAnalysis().resultId. Answers are stored as numbers that the grid shows as
    // letters: for Ivanov, {5, 1, 0, 2} shows as E, A, a blank and B.
    qint64 result(qint64 student, std::initializer_list<int> answers, std::initializer_list<int> questions, int right,
                  int percent)
    {
        return insert(QStringLiteral("ocenki"), {{QStringLiteral("student"), student},
                                                 {QStringLiteral("ekzamen"), seeded.examId},
                                                 {QStringLiteral("ocenka"), 2},
                                                 {QStringLiteral("tipoc"), 2},
                                                 {QStringLiteral("kolpravotv"), right},
                                                 {QStringLiteral("procpravotv"), percent},
                                                 {QStringLiteral("datetest"), QStringLiteral("2026-01-12")},
                                                 {QStringLiteral("timetest"), QStringLiteral("10:15:00")},
                                                 {QStringLiteral("otvety"), storedList(answers)},
                                                 {QStringLiteral("zadvop"), storedList(questions)}});
    }

    AnalysisWindow *open()
    {
        // Assigning the pointer replaces any earlier window; the raw pointer returned stays owned
        // by the fixture.
        window = std::make_unique<AnalysisWindow>(context);
        window->showModeless();
        return window.get();
    }

    // The group and the exam chosen: the results list shows Ivanov and Petrova.
    void chooseGroupAndExam()
    {
        // Row 0 is the header, so row 1 is the first group and the first exam. The three rows
        // expected below are the header, Ivanov and Petrova. A failed ASSERT here leaves only this
        // helper, not the calling test.
        clickRow(window->groupList, 1);
        clickRow(window->examList, 1);
        ASSERT_EQ(window->resultList->rows(), 3);
    }

    // Rows 1 to 3 of the answer grid's question columns.
    QList<QStringList> answerCells() const
    {
        // Column 0 holds the row labels (row 2 is "Ответ студента"), so reading starts at column
        // 1. Rows 1 to 3 hold the question numbers, the student's letters and the right letters;
        // for Ivanov that is {3,7,1,12}, {E,A, ,B}, {E,A,C,C}.
        QList<QStringList> out;
        for (int r = 1; r < 4; ++r) {
            QStringList row;
            for (int c = 1; c < window->answerGrid->cols(); ++c)
                row << window->answerGrid->textMatrix(r, c);
            out << row;
        }
        return out;
    }

    bool listsEnabled() const
    {
        // Checked after a report finishes, to see that every list and the grid are enabled again.
        return window->groupList->isEnabled() && window->examList->isEnabled() && window->resultList->isEnabled()
            && window->answerGrid->isEnabled();
    }

    QString reportFile(const QString &student) const
    {
        // For Петрова А.С. this gives "Документы/Отчет о результатах теста_Петрова
        // А.С._ИС-21_Физика, зачёт.doc" inside the work folder.
        return folder.path(QStringLiteral("Документы/Отчет о результатах теста_") + student
                           + QStringLiteral("_ИС-21_Физика, зачёт.doc"));
    }

    SeededExam seeded;
    qint64 ivanovResult = 0;
    qint64 petrovaResult = 0;
    std::unique_ptr<AnalysisWindow> window;
};

TEST_F(AnalysisWindowTest, AStudentsRowShowsHisQuestionsHisLettersAndTheRightOnes)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Детальный анализ результатов тестирования"));
    EXPECT_EQ(window->answerGrid->cols(), 1);

    // With nothing chosen, the report still runs through the office job and ends in a warning that
    // no grades were found.
    clickButton(window->reportButton);

    ASSERT_TRUE(waitForOfficeWork(window->officeJob()));
    expectBox({QStringLiteral("Не найдены оценки для выбранной группы и экзамена"), Msg::Exclamation,
               QStringLiteral("Предупреждение")});
    chooseGroupAndExam();
    EXPECT_EQ(window->resultList->textMatrix(1, 3), QStringLiteral("Иванов И.И."));
    clickButton(window->reportButton);
    ASSERT_TRUE(waitForOfficeWork(window->officeJob()));
    // The group and exam are chosen now, but no student row is, so the report asks for a student.
    expectBox({QStringLiteral("Выберите студента!"), Msg::Exclamation, QStringLiteral("Предупреждение")});

    // A click on a student row loads that result at once, before any report.
    clickRow(window->resultList, 2, 3);
    EXPECT_EQ(window->loadedAnalysis().resultId, petrovaResult);
    clickRow(window->resultList, 1, 3);
    EXPECT_EQ(window->answerGrid->cols(), 5);
    EXPECT_EQ(window->answerGrid->textMatrix(0, 3), QStringLiteral("3"));
    EXPECT_EQ(window->answerGrid->textMatrix(2, 0), QStringLiteral("Ответ студента"));
    // Ivanov's unanswered question 1 shows a blank in the student's row but still shows its key C
    // in the right-answer row.
    EXPECT_EQ(answerCells(), (QList<QStringList>{{"3", "7", "1", "12"}, {"E", "A", " ", "B"}, {"E", "A", "C", "C"}}));
    // The two warnings are the only boxes; loading the rows showed none.
    EXPECT_EQ(msgs.shown().size(), 2);
}

TEST_F(AnalysisWindowTest, AKeyFileThatCannotBeReadShowsNoRightAnswerOfAnotherStudent)
{
    open();
    chooseGroupAndExam();
    clickRow(window->resultList, 1, 3);
    ASSERT_EQ(answerCells()[2], (QStringList{"E", "A", "C", "C"}));
    // With the key file gone, the next load cannot read keys.
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("Вопросы/Физика/quest.tst"))));

    clickRow(window->resultList, 2, 3);
    expectBox({QStringLiteral("Не могу найти или открыть файл с ключами"), Msg::Critical, QStringLiteral("Ошибка")});
    // The key row is cleared rather than keeping Ivanov's C's, while Petrova's own numbers and
    // letters still show.
    EXPECT_EQ(answerCells(), (QList<QStringList>{{"2", "9", "4", "11"}, {"A", "B", "B", "E"}, {"", "", "", ""}}));
    EXPECT_FALSE(folder.exists(QStringLiteral("Вопросы/Физика/quest.tst")));

    // Nor is a report written without them.
    msgs.clear();
    clickButton(window->reportButton);
    ASSERT_TRUE(waitForOfficeWork(window->officeJob()));
    expectBoxes({{QStringLiteral("Не могу найти или открыть файл с ключами"), Msg::Critical, QStringLiteral("Ошибка")}});
    EXPECT_FALSE(QFile::exists(reportFile(QStringLiteral("Петрова А.С."))));
}

TEST_F(AnalysisWindowTest, TheReportIsOfTheChosenStudentWithHisAnswersAndTheQuestionsOwnText)
{
    open();
    chooseGroupAndExam();
    clickRow(window->resultList, 1, 3); // Ivanov loaded...
    // The Down key only moves the selection; Ivanov stays the loaded student.
    QTest::keyClick(window->resultList, Qt::Key_Down); // ...Petrova chosen
    ASSERT_EQ(window->resultList->rowSel(), 2);

    clickButton(window->reportButton);

    ASSERT_TRUE(waitForOfficeWork(window->officeJob()));
    expectBoxes({{QStringLiteral("Создание отчета завершено!"), Msg::OkOnly, QStringLiteral("Генератор отчета")}});
    // The report follows the selected row: it loaded Petrova's result before writing, so her id is
    // now the loaded one.
    EXPECT_EQ(window->loadedAnalysis().resultId, petrovaResult);
    EXPECT_TRUE(listsEnabled());
    EXPECT_EQ(window->progressBar->value(), 0);
    // No office instance is left running after the job.
    EXPECT_TRUE(buildOffices().isEmpty());
    EXPECT_FALSE(QFile::exists(reportFile(QStringLiteral("Иванов И.И."))));

    const ProbedDocument report = probeDocument(probeOffice(), reportFile(QStringLiteral("Петрова А.С.")));
    QStringList texts;
    for (const auto &p : report.paragraphs)
        texts << p.text;
    QStringList expected = {QStringLiteral("Отчет о результатах тестирования"),
                            QString(),
                            QString(),
                            QStringLiteral("Физика, зачёт"),
                            QStringLiteral("Студент  Петрова А.С.         Группа ИС-21"),
                            QStringLiteral("Вопросов в тесте:  4   Правильных ответов:  2 - 50%"),
                            QString()};
    // Questions come in the order asked, from her stored {2, 9, 4, 11}, and her answers {1, 2, 2,
    // 5} read as A, B, B, E, each paired with the key letter.
    const QList<std::pair<int, QString>> asked = {{2, "A     Правильный вариант - A"},
                                                  {9, "B     Правильный вариант - E"},
                                                  {4, "B     Правильный вариант - B"},
                                                  {11, "E     Правильный вариант - A"}};
    for (int i = 0; i < asked.size(); ++i) {
        const auto &[q, letters] = asked[i];
        // For i = 0 this gives "Вопрос 1(2)      Ответ студента - A     Правильный вариант - A".
        // Then come the question document's own paragraphs, in its own text.
        expected << QStringLiteral("Вопрос %1(%2)      Ответ студента - ").arg(i + 1).arg(q) + letters;
        for (const auto &p : probeDocument(probeOffice(), questionDocument(q)).paragraphs)
            expected << p.text;
    }
    expected << QString();
    EXPECT_EQ(texts, expected);
    EXPECT_TRUE(report.paragraphs[0].centred);
    EXPECT_FALSE(report.paragraphs[4].centred);
    // Every character of the student line is 14 point.
    EXPECT_EQ(report.paragraphs[4].sizes, QList<double>(texts[4].size(), 14.0));
}

// A report that cannot be written: the folder it goes to, or a question
// document it copies, is gone.
class FailedReport : public AnalysisWindowTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(FailedReport, LeavesTheListsEnabledTheBarAtZeroAndNoOffice)
{
    const QString removed = folder.path(QString::fromUtf8(GetParam()));
    // A directory parameter is removed with its contents; a file parameter is removed alone.
    ASSERT_TRUE(QFileInfo(removed).isDir() ? QDir(removed).removeRecursively() : QFile::remove(removed));
    open();
    chooseGroupAndExam();
    clickRow(window->resultList, 1, 3);
    clickButton(window->reportButton);
    ASSERT_TRUE(waitForOfficeWork(window->officeJob()));
    // The failure is the only box, and it gives a reason after the fixed prefix.
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_TRUE(msgs.last().text.startsWith(QStringLiteral("Не удалось создать отчет.\r\nПричина: ")))
        << msgs.last().text.toStdString();
    EXPECT_EQ(msgs.last().style, Msg::Critical);
    EXPECT_EQ(msgs.last().title, QStringLiteral("Ошибка"));
    EXPECT_TRUE(listsEnabled());
    EXPECT_EQ(window->progressBar->value(), 0);
    EXPECT_TRUE(buildOffices().isEmpty());
    // Ivanov's report file is not left behind.
    EXPECT_FALSE(QFile::exists(reportFile(QStringLiteral("Иванов И.И."))));
}

// Either the whole output folder is gone, or the document of question 7, Ivanov's second question,
// is gone.
INSTANTIATE_TEST_SUITE_P(AnalysisWindow, FailedReport, ::testing::Values("Документы", "Вопросы/Физика/7.doc"));

TEST_F(AnalysisWindowTest, AQuestionColumnPreviewsItsDocumentWhichADoubleClickEnlargesAndRestores)
{
    open();
    // Before any student row, a click on the grid does nothing.
    clickRow(window->answerGrid, 1, 0);
    ASSERT_TRUE(waitForPreview(window->questionView));
    EXPECT_TRUE(window->questionView->isEmpty());
    chooseGroupAndExam();
    clickRow(window->resultList, 1, 3);
    const QRect normal = window->questionView->geometry();

    // Column 2 is Ivanov's second question, number 7, so the preview links 7.doc.
    clickRow(window->answerGrid, 1, 2);

    ASSERT_TRUE(waitForPreview(window->questionView));
    ASSERT_TRUE(msgs.shown().isEmpty()) << msgs.last().text.toStdString();
    EXPECT_EQ(window->questionView->linkedPath(), folder.path(QStringLiteral("Вопросы/Физика/7.doc")));
    EXPECT_FALSE(window->questionView->isEmpty());

    // Enlarging hides the result list and the report button but keeps help visible, and it makes
    // the preview taller.
    QTest::mouseDClick(window->questionView->viewport(), Qt::LeftButton);
    EXPECT_TRUE(window->previewEnlarged());
    EXPECT_FALSE(window->resultList->isVisible());
    EXPECT_FALSE(window->reportButton->isVisible());
    EXPECT_TRUE(window->helpButton->isVisible());
    EXPECT_GT(window->questionView->height(), normal.height());
    QTest::mouseDClick(window->questionView->viewport(), Qt::LeftButton);
    EXPECT_FALSE(window->previewEnlarged());
    EXPECT_TRUE(window->resultList->isVisible());
    // A second double click restores the exact geometry from before.
    EXPECT_EQ(window->questionView->geometry(), normal);

    // A missing document is told, and the preview keeps what it showed.
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("Вопросы/Физика/12.doc"))));
    // Column 4 is question 12, whose document was just removed.
    clickRow(window->answerGrid, 1, 4);
    ASSERT_TRUE(waitForPreview(window->questionView));
    expectBox({QStringLiteral("Не могу найти файл"), Msg::Exclamation, QStringLiteral("Ошибка")});
    EXPECT_EQ(window->questionView->linkedPath(), folder.path(QStringLiteral("Вопросы/Физика/7.doc")));
}

} // namespace

TEST_F(AnalysisWindowTest, TheReportHintNamesTheWorkFoldersDocuments)
{
    open();
    // The hint ends with the native-separator path of the work folder's "Документы" folder.
    EXPECT_TRUE(window->hints->hint(window->reportButton)
                    .endsWith(QStringLiteral("Готовый отчет можно открыть в папке ")
                              + QDir::toNativeSeparators(folder.path(QStringLiteral("Документы")))));
}
