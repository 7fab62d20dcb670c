/*
 * Lets the examiner pick a group and a catalogue exam, checks the exam's question folder and
 * writes its exchange files into a free slot of the shared ExamSession, or cancels an open slot.
 * The exam list and the group list share one place on the window. showGroupList swaps the exam
 * list out and disables adding and cancelling until chooseGroup accepts a group that has students.
 * chooseExam copies the picked row into read-only boxes, and addExam reads its values back from
 * those boxes and from the selected row. Activation clears the choice and reloads both lists, and
 * closing starts the session if any slot is open.
 */
#include "server/exam/examsetupwindow.h"
#include "server/catalogue/cataloguewindows.h"

#include "server/core/cataloguequeries.h"
#include "server/core/examlists.h"
#include "server/core/examopening.h"
#include "server/examday/examserverhost.h"
#include "server/core/questionfolder.h"
#include "server/core/servercontext.h"
#include "server/exam/openexamsgrid.h"
#include "server/ui/controls.h"
#include "server/ui/helpbutton.h"
#include "server/ui/gridlayout.h"
#include "platform/core/recordset.h"
#include "platform/core/valuetext.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/hintline.h"
#include "platform/gui/messageservice.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The title of every warning box this window shows.
const QString kWarning = QStringLiteral("Предупреждение");

} // namespace

ExamSetupWindow::ExamSetupWindow(ServerContext &context, const ExamServerHost *examServer, CatalogueWindows *catalogue,
                                 QWidget *parent)
    : WindowBase(parent)
    , m_context(context)
    , m_examServer(examServer)
    , m_catalogue(catalogue)
{
    setObjectName(QStringLiteral("ExamSetupWindow"));
    setWindowTitle(QStringLiteral("Настройка экзамена"));
    setClientSize(11940, 7935);
    createControls();
    createHints();

    // The exams of the catalogue to choose from, and in their place, while a
    // group is being chosen, the groups.
    m_examRecords = new RecordSet(m_context.db, this);
    // The exams' columns 1 to 7 feed the detail boxes in chooseExam.
    m_examRecords->setRecordSource(examsToOpen());
    examList->bind(m_examRecords);
    m_groupRecords = new RecordSet(m_context.db, this);
    // The whole groups table; chooseGroup reads each row's id through rowId and the group name
    // from column 1.
    m_groupRecords->setRecordSource(SqlSource::table(QStringLiteral("groups")));
    groupList->bind(m_groupRecords);

    // Without a catalogue the three lambdas below would call through a null pointer, so their
    // buttons are disabled instead.
    for (QPushButton *b : {examsButton, disciplinesButton, sessionsButton})
        b->setEnabled(m_catalogue != nullptr);
    connect(examsButton, &QPushButton::clicked, this,
            [this] { m_catalogue->showExams(CatalogueWindows::Shown::Modeless); });
    connect(disciplinesButton, &QPushButton::clicked, this,
            [this] { m_catalogue->showDisciplines(CatalogueWindows::Shown::Modeless); });
    connect(sessionsButton, &QPushButton::clicked, this,
            [this] { m_catalogue->showSessions(CatalogueWindows::Shown::Modeless); });

    // On both lists a click and a double click do the same thing, so a single click is enough to
    // choose.
    connect(chooseGroupButton, &QPushButton::clicked, this, &ExamSetupWindow::showGroupList);
    connect(groupList, &FlexGrid::click, this, &ExamSetupWindow::chooseGroup);
    connect(groupList, &FlexGrid::dblClick, this, &ExamSetupWindow::chooseGroup);
    connect(examList, &FlexGrid::click, this, &ExamSetupWindow::chooseExam);
    connect(examList, &FlexGrid::dblClick, this, &ExamSetupWindow::chooseExam);
    connect(addExamButton, &QPushButton::clicked, this, &ExamSetupWindow::addExam);
    connect(cancelExamButton, &QPushButton::clicked, this, &ExamSetupWindow::cancelExam);
    helpTopic(helpButton, QStringLiteral("setupserver.html"));
}

