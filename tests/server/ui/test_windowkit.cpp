// The window kit, driven through the groups, students and disciplines
// windows and a small form built only from it that picks a student's group
// from a pick list.
#include "server/catalogue/disciplineswindow.h"
#include "server/catalogue/groupswindow.h"
#include "server/catalogue/studentswindow.h"
#include "server/core/servercontext.h"
#include "server/ui/catalogueeditor.h"
#include "server/ui/controls.h"
#include "server/ui/criteriasearch.h"
#include "server/ui/gridlayout.h"
#include "server/ui/operatorbuttons.h"
#include "server/ui/picklist.h"
#include "server/ui/rowmarker.h"
#include "platform/core/database.h"
#include "platform/core/recordset.h"
#include "platform/core/workfolder.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/hintline.h"
#include "platform/gui/messageservice.h"
#include "platform/gui/windowbase.h"
#include "tests/support/guidrivers.h"
#include "tests/support/printers.h"
#include "tests/support/scratchfolder.h"

#include <QAbstractButton>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <ostream>

namespace {

// Titles and texts of the boxes that several tests compare against.
const QString kWarning = QStringLiteral("Предупреждение");
const QString kInputError = QStringLiteral("Ошибка ввода");
const QString kEmptyList = QStringLiteral("База данных пустая или не выбрана опция списка!");

// A form that files a student under a group picked from a pick list, as the
// windows that file a record under a picked discipline or session do.
class PickedGroupForm : public WindowBase
{
public:
    // Both grids get the same place and size, so the group list lies over the student list and the
    // pick list switches between them. The group box is read-only, so a group can only come from
    // the picker, which writes its id into `m_groupId`. The editor's add rule refuses a student
    // while that id is still 0.
    explicit PickedGroupForm(QSqlDatabase db)
    {
        setObjectName(QStringLiteral("PickedGroupForm"));
        setWindowTitle(QStringLiteral("Студенты"));
        setClientSize(7000, 6000);
        nameBox = makeBox(this, "nameBox", QStringLiteral("Фамилия И.О. студента"), 1200, 120, 2500);
        nameBox->setMaxLength(30);
        recordBookBox = makeBox(this, "recordBookBox", QStringLiteral("№ зачетки"), 1200, 480, 1500);
        recordBookBox->setMaxLength(15);
        groupBox = makeBox(this, "groupBox", QStringLiteral("Группа"), 1200, 840, 1500);
        groupBox->setMaxLength(15);
        groupBox->setReadOnly(true);
        pickGroupButton = makeButton(this, "pickGroupButton", QStringLiteral("Выбрать..."), 2880, 840, 975);
        addButton = makeButton(this, "addButton", QStringLiteral("Добавить"), 5400, 120, 1335);
        changeButton = makeButton(this, "changeButton", QStringLiteral("Изменить"), 5400, 600, 1335);
        deleteButton = makeButton(this, "deleteButton", QStringLiteral("Удалить"), 5400, 1080, 1335);
        studentList = makeGrid(this, "studentList", QStringLiteral("Студенты"), 360, 1440, 4800, 4000);
        studentRecords = new RecordSet(db, this);
        studentRecords->setRecordSource(SqlSource::table(QStringLiteral("students")));
        studentList->bind(studentRecords);
        gridLayout(studentList, {{QStringLiteral("Код"), 0},
                                 {QStringLiteral("Фамилия И.О. студента"), 2300},
                                 {QStringLiteral("№ зачетки"), 1200},
                                 {QStringLiteral("Группа"), 0},
                                 {QStringLiteral("Примечание"), 0}});
        studentRecords->refresh();
        groupList = makeGrid(this, "groupList", QStringLiteral("Группы"), 360, 1440, 4800, 4000);
        groupRecords = new RecordSet(db, this);
        groupRecords->setRecordSource(SqlSource::table(QStringLiteral("groups")));
        groupList->bind(groupRecords);
        gridLayout(groupList, {{QStringLiteral("Код"), 0}, {QStringLiteral("Группа"), 3500}});
        groupRecords->refresh();
        // `WhenRows` is the marker mode used for the student list.
        rowMarker = new RowMarker(studentList, RowMarker::WhenRows);

        // While the picker is open, the add, change and delete buttons are disabled, and it holds
        // the main list's marker.
        groupPicker = new PickList({.list = groupList,
                                    .mainList = studentList,
                                    .mainMarker = rowMarker,
                                    .disabledWhileOpen = {addButton, changeButton, deleteButton},
                                    .openButton = pickGroupButton,
                                    .nameBox = groupBox,
                                    .pickedId = &m_groupId},
                                   this);
        // The name and record-book fields are built once and used twice: among the fields written
        // on add, and in the shorter list that follows it.
        const Field name = Field::text(QStringLiteral("fio"), nameBox);
        const Field recordBook = Field::text(QStringLiteral("shifr"), recordBookBox);
        editor = new CatalogueEditor(
            {.db = db,
             .table = QStringLiteral("students"),
             .list = studentList,
             .data = studentRecords,
             .allRecords = studentRecords->recordSource(),
             .boxes = {nameBox, recordBookBox},
             .load = {{1, nameBox}, {2, recordBookBox}},
             .add = {{Check::required({nameBox, recordBookBox},
                                      QStringLiteral("Введите необходимые данные о студенте!"), kInputError),
                      Check::name(nameBox, QStringLiteral("Недопустимо использование в Ф.И.О. символов ")),
                      Check::rule([this] { return m_groupId != 0; }, QStringLiteral("Не могу найти группу"),
                                  QStringLiteral("Ошибка связи таблиц"))},
                     {name, recordBook,
                      Field::computed(QStringLiteral("gruppa"), [this] { return QVariant(m_groupId); }),
                      Field::computed(QStringLiteral("primech"), [] { return QVariant(0); })},
                     {name, recordBook}},
             .duplicateMessage = QStringLiteral("Такие данные о студенте уже есть, совпадение недопустимо!"),
             .deleteQuestion = QStringLiteral("Вы уверены, что хотите удалить студента "),
             .deleteRefusal = QStringLiteral("Невозможно удаление этого студента - есть связанные с ним записи!"),
             .buttons = {.add = addButton, .remove = deleteButton}},
            this);
    }

