/*
 * Drives the window that edits the moduli table and checks what it stores by reading the table's
 * columns back directly. Each record holds a number of modules, a name, a rule count kolvar, and
 * up to MaxRules numbered groups of rule columns. Adding or changing validates the typed values,
 * asks a yes/no question, and refuses a number of modules already in use. It drops rule rows with
 * no grade by modules, closes the gaps so rules follow on from rule 1, and stores blank boxes as
 * 0. Clicking a list row loads a record back into the boxes, and
 * ModularTables::tableForModuleCount is checked to read the same rules.
 */
#include "server/results/modulartableswindow.h"

#include "server/core/modulartables.h"
#include "platform/gui/flexgrid.h"
#include "tests/server/catalogue/windowtest.h"
#include "tests/support/guidrivers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <optional>

namespace {

using ModularTables::RuleField;

// The question shown before an add or change is written; its Yes or No answer decides whether
// anything is stored.
const QString kQuestion = QStringLiteral("Если в заполненных строках отсутствуют некоторые данные, они будут "
                                         "заменены на нули.\r\nПри расчете оценок это может привести к неверным "
                                         "результатам. Продолжить?");

ExpectedBox question()
{
    return {kQuestion, Msg::YesNo, QStringLiteral("Предупреждение")};
}
ExpectedBox warning(const QString &text)
{
    return {text, Msg::Exclamation, QStringLiteral("Предупреждение")};
}
// The duplicate box quotes the typed number of modules back inside its text.
ExpectedBox duplicate(const QString &typed)
{
    return {QStringLiteral("Такая запись (") + typed + QStringLiteral(" модуля) уже есть, совпадение недопустимо!"),
            Msg::Exclamation, QStringLiteral("Ошибка ввода")};
}
// A bad value box names the rule row, the column header and the allowed range, e.g. row 2 of the
// rating-score column with 0 to 99.
ExpectedBox badValue(int row, const QString &column, int low, int high)
{
    return warning(QStringLiteral("В строке %1 в столбце \"%2\" должно быть целое число от %3 до %4!")
                       .arg(row)
                       .arg(column)
                       .arg(low)
                       .arg(high));
}

// A row of the rule table as typed: its number and its five boxes.
struct TypedRule
{
    int number;
    QStringList boxes;
};

class ModularTablesWindowTest : public CatalogueWindowTest
{
protected:
    void TearDown() override
    {
        // The window deletes itself on close, and the QPointer then reads null, so this delete
        // does nothing for a closed window and frees an open one.
        delete window.data();
        CatalogueWindowTest::TearDown();
    }

    ModularTablesWindow *open()
    {
        window = new ModularTablesWindow(context);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->showModal();
        return window;
    }

    // Types the given texts into each listed rule row in RuleField order. A row given fewer than
    // five texts leaves its later boxes untouched, and rows not listed are not touched at all.
    void typeRules(const QList<TypedRule> &rules)
    {
        for (const TypedRule &r : rules)
            for (int f = 0; f < r.boxes.size(); ++f)
                typeInto(window->ruleBox(r.number, static_cast<RuleField>(f)), r.boxes.at(f));
    }
    // Empties the boxes directly rather than by typing, so a following row click must refill them
    // for the checks to pass.
    void clearAllBoxes()
    {
        window->moduleCountBox->clear();
        window->nameBox->clear();
        for (int n = 1; n <= ModularTables::MaxRules; ++n)
            for (int f = 0; f < ModularTables::RuleFieldCount; ++f)
                window->ruleBox(n, static_cast<RuleField>(f))->clear();
    }
    // The five boxes of every rule row, "" for an empty row.
    QStringList shownRules() const
    {
        QStringList out;
        for (int n = 1; n <= ModularTables::MaxRules; ++n) {
            QStringList row;
            for (int f = 0; f < ModularTables::RuleFieldCount; ++f)
                row << window->ruleBox(n, static_cast<RuleField>(f))->text();
            // An all-empty row becomes an empty string, so a fully cleared table equals
            // QStringList(MaxRules), that many empty strings.
            out << (row.join(QString()).isEmpty() ? QString() : row.join(QLatin1Char(',')));
        }
        return out;
    }

