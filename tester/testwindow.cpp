#include "tester/testwindow.h"

#include "tester/studenthelpwindow.h"
#include "tester/lobbywindow.h"
#include "tester/questionpages.h"
#include "tester/core/testercontext.h"
#include "common/grading.h"
#include "platform/core/binaryfile.h"
#include "platform/core/workfolder.h"
#include "platform/gui/messageservice.h"
#include "platform/office/documentview.h"

#include <QButtonGroup>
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
constexpr int kLinkedHeight = 1000;
constexpr int kLowestTop = -438;

QString documentOf(int questionNumber)
{
    return WorkFolder::path(QStringLiteral("Temp/%1.doc").arg(questionNumber));
}

} // namespace

TestWindow::TestWindow(TesterContext &module, LobbyWindow *lobby)
    : VbForm(nullptr)
    , m(module)
    , m_lobby(lobby)
{
    setObjectName(QStringLiteral("TestWindow"));
    setWindowTitle(QStringLiteral("Тестирование"));
    // No border, no close box, no taskbar button: the test is left only by
    // finishing it.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::Tool);
    setFixedSize(795, 562);
    centerOnScreen();
    setAutoFillBackground(true);

    questionArea = new QWidget(this);
    questionArea->setObjectName(QStringLiteral("questionArea"));
    questionArea->setGeometry(0, kQuestionTop, 795, kQuestionHeight);
    questionArea->setAutoFillBackground(true);
    questionArea->setStyleSheet(QStringLiteral("#questionArea { background: white; }"));
    OLE1 = new DocumentView(questionArea);
    OLE1->setObjectName(QStringLiteral("OLE1"));
    OLE1->setAccessibleName(QStringLiteral("Вопрос"));
    OLE1->setFrameShape(QFrame::NoFrame);
    OLE1->setPlain(true);
    OLE1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    OLE1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    OLE1->setGeometry(0, 0, 795, kLinkedHeight);
    OLE1->hide();
    questionMissing = new QLabel(questionArea);
    questionMissing->setObjectName(QStringLiteral("questionMissing"));
    questionMissing->setAlignment(Qt::AlignCenter);
    questionMissing->setWordWrap(true);
    questionMissing->setGeometry(40, 150, 715, 120);
    questionMissing->hide();

    auto label = [this](QLabel *&l, const char *name, const QString &text, int x, int y, int w) {
        l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(x, y, w, 20);
    };
    label(Label1, "Label1", QStringLiteral("Вопрос"), 10, 486, 60);
    label(nvop, "nvop", QString(), 70, 486, 60);
    label(Label2, "Label2", QStringLiteral("Осталось"), 10, 510, 60);
    label(Budilnik, "Budilnik", QString(), 70, 510, 80);
    nvop->setStyleSheet(QStringLiteral("font-weight: bold;"));
    Budilnik->setStyleSheet(QStringLiteral("font-weight: bold;"));
    Shkala = new QLabel(this);
    Shkala->setObjectName(QStringLiteral("Shkala"));
    Shkala->setAccessibleName(QStringLiteral("Отвечено"));
    Shkala->setGeometry(10, 540, 60, 6);
    Shkala->setStyleSheet(QStringLiteral("background: #404040;"));
    m_scale = QPixmap(60, 6);
    m_scale.fill(QColor(0x40, 0x40, 0x40));
    Shkala->setPixmap(m_scale);

    m_options = new QButtonGroup(this);
    const char *letters[] = {"", "A", "B", "C", "D", "E"};
    for (int k = 1; k <= 6; ++k) {
        auto *o = new QRadioButton(this);
        o->setObjectName(QStringLiteral("Option%1").arg(k));
        const int x = k <= 5 ? 190 + (k - 1) * 56 : 490;
        o->setGeometry(x, 514, 22, 22);
        if (k <= 5) {
            o->setAccessibleName(QString::fromLatin1(letters[k]));
            auto *letter = new QLabel(QString::fromLatin1(letters[k]), this);
            letter->setGeometry(x + 2, 490, 20, 20);
            letter->setStyleSheet(QStringLiteral("font-weight: bold;"));
        } else {
            o->setToolTip(QStringLiteral("Пропустить вопрос"));
            o->setAccessibleName(o->toolTip());
            auto *skip = new QLabel(QStringLiteral("»"), this);
            skip->setGeometry(x + 4, 488, 20, 22);
            skip->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 12pt;"));
        }
        o->hide();
        m_options->addButton(o, k);
        Option[k] = o;
    }
    connect(m_options, &QButtonGroup::idClicked, this, [this](int k) {
        if (k == 6)
            nextQuestion();
        else
            answer(k);
    });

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
    button(Command3, "Command3", QStringLiteral("▲"), QStringLiteral("Прокрутить текст вопроса вверх"), 560, 34);
    button(Command4, "Command4", QStringLiteral("▼"), QStringLiteral("Прокрутить текст вопроса вниз"), 598, 34);
    button(Command2, "Command2", QStringLiteral("Калькулятор"), QString(), 640, 96);
    button(Command5, "Command5", QStringLiteral("?"), QString(), 744, 40);
    Command5->setAccessibleName(QStringLiteral("Справка"));
    for (QPushButton *b : {Command2, Command3, Command4})
        b->hide();
    connect(Command3, &QPushButton::clicked, this, [this] { scroll(+50); });
    connect(Command4, &QPushButton::clicked, this, [this] { scroll(-50); });
    connect(Command2, &QPushButton::clicked, this, &TestWindow::startCalculator);
    connect(Command5, &QPushButton::clicked, this, [this] {
        // Closing the help during this test is the moment of its hint.
        connect(m_lobby->showHelp(), &StudentHelpWindow::hidden, this, &TestWindow::helpClosed, Qt::UniqueConnection);
    });

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setSingleShot(true);
    connect(Timer2, &QTimer::timeout, this, &TestWindow::clockTick);

    m.answered.fill(false);
}