    // The group picked last; 0 before any.
    qint64 groupId() const { return m_groupId; }

    QLineEdit *nameBox, *recordBookBox, *groupBox;
    QPushButton *pickGroupButton, *addButton, *changeButton, *deleteButton;
    FlexGrid *studentList, *groupList;
    RecordSet *studentRecords, *groupRecords;
    RowMarker *rowMarker;
    PickList *groupPicker;
    CatalogueEditor *editor;

private:
    // 0 means no group has been picked, and the add rule treats it that way.
    qint64 m_groupId = 0;
};

// Answers every box; `during` runs once, while the next box is up, as a
// timer or a socket could while a real box waits for the user.
class Messages : public ScriptedMessages
{
public:
    // Runs at most once: box() clears it before calling it.
    std::function<void(const QString &title)> during;

    int box(const QString &text, Msg::Style style, const QString &title) override
    {
        if (during) {
            // `during` is moved out and cleared before it is called, so a box opened from inside
            // the action does not run it again.
            auto act = std::move(during);
            during = nullptr;
            act(title);
        }
        return ScriptedMessages::box(text, style, title);
    }
};

class WindowKit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets its own scratch database, opened before any window is built.
        db = openScratchDatabase(folder);
        ASSERT_TRUE(db.isOpen());
        context.db = db;
        // Hints are on by default; a test switches them off through `context`.
        context.settings.showHints = true;
    }

    void TearDown() override
    {
        // The windows are destroyed before the database is closed, and the context's handle is
        // dropped before `closeScratchDatabase`.
        groupsWindow.reset();
        disciplinesWindow.reset();
        studentsWindow.reset();
        pickedGroupForm.reset();
        context.db = QSqlDatabase();
        closeScratchDatabase(db);
    }

    GroupsWindow *openGroupsWindow()
    {
        groupsWindow = std::make_unique<GroupsWindow>(context);
        groupsWindow->showModeless();
        return groupsWindow.get();
    }
    DisciplinesWindow *openDisciplinesWindow()
    {
        disciplinesWindow = std::make_unique<DisciplinesWindow>(context);
        disciplinesWindow->showModeless();
        return disciplinesWindow.get();
    }
    PickedGroupForm *openPickedGroupForm()
    {
        pickedGroupForm = std::make_unique<PickedGroupForm>(db);
        pickedGroupForm->showModeless();
        return pickedGroupForm.get();
    }
    StudentsWindow *openStudentsWindow()
    {
        // Each call inserts a new `ИВТ-1` group and opens the students window for it.
        studentsWindow = std::make_unique<StudentsWindow>(context, StudentGroup{group(QStringLiteral("ИВТ-1")),
                                                                                QStringLiteral("ИВТ-1")});
        studentsWindow->showModeless();
        return studentsWindow.get();
    }

    qint64 insert(const QString &table, const Db::Fields &fields)
    {
        QString why;
        const auto id = Db::insert(db, table, fields, &why);
        EXPECT_TRUE(id) << why.toStdString();
        // A failed insert is recorded by the EXPECT, and 0 is returned so the test can go on.
        return id.value_or(0);
    }
    qint64 group(const QString &name) { return insert(QStringLiteral("groups"), {{QStringLiteral("gruppa"), name}}); }
    void exec(const QString &sql)
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    // column -> value of the row with this id; empty when there is none.
    QVariantList row(const QString &table, qint64 id)
    {
        QSqlQuery q(db);
        // The table name is joined straight into the SQL; only the id is bound.
        q.prepare(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id=?"));
        q.addBindValue(id);
        EXPECT_TRUE(q.exec());
        QVariantList out;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                out << q.value(i);
        return out;
    }
    QStringList names(const QString &table, const QString &column)
    {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table));
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        // Sorting makes the comparison independent of the order in which the database returns
        // rows.
        out.sort();
        return out;
    }

    void expectBox(const QString &text, Msg::Style style, const QString &title)
    {
        ASSERT_FALSE(msgs.shown().isEmpty()) << "no box shown; expected " << text.toStdString();
        EXPECT_EQ(msgs.last().text, text);
        EXPECT_EQ(msgs.last().style, style);
        EXPECT_EQ(msgs.last().title, title);
    }

    ScratchFolder folder;
    Messages msgs;
    QSqlDatabase db;
    ServerContext context;
    std::unique_ptr<GroupsWindow> groupsWindow;
    std::unique_ptr<DisciplinesWindow> disciplinesWindow;
    std::unique_ptr<StudentsWindow> studentsWindow;
    std::unique_ptr<PickedGroupForm> pickedGroupForm;
};

