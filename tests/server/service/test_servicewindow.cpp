/*
 * Tests the service window, which gathers the option checkboxes, the grade-bounds subwindow,
 * backup and clean-up, and buttons for the password, header and modular-table windows. The fixture
 * opens the scratch database, snapshots the settings file, decodes it into m.settings and fixes
 * the context's today. While the window is open, options and bounds change only m.settings.
 * Closing the window writes them to the file, and the exam server reads the retake ban from the
 * context. storeBounds drives the bounds subwindow, whose save updates the bounds in memory either
 * all together or not at all.
 */
#include "server/service/servicewindow.h"
#include "server/core/databasefile.h"
#include "server/core/examopening.h"
#include "server/examday/examserver.h"
#include "server/core/questionfolder.h"
#include "server/core/servercontext.h"
#include "platform/core/database.h"
#include "platform/core/valuetext.h"
#include "platform/gui/hintline.h"
#include "platform/gui/messageservice.h"
#include "tests/support/catalogue.h"
#include "tests/support/guidrivers.h"
#include "tests/support/scratchfolder.h"
#include "tests/support/testterminal.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

const QString kDelete = QStringLiteral("Вы действительно хотите удалить неиспользуемые файлы?");

// Little-endian 16-bit numbers, as the settings file stores them.
QByteArray int16s(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values) {
        char bytes[2];
        // qToLittleEndian gives the same byte order on any host, so the expected bytes match the
        // file everywhere.
        qToLittleEndian(static_cast<qint16>(v), bytes);
        out.append(bytes, 2);
    }
    return out;
}

class ServiceWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m.db = openScratchDatabase(folder);
        ASSERT_TRUE(m.db.isOpen());
        original = stored();
        m.settings = *ServerSettings::decode(original);
        // A fixed today makes the name of the backup file predictable.
        m.today.moveTo(QDate(2026, 12, 1));
    }
    void TearDown() override
    {
        delete window.data();
        closeScratchDatabase(m.db);
    }

    ServiceWindow *open()
    {
        window = new ServiceWindow(m);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->showModal();
        return window;
    }
    // Clicks only when the state differs, so the change goes through the same signal path a user
    // would trigger, and calling it twice does no harm.
    void setCheck(QAbstractButton *control, bool on)
    {
        if (control->isChecked() != on)
            clickButton(control);
    }
    // Types the eight bounds into the bounds window and stores them.
    void storeBounds(const std::array<QString, 8> &typed)
    {
        clickButton(window->gradeBoundsButton);
        GradeBoundsWindow *bounds = window->gradeBounds();
        ASSERT_NE(bounds, nullptr);
        const auto boxes = bounds->boundBoxes();
        // Read-only boxes are skipped. The scale's two ends are read-only, so whatever typed[1]
        // and typed[6] hold has no effect.
        for (int i = 0; i < 8; ++i)
            if (!boxes[i]->isReadOnly())
                typeInto(boxes[i], typed[i]);
        clickButton(bounds->saveButton);
        // Closing the bounds window does not write the file; only closing the service window does.
        bounds->close();
    }
    QByteArray stored() const { return folder.read(QStringLiteral("server.set")); }

    ScratchFolder folder;
    ScriptedMessages boxes;
    ServerContext m;
    QByteArray original;
    QPointer<ServiceWindow> window;
};

} // namespace

