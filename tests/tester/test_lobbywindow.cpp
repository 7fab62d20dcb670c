#include "platform/gui/splashwindow.h"
#include "tester/lobbywindow.h"
#include "tester/core/questionpages.h"
#include "tester/startup.h"
#include "tester/core/classroomsession.h"
#include "tester/core/terminalclient.h"
#include "tester/core/testercontext.h"
#include "tester/testwindow.h"
#include "platform/core/fixedrecord.h"
#include "platform/core/workfolder.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/messageservice.h"
#include "tests/platform/officeprobe.h"
#include "tests/support/fakeexamserver.h"
#include "tests/support/scratchfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <csignal>
#include <unistd.h>

namespace {

// A file that cannot be written while the object lives: neither by its owner
// nor by root, whom permissions do not stop but the immutable flag does.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const QString &path)
        : m_path(path)
    {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        setImmutable(true);
    }
    ~ReadOnlyFile()
    {
        setImmutable(false);
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    }
    bool holds() const { return !QFile(m_path).open(QIODevice::ReadWrite); }

private:
    void setImmutable(bool on) const
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY);
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            (void)::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }

    QString m_path;
};

using ExamReplies::document;
using ExamReplies::examList;

ExamSlot slot(int questions, const QVector<qint32> &sizes)
{
    return ExamReplies::exam(questions, sizes);
}

void clickRow(FlexGrid *g, int row, bool twice = false)
{
    const QPoint at = g->visualRect(g->model()->index(row - 1, 0)).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
}

class LobbyWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(folder.path(QStringLiteral("Temp")));
        folder.write(QStringLiteral("set.tst"), "127.0.0.1       ");
        context.endProgram = [this](int code) { ended = code; };
    }
    void TearDown() override { app.reset(); }

    LobbyWindow *openLobby()
    {
        app = std::make_unique<TesterStartup>(context);
        app->start();
        QTest::keyClick(app->splash(), Qt::Key_Space);
        return app->lobby();
    }
    ClassroomSession &session() { return *app->session(); }
    TestWindow *testWindow() { return app->testWindow(); }
    bool hasExamList() { return app->session()->hasExamList(); }
    // Through the connection to the first "Inform"; a reply may go
    // without a byte for replyTimeoutMs.
    LobbyWindow *asked(int replyTimeoutMs = TerminalClient::DefaultReplyTimeoutMs)
    {
        LobbyWindow *lobby = openLobby();
        session().setReplyTimeout(replyTimeoutMs);
        EXPECT_EQ(server.take(6), QByteArray("Inform"));
        return lobby;
    }
    // Through the exam list to a student's double click and its "Files".
    void requestTest(LobbyWindow *lobby, const ExamSlot &exam)
    {
        server.send(examList(exam, 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return hasExamList(); }, 5000));
        clickRow(lobby->examGrid, 1);
        clickRow(lobby->studentGrid, 1, true);
        const QByteArray request = server.take(205);
        ASSERT_EQ(request.left(5), QByteArray("Files"));
        drawn = QuestionRequest::decode(request.mid(5));
        ASSERT_TRUE(drawn);
    }
    // The server's reply to the last "Files": the drawn documents in their
    // order, question `damaged` as a broken package that no office opens.
    QByteArray download(const QVector<qint32> &sizes, int damaged = 0) const
    {
        return ExamReplies::download(*drawn, sizes, static_cast<int>(sizes.size()), damaged);
    }
    // Hurried, the lobby connects again and shows the list it gets then.
    void connectsAgainForAnotherList(LobbyWindow *lobby)
    {
        session().contactTimer()->start(1);
        ASSERT_TRUE(server.acceptedAgain());
        ASSERT_EQ(server.take(6), QByteArray("Inform"));
        ExamSlot other = slot(3, {500, 1024, 5000, 3000});
        other.examName = fixedText(QStringLiteral("Химия"), 200);
        server.send(examList(other, 1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return session().state() == ClassroomSession::State::Ready; }, 5000));
        EXPECT_EQ(lobby->examGrid->textMatrix(1, 1).trimmed(), QStringLiteral("Химия"));
    }
    // The lobby has given up on a silent server and will connect again.
    bool gaveUpOnSilence(LobbyWindow *lobby)
    {
        return QTest::qWaitFor(
            [&] {
                return lobby->hintLabel->text() == QStringLiteral("Сервер не отвечает. Повторю соединение позже...");
            },
            5000);
    }

    ScratchFolder folder{false};
    // The questions of the last test asked for.
    std::optional<QuestionRequest> drawn;
    FakeExamServer server{WorkFolder::examPort()};
    ScriptedMessages boxes;
    TesterContext context;
    int ended = -1;
    std::unique_ptr<TesterStartup> app;
};

} // namespace

