/*
 * Builds the disciplines window: four input boxes, the buttons, a grid bound to a record set over
 * the disciplines list, and the hint line. It then gives add, change, delete, clear and show-all
 * to a CatalogueEditor and "Найти" to a CriteriaSearch, both built in the constructor with the
 * window passed in. The checks are lambdas over the boxes, so they read what is typed when a
 * button is used, not what the boxes held at construction. The folder box is filled by a folder
 * picker that is kept as a single instance and shown modally, and each activation applies the
 * grid's layout again.
 */
#include "server/catalogue/disciplineswindow.h"

#include "server/ui/catalogueeditor.h"
#include "server/ui/cataloguehints.h"
#include "server/ui/controls.h"
#include "server/ui/criteriasearch.h"
#include "server/ui/gridlayout.h"
#include "server/ui/helpbutton.h"
#include "server/ui/operatorbuttons.h"
#include "server/ui/rowmarker.h"
#include "server/core/cataloguequeries.h"
#include "server/core/servercontext.h"
#include "platform/core/recordset.h"
#include "platform/core/valuetext.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/hintline.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace {

// The question count as the range checks read it: the number at the start
// of the box, 0 when there is none.
double leadingCount(const QLineEdit *box)
{
    // For the range rules below: a box holding "600" gives 600 and fails the maximum, while an
    // empty box or "abc" gives 0 and fails the minimum. On add, that minimum runs only after the
    // required check on the same box.
    return valuetext::numberOrZero(box->text());
}

} // namespace

