#pragma once
#include "platform/gui/vbform.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <array>

class DocumentView;
class LobbyWindow;
class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
struct TesterContext;

// The test: one question at a time, five answers and a skip, the clock, the
// progress scale, scrolling, the calculator and the help with its one hint;
// at the end the grade, the result sent to the server and the way back to
// the lobby.
class TestWindow : public VbForm
{
    Q_OBJECT
public:
    TestWindow(TesterContext &m, LobbyWindow *lobby);
    ~TestWindow() override;

    // The clock's step; 30 seconds, each worth half a minute.
    void setTickInterval(int ms) { m_tickMs = ms; }
    // The help window was closed: the hint of this test, if not given yet.
    void helpClosed();

    QWidget *questionArea;
    DocumentView *OLE1;
    QLabel *questionMissing;
    std::array<QRadioButton *, 7> Option{}; // Option[1]..Option[6]
    QLabel *Label1, *nvop, *Label2, *Budilnik, *Shkala;
    QPushButton *Command2, *Command3, *Command4, *Command5;
    QTimer *Timer2;

    double elapsedMinutes() const { return m_elapsedMinutes; }

protected:
    void formActivate() override;
    bool queryUnload() override;

private:
    void answer(int k);
    void nextQuestion();
    void showQuestion();
    void resetOptions();
    void markScale(int k);
    void redrawScale();
    void clockTick();
    // Runs the ticks that fell due while the clock was held; true when the
    // time ran out meanwhile (the test is over).
    bool catchUpClock();
    void holdClock();
    void resumeClock();
    // A box shown with the clock held, as the clock must not stack boxes on
    // top of it; true when the test ended while it was open.
    bool boxWithClockHeld(const QString &text, int style, const QString &title);
    void finishTest();
    void scroll(int by);
    void startCalculator();

    TesterContext &m;
    LobbyWindow *m_lobby;
    QButtonGroup *m_options;
    QPixmap m_scale;
    double m_elapsedMinutes = 0;
    int m_lastOpen = 0;
    int m_tickMs = 30000;
    int m_ticksDone = 0;
    QElapsedTimer m_clock;
    bool m_finished = false;
};
