#include "tester/studenthelpwindow.h"
#include "tester/core/classroomsession.h"
#include "tester/core/testercontext.h"
#include "tester/testwindow.h"
#include "platform/core/fixedrecord.h"
#include "platform/core/workfolder.h"
#include "platform/gui/messageservice.h"
#include "platform/office/documentview.h"
#include "tests/support/fakeexamserver.h"
#include "tests/support/scratchfolder.h"

#include <QDir>
#include <QLabel>
#include <QPdfWriter>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A one-page question as its prepared pages, so that no office is needed.
void writePages(const QString &pdf, int n)
{
    QPdfWriter w(pdf);
    QPainter p(&w);
    p.drawText(QRect(0, 0, 4000, 400), QStringLiteral("Вопрос %1").arg(n));
}

// A box that keeps the student for a while, as a slow reader would.
class SlowBoxes : public ScriptedMessages
{
public:
    int box(const QString &text, Msg::Style style, const QString &title) override
    {
        if (text == QStringLiteral("Правильно") || text == QStringLiteral("Неверно"))
            QThread::msleep(delayMs);
        return ScriptedMessages::box(text, style, title);
    }
    int delayMs = 0;
};

class TestWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(folder.path(QStringLiteral("Temp")));
        ServerAddress address;
        address.host = QStringLiteral("127.0.0.1");
        classroom = std::make_unique<ClassroomSession>(address, server.port());
        ASSERT_TRUE(classroom->start());
        ASSERT_EQ(server.take(6), QByteArray("Inform"));
    }
    void TearDown() override
    {
        delete window.data();
        classroom.reset();
    }

    // A test of `count` questions drawn as 10, 20, 30, ...; the key of
    // question 10k is 1 + k % 5.
    TestWindow *begin(int count, int minutes = 20, bool showRight = false)
    {
        window = new TestWindow(*classroom, drawn(count, minutes, showRight));
        window->showModeless();
        return window;
    }
    TestSession drawn(int count, int minutes = 20, bool showRight = false)
    {
        TestSession test;
        test.exam.examId = 5;
        test.exam.questionCount = static_cast<qint16>(count);
        test.exam.fileCount = 500;
        test.exam.testMinutes = static_cast<qint16>(minutes);
        test.gradeScale.gradeCriteria = {85, 100, 70, 85, 50, 70, 0, 50};
        test.gradeScale.showAnswerResult = showRight;
        for (int k = 1; k <= count; ++k) {
            test.questions[k] = static_cast<qint16>(10 * k);
            test.keys[10 * k] = static_cast<quint8>(right(k));
            writePages(folder.path(QStringLiteral("Temp/%1.pdf").arg(10 * k)), 10 * k);
        }
        test.result.studentId = 42;
        test.result.examId = 5;
        return test;
    }
    static int right(int position) { return 1 + position % 5; }
    int position() const { return window->session().position; }
    void click(int answer) { QTest::mouseClick(window->answerButtons[answer - 1], Qt::LeftButton); }
    void skip() { QTest::mouseClick(window->skipButton, Qt::LeftButton); }
    // Answers the position on show: right or wrong.
    void answer(bool correct)
    {
        const int r = right(position());
        click(correct ? r : (r % 5) + 1);
    }
    // The finished test has gone with its window.
    bool testGone()
    {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }
    TestResult sentResult()
    {
        // The lobby may have asked for the exam list again meanwhile.
        while (server.received(6).startsWith("Inform"))
            server.take(6);
        const QByteArray sent = server.take(223);
        EXPECT_EQ(sent.left(6), QByteArray("Result"));
        return TestResult::decode(sent.mid(6)).value_or(TestResult());
    }

    ScratchFolder folder{false};
    FakeExamServer server;
    SlowBoxes boxes;
    std::unique_ptr<ClassroomSession> classroom;
    QPointer<TestWindow> window;
};

} // namespace

