#pragma once
#include "server/catalogue/folderpickerdialog.h"
#include "platform/gui/windowbase.h"

class CatalogueEditor;
class FlexGrid;
class HintLine;
class OperatorButtons;
class QLabel;
class QLineEdit;
class QPushButton;
class RecordSet;
class RowMarker;
struct ServerContext;

// "Дисциплины": the one writer of the disciplines table. Each discipline has
// its name, its question folder inside the work folder (chosen through the
// folder picker with "Обзор..."), a note and the number of question
// documents in the folder. Add, change and delete go through the catalogue
// editor; "Найти" selects by folder, name and count, the count compared with
// the sign chosen on the "=" button beside its box.
class DisciplinesWindow : public WindowBase
{
    Q_OBJECT
public:
    explicit DisciplinesWindow(ServerContext &context, QWidget *parent = nullptr);

    QLabel *nameLabel, *folderLabel, *noteLabel, *questionCountLabel;
    QLineEdit *nameBox, *folderBox, *noteBox, *questionCountBox;
    QPushButton *questionCountSignButton;
    QPushButton *addButton, *changeButton, *deleteButton, *browseButton;
    QPushButton *searchButton, *clearButton, *showAllButton, *helpButton;
    FlexGrid *disciplineList;
    RecordSet *disciplineRecords;
    RowMarker *rowMarker;
    OperatorButtons *operatorButtons;
    QLabel *hintLabel;
    HintLine *hints;
    CatalogueEditor *editor;

    // "Обзор...": the folder picker, shown modally; the folder picked goes
    // into the folder box.
    void chooseFolder();
    // The folder picker while it is open; nullptr otherwise.
    FolderPickerDialog *folderPicker() const { return m_folderPicker.existing(); }

protected:
    void onActivated() override;

private:
    ServerContext &m_context;
    SingleWindow<FolderPickerDialog> m_folderPicker;
};
