/*
 * Tests the `ServerStartup` sequence. start() reads the `vedom.set` header and then shows a splash
 * window. A key, a click or the splash's timer replaces the splash with a password prompt. The
 * right password opens the database, makes a dated backup and shows the main window. The fixture
 * records the exit code passed to `endProgram` instead of exiting, fixes today's date so file
 * names can be predicted, and records every box in `boxes`. reachPrompt() performs the first steps
 * in the order the code needs them: construct, start, then press a key on the splash.
 */
#include "server/examday/admissionqueries.h"
#include "server/core/databasefile.h"
#include "server/passwordprompt.h"
#include "server/mainwindow.h"
#include "server/core/servercontext.h"
#include "server/startup.h"
#include "platform/core/database.h"
#include "platform/gui/messageservice.h"
#include "platform/gui/splashwindow.h"
#include "tests/support/scratchfolder.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The expected wrong-password text is joined from three pieces, the middle one a Latin letter o,
// and every check compares it exactly.
const QString kWrongPassword = QStringLiteral("Неверный пароль. П") + QLatin1Char('o') + QStringLiteral("вторите ввод");

class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Ending the program only stores its code, so a test can check whether the program would
        // have ended and with which code.
        m.endProgram = [this](int code) { ended = code; };
        // With today fixed at 13 December 2026, the start date and the backup name
        // `bdtester_12-13-2026.mdb` are known in advance.
        m.today.moveTo(QDate(2026, 12, 13));
    }
    void TearDown() override
    {
        // The startup and its windows go first, then the context's handle is dropped, and only
        // then is the named connection closed.
        app.reset();
        m.db = QSqlDatabase();
        Db::close(DatabaseFile::ConnectionName);
    }

    // The start, then a key on the splash: the password prompt.
    PasswordPrompt *reachPrompt()
    {
        app = std::make_unique<ServerStartup>(m);
        // EXPECT rather than ASSERT: a function that returns a value cannot use ASSERT, so a
        // failed start still returns whatever prompt exists.
        EXPECT_TRUE(app->start());
        QTest::keyClick(app->splash(), Qt::Key_Space);
        return app->passwordPrompt();
    }

    void type(PasswordPrompt *prompt, const QString &text)
    {
        // The box is emptied first, so the submitted text is only what is typed here.
        prompt->passwordBox->clear();
        QTest::keyClicks(prompt->passwordBox, text);
        // Return submits the password.
        QTest::keyClick(prompt->passwordBox, Qt::Key_Return);
    }

    ScratchFolder folder;
    ScriptedMessages boxes;
    ServerContext m;
    // -1 means `endProgram` was never called; 0 and 1 are the codes the tests expect.
    int ended = -1;
    std::unique_ptr<ServerStartup> app;
};

} // namespace

TEST_F(StartupTest, WithoutTheHeaderFileTheProgramEndsBeforeAnyWindow)
{
    // Without `vedom.set`, start() fails before any splash exists, so `splash()` stays null.
    QFile::remove(folder.path(QStringLiteral("vedom.set")));
    ServerStartup a(m);
    EXPECT_FALSE(a.start());
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("Не найден файл vedom.set!\r\nВосстановите файл и запустите программу еще раз."));
    EXPECT_EQ(boxes.last().style, Msg::Critical);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Ошибка"));
    EXPECT_EQ(a.splash(), nullptr);
}

TEST_F(StartupTest, AShortHeaderFileIsReportedAndKept)
{
    // A header of only 100 bytes is rejected, and the file is left as it was.
    folder.write(QStringLiteral("vedom.set"), QByteArray(100, ' '));
    ServerStartup a(m);
    EXPECT_FALSE(a.start());
    EXPECT_EQ(boxes.last().style, Msg::Critical);
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("vedom.set")));
    EXPECT_EQ(folder.read(QStringLiteral("vedom.set")).size(), 100);
}