TEST_F(TestWindowTest, SkippedQuestionsComeBackAfterTheLast)
{
    begin(5);
    EXPECT_EQ(window->questionNumberLabel->text(), QStringLiteral("1"));
    EXPECT_EQ(window->clockLabel->text(), QStringLiteral("20 мин"));
    EXPECT_TRUE(window->calculatorButton->isVisible());
    answer(true);                 // 1
    EXPECT_EQ(position(), 2);
    skip();                       // 2
    EXPECT_EQ(position(), 3);
    answer(true);                 // 3
    answer(false);                // 4
    answer(true);                 // 5
    EXPECT_EQ(position(), 2);
    EXPECT_EQ(window->questionNumberLabel->text(), QStringLiteral("2"));
    skip();                       // the only one left: shown again
    EXPECT_EQ(position(), 2);
    answer(true);                 // 2: the test ends
    const TestResult r = sentResult();
    EXPECT_EQ(r.studentId, 42);
    EXPECT_EQ(r.examId, 5);
    EXPECT_EQ(r.correctCount, 4);
    EXPECT_EQ(r.correctPercent, 80);
    EXPECT_EQ(r.grade, 4);
    EXPECT_EQ(r.questionNumbers[5], 50);
    EXPECT_EQ(r.answers[2], right(2));
    EXPECT_NE(r.answers[4], right(4));
    EXPECT_EQ(r.answers[6], 0);
    EXPECT_EQ(folder.read(QStringLiteral("tst.rez")), r.encode());

    ASSERT_GE(boxes.shown().size(), 3);
    const auto &shown = boxes.shown();
    const auto n = shown.size();
    EXPECT_EQ(shown[n - 3].text, QStringLiteral("Количество правильных ответов - 4"));
    EXPECT_EQ(shown[n - 2].text, QStringLiteral("Вы ответили на 80 % поставленных вопросов"));
    EXPECT_EQ(shown[n - 1].text, QStringLiteral("Ваша оценка: 4"));
    EXPECT_EQ(shown[n - 1].style, Msg::Exclamation);
    EXPECT_EQ(shown[n - 1].title, QStringLiteral("Результаты теста"));
    EXPECT_EQ(shown[n - 3].style, Msg::OkOnly);

    // Back in the lobby, which asks for the exams again.
    EXPECT_EQ(server.take(6), QByteArray("Inform"));
    EXPECT_TRUE(testGone());
}

TEST_F(TestWindowTest, TheScaleMarksEachAnsweredPositionInItsShare)
{
    begin(3);
    skip();
    answer(false); // position 2
    const QImage scale = window->progressScale->pixmap().toImage();
    const QColor yellow(0xFF, 0xFF, 0x00);
    EXPECT_NE(scale.pixelColor(19, 2), yellow);
    EXPECT_EQ(scale.pixelColor(20, 2), yellow);
    EXPECT_EQ(scale.pixelColor(39, 4), yellow);
    EXPECT_NE(scale.pixelColor(40, 2), yellow);
    EXPECT_NE(scale.pixelColor(25, 5), yellow);
}

TEST_F(TestWindowTest, TheHintHidesTwoWrongAnswersOncePerTest)
{
    auto hiddenAnswers = [this] {
        int hidden = 0;
        for (QRadioButton *b : window->answerButtons)
            hidden += b->isHidden() ? 1 : 0;
        return hidden;
    };
    for (int round = 0; round < 15; ++round) {
        begin(5);
        window->giveHint();
        EXPECT_EQ(hiddenAnswers(), 2);
        EXPECT_FALSE(window->answerButtons[right(1) - 1]->isHidden());
        EXPECT_EQ(window->hint(), TestWindow::Hint::WrongAnswersHidden);
        skip();
        EXPECT_EQ(hiddenAnswers(), 0);
        EXPECT_FALSE(window->skipButton->isHidden());
        EXPECT_EQ(window->hint(), TestWindow::Hint::Given);
        window->giveHint(); // the one hint has been given
        EXPECT_EQ(hiddenAnswers(), 0);
        for (int k = 1; k <= 5; ++k)
            answer(true);
        sentResult();
        EXPECT_TRUE(testGone());
    }
}

