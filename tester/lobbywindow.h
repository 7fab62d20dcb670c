#pragma once
#include "platform/gui/vbform.h"

#include <QPointer>

class FlexGrid;
class StudentHelpWindow;
class HintLine;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TestWindow;
class TerminalClient;
struct TesterContext;

// The lobby of the classroom program and its link to the exam server: it
// connects, lists the open exams and their students, draws a test's
// questions when a student double-clicks his name, downloads them and hands
// over to the test window.
class LobbyWindow : public VbForm
{
    Q_OBJECT
public:
    explicit LobbyWindow(TesterContext &m, QWidget *parent = nullptr);
    ~LobbyWindow() override;

    // Grid headers and the exam rows.
    void zagolovki();
    // Clears the result record and the exam records.
    void obnulenie();
    // Back from a finished test: lists and flags cleared, the server asked again.
    void testFinished();
    // Sends a finished test's result.
    void sendResult();
    // Shows the student's help window (one for the whole run).
    StudentHelpWindow *showHelp();

    QLabel *Label1;
    QLabel *Label2;
    FlexGrid *spisgr;
    FlexGrid *spiss;
    QPushButton *Command1;
    QProgressBar *ProgressBar1;
    QLabel *hintLabel;
    QTimer *Timer1;
    TerminalClient *tcpClient;
    HintLine *hints;

    TestWindow *testWindow() const;

protected:
    void formActivate() override;
    bool queryUnload() override;

private:
    void Timer1_Timer();
    void onNonnet();
    void onInform(const QByteArray &reply);
    void onFiles(const QByteArray &reply);
    void onClosed();
    void onGarbled();
    void pickExam();
    void startTest();
    void Command1_Click();
    void clearLists();
    // A box shown while the connection timer is stopped, so that it never
    // stacks boxes; the timer goes on afterwards if it was running.
    int boxWithTimerStopped(const QString &text, int style, const QString &title);
    bool cutDocuments(const QByteArray &reply);

    TesterContext &m;
    qint64 expectedBytes = 0;
    bool m_connecting = false;
    QPointer<TestWindow> m_test;
    QPointer<StudentHelpWindow> m_help;
};
