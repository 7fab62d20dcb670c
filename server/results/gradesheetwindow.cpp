/*
 * Builds, shows and prints the grade sheet for a chosen group and exam. A click in the group or
 * exam list loads the latest results of that pair into the result list, remembers the pair's ids
 * and names, and enables view and print when its sheet file is already there. buildSheet fills a
 * GradeSheetDocument::Job, whose progress and questions pass through the OfficeJob back to the
 * window's thread, and starts a WordBuild on m_office; the end callback tells what is left to tell
 * and restores the controls. setBusy keeps to one piece of office work at a time. Printing is a
 * second WordBuild that opens the saved sheet and prints it.
 */
#include "server/results/gradesheetwindow.h"

#include "server/core/gradesheet.h"
#include "server/core/examlists.h"
#include "server/core/gradelists.h"
#include "server/core/servercontext.h"
#include "server/results/documentviewerwindow.h"
#include "server/results/gradesheetdocument.h"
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
#include "platform/office/officejob.h"
#include "platform/office/wordapp.h"
#include "platform/office/wordbuild.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>

namespace {

const QString Warning = QStringLiteral("Предупреждение");

// Set directly when the result list is clicked: createHints does not register the result list with
// the hint line.
const QString ResultListHint = QStringLiteral("Здесь отображаются оценки студентов выбранной группы по указанному "
                                              "экзамену. Если список пустой, значит оценки не были найдены");

} // namespace

GradeSheetWindow::GradeSheetWindow(ServerContext &context, QWidget *parent)
    : WindowBase(parent)
    , m_context(context)
    , m_office(std::make_unique<OfficeJob>())
{
    setObjectName(QStringLiteral("GradeSheetWindow"));
    setWindowTitle(QStringLiteral("Ведомости"));
    setClientSize(13920, 7830);
    createControls();
    createHints();

    // The modules are chosen only where the modular rating system is in use.
    moduleListLabel->setVisible(m_context.settings.modularSystem);
    moduleList->setVisible(m_context.settings.modularSystem);

    connect(groupList, &FlexGrid::click, this, &GradeSheetWindow::groupClicked);
    connect(examList, &FlexGrid::click, this, &GradeSheetWindow::examClicked);
    connect(resultList, &FlexGrid::click, this, [this] {
        if (m_context.hintsOn())
            hintLabel->setText(ResultListHint);
    });
    connect(buildSheetButton, &QPushButton::clicked, this, &GradeSheetWindow::buildSheet);
    connect(viewButton, &QPushButton::clicked, this, &GradeSheetWindow::viewSheet);
    connect(printButton, &QPushButton::clicked, this, &GradeSheetWindow::printSheet);
    helpTopic(helpButton, QStringLiteral("vedom.html"));
}

GradeSheetWindow::~GradeSheetWindow()
{
    // A build still under way is abandoned: its office stops at once.
    m_office.reset();
    delete m_viewer.existing();
}

