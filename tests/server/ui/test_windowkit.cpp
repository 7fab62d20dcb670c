// The window kit, driven through two small catalogue windows built only
// from it (a groups editor, and a students form that picks its group from a
// pick list) and through the disciplines window with its criteria search.
#include "server/catalogue/disciplineswindow.h"
#include "server/core/servercontext.h"
#include "server/ui/catalogueeditor.h"
#include "server/ui/cataloguehints.h"
#include "server/ui/controls.h"
#include "server/ui/criteriasearch.h"
#include "server/ui/gridlayout.h"
#include "server/ui/helpbutton.h"
#include "server/ui/operatorbuttons.h"
#include "server/ui/picklist.h"
#include "server/ui/quickfind.h"
#include "server/ui/rowmarker.h"
#include "platform/core/database.h"
#include "platform/core/recordset.h"
#include "platform/core/vb.h"
#include "platform/core/workfolder.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/messageservice.h"
#include "platform/gui/vbform.h"
#include "tests/support/guidrivers.h"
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

void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

const QString kWarning = QStringLiteral("Предупреждение");
const QString kInputError = QStringLiteral("Ошибка ввода");
const QString kError = QStringLiteral("Ошибка");
const QString kEmptyList = QStringLiteral("База данных пустая или не выбрана опция списка!");
const QString kNineChars = QStringLiteral("/\\?:<>|\"*");