TEST_F(TestWindowTest, TheHelpWindowShowsTheStudentsText)
{
    folder.write(QStringLiteral("Readme_test.txt"), "Строка 1\r\nСтрока 2\r\n");
    begin(5);
    QTest::mouseClick(window->helpButton, Qt::LeftButton);
    StudentHelpWindow *help = window->findChild<StudentHelpWindow *>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->helpTextBox->toPlainText().startsWith(QStringLiteral("Строка 1\nСтрока 2\n")));
    help->close(); // closing it gives the hint
    EXPECT_FALSE(help->isVisible());
    EXPECT_EQ(window->hint(), TestWindow::Hint::WrongAnswersHidden);
}

TEST_F(TestWindowTest, TimeRunningOutEndsTheTestWithTheAnswersGiven)
{
    begin(5, 1);
    window->setTickInterval(5);
    answer(true);
    window->clockTimer->start(5);
    const TestResult r = sentResult();
    EXPECT_EQ(r.correctCount, 1);
    EXPECT_EQ(r.correctPercent, 20);
    EXPECT_EQ(r.grade, 2);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Время тестирования истекло"));
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Время!"));
    EXPECT_EQ(boxes.shown()[0].style, Msg::OkOnly);
}

TEST_F(TestWindowTest, AQuestionWithoutPagesIsToldAtOnce)
{
    begin(3);
    QFile::remove(folder.path(QStringLiteral("Temp/20.pdf")));
    EXPECT_TRUE(window->questionView->isVisible());
    skip();
    EXPECT_EQ(position(), 2);
    EXPECT_FALSE(window->questionView->isVisible());
    EXPECT_TRUE(window->questionMissingLabel->isVisible());
    EXPECT_EQ(window->questionMissingLabel->text(),
              QStringLiteral("Этот вопрос не удается показать. Сообщите преподавателю."));
    skip();
    EXPECT_TRUE(window->questionView->isVisible());
    EXPECT_FALSE(window->questionMissingLabel->isVisible());
}

TEST_F(TestWindowTest, MovesAnswerAtOnceAndTheLastQuestionReachedStaysInView)
{
    begin(6);
    DocumentView *view = window->questionView;
    QSignalSpy ended(view, &DocumentView::linkEnded);
    skip();
    EXPECT_EQ(position(), 2);
    EXPECT_EQ(view->pageCount(), 0) << "the move returned before the pages were read";
    ASSERT_TRUE(ended.wait());
    EXPECT_TRUE(view->linkedPath().endsWith(QStringLiteral("/20.pdf")));
    EXPECT_EQ(view->pageCount(), 1);

    // Moves faster than pages are read: the questions passed are dropped.
    ended.clear();
    for (int k = 0; k < 3; ++k)
        skip();
    EXPECT_EQ(position(), 5);
    ASSERT_TRUE(ended.wait());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(view->linkedPath().endsWith(QStringLiteral("/50.pdf")));
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(window->questionMissingLabel->isVisible());
}