// Lays out every control in fixed window units; the exam and group lists get the same rectangle,
// and only one of them is shown at a time.
void ExamSetupWindow::createControls()
{
    // Both lists are made at the same position and size; only the name, caption and columns
    // differ.
    auto list = [this](const char *name, const QString &caption, const QVector<FlexGrid::Column> &columns) {
        FlexGrid *g = makeGrid(this, name, caption, 120, 360, 11700, 2535);
        g->setColumnLayout(columns);
        return g;
    };
    const int left = FlexGrid::LeftCenter;

    examListLabel = makeLabel(this, "examListLabel", QStringLiteral("Выберите экзамен из списка:"), 120, 120, 6000);
    examList = list("examList", examListLabel->text(),
                    {{QStringLiteral("id"), 0, left},
                     {QStringLiteral("Экзамен"), 3200, left},
                     {QStringLiteral("Дисциплина"), 2900, left},
                     {QStringLiteral("Папка"), 2500, left},
                     {QStringLiteral("Об.к-во"), 680, left},
                     {QStringLiteral("К.воп."), 550, left},
                     {QStringLiteral("Время"), 580, left},
                     {QStringLiteral("Сессия"), 900, left}});
    groupList = list("groupList", QStringLiteral("Группы"),
                     {{QStringLiteral("id"), 0, left}, {QStringLiteral("Группа"), 11100, left}});
    // The group list starts hidden; showGroupList and chooseGroup swap it with the exam list.
    groupList->hide();

    groupCaption = makeLabel(this, "groupCaption", QStringLiteral("Группа:"), 120, 3060, 700);
    groupNameLabel = makeLabel(this, "groupNameLabel", QString(), 840, 3060, 2400);
    groupNameLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));
    chooseGroupButton = makeButton(this, "chooseGroupButton", QStringLiteral("Выбрать..."), 3300, 3000, 1335);
    examsButton = makeButton(this, "examsButton", QStringLiteral("См. экзамены..."), 5760, 3000, 1935);
    disciplinesButton = makeButton(this, "disciplinesButton", QStringLiteral("См. дисциплины..."), 7800, 3000, 1935);
    sessionsButton = makeButton(this, "sessionsButton", QStringLiteral("См. сессии..."), 9840, 3000, 1980);

    examCaption = makeLabel(this, "examCaption", QStringLiteral("Экзамен:"), 120, 3540, 1200);
    disciplineCaption = makeLabel(this, "disciplineCaption", QStringLiteral("Дисциплина:"), 120, 3900, 1200);
    folderCaption = makeLabel(this, "folderCaption", QStringLiteral("Папка:"), 120, 4260, 1200);
    sessionCaption = makeLabel(this, "sessionCaption", QStringLiteral("Сессия:"), 120, 4620, 1200);
    fileCountCaption =
        makeLabel(this, "fileCountCaption", QStringLiteral("Количество файлов-вопросов:"), 6960, 3540, 3480);
    questionCountCaption =
        makeLabel(this, "questionCountCaption", QStringLiteral("Количество вопросов в тесте:"), 6960, 3900, 3480);
    testMinutesCaption =
        makeLabel(this, "testMinutesCaption", QStringLiteral("Общее время тестирования (мин):"), 6960, 4260, 3480);
    examBox = makeBox(this, "examBox", examCaption->text(), 1380, 3500, 5400);
    disciplineBox = makeBox(this, "disciplineBox", disciplineCaption->text(), 1380, 3860, 5400);
    folderBox = makeBox(this, "folderBox", folderCaption->text(), 1380, 4220, 5400);
    sessionBox = makeBox(this, "sessionBox", sessionCaption->text(), 1380, 4580, 5400);
    fileCountBox = makeBox(this, "fileCountBox", fileCountCaption->text(), 10500, 3500, 1320);
    questionCountBox = makeBox(this, "questionCountBox", questionCountCaption->text(), 10500, 3860, 1320);
    testMinutesBox = makeBox(this, "testMinutesBox", testMinutesCaption->text(), 10500, 4220, 1320);

    addExamButton = makeButton(this, "addExamButton", QStringLiteral("Добавить экзамен"), 120, 5040, 2200);
    cancelExamButton = makeButton(this, "cancelExamButton", QStringLiteral("Отменить экзамен"), 2400, 5040, 2200);
    helpButton = makeButton(this, "helpButton", QStringLiteral("Справка"), 10320, 5040, 1500);

    openExamsLabel =
        makeLabel(this, "openExamsLabel", QStringLiteral("Сейчас проводятся следующие экзамены:"), 120, 5520, 6000);
    // Cancelling mode lets a row of the open exams be picked for cancelExam.
    openExamsGrid = new OpenExamsGrid(OpenExamsGrid::Cancelling, this);
    openExamsGrid->examGrid->setAccessibleName(openExamsLabel->text());
    place(openExamsGrid, 120, 5760, 11700, 1455);

    // The hint label under everything else, filled by the HintLine made in createHints.
    hintLabel = makeHintLabel(this, 120, 7320, 11700, 555, Qt::AlignCenter);
    // The boxes show the chosen exam; they are not typed into.
    for (QLineEdit *b : {examBox, disciplineBox, folderBox, sessionBox, fileCountBox, questionCountBox, testMinutesBox})
        b->setReadOnly(true);
}

