/*
 * Builds the "Студенты" window for one group: its students with add, change, delete and a find by
 * name or record-book number. It also moves a student into another group. The students grid and a
 * grid of all groups share exactly the same rectangle. A PickList swaps between them when "Перевод
 * в др. группу" is pressed and calls moveStudent with the group row double-clicked. The move
 * writes only the student's "gruppa" column, then has the editor refresh the lists. Add, change
 * and delete go to a CatalogueEditor whose new rows get this window's group id. The find goes to a
 * QuickFind, and both are set up on the students grid and its row marker.
 */
#include "server/catalogue/studentswindow.h"

#include "server/core/cataloguequeries.h"
#include "server/core/servercontext.h"
#include "server/ui/catalogueeditor.h"
#include "server/ui/cataloguehints.h"
#include "server/ui/cataloguetexts.h"
#include "server/ui/controls.h"
#include "server/ui/gridlayout.h"
#include "server/ui/helpbutton.h"
#include "server/ui/picklist.h"
#include "server/ui/quickfind.h"
#include "server/ui/rowmarker.h"
#include "platform/core/database.h"
#include "platform/core/recordset.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/messageservice.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The caption of every message the move shows.
const QString kMoveTitle = QStringLiteral("Перевод");

} // namespace

// The group's id filters the list and is written into new students. Its name only feeds the
// caption.
StudentsWindow::StudentsWindow(ServerContext &context, const StudentGroup &group, QWidget *parent)
    : WindowBase(parent)
    , m_context(context)
    , m_group(group)
{
    setObjectName(QStringLiteral("StudentsWindow"));
    setWindowTitle(QStringLiteral("Студенты"));
    setClientSize(7800, 6480);

    // The name is trimmed, so trailing spaces from the cut name do not show.
    groupCaption =
        makeLabel(this, "groupCaption", QStringLiteral("Группа  ") + group.name.trimmed(), 360, 120, 4200);
    nameLabel = makeLabel(this, "nameLabel", QStringLiteral("Ф.И.О."), 360, 540, 1080);
    nameBox = makeBox(this, "nameBox", nameLabel->text(), 1440, 480, 3120);
    // The box caps match the stated limits in the tips: 30 characters for the name, 15 for the
    // record-book number.
    nameBox->setMaxLength(30);
    setTip(nameBox, QStringLiteral("Введите Ф.И.О. студента (макс. 30 символов). *Обязательное поле"));
    recordBookLabel = makeLabel(this, "recordBookLabel", QStringLiteral("№ зачетки"), 360, 960, 1080);
    recordBookBox = makeBox(this, "recordBookBox", recordBookLabel->text(), 1440, 900, 1800);
    recordBookBox->setMaxLength(15);
    setTip(recordBookBox, QStringLiteral("Введите № зачетной книжки (макс. 15 символов). *Обязательное поле"));

    addButton = makeButton(this, "addButton", QStringLiteral("Добавить"), 4920, 480, 2640);
    changeButton = makeButton(this, "changeButton", QStringLiteral("Изменить"), 4920, 960, 2640);
    deleteButton = makeButton(this, "deleteButton", QStringLiteral("Удалить"), 4920, 1440, 2640);
    findButton = makeButton(this, "findButton", QStringLiteral("Найти"), 4920, 1920, 2640);
    moveButton = makeButton(this, "moveButton", QStringLiteral("Перевод в др. группу"), 4920, 2640, 2640);
    helpButton = makeButton(this, "helpButton", QStringLiteral("Справка"), 4920, 3360, 2640);
    // Opens the help topic "grupstud.html".
    helpTopic(helpButton, QStringLiteral("grupstud.html"));

    // Same place and size as groupList below, so one grid stands where the other does.
    studentList = makeGrid(this, "studentList", QStringLiteral("Студенты"), 360, 1440, 4200, 4080);
    studentRecords = new RecordSet(context.db, this);
    // Only the rows of this group's id are read.
    studentRecords->setRecordSource(CatalogueLists::studentsOfGroup(group.id));
    studentList->bind(studentRecords);
    // Column 1 is the name and column 2 the record-book number, read by load and the find. Column
    // 3 holds the group id that moveStudent compares. The id, group and note columns are given
    // width 0.
    gridLayout(studentList, {{QStringLiteral("Код"), 0},
                             {QStringLiteral("Фамилия И.О. студента"), 2300},
                             {QStringLiteral("№ зачетки"), 1200},
                             {QStringLiteral("Группа"), 0},
                             {QStringLiteral("Примечание"), 0}});
    studentRecords->refresh();
    // The groups a student may move to, in the students' place while moving.
    groupList = makeGrid(this, "groupList", QStringLiteral("Группы"), 360, 1440, 4200, 4080);
    groupRecords = new RecordSet(context.db, this);
    // Every group is listed, the student's own one too. moveStudent refuses that one.
    groupRecords->setRecordSource(SqlSource::table(QStringLiteral("groups")));
    groupList->bind(groupRecords);
    gridLayout(groupList, {{QStringLiteral("Код"), 0}, {QStringLiteral("Группа"), 3500}});
    groupRecords->refresh();
    // The marker follows the students grid only.
    rowMarker = new RowMarker(studentList, RowMarker::WhenRows);

    hintLabel = makeHintLabel(this, 120, 5640, 7560, 735);
    hints = catalogueHintLine(hintLabel, this, [&context] { return context.hintsOn(); });
    hints->addControl(addButton,
                      QStringLiteral("Введите информацию в поля и нажмите кнопку, чтобы добавить запись в БД. Если "
                                     "аналогичная запись существует, то добавление невозможно"));
    hints->addControl(changeButton, QStringLiteral("Выберите запись в таблице, измените информацию в полях и нажмите "
                                                   "кнопку, чтобы обновить информацию в БД"));
    hints->addControl(deleteButton,
                      QStringLiteral("Выберите в таблице строку и нажмите кнопку, чтобы удалить запись. Если есть "
                                     "оценки, полученные выбранным студентом, то удаление невозможно"));
    hints->addControl(findButton, QStringLiteral("Введите Ф.И.О. студента, чтобы быстро найти его в списке"));
    hints->addControl(moveButton, QStringLiteral("Нажмите, чтобы отобразить список групп и выполнить операцию "
                                                 "перевода студента в другую группу"));
    hints->addControl(studentList, QStringLiteral("Выберите в списке строку и сделайте двойной щелчок, чтобы "
                                                  "отобразить информацию в полях в верхней части окна"));
    hints->addControl(groupList,
                      QStringLiteral("Выберите двойным щелчком в списке группу, чтобы перевести студента в эту группу. "
                                     "Если выбрана та же группа, в которой студент числится в данный момент, перевод "
                                     "осуществлен не будет"));

    const Field name = Field::text(QStringLiteral("fio"), nameBox);
    const Field recordBook = Field::text(QStringLiteral("shifr"), recordBookBox);
    // The note column "primech" is written as 0 by both add and change, whatever it held before.
    const Field status = Field::computed(QStringLiteral("primech"), [] { return QVariant(0); });
    // Only the surname is a name; a record-book number may hold any character.
    const QVector<Check> checks = {
        Check::required({nameBox, recordBookBox}, QStringLiteral("Введите необходимые данные о студенте!"),
                        CatalogueTexts::inputError()),
        Check::name(nameBox, QStringLiteral("Недопустимо использование в Ф.И.О. символов "))};
    // The id is copied to a local so the lambda below holds a plain value.
    const qint64 groupId = group.id;
    // Add writes name, record book, this group's id and the note. Change writes the same except
    // the group. Both compare name and record book together, so the same name with another
    // record-book number is not a duplicate. No maxId is given here.
    editor = new CatalogueEditor(
        {.db = context.db,
         .table = QStringLiteral("students"),
         .list = studentList,
         .data = studentRecords,
         .allRecords = studentRecords->recordSource(),
         .boxes = {nameBox, recordBookBox},
         .load = {{1, nameBox}, {2, recordBookBox}},
         .add = {checks,
                 {name, recordBook, Field::computed(QStringLiteral("gruppa"), [groupId] { return QVariant(groupId); }),
                  status},
                 {name, recordBook}},
         .change = {checks, {name, recordBook, status}, {name, recordBook}},
         .duplicateMessage = QStringLiteral("Такие данные о студенте уже есть, совпадение недопустимо!"),
         .deleteQuestion = QStringLiteral("Вы уверены, что хотите удалить студента "),
         .deleteRefusal = QStringLiteral("Невозможно удаление этого студента - есть связанные с ним записи!"),
         .buttons = {.add = addButton, .change = changeButton, .remove = deleteButton}},
        this);
    // Either box can search: the name in column 1 or the record-book number in column 2.
    quickFind = new QuickFind({.list = studentList,
                               .data = studentRecords,
                               .marker = rowMarker,
                               .keys = {{nameBox, 1}, {recordBookBox, 2}},
                               .emptyMessage = QStringLiteral("Введите для поиска Ф.И.О. студента или № зачетки!"),
                               .notFoundMessage = QStringLiteral("Студент не найден!"),
                               .findButton = findButton},
                              this);
    // While the groups show, the four editing buttons are disabled. The picker opens only on a
    // non-empty list with a usable selection, and a picked row goes to moveStudent.
    groupPicker = new PickList({.list = groupList,
                                .mainList = studentList,
                                .mainMarker = rowMarker,
                                .disabledWhileOpen = {addButton, deleteButton, changeButton, findButton},
                                .openButton = moveButton,
                                .mayOpen = [this] { return !listEmpty(studentList) && selectionUsable(studentList); },
                                .picked = [this](int row) { moveStudent(row); }},
                               this);
}

