/*
 * Tests the server's main window and its start-up. open() builds the window, runs
 * ServerStartup::openServices on the scratch folder, and shows the window only if that succeeds.
 * m.endProgram is replaced by a lambda that records the exit code, so a test can see the program
 * ask to end while the process keeps running; -1 means no end was asked. The tests cover the
 * database check and daily backup at start-up, the open-exam grids, leaving the program with its
 * clean-up of exchange files, modal child windows, button hints and the help viewer.
 */
#include "server/core/databasefile.h"
#include "server/core/servercontext.h"
#include "server/exam/openexamsgrid.h"
#include "server/mainwindow.h"
#include "server/results/analysiswindow.h"
#include "server/results/gradesheetwindow.h"
#include "server/results/gradeswindow.h"
#include "server/results/modulartableswindow.h"
#include "server/results/sheetheadereditor.h"
#include "server/service/servicewindow.h"
#include "server/startup.h"
#include "platform/core/database.h"
#include "platform/core/fixedrecord.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/hintline.h"
#include "platform/gui/messageservice.h"
#include "tests/support/guidrivers.h"
#include "tests/support/scratchfolder.h"
#include "platform/core/workfolder.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m.endProgram = [this](int code) { ended = code; };
        // A fixed today decides the backup file's name and when a new day's copy is due.
        m.today.moveTo(QDate(2026, 3, 1));
        m.settings.showHints = true;
    }
    void TearDown() override
    {
        delete window.data();
        // The context's database handle is dropped before its named connection is closed, so no
        // copy of the handle is still in use.
        m.db = QSqlDatabase();
        Db::close(DatabaseFile::ConnectionName);
    }

    MainWindow *open()
    {
        // Deletes any earlier window, so each call to open() acts like a fresh start of the
        // program.
        delete window.data();
        window = new MainWindow(m);
        // Whether openServices succeeds decides both loaded and whether the window is shown.
        loaded = ServerStartup::openServices(m, nullptr);
        if (loaded)
            window->showModeless();
        return window;
    }

    void moveOver(QWidget *w, QPoint at = QPoint(3, 3))
    {
        // Sends a mouse move with no buttons pressed straight to the widget, so the hover code
        // runs without a real cursor.
        QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

    ScratchFolder folder;
    ScriptedMessages boxes;
    ServerContext m;
    int ended = -1;
    bool loaded = false;
    QPointer<MainWindow> window;
};

void openSlot(ExamSession &exams, int n, const QString &group, const QString &exam, qint16 questions, qint16 minutes)
{
    ExamSlot s;
    s.groupId = 1;
    // fixedText fits each text to the width the slot keeps (15, 200 and 100), which is why the
    // grid checks trim the cell text.
    s.groupName = fixedText(group, 15);
    s.examName = fixedText(exam, 200);
    s.disciplineName = fixedText(QStringLiteral("Дисциплина"), 100);
    s.questionCount = questions;
    s.testMinutes = minutes;
    exams.open(n, s);
}

} // namespace

TEST_F(MainWindowTest, WithoutTheDatabaseTheProgramEnds)
{
    // Without the database, start-up fails, ended becomes 1, and the empty Backup folder shows
    // that no copy was made.
    QFile::remove(folder.path(QStringLiteral("bdtester.mdb")));
    open();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Не найден файл базы данных bdtester.mdb!\r\nВосстановите файл из папки с "
                                                 "резервными копиями и запустите программу еще раз."));
    EXPECT_EQ(boxes.last().style, Msg::Critical);
    EXPECT_TRUE(QDir(folder.path(QStringLiteral("Backup"))).isEmpty());
}

TEST_F(MainWindowTest, TheDatabaseIsCopiedOnceADay)
{
    open();
    ASSERT_TRUE(loaded);
    const QString first = QStringLiteral("Backup/bdtester_03-01-2026.mdb");
    ASSERT_TRUE(folder.exists(first));
    // The copy is overwritten with marker text, so the test can see whether a second start on the
    // same day writes it again.
    folder.write(first, "first copy of the day");

    open(); // a second start on the same day makes no copy
    EXPECT_EQ(folder.read(first), QByteArray("first copy of the day"));

    // Moving today forward by one day makes the next start write a second copy.
    m.today.moveTo(QDate(2026, 3, 2));
    open();
    EXPECT_TRUE(folder.exists(QStringLiteral("Backup/bdtester_03-02-2026.mdb")));
    EXPECT_EQ(QDir(folder.path(QStringLiteral("Backup"))).entryList(QDir::Files).size(), 2);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_TRUE(window->hintLabel->text().isEmpty());
}