TestWindow::~TestWindow() = default;

void TestWindow::formActivate()
{
    if (m.testStarted)
        return;
    for (QPushButton *b : {Command2, Command3, Command4})
        b->show();
    m.testStarted = true;
    OLE1->show();
    showQuestion();
    Budilnik->setText(QString::number(m.exam().testMinutes) + QStringLiteral(" мин"));
    m_clock.start();
    resumeClock();
    for (int k = 1; k <= 6; ++k)
        Option[k]->show();
}

void TestWindow::showQuestion()
{
    const QString doc = documentOf(m.questionNumbers[m.currentQuestion]);
    QString why;
    const bool shown = OLE1->createLink(QuestionPages::pagesOf(doc), &why) || OLE1->createLink(doc, &why);
    OLE1->setVisible(shown);
    questionMissing->setVisible(!shown);
    questionMissing->setText(shown ? QString()
                                   : QStringLiteral("Не удается показать вопрос. Сообщите преподавателю.\n") + why);
    nvop->setText(QString::number(m.currentQuestion));
}

void TestWindow::answer(int k)
{
    const int cur = m.currentQuestion;
    ++m.answeredCount;
    m.answers[cur] = static_cast<qint16>(k);
    m.answered[cur] = true;
    markScale(cur);
    nextQuestion();
}

void TestWindow::nextQuestion()
{
    const ExamSlot &exam = m.exam();
    const int count = exam.questionCount;
    const int cur = m.currentQuestion;
    if (m.gradeScale.showAnswerResult) {
        const bool right = m.answers[cur] != 0 && m.answers[cur] == m.keyAnswers[m.questionNumbers[cur]];
        if (boxWithClockHeld(right ? QStringLiteral("Правильно") : QStringLiteral("Неверно"), Msg::OkOnly,
                             QStringLiteral(" ")))
            return;
    }

    const int start = cur == m_lastOpen ? 1 : cur + 1;
    for (int k = count; k >= 1; --k)
        if (!m.answered[k]) {
            m_lastOpen = k;
            break;
        }
    for (int k = start; k <= count; ++k)
        if (!m.answered[k]) {
            m.currentQuestion = static_cast<quint8>(k);
            break;
        }

    if (m.answeredCount < count) {
        resetOptions();
        showQuestion();
    } else {
        finishTest();
    }
}

void TestWindow::resetOptions()
{
    m_options->setExclusive(false);
    for (int k = 1; k <= 6; ++k)
        Option[k]->setChecked(false);
    m_options->setExclusive(true);
    if (m.hintState == 1) {
        for (int k = 1; k <= 6; ++k)
            Option[k]->show();
        m.hintState = 2;
    }
}

void TestWindow::markScale(int k)
{
    const int count = qMax<int>(1, m.exam().questionCount);
    const float x = 60.0f / static_cast<float>(count);
    QPainter p(&m_scale);
    const float left = k * x - x;
    const float right = k * x - 1;
    p.fillRect(QRectF(left, 0, right - left + 1, 5), QColor(0xFF, 0xFF, 0x00));
    p.end();
    Shkala->setPixmap(m_scale);
}

void TestWindow::redrawScale()
{
    for (int k = 1; k <= m.exam().questionCount; ++k)
        if (m.answered[k])
            markScale(k);
}

void TestWindow::holdClock()
{
    Timer2->stop();
}

void TestWindow::resumeClock()
{
    if (m_finished)
        return;
    const qint64 due = qint64(m_ticksDone + 1) * m_tickMs;
    Timer2->start(static_cast<int>(qMax<qint64>(0, due - m_clock.elapsed())));
}

