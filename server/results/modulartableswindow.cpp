/*
 * Edits the modular rating conversion tables: a list of stored tables on the left, bound to a
 * RecordSet, with count and name boxes, and on the right a grid of QLineEdit boxes holding
 * MaxRules rows by RuleFieldCount columns. A click on the list clears the rule boxes and refills
 * them from the record that ModularTables::tableById reads. Add and change both pass through
 * tableToStore: it runs the typedTable checks, asks a yes/no question and queries for a duplicate
 * module count, then CatalogueEditor::saveAndRefresh stores the table. Deleting is left entirely
 * to CatalogueEditor::remove.
 */
#include "server/results/modulartableswindow.h"

#include "server/core/gradelists.h"
#include "server/core/servercontext.h"
#include "server/ui/catalogueeditor.h"
#include "server/ui/cataloguehints.h"
#include "server/ui/cataloguetexts.h"
#include "server/ui/controls.h"
#include "server/ui/gridlayout.h"
#include "server/ui/helpbutton.h"
#include "platform/core/recordset.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/hintline.h"
#include "platform/gui/messageservice.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using ModularTables::RuleField;

namespace {

// Places, in layout units: the list with the number and the name under it and the
// four buttons below them on the left; the rule table of 25 rows on the
// right; the hint line along the bottom.
constexpr int ListLeft = 120;
constexpr int ListTop = 360;
constexpr int ListWidth = 2655;
constexpr int ListHeight = 3495;
// Row i of the rule table sits at RuleTop + RuleStep * i; for example, row 3 (i = 2) sits at 360 +
// 480 = 840, and the column headings sit above it at 120.
constexpr int RuleTop = 360;
constexpr int RuleStep = 240;
// A row's boxes are as high as the step between rows, so that no box covers
// the frame of the one under it.
constexpr int RuleBoxHeight = RuleStep;
// The second button of each pair starts at ListLeft + 1380 = 1500, which leaves 105 units after
// the first button's right edge at 120 + 1275 = 1395.
constexpr int ButtonWidth = 1275;

// One column of the rule table: its heading, place, box and tooltip (the
// tooltip on the first row only: it says what the whole column holds).
struct RuleColumn
{
    // Object name of the column heading.
    const char *labelName;
    // Base object name of the boxes; the constructor appends the 1-based row, giving for example
    // "ratingFromBox3".
    const char *boxName;
    QString heading;
    int left;
    int width;
    // 1 allows a single-digit grade; 2 allows a rating bound of up to two digits.
    int maxLength;
    Qt::Alignment alignment;
    QString tip;
};

// Built once, on the first call. Entry f serves as the column for the value
// static_cast<RuleField>(f), so the entries must follow the order of RuleField.
const std::array<RuleColumn, ModularTables::RuleFieldCount> &ruleColumns()
{
    static const std::array<RuleColumn, ModularTables::RuleFieldCount> columns = {{
        {"pointsGradeLabel", "pointsGradeBox", QStringLiteral("Оценка по модулю"), 3000, 1815, 1, Qt::AlignHCenter,
         QStringLiteral("Введите оценку (от 1 до 5). *Обязательное поле")},
        {"ratingFromLabel", "ratingFromBox", QStringLiteral("Рейт. балл, от..."), 4800, 1575, 2, Qt::AlignRight,
         QStringLiteral("Введите начальный диапазон рейтингового балла. *Обязательное поле")},
        {"ratingToLabel", "ratingToBox", QStringLiteral("..до"), 6360, 1095, 2, Qt::AlignLeft,
         QStringLiteral("Введите конечный диапазон рейтингового балла. *Обязательное поле")},
        {"testGradeLabel", "testGradeBox", QStringLiteral("Оценка экзамена"), 7440, 1695, 1, Qt::AlignHCenter,
         QStringLiteral("Введите оценку экзамена. *Обязательное поле")},
        {"finalGradeLabel", "finalGradeBox", QStringLiteral("Итог. балл"), 9120, 1215, 1, Qt::AlignHCenter,
         QStringLiteral("Введите итоговый балл. *Обязательное поле")},
    }};
    return columns;
}

QString warningTitle()
{
    return CatalogueTexts::warning();
}

} // namespace

