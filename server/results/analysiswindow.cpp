/*
 * Shows one student's answers to one exam and writes them up as a Word report. Choosing a group
 * and an exam loads the latest results into the result list. Clicking a result loads its analysis
 * into m_analysis and spreads it over the answer grid, one column per question. Clicking a column
 * previews that question's document, and a double-click on the preview toggles an enlarged view.
 * The report button checks the choice, reloads the analysis if it belongs to another student, and
 * builds the document on the OfficeJob, posting progress to the bar while the lists and button are
 * disabled.
 */
#include "server/results/analysiswindow.h"

#include "server/core/examlists.h"
#include "server/core/servercontext.h"
#include "server/results/analysisreportdocument.h"
#include "server/results/resultdocuments.h"
#include "server/ui/cataloguehints.h"
#include "server/ui/controls.h"
#include "server/ui/gridlayout.h"
#include "server/ui/helpbutton.h"
#include "server/ui/rowmarker.h"
#include "platform/core/recordset.h"
#include "platform/core/valuetext.h"
#include "platform/core/workfolder.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/hintline.h"
#include "platform/gui/messageservice.h"
#include "platform/office/documentview.h"
#include "platform/office/officejob.h"
#include "platform/office/wordbuild.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

const QString Warning = QStringLiteral("Предупреждение");
const QString Error = QStringLiteral("Ошибка");

// The preview's place in layout units, normal and enlarged to the whole window.
constexpr int PreviewLeft = 120;
constexpr int PreviewTop = 5760;
constexpr int PreviewWidth = 10650;
constexpr int PreviewHeight = 2895;
// Enlarged, the preview keeps its left edge and moves up from 5760 to 120. Its bottom at 120 +
// 8535 = 8655 stays above the hint line and help button at 8760, which remain visible.
constexpr int EnlargedTop = 120;
constexpr int EnlargedWidth = 12090;
constexpr int EnlargedHeight = 8535;

// The question columns of the answer grid.
constexpr int QuestionColumnWidth = 400;

// What the progress bar shows when the report starts.
constexpr int ProgressStarted = 5;

// Turns a stored count or percent into an int by way of its text, so values held as text or as
// numbers take the same path, then rounds with roundHalfEven.
int wholeNumber(const QVariant &v)
{
    return static_cast<int>(valuetext::roundHalfEven(valuetext::numberOrZero(v.toString())));
}

} // namespace

AnalysisWindow::AnalysisWindow(ServerContext &context, QWidget *parent)
    : WindowBase(parent)
    , m_context(context)
    , m_office(std::make_unique<OfficeJob>())
{
    setObjectName(QStringLiteral("AnalysisWindow"));
    setWindowTitle(QStringLiteral("Детальный анализ результатов тестирования"));
    setClientSize(12345, 9360);
    makeControls();
    makeLists();
    makeHints();
}

AnalysisWindow::~AnalysisWindow()
{
    // A report still under way is abandoned: its office stops at once.
    m_office.reset();
}

void AnalysisWindow::makeControls()
{
    groupLabel = makeLabel(this, "groupLabel", QStringLiteral("Выберите группу:"), 360, 120, 1575);
    examLabel = makeLabel(this, "examLabel", QStringLiteral("Выберите экзамен:"), 2280, 120, 3000);
    resultsLabel = makeLabel(this, "resultsLabel", QStringLiteral("Оценки по выбранному экзамену:"), 2280, 2250, 4000);

    questionView = new DocumentView(this);
    questionView->setObjectName(QStringLiteral("questionView"));
    questionView->setAccessibleName(QStringLiteral("Текст вопроса"));
    place(questionView, PreviewLeft, PreviewTop, PreviewWidth, PreviewHeight);
    // The filter catches double-clicks on the preview for eventFilter, which uses them to toggle
    // the enlarged view.
    questionView->viewport()->installEventFilter(this);
    // The office shows the question while the window goes on; a document it
    // cannot show is told when it has tried.
    connect(questionView, &DocumentView::linkEnded, this, [](bool shown) {
        if (!shown)
            msgBox(QStringLiteral("Не могу открыть файл"), Msg::Critical, Error);
    });

    reportButton = makeButton(this, "reportButton", QStringLiteral("Отчет"), 10920, 5760, 1300);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setAccessibleName(QStringLiteral("Создание отчета"));
    // The bar runs from 0 to 100: 0 at rest, 5 when a report starts, then the values
    // AnalysisReportDocument::write sends.
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    place(progressBar, 10920, 6240, 1300, 255);
    helpButton = makeButton(this, "helpButton", QStringLiteral("Справка"), 10920, 8760, 1300);
    helpTopic(helpButton, QStringLiteral("detan.html"));
    connect(reportButton, &QPushButton::clicked, this, &AnalysisWindow::writeReport);
}

