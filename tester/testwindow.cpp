/*
 * Runs one test in a frameless window. The constructor only lays out the question area, the
 * position and clock labels, the choices and the tool buttons; the first activation starts the
 * test. Each choice goes through answer() or moveOn() into the session, which advances the
 * position until every question is answered, and showQuestion() then shows the prepared pages for
 * that position or a notice. The clock is a single-shot timer rescheduled against an elapsed
 * timer, and each tick takes half a minute off. Running out of time, like answering everything,
 * leads to finishTest(), which grades, sends the result, shows the boxes and closes the window.
 */
#include "tester/testwindow.h"

#include "tester/studenthelpwindow.h"
#include "tester/core/classroomsession.h"
#include "tester/core/questionpages.h"
#include "platform/core/desktopprogram.h"
#include "platform/core/workfolder.h"
#include "platform/gui/messageservice.h"
#include "platform/gui/timerheldbox.h"
#include "platform/office/documentview.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTimer>

namespace {

constexpr int kQuestionTop = 0;
constexpr int kQuestionHeight = 478;
// The view is taller than the area that clips it, so scrolling moves the view inside the area
// rather than scrolling its contents.
constexpr int kLinkedHeight = 1000;
constexpr int kLowestTop = -438;
// The skip's id among the choices; the answers are 1..5.
constexpr int kSkip = 6;
const QColor kScaleGround(0x40, 0x40, 0x40);

// Maps a question number to its downloaded document in the work folder; question 12 gives
// "Temp/12.doc".
QString documentOf(int questionNumber)
{
    return WorkFolder::path(QStringLiteral("Temp/%1.doc").arg(questionNumber));
}

} // namespace

TestWindow::TestWindow(ClassroomSession &classroom, TestSession session)
    : WindowBase(nullptr)
    , m_classroom(classroom)
    , m_session(std::move(session))
{
    setObjectName(QStringLiteral("TestWindow"));
    setWindowTitle(QStringLiteral("Тестирование"));
    // No border, no close box, no taskbar button: the test is left only by
    // finishing it.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::Tool);
    // Closing deletes the window. Once finishTest() has allowed the close, nothing of the test
    // outlives it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(795, 562);
    centerOnScreen();
    setAutoFillBackground(true);

    addQuestionView();
    addPositionAndClock();
    addChoiceButtons();
    addToolButtons();
    addClockTimer();
}

TestWindow::~TestWindow() = default;

void TestWindow::addQuestionView()
{
    questionArea = new QWidget(this);
    questionArea->setObjectName(QStringLiteral("questionArea"));
    questionArea->setGeometry(0, kQuestionTop, 795, kQuestionHeight);
    questionArea->setAutoFillBackground(true);
    questionArea->setStyleSheet(QStringLiteral("#questionArea { background: white; }"));
    questionView = new DocumentView(questionArea);
    questionView->setObjectName(QStringLiteral("questionView"));
    questionView->setAccessibleName(QStringLiteral("Вопрос"));
    questionView->setFrameShape(QFrame::NoFrame);
    questionView->setPlain(true);
    questionView->setPreparingNoticeShown(false);
    questionView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    questionView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    questionView->setGeometry(0, 0, 795, kLinkedHeight);
    questionView->hide();
    questionMissingLabel = new QLabel(questionArea);
    questionMissingLabel->setObjectName(QStringLiteral("questionMissingLabel"));
    questionMissingLabel->setAlignment(Qt::AlignCenter);
    questionMissingLabel->setWordWrap(true);
    questionMissingLabel->setGeometry(40, 150, 715, 120);
    questionMissingLabel->hide();
    // Pages that cannot be read or drawn, or none at all, are told as a
    // question without pages.
    connect(questionView, &DocumentView::linkEnded, this, [this](bool shown) {
        // The pages are loaded after createLinkLater() returns, so a failure is only known here.
        // The notice replaces the view when loading failed or gave no pages.
        if (!shown || questionView->pageCount() == 0)
            showQuestionPages(false);
    });
}

void TestWindow::addPositionAndClock()
{
    auto label = [this](QLabel *&l, const char *name, const QString &text, int x, int y, int w) {
        l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(x, y, w, 20);
    };
    label(questionCaption, "questionCaption", QStringLiteral("Вопрос"), 10, 486, 60);
    label(questionNumberLabel, "questionNumberLabel", QString(), 70, 486, 60);
    label(timeLeftCaption, "timeLeftCaption", QStringLiteral("Осталось"), 10, 510, 60);
    label(clockLabel, "clockLabel", QString(), 70, 510, 80);
    questionNumberLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));
    clockLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));
    progressScale = new QLabel(this);
    progressScale->setObjectName(QStringLiteral("progressScale"));
    progressScale->setAccessibleName(QStringLiteral("Отвечено"));
    progressScale->setGeometry(10, 540, 60, 6);
    progressScale->setStyleSheet(QStringLiteral("background: #404040;"));
    // A 60×6 pixmap kept across calls: markAnswered() paints onto it and the label is given a
    // fresh copy after each paint.
    m_scale = QPixmap(60, 6);
    m_scale.fill(kScaleGround);
    progressScale->setPixmap(m_scale);
}

