#pragma once
#include "tester/core/examlist.h"
#include "tester/core/testsession.h"
#include "platform/gui/vbform.h"

#include <QPointer>
#include <optional>

class FlexGrid;
class StudentHelpWindow;
class HintLine;
class PagePreparation;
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
// the test over to the test window.
class LobbyWindow : public VbForm
{
    Q_OBJECT
public:
    explicit LobbyWindow(TesterContext &context, QWidget *parent = nullptr);
    ~LobbyWindow() override;

    // Back from a finished test: lists cleared, the server asked again.
    void returnFromTest();
    // Hides the lobby and hands the test to a test window of its own.
    TestWindow *beginTest(TestSession session);
    // Sends a finished test's result. It is kept until the server has
    // answered a later request, which it reads only after the result, and
    // sent again each time the server is connected anew meanwhile: the
    // server takes it once whatever the number of copies.
    void sendResult(const TestResult &result);
    // A finished test's result is not known to have reached the server.
    bool holdsUnconfirmedResult() const { return m_unconfirmedResult.has_value(); }
    // Shows the student's help window (one for the whole run).
    StudentHelpWindow *showHelp();

    // An exam list has come and a test may be drawn from it.
    bool hasExamList() const { return m_hasExamList; }
    TestWindow *testWindow() const;

    QLabel *chooseExamLabel;
    FlexGrid *examGrid;
    QLabel *chooseStudentLabel;
    FlexGrid *studentGrid;
    QPushButton *refreshButton;
    QProgressBar *downloadProgressBar;
    QLabel *hintLabel;
    HintLine *hints;
    QTimer *contactTimer;
    TerminalClient *tcpClient;

protected:
    void formActivate() override;
    bool queryUnload() override;

private:
    void addExamGrid();
    void addStudentGrid();
    void addRefreshButtonAndProgress();
    void addHints();
    void addServerLink();

    // Connects, then asks for the exam list until one has come.
    void contactServer();
    // The server has no open session (or none for the test asked for).
    void retryLater();
    // The server has left an awaited reply without a byte too long.
    void reconnectLater();
    void takeExamList(const QByteArray &reply);
    // The grids' headers and a row for each exam of the list.
    void showExamList();
    // Blanks the exam records of the list until the next one comes.
    void clearExamRecords();
    // Lists the students of the exam clicked.
    void chooseExam();
    // Draws the questions for the student double-clicked and asks for them.
    void requestTest();
    void openDownloadedTest(const QByteArray &reply);
    // Writes the downloaded documents to "Temp"; the path that could not be
    // written, or nothing.
    std::optional<QString> writeQuestionDocuments(const QByteArray &reply);
    // Its documents have been turned into pages (or given up): the test begins.
    void openPreparedTest();
    void refreshExamList();
    void dropGarbledReply();
    void endOnConnectionClosed();
    void takeConnection();
    // The server has answered after the result: it has read it.
    void confirmResult();
    // The list is out of date: it is asked for again before a test is drawn.
    void forgetExamList();
    void clearGrids();
    // The grids and "Обновить" open to a choice again, the download bar empty.
    void reopenChoice();
    // The list is cleared and forgotten, the choice open again.
    void dropExamList();

    TesterContext &m_context;
    ExamList m_examList;
    bool m_hasExamList = false;
    int m_chosenExam = 0;
    // Drawn, its documents on the way.
    std::optional<TestSession> m_drawnTest;
    // Downloaded, its documents being turned into pages; a list dropped
    // meanwhile does not take it away.
    std::optional<TestSession> m_preparedTest;
    PagePreparation *m_pagePreparation = nullptr;
    bool m_connected = false;
    bool m_connecting = false;
    QPointer<TestWindow> m_testWindow;
    std::optional<TestResult> m_unconfirmedResult;
    QPointer<StudentHelpWindow> m_helpWindow;
};