void ExamSetupWindow::createHints()
{
    // The hints are gated by m_context.hintsOn(), asked through the lambda; the long text is the
    // general hint, and each addControl pairs a control with its own text.
    hints = new HintLine(
        hintLabel, this, HintLine::EveryMove, [this] { return m_context.hintsOn(); },
        QStringLiteral("Для запуска экзамена достаточно выбрать группу и экзамен и затем нажать кнопку [Добавить "
                       "экзамен]. Всего можно создать 5 экзаменов - именно этот список будут видеть студенты перед "
                       "тестированием. Закройте окно после настройки"));
    hints->addControl(chooseGroupButton, QStringLiteral("Нажмите, чтобы отобразить список групп"));
    hints->addControl(addExamButton, QStringLiteral("Выберите группу и экзамен, а затем нажмите эту кнопку, чтобы "
                                                    "добавить экзамен в список проводимых"));
    hints->addControl(cancelExamButton,
                      QStringLiteral("Выберите в списке экзамен и нажмите, чтобы отменить его и удалить из списка"));
    hints->addControl(examsButton, QStringLiteral("Нажмите, чтобы открыть окно со списком экзаменов"));
    hints->addControl(disciplinesButton, QStringLiteral("Нажмите, чтобы открыть окно со списком дисциплин"));
    hints->addControl(sessionsButton, QStringLiteral("Нажмите, чтобы открыть окно со списком сессий"));
    hints->addControl(examList,
                      QStringLiteral("Выберите в списке экзамен, который потом будет добавлен в список проводимых"));
    hints->addControl(openExamsGrid->examGrid, QStringLiteral("Выберите в списке экзамен, чтобы удалить его, затем "
                                                              "нажмите кнопку [Отменить экзамен]"));
    hints->addControl(groupList, QString());
}

void ExamSetupWindow::onActivated()
{
    // The choice is forgotten before the lists reload, so no box keeps an exam or a group that may
    // have left the catalogue; the open slots are then redrawn from the session.
    clearExamDetails();
    refreshCatalogue();
    openExamsGrid->showExams(m_context.exams);
}

void ExamSetupWindow::clearExamDetails()
{
    // Resetting m_groupId is what makes addExam ask for a group again; clearing the label alone
    // would not.
    m_groupId = 0;
    groupNameLabel->clear();
    for (QLineEdit *b : {examBox, disciplineBox, folderBox, fileCountBox, questionCountBox, testMinutesBox, sessionBox})
        b->clear();
}

void ExamSetupWindow::refreshCatalogue()
{
    // Because of the ||, the group list is refreshed only when the exam list refreshed; either
    // failure gives one error box.
    if (!m_examRecords->refresh() || !m_groupRecords->refresh())
        msgBox(QStringLiteral("Ошибка обновления данных"), Msg::Critical, QStringLiteral("Ошибка"));
}