TEST_F(MainWindowTest, ACopyThatCannotBeMadeIsReportedAndChangesNothing)
{
    // With no Backup folder the start-up copy cannot be written.
    QDir(folder.path(QStringLiteral("Backup"))).removeRecursively();
    {
        // The database as the program leaves it after its first run: in
        // its write-ahead mode, which the file's header records.
        QString why;
        ASSERT_TRUE(DatabaseFile::open(&why, QStringLiteral("first run"))) << why.toStdString();
        Db::close(QStringLiteral("first run"));
    }
    // The database file's bytes must be the same after the failed copy.
    const QByteArray before = folder.read(QStringLiteral("bdtester.mdb"));
    open();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(boxes.last().style, Msg::Critical);
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("Backup")));
    EXPECT_EQ(folder.read(QStringLiteral("bdtester.mdb")), before);
    // The failed copy is reported, but the program still starts and shows its window.
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, TheGridsShowEachSlotInItsOwnRow)
{
    openSlot(m.exams, 0, QStringLiteral("ИС-21"), QStringLiteral("Физика, экзамен"), 25, 40);
    openSlot(m.exams, 2, QStringLiteral("ИС-22"), QStringLiteral("Химия"), 0, 30);
    openSlot(m.exams, 3, QStringLiteral("ЭК-11"), QStringLiteral("История"), 10, 0);
    open();
    FlexGrid *g = window->openExamsGrid->groupGrid;
    FlexGrid *e = window->openExamsGrid->examGrid;
    // One header row plus five slot rows: slot n is in row n+1, whether it is open or not.
    EXPECT_EQ(g->rows(), 6);
    EXPECT_EQ(e->rows(), 6);
    EXPECT_EQ(e->textMatrix(0, 0), QStringLiteral("Экзамен"));
    EXPECT_EQ(e->textMatrix(0, 2), QStringLiteral("К-во вопр."));
    EXPECT_EQ(g->textMatrix(0, 0), QStringLiteral("Группа"));
    EXPECT_TRUE(e->isColumnHidden(1));
    EXPECT_EQ(e->colWidth(0), 5400);

    EXPECT_EQ(g->textMatrix(1, 0).trimmed(), QStringLiteral("ИС-21"));
    EXPECT_EQ(e->textMatrix(1, 0).trimmed(), QStringLiteral("Физика, экзамен"));
    EXPECT_EQ(e->textMatrix(1, 2), QStringLiteral("25"));
    EXPECT_EQ(e->textMatrix(1, 3), QStringLiteral("40"));
    EXPECT_EQ(g->textMatrix(3, 0).trimmed(), QStringLiteral("ИС-22"));
    EXPECT_EQ(e->textMatrix(3, 2), QString()); // a count of 0 shows an empty cell
    EXPECT_EQ(g->textMatrix(4, 0).trimmed(), QStringLiteral("ЭК-11"));
    EXPECT_EQ(e->textMatrix(4, 3), QString());
    for (int row : {2, 5}) {
        EXPECT_TRUE(g->textMatrix(row, 0).trimmed().isEmpty());
        EXPECT_TRUE(e->textMatrix(row, 0).trimmed().isEmpty());
        EXPECT_TRUE(e->textMatrix(row, 2).isEmpty());
    }

    // A slot cleared meanwhile shows blank at the next activation.
    m.exams.cancel(3);
    // A modal window opened and closed gives activation back to the main window, and that is when
    // the grids are refreshed.
    auto *other = new WindowBase;
    other->setAttribute(Qt::WA_DeleteOnClose);
    other->showModal();
    other->close();
    EXPECT_TRUE(g->textMatrix(4, 0).trimmed().isEmpty());
}