TEST_F(LobbyWindowTest, AClosedSessionIsAskedAgainEveryFiveSeconds)
{
    LobbyWindow *lobby = asked();
    EXPECT_EQ(lobby->windowTitle(), QStringLiteral("Подготовка к тестированию"));
    EXPECT_TRUE(lobby->refreshButton->isEnabled()); // nothing is being downloaded
    server.send("Nonnet");
    ASSERT_TRUE(QTest::qWaitFor([&] { return session().contactTimer()->interval() == 5000; }, 5000));
    EXPECT_EQ(lobby->hintLabel->text(), QStringLiteral("Сервер не настроен. Повторю соединение позже..."));
    EXPECT_TRUE(session().contactTimer()->isActive());
    session().contactTimer()->start(1);
    EXPECT_EQ(server.take(6), QByteArray("Inform"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(LobbyWindowTest, TheListsShowTheExamsAndTheirStudents)
{
    LobbyWindow *lobby = asked();
    server.send(examList(slot(3, {500, 1024, 5000, 3000}), 4), 777);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasExamList(); }, 5000));
    EXPECT_TRUE(lobby->refreshButton->isEnabled());
    EXPECT_EQ(lobby->examGrid->textMatrix(0, 1), QStringLiteral("Экзамен"));
    EXPECT_EQ(lobby->examGrid->textMatrix(1, 0).trimmed(), QStringLiteral("ИС-21"));
    EXPECT_EQ(lobby->examGrid->textMatrix(1, 1).trimmed(), QStringLiteral("Физика, зачёт"));
    EXPECT_TRUE(folder.exists(QStringLiteral("infot.tst")));

    clickRow(lobby->examGrid, 1);
    EXPECT_EQ(lobby->studentGrid->rows(), 5);
    EXPECT_EQ(lobby->studentGrid->textMatrix(4, 0).trimmed(), QStringLiteral("Студент 4"));
    EXPECT_EQ(lobby->studentGrid->textMatrix(0, 1), QStringLiteral("№ зачетки"));
}

TEST_F(LobbyWindowTest, AStudentWhoTookTheExamTodayIsRefusedAndMayPickAgain)
{
    LobbyWindow *lobby = asked();
    const ExamSlot exam = slot(3, {500, 1024, 5000, 3000});
    server.send(examList(exam, 4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasExamList(); }, 5000));
    clickRow(lobby->examGrid, 1);
    clickRow(lobby->studentGrid, 2, true);
    const QByteArray request = server.take(205);
    ASSERT_EQ(request.left(5), QByteArray("Files"));
    const auto q = QuestionRequest::decode(request.mid(5));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->examId, 77);
    EXPECT_EQ(q->studentId, 1002);
    EXPECT_FALSE(lobby->studentGrid->isEnabled());
    qint64 size = 2;
    for (int i = 1; i <= 3; ++i) {
        ASSERT_GE(q->questionNumbers[i], 1);
        ASSERT_LE(q->questionNumbers[i], 4);
        size += exam.fileSizes[q->questionNumbers[i]];
    }
    server.send("00" + QByteArray(size - 2, 'q'), 333);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.shown().isEmpty(); }, 5000));
    EXPECT_EQ(boxes.last().text, QStringLiteral("Вы уже сдавали этот экзамен сегодня!"));
    EXPECT_EQ(boxes.last().style, Msg::Exclamation);
    EXPECT_EQ(boxes.last().title, QString());
    EXPECT_TRUE(lobby->studentGrid->isEnabled());
    EXPECT_EQ(lobby->downloadProgressBar->value(), 0);
    EXPECT_FALSE(folder.exists(QStringLiteral("Temp/ob.tmp")));
    EXPECT_TRUE(lobby->isVisible());

    clickRow(lobby->studentGrid, 1, true);
    EXPECT_EQ(server.take(205).left(5), QByteArray("Files"));
}