void ExamSetupWindow::showGroupList()
{
    // Adding and cancelling stay disabled while the groups are shown, and only chooseGroup enables
    // them again.
    cancelExamButton->setEnabled(false);
    addExamButton->setEnabled(false);
    examList->hide();
    groupList->show();
}

void ExamSetupWindow::chooseExam()
{
    // Row 0 is the header, so one row or fewer means the catalogue has no exams.
    if (examList->rows() <= 1) {
        msgBox(QStringLiteral("Не созданы экзамены!"), Msg::Exclamation, kWarning);
        return;
    }
    const int r = examList->rowSel();
    // Below 1 is the header or no selection; the boxes are then left as they were.
    if (r < 1)
        return;
    // The boxes in the order of the list's columns 1 to 7.
    QLineEdit *boxes[] = {examBox, disciplineBox, folderBox, fileCountBox, questionCountBox, testMinutesBox, sessionBox};
    // For example, column 4, the total question count, goes into boxes[3], which is fileCountBox.
    for (int c = 1; c <= 7; ++c)
        boxes[c - 1]->setText(examList->textMatrix(r, c));
}

void ExamSetupWindow::chooseGroup()
{
    const int r = groupList->rowSel();
    // The same header rule as in chooseExam; a group list with only its header offers nothing to
    // choose.
    if (r < 1 || groupList->rows() < 2)
        return;
    const qint64 id = rowId(groupList, r);
    const auto students = studentsOfGroup(m_context.db, id);
    // A failed lookup and a group without students both refuse the choice; the group list stays
    // shown and both buttons stay disabled.
    if (!students || students->isEmpty()) {
        msgBox(QStringLiteral("В группе нет студентов, введите информацию по студентам"), Msg::Exclamation, kWarning);
        return;
    }
    // Only an accepted group sets m_groupId and swaps the exam list back in.
    m_groupId = id;
    groupNameLabel->setText(groupList->textMatrix(r, 1));
    cancelExamButton->setEnabled(true);
    addExamButton->setEnabled(true);
    examList->show();
    groupList->hide();
}