// ---- controls ---------------------------------------------------------------

// What a person or an assistive tool hears for a control: its accessible
// name, else a button's caption in words.
QString spokenName(const QWidget *control)
{
    // An accessible name wins. Without one, a button counts as named only if its caption contains
    // a letter, so captions such as `=` or `<>` need an accessible name.
    if (!control->accessibleName().isEmpty())
        return control->accessibleName();
    const auto *button = qobject_cast<const QAbstractButton *>(control);
    const bool inWords = button && std::any_of(button->text().cbegin(), button->text().cend(),
                                               [](QChar c) { return c.isLetter(); });
    return inWords ? button->text() : QString();
}

TEST_F(WindowKit, EveryControlIsFoundByItsNameAndNamedForAssistiveTools)
{
    for (QWidget *window : std::initializer_list<QWidget *>{openGroupsWindow(), openDisciplinesWindow(),
                                                           openStudentsWindow(), openPickedGroupForm()}) {
        QSet<QString> names;
        // Only the window's direct children are checked, and among them only boxes, buttons and
        // grids.
        for (QWidget *control : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!qobject_cast<QLineEdit *>(control) && !qobject_cast<QAbstractButton *>(control)
                && !qobject_cast<FlexGrid *>(control))
                continue;
            const QString name = control->objectName();
            SCOPED_TRACE((window->objectName() + QLatin1Char('.') + name).toStdString());
            EXPECT_FALSE(name.isEmpty());
            // Each name must be unique within its window, so `findChild` by name finds exactly one
            // control.
            EXPECT_FALSE(names.contains(name)) << "one control a name";
            names.insert(name);
            EXPECT_FALSE(spokenName(control).isEmpty());
        }
    }
}