void GradeSheetWindow::createControls()
{
    // Each list gets a caption label 240 above its grid and a grid bound to a record set over the
    // given source; grid, records and label are written back through the references.
    const auto list = [this](FlexGrid *&grid, RecordSet *&records, QLabel *&label, QAnyStringView name,
                             QAnyStringView labelName, const QString &caption, int left, int top, int width,
                             int height, const SqlSource &source) {
        label = makeLabel(this, labelName, caption, left, top - 240, width);
        grid = makeBoundGrid(this, m_context.db, records, source, name, caption, left, top, width, height);
    };
    list(groupList, groupRecords, groupListLabel, "groupList", "groupListLabel", QStringLiteral("Выберите группу:"),
         360, 360, 1815, 2655, SqlSource::table(QStringLiteral("groups")));
    list(examList, examRecords, examListLabel, "examList", "examListLabel", QStringLiteral("Выберите экзамен:"), 2640,
         360, 9375, 2655,
         examsWithDisciplineAndSession());
    list(moduleList, moduleRecords, moduleListLabel, "moduleList", "moduleListLabel", QStringLiteral("Кол-во модулей:"),
         12360, 360, 1455, 2655, GradeLists::moduleCounts());
    // Nothing is listed until a group and an exam have been chosen.
    list(resultList, resultRecords, resultListLabel, "resultList", "resultListLabel",
         QStringLiteral("Оценки по выбранному экзамену:"), 360, 3360, 10695, 2895, GradeSheet::latestResults(0, 0));
    setupGrids();
    // Every list is read once here; the result list reads the source for group 0 and exam 0.
    for (RecordSet *rs : {groupRecords, examRecords, moduleRecords, resultRecords})
        rs->refresh();

    // Each marker sits 240 to the left of its list (120, 2400 and 12120 against 360, 2640 and
    // 12360).
    groupMarker = new RowMarker(groupList, RowMarker::Always, QStringLiteral("groupMarkerLabel"), 120);
    examMarker = new RowMarker(examList, RowMarker::Always, QStringLiteral("examMarkerLabel"), 2400);
    moduleMarker = new RowMarker(moduleList, RowMarker::Always, QStringLiteral("moduleMarkerLabel"), 12120);
    // The module marker's label follows the same modular setting as the module list it marks.
    moduleMarker->label()->setVisible(m_context.settings.modularSystem);

    buildSheetButton =
        makeButton(this, "buildSheetButton", QStringLiteral("Сгенерировать ведомость"), 11280, 3360, 2520);
    viewButton = makeButton(this, "viewButton", QStringLiteral("Просмотр"), 11280, 3840, 2520);
    printButton = makeButton(this, "printButton", QStringLiteral("Печать"), 11280, 4320, 2520);
    helpButton = makeButton(this, "helpButton", QStringLiteral("Справка"), 11280, 5880, 2520);
    // These stay off until loadGrades finds a built sheet or a build completes.
    viewButton->setEnabled(false);
    printButton->setEnabled(false);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setAccessibleName(QStringLiteral("Ход создания ведомости"));
    // Uses the same 0 to 100 scale as Job::progress; buildSheet sets 5 on start and the end
    // callback sets 0 again.
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    place(progressBar, 360, 6420, 10695, 255);

    hintLabel = makeHintLabel(this, 120, 6840, 13680, 855);
}

void GradeSheetWindow::createHints()
{
    // The lambda is asked each time, so turning hints on or off takes effect without rebuilding
    // the line.
    hints = catalogueHintLine(hintLabel, this, [this] { return m_context.hintsOn(); });
    hints->addControl(buildSheetButton,
                      QStringLiteral("Нажмите, чтобы начать генерирование ведомости для выбранной группы и экзамена. "
                                     "По завершении процесса будет выдано сообщение. Файл можно открыть в папке ")
                          + WorkFolder::nativePath(QStringLiteral("Документы")));
    hints->addControl(viewButton, QStringLiteral("Нажмите, чтобы просмотреть ведомость для выбранной группы и экзамена. "
                                                 "Если кнопка неактивна, значит файл-ведомость не найдена или еще не "
                                                 "сгенерирована"));
    hints->addControl(printButton, QStringLiteral("Печать ведомости"));
    hints->addControl(groupList, QStringLiteral("Выберите в списке группу, затем перейдите в список экзаменов"));
    hints->addControl(examList, QStringLiteral("Выберите в списке экзамен. Если в базе данных будут найдены оценки для "
                                               "выбранной группы и указанного экзамена, то они будут показаны в "
                                               "списке ниже"));
    hints->addControl(moduleList, QStringLiteral("Выберите количество модулей. От этого параметра будет зависеть расчет "
                                                 "итоговых и модульных оценок каждого студента"));
}

void GradeSheetWindow::setupGrids()
{
    const auto left = FlexGrid::LeftCenter;
    const auto centre = FlexGrid::CenterTop;
    // Columns of width 0 keep the ids in the grid without showing them; loadGrades calls
    // setupGrids again after each reload.
    gridLayout(examList, {{QStringLiteral("id"), 0, left},
                          {QStringLiteral("Экзамен"), 3500, left},
                          {QStringLiteral("Дисциплина"), 2700, left},
                          {QStringLiteral("Сессия"), 1800, left},
                          {QStringLiteral("Дата созд."), 1000, left}});
    gridLayout(groupList, {{QStringLiteral("id"), 0, left}, {QStringLiteral("Группа"), 1200, left}});
    gridLayout(resultList, {{QStringLiteral("id"), 0, left},
                            {QStringLiteral("id_studenta"), 0, left},
                            {QStringLiteral("id_ekzamena"), 0, left},
                            {QStringLiteral("Фамилия И.О."), 2500, left},
                            {QStringLiteral("№ зачетки"), 1500, left},
                            {QStringLiteral("Оценка"), 800, centre},
                            {QStringLiteral("Кол-во прав."), 1100, centre},
                            {QStringLiteral("% прав. отв."), 1000, centre},
                            {QStringLiteral("Дата сдачи"), 1000, left},
                            {QStringLiteral("Время сдачи"), 1100, left}});
    gridLayout(moduleList, {{QStringLiteral("id"), 0, left}, {QStringLiteral("Модули"), 1200, centre}});
}

