#pragma once
#include "Server/exam/examserver.h"
#include "platform/gui/vbform.h"

#include <QStringList>
#include <QVector>
#include <array>

class FlexGrid;
class Nastr;
class Test;
class HintLine;
class QLabel;
class QPushButton;
struct Module1;

// The examiner's main window: the buttons that open the administration
// windows, the open exams, the terminal icons and the exit.
class General_server : public VbForm
{
    Q_OBJECT
public:
    explicit General_server(Module1 &m, QWidget *parent = nullptr);

    // The database check and the day's backup copy; false when the program
    // must end (the reason has been shown).
    bool load();

    QLabel *Label1;
    FlexGrid *spisg;
    FlexGrid *spise;
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5, *Command6, *Command8, *Command9,
        *Command10, *Command11, *Command12, *Command13, *Command14, *Command15;
    std::array<QLabel *, 21> Image1{};
    QLabel *Sovet;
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

    Module1 &m;
    bool m_leaving = false;
    QStringList m_storeReports;
    bool m_storeReportShown = false;
    FormInstance<Nastr> m_nastr;
    FormInstance<Test> m_examScreen;
};
