/*
 * Builds the "Сессии и учебные периоды" window over the whole `sessions` table: two boxes, four
 * buttons in a row, the list and a hint line. Their places are derived from the layout constants
 * in the anonymous namespace. Add, change and delete go to a CatalogueEditor, which shares one set
 * of checks between add and change. The two operations differ only in the fields they compare for
 * a duplicate. A QuickFind searches the name column, and each activation lays the list out again.
 */
#include "server/catalogue/sessionswindow.h"

#include "server/core/servercontext.h"
#include "server/ui/catalogueeditor.h"
#include "server/ui/cataloguehints.h"
#include "server/ui/controls.h"
#include "server/ui/gridlayout.h"
#include "server/ui/quickfind.h"
#include "server/ui/rowmarker.h"
#include "platform/core/recordset.h"
#include "platform/gui/flexgrid.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Places, in layout units: the two boxes on top, the four buttons in a row under
// them, the list, and the hint line along the bottom.
constexpr int Left = 360;
// The right edge shared by the boxes, the last button and the list. The client width is this plus
// 600, which gives 6120.
constexpr int Right = 5520;
constexpr int BoxLeft = 1560;
constexpr int ButtonWidth = 1215;
// The step less the width leaves a 100-unit gap. The fourth button starts at 360 + 3 × 1315 = 4305
// and ends at 4305 + 1215 = 5520, on Right.
constexpr int ButtonStep = 1315;
constexpr int ButtonTop = 1020;
// The list runs from 1560 to 4560. The hint label starts 180 below that, at 4740, and with its
// height of 615 it ends at 5355, inside the client height of 5475.
constexpr int ListTop = 1560;
constexpr int ListHeight = 3000;

} // namespace