DisciplinesWindow::DisciplinesWindow(ServerContext &context, QWidget *parent)
    : WindowBase(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("DisciplinesWindow"));
    setWindowTitle(QStringLiteral("Дисциплины"));
    // The positions and sizes below use the same units as this client size, and they stack to fit
    // it: the grid ends at 2040 + 4200 = 6240, and the hint label starts at 6360 and ends at 6360
    // + 735 = 7095, under the 7200 height.
    setClientSize(11040, 7200);

    nameLabel = makeLabel(this, "nameLabel", QStringLiteral("Название:"), 120, 180, 1860);
    nameBox = makeBox(this, "nameBox", nameLabel->text(), 2040, 120, 5400);
    nameBox->setMaxLength(100);
    setTip(nameBox, QStringLiteral("Введите название дисциплины (макс. 100 символов). *Обязательное поле"));

    folderLabel = makeLabel(this, "folderLabel", QStringLiteral("Папка с вопросами:"), 120, 600, 1860);
    folderBox = makeBox(this, "folderBox", folderLabel->text(), 2040, 540, 4200);
    folderBox->setMaxLength(255);
    setTip(folderBox,
           QStringLiteral("Здесь будет отображаться название папки с файлами-вопросами. *Обязательное поле"));
    browseButton = makeButton(this, "browseButton", QStringLiteral("Обзор..."), 6360, 510, 1080);

    noteLabel = makeLabel(this, "noteLabel", QStringLiteral("Примечание:"), 120, 1020, 1860);
    noteBox = makeBox(this, "noteBox", noteLabel->text(), 2040, 960, 5400);
    noteBox->setMaxLength(50);

    questionCountLabel = makeLabel(this, "questionCountLabel",
                                   QStringLiteral("Общее кол-во вопросов по дисциплине:"), 120, 1440, 3480);
    // The caption is left empty here. The button is handed to OperatorButtons below, and the
    // search's count criterion reads its sign from there.
    questionCountSignButton = makeButton(this, "questionCountSignButton", QString(), 3660, 1395, 295, 285);
    setTip(questionCountSignButton, QStringLiteral("Нажать, чтобы выбрать условие для поиска и выборки данных"));
    questionCountBox = makeBox(this, "questionCountBox", questionCountLabel->text(), 4020, 1380, 720);
    // Three characters allow at most 999 as typed; the tooMany and tooFew rules then narrow this
    // to 5 to 500.
    questionCountBox->setMaxLength(3);
    setTip(questionCountBox,
           QStringLiteral("Введите количество вопросов-файлов (не менее 5 и не более 500). *Обязательное поле."));

    addButton = makeButton(this, "addButton", QStringLiteral("Добавить"), 7800, 120, 1500);
    changeButton = makeButton(this, "changeButton", QStringLiteral("Изменить"), 7800, 540, 1500);
    deleteButton = makeButton(this, "deleteButton", QStringLiteral("Удалить"), 7800, 960, 1500);
    helpButton = makeButton(this, "helpButton", QStringLiteral("Справка"), 9420, 120, 1500);
    helpTopic(helpButton, QStringLiteral("discip.html"));

    // The picture buttons: a picture and a tooltip, no caption.
    searchButton = makeButton(this, "searchButton", QString(), 7800, 1380, 480);
    setTip(searchButton, QStringLiteral("Найти"));
    searchButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    clearButton = makeButton(this, "clearButton", QString(), 8340, 1380, 480);
    setTip(clearButton, QStringLiteral("Очистить поля"));
    clearButton->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    showAllButton = makeButton(this, "showAllButton", QString(), 8880, 1380, 480);
    setTip(showAllButton, QStringLiteral("Показать все записи"));
    showAllButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));

    disciplineList = makeGrid(this, "disciplineList", windowTitle(), 360, 2040, 10560, 4200);
    // The same record source is passed to the editor as allRecords and to the search as base, so
    // both work from the full disciplines list.
    disciplineRecords = new RecordSet(m_context.db, this);
    disciplineRecords->setRecordSource(CatalogueLists::disciplines());
    disciplineList->bind(disciplineRecords);
    // The code column has width 0, so it stays in the rows but is not seen; the editor loads the
    // boxes from columns 1 to 4 only.
    gridLayout(disciplineList, {{QStringLiteral("Код"), 0},
                                {QStringLiteral("Дисциплина"), 3700},
                                {QStringLiteral("Папка с вопросами"), 2850},
                                {QStringLiteral("Примечание"), 1000},
                                {QStringLiteral("Общ. к-во вопр."), 600}});
    disciplineRecords->refresh();
    rowMarker = new RowMarker(disciplineList);
    operatorButtons = new OperatorButtons(this, {questionCountSignButton});

    hintLabel = makeHintLabel(this, 120, 6360, 10800, 735);
    // The lambda asks the context each time a hint is due, so hints switched on or off elsewhere
    // take effect in this open window.
    hints = catalogueHintLine(hintLabel, this, [this] { return m_context.hintsOn(); },
                              QStringLiteral("Введите название дисциплины, затем выберите папку, в которой хранятся "
                                             "файлы-вопросы, укажите общее количество файлов-вопросов в папке"));
    hints->addControl(addButton,
                      QStringLiteral("Введите информацию в поля и нажмите кнопку, чтобы добавить запись в БД. Если "
                                     "аналогичная запись существует, то добавление невозможно"));
    hints->addControl(changeButton, QStringLiteral("Выберите запись в таблице, измените информацию в полях и "
                                                   "нажмите кнопку, чтобы обновить информацию в БД"));
    hints->addControl(deleteButton,
                      QStringLiteral("Выберите в таблице строку и нажмите кнопку, чтобы удалить запись. Если есть "
                                     "оценки, полученные по этой дисциплине, то удаление невозможно"));
    hints->addControl(browseButton, QStringLiteral("Нажмите, чтобы выбрать папку, содержащую файлы с вопросами"));
    hints->addControl(searchButton,
                      QStringLiteral("Нажмите, чтобы выполнить поиск и выборку данных. В текстовых полях допустимо "
                                     "использование маски (*). Найденные записи будут отображены в таблице"));
    hints->addControl(clearButton, QStringLiteral("Нажмите, чтобы очистить поля для ввода данных"));
    hints->addControl(showAllButton,
                      QStringLiteral("Нажмите, чтобы отобразить в таблице все существующие записи"));
    hints->addControl(questionCountSignButton,
                      QStringLiteral("Нажмите, чтобы выбрать знак, используемый для выборки данных"));
    hints->addControl(disciplineList, QStringLiteral("Выберите строку и сделайте двойной щелчок, чтобы информация "
                                                     "из строки отобразилась в полях в верхней части окна"));

    // Each of the two range rules is built once and listed in both the add and the change checks,
    // so the same 5 to 500 range holds for both operations.
    const Check tooMany =
        Check::rule([this] { return leadingCount(questionCountBox) <= 500; },
                    QStringLiteral("Максимальное кол-во вопросов 500! Исправьте и повторите операцию."));
    const Check tooFew =
        Check::rule([this] { return leadingCount(questionCountBox) >= 5; },
                    QStringLiteral("Минимальное кол-во вопросов 5! Исправьте и повторите операцию."));
    // Only a whole number may be stored as the count: digits followed by
    // letters pass the range checks by their leading number, and storing them
    // fails as the database's number column refuses them, after the
    // duplicate query.
    const auto wholeCount = [this](const QString &failure) {
        // A count such as "12abc" passes both range rules through its leading 12, but
        // wholeNumberIn finds no whole number in it, so this check fails with the text given for
        // the operation.
        return Check::storable([this] { return wholeNumberIn(questionCountBox).has_value(); }, failure);
    };
    const QString folderRefusal = QStringLiteral("Недопустимо использование в названии папки символов ");
    const Field name = Field::text(QStringLiteral("disciplina"), nameBox);
    const Field folder = Field::text(QStringLiteral("papka"), folderBox);
    const Field note = Field::text(QStringLiteral("primech"), noteBox);
    const Field questionCount =
        Field::wholeNumber(QStringLiteral("obkolvop"), questionCountBox, CatalogueTexts::updateFailed());

    // Add checks the required boxes one at a time, each with its own message, while change checks
    // three boxes together under one message. The note box is never required. In the third field
    // list, add gives only name and folder, whereas change gives all four fields, with the count
    // through numberAsTyped instead of wholeNumber. Each operation has its own storable
    // whole-count check, built by wholeCount with its own failure text.
    editor = new CatalogueEditor(
        {.db = m_context.db,
         .table = QStringLiteral("disciplines"),
         .list = disciplineList,
         .data = disciplineRecords,
         .allRecords = disciplineRecords->recordSource(),
         .boxes = {folderBox, nameBox, questionCountBox, noteBox},
         .load = {{1, nameBox}, {2, folderBox}, {3, noteBox}, {4, questionCountBox}},
         .add = {{Check::required(nameBox, QStringLiteral("Необходимо ввести название дисциплины!")),
                  Check::name(nameBox, QStringLiteral("Недопустимо использование в названии дисциплины символов ")),
                  Check::required(folderBox, QStringLiteral("Необходимо выбрать папку с вопросами по дисциплине!")),
                  Check::path(folderBox, folderRefusal),
                  Check::required(questionCountBox,
                                  QStringLiteral("Необходимо указать кол-во вопросов по дисциплине!")),
                  tooMany, tooFew},
                 {name, folder, note, questionCount},
                 {name, folder},
                 {wholeCount(QStringLiteral("Ошибка добавления записи"))}},
         .change = {{Check::required({folderBox, nameBox, questionCountBox},
                                     QStringLiteral("Введите необходимые данные!"), CatalogueTexts::inputError()),
                     Check::name(nameBox, QStringLiteral("Недопустимо использование в названии символов ")),
                     Check::path(folderBox, folderRefusal), tooMany, tooFew},
                    {name, folder, note, questionCount},
                    {name, folder, note, Field::numberAsTyped(QStringLiteral("obkolvop"), questionCountBox)},
                    {wholeCount(QStringLiteral("Ошибка изменения записи"))}},
         .duplicateMessage = QStringLiteral("Такая дисциплина уже есть, совпадение недопустимо!"),
         // Discipline ids travel to the classroom computers as 16-bit integers.
         .maxId = 32767,
         .deleteQuestion = QStringLiteral("Вы уверены, что хотите удалить дисциплину  "),
         .deleteRefusal = QStringLiteral("Невозможно удаление этой дисциплины - есть связанные с ней записи!"),
         .buttons = {.add = addButton,
                     .change = changeButton,
                     .remove = deleteButton,
                     .clear = clearButton,
                     .showAll = showAllButton}},
        this);
    // No member keeps this search. The note box is not one of its criteria, so a search ignores
    // the note, and the count is compared using the sign held by operatorButtons.
    new CriteriaSearch(
        {.data = disciplineRecords,
         .base = disciplineRecords->recordSource(),
         .criteria = {CriteriaSearch::Criterion::text(folderBox, QStringLiteral("papka")),
                      CriteriaSearch::Criterion::text(nameBox, QStringLiteral("disciplina")),
                      CriteriaSearch::Criterion::number(questionCountBox, QStringLiteral("obkolvop"),
                                                        operatorButtons, 0)},
         .findButton = searchButton},
        this);

    connect(browseButton, &QPushButton::clicked, this, &DisciplinesWindow::chooseFolder);
}

void DisciplinesWindow::chooseFolder()
{
    // A picker is made and connected only when none is held. This way each picker has its picked
    // signal connected once, and a single pick writes the folder box once.
    if (!m_folderPicker.existing()) {
        FolderPickerDialog *picker = m_folderPicker.get(m_context, FolderPickPurpose::DisciplineFolder, this);
        connect(picker, &FolderPickerDialog::picked, this,
                [this](const FolderPick &pick) { folderBox->setText(pick.folder); });
    }
    m_folderPicker.existing()->showModal();
}

void DisciplinesWindow::onActivated()
{
    // The layout set by gridLayout in the constructor is applied again each time the window is
    // activated.
    disciplineList->applyLayout();
}