ModularTablesWindow::ModularTablesWindow(ServerContext &context, QWidget *parent)
    : WindowBase(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("ModularTablesWindow"));
    setWindowTitle(QStringLiteral("Ввод данных для модульной рейтинговой системы"));
    setClientSize(10560, 7260);

    // Everything from here to the editor runs once, at construction; only the contents change
    // afterwards.
    moduleListLabel = makeLabel(this, "moduleListLabel", QStringLiteral("Модули:"), ListLeft, 120, 1200);
    moduleList = makeGrid(this, "moduleList", moduleListLabel->text(), ListLeft, ListTop, ListWidth, ListHeight);
    moduleRecords = new RecordSet(context.db, this);
    moduleRecords->setRecordSource(GradeLists::moduleTables());
    moduleList->bind(moduleRecords);
    // The id column gets width 0; showSelectedTable reads the count and the name from columns 1
    // and 2.
    gridLayout(moduleList, {{QStringLiteral("id"), 0, FlexGrid::LeftCenter},
                            {QStringLiteral("Кол-во"), 600, FlexGrid::CenterTop},
                            {QStringLiteral("Название"), 1900, FlexGrid::LeftCenter}});
    // The list is filled here, after it is bound and laid out, so it already shows the stored
    // tables when the window opens.
    moduleRecords->refresh();

    moduleCountLabel = makeLabel(this, "moduleCountLabel", QStringLiteral("Кол-во модулей:"), ListLeft, 4005, 1455);
    moduleCountBox = makeBox(this, "moduleCountBox", moduleCountLabel->text(), 1620, 3960, 375);
    // One character allows 0 to 9 to be typed; typedTable then enforces ModuleCountRange.
    moduleCountBox->setMaxLength(1);
    setTip(moduleCountBox, QStringLiteral("Введите количество модулей. *Обязательное поле"));
    moduleCountLabel->setBuddy(moduleCountBox);
    nameLabel = makeLabel(this, "nameLabel", QStringLiteral("Название"), ListLeft, 4380, 1455);
    nameBox = makeBox(this, "nameBox", nameLabel->text(), ListLeft, 4620, ListWidth);
    nameBox->setMaxLength(100);
    setTip(nameBox, QStringLiteral("Введите название (не обязательное поле)"));
    nameLabel->setBuddy(nameBox);

    addButton = makeButton(this, "addButton", QStringLiteral("Добавить"), ListLeft, 5100, ButtonWidth);
    changeButton = makeButton(this, "changeButton", QStringLiteral("Изменить"), ListLeft + 1380, 5100, ButtonWidth);
    deleteButton = makeButton(this, "deleteButton", QStringLiteral("Удалить"), ListLeft, 5580, ButtonWidth);
    helpButton = makeButton(this, "helpButton", QStringLiteral("Справка"), ListLeft + 1380, 5580, ButtonWidth);
    helpTopic(helpButton, QStringLiteral("moduli.html"));

    // The loop runs column by column: first the heading, at width c.width - 60, then one box per
    // row, each captioned with the heading followed by its row number.
    for (int f = 0; f < ModularTables::RuleFieldCount; ++f) {
        const RuleColumn &c = ruleColumns().at(f);
        ruleFieldLabels.at(f) = makeLabel(this, c.labelName, c.heading, c.left, 120, c.width - 60);
        for (int i = 0; i < ModularTables::MaxRules; ++i) {
            QLineEdit *box = makeBox(this, QLatin1String(c.boxName) + QString::number(i + 1),
                                     c.heading + QLatin1Char(' ') + QString::number(i + 1), c.left,
                                     RuleTop + RuleStep * i, c.width, RuleBoxHeight);
            box->setMaxLength(c.maxLength);
            // The column's horizontal alignment is combined with vertical centring, so the text
            // sits in the middle of a box as tall as the row step.
            box->setAlignment(c.alignment | Qt::AlignVCenter);
            if (i == 0)
                setTip(box, c.tip);
            // Storage is row-major even though the loop walks columns, so ruleBoxes[i] holds the
            // whole of rule i + 1.
            ruleBoxes.at(i).at(f) = box;
        }
    }

    hintLabel = makeHintLabel(this, ListLeft, 6540, 10320, 615);
    // The lambda passes context.hintsOn() along instead of a value fixed at construction.
    hints = catalogueHintLine(
        hintLabel, this, [&context] { return context.hintsOn(); },
        QStringLiteral("Введите в таблицу все необходимые данные. В таблице могут остаться незаполненные строки, но "
                       "если в строке есть несколько заполненных ячеек, то пустые будут заполнены нулями. Если "
                       "рейтинговый балл не имеет диапазона (например 10), то вводите от 10 ... до 10"));
    hints->addControl(moduleList,
                      QStringLiteral("Выберите строку, чтобы выбрать модуль и увидеть значения в таблице"));
    hints->addControl(addButton,
                      QStringLiteral("Введите информацию в поля и нажмите кнопку, чтобы добавить запись в БД"));
    hints->addControl(changeButton, QStringLiteral("Выберите запись в таблице, измените информацию в полях и нажмите "
                                                   "кнопку, чтобы обновить информацию в БД"));
    hints->addControl(deleteButton,
                      QStringLiteral("Выберите в таблице строку и нажмите кнопку, чтобы удалить запись"));

    // The boxes are flattened row by row, so rule box (i, f) sits at index i * RuleFieldCount + f
    // in the editor's list.
    QVector<QLineEdit *> allRuleBoxes;
    for (const RuleBoxes &row : ruleBoxes)
        allRuleBoxes += QVector<QLineEdit *>(row.begin(), row.end());
    // The editor deletes; adding and changing read the rule table, which is
    // more than boxes mapped onto columns.
    editor = new CatalogueEditor({.db = context.db,
                                  .table = QStringLiteral("moduli"),
                                  .list = moduleList,
                                  .data = moduleRecords,
                                  .allRecords = moduleRecords->recordSource(),
                                  .boxes = allRuleBoxes,
                                  .deleteQuestion = QStringLiteral("Вы уверены, что хотите удалить? "),
                                  .deleteQuestionNamesRecord = false,
                                  .deleteRefusal = QStringLiteral(
                                      "Невозможно удаление этой записи - есть связанные с ней записи!")},
                                 this);

    connect(addButton, &QPushButton::clicked, this, &ModularTablesWindow::addTable);
    connect(changeButton, &QPushButton::clicked, this, &ModularTablesWindow::changeTable);
    connect(deleteButton, &QPushButton::clicked, this, &ModularTablesWindow::deleteTable);
    // A single click and a double click both reload, clearing the boxes before the record is
    // shown.
    connect(moduleList, &FlexGrid::click, this, &ModularTablesWindow::reloadSelectedTable);
    connect(moduleList, &FlexGrid::dblClick, this, &ModularTablesWindow::reloadSelectedTable);
}

