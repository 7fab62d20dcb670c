#pragma once
#include "platform/gui/windowbase.h"

#include <QString>

class CatalogueEditor;
class CriteriaSearch;
class FlexGrid;
class HintLine;
class OperatorButtons;
class PickList;
class QLabel;
class QLineEdit;
class QPushButton;
class RecordSet;
class RowMarker;
struct ServerContext;

// "Оценки": every grade with its student, group, exam and grade type. Adds
// and changes grades entered by hand (rating scores, grades by points, final
// grades); the test results that the exam server writes are shown but never
// added or changed here, and nothing is deleted. The student, group, exam
// and grade type come from four pick lists shown in the grid's place; the
// search narrows the grid by any of the boxes, the grade, the right answers,
// the percent and the date with their comparison signs.
class GradesWindow : public WindowBase
{
    Q_OBJECT
public:
    explicit GradesWindow(ServerContext &context, QWidget *parent = nullptr);

    // The records picked last (0 before any pick); kept by "Очистить поля".
    qint64 chosenStudentId() const { return m_studentId; }
    qint64 chosenGroupId() const { return m_groupId; }
    qint64 chosenExamId() const { return m_examId; }

    QLabel *studentLabel, *groupLabel, *gradeLabel, *gradeTypeLabel, *examLabel, *rightAnswersLabel, *percentLabel,
        *dateLabel, *timeLabel;
    QLineEdit *studentBox, *groupBox, *gradeBox, *gradeTypeBox, *examBox, *rightAnswersBox, *percentBox, *dateBox,
        *timeBox;
    QPushButton *pickStudentButton, *pickGroupButton, *pickGradeTypeButton, *pickExamButton;
    QPushButton *gradeSignButton, *rightAnswersSignButton, *percentSignButton, *dateSignButton;
    QPushButton *addButton, *changeButton, *showAllButton, *clearButton, *searchButton, *helpButton;
    FlexGrid *gradesGrid, *gradeTypeList, *groupList, *studentList, *examList;
    RecordSet *gradeRecords, *gradeTypeRecords, *groupRecords, *studentRecords, *examRecords;
    RowMarker *rowMarker;
    OperatorButtons *operatorButtons;
    PickList *studentPicker, *groupPicker, *gradeTypePicker, *examPicker;
    CatalogueEditor *editor;
    CriteriaSearch *search;
    QLabel *hintLabel;
    HintLine *hints;

protected:
    void onActivated() override;

private:
    void makeControls();
    void makeLists();
    void makePickers();
    void makeHints();
    void makeEditor();
    void makeSearch();
    void setupGradeGrids();
    void openStudentPicker();
    void showGroupsStudents();
    void closeStudentPicker();

    ServerContext &m_context;
    qint64 m_studentId = 0;
    qint64 m_gradeTypeId = 0;
    qint64 m_examId = 0;
    qint64 m_groupId = 0;
    // The grade type of the row the boxes were loaded from.
    qint64 m_loadedGradeType = 0;
};