TEST_F(StartupTest, TheSplashGivesWayToThePromptAfterItsTime)
{
    app = std::make_unique<ServerStartup>(m);
    ASSERT_TRUE(app->start());
    EXPECT_EQ(m.sheetHeader.title(3), QStringLiteral("ЭКЗАМЕНАЦИОННАЯ ВЕДОМОСТЬ"));
    EXPECT_EQ(m.startDate, QDate(2026, 12, 13));
    SplashWindow *splash = app->splash();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    // The splash stays up for 3000 ms. The test restarts its timer at 1 ms instead of waiting that
    // long.
    EXPECT_EQ(splash->closeTimer->interval(), 3000);
    EXPECT_EQ(app->passwordPrompt(), nullptr);

    splash->closeTimer->start(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->passwordPrompt() != nullptr; }));
    EXPECT_TRUE(app->passwordPrompt()->isVisible());
}

TEST_F(StartupTest, AKeyOrAClickShowsThePromptOnce)
{
    // Both the key and the click are tried, each on a fresh startup.
    for (bool byKey : {true, false}) {
        app = std::make_unique<ServerStartup>(m);
        ASSERT_TRUE(app->start());
        QPointer<SplashWindow> splash = app->splash();
        if (byKey)
            QTest::keyClick(splash, Qt::Key_A);
        else
            QTest::mouseClick(splash, Qt::LeftButton);
        PasswordPrompt *prompt = app->passwordPrompt();
        ASSERT_NE(prompt, nullptr);
        EXPECT_TRUE(prompt->isVisible());
        // The splash is removed through deferred deletion, so pending deletes are flushed before
        // checking that it is gone.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(splash.isNull()); // and its timer with it: no second prompt
        EXPECT_EQ(app->passwordPrompt(), prompt);
        // The prompt is closed and flushed before the next pass replaces `app`.
        prompt->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(StartupTest, ThePromptIsShownOnceEvenAfterItHasClosed)
{
    app = std::make_unique<ServerStartup>(m);
    ASSERT_TRUE(app->start());
    QPointer<SplashWindow> splash = app->splash();
    // The splash says it has gone while it is still up: the prompt comes and
    // is closed before the splash's own time is over.
    Q_EMIT splash->gone();
    ASSERT_NE(app->passwordPrompt(), nullptr);
    app->passwordPrompt()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Once the closed prompt is deleted, `passwordPrompt()` returns null instead of a dangling
    // pointer.
    ASSERT_EQ(app->passwordPrompt(), nullptr);
    // The splash's own timer then fires; it must not bring back a prompt that was already shown
    // once.
    splash->closeTimer->start(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return splash.isNull() || !splash->isVisible(); }));
    EXPECT_EQ(app->passwordPrompt(), nullptr);
}

TEST_F(StartupTest, TheFirstRunPasswordOpensTheMainWindow)
{
    PasswordPrompt *prompt = reachPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->passwordBox->echoMode(), QLineEdit::Password);
    // `481736` is the password expected on a first run.
    type(prompt, QStringLiteral("481736"));
    ASSERT_NE(app->mainWindow(), nullptr);
    EXPECT_TRUE(app->mainWindow()->isVisible());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app->passwordPrompt(), nullptr);
    EXPECT_TRUE(boxes.shown().isEmpty());
    // The typed password is kept in scrambled form, and decoding it gives back exactly what was
    // typed.
    EXPECT_EQ(PasswordScramble::decode(m.settings.password), QStringLiteral("481736"));
    EXPECT_TRUE(m.db.isOpen());
    // The backup name carries the fixed date as month-day-year.
    EXPECT_TRUE(folder.exists(QStringLiteral("Backup/bdtester_12-13-2026.mdb")));
}