TEST_F(MainWindowTest, ExitWithoutAnOpenSessionClearsTheExchangeFilesAndAsksNothing)
{
    open();
    // The gone and kept lists show what leaving the program removes. quest.tst, info0.txt and the
    // database stay.
    for (const char *f : {"Temp/1.doc", "Temp/ob.tmp", "info0.tst", "spis4.tst", "sinf.tst", "infot.tst",
                          "myinfo.tst", "SINF2.TST", "quest.tst", "info0.txt"})
        folder.write(QString::fromLatin1(f), "x");
    QTest::mouseClick(window->exitButton, Qt::LeftButton);
    EXPECT_TRUE(boxes.shown().isEmpty());
    // 0 is a normal end, unlike the 1 given when the database is missing.
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(QDir(folder.path(QStringLiteral("Temp"))).entryList(QDir::Files).isEmpty());
    for (const char *gone : {"info0.tst", "spis4.tst", "sinf.tst", "infot.tst", "myinfo.tst", "SINF2.TST"})
        EXPECT_FALSE(folder.exists(QString::fromLatin1(gone))) << gone;
    EXPECT_TRUE(folder.exists(QStringLiteral("quest.tst")));
    EXPECT_TRUE(folder.exists(QStringLiteral("info0.txt")));
    EXPECT_TRUE(folder.exists(QStringLiteral("bdtester.mdb")));
}

TEST_F(MainWindowTest, ExitDuringASessionAsksFirst)
{
    open();
    openSlot(m.exams, 0, QStringLiteral("ИС-21"), QStringLiteral("Физика, экзамен"), 25, 40);
    m.exams.startIfAnyOpen();
    folder.write(QStringLiteral("info1.tst"), "x");
    // The first answer is No, so nothing ends, nothing is deleted and the window stays.
    boxes.answer(Msg::No);
    QTest::mouseClick(window->exitButton, Qt::LeftButton);
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("Экзамен не завершен\r\nВы действительно хотите выйти из программы?"));
    EXPECT_EQ(boxes.last().style, Msg::YesNo | Msg::Question);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Выход"));
    EXPECT_EQ(ended, -1);
    EXPECT_TRUE(folder.exists(QStringLiteral("info1.tst")));
    EXPECT_TRUE(window->isVisible());

    // The second click has no scripted No; the program ends with 0 and removes info1.tst.
    QTest::mouseClick(window->exitButton, Qt::LeftButton);
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(folder.exists(QStringLiteral("info1.tst")));
}

TEST_F(MainWindowTest, ServiceOpensModallyAndOpensTheHeaderEditorAndTheModularTables)
{
    open();
    ASSERT_TRUE(window->serviceButton->isEnabled());
    clickButton(window->serviceButton);
    // Each button's window is found through shownWindow, and every one must be application-modal.
    ServiceWindow *service = shownWindow<ServiceWindow>();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->windowModality(), Qt::ApplicationModal);

    clickButton(service->headerEditorButton);
    SheetHeaderEditor *header = shownWindow<SheetHeaderEditor>();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->windowModality(), Qt::ApplicationModal);
    header->close();

    clickButton(service->modularTablesButton);
    ModularTablesWindow *tables = shownWindow<ModularTablesWindow>();
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->windowModality(), Qt::ApplicationModal);
    tables->close();
    service->close();
    // Once closed, the service window is no longer found among the shown windows.
    EXPECT_EQ(shownWindow<ServiceWindow>(), nullptr);
}

TEST_F(MainWindowTest, ResultWindowsOpenModally)
{
    open();
    const QList<std::pair<QPushButton *, std::function<QWidget *()>>> cases = {
        {window->gradesButton, [] { return shownWindow<GradesWindow>(); }},
        {window->gradeSheetsButton, [] { return shownWindow<GradeSheetWindow>(); }},
        {window->detailedAnalysisButton, [] { return shownWindow<AnalysisWindow>(); }},
    };
    for (const auto &[button, shown] : cases) {
        ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
        clickButton(button);
        QWidget *opened = shown();
        ASSERT_NE(opened, nullptr) << button->text().toStdString();
        EXPECT_EQ(opened->windowModality(), Qt::ApplicationModal);
        opened->close();
    }
}

