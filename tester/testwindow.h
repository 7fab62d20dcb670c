#pragma once
#include "tester/core/testsession.h"
#include "platform/gui/windowbase.h"
#include "platform/gui/messageservice.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <array>

class ClassroomSession;
class DocumentView;
class StudentHelpWindow;
class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

// The test: one question at a time, five answers and a skip, the clock, the
// progress scale, scrolling, the calculator and the help with its one hint;
// at the end the grade, the result sent to the server and the way back to
// the lobby. The window serves one test and is gone when it ends; the
// session it came from sends the result.
class TestWindow : public WindowBase
{
    Q_OBJECT
public:
    // The hint of the test: two wrong answers hidden for one question.
    enum class Hint { NotGiven, WrongAnswersHidden, Given };

    TestWindow(ClassroomSession &classroom, TestSession session);
    ~TestWindow() override;

    // The clock's step; 30 seconds, each worth half a minute.
    void setTickInterval(int ms) { m_tickMs = ms; }
    // The help window was closed: the hint of this test, if not given yet.
    void giveHint();
    // Shows the student's help window (one for the test).
    StudentHelpWindow *showHelp();

    const TestSession &session() const { return m_session; }
    Hint hint() const { return m_hint; }
    double elapsedMinutes() const { return m_elapsedMinutes; }

    QWidget *questionArea;
    DocumentView *questionView;
    QLabel *questionMissingLabel;
    QLabel *questionCaption;
    QLabel *questionNumberLabel;
    QLabel *timeLeftCaption;
    QLabel *clockLabel;
    QLabel *progressScale;
    // The answers A..E.
    std::array<QRadioButton *, 5> answerButtons{};
    QRadioButton *skipButton;
    QPushButton *scrollUpButton;
    QPushButton *scrollDownButton;
    QPushButton *calculatorButton;
    QPushButton *helpButton;
    QTimer *clockTimer;

protected:
    void onActivated() override;
    bool mayClose() override;

private:
    void addQuestionView();
    void addPositionAndClock();
    void addChoiceButtons();
    void addToolButtons();
    void addClockTimer();

    void answer(int choice);
    void moveOn();
    void showQuestion();
    // The question's pages, or the note that they cannot be shown.
    void showQuestionPages(bool shown);
    void clearChoice();
    void markAnswered(int position);
    void redrawProgressScale();
    // Counts the ticks that fell due, then waits for the next one; the time
    // running out ends the test.
    void keepTime();
    void waitForNextTick();
    // A box shown with the clock held, as the clock must not stack boxes on
    // top of it; true when the test ended while it was open.
    bool boxWithClockHeld(const QString &text, Msg::Style style, const QString &title);
    void finishTest();
    void scrollQuestion(int by);
    void startCalculator();

    ClassroomSession &m_classroom;
    TestSession m_session;
    QPointer<StudentHelpWindow> m_helpWindow;
    QButtonGroup *m_choices;
    QPixmap m_scale;
    bool m_started = false;
    bool m_finished = false;
    Hint m_hint = Hint::NotGiven;
    double m_elapsedMinutes = 0;
    int m_tickMs = 30000;
    int m_ticksDone = 0;
    QElapsedTimer m_testTime;
};
