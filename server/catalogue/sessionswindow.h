#pragma once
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

// "Сессии и учебные периоды": the examination sessions and study periods
// (table `sessions`) with add, change, delete and the find of a name typed
// exactly. The exams window picks its session from this table and the exam
// set-up shows it; nothing else writes it.
class SessionsWindow : public WindowBase
{
    Q_OBJECT
public:
    explicit SessionsWindow(ServerContext &context, QWidget *parent = nullptr);

    QLabel *nameLabel;
    QLabel *noteLabel;
    QLineEdit *nameBox;
    QLineEdit *noteBox;
    QPushButton *addButton;
    QPushButton *changeButton;
    QPushButton *deleteButton;
    QPushButton *findButton;
    FlexGrid *sessionList;
    RecordSet *sessionRecords;
    RowMarker *rowMarker;
    QLabel *hintLabel;
    HintLine *hints;
    CatalogueEditor *editor;
    QuickFind *sessionFind;

protected:
    // Every activation lays the list out again.
    void onActivated() override;
};