// ---- catalogue editor: the record meant -------------------------------------

TEST_F(WindowKit, ChangeActsOnTheLoadedRecordAfterTheSelectionMoved)
{
    const qint64 alpha = group(QStringLiteral("Альфа"));
    const qint64 beta = group(QStringLiteral("Бета"));
    const qint64 gamma = group(QStringLiteral("Гамма"));
    GroupsWindow *w = openGroupsWindow();

    // The double-click loads Альфа into the box, and the click then moves the selection to Гамма.
    // The rename must still change the loaded Альфа into Дельта.
    doubleClickRow(w->groupList, rowNamed(w->groupList, QStringLiteral("Альфа")));
    clickRow(w->groupList, rowNamed(w->groupList, QStringLiteral("Гамма")));
    typeInto(w->nameBox, QStringLiteral("Дельта"));
    clickButton(w->renameButton);
    EXPECT_EQ(row("groups", alpha).value(1).toString(), QStringLiteral("Дельта"));
    EXPECT_EQ(row("groups", gamma).value(1).toString(), QStringLiteral("Гамма"));

    // With nothing loaded (the boxes were emptied by the change), the selected row is meant.
    clickRow(w->groupList, rowNamed(w->groupList, QStringLiteral("Бета")));
    typeInto(w->nameBox, QStringLiteral("Бета-2"));
    clickButton(w->renameButton);
    EXPECT_EQ(row("groups", beta).value(1).toString(), QStringLiteral("Бета-2"));
    EXPECT_EQ(names("groups", "gruppa"),
              QStringList({QStringLiteral("Бета-2"), QStringLiteral("Гамма"), QStringLiteral("Дельта")}));
}

TEST_F(WindowKit, DeleteRemovesTheRowNamedInTheQuestion)
{
    group(QStringLiteral("Бета"));
    const qint64 gamma = group(QStringLiteral("Гамма"));
    group(QStringLiteral("Дельта"));
    GroupsWindow *w = openGroupsWindow();
    clickRow(w->groupList, rowNamed(w->groupList, QStringLiteral("Гамма")));

    // While the question is up the list is refreshed with a new first row and
    // the selection moves: neither may redirect the delete.
    msgs.during = [&](const QString &) {
        group(QStringLiteral("Альфа"));
        w->groupRecords->refresh();
        w->groupList->setRow(rowNamed(w->groupList, QStringLiteral("Дельта")));
    };
    clickButton(w->deleteButton);
    // The question names Гамма, and Гамма is what is deleted, even though the list and the
    // selection changed while the question was open.
    expectBox(QStringLiteral("Вы уверены, что хотите удалить группу  Гамма?"), Msg::YesNo, QStringLiteral("Удаление"));
    EXPECT_TRUE(row("groups", gamma).isEmpty());
    EXPECT_EQ(names("groups", "gruppa"),
              QStringList({QStringLiteral("Альфа"), QStringLiteral("Бета"), QStringLiteral("Дельта")}));
    // After the delete, the list shows the same names as the table.
    EXPECT_EQ(namesIn(w->groupList), names("groups", "gruppa"));
}

TEST_F(WindowKit, NoGroupIdAbove32767IsCreated)
{
    struct Case
    {
        qint64 lastId;
        bool added;
    };
    // The id of the new group follows the highest one. After 32766 the new group gets 32767; after
    // 32767 the add is refused.
    for (const Case c : {Case{32766, true}, Case{32767, false}}) {
        SCOPED_TRACE(c.lastId);
        exec(QStringLiteral("DELETE FROM groups"));
        // The explicit id sets the highest id in the table.
        exec(QStringLiteral("INSERT INTO groups (id, gruppa) VALUES (%1, 'Старая')").arg(c.lastId));
        // Boxes left from the previous case are cleared, so the count below covers only this case.
        msgs.clear();
        GroupsWindow *w = openGroupsWindow();
        typeInto(w->nameBox, QStringLiteral("Новая"));
        clickButton(w->addButton);
        if (c.added) {
            EXPECT_TRUE(msgs.shown().isEmpty());
            EXPECT_EQ(row("groups", 32767).value(1).toString(), QStringLiteral("Новая"));
        } else {
            ASSERT_EQ(msgs.shown().size(), 1);
            EXPECT_EQ(msgs.last().style, Msg::Exclamation);
            EXPECT_EQ(msgs.last().title, kWarning);
            EXPECT_TRUE(msgs.last().text.contains(QStringLiteral("32767")));
            EXPECT_EQ(names("groups", "gruppa"), QStringList{QStringLiteral("Старая")});
            // A refused add keeps the typed name and leaves the list unchanged.
            EXPECT_EQ(w->nameBox->text(), QStringLiteral("Новая"));
            EXPECT_EQ(w->groupList->rows(), 2);
        }
    }
}