void StudentsWindow::onActivated()
{
    // Both grids are laid out, the hidden one as well.
    studentList->applyLayout();
    groupList->applyLayout();
}

// groupRow is a row of groupList handed over by the PickList.
void StudentsWindow::moveStudent(int groupRow)
{
    // The student is the row selected in the students list, hidden while
    // the groups are shown, so it cannot change meanwhile.
    const int s = studentList->rowSel();
    // The id, the name in column 1 and the current group in column 3 all come from the same
    // selected row.
    const qint64 studentId = rowId(studentList, s);
    const QString studentName = studentList->textMatrix(s, 1);
    const qint64 groupId = rowId(groupList, groupRow);
    // Picking the student's own group shows a message and writes nothing.
    if (rowId(studentList, s, 3) == groupId) {
        msgBox(QStringLiteral("Оставляем студента в той же группе"), Msg::Exclamation, kMoveTitle);
        return;
    }
    // A "No" leaves the record and the lists untouched.
    if (msgBox(QStringLiteral("Вы уверены, что хотите перевести студента ") + studentName + QStringLiteral("в группу")
                   + groupList->textMatrix(groupRow, 1) + QStringLiteral("?"),
               Msg::YesNo, kMoveTitle)
        == Msg::No)
        return;
    QString why;
    // A non-positive id on either side counts as a failure without reaching the database.
    // Db::update's reason in why is not shown to the user.
    if (studentId <= 0 || groupId <= 0
        || !Db::update(m_context.db, QStringLiteral("students"), studentId, {{QStringLiteral("gruppa"), groupId}},
                       &why)) {
        msgBox(QStringLiteral("Ошибка изменения записи"), Msg::Critical, CatalogueTexts::error());
        // The groups stay in the students' place, read afresh so that a
        // group removed meanwhile is gone: another double-click tries again,
        // or ends the move on the student's own group.
        groupRecords->refresh();
        // The picker stays open, so the examiner can pick again.
        groupPicker->keepOpen();
        return;
    }
    // The row is written; only the lists are left to refresh.
    editor->saveAndRefresh([](QString *) { return true; });
}