// The groups catalogue: add, rename, delete, the quick find and help.
class GroupsWindow : public VbForm
{
public:
    GroupsWindow(QSqlDatabase db, std::function<bool()> hintsOn)
    {
        setObjectName(QStringLiteral("GroupsWindow"));
        setWindowTitle(QStringLiteral("Группы"));
        setClientSizeTwips(6600, 6000);
        nameBox = makeBox(this, "nameBox", QString(), 360, 240, 2000);
        nameBox->setMaxLength(15);
        setTip(nameBox, QStringLiteral("Введите название группы (не более 15 символов). *Обязательное поле"));
        addButton = makeButton(this, "addButton", QStringLiteral("Добавить"), 4800, 240, 1335);
        renameButton = makeButton(this, "renameButton", QStringLiteral("Переименовать"), 4800, 720, 1335);
        deleteButton = makeButton(this, "deleteButton", QStringLiteral("Удалить"), 4800, 1200, 1335);
        findButton = makeButton(this, "findButton", QStringLiteral("Найти"), 4800, 1680, 1335);
        helpButton = makeButton(this, "helpButton", QStringLiteral("Справка"), 4800, 2160, 1335);
        helpTopic(helpButton, QStringLiteral("grupstud.html"));

        groupList = makeGrid(this, "groupList", QStringLiteral("Группы"), 360, 720, 4200, 3600);
        groupRecords = new RecordSet(db, this);
        groupRecords->setRecordSource({QStringLiteral("select * from groups order by gruppa ASC"), {}});
        groupList->bind(groupRecords);
        gridLayout(groupList, {{QStringLiteral("Код"), 0}, {QStringLiteral("Группа"), 1900}});
        groupRecords->refresh();
        rowMarker = new RowMarker(groupList);

        hintLabel = makeHintLabel(this, 120, 5040, 6360, 615);
        hints = catalogueHintLine(hintLabel, this, std::move(hintsOn));
        hints->addControl(addButton,
                          QStringLiteral("Введите название группы и нажмите кнопку, чтобы добавить запись в БД"));
        hints->addControl(renameButton,
                          QStringLiteral("Выберите группу в списке, измените название и нажмите кнопку"));
        hints->addControl(deleteButton,
                          QStringLiteral("Выберите в таблице строку и нажмите кнопку, чтобы удалить запись"));
        hints->addControl(groupList, QStringLiteral("Выберите строку и сделайте двойной щелчок"));

        const Field name = Field::text(QStringLiteral("gruppa"), nameBox);
        CatalogueEditor::Operation renaming{
            {Check::required(nameBox, QStringLiteral("Необходимо ввести название группы!")),
             Check::name(nameBox, QStringLiteral("Недопустимо использование в названии группы символов "))},
            {name},
            {name}};
        CatalogueEditor::Operation adding = renaming;
        adding.checks << Check::rule([this] { return !nameBox->text().contains(QLatin1Char('_')); },
                                     QStringLiteral("Недопустимо использование символа '_' в названии группы."));
        editor = new CatalogueEditor(
            {.db = db,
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
        new QuickFind({.list = groupList,
                       .data = groupRecords,
                       .marker = rowMarker,
                       .keys = {{nameBox, 1}},
                       .emptyMessage = QStringLiteral("Введите текст для поиска группы!"),
                       .notFoundMessage = QStringLiteral("Группа не найдена!"),
                       .findButton = findButton},
                      this);
    }

    QLineEdit *nameBox;
    QPushButton *addButton, *renameButton, *deleteButton, *findButton, *helpButton;
    FlexGrid *groupList;
    RecordSet *groupRecords;
    RowMarker *rowMarker;
    QLabel *hintLabel;
    HintLine *hints;
    CatalogueEditor *editor;

protected:
    void formActivate() override { groupList->applyLayout(); }
};

// A students form whose group comes from a pick list of groups.
class StudentsWindow : public VbForm
{
public:
    explicit StudentsWindow(QSqlDatabase db)
    {
        setObjectName(QStringLiteral("StudentsWindow"));
        setWindowTitle(QStringLiteral("Студенты"));
        setClientSizeTwips(7000, 6000);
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
        helpButton = makeButton(this, "helpButton", QStringLiteral("Справка"), 5400, 1560, 1335);
        helpTopic(helpButton, QStringLiteral("grupstud.html"));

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
        rowMarker = new RowMarker(studentList, RowMarker::WhenRows);

        groupPicker = new PickList({.list = groupList,
                                    .mainList = studentList,
                                    .mainMarker = rowMarker,
                                    .disabledWhileOpen = {addButton, changeButton, deleteButton},
                                    .openButton = pickGroupButton,
                                    .nameBox = groupBox,
                                    .pickedId = &m_groupId},
                                   this);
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
    QPushButton *pickGroupButton, *addButton, *changeButton, *deleteButton, *helpButton;
    FlexGrid *studentList, *groupList;
    RecordSet *studentRecords, *groupRecords;
    RowMarker *rowMarker;
    PickList *groupPicker;
    CatalogueEditor *editor;

private:
    qint64 m_groupId = 0;
};

// Answers every box; `during` runs once, while the next box is up, as a
// timer or a socket could while a real box waits for the user.
class Messages : public ScriptedMessages
{
public:
    std::function<void(const QString &title)> during;

    int box(const QString &text, int style, const QString &title) override
    {
        if (during) {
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
        QString why;
        auto opened = Db::open(folder.path(QStringLiteral("bdtester.mdb")), QStringLiteral("windowkit"), &why);
        ASSERT_TRUE(opened) << why.toStdString();
        db = *opened;
    }

    void TearDown() override
    {
        groupsWindow.reset();
        disciplinesWindow.reset();
        studentsWindow.reset();
        db = QSqlDatabase();
        context.db = QSqlDatabase();
        Db::close(QStringLiteral("windowkit"));
    }

    GroupsWindow *openGroupsWindow()
    {
        groupsWindow = std::make_unique<GroupsWindow>(db, [this] { return hintsOn; });
        groupsWindow->showModeless();
        return groupsWindow.get();
    }
    DisciplinesWindow *openDisciplinesWindow()
    {
        context.db = db;
        context.settings.showHints = hintsOn;
        disciplinesWindow = std::make_unique<DisciplinesWindow>(context);
        disciplinesWindow->showModeless();
        return disciplinesWindow.get();
    }
    StudentsWindow *openStudentsWindow()
    {
        studentsWindow = std::make_unique<StudentsWindow>(db);
        studentsWindow->showModeless();
        return studentsWindow.get();
    }

    qint64 insert(const QString &table, const Db::Fields &fields)
    {
        QString why;
        const auto id = Db::insert(db, table, fields, &why);
        EXPECT_TRUE(id) << why.toStdString();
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
        out.sort();
        return out;
    }

    void expectBox(const QString &text, int style, const QString &title)
    {
        ASSERT_FALSE(msgs.shown().isEmpty()) << "no box shown; expected " << text.toStdString();
        EXPECT_EQ(msgs.last().text, text);
        EXPECT_EQ(msgs.last().style, style);
        EXPECT_EQ(msgs.last().title, title);
    }

    ScratchFolder folder;
    Messages msgs;
    QSqlDatabase db;
    bool hintsOn = true;
    std::unique_ptr<GroupsWindow> groupsWindow;
    ServerContext context;
    std::unique_ptr<DisciplinesWindow> disciplinesWindow;
    std::unique_ptr<StudentsWindow> studentsWindow;
};

// ---- controls ---------------------------------------------------------------

// What a person or an assistive tool hears for a control: its accessible
// name, else a button's caption in words.
QString spokenName(const QWidget *control)
{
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
                                                           openStudentsWindow()}) {
        QSet<QString> names;
        for (QWidget *control : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!qobject_cast<QLineEdit *>(control) && !qobject_cast<QAbstractButton *>(control)
                && !qobject_cast<FlexGrid *>(control))
                continue;
            const QString name = control->objectName();
            SCOPED_TRACE((window->objectName() + QLatin1Char('.') + name).toStdString());
            EXPECT_FALSE(name.isEmpty());
            EXPECT_FALSE(names.contains(name)) << "one control a name";
            names.insert(name);
            EXPECT_FALSE(spokenName(control).isEmpty());
        }
    }
}

// ---- catalogue editor: the main paths ---------------------------------------

TEST_F(WindowKit, AddRenameAndDeleteAGroup)
{
    group(QStringLiteral("Б-11"));
    GroupsWindow *w = openGroupsWindow();

    typeInto(w->nameBox, QStringLiteral("ИВТ-1"));
    clickButton(w->addButton);
    EXPECT_TRUE(msgs.shown().isEmpty());
    EXPECT_EQ(names("groups", "gruppa"), QStringList({QStringLiteral("Б-11"), QStringLiteral("ИВТ-1")}));
    EXPECT_EQ(w->groupList->rows(), 3);
    EXPECT_EQ(w->groupList->row(), 2) << "the last row becomes current";
    EXPECT_TRUE(w->nameBox->text().isEmpty());

    // A name that sorts first: the current row is still the last one.
    typeInto(w->nameBox, QStringLiteral("А-01"));
    clickButton(w->addButton);
    EXPECT_EQ(w->groupList->textMatrix(1, 1), QStringLiteral("А-01"));
    EXPECT_EQ(w->groupList->row(), 3);

    const int r = rowNamed(w->groupList, QStringLiteral("ИВТ-1"));
    const qint64 id = rowId(w->groupList, r);
    doubleClickRow(w->groupList, r);
    EXPECT_EQ(w->nameBox->text(), QStringLiteral("ИВТ-1"));
    EXPECT_EQ(w->focusWidget(), w->nameBox);
    typeInto(w->nameBox, QStringLiteral("ИВТ-2"));
    clickButton(w->renameButton);
    EXPECT_TRUE(msgs.shown().isEmpty());
    EXPECT_EQ(row("groups", id).value(1).toString(), QStringLiteral("ИВТ-2"));
    EXPECT_EQ(w->groupList->row(), r) << "the same row position is current again";
    EXPECT_TRUE(w->nameBox->text().isEmpty());

    clickRow(w->groupList, rowNamed(w->groupList, QStringLiteral("ИВТ-2")));
    clickButton(w->deleteButton);
    expectBox(QStringLiteral("Вы уверены, что хотите удалить группу  ИВТ-2?"), Msg::YesNo, QStringLiteral("Удаление"));
    EXPECT_TRUE(row("groups", id).isEmpty());
    EXPECT_EQ(w->groupList->rows(), 3);
    EXPECT_EQ(w->groupList->row(), 2) << "the last row becomes current";
}

TEST_F(WindowKit, DeleteAnsweredNoKeepsTheRecord)
{
    const qint64 id = group(QStringLiteral("ИВТ-1"));
    GroupsWindow *w = openGroupsWindow();
    clickRow(w->groupList, 1);
    msgs.answer(Msg::No);
    clickButton(w->deleteButton);
    EXPECT_FALSE(row("groups", id).isEmpty());
    EXPECT_EQ(w->groupList->rows(), 2);
}

TEST_F(WindowKit, ChangeAndDeleteOnAnEmptyList)
{
    GroupsWindow *w = openGroupsWindow();
    typeInto(w->nameBox, QStringLiteral("ИВТ-1"));
    clickButton(w->renameButton);
    EXPECT_TRUE(msgs.shown().isEmpty()) << "a change on an empty list does nothing";
    EXPECT_TRUE(names("groups", "gruppa").isEmpty());
    clickButton(w->deleteButton);
    expectBox(kEmptyList, Msg::Exclamation, kWarning);
}

TEST_F(WindowKit, DeletingTheOnlyRecordThenDeletingAgain)
{
    group(QStringLiteral("ИВТ-1"));
    GroupsWindow *w = openGroupsWindow();
    clickRow(w->groupList, 1);
    clickButton(w->deleteButton);
    EXPECT_EQ(w->groupList->rows(), 1);
    EXPECT_TRUE(names("groups", "gruppa").isEmpty());
    msgs.clear();
    clickButton(w->deleteButton);
    ASSERT_EQ(msgs.shown().size(), 1);
    expectBox(kEmptyList, Msg::Exclamation, kWarning);
}

// ---- catalogue editor: input refused, nothing written -----------------------

TEST_F(WindowKit, AddingAGroupIsRefusedWithTheWindowsMessage)
{
    group(QStringLiteral("ИВТ-1"));
    const QString nameChars = QStringLiteral("Недопустимо использование в названии группы символов ") + kNineChars;
    const QString duplicate = QStringLiteral("Такая группа уже есть, совпадение недопустимо!");
    const QList<QPair<QString, QPair<QString, QString>>> cases = {
        {QString(), {QStringLiteral("Необходимо ввести название группы!"), kWarning}},
        {QStringLiteral("   "), {QStringLiteral("Необходимо ввести название группы!"), kWarning}},
        {QStringLiteral("А/Б"), {nameChars, kWarning}},
        {QStringLiteral("А\\Б"), {nameChars, kWarning}},
        {QStringLiteral("А\"Б"), {nameChars, kWarning}},
        {QStringLiteral("А*"), {nameChars, kWarning}},
        {QStringLiteral("А_Б"), {QStringLiteral("Недопустимо использование символа '_' в названии группы."), kWarning}},
        {QStringLiteral("ИВТ-1"), {duplicate, kInputError}},
        // The database compares names without regard to letter case, Cyrillic too.
        {QStringLiteral("ивт-1"), {duplicate, kInputError}},
    };
    GroupsWindow *w = openGroupsWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first.toStdString());
        msgs.clear();
        typeInto(w->nameBox, c.first);
        clickButton(w->addButton);
        ASSERT_EQ(msgs.shown().size(), 1);
        expectBox(c.second.first, Msg::Exclamation, c.second.second);
        EXPECT_EQ(w->nameBox->text(), c.first) << "the box keeps its text";
        EXPECT_EQ(names("groups", "gruppa"), QStringList{QStringLiteral("ИВТ-1")});
    }
}