void GradeSheetWindow::onActivated()
{
    for (FlexGrid *grid : {groupList, examList, resultList, moduleList})
        grid->applyLayout();
}

// Forgets the work path and never refuses to close.
bool GradeSheetWindow::mayClose()
{
    m_workPath.clear();
    return true;
}

void GradeSheetWindow::groupClicked()
{
    // Results load only once both lists have a choice: a group click loads when the group list has
    // rows and the exam list has a usable selection, and examClicked below does the same with the
    // two lists swapped.
    if (!listEmpty(groupList) && selectionUsable(examList))
        loadGrades();
}

void GradeSheetWindow::examClicked()
{
    if (!listEmpty(examList) && selectionUsable(groupList))
        loadGrades();
}

QString GradeSheetWindow::loadedSheetPath() const
{
    // Id 0 means that nothing is loaded, which is also the state after a failed reload. Otherwise
    // the path comes from the names taken at load time, not from the current selection.
    if (m_loadedGroupId == 0)
        return QString();
    return GradeSheet::sheetPath(m_loadedGroupName, m_loadedExamName);
}

void GradeSheetWindow::loadGrades()
{
    const int g = groupList->rowSel();
    const int e = examList->rowSel();
    m_loadedGroupId = rowId(groupList, g);
    m_loadedExamId = rowId(examList, e);
    // Column 1 holds the name, next to the hidden id in column 0.
    m_loadedGroupName = groupList->textMatrix(g, 1);
    m_loadedExamName = examList->textMatrix(e, 1);
    resultRecords->setRecordSource(GradeSheet::latestResults(m_loadedGroupId, m_loadedExamId));
    if (!resultRecords->refresh()) {
        // The list would still show another group's results: nothing is
        // taken as loaded.
        m_loadedGroupId = 0;
        // Falls back to the source for group 0 and exam 0, so the list shows nothing instead of
        // stale rows.
        resultRecords->setRecordSource(GradeSheet::latestResults(0, 0));
        resultRecords->refresh();
        msgBox(QStringLiteral("Ошибка обновления данных"), Msg::Critical, QStringLiteral("Ошибка"));
    }
    setupGrids();

    m_workPath = loadedSheetPath();
    // After a failed reload the path is empty, so view and print stay off whatever is on disk.
    const bool built = !m_workPath.isEmpty() && WorkFolder::existsExactly(m_workPath);
    viewButton->setEnabled(built);
    printButton->setEnabled(built);
}

void GradeSheetWindow::setListsEnabled(bool enabled)
{
    // The module list is switched too, even while it is hidden.
    for (FlexGrid *list : {groupList, examList, moduleList})
        list->setEnabled(enabled);
}

