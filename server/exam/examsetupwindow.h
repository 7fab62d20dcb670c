#pragma once
#include "platform/gui/vbform.h"

#include <array>

class FlexGrid;
class MainWindow;
class HintLine;
class QLabel;
class QLineEdit;
class QPushButton;
class RecordSet;
struct ServerContext;

// The exam set-up: opens up to five exams for groups, writes their exchange
// files, cancels them, and opens the exam session when it closes.
class ExamSetupWindow : public VbForm
{
    Q_OBJECT
public:
    ExamSetupWindow(ServerContext &m, MainWindow *mainWindow, QWidget *parent = nullptr);

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10, *Label11;
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5, *Text6, *Text7;
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5, *Command6, *Command7;
    FlexGrid *spise;
    FlexGrid *spisg;
    FlexGrid *spisgr;
    FlexGrid *spisk;
    QLabel *hintLabel;
    HintLine *hints;
    RecordSet *DataTemp;
    RecordSet *Data1;
    RecordSet *Data2;
    RecordSet *Data3;

protected:
    void formActivate() override;
    bool queryUnload() override;

private:
    void clearExamDetails();
    void refreshCatalogue();
    void fillExamGrids();
    void showExamDetails();
    void chooseGroup();
    void addExam();
    void cancelExam();
    void catalogueClicked();

    ServerContext &m;
    MainWindow *m_main;
};