TEST_F(WindowKit, RenamingToTheSameNameIsADuplicateButAnUnderscoreIsAccepted)
{
    const qint64 id = group(QStringLiteral("ИВТ-1"));
    GroupsWindow *w = openGroupsWindow();
    doubleClickRow(w->groupList, 1);
    clickButton(w->renameButton);
    expectBox(QStringLiteral("Такая группа уже есть, совпадение недопустимо!"), Msg::Exclamation, kInputError);
    EXPECT_EQ(w->nameBox->text(), QStringLiteral("ИВТ-1"));

    msgs.clear();
    typeInto(w->nameBox, QStringLiteral("ИВТ_1"));
    clickButton(w->renameButton);
    EXPECT_TRUE(msgs.shown().isEmpty());
    EXPECT_EQ(row("groups", id).value(1).toString(), QStringLiteral("ИВТ_1"));
}

// ---- catalogue editor: the record meant -------------------------------------

TEST_F(WindowKit, ChangeActsOnTheLoadedRecordAfterTheSelectionMoved)
{
    const qint64 alpha = group(QStringLiteral("Альфа"));
    const qint64 beta = group(QStringLiteral("Бета"));
    const qint64 gamma = group(QStringLiteral("Гамма"));
    GroupsWindow *w = openGroupsWindow();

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
    expectBox(QStringLiteral("Вы уверены, что хотите удалить группу  Гамма?"), Msg::YesNo, QStringLiteral("Удаление"));
    EXPECT_TRUE(row("groups", gamma).isEmpty());
    EXPECT_EQ(names("groups", "gruppa"),
              QStringList({QStringLiteral("Альфа"), QStringLiteral("Бета"), QStringLiteral("Дельта")}));
    EXPECT_EQ(namesIn(w->groupList), names("groups", "gruppa"));
}

