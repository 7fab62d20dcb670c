#pragma once
#include "platform/gui/windowbase.h"

class FlexGrid;
class QLabel;
class QPushButton;
class QTimer;
class RecordSet;
struct ServerContext;

// The exam screen: the day's results of the open exams, refreshed every
// 30 seconds while it is open.
class ExamScreenWindow : public WindowBase
{
    Q_OBJECT
public:
    explicit ExamScreenWindow(ServerContext &context, QWidget *parent = nullptr);

    QLabel *resultsLabel;
    FlexGrid *resultList;
    QPushButton *refreshButton;
    QPushButton *helpButton;
    QTimer *refreshTimer;

protected:
    void onActivated() override;

private:
    // False when the query failed (the failure has been shown).
    bool refreshResults();

    ServerContext &m_context;
    RecordSet *m_results;
};