void TestWindow::addChoiceButtons()
{
    m_choices = new QButtonGroup(this);
    auto addChoice = [this](int id, const QString &name, int x) {
        auto *b = new QRadioButton(this);
        b->setObjectName(name);
        b->setGeometry(x, 514, 22, 22);
        b->hide();
        m_choices->addButton(b, id);
        return b;
    };
    // The answer's letter, or the skip's arrow, above each button.
    auto addMark = [this](const QString &text, const QRect &where, const QString &style) {
        auto *mark = new QLabel(text, this);
        mark->setGeometry(where);
        mark->setStyleSheet(style);
    };
    for (int k = 1; k <= 5; ++k) {
        const QString letter(QLatin1Char("ABCDE"[k - 1]));
        // Button k sits 56 pixels right of the one before: A at 190, B at 246, and so on up to E
        // at 414. Its letter mark sits 2 pixels further right.
        const int x = 190 + (k - 1) * 56;
        answerButtons[k - 1] = addChoice(k, QStringLiteral("answerButton") + letter, x);
        answerButtons[k - 1]->setAccessibleName(letter);
        addMark(letter, QRect(x + 2, 490, 20, 20), QStringLiteral("font-weight: bold;"));
    }
    skipButton = addChoice(kSkip, QStringLiteral("skipButton"), 490);
    skipButton->setToolTip(QStringLiteral("Пропустить вопрос"));
    skipButton->setAccessibleName(skipButton->toolTip());
    addMark(QStringLiteral("»"), QRect(494, 488, 20, 22), QStringLiteral("font-weight: bold; font-size: 12pt;"));
    // The ids double as answers. 1 to 5 go to the session as the chosen answer, while the skip
    // moves on without recording one.
    connect(m_choices, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == kSkip)
            moveOn();
        else
            answer(id);
    });
}

void TestWindow::addToolButtons()
{
    auto button = [this](QPushButton *&b, const char *name, const QString &text, const QString &tip, int x,
                         int w) {
        b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, 500, w, 30);
        if (!tip.isEmpty()) {
            b->setToolTip(tip);
            b->setAccessibleName(tip);
        }
        b->setFocusPolicy(Qt::NoFocus);
    };
    button(scrollUpButton, "scrollUpButton", QStringLiteral("▲"), QStringLiteral("Прокрутить текст вопроса вверх"),
           560, 34);
    button(scrollDownButton, "scrollDownButton", QStringLiteral("▼"), QStringLiteral("Прокрутить текст вопроса вниз"),
           598, 34);
    button(calculatorButton, "calculatorButton", QStringLiteral("Калькулятор"), QString(), 640, 96);
    button(helpButton, "helpButton", QStringLiteral("?"), QString(), 744, 40);
    helpButton->setAccessibleName(QStringLiteral("Справка"));
    // Only the help is there before the test begins.
    for (QPushButton *b : {calculatorButton, scrollUpButton, scrollDownButton})
        b->hide();
    connect(scrollUpButton, &QPushButton::clicked, this, [this] { scrollQuestion(+50); });
    connect(scrollDownButton, &QPushButton::clicked, this, [this] { scrollQuestion(-50); });
    connect(calculatorButton, &QPushButton::clicked, this, &TestWindow::startCalculator);
    // showHelp() returns the same window on every click. UniqueConnection keeps repeated clicks
    // from connecting giveHint more than once.
    connect(helpButton, &QPushButton::clicked, this, [this] {
        // Closing the help during this test is the moment of its hint.
        connect(showHelp(), &StudentHelpWindow::hidden, this, &TestWindow::giveHint, Qt::UniqueConnection);
    });
}

void TestWindow::addClockTimer()
{
    clockTimer = new QTimer(this);
    clockTimer->setObjectName(QStringLiteral("clockTimer"));
    clockTimer->setSingleShot(true);
    connect(clockTimer, &QTimer::timeout, this, &TestWindow::keepTime);
}

