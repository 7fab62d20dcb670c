#pragma once
#include "platform/gui/windowbase.h"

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

// "Экзамены": the catalogue of exams. Lists the exams with their discipline
// and session names; adds, changes and deletes an exam; takes its discipline
// and its session from two pick lists shown in the list's place; searches by
// name, discipline, session and question count (with its comparison sign).
// An added exam is dated today by the context's clock; a change keeps the
// date the exam was made.
class ExamsWindow : public WindowBase
{
    Q_OBJECT
public:
    explicit ExamsWindow(ServerContext &context, QWidget *parent = nullptr);

    // The discipline and the session picked last (0 before any pick); kept
    // by "Очистить поля", add and change.
    qint64 chosenDisciplineId() const { return m_disciplineId; }
    qint64 chosenSessionId() const { return m_sessionId; }

    QLabel *examNameLabel, *questionCountLabel, *minutesLabel, *createdDateLabel, *disciplineLabel, *sessionLabel,
        *noteLabel;
    QLineEdit *examNameBox, *questionCountBox, *minutesBox, *createdDateBox, *disciplineBox, *sessionBox, *noteBox;
    QPushButton *pickDisciplineButton, *pickSessionButton;
    QPushButton *addButton, *changeButton, *deleteButton;
    QPushButton *questionCountSignButton, *searchButton, *clearButton, *showAllButton, *helpButton;
    FlexGrid *examList, *disciplineList, *sessionList;
    RecordSet *examRecords, *disciplineRecords, *sessionRecords;
    RowMarker *rowMarker;
    OperatorButtons *operatorButtons;
    PickList *disciplinePicker, *sessionPicker;
    CatalogueEditor *editor;
    CriteriaSearch *search;
    QLabel *hintLabel;
    HintLine *hints;

protected:
    void onActivated() override;

private:
    void makeControls();
    void makeLists();
    void makeHints();
    void makeEditor();
    void makeSearch();
    void setupExamGrids();

    ServerContext &m_context;
    qint64 m_disciplineId = 0;
    qint64 m_sessionId = 0;
};