TEST_F(WindowKit, ARefusedDeleteShowsTheRefusalAndTheRowStays)
{
    const qint64 id = group(QStringLiteral("ИВТ-1"));
    insert(QStringLiteral("students"), {{QStringLiteral("fio"), QStringLiteral("Иванов И.И.")},
                                        {QStringLiteral("shifr"), QStringLiteral("001")},
                                        {QStringLiteral("gruppa"), id}});
    GroupsWindow *w = openGroupsWindow();
    doubleClickRow(w->groupList, 1);
    clickButton(w->deleteButton);
    expectBox(QStringLiteral("Невозможно удаление этой группы - есть связанные с ней записи!"), Msg::Critical,
              QStringLiteral("Ошибка удаления"));
    EXPECT_FALSE(row("groups", id).isEmpty());
    EXPECT_EQ(w->groupList->rows(), 2);
    EXPECT_TRUE(w->nameBox->text().isEmpty()) << "the boxes are emptied before the delete is tried";
}

TEST_F(WindowKit, NoGroupIdAbove32767IsCreated)
{
    struct Case
    {
        qint64 lastId;
        bool added;
    };
    for (const Case c : {Case{32766, true}, Case{32767, false}}) {
        SCOPED_TRACE(c.lastId);
        exec(QStringLiteral("DELETE FROM groups"));
        exec(QStringLiteral("INSERT INTO groups (id, gruppa) VALUES (%1, 'Старая')").arg(c.lastId));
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
            EXPECT_EQ(w->nameBox->text(), QStringLiteral("Новая"));
            EXPECT_EQ(w->groupList->rows(), 2);
        }
    }
}