void ExamSetupWindow::addExam()
{
    // Warnings come in this order: no free slot, no group, empty catalogue, no exam selected, a
    // test longer than its pool, an unusable folder, an exam missing from the database, then files
    // that were not written. freeSlot below is asked only after this first check passes.
    if (m_context.exams.openCount() >= ExamSession::SlotCount) {
        msgBox(QStringLiteral("Уже создано 5 экзаменов! Отмените один или несколько экзаменов, чтобы добавить новый."),
               Msg::Exclamation, kWarning);
        return;
    }
    if (m_groupId == 0) {
        msgBox(QStringLiteral("Необходимо выбрать группу!"), Msg::Exclamation, kWarning);
        return;
    }
    if (examList->rows() <= 1) {
        msgBox(QStringLiteral("База данных пустая!"), Msg::Exclamation, kWarning);
        return;
    }
    if (examList->colSel() < 1) {
        msgBox(QStringLiteral("Необходимо выбрать экзамен!"), Msg::Exclamation, kWarning);
        return;
    }
    const int row = examList->rowSel();
    // Column 4 is the total question count and column 5 the number of questions per test. For
    // example, a pool of 20 with a test of 25 is refused, while 25 and 25 passes.
    if (valuetext::numberOrZero(examList->textMatrix(row, 4)) < valuetext::numberOrZero(examList->textMatrix(row, 5))) {
        msgBox(QStringLiteral("Количество вопросов в тесте превышает общее кол-во вопросов!\r\n"
                              "Перейдите в настройки экзамена и измените настройки."),
               Msg::Exclamation, kWarning);
        return;
    }

    const int slot = m_context.exams.freeSlot();
    // The count is taken from the box, not from the list, and clamped to
    // 0..QuestionKeys::Questions for the folder check; a negative entry checks no documents.
    const qint64 fileCount = valuetext::roundHalfEven(valuetext::numberOrZero(fileCountBox->text()));
    const QuestionFolderCheck folder = checkQuestionFolder(
        folderBox->text(), static_cast<int>(qBound(qint64(0), fileCount, qint64(QuestionKeys::Questions))));
    // An unusable folder carries its own message, which is shown here; nothing is written.
    if (!folder.usable()) {
        msgBox(folder.message, Msg::Exclamation, kWarning);
        return;
    }

    // The full exam record is looked up again by the row's id, since the row shows only text.
    const auto exam = examById(m_context.db, rowId(examList, row));
    if (!exam) {
        msgBox(QStringLiteral("Не могу найти id записи выбранного экзамена"), Msg::Exclamation,
               QStringLiteral("Ошибка программы"));
        return;
    }

    // The names come from the boxes that chooseExam filled and the group from chooseGroup's label;
    // the masked keys and the mask come from the folder check just made.
    ExamToOpen toOpen;
    toOpen.exam = *exam;
    toOpen.examName = examBox->text();
    toOpen.disciplineName = disciplineBox->text();
    toOpen.folder = folderBox->text();
    toOpen.sessionName = sessionBox->text();
    toOpen.groupId = m_groupId;
    toOpen.groupName = groupNameLabel->text();
    toOpen.fileCount = fileCount;
    toOpen.maskedKeys = folder.maskedKeys;
    toOpen.keyMask = folder.keyMask;
    // Every outcome but Written returns before open() below, so the session is changed only after
    // the files have been written.
    const ExamOpening opening = writeExamFiles(m_context.db, slot, toOpen, m_context.settings);
    switch (opening.outcome) {
    case ExamOpening::Written:
        break;
    case ExamOpening::FilesNotWritten:
        msgBox(QStringLiteral("Ошибка чтения/записи файла"), Msg::Critical, QStringLiteral("Ошибка"));
        return;
    case ExamOpening::DocumentTooLarge:
        // opening.document is the number of the question document that is too large.
        msgBox(QStringLiteral("Файл с вопросом N ") + valuetext::signPadded(opening.document)
                   + QStringLiteral(" больше 8 МБ: компьютеры класса не примут такой экзамен.\r\n"
                                    "Уменьшите файл и повторите добавление экзамена."),
               Msg::Exclamation, kWarning);
        return;
    case ExamOpening::GroupTooLarge:
        msgBox(QStringLiteral("В группе ") + QString::number(opening.studentCount)
                   + QStringLiteral(" студентов, а в списке экзамена на компьютерах класса помещается не больше 51.\r\n"
                                    "Разделите группу и повторите добавление экзамена."),
               Msg::Exclamation, kWarning);
        return;
    }

    // The session records the slot only now, with the slot data returned by the writing. Clearing
    // the details afterwards means the next add needs a new group choice.
    m_context.exams.open(slot, opening.slot);
    openExamsGrid->showExams(m_context.exams);
    clearExamDetails();
}

void ExamSetupWindow::cancelExam()
{
    const int slot = openExamsGrid->pickedSlot();
    // -1 means the header or no row is picked, and nothing is cancelled.
    if (slot < 0)
        return;
    // The icons decide, as the examiner sees them: a student whose computer
    // has left the network is not shown, and his result is taken all the
    // same after the cancel, by his admission.
    if (m_context.exams.openCount() == 1 && m_examServer && m_examServer->testingOnTerminals()) {
        msgBox(QStringLiteral("Это единственный экзамен в списке проводимых.\r\n"
                              "В данный момент один или несколько студентов не завершили тестирование.\r\n"
                              "Удаление этого экзамена из списка приведет к тому, что результаты не будут "
                              "переданы на сервер."),
               Msg::Exclamation, kWarning);
        return;
    }
    // The slot is cancelled in the session before its files are removed, and the grid is then
    // redrawn from the session.
    m_context.exams.cancel(slot);
    removeExamFiles(slot);
    openExamsGrid->showExams(m_context.exams);
}

bool ExamSetupWindow::mayClose()
{
    // Closing is never refused: it starts the session if any slot is open and always returns true.
    m_context.exams.startIfAnyOpen();
    return true;
}