TEST_F(LobbyWindowTest, TheDownloadIsCutIntoItsDocumentsAndTheTestBegins)
{
    const QVector<qint32> sizes = {500, 1024, 5000, 3000, 1};
    LobbyWindow *lobby = asked();
    ASSERT_NO_FATAL_FAILURE(requestTest(lobby, slot(5, sizes)));
    server.send(download(sizes), 1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return testWindow() != nullptr; }, 60000));
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(folder.read(QStringLiteral("Temp/%1.doc").arg(n)), document(n, sizes[n - 1])) << n;
    EXPECT_FALSE(lobby->isVisible());
    EXPECT_TRUE(testWindow()->isVisible());
    const TestSession &test = testWindow()->session();
    EXPECT_EQ(test.result.studentId, 1001);
    EXPECT_EQ(test.result.examId, 77);
    EXPECT_EQ(test.keys[3], 1 + 3 % 5);
    EXPECT_EQ(test.keys[6], 0);
    EXPECT_EQ(lobby->downloadProgressBar->value(), lobby->downloadProgressBar->maximum());
}

TEST_F(LobbyWindowTest, TheQuestionsBecomePagesWhileTheLobbyKeepsRunning)
{
    const QVector<qint32> sizes = {300, 300, 300, 300, 300};
    LobbyWindow *lobby = asked();
    ASSERT_NO_FATAL_FAILURE(requestTest(lobby, slot(5, sizes)));
    int ticksWhilePreparing = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (lobby->hintLabel->text() == QStringLiteral("Подготовка вопросов..."))
            ++ticksWhilePreparing;
    });
    ticker.start(10);
    const int damaged = 5;
    server.send(download(sizes, damaged));
    ASSERT_TRUE(QTest::qWaitFor([&] { return testWindow() != nullptr; }, 60000));
    EXPECT_GT(ticksWhilePreparing, 5);
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(folder.exists(QStringLiteral("Temp/%1.pdf").arg(n)), n != damaged) << n;
    EXPECT_EQ(lobby->downloadProgressBar->value(), lobby->downloadProgressBar->maximum());
}

TEST_F(LobbyWindowTest, ClosingTheLobbyWhileTheQuestionsBecomePagesGivesTheTestUp)
{
    const QVector<qint32> sizes = {300, 300, 300};
    LobbyWindow *lobby = asked();
    ASSERT_NO_FATAL_FAILURE(requestTest(lobby, slot(3, sizes)));
    server.send(download(sizes));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return lobby->hintLabel->text() == QStringLiteral("Подготовка вопросов..."); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([] { return !officeChildren().isEmpty(); }, 30000));
    lobby->close();
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(officeChildren().isEmpty());
    // Whatever the preparation had queued before it was given up is
    // delivered now, and must not open a test behind the closed lobby.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(testWindow(), nullptr);
    EXPECT_TRUE(QDir(folder.path(QStringLiteral("Temp")))
                    .entryList({QStringLiteral("*.doc"), QStringLiteral("*.pdf")}, QDir::Files)
                    .isEmpty());
}

TEST_F(LobbyWindowTest, AnExamListOutOfRangeIsRefused)
{
    LobbyWindow *lobby = asked();
    server.send(examList(slot(3, {500, 1024, 5000, 3000}), 52));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.shown().isEmpty(); }, 5000));
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("Сервер прислал неверный список экзаменов")));
    EXPECT_FALSE(hasExamList());
    EXPECT_TRUE(lobby->refreshButton->isEnabled());
    EXPECT_EQ(ended, -1);
    QTest::mouseClick(lobby->refreshButton, Qt::LeftButton);
    EXPECT_EQ(server.take(6), QByteArray("Inform"));
}