TEST_F(MainWindowTest, TheWindowCannotBeClosedExceptThroughExit)
{
    open();
    // close() returns false: the window refuses to close, and only the exit button ends the
    // program.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, AButtonsHintShowsOnceUntilTheBareWindowIsCrossed)
{
    open();
    moveOver(window->helpButton);
    EXPECT_EQ(window->hintLabel->text(), QStringLiteral("Нажмите для получения справки по работе с программой"));
    moveOver(window->exitButton); // straight onto the next button: the first hint stays
    EXPECT_EQ(window->hintLabel->text(), QStringLiteral("Нажмите для получения справки по работе с программой"));
    // A point near the top-right corner, away from the buttons, counts as the bare window and
    // clears the hint.
    moveOver(window, QPoint(window->width() - 5, 5));
    EXPECT_FALSE(window->hintShown());
    EXPECT_TRUE(window->hintLabel->text().isEmpty());
    moveOver(window->exitButton);
    EXPECT_TRUE(window->hintLabel->text().startsWith(QStringLiteral("Нажмите для выхода из программы")));

    // With hints off, crossing the window and hovering over help leave the last hint text in
    // place.
    m.settings.showHints = false;
    moveOver(window, QPoint(window->width() - 5, 5));
    moveOver(window->helpButton);
    EXPECT_TRUE(window->hintLabel->text().startsWith(QStringLiteral("Нажмите для выхода из программы")));
}

TEST_F(MainWindowTest, ButtonsCarryTheirCaptionsAndHints)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Сервер Сантора"));
    // The captions contain double spaces between words and are compared exactly.
    EXPECT_EQ(window->examSetupButton->text(), QStringLiteral("Настройка  экзаменов"));
    EXPECT_EQ(window->groupsButton->text(), QStringLiteral("Группы  и  студенты"));
    EXPECT_EQ(window->hints->hint(window->disciplinesButton),
              QStringLiteral("Нажмите для ввода, просмотра и редактироования дисциплин и связанных с ними папок"));
    EXPECT_EQ(window->hints->hint(window->matrixGeneratorButton),
              QStringLiteral("Нажмите для создания матриц в Word. Полученные матрицы откройте в папке "
                             "\"")
                  + WorkFolder::nativePath(QStringLiteral("Документы")) + QStringLiteral("\""));
    EXPECT_TRUE(window->hints->hint(window->gradeSheetsButton)
                    .endsWith(QLatin1Char('"') + QDir::toNativeSeparators(folder.path(QStringLiteral("Документы")))
                              + QLatin1Char('"')));
    EXPECT_EQ(window->serverIcon->toolTip(), QStringLiteral("Сервер Сантора"));
    // Every terminal icon is hidden right after start.
    for (QLabel *icon : window->terminalIcons)
        EXPECT_FALSE(icon->isVisible());
}

TEST_F(MainWindowTest, HelpStartsTheViewerOnTheHelpFile)
{
    open();
    const QString script = folder.path(QStringLiteral("viewer.sh"));
    const QString out = folder.path(QStringLiteral("viewer.out"));
    // The viewer is a shell script that writes its arguments to viewer.out, so the test can see
    // which file the viewer was started on.
    folder.write(QStringLiteral("viewer.sh"), QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(out).toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The help viewer is taken from this environment variable, which is unset at the end so later
    // tests are not affected.
    qputenv("EXAM_HELP_VIEWER", script.toUtf8());
    folder.write(QStringLiteral("helptest.chm"), "help");
    QTest::mouseClick(window->helpButton, Qt::LeftButton);
    // The viewer runs as a separate process, so the test waits up to ten seconds for its output
    // line.
    EXPECT_TRUE(QTest::qWaitFor([&] { return folder.read(QStringLiteral("viewer.out")).endsWith('\n'); }, 10000));
    EXPECT_EQ(folder.read(QStringLiteral("viewer.out")).trimmed(), folder.path(QStringLiteral("helptest.chm")).toUtf8());

    // A viewer path that cannot be started produces an exclamation message instead.
    qputenv("EXAM_HELP_VIEWER", "/nonexistent/viewer");
    QTest::mouseClick(window->helpButton, Qt::LeftButton);
    EXPECT_EQ(boxes.last().style, Msg::Exclamation);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("Не удается запустить программу просмотра справки")));
    qunsetenv("EXAM_HELP_VIEWER");
}