QLineEdit *ModularTablesWindow::ruleBox(int number, RuleField field) const
{
    // number is 1-based. std::array::at throws std::out_of_range for any number outside 1 to
    // MaxRules.
    return ruleBoxes.at(number - 1).at(static_cast<size_t>(field));
}

void ModularTablesWindow::onActivated()
{
    moduleList->applyLayout();
    // Unlike reloadSelectedTable, this does not clear the boxes first, so rows past the record's
    // rules keep whatever they held before.
    showSelectedTable();
}

void ModularTablesWindow::reloadSelectedTable()
{
    if (listEmpty(moduleList))
        return;
    // showSelectedTable writes only the rows the record has. Without this clear, a record with 3
    // rules shown after one with 5 would leave rows 4 and 5 of the old table on screen.
    clearRuleBoxes();
    showSelectedTable();
}

// The number and the name of the selected row, and the rules of its record
// in rows 1 to `kolvar`; the rows after them are left as they are.
void ModularTablesWindow::showSelectedTable()
{
    // With no usable selection, every box keeps its text.
    if (!selectionUsable(moduleList))
        return;
    const int r = moduleList->rowSel();
    moduleCountBox->setText(moduleList->textMatrix(r, 1));
    nameBox->setText(moduleList->textMatrix(r, 2));
    QString why;
    // A read failure leaves the count and the name already set from the list, but the rule rows
    // untouched.
    const auto table = ModularTables::tableById(m_context.db, rowId(moduleList, r), &why);
    if (!table) {
        msgBox(CatalogueTexts::updateFailed(), Msg::Critical, CatalogueTexts::error());
        return;
    }
    // rules.size() must not exceed MaxRules; ruleBoxes.at would throw on any larger index.
    for (int i = 0; i < table->rules.size(); ++i)
        for (int f = 0; f < ModularTables::RuleFieldCount; ++f)
            ruleBoxes.at(i).at(f)->setText(
                QString::number(ModularTables::valueOf(table->rules.at(i), static_cast<RuleField>(f))));
}

void ModularTablesWindow::clearRuleBoxes()
{
    for (const RuleBoxes &row : ruleBoxes)
        for (QLineEdit *box : row)
            box->clear();
}