// ---- criteria search and operator buttons -----------------------------------

TEST_F(WindowKit, OperatorButtonsLayOutUnderTheirButtonAndCopyTheSign)
{
    DisciplinesWindow *w = openDisciplinesWindow();
    QPushButton *signButton = w->questionCountSignButton;
    EXPECT_EQ(signButton->text(), QStringLiteral("="));
    const QStringList captions = {QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<"), QStringLiteral("<>")};
    // The four choice buttons stay hidden until the sign button is clicked.
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(w->operatorButtons->choiceButton(k)->isHidden());

    clickButton(signButton);
    for (int k = 0; k < 4; ++k) {
        QPushButton *choice = w->operatorButtons->choiceButton(k);
        EXPECT_TRUE(choice->isVisible());
        EXPECT_EQ(choice->text(), captions[k]);
        // Each choice sits 300 units to the right of the previous one and 295 units below the sign
        // button, and measures 295 × 285 units. For example, choice 3 is at the sign's x + 900.
        EXPECT_EQ(choice->geometry(),
                  QRect(px(layoutUnits(signButton->x()) + 300 * k), px(layoutUnits(signButton->y()) + 295), px(295), px(285)));
    }
    // `choosingFor` gives the index of the sign being chosen: 0 while the first is open, -1 once a
    // choice is made.
    EXPECT_EQ(w->operatorButtons->choosingFor(), 0);

    clickButton(w->operatorButtons->choiceButton(3));
    EXPECT_EQ(signButton->text(), QStringLiteral("<>"));
    EXPECT_EQ(w->operatorButtons->sign(0), QStringLiteral("<>"));
    EXPECT_EQ(w->operatorButtons->choosingFor(), -1);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(w->operatorButtons->choiceButton(k)->isHidden());
}

TEST_F(WindowKit, APickedNameIsSearchedByItsIdUnlessItHoldsAStar)
{
    const qint64 ivt = group(QStringLiteral("ИВТ-1"));
    const qint64 ivt2 = group(QStringLiteral("ИВТ-2"));
    const qint64 pm = group(QStringLiteral("ПМ-1"));
    for (const auto &[fio, g] : {std::pair{"Иванов И.И.", ivt}, std::pair{"Петров П.П.", ivt2},
                                 std::pair{"Сидоров С.С.", pm}})
        insert(QStringLiteral("students"), {{QStringLiteral("fio"), QString::fromUtf8(fio)},
                                            {QStringLiteral("shifr"), QStringLiteral("1")},
                                            {QStringLiteral("gruppa"), g}});
    QWidget form;
    QLineEdit *nameBox = makeBox(&form, "nameBox", QStringLiteral("Фамилия И.О. студента"), 120, 120, 2500);
    QLineEdit *groupBox = makeBox(&form, "groupBox", QStringLiteral("Группа"), 120, 480, 1500);
    QPushButton *searchButton = makeButton(&form, "searchButton", QStringLiteral("Найти"), 2880, 480, 975);
    // This stands for the id the picker left behind; here it is ПМ-1.
    qint64 pickedGroupId = pm;
    RecordSet data(db);
    // The base query joins students to their groups. The name box is searched as text. The group
    // box is searched by the picked id, or as text when it holds a mask.
    CriteriaSearch criteria({.data = &data,
                             .base = {QStringLiteral("SELECT students.id, students.fio, groups.gruppa FROM students "
                                                     "INNER JOIN groups ON groups.id = students.gruppa"),
                                      {}},
                             .criteria = {CriteriaSearch::Criterion::text(nameBox, QStringLiteral("students.fio")),
                                          CriteriaSearch::Criterion::textOrPicked(
                                              groupBox, QStringLiteral("groups"), QStringLiteral("gruppa"),
                                              QStringLiteral("students.gruppa"), [&] { return pickedGroupId; })},
                             .findButton = searchButton});
    // Column 1 of the result is `students.fio`. The names are sorted so the checks do not depend
    // on row order.
    const auto found = [&] {
        QStringList out;
        for (int r = 0; r < data.recordCount(); ++r)
            out << data.value(r, 1).toString();
        out.sort();
        return out;
    };

    // Typed over by hand, the box still means the group picked last.
    groupBox->setText(QStringLiteral("ИВТ-1"));
    clickButton(searchButton);
    // `ИВТ-1` was typed over the box by hand, but the search still uses the picked ПМ-1, so only
    // Сидоров is found.
    EXPECT_EQ(found(), QStringList{QStringLiteral("Сидоров С.С.")});
    // A star turns the box into a mask on `groups.gruppa`. The lower-case `ивт*` matches ИВТ-1 and
    // ИВТ-2, so letter case is ignored.
    groupBox->setText(QStringLiteral("ивт*"));
    clickButton(searchButton);
    EXPECT_EQ(found(), QStringList({QStringLiteral("Иванов И.И."), QStringLiteral("Петров П.П.")}));
    // Both criteria apply together: `Пет*` inside the ИВТ groups leaves only Петров.
    nameBox->setText(QStringLiteral("Пет*"));
    clickButton(searchButton);
    EXPECT_EQ(found(), QStringList{QStringLiteral("Петров П.П.")});
    EXPECT_TRUE(msgs.shown().isEmpty());

    // The older database's masks: "?" one character, "[...]" a set.
    groupBox->clear();
    // `?` takes П, `[ие]` takes е and `т` follows, so only Петров matches. Иванов and Сидоров fail
    // at their second letter.
    nameBox->setText(QStringLiteral("?[ие]т*"));
    clickButton(searchButton);
    EXPECT_EQ(found(), QStringList{QStringLiteral("Петров П.П.")});
    // `[!и]*` keeps group names that do not start with и. Only ПМ-1 passes, so only Сидоров is
    // found.
    groupBox->setText(QStringLiteral("[!и]*"));
    nameBox->clear();
    clickButton(searchButton);
    EXPECT_EQ(found(), QStringList{QStringLiteral("Сидоров С.С.")});
    EXPECT_TRUE(msgs.shown().isEmpty());

    // A set left open cannot be searched: the critical box, and the list
    // keeps what it showed.
    nameBox->setText(QStringLiteral("[Ив*"));
    clickButton(searchButton);
    EXPECT_EQ(found(), QStringList{QStringLiteral("Сидоров С.С.")});
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.last().text, QStringLiteral("Не могу сделать выборку по заданным критериям"));
    EXPECT_EQ(msgs.last().style, Msg::Style(Msg::Critical));
    EXPECT_EQ(msgs.last().title, QStringLiteral("Ошибка"));
}

