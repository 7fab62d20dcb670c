/*
 * Tests the exam set-up window as the examiner reaches it from the main window: choosing a group
 * and an exam, adding them to the first free exam slot together with the info, student list and
 * grade scale files, the checks that refuse an add, cancelling open exams while a classroom
 * terminal is busy, and the reset when the window is brought back. The fixture keeps one
 * ExamServerHost for the whole test and rebuilds the main and set-up windows on each open(), while
 * TestTerminal plays a classroom computer over the exam server's socket.
 */
#include "server/core/databasefile.h"
#include "server/core/servercontext.h"
#include "server/exam/examsetupwindow.h"
#include "server/exam/openexamsgrid.h"
#include "server/mainwindow.h"
#include "platform/core/database.h"
#include "platform/core/fixedrecord.h"
#include "platform/core/recordset.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/messageservice.h"
#include "tests/support/catalogue.h"
#include "tests/support/scratchfolder.h"
#include "tests/support/testterminal.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void clickRow(FlexGrid *g, int row)
{
    // Grid row numbers count the header row, as textMatrix does, so grid row 1 is model row 0; the
    // click lands in the middle of that row's column-1 cell.
    const QRect cell = g->visualRect(g->model()->index(row - 1, 1));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
}

class ExamSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m.db = openScratchDatabase(folder);
        ASSERT_TRUE(m.db.isOpen());
        // The settings come from the server.set in the scratch folder; showAnswerResult is
        // switched on so the add can be seen to copy it into sinf.tst.
        m.settings = *ServerSettings::decode(folder.read(QStringLiteral("server.set")));
        m.settings.showAnswerResult = true;
    }
    void TearDown() override
    {
        // The windows go before the host they were built with, and the host before the database.
        delete window.data();
        delete main.data();
        host.reset();
        closeScratchDatabase(m.db);
    }

    // The set-up as the examiner opens it: from the main window.
    ExamSetupWindow *open()
    {
        // A repeated call throws away the windows of the earlier call; the host is made only once,
        // so one exam server serves every reopening within a test.
        delete window.data();
        delete main.data();
        if (!host)
            host = std::make_unique<ExamServerHost>(m);
        main = new MainWindow(m, host.get());
        main->showModeless();
        QTest::mouseClick(main->examSetupButton, Qt::LeftButton);
        // The set-up window is opened by the button's handler, so it is found among the visible
        // top-level widgets.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *setup = qobject_cast<ExamSetupWindow *>(w); setup && setup->isVisible())
                window = setup;
        EXPECT_NE(window.data(), nullptr);
        return window;
    }
    void pickGroup(int row = 1)
    {
        QTest::mouseClick(window->chooseGroupButton, Qt::LeftButton);
        clickRow(window->groupList, row);
    }
    void pickExam(int row = 1) { clickRow(window->examList, row); }
    void add() { QTest::mouseClick(window->addExamButton, Qt::LeftButton); }

    ScratchFolder folder;
    ScriptedMessages boxes;
    ServerContext m;
    std::unique_ptr<ExamServerHost> host;
    QPointer<MainWindow> main;
    QPointer<ExamSetupWindow> window;
};

} // namespace

