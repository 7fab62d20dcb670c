#pragma once
#include "server/core/resultanalysis.h"
#include "platform/gui/windowbase.h"

#include <QString>
#include <functional>
#include <memory>

class DocumentView;
class FlexGrid;
class HintLine;
class OfficeJob;
class QLabel;
class QProgressBar;
class QPushButton;
class RecordSet;
class RowMarker;
class WordBuild;
struct ServerContext;

// "Детальный анализ результатов тестирования": one student's test question by
// question. A group and an exam list the students' latest test results; a
// student's row spreads his questions, his answers and the right answers
// over the answer grid; a question column shows the question document
// below, which a double-click enlarges to the whole window and restores.
// "Отчет" writes the analysis of the chosen student as a document.
class AnalysisWindow : public WindowBase
{
    Q_OBJECT
public:
    explicit AnalysisWindow(ServerContext &context, QWidget *parent = nullptr);
    ~AnalysisWindow() override;

    // The answer set of the student row loaded last.
    const ResultAnalysis &loadedAnalysis() const { return m_analysis; }
    bool previewEnlarged() const { return m_enlarged; }
    // The office work of the report, which runs beside the window.
    OfficeJob *officeJob() const { return m_office.get(); }

    QLabel *examLabel, *groupLabel, *resultsLabel;
    FlexGrid *groupList, *examList, *resultList, *answerGrid;
    RecordSet *groupRecords, *examRecords, *resultRecords;
    DocumentView *questionView;
    QPushButton *reportButton, *helpButton;
    QProgressBar *progressBar;
    RowMarker *groupMarker, *examMarker, *resultMarker;
    QLabel *hintLabel;
    HintLine *hints;

protected:
    void onActivated() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeControls();
    void makeLists();
    void makeHints();
    void setupGrids();
    void loadGrades();
    // Loads the result of the row; false when its right answers are not known
    // (the reason has been shown).
    bool loadAnswers(int row);
    void showAnswers();
    void previewQuestion();
    void enlargePreview(bool enlarge);
    void writeReport();
    void setListsEnabled(bool enabled);

    ServerContext &m_context;
    ResultAnalysis m_analysis;
    // The group and exam that the results list shows, as their lists show them.
    QString m_listedGroup;
    QString m_listedExam;
    // The document opened, shown or saved last.
    QString m_workPath;
    bool m_enlarged = false;
    // Last, so that it goes first: its office ends before the rest is gone.
    std::unique_ptr<OfficeJob> m_office;
};