TEST_F(ServiceWindowTest, ClosingWritesTheOptionsAndBoundsByteForByte)
{
    // The second case checks parsing. Surrounding spaces and a leading sign are accepted, 72.5
    // becomes 72 and 73.5 becomes 74, ".5" becomes 0, and 32767 is the top of the 16-bit range.
    // Entries 1 and 6 keep 100 and 0, the values of the read-only ends.
    const struct
    {
        const char *what;
        bool on;
        std::array<QString, 8> typed;
        QByteArray bounds; // bytes 45 to 60
    } cases[] = {
        {"everything on", true,
         {"85", "", "70", "84", "50", "69", "", "49"},
         int16s({85, 100, 70, 84, 50, 69, 0, 49})},
        {"everything off, halves to the even neighbour", false,
         {"85", "", " 72.5", "73.5 ", "-3", "+.5", "", "32767"},
         int16s({85, 100, 72, 74, -3, 0, 0, 32767})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case opens the window again; the message log is cleared so only this pass's
        // messages count.
        boxes.clear();
        open();
        setCheck(window->showHintsCheck, c.on);
        setCheck(window->noRetakeCheck, c.on);
        setCheck(window->showAnswerResultCheck, c.on);
        clickButton(c.on ? static_cast<QAbstractButton *>(window->modularSystemOption) : window->noModulesOption);
        storeBounds(c.typed);
        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.last().text.toStdString();
        // Nothing reaches the file before the window closes.
        EXPECT_EQ(stored(), original);
        window->close();

        // An option that is on is stored as a 16-bit -1, and an option that is off as 0.
        const QByteArray flag = c.on ? int16s({-1}) : int16s({0});
        // Bytes 0 to 44 stay as they were, 45 to 60 hold the eight bounds, then come four option
        // flags. All four flags are set alike here, so their order does not matter.
        EXPECT_EQ(stored(), original.left(45) + c.bounds + flag + flag + flag + flag);
        EXPECT_EQ(m.settings.noRetakeSameDay, c.on);
        // The next case compares against the file as this case left it.
        original = stored();
    }
}

TEST_F(ServiceWindowTest, BoundsAreStoredAllOrNone)
{
    const std::array<QString, 8> good = {"85", "", "70", "84", "50", "69", "", "49"};
    // box is an index into the eight bounds, or -1 for none. The messages name grades by pairs of
    // entries: 2 and 3 are grade 4, 4 and 5 are grade 3, 6 and 7 are grade 2. For example, box 7
    // empty gives the grade "2" message.
    const struct
    {
        const char *what;
        int box;
        QString typed;
        QString message; // empty: stored without a word
        std::array<qint16, 8> expected;
    } cases[] = {
        {"coinciding bounds are stored with a warning", 3, "85", "Значения не должны совпадать",
         {85, 100, 70, 85, 50, 69, 0, 49}},
        {"distinct bounds", -1, "", "", {85, 100, 70, 84, 50, 69, 0, 49}},
        {"letters", 4, "abc", "Границы оценки \"3\" должны быть числами от -32768 до 32767!", {}},
        {"a comma ends the number", 2, "72,5", "", {85, 100, 72, 84, 50, 69, 0, 49}},
        {"an empty box", 7, "", "Границы оценки \"2\" должны быть числами от -32768 до 32767!", {}},
        {"beyond 16 bits", 5, "32767.5", "Границы оценки \"3\" должны быть числами от -32768 до 32767!", {}},
        {"below 16 bits", 2, "-32769", "Границы оценки \"4\" должны быть числами от -32768 до 32767!", {}},
    };
    open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        const auto before = m.settings.gradeCriteria;
        std::array<QString, 8> typed = good;
        if (c.box >= 0)
            typed[c.box] = c.typed;
        storeBounds(typed);
        if (c.message.isEmpty())
            EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.last().text.toStdString();
        else
            EXPECT_TRUE(boxes.last().text.startsWith(c.message)) << boxes.last().text.toStdString();
        // Every refusal message starts with these letters, so a refusal must leave the bounds
        // unchanged. The coincidence warning still stores them. "32767.5" is refused because it
        // rounds to the even 32768, which is out of range.
        EXPECT_EQ(m.settings.gradeCriteria, c.message.startsWith(QStringLiteral("Гр")) ? before : c.expected);
    }
    // The scale's two ends cannot be typed in.
    clickButton(window->gradeBoundsButton);
    EXPECT_TRUE(window->gradeBounds()->grade5ToBox->isReadOnly());
    EXPECT_TRUE(window->gradeBounds()->grade2FromBox->isReadOnly());
    // The box shows the last stored value, 84 from the comma case.
    EXPECT_EQ(window->gradeBounds()->grade4ToBox->text(), QStringLiteral("84"));
    window->gradeBounds()->close();
    // No store reached the file, since the service window never closed.
    EXPECT_EQ(stored(), original);
}