// ---- quick find -------------------------------------------------------------

TEST_F(WindowKit, FindComparesExactly)
{
    group(QStringLiteral("АБ-1"));
    group(QStringLiteral("ИВТ-1"));
    group(QStringLiteral("ЯЯ-9"));
    GroupsWindow *w = openGroupsWindow();
    struct Case
    {
        QString typed;
        bool found;
    };
    for (const Case &c : {Case{QStringLiteral("ИВТ-1"), true}, Case{QStringLiteral("ивт-1"), false},
                          Case{QStringLiteral("ИВТ-1 "), false}, Case{QStringLiteral(" ИВТ-1"), false},
                          Case{QStringLiteral("ИВТ"), false}}) {
        SCOPED_TRACE(c.typed.toStdString());
        msgs.clear();
        w->groupList->setRow(3);
        w->rowMarker->hide();
        typeInto(w->nameBox, c.typed);
        clickButton(w->findButton);
        if (c.found) {
            EXPECT_TRUE(msgs.shown().isEmpty());
            EXPECT_EQ(w->groupList->row(), 2);
            EXPECT_EQ(w->rowMarker->topTwips(), twips(w->groupList->y()) + w->groupList->cellTopTwips() + 10);
        } else {
            expectBox(QStringLiteral("Группа не найдена!"), Msg::Information, QStringLiteral("Результат поиска"));
            EXPECT_EQ(w->groupList->row(), 3);
        }
    }
}

