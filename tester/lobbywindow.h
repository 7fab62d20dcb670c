#pragma once
#include "tester/core/classroomsession.h"
#include "platform/gui/windowbase.h"

class FlexGrid;
class HintLine;
class QLabel;
class QProgressBar;
class QPushButton;
struct TesterContext;

// The lobby of the classroom program: it shows the session with the exam
// server (the open exams and their students, how the download goes, what
// the connection is doing) and passes on the student's choice. It is hidden
// while a test runs and comes back when the session returns to the lists.
class LobbyWindow : public WindowBase
{
    Q_OBJECT
public:
    LobbyWindow(ClassroomSession &session, TesterContext &context, QWidget *parent = nullptr);

    QLabel *chooseExamLabel;
    FlexGrid *examGrid;
    QLabel *chooseStudentLabel;
    FlexGrid *studentGrid;
    QPushButton *refreshButton;
    QProgressBar *downloadProgressBar;
    QLabel *hintLabel;
    HintLine *hints;

protected:
    void onActivated() override;
    bool mayClose() override;

private:
    void addExamGrid();
    void addStudentGrid();
    void addRefreshButtonAndProgress();
    void addHints();
    void followSession();

    void showState(ClassroomSession::State state);
    // The grids' headers and a row for each exam of the list.
    void showExamList();
    // Lists the students of the exam clicked.
    void chooseExam();
    void listStudents();
    // The student double-clicked his name: his test is asked for.
    void requestTest();
    void showProgress(int value, int maximum);

    ClassroomSession &m_session;
    TesterContext &m_context;
    // The exam whose students are listed; -1 for none.
    int m_chosenExam = -1;
};