void AnalysisWindow::makeLists()
{
    groupList = makeBoundGrid(this, m_context.db, groupRecords, SqlSource::table(QStringLiteral("groups")),
                              "groupList", QStringLiteral("Выберите группу:"), 360, 390, 1575, 3855);
    examList = makeBoundGrid(this, m_context.db, examRecords, examsWithDisciplineAndSession(),
                             "examList", QStringLiteral("Выберите экзамен:"), 2280, 390, 9915, 1815);
    // The result list starts with no source; loadGrades gives it one for the chosen group and
    // exam.
    resultList = makeBoundGrid(this, m_context.db, resultRecords, SqlSource {}, "resultList",
                               QStringLiteral("Оценки по выбранному экзамену:"), 2280, 2520, 9915, 1695);

    // One column per question, its four rows titled in column 0.
    answerGrid = makeGrid(this, "answerGrid", QStringLiteral("Вопросы и ответы студента"), 120, 4320, 12100, 1365);
    // A click selects a whole column, that is, one question with all its rows.
    answerGrid->setSelectionBehavior(QAbstractItemView::SelectColumns);
    // Row 0 takes the question numbers and rows 1 to 3 what analysisColumns gives; only column 0
    // exists until a result is loaded.
    answerGrid->setRows(4);
    answerGrid->setCols(1);
    answerGrid->fitRowsToHeight();

    groupMarker = new RowMarker(groupList, RowMarker::Always, QStringLiteral("groupMarkerLabel"), 120);
    examMarker = new RowMarker(examList, RowMarker::Always, QStringLiteral("examMarkerLabel"), 2040);
    resultMarker = new RowMarker(resultList, RowMarker::Always, QStringLiteral("resultMarkerLabel"), 2040);
    setupGrids();
    // Only groups and exams are read now; results wait for a choice in both lists.
    groupRecords->refresh();
    examRecords->refresh();

    // Whichever of the two lists is clicked second loads the grades: each click needs its own list
    // to be non-empty and the other list's colSel() to be above 0.
    connect(groupList, &FlexGrid::click, this, [this] {
        if (!listEmpty(groupList) && examList->colSel() > 0)
            loadGrades();
    });
    connect(examList, &FlexGrid::click, this, [this] {
        if (!listEmpty(examList) && groupList->colSel() > 0)
            loadGrades();
    });
    // A click on a result row loads that student's answers; a click on an empty list or at
    // colSel() 0 does nothing.
    connect(resultList, &FlexGrid::click, this, [this] {
        if (!listEmpty(resultList) && resultList->colSel() > 0)
            loadAnswers(resultList->rowSel());
    });
    connect(answerGrid, &FlexGrid::click, this, &AnalysisWindow::previewQuestion);
}

