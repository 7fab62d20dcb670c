#include "platform/gui/splashwindow.h"
#include "tester/lobbywindow.h"
#include "tester/questionpages.h"
#include "tester/startup.h"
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
#include <QLabel>
#include <QProgressBar>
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

ExamSlot slot(int questions, const QVector<qint32> &sizes)
{
    ExamSlot s;
    s.examId = 77;
    s.examName = fixedText(QStringLiteral("Физика, зачёт"), 200);
    s.groupName = fixedText(QStringLiteral("ИС-21"), 15);
    s.groupId = 3;
    s.questionCount = static_cast<qint16>(questions);
    s.fileCount = static_cast<qint16>(sizes.size());
    s.testMinutes = 20;
    for (int q = 1; q <= sizes.size(); ++q) {
        s.fileSizes[q] = sizes[q - 1];
        s.keyMask[q] = 10;
        s.maskedKeys[q] = static_cast<quint8>(10 + 1 + q % 5);
    }
    return s;
}

QByteArray inform(ExamSlot s, int students)
{
    s.studentCount = static_cast<qint16>(students);
    QByteArray block = s.encode();
    for (int i = 1; i <= students; ++i)
        block += StudentEntry{1000 + i, QStringLiteral("Студент %1").arg(i), QStringLiteral("З-%1").arg(i), 0}.encode();
    GradeScale g;
    g.gradeCriteria = {85, 100, 70, 85, 50, 70, 0, 50};
    return InformReply::build({block}, g.encode());
}

// A document of its own bytes for question n, of the given size.
QByteArray document(int n, int size)
{
    QByteArray d(size, '\0');
    for (int i = 0; i < size; ++i)
        d[i] = static_cast<char>('a' + (n * 7 + i) % 26);
    return d;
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
    // Through the connection to the first "Inform"; a reply may go
    // without a byte for replyTimeoutMs.
    LobbyWindow *asked(int replyTimeoutMs = TerminalClient::DefaultReplyTimeoutMs)
    {
        LobbyWindow *lobby = openLobby();
        lobby->tcpClient->setReplyTimeout(replyTimeoutMs);
        EXPECT_EQ(server.take(6), QByteArray("Inform"));
        return lobby;
    }
    // Through the exam list to a student's double click and its "Files".
    void requestTest(LobbyWindow *lobby, const ExamSlot &exam)
    {
        server.send(inform(exam, 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return lobby->hasExamList(); }, 5000));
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
        QByteArray reply = "10";
        for (int i = 1; i <= sizes.size(); ++i) {
            const int n = drawn->questionNumbers[i];
            reply += n == damaged ? QByteArray("PK\x03\x04", 4).leftJustified(sizes[n - 1], '\0')
                                  : document(n, sizes[n - 1]);
        }
        return reply;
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return lobby->contactTimer->interval() == 5000; }, 5000));
    EXPECT_EQ(lobby->hintLabel->text(), QStringLiteral("Сервер не настроен. Повторю соединение позже..."));
    EXPECT_TRUE(lobby->contactTimer->isActive());
    lobby->contactTimer->start(1);
    EXPECT_EQ(server.take(6), QByteArray("Inform"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(LobbyWindowTest, TheListsShowTheExamsAndTheirStudents)
{
    LobbyWindow *lobby = asked();
    server.send(inform(slot(3, {500, 1024, 5000, 3000}), 4), 777);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lobby->hasExamList(); }, 5000));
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
    server.send(inform(exam, 4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lobby->hasExamList(); }, 5000));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return lobby->testWindow() != nullptr; }, 60000));
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(folder.read(QStringLiteral("Temp/%1.doc").arg(n)), document(n, sizes[n - 1])) << n;
    EXPECT_FALSE(lobby->isVisible());
    EXPECT_TRUE(lobby->testWindow()->isVisible());
    const TestSession &test = lobby->testWindow()->session();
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return lobby->testWindow() != nullptr; }, 60000));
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
    EXPECT_EQ(lobby->testWindow(), nullptr);
    EXPECT_TRUE(QDir(folder.path(QStringLiteral("Temp")))
                    .entryList({QStringLiteral("*.doc"), QStringLiteral("*.pdf")}, QDir::Files)
                    .isEmpty());
}

TEST_F(LobbyWindowTest, AnExamListOutOfRangeIsRefused)
{
    LobbyWindow *lobby = asked();
    server.send(inform(slot(3, {500, 1024, 5000, 3000}), 52));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.shown().isEmpty(); }, 5000));
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("Сервер прислал неверный список экзаменов")));
    EXPECT_FALSE(lobby->hasExamList());
    EXPECT_TRUE(lobby->refreshButton->isEnabled());
    EXPECT_EQ(ended, -1);
    QTest::mouseClick(lobby->refreshButton, Qt::LeftButton);
    EXPECT_EQ(server.take(6), QByteArray("Inform"));
}

