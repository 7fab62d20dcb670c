#pragma once
#include "server/catalogue/studentswindow.h"
#include "platform/gui/windowbase.h"

class CatalogueEditor;
class FlexGrid;
class HintLine;
class QLabel;
class QLineEdit;
class QPushButton;
class QuickFind;
class RecordSet;
class RowMarker;
struct ServerContext;

// "Группы": the student groups in the Russian alphabet's order, with add,
// rename, delete, the find by exact name and the way to a group's students.
// The main window shows it modally.
class GroupsWindow : public WindowBase
{
    Q_OBJECT
public:
    explicit GroupsWindow(ServerContext &context, QWidget *parent = nullptr);

    QLineEdit *nameBox;
    QPushButton *addButton;
    QPushButton *renameButton;
    QPushButton *deleteButton;
    QPushButton *editStudentsButton;
    QPushButton *findButton;
    FlexGrid *groupList;
    RecordSet *groupRecords;
    RowMarker *rowMarker;
    QLabel *hintLabel;
    HintLine *hints;
    CatalogueEditor *editor;
    QuickFind *quickFind;

    // The students window opened by "Редактировать список студентов" while
    // it is open, else nullptr.
    StudentsWindow *studentsWindow() const { return m_studentsWindow.existing(); }

protected:
    void onActivated() override;

private:
    // "Редактировать список студентов": the selected group's students, in
    // their window shown modally.
    void editStudents();

    ServerContext &m_context;
    SingleWindow<StudentsWindow> m_studentsWindow;
};