void AnalysisWindow::makeHints()
{
    hintLabel = makeHintLabel(this, 120, 8760, 10650, 495);
    hints = catalogueHintLine(hintLabel, this, [this] { return m_context.hintsOn(); });
    const QList<std::pair<QWidget *, QString>> texts = {
        {groupList, QStringLiteral("Выберите в списке группу, затем перейдите в список экзаменов")},
        {examList, QStringLiteral("Выберите в списке экзамен, если в базе данных будут найдены оценки студентов из "
                                  "выбранной группы по указанному экзамену, то они будут отображены в списке ниже")},
        {resultList, QStringLiteral("Выберите в списке студента, чтобы увидеть номера заданных ему вопросов и данные "
                                    "ответы. Если список пустой, значит для выбранной группы не проводился указанный "
                                    "экзамен")},
        {answerGrid, QStringLiteral("Выберите в списке вопрос, чтобы увидеть его текст ниже")},
        {questionView, QStringLiteral("Двойной щелчок в этой области позволяет развернуть ее на все окно. При "
                                      "повторном двойном щелчке восстановится прежний размер")},
        {reportButton, QStringLiteral("Нажмите, чтобы создать отчет по заданным вопросам. Готовый отчет можно открыть "
                                      "в папке ")
                            + WorkFolder::nativePath(QStringLiteral("Документы"))},
    };
    for (const auto &[control, text] : texts)
        hints->addControl(control, text);
}

// Lays the columns out again on each activation, as loadGrades and showAnswers do after changing
// the grids.
void AnalysisWindow::onActivated()
{
    setupGrids();
}

void AnalysisWindow::setupGrids()
{
    const auto left = FlexGrid::LeftCenter;
    const auto centre = FlexGrid::CenterTop;
    // Zero-width columns keep the ids, the raw answers and the asked questions in each row without
    // showing them.
    gridLayout(examList, {{QStringLiteral("id"), 0, left},
                          {QStringLiteral("Экзамен"), 3800, left},
                          {QStringLiteral("Дисциплина"), 2900, left},
                          {QStringLiteral("Сессия"), 1800, left},
                          {QStringLiteral("Дата созд."), 1000, left}});
    gridLayout(groupList, {{QStringLiteral("id"), 0, left}, {QStringLiteral("Группа"), 1200, left}});
    gridLayout(resultList, {{QStringLiteral("id"), 0, left},
                            {QStringLiteral("id_studenta"), 0, left},
                            {QStringLiteral("id_ekzamena"), 0, left},
                            {QStringLiteral("Фамилия И.О."), 2900, left},
                            {QStringLiteral("№ зачетки"), 1700, left},
                            {QStringLiteral("Оценка"), 800, centre},
                            {QStringLiteral("Кол-во прав."), 1100, centre},
                            {QStringLiteral("% прав. отв."), 1000, centre},
                            {QStringLiteral("Дата сдачи"), 1000, left},
                            {QStringLiteral("Время сдачи"), 1100, left},
                            {QStringLiteral("Ответы"), 0, left},
                            {QStringLiteral("Заданные вопросы"), 0, left}});
    answerGrid->setColAlignment(0, left);
    answerGrid->setColWidth(0, 1470);
    const auto &titles = analysisRowTitles();
    for (int r = 0; r < int(titles.size()); ++r)
        answerGrid->setTextMatrix(r, 0, titles[r]);
}

void AnalysisWindow::loadGrades()
{
    const int g = groupList->rowSel();
    const int e = examList->rowSel();
    // The group and exam names are kept for the report heading, so the report names what was
    // listed even if the selection moves later.
    m_listedGroup = groupList->textMatrix(g, 1);
    m_listedExam = examList->textMatrix(e, 1);
    resultRecords->setRecordSource(AnalysisLists::latestResults(rowId(groupList, g), rowId(examList, e)));
    // A failed refresh is reported but still goes on to the empty-list check and the relayout
    // below.
    if (!resultRecords->refresh())
        msgBox(QStringLiteral("Ошибка обращения к базе данных"), Msg::Critical, Error);
    // With no results the marker is hidden, so no row appears chosen.
    if (listEmpty(resultList))
        resultMarker->hide();
    setupGrids();
}