// Activation can happen many times (for instance after a box closes), so m_started makes the start
// run only once.
void TestWindow::onActivated()
{
    if (m_started)
        return;
    for (QPushButton *b : {calculatorButton, scrollUpButton, scrollDownButton})
        b->show();
    m_started = true;
    questionView->show();
    showQuestion();
    clockLabel->setText(QString::number(m_session.exam.testMinutes) + QStringLiteral(" мин"));
    // The clock is measured from here. Tick times are derived from this start, not from the
    // previous tick.
    m_testTime.start();
    waitForNextTick();
    for (QAbstractButton *b : m_choices->buttons())
        b->show();
}

void TestWindow::showQuestion()
{
    // Only pages prepared before the test are shown: a question whose
    // document could not be turned into pages is not converted now, which
    // would hold the student for as long as the office takes. The pages are
    // read and drawn beside the window, so that a move answers at once.
    const QString pages = QuestionPages::pagesOf(documentOf(m_session.questions[m_session.position]));
    // Shows the session's position, not the question's number in the exam.
    questionNumberLabel->setText(QString::number(m_session.position));
    // A question without prepared pages clears whatever was shown for the previous question, so no
    // stale pages remain under the notice.
    if (!QFileInfo(pages).isFile()) {
        questionView->clear();
        showQuestionPages(false);
        return;
    }
    showQuestionPages(true);
    // The view is shown before loading ends; linkEnded hides it again if the pages turn out
    // unusable.
    questionView->createLinkLater(pages);
}

void TestWindow::showQuestionPages(bool shown)
{
    questionView->setVisible(shown);
    questionMissingLabel->setVisible(!shown);
    questionMissingLabel->setText(
        shown ? QString() : QStringLiteral("Этот вопрос не удается показать. Сообщите преподавателю."));
}

// The answered mark uses the position before moveOn() changes it.
void TestWindow::answer(int choice)
{
    m_session.answer(choice);
    markAnswered(m_session.position);
    moveOn();
}

void TestWindow::moveOn()
{
    // With the result shown, the verdict box holds the clock. If time ran out while the box was
    // open, the test has already finished and nothing more may happen here.
    if (m_session.gradeScale.showAnswerResult) {
        const bool right = m_session.isRight(m_session.position);
        if (boxWithClockHeld(right ? QStringLiteral("Правильно") : QStringLiteral("Неверно"), Msg::OkOnly,
                             QStringLiteral(" ")))
            return;
    }
    m_session.moveOn();
    // Skipped questions keep the test going, since the session moves on until every one is
    // answered.
    if (m_session.allAnswered()) {
        finishTest();
        return;
    }
    clearChoice();
    showQuestion();
}

void TestWindow::clearChoice()
{
    // An exclusive group does not allow its checked button to be unchecked, so exclusivity is
    // lifted while every choice is cleared.
    m_choices->setExclusive(false);
    for (QAbstractButton *b : m_choices->buttons())
        b->setChecked(false);
    m_choices->setExclusive(true);
    // The hint holds for the one question it was given on.
    if (m_hint == Hint::WrongAnswersHidden) {
        for (QAbstractButton *b : m_choices->buttons())
            b->show();
        m_hint = Hint::Given;
    }
}

void TestWindow::markAnswered(int position)
{
    // qMax keeps a test without questions from dividing by zero. With 25 questions each mark is
    // 2.4 pixels wide: position 3 fills from 4.8 to 6.2 plus one, that is 4.8 to 7.2, and only the
    // top 5 of the 6 rows are filled.
    const int count = qMax(1, m_session.questionCount());
    const float x = 60.0f / static_cast<float>(count);
    QPainter p(&m_scale);
    const float left = position * x - x;
    const float right = position * x - 1;
    p.fillRect(QRectF(left, 0, right - left + 1, 5), QColor(0xFF, 0xFF, 0x00));
    p.end();
    progressScale->setPixmap(m_scale);
}

void TestWindow::redrawProgressScale()
{
    // Repaints the mark of every answered position, numbered from 1, onto the kept pixmap after
    // each tick.
    for (int k = 1; k <= m_session.questionCount(); ++k)
        if (m_session.answered[k])
            markAnswered(k);
}

void TestWindow::waitForNextTick()
{
    if (m_finished)
        return;
    // Due times count from the test's start, so delays do not add up. With 30-second ticks the
    // third is due at 90000 ms; at 89950 ms elapsed the timer waits 50 ms, and an overdue tick
    // waits 0.
    const qint64 due = qint64(m_ticksDone + 1) * m_tickMs;
    clockTimer->start(static_cast<int>(qMax<qint64>(0, due - m_testTime.elapsed())));
}