TEST_F(LobbyWindowTest, RefreshDropsAReplyStillArriving)
{
    LobbyWindow *lobby = asked();
    const QByteArray first = examList(slot(3, {500, 1024, 5000, 3000}), 2);
    server.send(first.left(2000));
    QTest::qWait(50);
    lobby->refreshButton->setEnabled(true); // as after an earlier list
    QTest::mouseClick(lobby->refreshButton, Qt::LeftButton);
    EXPECT_EQ(server.take(6), QByteArray("Inform"));
    ExamSlot other = slot(3, {500, 1024, 5000, 3000});
    other.examName = fixedText(QStringLiteral("Химия"), 200);
    server.send(first.mid(2000) + examList(other, 1), 500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasExamList(); }, 5000));
    EXPECT_EQ(lobby->examGrid->textMatrix(1, 1).trimmed(), QStringLiteral("Химия"));
}

TEST_F(LobbyWindowTest, AServerThatIsNotThereIsToldInTheHintLineAndTriedAgain)
{
    server.server.close();
    LobbyWindow *lobby = openLobby();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return lobby->hintLabel->text() == QStringLiteral("Сервер Сантора не запущен. Повторю соединение позже..."); },
        10000));
    ASSERT_TRUE(server.server.listen(QHostAddress::LocalHost, WorkFolder::examPort()));
    session().contactTimer()->start(1);
    EXPECT_EQ(server.take(6), QByteArray("Inform"));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(ended, -1);
}

TEST_F(LobbyWindowTest, WithoutAnAddressTheProgramEnds)
{
    folder.write(QStringLiteral("set.tst"), "                ");
    openLobby();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Сервер Сантора не запущен"));
    EXPECT_EQ(boxes.last().style, Msg::Critical);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Ошибка соединения"));
}

TEST_F(LobbyWindowTest, ALobbyWhoseConnectionIsClosedConnectsAgainAndShowsTheList)
{
    LobbyWindow *lobby = asked();
    server.send(examList(slot(3, {500, 1024, 5000, 3000}), 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasExamList(); }, 5000));
    server.peer->close();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return lobby->hintLabel->text() == QStringLiteral("Соединение было закрыто сервером. Повторю соединение позже..."); },
        5000));
    ASSERT_NO_FATAL_FAILURE(connectsAgainForAnotherList(lobby));
    EXPECT_TRUE(lobby->studentGrid->isEnabled());
    EXPECT_EQ(lobby->hintLabel->text(), QString());
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(ended, -1);
}

// The examiner's program restarted while the classroom computer turned its
// test into pages: the test opens all the same, and its result reaches the
// server once, on the connection made when it goes.
TEST_F(LobbyWindowTest, AConnectionClosedWhileTheTestIsPreparedLosesNothing)
{
    const QVector<qint32> sizes = {300, 300};
    LobbyWindow *lobby = asked();
    ASSERT_NO_FATAL_FAILURE(requestTest(lobby, slot(2, sizes)));
    session().setPreparationLimits(0, 0);
    server.send(download(sizes));
    server.peer->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return testWindow() != nullptr; }, 30000));
    TestWindow *test = testWindow();
    EXPECT_TRUE(test->questionMissingLabel->isVisible()); // no pages: told at once
    QTest::qWait(50);
    EXPECT_TRUE(boxes.shown().isEmpty());
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(test->answerButtons[0], Qt::LeftButton);

    ASSERT_TRUE(server.acceptedAgain());
    const auto kept = TestResult::decode(folder.read(QStringLiteral("tst.rez")));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->studentId, 1001);
    EXPECT_EQ(server.take(223), "Result" + kept->encode());
    EXPECT_EQ(server.take(6), QByteArray("Inform"));
    EXPECT_TRUE(lobby->isVisible());
    server.send(examList(slot(2, sizes), 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session().holdsUndeliveredResult(); }, 5000));
    EXPECT_FALSE(folder.exists(QStringLiteral("tst.rez")));
    EXPECT_EQ(server.received(0, 0), QByteArray());
    EXPECT_EQ(ended, -1);
}

