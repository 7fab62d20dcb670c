#pragma once
#include "platform/gui/vbform.h"

class FlexGrid;
class QLabel;
class QPushButton;
class QTimer;
class RecordSet;
struct ServerContext;

// The exam screen: the day's results of the open exams, refreshed every
// 30 seconds while it is open.
class ExamScreenWindow : public VbForm
{
    Q_OBJECT
public:
    explicit ExamScreenWindow(ServerContext &m, QWidget *parent = nullptr);

    QLabel *Label1;
    FlexGrid *spisgr;
    QPushButton *Command1;
    QPushButton *Command2;
    QTimer *Timer1;
    RecordSet *DataTemp;

protected:
    void formActivate() override;

private:
    void refresh();
    // False when the query failed (the failure has been shown).
    bool queryTodayResults();
    void setupResultsGrid();

    ServerContext &m;
};
