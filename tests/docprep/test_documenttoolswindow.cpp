/*
 * GUI tests for the document tools window and its startup. Each test copies question documents
 * into a scratch folder, queues answers for the file picker and message boxes, clicks a window
 * button and checks the boxes shown, the files written, the offices running at each box, and the
 * state of buttons, progress and document view. Split, merge and page-break removal run while the
 * event loop keeps turning, so tests wait for the operationEnded signal. The last test checks that
 * the splash stays up until a key is pressed and that the main window shows after it.
 */
#include "docprep/documenttoolswindow.h"
#include "docprep/startup.h"
#include "platform/gui/filepicker.h"
#include "platform/gui/messageservice.h"
#include "platform/gui/percentbar.h"
#include "platform/gui/splashwindow.h"
#include "platform/office/documentview.h"
#include "tests/platform/officeprobe.h"
#include "tests/support/guidrivers.h"
#include "tests/support/scratchfolder.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Resolves a name under tests/data/questions; tests copy from there, so the data files themselves
// are never written to.
QString question(const QString &name)
{
    return sourcePath(QStringLiteral("tests/data/questions/") + name);
}

// Counts, with each box, the offices running at that moment.
class Boxes : public ScriptedMessages
{
public:
    // The office count is taken before delegating, so a box shown while an office still runs
    // records a nonzero value; the base class still supplies the scripted answer and records the
    // box in shown().
    int box(const QString &text, Msg::Style style, const QString &title) override
    {
        officesAtBox << officeChildren().size();
        return ScriptedMessages::box(text, style, title);
    }
    // One entry per box that passes through box(), in order. Input prompts are counted in shown()
    // but not here, as the merge test's two boxes and single entry show.
    QList<qsizetype> officesAtBox;
};

// The window is shown modeless in the constructor, so each test can click its buttons at once. The
// scripted boxes and picker are declared before it, so they are built first.
class ToolsWindow : public ::testing::Test
{
protected:
    ToolsWindow() { window.showModeless(); }

    // EXPECT rather than ASSERT: a failed copy is reported, but the target path is still returned
    // and the test goes on.
    QString put(const QString &source, const QString &name)
    {
        const QString target = folder.path(name);
        EXPECT_TRUE(QFile::copy(question(source), target));
        return target;
    }
    // Waits for the operation's end (its office ended, its last box shown).
    bool ended(QSignalSpy &spy) { return !spy.isEmpty() || spy.wait(120000); }

    ScratchFolder folder;
    Boxes boxes;
    ScriptedFilePicker picker;
    DocumentToolsWindow window;
};

// With only 1.doc and 3.doc present and 3 typed, the first missing question is number 2. The error
// box must come while no office runs, which proves the check happens before the office starts.
TEST_F(ToolsWindow, MergeOfAFolderWithoutTwoDocStopsBeforeTheOfficeStarts)
{
    put(QStringLiteral("1.doc"), QStringLiteral("1.doc"));
    put(QStringLiteral("3.doc"), QStringLiteral("3.doc"));
    picker.answer(folder.path(QStringLiteral("1.doc")));
    boxes.answerInput(QStringLiteral("3"));
    clickButton(window.mergeButton);

    ASSERT_EQ(picker.shown().size(), 1);
    EXPECT_EQ(picker.shown()[0].title, QStringLiteral("Откройте папку с файлами и выделите документ _1.doc_"));
    // After the "|" the filter lists only 1.doc and 1.rtf, so the picker offers just the first
    // question of a set.
    EXPECT_EQ(picker.shown()[0].filter, QStringLiteral("Документы Word (*.doc;*.rtf)|1.doc;1.rtf"));
    EXPECT_EQ(picker.shown()[0].folder, folder.root());
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Введите количество вопросов-файлов, которые необходимо объединить:"));
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Подготовка к объединению"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("Отсутствует файл № 2\r\nПроверьте наличие этого файла, создайте или "
                                                 "перепишите его в папку,\r\nзатем повторите процедуру."));
    EXPECT_EQ(boxes.last().style, Msg::Exclamation);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Ошибка"));
    EXPECT_EQ(boxes.officesAtBox, (QList<qsizetype> {0}));
    EXPECT_FALSE(window.operationRunning());
    EXPECT_FALSE(folder.exists(QStringLiteral("Тесты_3.doc")));

    // A cancelled dialog ends the next operation, although a file was
    // picked before.
    clickButton(window.mergeButton);
    // The picker is shown a second time, but the box count stays at 2: with no file answer left,
    // the operation ends before it asks for a count.
    EXPECT_EQ(picker.shown().size(), 2);
    EXPECT_EQ(boxes.shown().size(), 2);
}