    // Every stored record read column by column, as a reader walking rules 1
    // to `kolvar` sees it: "kolmod|nazvan|kolvar|rule;rule;...".
    QStringList stored()
    {
        QSqlQuery q(context.db);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM moduli ORDER BY id")));
        QStringList out;
        while (q.next()) {
            // Only rules 1 to kolvar are read, matching what a reader of the stored count sees;
            // columns beyond it are checked by leftBehind.
            const int count = q.value(QStringLiteral("kolvar")).toInt();
            QStringList rules;
            for (int n = 1; n <= count; ++n) {
                QStringList values;
                for (const char *word : {"ocmod", "rb_n", "rb_k", "ocekz", "itog"})
                    values << q.value(QLatin1String(word) + QString::number(n)).toString();
                rules << values.join(QLatin1Char(','));
            }
            out << QStringList{q.value(QStringLiteral("kolmod")).toString(), q.value(QStringLiteral("nazvan")).toString(),
                               QString::number(count), rules.join(QLatin1Char(';'))}
                       .join(QLatin1Char('|'));
        }
        return out;
    }
    // The sum of every rule column after rule `kolvar` of every record.
    qint64 leftBehind()
    {
        QSqlQuery q(context.db);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM moduli")));
        qint64 sum = 0;
        // Columns past kolvar of every record are summed; a 0 means nothing stale is left after a
        // shorter table replaces a longer one.
        while (q.next())
            for (int n = q.value(QStringLiteral("kolvar")).toInt() + 1; n <= ModularTables::MaxRules; ++n)
                for (const char *word : {"ocmod", "rb_n", "rb_k", "ocekz", "itog"})
                    sum += q.value(QLatin1String(word) + QString::number(n)).toLongLong();
        return sum;
    }

    QPointer<ModularTablesWindow> window;
};

// One add, read back through the window and through ModularTables, then a change that shrinks the
// stored table.
TEST_F(ModularTablesWindowTest, ATableIsStoredWithoutGapsReadBackAndShown)
{
    ModularTablesWindow *w = open();
    typeInto(w->moduleCountBox, QStringLiteral("3"));
    typeInto(w->nameBox, QStringLiteral("Три модуля \"весна\""));
    typeRules({{1, {"5", "85", "99", "5", "5"}},
               {2, {"4", "70", "84", " ", "4"}},  // a blank box is a 0
               {3, {"", "50", "69", "3", "3"}},   // no grade by modules: not a rule
               {5, {"3", "50", "69", "3", "3"}},  // after an empty row
               {25, {"2"}}});                     // the grade alone
    clickButton(w->addButton);

    expectBoxes({question()});
    // Worked trace: rows 1, 2, 3, 5 and 25 are typed. Row 3 has no grade by modules and is
    // dropped, and row 2's blank fourth box becomes 0. Rows 1, 2, 5 and 25 are stored as rules 1
    // to 4 with kolvar 4, and row 25's untyped boxes become 0.
    const QString three = QStringLiteral("3|Три модуля \"весна\"|4|5,85,99,5,5;4,70,84,0,4;3,50,69,3,3;2,0,0,0,0");
    EXPECT_EQ(stored(), QStringList{three}) << "the rules follow one another from rule 1";
    EXPECT_EQ(leftBehind(), 0);
    EXPECT_EQ(shownRules(), QStringList(ModularTables::MaxRules)) << "the rule table is emptied";
    // Header plus the one record; column 1 shows the number of modules and column 2 the name,
    // quotes included.
    ASSERT_EQ(w->moduleList->rows(), 2);
    EXPECT_EQ(w->moduleList->textMatrix(1, 1), QStringLiteral("3"));
    EXPECT_EQ(w->moduleList->textMatrix(1, 2), QStringLiteral("Три модуля \"весна\""));

    // The boxes are emptied by hand, so the values checked next can only come from loading the
    // clicked record.
    clearAllBoxes();
    clickRow(w->moduleList, 1);
    EXPECT_EQ(w->moduleCountBox->text(), QStringLiteral("3"));
    EXPECT_EQ(w->nameBox->text(), QStringLiteral("Три модуля \"весна\""));
    QStringList shown(ModularTables::MaxRules);
    shown[0] = QStringLiteral("5,85,99,5,5");
    shown[1] = QStringLiteral("4,70,84,0,4");
    shown[2] = QStringLiteral("3,50,69,3,3");
    shown[3] = QStringLiteral("2,0,0,0,0");
    EXPECT_EQ(shownRules(), shown);

    // The grade-sheet builder reads the same rules by the number of modules.
    const auto table = ModularTables::tableForModuleCount(context.db, 3);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rules, (QList<ModularRule>{{5, 85, 99, 5, 5}, {4, 70, 84, 0, 4}, {3, 50, 69, 3, 3}, {2, 0, 0, 0, 0}}));
    QString why;
    EXPECT_FALSE(ModularTables::tableForModuleCount(context.db, 4, &why));
    EXPECT_TRUE(why.isEmpty()) << "no table is no failure";