TEST_F(LobbyWindowTest, RefreshDropsAReplyStillArriving)
{
    LobbyWindow *lobby = asked();
    const QByteArray first = inform(slot(3, {500, 1024, 5000, 3000}), 2);
    server.send(first.left(2000));
    QTest::qWait(50);
    lobby->refreshButton->setEnabled(true); // as after an earlier list
    QTest::mouseClick(lobby->refreshButton, Qt::LeftButton);
    EXPECT_EQ(server.take(6), QByteArray("Inform"));
    ExamSlot other = slot(3, {500, 1024, 5000, 3000});
    other.examName = fixedText(QStringLiteral("Химия"), 200);
    server.send(first.mid(2000) + inform(other, 1), 500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lobby->hasExamList(); }, 5000));
    EXPECT_EQ(lobby->examGrid->textMatrix(1, 1).trimmed(), QStringLiteral("Химия"));
}

TEST_F(LobbyWindowTest, AServerThatIsNotThereEndsTheProgram)
{
    server.server.close();
    openLobby();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended != -1; }, 10000));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Сервер Сантора не запущен"));
    EXPECT_EQ(boxes.last().style, Msg::Critical);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Ошибка соединения"));
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST_F(LobbyWindowTest, TheServerClosingTheConnectionEndsTheProgram)
{
    asked();
    server.peer->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended != -1; }, 5000));
    EXPECT_EQ(boxes.last().text, QStringLiteral("Соединение было закрыто сервером"));
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST_F(LobbyWindowTest, StartRemovesThePreviousRunsFiles)
{
    for (const char *f : {"spist.tst", "infot.tst", "Temp/3.doc", "Temp/4.DOC", "Temp/3.pdf"})
        folder.write(QString::fromLatin1(f), "old");
    folder.write(QStringLiteral("Temp/keep.txt"), "keep");
    QFile::remove(folder.path(QStringLiteral("set.tst")));
    TesterStartup a(context);
    a.start();
    for (const char *f : {"spist.tst", "infot.tst", "Temp/3.doc", "Temp/4.DOC", "Temp/3.pdf"})
        EXPECT_FALSE(folder.exists(QString::fromLatin1(f))) << f;
    EXPECT_TRUE(folder.exists(QStringLiteral("Temp/keep.txt")));
    EXPECT_TRUE(folder.exists(QStringLiteral("set.tst"))); // created empty
    EXPECT_TRUE(context.serverAddress.trimmed().isEmpty());
}

TEST_F(LobbyWindowTest, AListReplyThatStopsHalfWayIsDroppedAndAskedForAgain)
{
    LobbyWindow *lobby = asked(200);
    const QByteArray reply = inform(slot(3, {500, 1024, 5000, 3000}), 2);
    server.send(reply.left(reply.size() / 2));
    ASSERT_TRUE(gaveUpOnSilence(lobby));
    EXPECT_TRUE(lobby->refreshButton->isEnabled());
    EXPECT_TRUE(lobby->contactTimer->isActive());
    EXPECT_EQ(lobby->contactTimer->interval(), 5000);
    // What the server might still send for the old connection is never read.
    server.send(reply.mid(reply.size() / 2));
    lobby->contactTimer->start(1);
    ASSERT_TRUE(server.acceptedAgain());
    EXPECT_EQ(server.take(6), QByteArray("Inform"));
    server.send(reply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lobby->hasExamList(); }, 5000));
    EXPECT_EQ(lobby->examGrid->textMatrix(1, 1).trimmed(), QStringLiteral("Физика, зачёт"));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(ended, -1);
}

TEST_F(LobbyWindowTest, ADownloadThatStallsIsDroppedAndRefreshGivesACleanList)
{
    LobbyWindow *lobby = asked(200);
    ASSERT_NO_FATAL_FAILURE(requestTest(lobby, slot(3, {500, 1024, 5000, 3000})));
    EXPECT_FALSE(lobby->refreshButton->isEnabled()); // while the test is being downloaded
    server.send("10" + QByteArray(700, 'q'));
    ASSERT_TRUE(gaveUpOnSilence(lobby));
    EXPECT_FALSE(lobby->hasExamList());
    EXPECT_EQ(lobby->examGrid->textMatrix(1, 1), QString());
    EXPECT_TRUE(lobby->studentGrid->isEnabled());
    EXPECT_EQ(lobby->downloadProgressBar->value(), 0);
    ASSERT_TRUE(lobby->refreshButton->isEnabled());

    QTest::mouseClick(lobby->refreshButton, Qt::LeftButton);
    ASSERT_TRUE(server.acceptedAgain());
    EXPECT_EQ(server.take(6), QByteArray("Inform"));
    ExamSlot other = slot(3, {500, 1024, 5000, 3000});
    other.examName = fixedText(QStringLiteral("Химия"), 200);
    server.send(inform(other, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lobby->hasExamList(); }, 5000));
    EXPECT_EQ(lobby->examGrid->textMatrix(1, 1).trimmed(), QStringLiteral("Химия"));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(lobby->testWindow(), nullptr);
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