// The server refuses the test asked for ("Nonnet": the exam was closed, or
// the list is out of date): the names go from the lobby with the list.
TEST_F(LobbyWindowTest, ARefusedPickEmptiesTheLobbysLists)
{
    LobbyWindow *lobby = asked();
    ASSERT_NO_FATAL_FAILURE(requestTest(lobby, slot(3, {500, 1024, 5000, 3000})));
    EXPECT_EQ(lobby->studentGrid->textMatrix(1, 0).trimmed(), QStringLiteral("Студент 1"));
    server.send("Nonnet");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return lobby->hintLabel->text() == QStringLiteral("Сервер не настроен. Повторю соединение позже..."); },
        5000));
    EXPECT_EQ(lobby->examGrid->textMatrix(1, 1).trimmed(), QString());
    EXPECT_EQ(lobby->studentGrid->rows(), 1);
    EXPECT_FALSE(lobby->examGrid->isEnabled());
    EXPECT_EQ(lobby->downloadProgressBar->value(), 0);
    EXPECT_EQ(server.take(6), QByteArray("Inform"));
    server.send(examList(slot(3, {500, 1024, 5000, 3000}), 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasExamList(); }, 5000));
    EXPECT_EQ(lobby->examGrid->textMatrix(1, 1).trimmed(), QStringLiteral("Физика, зачёт"));
    EXPECT_TRUE(lobby->examGrid->isEnabled());
}

// Another computer took the lobby's place at the server; the student picks
// his name while the lobby connects again, and gets his test without being
// told that the server is not set up.
TEST_F(LobbyWindowTest, AStudentWhoPicksWhileTheLobbyConnectsAgainGetsHisTest)
{
    const QVector<qint32> sizes = {300, 300, 300};
    LobbyWindow *lobby = asked();
    session().setPreparationLimits(0, 0);
    server.send(examList(slot(2, sizes), 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasExamList(); }, 5000));
    QStringList hints;
    QObject::connect(&session(), &ClassroomSession::statusChanged, [&](const QString &s) { hints << s; });
    server.peer->close();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return lobby->hintLabel->text() == QStringLiteral("Соединение было закрыто сервером. Повторю соединение позже..."); },
        5000));
    clickRow(lobby->examGrid, 1);
    clickRow(lobby->studentGrid, 2, true);
    EXPECT_FALSE(lobby->studentGrid->isEnabled());
    ASSERT_TRUE(server.acceptedAgain());
    EXPECT_EQ(server.take(6), QByteArray("Inform"));
    server.send(examList(slot(2, sizes), 2));
    const QByteArray request = server.take(205);
    ASSERT_EQ(request.left(5), QByteArray("Files"));
    drawn = QuestionRequest::decode(request.mid(5));
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->studentId, 1002);
    server.send(download(sizes));
    ASSERT_TRUE(QTest::qWaitFor([&] { return testWindow() != nullptr; }, 30000));
    EXPECT_EQ(testWindow()->session().result.studentId, 1002);
    EXPECT_FALSE(hints.contains(QStringLiteral("Сервер не настроен. Повторю соединение позже...")));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// A "tst.rez" cut short (the computer lost power while it was written) is
// no result: the student is told, the file is kept aside, nothing is sent.
TEST_F(LobbyWindowTest, AResultFileThatIsNoWholeResultIsToldAndKeptAside)
{
    folder.write(QStringLiteral("tst.rez"), TestResult{1001, 77, 1, 50, 2, {}, {}}.encode().left(200));
    LobbyWindow *lobby = openLobby();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("Файл ") + folder.path(QStringLiteral("tst.rez"))
                  + QStringLiteral(" не содержит целого результата теста (200 байт вместо 217), поэтому не отправлен "
                                   "на сервер.\r\nОн отложен в файл ")
                  + folder.path(QStringLiteral("tst.rez.bad")) + QStringLiteral(".\r\nСообщите об этом преподавателю."));
    EXPECT_EQ(boxes.last().style, Msg::Critical);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Ошибка"));
    EXPECT_EQ(folder.read(QStringLiteral("tst.rez.bad")).size(), 200);
    EXPECT_EQ(server.take(6), QByteArray("Inform"));
    server.send(examList(slot(3, {500, 1024, 5000, 3000}), 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasExamList(); }, 5000));
    EXPECT_EQ(server.received(1, 200), QByteArray());
    boxes.answer(Msg::Yes);
    lobby->close();
    EXPECT_EQ(boxes.shown().size(), 1); // nothing undelivered to ask about
    EXPECT_EQ(ended, 0);
}