TEST_F(ExamSetupTest, AnAddedExamFillsTheFirstFreeSlotAndWritesItsFiles)
{
    const SeededExam seeded = seedExam(m.db, folder);
    // The 20-entry list from an earlier run must be replaced, not partly overwritten: after the
    // add it holds 3 entries of 51 bytes.
    folder.write(QStringLiteral("spis0.tst"), QByteArray(51 * 20, 'x')); // left by an earlier run
    open();
    // The main window hides while the set-up is open and shows again once it closes.
    EXPECT_TRUE(main->isHidden());
    pickGroup();
    EXPECT_EQ(window->groupNameLabel->text(), QStringLiteral("ИС-21"));
    pickExam();
    EXPECT_EQ(window->examBox->text(), QStringLiteral("Физика, зачёт"));
    EXPECT_EQ(window->folderBox->text(), QStringLiteral("Вопросы\\Физика"));
    EXPECT_EQ(window->fileCountBox->text(), QStringLiteral("12"));
    add();
    ASSERT_TRUE(boxes.shown().isEmpty()) << boxes.last().text.toStdString();

    EXPECT_EQ(m.exams.openCount(), 1);
    // Adding opens the slot, but the session is not running until the window closes.
    EXPECT_FALSE(m.exams.running());
    const ExamSlot &s = m.exams.slot(0);
    EXPECT_TRUE(s.isOpen());
    EXPECT_EQ(s.groupId, seeded.groupId);
    EXPECT_EQ(s.examId, seeded.examId);
    EXPECT_EQ(s.questionCount, 5);
    EXPECT_EQ(s.fileCount, 12);
    EXPECT_EQ(s.testMinutes, 20);
    EXPECT_EQ(s.studentCount, 3);
    EXPECT_EQ(s.createdDate, 46357.0); // 1 December 2026
    EXPECT_EQ(s.fileSizes[12], QFile(questionDocument(12)).size());
    // Sizes are kept for the 12 documents only; entry 13 stays 0.
    EXPECT_EQ(s.fileSizes[13], 0);
    for (int q = 1; q <= 12; ++q)
        EXPECT_EQ(s.key(q), seeded.keys[q]) << q;

    const auto info = ExamSlot::decode(folder.read(QStringLiteral("info0.tst")));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->encode(), s.encode());
    const QByteArray studentList = folder.read(QStringLiteral("spis0.tst"));
    ASSERT_EQ(studentList.size(), 3 * 51);
    // The second 51-byte entry is the second student, with its blank padding trimmed.
    EXPECT_EQ(StudentEntry::decode(studentList.mid(51))->studentName.trimmed(), QStringLiteral("Петрова А.С."));
    const auto scale = GradeScale::decode(folder.read(QStringLiteral("sinf.tst")));
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->gradeCriteria, m.settings.gradeCriteria);
    EXPECT_TRUE(scale->showAnswerResult);

    EXPECT_EQ(window->openExamsGrid->examGrid->textMatrix(1, 0).trimmed(), QStringLiteral("Физика, зачёт"));
    EXPECT_EQ(window->openExamsGrid->groupGrid->textMatrix(1, 0).trimmed(), QStringLiteral("ИС-21"));
    EXPECT_FALSE(window->openExamsGrid->examGrid->isColumnHidden(1)); // the set-up shows the discipline
    EXPECT_EQ(window->openExamsGrid->examGrid->textMatrix(1, 1).trimmed(), QStringLiteral("Физика"));
    // A successful add empties the group and exam fields for the next add.
    EXPECT_TRUE(window->groupNameLabel->text().isEmpty());
    EXPECT_TRUE(window->examBox->text().isEmpty());

    window->close();
    EXPECT_TRUE(m.exams.running());
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->openExamsGrid->examGrid->textMatrix(1, 0).trimmed(), QStringLiteral("Физика, зачёт"));
}