// ---- row marker -------------------------------------------------------------

TEST_F(WindowKit, TheRowMarkerFollowsTheCurrentRowAndHidesOnScroll)
{
    // Forty groups, from Г-00 to Г-39, are enough rows for the list to scroll.
    for (int i = 0; i < 40; ++i)
        group(QStringLiteral("Г-%1").arg(i, 2, 10, QLatin1Char('0')));
    GroupsWindow *w = openGroupsWindow();
    // The marker's top is the grid's y in layout units, plus the current cell's top, plus 10.
    const auto expected = [w] { return layoutUnits(w->groupList->y()) + w->groupList->cellTop() + 10; };
    // The marker is hidden until a row is chosen.
    EXPECT_EQ(w->rowMarker->top(), RowMarker::HiddenTop);
    EXPECT_EQ(w->rowMarker->label()->objectName(), QStringLiteral("rowMarkerLabel"));

    clickRow(w->groupList, 3);
    EXPECT_EQ(w->groupList->row(), 3);
    EXPECT_EQ(w->rowMarker->top(), expected());
    EXPECT_EQ(w->rowMarker->label()->y(), px(expected()));
    EXPECT_GT(w->rowMarker->top(), layoutUnits(w->groupList->y()));

    QTest::keyClick(w->groupList, Qt::Key_Down); // RowColChange
    EXPECT_EQ(w->groupList->row(), 4);
    EXPECT_EQ(w->rowMarker->top(), expected());

    // Scrolling hides the marker by moving its label above the window.
    w->groupList->verticalScrollBar()->setValue(10);
    EXPECT_EQ(w->rowMarker->top(), RowMarker::HiddenTop);
    EXPECT_LE(w->rowMarker->label()->geometry().bottom(), 0) << "out of sight above the window";

    // After the scroll, a click on a row shows the marker again, beside that row.
    clickRow(w->groupList, 20);
    EXPECT_EQ(w->rowMarker->top(), expected());
}