// Five questions are asked for, but the document has three pages, so exactly 1.doc to 3.doc are
// written and the final box reports 3.
TEST_F(ToolsWindow, SplitShowsEachFileWrittenAndSaysHowManyWhenThePagesRunOut)
{
    put(QStringLiteral("three-pages.doc"), QStringLiteral("Вопросы.doc"));
    picker.answer(folder.path(QStringLiteral("Вопросы.doc")));
    boxes.answerInput(QStringLiteral("5"));
    QSignalSpy end(&window, &DocumentToolsWindow::operationEnded);
    clickButton(window.splitButton);

    ASSERT_TRUE(window.operationRunning());
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("В файле каждый вопрос должен быть на отдельной странице. Продолжить?"));
    EXPECT_EQ(boxes.shown()[0].style, Msg::YesNo | Msg::Information);
    EXPECT_EQ(picker.shown()[0].filter, QStringLiteral("Документы Word (*.doc;*.rtf)|*.doc;*.rtf"));
    EXPECT_TRUE(window.stopButton->isEnabled());
    EXPECT_FALSE(window.mergeButton->isEnabled());
    // The bar already shows 1% right after the click, before any file is written.
    EXPECT_EQ(window.progressBar->percentLabel->text(), QStringLiteral("1%"));
    // The window keeps drawing meanwhile: a written file appears in it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.documentView->isEmpty(); }, 60000));

    ASSERT_TRUE(ended(end));
    EXPECT_EQ(boxes.last().text, QStringLiteral("Документ разбит на файлы с вопросами.\r\nСтраниц в документе меньше, "
                                                "чем указано вопросов: записано файлов — 3."));
    EXPECT_EQ(boxes.last().title, QStringLiteral("Выполнено"));
    // The last box is shown only after the office has ended.
    EXPECT_EQ(boxes.officesAtBox.last(), 0);
    for (const char *n : {"1.doc", "2.doc", "3.doc"})
        EXPECT_TRUE(folder.exists(QString::fromLatin1(n))) << n;
    EXPECT_FALSE(folder.exists(QStringLiteral("4.doc")));
    EXPECT_FALSE(window.stopButton->isEnabled());
    EXPECT_TRUE(window.mergeButton->isEnabled());
    // When the split ends, the view is emptied, the percent label is cleared and Stop and Merge
    // swap back.
    EXPECT_TRUE(window.documentView->isEmpty());
    EXPECT_TRUE(window.progressBar->percentLabel->text().isEmpty());
}

// Stop is clicked right after the split starts, so the run ends before 3.doc is written, and the
// office is gone before the Stop box.
TEST_F(ToolsWindow, StopEndsTheSplitWithItsMessage)
{
    put(QStringLiteral("three-pages.doc"), QStringLiteral("Вопросы.doc"));
    picker.answer(folder.path(QStringLiteral("Вопросы.doc")));
    boxes.answerInput(QStringLiteral("3"));
    QSignalSpy end(&window, &DocumentToolsWindow::operationEnded);
    clickButton(window.splitButton);
    clickButton(window.stopButton);

    ASSERT_TRUE(ended(end));
    EXPECT_EQ(boxes.last().text, QStringLiteral("Процесс прерван пользователем."));
    EXPECT_EQ(boxes.last().style, Msg::Exclamation);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Стоп"));
    EXPECT_EQ(boxes.officesAtBox.last(), 0);
    EXPECT_FALSE(folder.exists(QStringLiteral("3.doc")));
    EXPECT_FALSE(window.stopButton->isEnabled());
}

// Closing the window mid-merge stops it after the question in hand: no
// merged document, no box, no office left.
TEST_F(ToolsWindow, ClosingTheWindowStopsAMergeWithoutAWord)
{
    // Twelve questions keep the merge running long enough for the close to land mid-run.
    for (int i = 1; i <= 12; ++i)
        put(QStringLiteral("%1.doc").arg(i), QStringLiteral("%1.doc").arg(i));
    picker.answer(folder.path(QStringLiteral("1.doc")));
    boxes.answerInput(QStringLiteral("12"));
    QSignalSpy end(&window, &DocumentToolsWindow::operationEnded);
    clickButton(window.mergeButton);
    ASSERT_TRUE(window.operationRunning());
    window.close();

    ASSERT_TRUE(ended(end));
    // The only box is the count prompt; on failure, the text of the last box is printed.
    EXPECT_EQ(boxes.shown().size(), 1) << boxes.last().text.toStdString();
    EXPECT_FALSE(folder.exists(QStringLiteral("Тесты_12.doc")));
    EXPECT_TRUE(officeChildren().isEmpty());
}

// The first name has a slash, so it is refused with a warning and the name is asked for again.
// "Чистый" then gets ".doc" added. The four boxes are prompt, warning, prompt and done.
TEST_F(ToolsWindow, SaveNameLeadingOutOfTheFolderIsRefusedAndAskedAgain)
{
    put(QStringLiteral("three-pages.doc"), QStringLiteral("Вопросы.doc"));
    ASSERT_TRUE(QDir(folder.root()).mkdir(QStringLiteral("Физика")));
    picker.answer(folder.path(QStringLiteral("Вопросы.doc")));
    boxes.answerInput(QStringLiteral("Физика/Чистый.doc"));
    boxes.answerInput(QStringLiteral("Чистый"));
    QSignalSpy end(&window, &DocumentToolsWindow::operationEnded);
    clickButton(window.removeBreaksButton);

    ASSERT_TRUE(ended(end));
    ASSERT_EQ(boxes.shown().size(), 4);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Введите имя файла для сохранения"));
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Сохранение"));
    EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("Предупреждение"));
    EXPECT_EQ(boxes.shown()[2].title, QStringLiteral("Сохранение"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("Удаление разделителей страниц завершено."));
    EXPECT_EQ(boxes.last().title, QStringLiteral("Выполнено"));
    EXPECT_TRUE(folder.exists(QStringLiteral("Чистый.doc")));
    EXPECT_FALSE(folder.exists(QStringLiteral("Физика/Чистый.doc")));
}

// The splash's close timer is not running, so only the Space key press ends the splash and brings
// up the titled window.
TEST(DocPrepStart, SplashWaitsForAKeyThenTheWindowShows)
{
    DocPrepStartup start;
    start.start();
    ASSERT_NE(start.splash(), nullptr);
    EXPECT_FALSE(start.splash()->closeTimer->isActive());
    QTest::keyClick(start.splash(), Qt::Key_Space);
    ASSERT_NE(start.window(), nullptr);
    EXPECT_TRUE(start.window()->isVisible());
    EXPECT_EQ(start.window()->windowTitle(), QStringLiteral("Утилиты для Сантора"));
}

} // namespace