bool AnalysisWindow::loadAnswers(int row)
{
    // Grid row 1 is the first record, row 0 being the column titles: clicking row 3 reads record
    // 2.
    const int record = row - 1;
    const auto field = [this, record](int column) { return resultRecords->value(record, column); };
    const ResultRow result{.id = field(ResultIdColumn).toLongLong(),
                           .examId = field(ResultExamColumn).toLongLong(),
                           .correctCount = wholeNumber(field(ResultCorrectCountColumn)),
                           .correctPercent = wholeNumber(field(ResultCorrectPercentColumn)),
                           .answers = field(ResultAnswersColumn).toString(),
                           .questions = field(ResultQuestionsColumn).toString()};
    // m_analysis is replaced even when the load fails, and showAnswers runs before the error box,
    // so whatever was read is shown unless the exam itself could not be read. The return value
    // tells writeReport whether to go on.
    m_analysis = loadResultAnalysis(m_context.db, result);
    showAnswers();
    if (!m_analysis.loaded()) {
        msgBox(m_analysis.message, Msg::Critical, Error);
        return false;
    }
    return true;
}

void AnalysisWindow::showAnswers()
{
    if (m_analysis.outcome == ResultAnalysis::ExamUnreadable)
        return;
    // The grid gets at most MaxTestQuestions question columns. Example: an exam of 25 questions,
    // within that limit, gives 26 columns numbered 1 to 25 in row 0.
    const int count = qMin(m_analysis.examQuestionCount, MaxTestQuestions);
    // A fresh grid: nothing of the student shown before stays beside this
    // student's answers.
    answerGrid->setCols(1);
    // qMax turns a negative count into 0, leaving just the title column.
    answerGrid->setCols(qMax(0, count) + 1);
    for (int c = 1; c <= count; ++c) {
        answerGrid->setColWidth(c, QuestionColumnWidth);
        answerGrid->setColAlignment(c, FlexGrid::CenterTop);
        answerGrid->setTextMatrix(0, c, QString::number(c));
    }
    const auto columns = analysisColumns(m_analysis);
    // Each analysis column fills rows 1 to 3 of its grid column; its element 0 is not read here.
    for (int c = 1; c <= columns.size(); ++c)
        for (int r = 1; r < 4; ++r)
            answerGrid->setTextMatrix(r, c, columns[c - 1][r]);
    setupGrids();
}

void AnalysisWindow::previewQuestion()
{
    // There is nothing to preview while only the title column exists or no question column is
    // current.
    const int c = answerGrid->col();
    if (answerGrid->cols() == 1 || c < 1)
        return;
    // The question number is read from row 1 of the chosen column with blanks trimmed; a value
    // read as 0 fails the n >= 1 test below and leads to the "cannot find" box.
    const int n = static_cast<int>(valuetext::numberOrZero(valuetext::trimBlanks(answerGrid->textMatrix(1, c))));
    // A question number from a stored result, a folder from the database:
    // neither may lead the preview outside the discipline's folder.
    const bool possible = n >= 1 && WorkFolder::inside(m_analysis.disciplineFolder.trimmed()).has_value();
    const QuestionPreview shown = possible
        ? previewQuestionLater(*questionView, m_workPath, m_analysis.disciplineFolder, n)
        : QuestionPreview::Missing;
    // Only a missing file is reported here; a document that exists but cannot be shown is reported
    // later through linkEnded.
    if (shown == QuestionPreview::Missing)
        msgBox(QStringLiteral("Не могу найти файл"), Msg::Exclamation, Error);
}

bool AnalysisWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Double-clicks on the preview are always consumed, even when no question column is chosen and
    // nothing is toggled; other events go on to WindowBase.
    if (watched == questionView->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        if (answerGrid->cols() >= 2 && answerGrid->col() >= 1)
            enlargePreview(!m_enlarged);
        return true;
    }
    return WindowBase::eventFilter(watched, event);
}

