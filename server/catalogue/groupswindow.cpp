/*
 * Builds the "Группы" window: a name box, five buttons and a grid bound to a record set of the
 * groups. The add, rename and delete work goes to a CatalogueEditor and the find by name to a
 * QuickFind. Both are set up once in the constructor on the same grid, record set and row marker.
 * The window's own methods only lay the list out again on each activation and open the selected
 * group's students. For that, the group's id and its name, cut to GroupNameLength, are handed to a
 * StudentsWindow kept in m_studentsWindow.
 */
#include "server/catalogue/groupswindow.h"

#include "server/core/cataloguequeries.h"
#include "server/core/servercontext.h"
#include "server/ui/catalogueeditor.h"
#include "server/ui/cataloguehints.h"
#include "server/ui/cataloguetexts.h"
#include "server/ui/controls.h"
#include "server/ui/gridlayout.h"
#include "server/ui/quickfind.h"
#include "server/ui/rowmarker.h"
#include "platform/core/recordset.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/messageservice.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Group names are handed to the students window at most this long.
constexpr int GroupNameLength = 15;

} // namespace

GroupsWindow::GroupsWindow(ServerContext &context, QWidget *parent)
    : WindowBase(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("GroupsWindow"));
    setWindowTitle(QStringLiteral("Группы"));
    setClientSize(7200, 6120);

    nameBox = makeBox(this, "nameBox", QString(), 360, 240, 2700);
    // The cap comes from the same constant that editStudents uses to cut the name it hands on, so
    // a name typed here reaches the students window whole.
    nameBox->setMaxLength(GroupNameLength);
    setTip(nameBox, QStringLiteral("Введите название группы (не более 15 символов). *Обязательное поле"));
    addButton = makeButton(this, "addButton", QStringLiteral("Добавить"), 3360, 240, 3600);
    renameButton = makeButton(this, "renameButton", QStringLiteral("Переименовать"), 3360, 720, 3600);
    deleteButton = makeButton(this, "deleteButton", QStringLiteral("Удалить"), 3360, 1200, 3600);
    findButton = makeButton(this, "findButton", QStringLiteral("Найти"), 3360, 1680, 3600);
    editStudentsButton = makeButton(this, "editStudentsButton", QStringLiteral("Редактировать список студентов"),
                                    3360, 2400, 3600);

    groupList = makeGrid(this, "groupList", QStringLiteral("Группы"), 360, 720, 2700, 4320);
    groupRecords = new RecordSet(context.db, this);
    // The source is set before the grid is bound. The first refresh comes only after the columns
    // are laid out.
    groupRecords->setRecordSource(CatalogueLists::groupsByName());
    groupList->bind(groupRecords);
    // The name is column 1. The editor's load {1, nameBox}, the QuickFind key and editStudents all
    // read that column.
    gridLayout(groupList, {{QStringLiteral("Код"), 0}, {QStringLiteral("Группа"), 1900}});
    groupRecords->refresh();
    rowMarker = new RowMarker(groupList);

    hintLabel = makeHintLabel(this, 120, 5280, 6960, 735);
    // The lambda holds the context by reference, so hintsOn() is asked each time the hint line
    // calls it and follows later changes to the setting.
    hints = catalogueHintLine(hintLabel, this, [&context] { return context.hintsOn(); });
    hints->addControl(addButton, QStringLiteral("Введите название группы и нажмите кнопку, чтобы добавить запись в БД. "
                                                "Если аналогичная запись существует, то добавление невозможно"));
    hints->addControl(renameButton, QStringLiteral("Выберите группу в списке, измените название и нажмите кнопку"));
    hints->addControl(deleteButton,
                      QStringLiteral("Выберите в таблице строку и нажмите кнопку, чтобы удалить запись. Если есть "
                                     "оценки, полученные студентами из этой группы, то удаление невозможно"));
    hints->addControl(editStudentsButton,
                      QStringLiteral("Нажмите, чтобы редактировать список студентов выбранной группы"));
    hints->addControl(findButton, QStringLiteral("Введите название группы и нажмите кнопку, чтобы быстро найти ее в "
                                                 "списке"));
    hints->addControl(groupList, QStringLiteral("Выберите строку и сделайте двойной щелчок, чтобы информация из "
                                                "строки отобразилась в поле в верхней части окна"));

    const Field name = Field::text(QStringLiteral("gruppa"), nameBox);
    // renaming lists the required and name checks, then the fields written and the fields
    // compared, both only "gruppa".
    const CatalogueEditor::Operation renaming{
        {Check::required(nameBox, QStringLiteral("Необходимо ввести название группы!")),
         Check::name(nameBox, QStringLiteral("Недопустимо использование в названии группы символов "))},
        {name},
        {name}};
    // A new group's name may not hold "_"; a renamed one may.
    CatalogueEditor::Operation adding = renaming;
    // The rule reads nameBox when the check runs, not when it is built. Only adding gets it, so
    // "ИВТ_1" is refused as a new group but accepted as a rename.
    adding.checks << Check::rule([this] { return !nameBox->text().contains(QLatin1Char('_')); },
                                 QStringLiteral("Недопустимо использование символа '_' в названии группы."));
    // 32767 is the largest signed 16-bit value, the same limit the sessions window sets.
    editor = new CatalogueEditor(
        {.db = context.db,
         .table = QStringLiteral("groups"),
         .list = groupList,
         .data = groupRecords,
         .allRecords = groupRecords->recordSource(),
         .boxes = {nameBox},
         .load = {{1, nameBox}},
         .add = adding,
         .change = renaming,
         .duplicateMessage = QStringLiteral("Такая группа уже есть, совпадение недопустимо!"),
         .maxId = 32767,
         .deleteQuestion = QStringLiteral("Вы уверены, что хотите удалить группу  "),
         .deleteRefusal = QStringLiteral("Невозможно удаление этой группы - есть связанные с ней записи!"),
         .buttons = {.add = addButton, .change = renameButton, .remove = deleteButton}},
        this);
    // Only the name box is searched, matched against column 1.
    quickFind = new QuickFind({.list = groupList,
                               .data = groupRecords,
                               .marker = rowMarker,
                               .keys = {{nameBox, 1}},
                               .emptyMessage = QStringLiteral("Введите текст для поиска группы!"),
                               .notFoundMessage = QStringLiteral("Группа не найдена!"),
                               .findButton = findButton},
                              this);
    connect(editStudentsButton, &QPushButton::clicked, this, &GroupsWindow::editStudents);
}

void GroupsWindow::onActivated()
{
    // Each activation lays the groups list out again.
    groupList->applyLayout();
}

void GroupsWindow::editStudents()
{
    // An empty list gets a warning and nothing opens.
    if (listEmpty(groupList)) {
        msgBox(CatalogueTexts::emptyList(), Msg::Exclamation, CatalogueTexts::warning());
        return;
    }
    // An unusable selection stops here with no message from this method.
    if (!selectionUsable(groupList))
        return;
    const int r = groupList->rowSel();
    // The name is cut to GroupNameLength, so a 20-character name reaches the students window as
    // its first 15 characters. The students window then trims it for its caption.
    const StudentGroup group{rowId(groupList, r), groupList->textMatrix(r, 1).left(GroupNameLength)};
    // The window comes from the m_studentsWindow holder, the same one studentsWindow() reads while
    // it is open.
    StudentsWindow *students = m_studentsWindow.get(m_context, group, this);
    students->showModal();
}
