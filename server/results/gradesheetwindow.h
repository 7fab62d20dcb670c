#pragma once
#include "platform/gui/windowbase.h"

#include <QString>
#include <memory>

class DocumentViewerWindow;
class FlexGrid;
class HintLine;
class OfficeJob;
class QLabel;
class QProgressBar;
class QPushButton;
class RecordSet;
class RowMarker;
struct ServerContext;

// "Ведомости": the examiner picks a group and an exam, sees the latest test
// result of each student of the group, and builds the grade sheet of that
// group's exam in Word ("Документы/Ведомость_<group>_<exam>.doc"), views it
// and prints it. The office builds and prints beside the window, which goes
// on drawing its progress meanwhile. In modular mode he also picks the number of modules whose
// conversion table derives the final grades.
//
// The sheet, its view and its print always belong to the group and exam
// whose results were loaded last (by a click on either list), even when the
// keyboard has moved the lists' selection since.
class GradeSheetWindow : public WindowBase
{
    Q_OBJECT
public:
    explicit GradeSheetWindow(ServerContext &context, QWidget *parent = nullptr);
    ~GradeSheetWindow() override;

    QLabel *groupListLabel, *examListLabel, *resultListLabel, *moduleListLabel;
    FlexGrid *groupList, *examList, *resultList, *moduleList;
    RecordSet *groupRecords, *examRecords, *resultRecords, *moduleRecords;
    RowMarker *groupMarker, *examMarker, *moduleMarker;
    QProgressBar *progressBar;
    QPushButton *buildSheetButton, *viewButton, *printButton, *helpButton;
    QLabel *hintLabel;
    HintLine *hints;

    // The sheet file of the loaded group and exam; empty before a load.
    QString loadedSheetPath() const;
    // The path last handed to the viewer or the office (the program's
    // `workPath` while this window is open).
    const QString &workPath() const { return m_workPath; }
    // The office work of the window (building and printing the sheet), which
    // runs beside it.
    OfficeJob *officeJob() const { return m_office.get(); }

protected:
    void onActivated() override;
    bool mayClose() override;

private:
    void createControls();
    void createHints();
    void setupGrids();
    void groupClicked();
    void examClicked();
    void loadGrades();
    void buildSheet();
    void viewSheet();
    void printSheet();
    void setListsEnabled(bool enabled);
    // While the office works: the lists and the sheet's buttons disabled.
    void setBusy(bool busy);

    ServerContext &m_context;
    // What the last load listed: the results are of this group and exam.
    qint64 m_loadedGroupId = 0;
    qint64 m_loadedExamId = 0;
    QString m_loadedGroupName;
    QString m_loadedExamName;
    QString m_workPath;
    SingleWindow<DocumentViewerWindow> m_viewer;
    bool m_viewPrintBefore = false;
    // Last, so that it goes first: its office ends before the rest is gone.
    std::unique_ptr<OfficeJob> m_office;
};