TEST_F(ExamSetupTest, TheAddChecksComeInTheirOrder)
{
    const SeededExam seeded = seedExam(m.db, folder);
    const QString folderPath = QStringLiteral("Вопросы/Физика/");
    // Each case arranges one condition on top of the reset below and expects its own warning; the
    // student case comes last because the students it inserts are never removed again.
    const struct
    {
        const char *name;
        std::function<void()> arrange;
        bool group;
        bool exam;
        QString text;
    } cases[] = {
        {"five exams open", [&] {
             ExamSlot busy;
             busy.groupId = 1;
             // Every slot is taken, so the add is refused before any group or exam has been
             // picked.
             for (int i = 0; i < ExamSession::SlotCount; ++i)
                 m.exams.open(i, busy);
         },
         false, false,
         QStringLiteral("Уже создано 5 экзаменов! Отмените один или несколько экзаменов, чтобы добавить новый.")},
        {"no group", [] {}, false, true, QStringLiteral("Необходимо выбрать группу!")},
        {"no exam", [] {}, true, false, QStringLiteral("Необходимо выбрать экзамен!")},
        {"more questions than documents",
         [&] { QSqlQuery(m.db).exec(QStringLiteral("UPDATE ekzameny SET kolvop=13")); }, true, true,
         QStringLiteral("Количество вопросов в тесте превышает общее кол-во вопросов!\r\n"
                        "Перейдите в настройки экзамена и измените настройки.")},
        {"a document missing", [&] { QFile::remove(folder.path(folderPath + QStringLiteral("12.doc"))); }, true, true,
         QStringLiteral("Отсутствует вопрос N  12\r\nПроверьте наличие всех файлов с вопросами и повторите добавление "
                        "экзамена.")},
        {"no key file", [&] { QFile::remove(folder.path(folderPath + QStringLiteral("quest.tst"))); }, true, true,
         QStringLiteral("Отсутствует файл с ключами Quest.tst\r\nПроверьте наличие этого файла в папке с вопросами\r\n"
                        "по дисциплине или неверно указан путь к папке.")},
        {"a key not set",
         [&] {
             KeyArray k = seeded.keys;
             k[3] = 0;
             KeyFile::write(seeded.folder, k);
         },
         true, true,
         QStringLiteral("Не указан вариант правильного ответа на вопрос №  3\r\nВведите ответ на этот вопрос и "
                        "проверьте другие.")},
        {"a damaged key file", [&] { folder.write(folderPath + QStringLiteral("quest.tst"), QByteArray(1503, '\1').replace(1002, 501, QByteArray(501, '\7'))); },
         true, true,
         QStringLiteral("Поврежден файл с ключами.\r\nПовторите ввод ответов и проверьте их правильность.")},
        {"a document the classroom computers cannot take",
         [&] { folder.write(folderPath + QStringLiteral("12.doc"), QByteArray(ExamSlot::MaxDocumentSize + 1, 'x')); },
         true, true,
         QStringLiteral("Файл с вопросом N  12 больше 8 МБ: компьютеры класса не примут такой экзамен.\r\n"
                        "Уменьшите файл и повторите добавление экзамена.")},
        {"a group the classroom computers cannot list (last: it keeps its students)",
         [&] {
             // The 3 seeded students plus 49 make 52, one more than the 51 the message names.
             for (int i = 0; i < 49; ++i)
                 Db::insert(m.db, QStringLiteral("students"),
                            {{QStringLiteral("fio"), QStringLiteral("Студент %1").arg(i)},
                             {QStringLiteral("shifr"), QStringLiteral("x%1").arg(i)},
                             {QStringLiteral("gruppa"), seeded.groupId}},
                            nullptr);
         },
         true, true,
         QStringLiteral("В группе 52 студентов, а в списке экзамена на компьютерах класса помещается не больше 51.\r\n"
                        "Разделите группу и повторите добавление экзамена.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh catalogue state for every case.
        for (int i = 0; i < ExamSession::SlotCount; ++i)
            m.exams.cancel(i);
        // Puts back the question count that the documents case changed.
        QSqlQuery(m.db).exec(QStringLiteral("UPDATE ekzameny SET kolvop=5"));
        // Each case seeds its own group, named from a hash of the case name so that no two
        // seedings share a name.
        seedExam(m.db, folder, SeedOptions{.group = QStringLiteral("tmp%1").arg(qHash(QString::fromLatin1(c.name)))});
        KeyFile::write(seeded.folder, seeded.keys);
        c.arrange();
        open();
        if (c.group)
            pickGroup();
        if (c.exam)
            pickExam();
        boxes.clear();
        add();
        ASSERT_FALSE(boxes.shown().isEmpty());
        EXPECT_EQ(boxes.last().text, c.text);
        EXPECT_EQ(boxes.last().style, Msg::Exclamation);
        EXPECT_EQ(boxes.last().title, QStringLiteral("Предупреждение"));
        // A refused add writes no info file, and only the full-slots case leaves any slot counted.
        EXPECT_FALSE(folder.exists(QStringLiteral("info0.tst")));
        EXPECT_EQ(m.exams.openCount(), c.name == std::string("five exams open") ? 5 : 0);
        delete window.data();
        delete main.data();
    }
}

TEST_F(ExamSetupTest, AsManyDocumentsAsQuestionsIsEnough)
{
    // Five documents for five questions pass; the refusal above needs more questions than
    // documents, 13 against 12.
    SeedOptions o;
    o.files = 5;
    o.questions = 5;
    seedExam(m.db, folder, o);
    open();
    pickGroup();
    pickExam();
    add();
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(m.exams.openCount(), 1);
}

TEST_F(ExamSetupTest, AnEmptyCatalogueAndAGroupWithoutStudentsAreRefused)
{
    seedExam(m.db, folder, SeedOptions{.students = {}});
    QSqlQuery(m.db).exec(QStringLiteral("DELETE FROM ekzameny"));
    open();
    QTest::mouseClick(window->chooseGroupButton, Qt::LeftButton);
    // The seeded group has no students, so the pick is refused and the set-up stays at the group
    // list.
    clickRow(window->groupList, 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("В группе нет студентов, введите информацию по студентам"));
    EXPECT_TRUE(window->groupList->isVisible());
    EXPECT_FALSE(window->examList->isVisible());
    EXPECT_FALSE(window->addExamButton->isEnabled());
    EXPECT_TRUE(window->groupNameLabel->text().isEmpty());

    seedExam(m.db, folder, SeedOptions{.group = QStringLiteral("ЭК-11"), .exam = QStringLiteral("Удалится")});
    QSqlQuery(m.db).exec(QStringLiteral("DELETE FROM ekzameny"));
    // The lists were read when the window opened, so they are refreshed to see the new group and
    // the emptied exam table.
    window->groupList->recordSet()->refresh();
    clickRow(window->groupList, 2);
    EXPECT_EQ(window->groupNameLabel->text(), QStringLiteral("ЭК-11"));
    window->examList->recordSet()->refresh();
    add();
    // With no exam left in the table, the add reports an empty database.
    EXPECT_EQ(boxes.last().text, QStringLiteral("База данных пустая!"));
}

TEST_F(ExamSetupTest, CancellingClearsTheSlotAndItsFilesButNotTheLastExamOfABusyTerminal)
{
    const SeededExam seeded = seedExam(m.db, folder);
    open();
    pickGroup();
    pickExam();
    add();
    ASSERT_EQ(m.exams.openCount(), 1);
    window->close();
    ASSERT_TRUE(m.exams.running());
    open();

    // Port 0 lets the system choose a free port, which the terminal then connects to.
    ASSERT_TRUE(main->examServer->listen(0));
    auto terminal = std::make_unique<TestTerminal>(main->examServer->serverPort());
    // The terminal asks for the list and starts a test, so the only open exam is busy and its
    // cancel is refused.
    ASSERT_TRUE(terminal->askList());
    ASSERT_TRUE(terminal->takeTest(static_cast<qint32>(seeded.studentIds[0]), static_cast<qint32>(seeded.examId), {1, 2, 3, 4, 5}));
    clickRow(window->openExamsGrid->examGrid, 1);
    QTest::mouseClick(window->cancelExamButton, Qt::LeftButton);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("Это единственный экзамен в списке проводимых.\r\n")));
    EXPECT_EQ(m.exams.openCount(), 1);
    EXPECT_TRUE(folder.exists(QStringLiteral("info0.tst")));

    // His computer gone, no icon shows him: the cancel follows the icons,
    // though his result is still awaited.
    terminal.reset();
    // qWaitFor keeps the event loop running until the first terminal icon is hidden.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main->terminalIcons[0]->isVisibleTo(main.data()); }));
    ASSERT_FALSE(main->examServer->awaitedTests().isEmpty());
    boxes.clear();
    QTest::mouseClick(window->cancelExamButton, Qt::LeftButton);
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.last().text.toStdString();
    EXPECT_EQ(m.exams.openCount(), 0);

    // Back on the network, it sends his result: it is stored all the same.
    TestTerminal back(main->examServer->serverPort());
    back.sendResult(static_cast<qint32>(seeded.studentIds[0]), static_cast<qint32>(seeded.examId), {1, 2, 3, 4, 5});
    // Returns -1 when the count query fails, so a failing query is told apart from a count of 0.
    const auto storedRows = [&] {
        QSqlQuery rows(m.db);
        return rows.exec(QStringLiteral("SELECT count(*) FROM ocenki WHERE tipoc=2")) && rows.next()
            ? rows.value(0).toInt()
            : -1;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedRows() == 1; })) << storedRows();
    EXPECT_TRUE(main->examServer->awaitedTests().isEmpty());
    EXPECT_FALSE(m.exams.running());
    EXPECT_FALSE(m.exams.slot(0).isOpen());
    // The closed slot no longer keeps the added exam's created date.
    EXPECT_EQ(m.exams.slot(0).createdDate, 36892.0);
    EXPECT_FALSE(folder.exists(QStringLiteral("info0.tst")));
    EXPECT_FALSE(folder.exists(QStringLiteral("spis0.tst")));
    // sinf.tst, unlike the numbered info and list files, stays after the cancel.
    EXPECT_TRUE(folder.exists(QStringLiteral("sinf.tst")));
    EXPECT_TRUE(window->openExamsGrid->examGrid->textMatrix(1, 0).trimmed().isEmpty());

    // A free slot's row: no count changes, leftovers of an earlier run go.
    folder.write(QStringLiteral("info3.tst"), "old");
    // Grid row 4 is slot 3, which was never opened.
    clickRow(window->openExamsGrid->examGrid, 4);
    QTest::mouseClick(window->cancelExamButton, Qt::LeftButton);
    EXPECT_EQ(m.exams.openCount(), 0);
    EXPECT_FALSE(folder.exists(QStringLiteral("info3.tst")));
    window->close();
    // With no slot open, closing the window does not start the session.
    EXPECT_FALSE(m.exams.running());
}