TEST_F(WindowKit, AClickOnAnEmptyListMovesTheMarkerOnlyWhereTheWindowSaysSo)
{
    GroupsWindow *g = openGroupsWindow();
    DisciplinesWindow *d = openDisciplinesWindow();
    StudentsWindow *s = openStudentsWindow();
    // The lists are empty, so each click lands on a header. Whether the marker moves is up to each
    // window: the groups and disciplines windows move it, the students window does not.
    QTest::mouseClick(g->groupList->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(d->disciplineList->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(s->studentList->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_NE(g->rowMarker->top(), RowMarker::HiddenTop);
    EXPECT_NE(d->rowMarker->top(), RowMarker::HiddenTop);
    EXPECT_EQ(s->rowMarker->top(), RowMarker::HiddenTop);
}

// ---- pick list --------------------------------------------------------------

TEST_F(WindowKit, AnEmptyPickListWarnsAndCloses)
{
    PickedGroupForm *w = openPickedGroupForm();
    clickButton(w->pickGroupButton);
    ASSERT_TRUE(w->groupPicker->isOpen());
    // A double-click on the empty group list warns and closes the picker. The student list comes
    // back, the add button is enabled again, and no group id is set.
    QTest::mouseDClick(w->groupList->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    expectBox(kEmptyList, Msg::Exclamation, kWarning);
    EXPECT_FALSE(w->groupPicker->isOpen());
    EXPECT_TRUE(w->studentList->isVisible());
    EXPECT_TRUE(w->addButton->isEnabled());
    EXPECT_EQ(w->groupId(), 0);

    msgs.clear();
    typeInto(w->nameBox, QStringLiteral("Петров П.П."));
    typeInto(w->recordBookBox, QStringLiteral("0042"));
    // Name and record book are filled in, but no group was picked, so the editor's rule refuses
    // the add with the link error.
    clickButton(w->addButton);
    expectBox(QStringLiteral("Не могу найти группу"), Msg::Exclamation, QStringLiteral("Ошибка связи таблиц"));
}

// ---- hint line --------------------------------------------------------------

TEST_F(WindowKit, HintsFollowEveryMoveWhileTheSettingIsOn)
{
    GroupsWindow *w = openGroupsWindow();
    EXPECT_TRUE(w->hintLabel->text().isEmpty());

    // The add button's hint appears on the line as soon as the pointer moves over it.
    moveOver(w->addButton);
    EXPECT_EQ(w->hintLabel->text(), w->hints->hint(w->addButton));
    moveOver(w->groupList->viewport());
    const QString listHint = QStringLiteral("Выберите строку и сделайте двойной щелчок, чтобы информация из строки "
                                            "отобразилась в поле в верхней части окна");
    EXPECT_EQ(w->hintLabel->text(), listHint);
    moveOver(w->nameBox); // a box has no hint: the line keeps its text
    EXPECT_EQ(w->hintLabel->text(), listHint);
    moveOver(w->addButton);
    // The hint is set again on every move, not only when the pointer enters a new control.
    moveOver(w->addButton);
    EXPECT_EQ(w->hintLabel->text(), w->hints->hint(w->addButton)) << "shown on every move";
    moveOver(w, QPoint(2, 2)); // the bare window, whose own hint is empty
    EXPECT_TRUE(w->hintLabel->text().isEmpty());

    // With the setting off, the next move leaves the line empty. Switching it back on takes effect
    // on the following move.
    context.settings.showHints = false;
    moveOver(w->deleteButton);
    EXPECT_TRUE(w->hintLabel->text().isEmpty());
    context.settings.showHints = true; // as the service window would switch it
    moveOver(w->deleteButton);
    EXPECT_EQ(w->hintLabel->text(), w->hints->hint(w->deleteButton));
}

TEST_F(WindowKit, AComparisonButtonShowsItsOwnHint)
{
    DisciplinesWindow *w = openDisciplinesWindow();
    moveOver(w->questionCountSignButton);
    // The sign button has its own hint, and the bare window then shows the window's hint.
    EXPECT_EQ(w->hintLabel->text(), QStringLiteral("Нажмите, чтобы выбрать знак, используемый для выборки данных"));
    moveOver(w, QPoint(2, 2));
    EXPECT_EQ(w->hintLabel->text(),
              QStringLiteral("Введите название дисциплины, затем выберите папку, в которой хранятся файлы-вопросы, "
                             "укажите общее количество файлов-вопросов в папке"));
}

// ---- help button and one instance per window --------------------------------

TEST_F(WindowKit, TheHelpButtonOpensTheWindowsTopic)
{
    const QString args = folder.path(QStringLiteral("viewer.args"));
    const QString viewer = folder.path(QStringLiteral("viewer.sh"));
    folder.write(QStringLiteral("viewer.sh"),
                 QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"%1.part\" && mv \"%1.part\" \"%1\"\n")
                     .arg(args)
                     .toUtf8());
    QFile::setPermissions(viewer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The earlier value of `EXAM_HELP_VIEWER` is kept and restored at the end of the test.
    const QByteArray previous = qgetenv("EXAM_HELP_VIEWER");
    qputenv("EXAM_HELP_VIEWER", viewer.toUtf8());
    StudentsWindow *w = openStudentsWindow();

    // Without the help file the viewer is not started: the box says what is
    // missing and where it was looked for.
    ASSERT_FALSE(folder.exists(QStringLiteral("helptest.chm")));
    clickButton(w->helpButton);
    ASSERT_EQ(msgs.shown().size(), 1);
    // The box gives the full path where `helptest.chm` was looked for.
    EXPECT_EQ(msgs.last().text, QStringLiteral("Файл справки не найден:\r\n") + folder.path(QStringLiteral("helptest.chm")));
    EXPECT_EQ(msgs.last().style, Msg::Critical);
    EXPECT_EQ(msgs.last().title, QStringLiteral("Ошибка"));

    folder.write(QStringLiteral("helptest.chm"), "help");
    clickButton(w->helpButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(args); }, 10000));
    EXPECT_EQ(msgs.shown().size(), 1);
    // The viewer receives the help file's path followed by the students window's topic,
    // `::/grupstud.html`.
    EXPECT_EQ(QString::fromUtf8(folder.read(QStringLiteral("viewer.args"))).trimmed(),
              WorkFolder::path(QStringLiteral("helptest.chm")) + QStringLiteral("::/grupstud.html"));
    if (previous.isNull())
        qunsetenv("EXAM_HELP_VIEWER");
    else
        qputenv("EXAM_HELP_VIEWER", previous);
}

TEST_F(WindowKit, AClosedWindowOpensAfresh)
{
    group(QStringLiteral("ИВТ-1"));
    // `SingleWindow` hands out the same window while it is open. After the window closes and is
    // deleted, `existing()` is null and the next `get` builds a new one.
    SingleWindow<GroupsWindow> instance;
    GroupsWindow *w = instance.get(context);
    w->showModeless();
    doubleClickRow(w->groupList, 1);
    ASSERT_EQ(w->nameBox->text(), QStringLiteral("ИВТ-1"));
    EXPECT_EQ(instance.get(context), w) << "one instance while it is open";
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(instance.existing(), nullptr);

    GroupsWindow *again = instance.get(context);
    again->showModeless();
    EXPECT_TRUE(again->nameBox->text().isEmpty());
    // The new window starts with nothing loaded: the box is empty and `loadedId()` is 0.
    EXPECT_EQ(again->editor->loadedId(), 0);
    again->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
