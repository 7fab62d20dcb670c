#pragma once
#include "server/examday/examserverhost.h"
#include "platform/gui/windowbase.h"

#include <QStringList>
#include <array>

class AnalysisWindow;
class CatalogueWindows;
class GradeSheetWindow;
class GradesWindow;
class ModularTablesWindow;
class ServiceWindow;
class SheetHeaderEditor;
class ExamScreenWindow;
class ExamSetupWindow;
class HintLine;
class OpenExamsGrid;
class QLabel;
class QPushButton;
struct ServerContext;

// The examiner's main window: the buttons that open the administration
// windows, the open exams, the classroom computers' icons and the exit.
class MainWindow : public WindowBase
{
    Q_OBJECT
public:
    // `examServer` is the program's exam server (none: the window serves no
    // terminals); it lives on as long as the window.
    explicit MainWindow(ServerContext &context, ExamServerHost *examServer = nullptr, QWidget *parent = nullptr);
    ~MainWindow() override;

    QLabel *openExamsLabel;
    OpenExamsGrid *openExamsGrid;
    QPushButton *examSetupButton, *groupsButton, *answerKeysButton, *examScreenButton, *disciplinesButton,
        *serviceButton, *matrixGeneratorButton, *sessionsButton, *helpButton, *gradeSheetsButton, *examsButton,
        *detailedAnalysisButton, *gradesButton, *exitButton;
    QLabel *serverIcon;
    // The icon of terminal t (1 to 20) is terminalIcons[t - 1].
    std::array<QLabel *, ExamServer::MaxTerminals> terminalIcons{};
    QLabel *hintLabel;
    HintLine *hints;
    // The exam server, which the start-up has listening: the terminal icons
    // follow its connections.
    ExamServerHost *examServer;
    // The catalogue windows, shared with the exam set-up.
    CatalogueWindows *catalogueWindows;

    bool hintShown() const;

    // After the log-in: when the program starts with tests still awaited (it
    // was ended while students were testing), the examiner is told which
    // exams and how many students, and that their results are taken.
    void tellUnfinishedTests();
    // The key under which the notice of refused results is shown.
    static const QString RefusedNotice;

protected:
    void onActivated() override;
    bool mayClose() override;
    void paintEvent(QPaintEvent *e) override;

private:
    void createMenuButtons();
    void createComputerIcons();
    void openExamSetup();
    void openExamScreen();
    void openService();
    void exitProgram();
    void showTerminal(int terminal, ExamServer::TerminalState state, const QString &tooltip);
    void reportStoreFailure(const QString &message);
    void reportRefusedResult(const QString &message, bool written);
    void showStoreReports();

    ServerContext &m_context;
    bool m_leaving = false;
    QStringList m_storeReports;
    bool m_storeReportShown = false;
    // Refused results since the notice of them was opened, and how many of
    // them were written to the file.
    int m_refusedSinceNotice = 0;
    int m_refusedWritten = 0;
    SingleWindow<ExamSetupWindow> m_examSetup;
    SingleWindow<ExamScreenWindow> m_examScreen;
    SingleWindow<ServiceWindow> m_service;
    SingleWindow<GradesWindow> m_grades;
    SingleWindow<SheetHeaderEditor> m_sheetHeaderEditor;
    SingleWindow<ModularTablesWindow> m_modularTables;
    SingleWindow<AnalysisWindow> m_analysis;
    SingleWindow<GradeSheetWindow> m_gradeSheets;
};