TEST_F(ExamSetupTest, TwoOpenExamsLetABusySessionCancelOne)
{
    const SeededExam seeded = seedExam(m.db, folder);
    open();
    pickGroup();
    pickExam();
    add();
    pickGroup();
    pickExam();
    add();
    ASSERT_EQ(m.exams.openCount(), 2);
    // Starts the session while the set-up window is still open, so the terminal can take a test.
    m.exams.startIfAnyOpen();
    ASSERT_TRUE(main->examServer->listen(0));
    TestTerminal terminal(main->examServer->serverPort());
    ASSERT_TRUE(terminal.askList());
    ASSERT_TRUE(terminal.takeTest(static_cast<qint32>(seeded.studentIds[0]), static_cast<qint32>(seeded.examId), {1, 2, 3, 4, 5}));
    // Row 2 is the second slot; with the first still open, the busy session may lose it.
    clickRow(window->openExamsGrid->examGrid, 2);
    QTest::mouseClick(window->cancelExamButton, Qt::LeftButton);
    EXPECT_EQ(m.exams.openCount(), 1);
    EXPECT_TRUE(m.exams.running());
}

TEST_F(ExamSetupTest, ComingBackToTheWindowEmptiesTheGroupAndDetails)
{
    seedExam(m.db, folder);
    open();
    pickGroup();
    pickExam();
    ASSERT_FALSE(window->examBox->text().isEmpty());
    // Showing another window and then activating the set-up again clears its group and exam
    // fields; WA_DeleteOnClose frees the other window when it closes.
    auto *other = new WindowBase;
    other->setAttribute(Qt::WA_DeleteOnClose);
    other->showModeless();
    window->activate();
    EXPECT_TRUE(window->groupNameLabel->text().isEmpty());
    EXPECT_TRUE(window->examBox->text().isEmpty());
    other->close();
}

TEST_F(ExamSetupTest, AGroupThatLostItsStudentsFailsTheAddWithoutCountingTheSlot)
{
    seedExam(m.db, folder);
    open();
    pickGroup();
    pickExam();
    // The students go after the group was picked, so the failure comes at the add itself.
    QSqlQuery(m.db).exec(QStringLiteral("DELETE FROM students"));
    add();
    EXPECT_EQ(boxes.last().text, QStringLiteral("Ошибка чтения/записи файла"));
    EXPECT_EQ(boxes.last().style, Msg::Critical);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Ошибка"));
    // The failed add neither counts nor opens the slot and leaves no info or list file behind.
    EXPECT_EQ(m.exams.openCount(), 0);
    EXPECT_FALSE(m.exams.slot(0).isOpen());
    EXPECT_FALSE(folder.exists(QStringLiteral("info0.tst")));
    EXPECT_FALSE(folder.exists(QStringLiteral("spis0.tst")));
}