    // A change that empties the first row closes the gap again, and the
    // rules it leaves behind are emptied.
    msgs.clear();
    // Worked change: row 1 loses its grade by modules, so loaded row 2 becomes rule 1 with its
    // final grade now 3. kolvar drops from 4 to 3, and the old fourth rule's columns must be
    // zeroed for leftBehind to stay 0.
    typeInto(w->ruleBox(1, RuleField::PointsGrade), QString());
    typeInto(w->ruleBox(2, RuleField::FinalGrade), QStringLiteral("3"));
    clickButton(w->changeButton);
    expectBoxes({question()});
    EXPECT_EQ(stored(), QStringList{QStringLiteral("3|Три модуля \"весна\"|3|4,70,84,0,3;3,50,69,3,3;2,0,0,0,0")});
    EXPECT_EQ(leftBehind(), 0);
}

// Each refusal leaves the stored records unchanged. Only the new-number add and the delete change
// them, so later steps depend on the earlier ones.
TEST_F(ModularTablesWindowTest, RefusalsLeaveTheTableAsItWas)
{
    QString why;
    ASSERT_TRUE(ModularTables::addTable(context.db, {0, 2, QStringLiteral("Два"), {{5, 80, 99, 5, 5}}}, &why))
        << why.toStdString();
    ModularTablesWindow *w = open();

    enum class Act { Add, Change, Delete };
    struct Step
    {
        const char *what;
        Act act;
        QString row; // the list's row (its number of modules) clicked first; "" none
        std::optional<QString> count;
        QList<TypedRule> rules;
        QList<ExpectedBox> boxes;
        QStringList after;
        int answer = Msg::Yes; // to the question
    };
    const QString two = QStringLiteral("2|Два|1|5,80,99,5,5");
    // Stored by the add with a new number of modules: no name and one rule of grade 4, the rest 0.
    const QString four = QStringLiteral("4||1|4,0,0,0,0");
    const QString needCount = QStringLiteral("Необходимо ввести количество модулей!");
    const QString badCount = QStringLiteral("Количество модулей должно быть целым числом от 0 до 9!");
    // Worked steps: a value fault is shown without the question, so values are checked first. A
    // number in use is refused only after the question is answered Yes. A loaded record changed
    // while keeping its own number is not a duplicate of itself. The delete asks its own question,
    // answered Yes by the step's default.
    const QList<Step> steps = {
        {"no number of modules", Act::Add, {}, QStringLiteral(""), {{1, {"4"}}}, {warning(needCount)}, {two}},
        {"a blank", Act::Add, {}, QStringLiteral(" "), {{1, {"4"}}}, {warning(needCount)}, {two}},
        {"a letter", Act::Add, {}, QStringLiteral("x"), {{1, {"4"}}}, {warning(badCount)}, {two}},
        {"a rating score that is no number", Act::Add, {}, QStringLiteral("4"), {{1, {"4"}}, {2, {"3", "1x"}}},
         {badValue(2, QStringLiteral("Рейт. балл, от..."), 0, 99)}, {two}},
        {"a final grade out of range", Act::Add, {}, QStringLiteral("4"), {{7, {"4", "1", "2", "3", "7"}}},
         {badValue(7, QStringLiteral("Итог. балл"), 0, 5)}, {two}},
        {"a negative grade", Act::Add, {}, QStringLiteral("4"), {{1, {"-"}}},
         {badValue(1, QStringLiteral("Оценка по модулю"), 0, 5)}, {two}},
        {"the question answered no", Act::Add, {}, QStringLiteral("4"), {{1, {"4"}}}, {question()}, {two}, Msg::No},
        {"a number of modules in use", Act::Add, {}, QStringLiteral("2"), {{1, {"4"}}},
         {question(), duplicate(QStringLiteral("2"))}, {two}},
        {"a new number of modules", Act::Add, {}, QStringLiteral("4"), {{1, {"4"}}}, {question()}, {two, four}},
        {"a change to a number in use", Act::Change, QStringLiteral("4"), QStringLiteral("2"), {},
         {question(), duplicate(QStringLiteral("2"))}, {two, four}},
        // Loaded by its click and stored as loaded.
        {"a change keeping its number", Act::Change, QStringLiteral("2"), {}, {}, {question()}, {two, four}},
        {"delete", Act::Delete, QStringLiteral("4"), {}, {},
         {{QStringLiteral("Вы уверены, что хотите удалить? "), Msg::YesNo, QStringLiteral("Удаление")}}, {two}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        msgs.clear();
        clearAllBoxes();
        // A row is found by its number of modules and clicked, loading that record before anything
        // is typed over it.
        if (!s.row.isEmpty())
            clickRow(w->moduleList, rowNamed(w->moduleList, s.row));
        if (s.count)
            typeInto(w->moduleCountBox, *s.count);
        typeRules(s.rules);
        // The reply is set before the click so the question box raised by it receives this answer.
        msgs.answer(s.answer);
        clickButton(s.act == Act::Add ? w->addButton : s.act == Act::Change ? w->changeButton : w->deleteButton);
        expectBoxes(s.boxes);
        EXPECT_EQ(stored(), s.after);
    }
}

TEST_F(ModularTablesWindowTest, AnEmptyListAndTheHints)
{
    // With no records, delete has nothing selected and change has no record to write, so both end
    // in boxes and nothing is stored.
    ModularTablesWindow *w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ввод данных для модульной рейтинговой системы"));
    clickButton(w->deleteButton);
    expectBoxes({warning(QStringLiteral("База данных пустая или не выбрана опция списка!"))});

    msgs.clear();
    typeInto(w->moduleCountBox, QStringLiteral("1"));
    clickButton(w->changeButton);
    // Change asks the question before finding there is no record to change, then reports the
    // failure.
    expectBoxes({question(), {QStringLiteral("Ошибка изменения записи"), Msg::Critical, QStringLiteral("Ошибка")}});
    EXPECT_TRUE(stored().isEmpty());

    // Hovering over the add button and over the window's bottom-right corner sets the hint label.
    // Only rule row 1's final grade box carries a tooltip.
    moveOver(w->addButton);
    EXPECT_EQ(w->hintLabel->text(),
              QStringLiteral("Введите информацию в поля и нажмите кнопку, чтобы добавить запись в БД"));
    moveOver(w, QPoint(w->width() - 3, w->height() - 3));
    EXPECT_TRUE(w->hintLabel->text().startsWith(QStringLiteral("Введите в таблицу все необходимые данные.")));
    EXPECT_EQ(w->ruleBox(1, RuleField::FinalGrade)->toolTip(), QStringLiteral("Введите итоговый балл. *Обязательное поле"));
    EXPECT_TRUE(w->ruleBox(2, RuleField::FinalGrade)->toolTip().isEmpty());
}

} // namespace