void TestWindow::keepTime()
{
    // Ticks fall due while a box holds the clock: each counts once it closes.
    const int minutes = m_session.exam.testMinutes;
    // Catches up every tick that fell due since the last call, for instance while a box held the
    // clock.
    while (!m_finished && m_testTime.elapsed() >= qint64(m_ticksDone + 1) * m_tickMs) {
        ++m_ticksDone;
        m_elapsedMinutes += 0.5;
        // With a 40-minute test the label goes 39.5, 39, … in the locale's number format, and the
        // test ends at the 80th tick.
        clockLabel->setText(QLocale().toString(minutes - m_elapsedMinutes) + QStringLiteral(" мин"));
        if (m_elapsedMinutes >= minutes) {
            msgBox(QStringLiteral("Время тестирования истекло"), Msg::OkOnly, QStringLiteral("Время!"));
            finishTest();
            return;
        }
        redrawProgressScale();
    }
    waitForNextTick();
}

bool TestWindow::boxWithClockHeld(const QString &text, Msg::Style style, const QString &title)
{
    // keepTime is run when the box closes, so that ticks that fell due while it was open are
    // counted. That can end the test, which the return value reports.
    boxWithTimerHeld(clockTimer, text, style, title, [this] { keepTime(); });
    return m_finished;
}

void TestWindow::finishTest()
{
    // Both keepTime() and moveOn() can arrive here, and the boxes below let ticks run; the flag
    // makes the grading and sending happen once.
    if (m_finished)
        return;
    m_finished = true;
    clockTimer->stop();

    // The answers are graded against the keys the test was given.
    m_session.grade();
    const TestResult &result = m_session.result;
    // An empty answer means the result was kept; otherwise it names the file that could not be
    // written.
    const QString unkept = m_classroom.sendResult(result);
    if (!unkept.isEmpty())
        msgBox(QStringLiteral("Не удается записать результат теста в файл ") + unkept
                   + QStringLiteral("\r\nРезультат отправлен на сервер, но не сохранится, если закрыть программу до "
                                    "его получения сервером."),
               Msg::Critical, QStringLiteral("Ошибка"));

    const QString title = QStringLiteral("Результаты теста");
    msgBox(QStringLiteral("Количество правильных ответов - ") + QString::number(result.correctCount), Msg::OkOnly,
           title);
    msgBox(QStringLiteral("Вы ответили на ") + QString::number(result.correctPercent)
               + QStringLiteral(" % поставленных вопросов"),
           Msg::OkOnly, title);
    msgBox(QStringLiteral("Ваша оценка: ") + QString::number(result.grade), Msg::Exclamation, title);

    // The test and its state go with the window; the lobby takes the next.
    m_classroom.returnToLobby();
    // The close now succeeds because m_finished lets mayClose() agree.
    close();
}

bool TestWindow::mayClose()
{
    // Only the end of the test closes the window.
    return m_finished;
}

void TestWindow::scrollQuestion(int by)
{
    const int top = questionView->y() + by;
    // A move past either end is refused, not clamped. From a top of −400, a step down to −450 is
    // refused, so the view stays at −400; from 0, a step up to 50 is refused.
    if (top <= 0 && top >= kLowestTop)
        questionView->move(questionView->x(), top);
}

void TestWindow::startCalculator()
{
    // startDetached() reports false when the program cannot be started, which is what the box
    // reports.
    if (!QProcess::startDetached(desktopProgram("EXAM_CALCULATOR", QStringLiteral("galculator")), {}))
        msgBox(QStringLiteral("Не могу найти программу"), Msg::Exclamation, QStringLiteral("Ошибка"));
}

StudentHelpWindow *TestWindow::showHelp()
{
    // The QPointer turns null if the help window is deleted; as a child of this window it goes
    // with the test.
    if (!m_helpWindow)
        m_helpWindow = new StudentHelpWindow(this);
    m_helpWindow->showModeless();
    return m_helpWindow;
}

void TestWindow::giveHint()
{
    // The hint is given at most once per test, only during it.
    if (!m_started || m_hint != Hint::NotGiven || m_finished)
        return;
    const int right = m_session.rightAnswer(m_session.position);
    // Draws two distinct answers from 1 to 5 other than the right one. The loops end because at
    // least three such answers remain.
    auto draw = [] { return static_cast<int>(QRandomGenerator::global()->bounded(5)) + 1; };
    int w1 = draw();
    while (w1 == right)
        w1 = draw();
    int w2 = draw();
    while (w2 == right || w2 == w1)
        w2 = draw();
    answerButtons[w1 - 1]->hide();
    answerButtons[w2 - 1]->hide();
    m_hint = Hint::WrongAnswersHidden;
}