TEST_F(ServiceWindowTest, TheExamServerObeysTheRetakeBanOnceTheWindowCloses)
{
    const SeededExam seeded = seedExam(m.db, folder);
    // Retakes start allowed, so the single click turns the ban on.
    m.settings.noRetakeSameDay = false;
    const auto exam = examById(m.db, seeded.examId);
    ASSERT_TRUE(exam);
    const QuestionFolderCheck check = checkQuestionFolder(seeded.folder, 12);
    ASSERT_TRUE(check.usable());
    ExamToOpen toOpen;
    toOpen.exam = *exam;
    toOpen.examName = QStringLiteral("Физика, зачёт");
    toOpen.disciplineName = QStringLiteral("Физика");
    toOpen.folder = seeded.folder;
    toOpen.groupId = seeded.groupId;
    toOpen.groupName = QStringLiteral("ИС-21");
    toOpen.fileCount = 12;
    toOpen.maskedKeys = check.maskedKeys;
    toOpen.keyMask = check.keyMask;
    const ExamOpening opening = writeExamFiles(m.db, 0, toOpen, m.settings);
    ASSERT_EQ(opening.outcome, ExamOpening::Written);
    // Slot 0 is opened and the session started, so the server will take a test for this exam.
    m.exams.open(0, opening.slot);
    m.exams.startIfAnyOpen();
    // The student's result of this morning.
    ASSERT_TRUE(Db::insert(m.db, QStringLiteral("ocenki"),
                           {{QStringLiteral("student"), seeded.studentIds[0]},
                            {QStringLiteral("ekzamen"), seeded.examId},
                            {QStringLiteral("ocenka"), 4},
                            {QStringLiteral("tipoc"), 2},
                            {QStringLiteral("datetest"), valuetext::isoDate(m.today())}},
                           nullptr));
    ExamServer server(m, m.db);
    ASSERT_TRUE(server.listen(0));
    // Each call connects a new terminal, asks for the list and tries to take the test. It returns
    // true only if both steps succeed.
    const auto retake = [&] {
        TestTerminal terminal(server.serverPort());
        return terminal.askList() && terminal.takeTest(static_cast<qint32>(seeded.studentIds[0]),
                                                       static_cast<qint32>(seeded.examId), {1, 2, 3, 4, 5});
    };

    open();
    clickButton(window->noRetakeCheck);
    EXPECT_TRUE(retake()) << "the ban is taken when the window closes";
    window->close();
    EXPECT_FALSE(retake());
    // Bytes 65 and 66, the last flag, hold the ban as -1.
    EXPECT_EQ(stored().mid(65, 2), int16s({-1}));
}

TEST_F(ServiceWindowTest, TheCleanUpSparesTheFilesOfTheOpenExams)
{
    // The kept list decides what survives: the info and spis files of the open slot 0, plus three
    // other names. The rest go, including everything under Temp and the upper-case SPIS3.TST.
    const QStringList files = {"Temp/1rf.tmp", "Temp/tst.rez", "info0.tst", "spis0.tst", "info1.tst",
                               "SPIS3.TST",    "sinf.tst",     "sinfo.tst", "myinfo.tst", "readme.tst"};
    const QStringList kept = {"info0.tst", "spis0.tst", "sinf.tst", "myinfo.tst", "readme.tst"};
    for (const QString &f : files)
        folder.write(f, "x");
    ExamSlot busy;
    busy.groupId = 1;
    m.exams.open(0, busy);
    m.exams.startIfAnyOpen();
    open();

    // With No scripted as the answer, the confirmation is asked and nothing is deleted.
    boxes.answer(Msg::No);
    clickButton(window->cleanUpButton);
    EXPECT_EQ(boxes.last().text, kDelete);
    EXPECT_EQ(boxes.last().style, Msg::YesNo);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Удаление"));
    for (const QString &f : files)
        EXPECT_TRUE(folder.exists(f)) << f.toStdString();

    // After the clear, the confirmation is accepted, and the one message shown is that question.
    boxes.clear();
    clickButton(window->cleanUpButton);
    ASSERT_EQ(boxes.shown().size(), 1);
    for (const QString &f : files)
        EXPECT_EQ(folder.exists(f), kept.contains(f)) << f.toStdString();
}