TEST_F(LobbyWindowTest, ClosingWithAResultNotYetDeliveredAsksFirst)
{
    const QByteArray kept = TestResult{1001, 77, 1, 50, 2, {}, {}}.encode();
    folder.write(QStringLiteral("tst.rez"), kept);
    LobbyWindow *lobby = openLobby();
    EXPECT_EQ(server.take(223), "Result" + kept);
    boxes.answer(Msg::No);
    lobby->close();
    EXPECT_TRUE(lobby->isVisible());
    EXPECT_EQ(ended, -1);
    EXPECT_EQ(boxes.last().style, Msg::YesNo | Msg::Question);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("Результат теста еще не передан на сервер.")));
    boxes.answer(Msg::Yes);
    lobby->close();
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(folder.read(QStringLiteral("tst.rez")), kept); // sent at the next start
}

TEST_F(LobbyWindowTest, StartRemovesThePreviousRunsFiles)
{
    for (const char *f : {"spist.tst", "infot.tst", "Temp/3.doc", "Temp/4.DOC", "Temp/3.pdf", "Temp/lu41kq.tmp"})
        folder.write(QString::fromLatin1(f), "old");
    folder.write(QStringLiteral("Temp/keep.txt"), "keep");
    QFile::remove(folder.path(QStringLiteral("set.tst")));
    TesterStartup a(context);
    a.start();
    for (const char *f : {"spist.tst", "infot.tst", "Temp/3.doc", "Temp/4.DOC", "Temp/3.pdf", "Temp/lu41kq.tmp"})
        EXPECT_FALSE(folder.exists(QString::fromLatin1(f))) << f;
    EXPECT_TRUE(folder.exists(QStringLiteral("Temp/keep.txt")));
    EXPECT_TRUE(folder.exists(QStringLiteral("set.tst"))); // created empty
    EXPECT_TRUE(context.serverAddress.trimmed().isEmpty());
}

TEST_F(LobbyWindowTest, AListReplyThatStopsHalfWayIsDroppedAndAskedForAgain)
{
    LobbyWindow *lobby = asked(200);
    const QByteArray reply = examList(slot(3, {500, 1024, 5000, 3000}), 2);
    server.send(reply.left(reply.size() / 2));
    ASSERT_TRUE(gaveUpOnSilence(lobby));
    EXPECT_TRUE(lobby->refreshButton->isEnabled());
    EXPECT_TRUE(session().contactTimer()->isActive());
    EXPECT_EQ(session().contactTimer()->interval(), 5000);
    // What the server might still send for the old connection is never read.
    server.send(reply.mid(reply.size() / 2));
    session().contactTimer()->start(1);
    ASSERT_TRUE(server.acceptedAgain());
    EXPECT_EQ(server.take(6), QByteArray("Inform"));
    server.send(reply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasExamList(); }, 5000));
    EXPECT_EQ(lobby->examGrid->textMatrix(1, 1).trimmed(), QStringLiteral("Физика, зачёт"));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(ended, -1);
}

TEST_F(LobbyWindowTest, ADownloadThatStallsIsDroppedAndTheStudentPicksAgain)
{
    LobbyWindow *lobby = asked(200);
    ASSERT_NO_FATAL_FAILURE(requestTest(lobby, slot(3, {500, 1024, 5000, 3000})));
    EXPECT_FALSE(lobby->refreshButton->isEnabled()); // while the test is being downloaded
    server.send("10" + QByteArray(700, 'q'));
    ASSERT_TRUE(gaveUpOnSilence(lobby));
    EXPECT_EQ(lobby->downloadProgressBar->value(), 0);
    EXPECT_TRUE(lobby->refreshButton->isEnabled());

    ASSERT_NO_FATAL_FAILURE(connectsAgainForAnotherList(lobby));
    clickRow(lobby->examGrid, 1);
    clickRow(lobby->studentGrid, 1, true);
    EXPECT_EQ(server.take(205).left(5), QByteArray("Files"));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(testWindow(), nullptr);
}