TEST_F(WindowKit, FindWithoutTextOrOnAnEmptyList)
{
    GroupsWindow *w = openGroupsWindow();
    typeInto(w->nameBox, QStringLiteral("ИВТ-1"));
    clickButton(w->findButton);
    EXPECT_TRUE(msgs.shown().isEmpty()) << "a find over an empty list ends silently";
    typeInto(w->nameBox, QString());
    clickButton(w->findButton);
    expectBox(QStringLiteral("Введите текст для поиска группы!"), Msg::Exclamation, kError);
}

// ---- criteria search and operator buttons -----------------------------------

TEST_F(WindowKit, OperatorButtonsLayOutUnderTheirButtonAndCopyTheSign)
{
    DisciplinesWindow *w = openDisciplinesWindow();
    QPushButton *signButton = w->questionCountSignButton;
    EXPECT_EQ(signButton->text(), QStringLiteral("="));
    const QStringList captions = {QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<"), QStringLiteral("<>")};
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(w->operatorButtons->choiceButton(k)->isHidden());

    clickButton(signButton);
    for (int k = 0; k < 4; ++k) {
        QPushButton *choice = w->operatorButtons->choiceButton(k);
        EXPECT_TRUE(choice->isVisible());
        EXPECT_EQ(choice->text(), captions[k]);
        EXPECT_EQ(choice->geometry(),
                  QRect(px(twips(signButton->x()) + 300 * k), px(twips(signButton->y()) + 295), px(295), px(285)));
    }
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
    qint64 pickedGroupId = pm;
    RecordSet data(db);
    CriteriaSearch criteria({.data = &data,
                             .base = {QStringLiteral("SELECT students.id, students.fio, groups.gruppa FROM students "
                                                     "INNER JOIN groups ON groups.id = students.gruppa"),
                                      {}},
                             .criteria = {CriteriaSearch::Criterion::text(nameBox, QStringLiteral("students.fio")),
                                          CriteriaSearch::Criterion::textOrPicked(
                                              groupBox, QStringLiteral("groups.gruppa"),
                                              QStringLiteral("students.gruppa"), [&] { return pickedGroupId; })},
                             .findButton = searchButton});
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
    EXPECT_EQ(found(), QStringList{QStringLiteral("Сидоров С.С.")});
    groupBox->setText(QStringLiteral("ивт*"));
    clickButton(searchButton);
    EXPECT_EQ(found(), QStringList({QStringLiteral("Иванов И.И."), QStringLiteral("Петров П.П.")}));
    nameBox->setText(QStringLiteral("Пет*"));
    clickButton(searchButton);
    EXPECT_EQ(found(), QStringList{QStringLiteral("Петров П.П.")});
    EXPECT_TRUE(msgs.shown().isEmpty());
}

// ---- row marker -------------------------------------------------------------

TEST_F(WindowKit, TheRowMarkerFollowsTheCurrentRowAndHidesOnScroll)
{
    for (int i = 0; i < 40; ++i)
        group(QStringLiteral("Г-%1").arg(i, 2, 10, QLatin1Char('0')));
    GroupsWindow *w = openGroupsWindow();
    const auto expected = [w] { return twips(w->groupList->y()) + w->groupList->cellTopTwips() + 10; };
    EXPECT_EQ(w->rowMarker->topTwips(), RowMarker::HiddenTop);
    EXPECT_EQ(w->rowMarker->label()->objectName(), QStringLiteral("rowMarkerLabel"));

    clickRow(w->groupList, 3);
    EXPECT_EQ(w->groupList->row(), 3);
    EXPECT_EQ(w->rowMarker->topTwips(), expected());
    EXPECT_EQ(w->rowMarker->label()->y(), px(expected()));
    EXPECT_GT(w->rowMarker->topTwips(), twips(w->groupList->y()));

    QTest::keyClick(w->groupList, Qt::Key_Down); // RowColChange
    EXPECT_EQ(w->groupList->row(), 4);
    EXPECT_EQ(w->rowMarker->topTwips(), expected());

    w->groupList->verticalScrollBar()->setValue(10);
    EXPECT_EQ(w->rowMarker->topTwips(), RowMarker::HiddenTop);
    EXPECT_LE(w->rowMarker->label()->geometry().bottom(), 0) << "out of sight above the window";

    clickRow(w->groupList, 20);
    EXPECT_EQ(w->rowMarker->topTwips(), expected());
}

TEST_F(WindowKit, AClickOnAnEmptyListMovesTheMarkerOnlyWhereTheWindowSaysSo)
{
    GroupsWindow *g = openGroupsWindow();
    DisciplinesWindow *d = openDisciplinesWindow();
    StudentsWindow *s = openStudentsWindow();
    QTest::mouseClick(g->groupList->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(d->disciplineList->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(s->studentList->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_NE(g->rowMarker->topTwips(), RowMarker::HiddenTop);
    EXPECT_NE(d->rowMarker->topTwips(), RowMarker::HiddenTop);
    EXPECT_EQ(s->rowMarker->topTwips(), RowMarker::HiddenTop);
}

// ---- pick list --------------------------------------------------------------

TEST_F(WindowKit, APickListTakesTheListsPlaceAndHandsOverTheRow)
{
    group(QStringLiteral("АБ-1"));
    const qint64 id = group(QStringLiteral("ИВТ-1"));
    StudentsWindow *w = openStudentsWindow();
    w->rowMarker->mark();
    const QList<QPushButton *> actions = {w->addButton, w->changeButton, w->deleteButton};

    clickButton(w->pickGroupButton);
    EXPECT_TRUE(w->groupList->isVisible());
    EXPECT_FALSE(w->studentList->isVisible());
    EXPECT_EQ(w->rowMarker->topTwips(), RowMarker::HiddenTop);
    for (const QPushButton *b : actions)
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(w->helpButton->isEnabled()) << "help stays enabled";

    doubleClickRow(w->groupList, rowNamed(w->groupList, QStringLiteral("ИВТ-1")));
    EXPECT_TRUE(msgs.shown().isEmpty());
    EXPECT_EQ(w->groupBox->text(), QStringLiteral("ИВТ-1"));
    EXPECT_EQ(w->groupId(), id);
    EXPECT_FALSE(w->groupList->isVisible());
    EXPECT_TRUE(w->studentList->isVisible());
    for (const QPushButton *b : actions)
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();

    // The picked id is what the add stores.
    typeInto(w->nameBox, QStringLiteral("Петров П.П."));
    typeInto(w->recordBookBox, QStringLiteral("0042"));
    clickButton(w->addButton);
    EXPECT_TRUE(msgs.shown().isEmpty());
    ASSERT_EQ(w->studentList->rows(), 2);
    EXPECT_EQ(row("students", rowId(w->studentList, 1)),
              QVariantList({rowId(w->studentList, 1), QStringLiteral("Петров П.П."), QStringLiteral("0042"), id, 0}));
}

TEST_F(WindowKit, AnEmptyPickListWarnsAndCloses)
{
    StudentsWindow *w = openStudentsWindow();
    clickButton(w->pickGroupButton);
    ASSERT_TRUE(w->groupPicker->isOpen());
    QTest::mouseDClick(w->groupList->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    expectBox(kEmptyList, Msg::Exclamation, kWarning);
    EXPECT_FALSE(w->groupPicker->isOpen());
    EXPECT_TRUE(w->studentList->isVisible());
    EXPECT_TRUE(w->addButton->isEnabled());
    EXPECT_EQ(w->groupId(), 0);

    msgs.clear();
    typeInto(w->nameBox, QStringLiteral("Петров П.П."));
    typeInto(w->recordBookBox, QStringLiteral("0042"));
    clickButton(w->addButton);
    expectBox(QStringLiteral("Не могу найти группу"), Msg::Exclamation, QStringLiteral("Ошибка связи таблиц"));
}

// ---- hint line --------------------------------------------------------------

TEST_F(WindowKit, HintsFollowEveryMoveWhileTheSettingIsOn)
{
    GroupsWindow *w = openGroupsWindow();
    EXPECT_TRUE(w->hintLabel->text().isEmpty());

    moveOver(w->addButton);
    EXPECT_EQ(w->hintLabel->text(), w->hints->hint(w->addButton));
    moveOver(w->groupList->viewport());
    EXPECT_EQ(w->hintLabel->text(), QStringLiteral("Выберите строку и сделайте двойной щелчок"));
    moveOver(w->nameBox); // a box has no hint: the line keeps its text
    EXPECT_EQ(w->hintLabel->text(), QStringLiteral("Выберите строку и сделайте двойной щелчок"));
    moveOver(w->addButton);
    moveOver(w->addButton);
    EXPECT_EQ(w->hintLabel->text(), w->hints->hint(w->addButton)) << "shown on every move";
    moveOver(w, QPoint(2, 2)); // the bare window, whose own hint is empty
    EXPECT_TRUE(w->hintLabel->text().isEmpty());

    hintsOn = false;
    moveOver(w->deleteButton);
    EXPECT_TRUE(w->hintLabel->text().isEmpty());
    hintsOn = true; // as the service window would switch it
    moveOver(w->deleteButton);
    EXPECT_EQ(w->hintLabel->text(), w->hints->hint(w->deleteButton));
}

TEST_F(WindowKit, AComparisonButtonShowsItsOwnHint)
{
    DisciplinesWindow *w = openDisciplinesWindow();
    moveOver(w->questionCountSignButton);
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
    const QByteArray previous = qgetenv("EXAM_HELP_VIEWER");
    qputenv("EXAM_HELP_VIEWER", viewer.toUtf8());

    StudentsWindow *w = openStudentsWindow();
    clickButton(w->helpButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(args); }, 10000));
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
    FormInstance<GroupsWindow> instance;
    const auto hints = [this] { return hintsOn; };
    GroupsWindow *w = instance.get(db, hints);
    w->showModeless();
    doubleClickRow(w->groupList, 1);
    ASSERT_EQ(w->nameBox->text(), QStringLiteral("ИВТ-1"));
    EXPECT_EQ(instance.get(db, hints), w) << "one instance while it is open";
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(instance.existing(), nullptr);

    GroupsWindow *again = instance.get(db, hints);
    again->showModeless();
    EXPECT_TRUE(again->nameBox->text().isEmpty());
    EXPECT_EQ(again->editor->loadedId(), 0);
    again->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