SessionsWindow::SessionsWindow(ServerContext &context, QWidget *parent)
    : WindowBase(parent)
{
    setObjectName(QStringLiteral("SessionsWindow"));
    setWindowTitle(QStringLiteral("Сессии и учебные периоды"));
    setClientSize(Right + 600, 5475);

    nameLabel = makeLabel(this, "nameLabel", QStringLiteral("Название:"), Left, 270, 1200);
    noteLabel = makeLabel(this, "noteLabel", QStringLiteral("Примечание:"), Left, 630, 1200);
    // The box runs from BoxLeft to Right, 3960 wide, so its right edge lines up with the list's.
    nameBox = makeBox(this, "nameBox", nameLabel->text(), BoxLeft, 240, Right - BoxLeft);
    // Both boxes take at most 50 characters. Only the name is required.
    nameBox->setMaxLength(50);
    setTip(nameBox, QStringLiteral("Введите название сессии/учебного периода (макс. 50 символов). *Обязательное поле"));
    noteBox = makeBox(this, "noteBox", noteLabel->text(), BoxLeft, 600, Right - BoxLeft);
    noteBox->setMaxLength(50);
    // In Qt, the buddy links each label to its box for keyboard focus.
    nameLabel->setBuddy(nameBox);
    noteLabel->setBuddy(noteBox);

    addButton = makeButton(this, "addButton", QStringLiteral("Добавить"), Left, ButtonTop, ButtonWidth);
    changeButton = makeButton(this, "changeButton", QStringLiteral("Изменить"), Left + ButtonStep, ButtonTop,
                              ButtonWidth);
    deleteButton = makeButton(this, "deleteButton", QStringLiteral("Удалить"), Left + 2 * ButtonStep, ButtonTop,
                              ButtonWidth);
    findButton = makeButton(this, "findButton", QStringLiteral("Найти"), Left + 3 * ButtonStep, ButtonTop,
                            ButtonWidth);

    // The sessions in the order the table gives them: the list asks for none.
    sessionList = makeGrid(this, "sessionList", QStringLiteral("Сессии и учебные периоды"), Left, ListTop,
                           Right - Left, ListHeight);
    sessionRecords = new RecordSet(context.db, this);
    sessionRecords->setRecordSource(SqlSource::table(QStringLiteral("sessions")));
    sessionList->bind(sessionRecords);
    // The id is column 0 and is given width 0. The name is column 1 and the note column 2, the
    // columns that load and the find read.
    gridLayout(sessionList, {{QStringLiteral("Код"), 0},
                             {QStringLiteral("Сессия или учебный период"), 3300},
                             {QStringLiteral("Примечание"), 1500}});
    sessionRecords->refresh();
    rowMarker = new RowMarker(sessionList, RowMarker::WhenRows);

    // Width Right + 360 = 5880 from x 120 ends at 6000, inside the 6120 client width.
    hintLabel = makeHintLabel(this, 120, ListTop + ListHeight + 180, Right + 360, 615);
    // The hint switch is read through the context each time, not once here.
    hints = catalogueHintLine(hintLabel, this, [&context] { return context.hintsOn(); });
    hints->addControl(addButton, QStringLiteral("Введите информацию в поля и нажмите кнопку, чтобы добавить запись в "
                                                "БД. Если аналогичная запись существует, то добавление невозможно"));
    hints->addControl(changeButton, QStringLiteral("Выберите запись в таблице, измените информацию в полях и нажмите "
                                                   "кнопку, чтобы обновить информацию в БД"));
    hints->addControl(deleteButton,
                      QStringLiteral("Выберите в таблице строку и нажмите кнопку, чтобы удалить запись. Если есть "
                                     "оценки, полученные в выбранный учебный период, то удаление невозможно"));
    hints->addControl(findButton, QStringLiteral("Введите название сессии/учебного периода и нажмите кнопку, чтобы "
                                                 "быстро найти в списке"));
    hints->addControl(sessionList, QStringLiteral("Выберите строку и сделайте двойной щелчок, чтобы информация из "
                                                  "строки отобразилась в поле в верхней части окна"));

    // The name box writes column "session" and the note box "primech".
    const Field name = Field::text(QStringLiteral("session"), nameBox);
    const Field note = Field::text(QStringLiteral("primech"), noteBox);
    // Only the name is checked. The note may be empty or hold any character.
    const QVector<Check> checks = {
        Check::required(nameBox, QStringLiteral("Необходимо ввести название сесии или учебного периода!")),
        Check::name(nameBox, QStringLiteral("Недопустимо использование в названии сессии символов "))};
    editor = new CatalogueEditor(
        {.db = context.db,
         .table = QStringLiteral("sessions"),
         .list = sessionList,
         .data = sessionRecords,
         .allRecords = sessionRecords->recordSource(),
         .boxes = {nameBox, noteBox},
         .load = {{1, nameBox}, {2, noteBox}},
         // A new session may not repeat a name; a change compares name and
         // note together, so a change of the note alone goes through.
         .add = {checks, {name, note}, {name}},
         .change = {checks, {name, note}, {name, note}},
         .duplicateMessage = QStringLiteral("Такая сессия уже есть, совпадение недопустимо!"),
         // Session ids travel in the exam records as 16-bit integers.
         .maxId = 32767,
         .deleteQuestion = QStringLiteral("Вы уверены, что хотите удалить сесию  "),
         .deleteRefusal = QStringLiteral("Невозможно удаление этой сессии - есть связанные с ней записи!"),
         .buttons = {.add = addButton, .change = changeButton, .remove = deleteButton}},
        this);
    // Only the name is searched, in column 1. Text in the note box plays no part in the find.
    sessionFind = new QuickFind({.list = sessionList,
                                 .data = sessionRecords,
                                 .marker = rowMarker,
                                 .keys = {{nameBox, 1}},
                                 .emptyMessage = QStringLiteral("Введите для поиска название сессии или учебного периода!"),
                                 .notFoundMessage = QStringLiteral("Сессия не найдена!"),
                                 .findButton = findButton},
                                this);
}

void SessionsWindow::onActivated()
{
    // Lays the list out again on each activation.
    sessionList->applyLayout();
}