TEST_F(LobbyWindowTest, AReadOnlyAddressFileIsRead)
{
    const QString path = folder.path(QStringLiteral("set.tst"));
    folder.write(QStringLiteral("set.tst"), "10.1.2.3        ");
    const ReadOnlyFile readOnly(path);
    if (!readOnly.holds())
        GTEST_SKIP() << "this file system lets the file be written whatever its permissions";
    TesterStartup a(context);
    a.start();
    EXPECT_EQ(context.serverAddress.trimmed(), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(folder.read(QStringLiteral("set.tst")), QByteArray("10.1.2.3        "));
}

// count small text documents "Temp/<n>.doc" that any office converts.
QStringList plainQuestions(ScratchFolder &folder, int count)
{
    QDir().mkpath(folder.path(QStringLiteral("Temp")));
    QStringList documents;
    for (int n = 1; n <= count; ++n) {
        const QString doc = QStringLiteral("Temp/%1.doc").arg(n);
        folder.write(doc, QByteArray("Question ") + QByteArray::number(n));
        documents << folder.path(doc);
    }
    return documents;
}

TEST(PagePreparationTest, TheWholeTestsTimeLimitEndsThePreparation)
{
    ScratchFolder folder{false};
    const QStringList documents = plainQuestions(folder, 20);
    // The test's time is up before the office has started: not one document
    // is converted, whatever each one's own limit.
    PagePreparation preparation(documents, 1, 60000);
    QSignalSpy finished(&preparation, &PagePreparation::finished);
    preparation.start();
    ASSERT_TRUE(finished.wait(60000));
    for (int n = 1; n <= 20; ++n)
        EXPECT_FALSE(folder.exists(QStringLiteral("Temp/%1.pdf").arg(n))) << n;
}

TEST(PagePreparationTest, GivingUpDoesNotWaitForAnOfficeThatHangs)
{
    ScratchFolder folder{false};
    const QStringList documents = plainQuestions(folder, 50);
    // Each document may take two minutes: only killing the office lets the
    // preparation end sooner once its work is not wanted.
    auto preparation = std::make_unique<PagePreparation>(documents, 120000, 120000);
    QSignalSpy converting(preparation.get(), &PagePreparation::documentDone);
    preparation->start();
    ASSERT_TRUE(converting.wait(60000));
    const QList<qint64> office = officeChildren();
    ASSERT_FALSE(office.isEmpty());
    for (qint64 pid : office)
        ::kill(static_cast<pid_t>(pid), SIGSTOP);
    QElapsedTimer giving;
    giving.start();
    preparation.reset();
    EXPECT_LT(giving.elapsed(), 60000);
    EXPECT_TRUE(officeChildren().isEmpty());
}

// Whether the office with this process id listens on its pipe already, and
// so may have answered its starter.
bool officeListens(qint64 pid)
{
    QFile arguments(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!arguments.open(QIODevice::ReadOnly))
        return true; // gone: whatever it did, it was not stopped in time
    const QByteArray accept = "--accept=pipe,name=";
    for (const QByteArray &argument : arguments.readAll().split('\0'))
        if (argument.startsWith(accept)) {
            const QString pipe = QString::fromUtf8(argument.mid(accept.size()).split(';').first());
            return QFileInfo::exists(QStringLiteral("/tmp/OSL_PIPE_%1_%2").arg(::getuid()).arg(pipe));
        }
    return true;
}

// The office stops while it is still starting, long before it answers; in
// the second case so does the fresh office started in its place. One office
// that hangs while starting costs the student its start limit, and every
// question has its pages; when the fresh one hangs as well, the office is
// given up and the test opens without pages, well before the test's limit.
TEST(PagePreparationTest, AnOfficeStoppedWhileStartingIsReplacedByAFreshOne)
{
    struct Case
    {
        const char *what;
        int stoppedStarts;
        bool pages;
    };
    const QList<Case> cases = {
        {"the first office", 1, true},
        {"the fresh office too", 2, false},
    };
    // Time enough for an office to come up on a busy computer; the test's
    // limit is well past two starts and the work of the fresh office.
    constexpr int startLimitMs = 8000;
    constexpr int testLimitMs = 40000;
    for (const Case &c : cases) {
        // An office that listened before it was stopped may have come up
        // already: the case is run again, as it did not show what it is for.
        for (int attempt = 1;; ++attempt) {
            ScratchFolder folder{false};
            const QStringList documents = plainQuestions(folder, 5);
            PagePreparation preparation(documents, testLimitMs);
            preparation.setStartLimit(startLimitMs);
            QSignalSpy finished(&preparation, &PagePreparation::finished);
            QList<qint64> stopped;
            bool tooLate = false;
            QElapsedTimer waited;
            waited.start();
            preparation.start();
            const bool allStopped = QTest::qWaitFor(
                [&] {
                    for (qint64 pid : officeChildren()) {
                        if (stopped.contains(pid))
                            continue;
                        ::kill(static_cast<pid_t>(pid), SIGSTOP);
                        tooLate = tooLate || officeListens(pid);
                        stopped << pid;
                    }
                    return stopped.size() >= c.stoppedStarts || !finished.isEmpty();
                },
                testLimitMs);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, testLimitMs + 60000)) << c.what;
            const qint64 opened = waited.elapsed();
            ASSERT_TRUE(allStopped) << c.what;
            EXPECT_TRUE(officeChildren().isEmpty()) << c.what;
            if (tooLate && attempt < 3)
                continue;
            ASSERT_FALSE(tooLate) << c.what << ": every office listened before it could be stopped";
            EXPECT_EQ(stopped.size(), c.stoppedStarts) << c.what;
            EXPECT_LT(opened, testLimitMs) << c.what;
            for (int n = 1; n <= 5; ++n)
                EXPECT_EQ(folder.exists(QStringLiteral("Temp/%1.pdf").arg(n)), c.pages) << c.what << " " << n;
            break;
        }
    }
}

