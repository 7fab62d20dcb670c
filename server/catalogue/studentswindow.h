#pragma once
#include "platform/gui/windowbase.h"

#include <QString>

class CatalogueEditor;
class FlexGrid;
class HintLine;
class PickList;
class QLabel;
class QLineEdit;
class QPushButton;
class QuickFind;
class RecordSet;
class RowMarker;
struct ServerContext;

// The group whose students are edited, as the groups window hands it over.
struct StudentGroup
{
    qint64 id = 0;
    QString name; // as listed, at most 15 characters
};

// "Студенты": the students of one group, with add, change, delete, the find
// by surname or record-book number, and the move of a student to another
// group through the list of groups shown in the students' place. The groups
// window shows it modally.
class StudentsWindow : public WindowBase
{
    Q_OBJECT
public:
    StudentsWindow(ServerContext &context, const StudentGroup &group, QWidget *parent = nullptr);

    const StudentGroup &group() const { return m_group; }

    QLabel *groupCaption;
    QLabel *nameLabel;
    QLabel *recordBookLabel;
    QLineEdit *nameBox;
    QLineEdit *recordBookBox;
    QPushButton *addButton;
    QPushButton *changeButton;
    QPushButton *deleteButton;
    QPushButton *findButton;
    QPushButton *moveButton;
    QPushButton *helpButton;
    FlexGrid *studentList;
    FlexGrid *groupList;
    RecordSet *studentRecords;
    RecordSet *groupRecords;
    RowMarker *rowMarker;
    QLabel *hintLabel;
    HintLine *hints;
    CatalogueEditor *editor;
    QuickFind *quickFind;
    // The groups list in the students' place while a student is moved.
    PickList *groupPicker;

protected:
    void onActivated() override;

private:
    // The double-click on the groups list: the selected student moves to the
    // double-clicked group once the user confirms.
    void moveStudent(int groupRow);

    ServerContext &m_context;
    const StudentGroup m_group;
};