void GradeSheetWindow::buildSheet()
{
    // Id 0 also covers a failed reload, where the list may have been emptied without a pair being
    // loaded.
    if (listEmpty(resultList) || m_loadedGroupId == 0) {
        msgBox(QStringLiteral("Не найдены оценки для выбранной группы и экзамена"), Msg::Exclamation, Warning);
        return;
    }
    const bool modular = m_context.settings.modularSystem;
    // An empty module list means no modular data was entered at all; that is reported before the
    // missing selection.
    if (modular && listEmpty(moduleList)) {
        msgBox(QStringLiteral("Введите информацию для модульной оценки знаний через меню [Сервис]"), Msg::Exclamation,
               Warning);
        return;
    }
    if (modular && !selectionUsable(moduleList)) {
        msgBox(QStringLiteral("Выберите количество модулей"), Msg::Exclamation, Warning);
        return;
    }

    GradeSheetDocument::Job job;
    if (modular) {
        // Asked on the window's thread before anything is busy; the answer decides whether the
        // build stores the derived grades.
        job.writeBack = msgBox(QStringLiteral("Вы хотите, чтобы программа автоматически проставила\r\n"
                                              "оценки по баллам и итоговые оценки?"),
                               Msg::YesNo, QString())
            == Msg::Yes;
        // A set moduleCount is what makes the build modular, even when the text of column 1 yields
        // 0.
        job.moduleCount = int(valuetext::numberOrZero(moduleList->textMatrix(moduleList->rowSel(), 1)));
    }
    setBusy(true);
    progressBar->setValue(5);

    job.db = m_context.db;
    job.groupId = m_loadedGroupId;
    job.groupName = m_loadedGroupName;
    job.examName = m_loadedExamName;
    // The results are taken from the rows listed now, so later list changes do not reach this
    // build.
    job.results = GradeSheet::listedResults(*resultRecords);
    job.header = m_context.sheetHeader;
    job.today = m_context.today();
    job.now = QTime::currentTime();
    OfficeJob *office = m_office.get();
    // The build may run off the window's thread, so each value goes through office->post rather
    // than touching the bar directly.
    job.progress = [this, office](int value) { office->post([this, value] { progressBar->setValue(value); }); };
    // gatherRows runs through this, so the database reads and writes and the goOnWithoutRatings
    // message box happen where the database and the window live.
    job.onWindowThread = [office](const std::function<void()> &f) { office->onOwnerThread(f); };
    // Told once the office has ended, like every other end of a build.
    auto noConversionTable = std::make_shared<bool>(false);
    job.noConversionTable = [noConversionTable] { *noConversionTable = true; };
    // One padded name per line between the question's two parts; Yes lets the build go on.
    job.goOnWithoutRatings = [](const QStringList &names) {
        QString list;
        for (const QString &name : names)
            list += name + QStringLiteral("\r\n");
        return msgBox(QStringLiteral("Следующие студенты не имеют рейтинговых оценок:\r\n") + list
                          + QStringLiteral("\r\nПродолжить создание ведомости?"),
                      Msg::YesNo, Warning)
            == Msg::Yes;
    };

    // The end callback holds this shared pointer, so the build lives until its outcome has been
    // delivered.
    auto build = std::make_shared<WordBuild>(ResultDocuments::GradeSheet, m_workPath);
    build->start(
        *m_office, [job](WordBuild &b) { return GradeSheetDocument::run(b, job); },
        [this, build, noConversionTable](WordBuild::Outcome outcome) {
            // run only sets the flag, so the message waits until the office has ended.
            if (*noConversionTable)
                msgBox(QStringLiteral("Не заполнена таблица для модульной рейтинговой оценки!\r\n"
                                      "Введите информацию в меню [Сервис] и повторите операцию!"),
                       Msg::Exclamation, Warning);
            progressBar->setValue(0);
            setBusy(false);
            // Comes after setBusy(false), which puts back the state remembered at the start; done
            // in the other order, that restore would switch view and print off again after a
            // completed build.
            if (outcome == WordBuild::Completed) {
                viewButton->setEnabled(true);
                printButton->setEnabled(true);
            }
        });
}

void GradeSheetWindow::setBusy(bool busy)
{
    setListsEnabled(!busy);
    // One piece of office work at a time; view and print come back as they
    // were, or enabled once a sheet has been built.
    if (busy) {
        // One flag serves both buttons, since they are always enabled together. Calls must pair: a
        // second setBusy(true) would record the buttons already switched off.
        m_viewPrintBefore = viewButton->isEnabled();
        viewButton->setEnabled(false);
        printButton->setEnabled(false);
    } else {
        viewButton->setEnabled(m_viewPrintBefore);
        printButton->setEnabled(m_viewPrintBefore);
    }
    buildSheetButton->setEnabled(!busy);
}

void GradeSheetWindow::viewSheet()
{
    // showDocument only hands the path on, so the modal window opens at once and the pages follow.
    m_workPath = loadedSheetPath();
    DocumentViewerWindow *viewer = m_viewer.get();
    viewer->showDocument(m_workPath);
    viewer->showModal();
}

void GradeSheetWindow::printSheet()
{
    m_workPath = loadedSheetPath();
    setBusy(true);
    // The print runs on the same office job as the builds and keeps the controls busy until its
    // outcome arrives.
    auto print = std::make_shared<WordBuild>(ResultDocuments::GradeSheetPrint, m_workPath);
    print->start(
        *m_office,
        [](WordBuild &b) {
            WordApp &wordApp = b.wordApp();
            wordApp.documents().open(b.workPath());
            // Without a printer the office would print nothing and say nothing.
            if (wordApp.activeDocument().printerName().isEmpty())
                return b.fail({QStringLiteral("Не найден принтер")});
            wordApp.activeDocument().printOut();
            wordApp.activeDocument().close();
            wordApp.quit();
            return true;
        },
        [this, print](WordBuild::Outcome outcome) {
            // The office has ended by now.
            setBusy(false);
            // Only a failure is reported; a completed print needs no message.
            if (outcome == WordBuild::Failed)
                msgBox(QStringLiteral("Не удалось напечатать ведомость:\r\n") + print->error(), Msg::Critical,
                       QStringLiteral("Ошибка"));
        });
}