TEST_F(ServiceWindowTest, TheBackupIsReportedAndAnUnwritableBackupChangesNothing)
{
    open();
    clickButton(window->backupButton);
    const QString copy = QStringLiteral("Backup/bdtester_12-01-2026.mdb");
    EXPECT_EQ(boxes.last().style, Msg::Information);
    EXPECT_TRUE(boxes.last().text.endsWith(QStringLiteral("bdtester_12-01-2026.mdb")));
    // The copy begins with the SQLite file header, so it is a real database file and not an empty
    // one.
    EXPECT_EQ(folder.read(copy).left(16), QByteArray("SQLite format 3\0", 16));
    EXPECT_TRUE(window->hintLabel->text().isEmpty());

    ASSERT_TRUE(QDir(folder.path(QStringLiteral("Backup"))).removeRecursively());
    // A plain file named Backup takes the folder's place, so the copy fails.
    folder.write(QStringLiteral("Backup"), "not a folder");
    // The root's contents are listed before the attempt, so the test can show that the failure
    // leaves no stray file behind.
    const QStringList before = QDir(folder.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    boxes.clear();
    clickButton(window->backupButton);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.last().style, Msg::Critical);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Ошибка"));
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("Не удалось сохранить копию базы данных")));
    EXPECT_EQ(folder.read(QStringLiteral("Backup")), QByteArray("not a folder"));
    EXPECT_EQ(QDir(folder.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    EXPECT_EQ(stored(), original);
}

TEST_F(ServiceWindowTest, ASettingsFileThatCannotBeWrittenIsReported)
{
    QFile::remove(folder.path(QStringLiteral("server.set")));
    // A directory in place of the settings file makes the write on close fail.
    ASSERT_TRUE(QDir(folder.root()).mkdir(QStringLiteral("server.set")));
    open();
    clickButton(window->noRetakeCheck);
    window->close();
    // The window still closes after the failure, and the option in memory keeps its new value.
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.last().style, Msg::Critical);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("Не удается записать файл server.set!")));
    EXPECT_TRUE(m.settings.noRetakeSameDay);
}

TEST_F(ServiceWindowTest, HintsSwitchAtOnceAndTheOtherWindowsAreAskedFor)
{
    m.settings.showHints = true;
    open();
    moveOver(window->passwordButton);
    EXPECT_EQ(window->hintLabel->text(), QStringLiteral("Нажмите для изменения пароля"));
    // Turning hints off takes effect at once, in m.settings and on the label, without waiting for
    // the window to close.
    clickButton(window->showHintsCheck);
    EXPECT_FALSE(m.settings.showHints);
    EXPECT_TRUE(window->hintLabel->text().isEmpty());
    moveOver(window->backupButton);
    EXPECT_TRUE(window->hintLabel->text().isEmpty());
    clickButton(window->showHintsCheck);
    moveOver(window->backupButton);
    EXPECT_EQ(window->hintLabel->text(),
              QStringLiteral("Нажмите для сохранения копии базы данных в папку ")
                  + QDir::toNativeSeparators(folder.path(QStringLiteral("Backup"))));

    // The service window only emits these two signals; opening the windows is left to the
    // listener, as the main-window test shows.
    QSignalSpy header(window.data(), &ServiceWindow::headerEditorWanted);
    QSignalSpy tables(window.data(), &ServiceWindow::modularTablesWanted);
    clickButton(window->headerEditorButton);
    clickButton(window->modularTablesButton);
    EXPECT_EQ(header.size(), 1);
    EXPECT_EQ(tables.size(), 1);

    // Bounds stored but not yet written survive a visit to the password change.
    storeBounds({"85", "", "71", "84", "50", "69", "", "49"});
    clickButton(window->passwordButton);
    ASSERT_NE(window->passwordChange(), nullptr);
    EXPECT_TRUE(window->passwordChange()->isVisible());
    window->passwordChange()->close();
    window->close();
    EXPECT_EQ(stored().mid(49, 2), int16s({71}));
    EXPECT_EQ(stored().left(45), original.left(45));
}