TEST_F(StartupTest, TestsStillAwaitedFromTheLastRunAreToldAfterTheLogIn)
{
    {
        // The last run ended while a student was testing.
        QString why;
        auto db = DatabaseFile::open(&why, QStringLiteral("last run"));
        ASSERT_TRUE(db) << why.toStdString();
        // The table is created first, because this scratch database has never held admissions.
        ASSERT_TRUE(AdmissionQueries::ensureTable(*db, &why)) << why.toStdString();
        Admission a;
        a.studentId = 1;
        a.examId = 1;
        a.studentName = QStringLiteral("Иванов И.И.");
        a.examName = QStringLiteral("Физика, экзамен");
        a.terminal = QHostAddress::LocalHost;
        a.resultDueMs = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
        ASSERT_TRUE(AdmissionQueries::save(*db, a, &why)) << why.toStdString();
        *db = QSqlDatabase();
        Db::close(QStringLiteral("last run"));
    }
    PasswordPrompt *prompt = reachPrompt();
    ASSERT_NE(prompt, nullptr);
    type(prompt, QStringLiteral("481736"));
    ASSERT_NE(app->mainWindow(), nullptr);
    // The unfinished-tests notice comes after the main window is shown, through the event loop, so
    // the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.shown().isEmpty(); }));
    EXPECT_TRUE(app->mainWindow()->isVisible());
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("«Физика, экзамен» - студентов: 1")))
        << boxes.last().text.toStdString();
    EXPECT_TRUE(boxes.last().text.endsWith(QStringLiteral("Их результаты принимаются по мере поступления.")));
}

TEST_F(StartupTest, AWrongPasswordIsRefusedAndTheBoxEmptied)
{
    PasswordPrompt *prompt = reachPrompt();
    // Three wrong inputs: one digit off, empty, and a leading blank. Each gets the same warning
    // and leaves the box empty.
    for (const QString &wrong : {QStringLiteral("481737"), QString(), QStringLiteral(" 481736")}) {
        type(prompt, wrong);
        EXPECT_EQ(boxes.last().text, kWrongPassword);
        EXPECT_EQ(boxes.last().style, Msg::Exclamation);
        EXPECT_EQ(boxes.last().title, QStringLiteral("Предупреждение"));
        EXPECT_TRUE(prompt->passwordBox->text().isEmpty());
        EXPECT_EQ(app->mainWindow(), nullptr);
    }
    // After several refusals, the right password still gets in.
    type(prompt, QStringLiteral("481736"));
    EXPECT_NE(app->mainWindow(), nullptr);
}

TEST_F(StartupTest, TheStoredPasswordIsComparedWithoutItsBlanksAndWithItsLetterCase)
{
    QByteArray file = folder.read(QStringLiteral("server.set"));
    // Six bytes at offset 6 of `server.set` are replaced with the scrambled `abcDe `; the test
    // relies on the password being stored there.
    file.replace(6, 6, *PasswordScramble::encode(QStringLiteral("abcDe ")));
    folder.write(QStringLiteral("server.set"), file);
    PasswordPrompt *prompt = reachPrompt();
    // The trailing blank is dropped only from the stored password, so the same text typed with the
    // blank is refused.
    type(prompt, QStringLiteral("abcDe "));
    EXPECT_EQ(boxes.last().text, kWrongPassword);
    type(prompt, QStringLiteral("abcde"));
    // Case counts: `abcde` is the second refusal, and it still opens no window.
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(app->mainWindow(), nullptr);
    type(prompt, QStringLiteral("abcDe"));
    EXPECT_NE(app->mainWindow(), nullptr);
}

TEST_F(StartupTest, AMissingSettingsFileEndsTheProgram)
{
    PasswordPrompt *prompt = reachPrompt();
    // `server.set` is removed after the prompt is up, and the missing file is reported only when
    // the password is submitted. The program then ends with code 1.
    QFile::remove(folder.path(QStringLiteral("server.set")));
    type(prompt, QStringLiteral("481736"));
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("Не найден файл server.set!\r\nВосстановите файл и запустите программу еще раз."));
    EXPECT_EQ(boxes.last().style, Msg::Critical);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(app->mainWindow(), nullptr);
}

TEST_F(StartupTest, TheExitButtonOfThePromptEndsTheProgram)
{
    PasswordPrompt *prompt = reachPrompt();
    QTest::mouseClick(prompt->exitButton, Qt::LeftButton);
    // The prompt's exit button ends the program with code 0 and leaves `server.set` in place.
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(folder.exists(QStringLiteral("server.set")));
}