// The office stops on the third of five documents: that one alone goes
// without pages, and the student waits no longer than the limits say. Past
// a document's own limit its office is killed and the documents after it
// go to a fresh office; at the whole test's limit the test opens with the
// pages that are ready.
TEST(PagePreparationTest, AnOfficeStoppedOnOneDocumentCostsThatDocumentAloneWithinTheLimits)
{
    struct Case
    {
        const char *limit;
        int testLimitMs;
        int documentLimitMs;
        bool laterPages; // the documents after the stopped one have pages
    };
    // The limits leave a busy computer's office time enough for the first
    // two documents, its start included: were either cut short, the office
    // stopped would be another than the third's.
    const QList<Case> cases = {
        {"the document's own", 120000, 30000, true},
        {"the whole test's", 45000, 120000, false},
    };
    for (const Case &c : cases) {
        ScratchFolder folder{false};
        const QStringList documents = plainQuestions(folder, 5);
        PagePreparation preparation(documents, c.testLimitMs, c.documentLimitMs);
        // Stopped in the worker's own thread as the second document is done,
        // before the third is handed to the office.
        QList<qint64> stopped;
        QObject::connect(
            &preparation, &PagePreparation::documentDone, &preparation,
            [&stopped](int done) {
                if (done != 2)
                    return;
                stopped = officeChildren();
                for (qint64 pid : stopped)
                    ::kill(static_cast<pid_t>(pid), SIGSTOP);
            },
            Qt::DirectConnection);
        QSignalSpy finished(&preparation, &PagePreparation::finished);
        QElapsedTimer waited;
        waited.start();
        preparation.start();
        ASSERT_TRUE(finished.wait(c.testLimitMs + 60000)) << c.limit;
        ASSERT_FALSE(stopped.isEmpty()) << c.limit;
        EXPECT_LT(waited.elapsed(), c.testLimitMs + 5000) << c.limit;
        for (int n = 1; n <= 5; ++n)
            EXPECT_EQ(folder.exists(QStringLiteral("Temp/%1.pdf").arg(n)), n < 3 || (n > 3 && c.laterPages))
                << c.limit << " " << n;
        EXPECT_TRUE(officeChildren().isEmpty()) << c.limit;
    }
}