bool TestWindow::catchUpClock()
{
    const int minutes = m.exam().testMinutes;
    while (!m_finished && m_clock.elapsed() >= qint64(m_ticksDone + 1) * m_tickMs) {
        ++m_ticksDone;
        m_elapsedMinutes += 0.5;
        Budilnik->setText(QLocale().toString(minutes - m_elapsedMinutes) + QStringLiteral(" мин"));
        if (m_elapsedMinutes >= minutes) {
            msgBox(QStringLiteral("Время тестирования истекло"), Msg::OkOnly, QStringLiteral("Время!"));
            finishTest();
            return true;
        }
        redrawScale();
    }
    return m_finished;
}

void TestWindow::clockTick()
{
    holdClock();
    if (!catchUpClock())
        resumeClock();
}

bool TestWindow::boxWithClockHeld(const QString &text, int style, const QString &title)
{
    holdClock();
    msgBox(text, style, title);
    if (catchUpClock())
        return true;
    resumeClock();
    return false;
}

void TestWindow::finishTest()
{
    if (m_finished)
        return;
    m_finished = true;
    holdClock();

    // The answers are graded against the keys the test was given.
    const ExamSlot &exam = m.exam();
    std::array<qint16, 51> asked{}, given{};
    int correct = 0;
    for (int k = 1; k <= exam.questionCount; ++k) {
        asked[k] = m.questionNumbers[k];
        given[k] = m.answers[k];
        const int q = asked[k];
        if (q >= 1 && q <= ExamSlot::MaxFiles && given[k] != 0 && given[k] == m.keyAnswers[q])
            ++correct;
    }
    const int percent = Grading::correctPercent(correct, exam.questionCount);
    const quint8 grade = Grading::grade(percent, m.gradeScale);
    m.correctCount = static_cast<qint16>(correct);
    m.correctPercent = static_cast<qint16>(percent);
    m.testResult.correctCount = m.correctCount;
    m.testResult.correctPercent = m.correctPercent;
    m.testResult.grade = grade;
    m.testResult.questionNumbers = asked;
    m.testResult.answers = given;
    m.workPath = WorkFolder::path(QStringLiteral("tst.rez"));
    binfile::writeAfresh(m.workPath, m.testResult.encode());
    m_lobby->sendResult();

    const QString title = QStringLiteral("Результаты теста");
    msgBox(QStringLiteral("Количество правильных ответов - ") + QString::number(correct), Msg::OkOnly, title);
    msgBox(QStringLiteral("Вы ответили на ") + QString::number(percent)
               + QStringLiteral(" % поставленных вопросов"),
           Msg::OkOnly, title);
    msgBox(QStringLiteral("Ваша оценка: ") + QString::number(grade), Msg::Exclamation, title);

    OLE1->hide();
    OLE1->clear();
    m.currentQuestion = 0;
    m.correctCount = 0;
    m.correctPercent = 0;
    m.answeredCount = 0;
    m.hintUsed = false;
    m.testStarted = false;
    m.hintState = 0;
    m.testResult = TestResult();
    resetOptions();
    for (int k = 1; k <= 6; ++k)
        Option[k]->hide();
    m.answers.fill(0);
    m_scale.fill(QColor(0x40, 0x40, 0x40));
    Shkala->setPixmap(m_scale);

    m_lobby->testFinished();
    close();
}

bool TestWindow::queryUnload()
{
    // Only the end of the test closes the window.
    return m_finished;
}

void TestWindow::scroll(int by)
{
    const int top = OLE1->y() + by;
    if (top <= 0 && top >= kLowestTop)
        OLE1->move(OLE1->x(), top);
}

void TestWindow::startCalculator()
{
    QString program = qEnvironmentVariable("EXAM_CALCULATOR");
    if (program.isEmpty())
        program = QStringLiteral("galculator");
    if (!QProcess::startDetached(program, {}))
        msgBox(QStringLiteral("Не могу найти программу"), Msg::Exclamation, QStringLiteral("Ошибка"));
}

void TestWindow::helpClosed()
{
    if (!m.testStarted || m.hintUsed || m_finished)
        return;
    const int right = m.keyAnswers[m.questionNumbers[m.currentQuestion]];
    auto draw = [] { return static_cast<int>(QRandomGenerator::global()->bounded(5)) + 1; };
    int w1 = draw();
    while (w1 == right)
        w1 = draw();
    int w2 = draw();
    while (w2 == right || w2 == w1)
        w2 = draw();
    Option[w1]->hide();
    Option[w2]->hide();
    m.hintUsed = true;
    m.hintState = 1;
}
