#pragma once
#include "platform/gui/windowbase.h"

class CatalogueWindows;
class ExamServerHost;
class FlexGrid;
class HintLine;
class OpenExamsGrid;
class QLabel;
class QLineEdit;
class QPushButton;
class RecordSet;
struct ServerContext;

// The exam set-up: opens up to five exams for groups, writes their exchange
// files, cancels them, and opens the exam session when it closes.
class ExamSetupWindow : public WindowBase
{
    Q_OBJECT
public:
    // `examServer` tells whether somebody is testing; it may be null when
    // no terminal is served. `catalogue` shows the exams, disciplines and
    // sessions windows beside the set-up; null leaves their buttons disabled.
    ExamSetupWindow(ServerContext &context, const ExamServerHost *examServer, CatalogueWindows *catalogue,
                    QWidget *parent = nullptr);

    QLabel *examListLabel;
    FlexGrid *examList;
    FlexGrid *groupList;
    QLabel *groupCaption, *groupNameLabel;
    QPushButton *chooseGroupButton, *examsButton, *disciplinesButton, *sessionsButton;
    QLabel *examCaption, *disciplineCaption, *folderCaption, *sessionCaption, *fileCountCaption,
        *questionCountCaption, *testMinutesCaption;
    QLineEdit *examBox, *disciplineBox, *folderBox, *sessionBox, *fileCountBox, *questionCountBox, *testMinutesBox;
    QPushButton *addExamButton, *cancelExamButton, *helpButton;
    QLabel *openExamsLabel;
    OpenExamsGrid *openExamsGrid;
    QLabel *hintLabel;
    HintLine *hints;

protected:
    void onActivated() override;
    bool mayClose() override;

private:
    void createControls();
    void createHints();
    void clearExamDetails();
    void refreshCatalogue();
    void showGroupList();
    void chooseGroup();
    void chooseExam();
    void addExam();
    void cancelExam();

    ServerContext &m_context;
    const ExamServerHost *m_examServer;
    CatalogueWindows *m_catalogue;
    RecordSet *m_examRecords;
    RecordSet *m_groupRecords;
    // The group the exam is opened for; 0 while none is chosen.
    qint64 m_groupId = 0;
};