TEST_F(TestWindowTest, AQuestionWhosePagesCannotBeReadIsTold)
{
    begin(3);
    QFile damaged(folder.path(QStringLiteral("Temp/20.pdf")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("%PDF-1.4 and nothing more");
    damaged.close();
    QSignalSpy ended(window->questionView, &DocumentView::linkEnded);
    skip();
    ASSERT_TRUE(ended.wait());
    EXPECT_FALSE(window->questionView->isVisible());
    EXPECT_TRUE(window->questionMissingLabel->isVisible());
}

TEST_F(TestWindowTest, AResultFileThatCannotBeWrittenIsToldAndTheResultStillSent)
{
    QDir().mkpath(folder.path(QStringLiteral("tst.rez"))); // a folder in its place
    begin(1);
    answer(true);
    const TestResult r = sentResult();
    EXPECT_EQ(r.correctCount, 1);
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_TRUE(boxes.shown()[0].text.startsWith(QStringLiteral("Не удается записать результат теста в файл ")));
    EXPECT_EQ(boxes.shown()[0].style, Msg::Critical);
    EXPECT_TRUE(classroom->holdsUndeliveredResult());
    EXPECT_FALSE(classroom->undeliveredResultOnDisk());
}

TEST_F(TestWindowTest, TimeRunningOutDuringTheRightOrWrongBoxEndsTheTestOnce)
{
    begin(5, 1, true);
    window->setTickInterval(10);
    boxes.delayMs = 60; // the student reads the box for six ticks: the whole minute and more
    answer(true);
    const TestResult r = sentResult();
    EXPECT_EQ(r.correctCount, 1);
    QTest::qWait(100);
    EXPECT_FALSE(server.received(1, 200).contains("Result")); // no second result
    int timeUp = 0, rightBoxes = 0;
    for (const auto &b : boxes.shown()) {
        timeUp += b.text == QStringLiteral("Время тестирования истекло") ? 1 : 0;
        rightBoxes += b.text == QStringLiteral("Правильно") ? 1 : 0;
    }
    EXPECT_EQ(timeUp, 1);
    EXPECT_EQ(rightBoxes, 1);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral(" "));
}

TEST_F(TestWindowTest, TheClockCountsDownInHalfMinutes)
{
    begin(5, 30);
    window->setTickInterval(300);
    window->clockTimer->start(300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->elapsedMinutes() > 0; }, 5000));
    EXPECT_EQ(window->elapsedMinutes(), 0.5);
    EXPECT_EQ(window->clockLabel->text(), QStringLiteral("29,5 мин"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->elapsedMinutes() > 0.5; }, 5000));
    EXPECT_EQ(window->clockLabel->text(), QStringLiteral("29 мин"));
}

TEST_F(TestWindowTest, ScrollingStaysWithinItsBounds)
{
    begin(5);
    const int start = window->questionView->y();
    QTest::mouseClick(window->scrollUpButton, Qt::LeftButton);
    EXPECT_EQ(window->questionView->y(), start);
    for (int i = 0; i < 20; ++i)
        QTest::mouseClick(window->scrollDownButton, Qt::LeftButton);
    EXPECT_EQ(window->questionView->y(), -400);
    QTest::mouseClick(window->scrollUpButton, Qt::LeftButton);
    EXPECT_EQ(window->questionView->y(), -350);
}

TEST_F(TestWindowTest, AMissingCalculatorIsTold)
{
    qputenv("EXAM_CALCULATOR", "/nonexistent/calculator");
    begin(5);
    QTest::mouseClick(window->calculatorButton, Qt::LeftButton);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Не могу найти программу"));
    EXPECT_EQ(boxes.last().style, Msg::Exclamation);
    qunsetenv("EXAM_CALCULATOR");
}

TEST(StudentHelpWindowTest, AHugeHelpTextIsShownFromItsBeginningOnly)
{
    ScratchFolder folder(false);
    ScriptedMessages boxes;
    const QByteArray line = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюя\n").toUtf8();
    QByteArray body;
    while (body.size() < (2 << 20))
        body += line;
    // Three starts a byte apart: wherever the text is cut, one of them is cut
    // inside a character.
    for (const char *start : {"", "x", "xx"}) {
        const QByteArray file = start + body;
        folder.write(QStringLiteral("Readme_test.txt"), file);
        StudentHelpWindow help;
        const QString shown = help.helpTextBox->toPlainText();
        const QString whole = QString::fromUtf8(file);
        EXPECT_GT(shown.size(), 10 * line.size()) << start;
        EXPECT_LT(shown.size(), whole.size() / 2) << start;
        // Each line is shown with its end of line: the last one gains one.
        EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << start;
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
}