std::optional<ModularTable> ModularTablesWindow::typedTable()
{
    const auto count = wholeNumberIn(moduleCountBox);
    // Covers both an entry that wholeNumberIn rejects and a number outside ModuleCountRange, with
    // one message that quotes the range bounds.
    if (!count || !ModularTables::ModuleCountRange.holds(*count)) {
        msgBox(QStringLiteral("Количество модулей должно быть целым числом от %1 до %2!")
                   .arg(ModularTables::ModuleCountRange.low)
                   .arg(ModularTables::ModuleCountRange.high),
               Msg::Exclamation, warningTitle());
        return std::nullopt;
    }
    ModularTable table;
    table.moduleCount = int(*count);
    table.name = nameBox->text();
    // Example: if rows 1 and 3 are filled and row 2's first box is empty, table.rules gets two
    // rules, and row 3 becomes rule 2.
    for (int i = 0; i < ModularTables::MaxRules; ++i) {
        // A row counts when its first box holds anything, blanks too; the
        // rows that count are stored one after another, whatever lies
        // between them.
        if (ruleBoxes.at(i).front()->text().isEmpty())
            continue;
        ModularRule rule;
        for (int f = 0; f < ModularTables::RuleFieldCount; ++f) {
            const QLineEdit *box = ruleBoxes.at(i).at(f);
            const auto field = static_cast<RuleField>(f);
            const ModularTables::Range range = ModularTables::rangeOf(field);
            // An empty box of a row that counts is a 0, as the window's hint
            // promises; anything else typed must be a number of its column.
            const auto value = box->text().trimmed().isEmpty() ? std::optional<qint64>(0) : wholeNumberIn(box);
            // The empty box becomes 0 before the range check, so if a column's range excluded 0,
            // an empty box there would be refused as well. The message names the 1-based row and
            // the column heading.
            if (!value || !range.holds(*value)) {
                msgBox(QStringLiteral("В строке %1 в столбце \"%2\" должно быть целое число от %3 до %4!")
                           .arg(i + 1)
                           .arg(ruleFieldLabels.at(f)->text())
                           .arg(range.low)
                           .arg(range.high),
                       Msg::Exclamation, warningTitle());
                return std::nullopt;
            }
            // valueOf(rule, field) is assigned to here, so it yields a writable reference to the
            // field inside rule.
            ModularTables::valueOf(rule, field) = int(*value);
        }
        table.rules << rule;
    }
    return table;
}

std::optional<ModularTable> ModularTablesWindow::tableToStore(qint64 exceptId, const QString &failure)
{
    // An empty count is caught here with its own message, before typedTable reports it as a range
    // error.
    if (moduleCountBox->text().trimmed().isEmpty()) {
        msgBox(QStringLiteral("Необходимо ввести количество модулей!"), Msg::Exclamation, warningTitle());
        return std::nullopt;
    }
    auto table = typedTable();
    if (!table)
        return std::nullopt;
    // The question is asked even when no box is blank. Answering No stops the store before any
    // database query runs.
    if (msgBox(QStringLiteral("Если в заполненных строках отсутствуют некоторые данные, они будут заменены на нули.\r\n"
                              "При расчете оценок это может привести к неверным результатам. Продолжить?"),
               Msg::YesNo, warningTitle())
        == Msg::No)
        return std::nullopt;
    QString why;
    // exceptId leaves the edited record out of the duplicate check; adding passes 0. An empty
    // result means the query failed, and true means another record already uses that module count.
    const auto taken = ModularTables::moduleCountTaken(m_context.db, table->moduleCount, exceptId, &why);
    if (!taken) {
        msgBox(failure, Msg::Critical, CatalogueTexts::error());
        return std::nullopt;
    }
    if (*taken) {
        // The message quotes the count box as typed, not the parsed number.
        msgBox(QStringLiteral("Такая запись (") + moduleCountBox->text()
                   + QStringLiteral(" модуля) уже есть, совпадение недопустимо!"),
               Msg::Exclamation, CatalogueTexts::inputError());
        return std::nullopt;
    }
    return table;
}

void ModularTablesWindow::addTable()
{
    const auto table = tableToStore(0, QStringLiteral("Ошибка добавления записи"));
    if (!table)
        return;
    // ModularTables::addTable returns an optional; only whether it holds a value reaches
    // saveAndRefresh.
    editor->saveAndRefresh(
        [&](QString *why) { return ModularTables::addTable(m_context.db, *table, why).has_value(); });
    // The selected row's count and name are shown again, and then the rule rows are emptied, so a
    // store leaves the rule table blank.
    showSelectedTable();
    clearRuleBoxes();
}

void ModularTablesWindow::changeTable()
{
    // The record meant is fixed before any question is asked.
    const qint64 id = listEmpty(moduleList) ? 0 : rowId(moduleList, moduleList->rowSel());
    // The same text is used for a failed duplicate query and for an unusable id.
    const QString failure = QStringLiteral("Ошибка изменения записи");
    const auto table = tableToStore(id, failure);
    if (!table)
        return;
    // The id is checked only after the question and the duplicate query; with id 0 the duplicate
    // query excludes no record.
    if (id <= 0) {
        msgBox(failure, Msg::Critical, CatalogueTexts::error());
        return;
    }
    editor->saveAndRefresh([&](QString *why) { return ModularTables::changeTable(m_context.db, id, *table, why); });
    showSelectedTable();
    clearRuleBoxes();
}

void ModularTablesWindow::deleteTable()
{
    // If remove reports no deletion, every box keeps its text.
    if (!editor->remove())
        return;
    // Clearing comes before showing here, as in reloadSelectedTable, and the reverse of the order
    // used after an add or a change.
    clearRuleBoxes();
    showSelectedTable();
}