void AnalysisWindow::enlargePreview(bool enlarge)
{
    // Every list, label and marker label, the report button and the progress bar hide while the
    // preview is enlarged; the hint line and help button stay.
    m_enlarged = enlarge;
    for (QWidget *w : {static_cast<QWidget *>(groupList), static_cast<QWidget *>(examList),
                       static_cast<QWidget *>(resultList), static_cast<QWidget *>(answerGrid),
                       static_cast<QWidget *>(groupLabel), static_cast<QWidget *>(examLabel),
                       static_cast<QWidget *>(resultsLabel), static_cast<QWidget *>(reportButton),
                       static_cast<QWidget *>(progressBar), static_cast<QWidget *>(groupMarker->label()),
                       static_cast<QWidget *>(examMarker->label()), static_cast<QWidget *>(resultMarker->label())})
        w->setVisible(!enlarge);
    questionView->hide();
    if (enlarge)
        place(questionView, PreviewLeft, EnlargedTop, EnlargedWidth, EnlargedHeight);
    else
        place(questionView, PreviewLeft, PreviewTop, PreviewWidth, PreviewHeight);
    questionView->show();
}

void AnalysisWindow::setListsEnabled(bool enabled)
{
    // The answer grid is included, so no other student or question can be picked while a report is
    // built.
    for (FlexGrid *list : {groupList, examList, resultList, answerGrid})
        list->setEnabled(enabled);
}

void AnalysisWindow::writeReport()
{
    // Two cases stop before any work is done: no results at all, or no usable student row.
    if (listEmpty(resultList)) {
        msgBox(QStringLiteral("Не найдены оценки для выбранной группы и экзамена"), Msg::Exclamation, Warning);
        return;
    }
    if (!selectionUsable(resultList)) {
        msgBox(QStringLiteral("Выберите студента!"), Msg::Exclamation, Warning);
        return;
    }
    // The report is of the student whose row is chosen: his answers are loaded
    // first when another row (or none) was loaded last, and a load that could
    // not find the right answers writes no report.
    const int chosen = resultList->rowSel();
    if (m_analysis.resultId != rowId(resultList, chosen) || !m_analysis.loaded()) {
        if (!loadAnswers(chosen))
            return;
    }
    QString why;
    // The report content is built now from the loaded analysis, the student's name from the chosen
    // row, and the names kept by loadGrades; why receives the reason when it cannot be built.
    const auto report = analysisReport(m_analysis, resultList->textMatrix(chosen, ResultStudentColumn), m_listedGroup,
                                       m_listedExam, &why);
    const QString failed = QStringLiteral("Не удалось создать отчет.\r\nПричина: ");
    if (!report) {
        msgBox(failed + why, Msg::Critical, Error);
        return;
    }

    // From here until the build's completion callback, the lists and button stay disabled, so the
    // choice cannot change under the report.
    setListsEnabled(false);
    reportButton->setEnabled(false);
    progressBar->setValue(ProgressStarted);
    OfficeJob *office = m_office.get();
    // The progress callback may run beside the window, so it posts the bar update through the
    // office instead of touching the bar itself.
    const auto progress = [this, office](int value) {
        office->post([this, value] { progressBar->setValue(value); });
    };
    // The build is shared with the completion callback, which keeps it alive until the outcome is
    // known and reads its error.
    auto build = std::make_shared<WordBuild>(ResultDocuments::AnalysisReport, m_workPath);
    // The work callback holds its own copy of the report content, so the content outlives this
    // function's local optional.
    build->start(
        *m_office,
        [content = *report, progress](WordBuild &b) {
            AnalysisReportDocument::write(b, content, progress);
            return true;
        },
        [this, build, failed](WordBuild::Outcome outcome) {
            // Only a failure shows a box; every outcome resets the bar and re-enables the
            // controls.
            if (outcome == WordBuild::Failed)
                msgBox(failed + build->error(), Msg::Critical, Error);
            progressBar->setValue(0);
            setListsEnabled(true);
            reportButton->setEnabled(true);
        });
}
