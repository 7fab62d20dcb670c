// The catalogue windows as the main window and the exam set-up open them:
// modally from the main window, modelessly beside the set-up, one instance
// whoever asks.
#include "server/catalogue/disciplineswindow.h"
#include "server/catalogue/examswindow.h"
#include "server/catalogue/groupswindow.h"
#include "server/catalogue/sessionswindow.h"
#include "server/core/databasefile.h"
#include "server/core/servercontext.h"
#include "server/exam/examsetupwindow.h"
#include "server/mainwindow.h"
#include "server/startup.h"
#include "platform/core/database.h"
#include "platform/gui/messageservice.h"
#include "tests/support/guidrivers.h"
#include "tests/support/scratchfolder.h"

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class CatalogueWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program's end action is replaced by one that ignores its exit code, so nothing in
        // these tests can end the test run.
        m.endProgram = [](int) {};
        main = new MainWindow(m);
        // The services open after the main window is built and before it is shown.
        ASSERT_TRUE(ServerStartup::openServices(m, nullptr));
        main->showModeless();
    }
    void TearDown() override
    {
        delete main.data();
        // The context's database handle is dropped before the connection is closed by name, so no
        // QSqlDatabase copy still refers to it.
        m.db = QSqlDatabase();
        Db::close(DatabaseFile::ConnectionName);
    }

    ExamSetupWindow *openSetup()
    {
        clickButton(main->examSetupButton);
        return shownWindow<ExamSetupWindow>();
    }

    ScratchFolder folder;
    ScriptedMessages boxes;
    ServerContext m;
    QPointer<MainWindow> main;
};

} // namespace

TEST_F(CatalogueWindowsTest, TheMainWindowShowsEachCatalogueWindowModally)
{
    const struct
    {
        const char *name;
        QPushButton *button;
        // Each case returns the shown window of its own type, or null.
        std::function<WindowBase *()> shown;
    } cases[] = {
        {"sessions", main->sessionsButton, [] { return shownWindow<SessionsWindow>(); }},
        {"exams", main->examsButton, [] { return shownWindow<ExamsWindow>(); }},
        {"disciplines", main->disciplinesButton, [] { return shownWindow<DisciplinesWindow>(); }},
        {"groups", main->groupsButton, [] { return shownWindow<GroupsWindow>(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.button->isEnabled());
        clickButton(c.button);
        WindowBase *window = c.shown();
        ASSERT_NE(window, nullptr);
        // Opened from the main window, each catalogue window blocks the whole application.
        EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(WindowBase::activeWindow(), window);
        window->close();
        // After close no window of that type is shown, so the next case starts from nothing.
        EXPECT_EQ(c.shown(), nullptr);
    }
}

TEST_F(CatalogueWindowsTest, TheSetUpShowsItsWindowsBesideItselfAndAModalRequestBringsThemForward)
{
    ExamSetupWindow *setup = openSetup();
    ASSERT_NE(setup, nullptr);
    // The set-up opens exams, disciplines and sessions beside itself, not modally.
    for (QPushButton *b : {setup->examsButton, setup->disciplinesButton, setup->sessionsButton})
        clickButton(b);
    ASSERT_NE(shownWindow<DisciplinesWindow>(), nullptr);
    EXPECT_EQ(shownWindow<DisciplinesWindow>()->windowModality(), Qt::NonModal);
    ExamsWindow *exams = shownWindow<ExamsWindow>();
    SessionsWindow *sessions = shownWindow<SessionsWindow>();
    ASSERT_NE(exams, nullptr);
    ASSERT_NE(sessions, nullptr);
    EXPECT_EQ(exams->windowModality(), Qt::NonModal);
    EXPECT_EQ(sessions->windowModality(), Qt::NonModal);
    EXPECT_TRUE(setup->isVisible());

    // The set-up closes; the two windows stay, and the main window's buttons
    // ask for them again: the same windows come forward.
    setup->close();
    // With the set-up closed, the main window's buttons must bring the same modeless windows
    // forward, not open new ones.
    ASSERT_TRUE(main->isVisible());
    clickButton(main->sessionsButton);
    EXPECT_EQ(shownWindow<SessionsWindow>(), sessions);
    // The window brought forward also becomes active.
    EXPECT_EQ(WindowBase::activeWindow(), sessions);
    clickButton(main->examsButton);
    EXPECT_EQ(shownWindow<ExamsWindow>(), exams);
    EXPECT_EQ(WindowBase::activeWindow(), exams);
    EXPECT_TRUE(boxes.shown().isEmpty());
}
