#pragma once
#include "server/core/examserver.h"
#include "platform/gui/vbform.h"

#include <QStringList>
#include <QVector>
#include <array>

class FlexGrid;
class ExamSetupWindow;
class ExamScreenWindow;
class HintLine;
class QLabel;
class QPushButton;
struct ServerContext;

// The examiner's main window: the buttons that open the administration
// windows, the open exams, the terminal icons and the exit.
class MainWindow : public VbForm
{
    Q_OBJECT
public:
    explicit MainWindow(ServerContext &m, QWidget *parent = nullptr);

    // The database check and the day's backup copy; false when the program
    // must end (the reason has been shown).
    bool load();

    QLabel *Label1;
    FlexGrid *spisg;
    FlexGrid *spise;
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5, *Command6, *Command8, *Command9,
        *Command10, *Command11, *Command12, *Command13, *Command14, *Command15;
    std::array<QLabel *, 21> Image1{};
    QLabel *hintLabel;
    HintLine *hints;
    // The exam server: it listens from load() on, and the icons Image1(1..20)
    // follow its connections.
    ExamServer *tcpServer = nullptr;

    bool hintShown() const;

protected:
    void formActivate() override;
    bool queryUnload() override;
    void paintEvent(QPaintEvent *e) override;

private:
    void fillGrids();
    void Command10_Click();
    void showTerminal(int i, ExamServer::TerminalState state, const QString &tooltip);
    void reportStoreFailure(const QString &message);
    void showStoreReports();

    ServerContext &m;
    bool m_leaving = false;
    QStringList m_storeReports;
    bool m_storeReportShown = false;
    FormInstance<ExamSetupWindow> m_nastr;
    FormInstance<ExamScreenWindow> m_examScreen;
};
