/*
 * Drives a modal groups window through its buttons, grid and name box against the database that
 * CatalogueWindowTest provides, and checks three things after each action: which message boxes
 * were shown, what the groups table holds and which grid row is current. Each test seeds groups
 * and students with the base fixture's helpers, calls open() to show the window, then acts only
 * through the GUI drivers. The table-driven cases all run against one window in order. Each case
 * therefore starts from the groups the previous case left behind.
 */
#include "server/catalogue/groupswindow.h"
#include "server/catalogue/studentswindow.h"
#include "server/ui/catalogueeditor.h"
#include "server/ui/rowmarker.h"
#include "platform/gui/flexgrid.h"
#include "tests/server/catalogue/windowtest.h"
#include "tests/support/guidrivers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace {

// Titles and texts that several expected boxes share; boxes are compared whole, so a change of
// wording in the window must be repeated here.
const QString kWarning = QStringLiteral("Предупреждение");
const QString kInputError = QStringLiteral("Ошибка ввода");
const QString kEmptyList = QStringLiteral("База данных пустая или не выбрана опция списка!");

class GroupsWindowTest : public CatalogueWindowTest
{
protected:
    // The window is destroyed before the base teardown runs, so it never outlives the context it
    // was built on.
    void TearDown() override
    {
        window.reset();
        CatalogueWindowTest::TearDown();
    }
    // Builds a fresh window on the fixture's context and shows it modally; the fixture keeps
    // ownership, so the returned pointer stays valid until TearDown or the next open().
    GroupsWindow *open()
    {
        window = std::make_unique<GroupsWindow>(context);
        window->showModal();
        return window.get();
    }

    std::unique_ptr<GroupsWindow> window;
};

// The cases share one window and one database and run in the listed order: each case's groupsAfter
// is the state the next case starts from, so inserting or moving a case changes what every later
// case must expect.
TEST_F(GroupsWindowTest, AddRenameAndDeleteRefuseInTheirOrderAndKeepTheRows)
{
    const qint64 ivt = group(QStringLiteral("ИВТ-1"));
    student(QStringLiteral("Иванов И.И."), QStringLiteral("001"), ivt);
    group(QStringLiteral("ПМ-2"));
    GroupsWindow *w = open();

    enum Op { Add, Rename, Delete };
    struct Case
    {
        Op op;
        QString row;   // the row double-clicked (rename) or clicked (delete)
        QString typed; // the box, for add and rename
        QList<ExpectedBox> boxes;
        QStringList groupsAfter;
        // What the scripted message service answers to the delete question; Yes is the default,
        // and only a No is scripted explicitly before the click.
        int answer = Msg::Yes;
    };
    const QString nameChars =
        QStringLiteral("Недопустимо использование в названии группы символов ") + QStringLiteral("/\\?:<>|\"*");
    const ExpectedBox required{QStringLiteral("Необходимо ввести название группы!"), Msg::Exclamation, kWarning};
    const ExpectedBox badChars{nameChars, Msg::Exclamation, kWarning};
    const ExpectedBox duplicate{QStringLiteral("Такая группа уже есть, совпадение недопустимо!"), Msg::Exclamation,
                                kInputError};
    // Builds the confirmation expected for deleting the named group, with the name placed inside
    // the fixed text.
    const auto question = [](const QString &name) {
        return ExpectedBox{QStringLiteral("Вы уверены, что хотите удалить группу  ") + name + QStringLiteral("?"),
                           Msg::YesNo, QStringLiteral("Удаление")};
    };
    const QStringList seeded = {QStringLiteral("ИВТ-1"), QStringLiteral("ПМ-2")};
    // A name with an apostrophe and a percent sign; it must be stored as typed, and the later add
    // of the same text without the percent must not count as a duplicate of it.
    const QString quoted = QStringLiteral("О'Нил 50%");
    const QStringList withQuoted = {QStringLiteral("ИВТ-1"), quoted, QStringLiteral("ПМ-2")};
    const QStringList renamed = {QStringLiteral("ИВТ-1"), quoted, QStringLiteral("ПМ_2")};
    // Every refused add leaves seeded unchanged; only the accepted adds, the rename to ПМ_2 and
    // the last, confirmed delete change the list.
    const QList<Case> cases = {
        {Add, {}, QString(), {required}, seeded},
        {Add, {}, QStringLiteral("   "), {required}, seeded},
        {Add, {}, QStringLiteral("А/Б"), {badChars}, seeded},
        {Add, {}, QStringLiteral("А\\Б"), {badChars}, seeded},
        {Add, {}, QStringLiteral("А\"Б"), {badChars}, seeded},
        {Add, {}, QStringLiteral("А*"), {badChars}, seeded},
        // A forbidden character goes before the underscore.
        {Add, {}, QStringLiteral("А_Б?"), {badChars}, seeded},
        {Add, {}, QStringLiteral("А_Б"),
         {{QStringLiteral("Недопустимо использование символа '_' в названии группы."), Msg::Exclamation, kWarning}},
         seeded},
        {Add, {}, QStringLiteral("ИВТ-1"), {duplicate}, seeded},
        // The database compares names without regard to letter case, Cyrillic too.
        {Add, {}, QStringLiteral("ивт-1"), {duplicate}, seeded},
        {Add, {}, quoted, {}, withQuoted},
        // "%" matches only itself.
        {Add, {}, QStringLiteral("О'Нил 50"), {}, withQuoted + QStringList{QStringLiteral("О'Нил 50")}},
        {Delete, QStringLiteral("О'Нил 50"), {}, {question(QStringLiteral("О'Нил 50"))}, withQuoted},
        {Rename, QStringLiteral("ПМ-2"), QStringLiteral("ПМ-2"), {duplicate}, withQuoted},
        {Rename, QStringLiteral("ПМ-2"), QStringLiteral(" "), {required}, withQuoted},
        {Rename, QStringLiteral("ПМ-2"), QStringLiteral("ПМ:2"), {badChars}, withQuoted},
        {Rename, QStringLiteral("ПМ-2"), QStringLiteral("ИВТ-1"), {duplicate}, withQuoted},
        // The underscore is refused only for a new group.
        {Rename, QStringLiteral("ПМ-2"), QStringLiteral("ПМ_2"), {}, renamed},
        // A group that still has students stays.
        {Delete, QStringLiteral("ИВТ-1"), {},
         {question(QStringLiteral("ИВТ-1")),
          {QStringLiteral("Невозможно удаление этой группы - есть связанные с ней записи!"), Msg::Critical,
           QStringLiteral("Ошибка удаления")}},
         renamed},
        {Delete, QStringLiteral("ПМ_2"), {}, {question(QStringLiteral("ПМ_2"))}, renamed, Msg::No},
        {Delete, QStringLiteral("ПМ_2"), {}, {question(QStringLiteral("ПМ_2"))},
         {QStringLiteral("ИВТ-1"), quoted}},
    };
    for (const Case &c : cases) {
        // The trace label joins the op's enum value with the row and the typed text, e.g.
        // "1|ПМ-2|ПМ:2" for the rename to a name with a colon.
        SCOPED_TRACE((QString::number(c.op) + QLatin1Char('|') + c.row + QLatin1Char('|') + c.typed).toStdString());
        // Clears the recorded boxes so that expectBoxes sees only this case's; the No answer is
        // scripted just for the case that needs it.
        msgs.clear();
        if (c.answer == Msg::No)
            msgs.answer(Msg::No);
        if (c.op != Add) {
            // Row 0 holds the header, so the named group must be on a data row for the case to
            // continue.
            const int r = rowNamed(w->groupList, c.row);
            ASSERT_GT(r, 0);
            // Rename loads the row with a double-click, while delete only selects it with a single
            // click.
            c.op == Rename ? doubleClickRow(w->groupList, r) : clickRow(w->groupList, r);
        }
        // Delete types nothing, so the box keeps whatever the previous case left in it.
        if (c.op != Delete)
            typeInto(w->nameBox, c.typed);
        clickButton(c.op == Add ? w->addButton : c.op == Rename ? w->renameButton : w->deleteButton);

        expectBoxes(c.boxes);
        // If expectBoxes recorded a fatal failure, the later cases stop, because the state they
        // expect would no longer follow.
        if (HasFatalFailure())
            return;
        // The table and the grid are both compared after sorting, so these checks ignore order;
        // the grid's order is tested in TheListFollowsTheRussianAlphabet.
        QStringList expected = c.groupsAfter;
        expected.sort();
        EXPECT_EQ(names("groups", "gruppa"), expected);
        QStringList shown = listed(w->groupList);
        shown.sort();
        EXPECT_EQ(shown, expected) << "the list shows the table";
        // A case counts as refused when its last box is not the delete question and it is not a
        // delete; the refused delete of ИВТ-1 ends on a critical box but is still excluded, since
        // delete never types into the box.
        const bool refused = !c.boxes.isEmpty() && c.boxes.last().style != Msg::YesNo && c.op != Delete;
        if (refused) {
            EXPECT_EQ(w->nameBox->text(), c.typed) << "the box keeps its text";
        } else if (c.answer == Msg::Yes) {
            EXPECT_TRUE(w->nameBox->text().isEmpty()) << "the box is emptied before the record is touched";
        }
    }
}

// The expected order ignores letter case and ranks Ё with Е, so е-1, Ё-2, Е-9 and ёж-3 are ordered
// by what follows their first letter.
TEST_F(GroupsWindowTest, TheListFollowsTheRussianAlphabet)
{
    for (const char *name : {"Я-1", "ёж-3", "Ж-1", "бв-2", "Е-9", "Ё-2", "АБ-1", "е-1", "Эк-5"})
        group(QString::fromUtf8(name));
    GroupsWindow *w = open();
    const QStringList expected = {QStringLiteral("АБ-1"), QStringLiteral("бв-2"), QStringLiteral("е-1"),
                                  QStringLiteral("Ё-2"),  QStringLiteral("Е-9"),  QStringLiteral("ёж-3"),
                                  QStringLiteral("Ж-1"),  QStringLiteral("Эк-5"), QStringLiteral("Я-1")};
    EXPECT_EQ(listed(w->groupList), expected);

    // A new group takes its place in the order; the current row is the last.
    typeInto(w->nameBox, QStringLiteral("Ёлка"));
    clickButton(w->addButton);
    EXPECT_TRUE(msgs.shown().isEmpty());
    // With Ё ranked as Е, Ёлка comes after ёж-3 (ж before л) and before Ж-1, which puts it at row
    // 7 below the header.
    EXPECT_EQ(w->groupList->textMatrix(7, 1), QStringLiteral("Ёлка"));
    // rows() counts the header, so rows() - 1 is the last data row; that row becomes current even
    // though the new group sits elsewhere.
    EXPECT_EQ(w->groupList->row(), w->groupList->rows() - 1);
}

TEST_F(GroupsWindowTest, AddRenameAndDeleteMoveTheCurrentRow)
{
    group(QStringLiteral("Б-11"));
    GroupsWindow *w = open();

    typeInto(w->nameBox, QStringLiteral("ИВТ-1"));
    clickButton(w->addButton);
    EXPECT_TRUE(msgs.shown().isEmpty());
    // The count includes the header: one seeded group plus one added group gives 3.
    EXPECT_EQ(w->groupList->rows(), 3);
    EXPECT_EQ(w->groupList->row(), 2) << "the last row becomes current";

    // A name that sorts first: the current row is still the last one.
    typeInto(w->nameBox, QStringLiteral("А-01"));
    clickButton(w->addButton);
    EXPECT_EQ(w->groupList->textMatrix(1, 1), QStringLiteral("А-01"));
    // А-01 is placed at row 1, but the current row is 3, the last of the now four rows.
    EXPECT_EQ(w->groupList->row(), 3);

    const int r = rowNamed(w->groupList, QStringLiteral("ИВТ-1"));
    // The record id lets the rename and the delete be checked in the table directly, whatever row
    // the group later occupies.
    const qint64 id = rowId(w->groupList, r);
    doubleClickRow(w->groupList, r);
    EXPECT_EQ(w->nameBox->text(), QStringLiteral("ИВТ-1"));
    // A double-click copies the name into the box and moves focus to it.
    EXPECT_EQ(w->focusWidget(), w->nameBox);
    typeInto(w->nameBox, QStringLiteral("ИВТ-2"));
    clickButton(w->renameButton);
    EXPECT_TRUE(msgs.shown().isEmpty());
    EXPECT_EQ(row("groups", id).value(1).toString(), QStringLiteral("ИВТ-2"));
    // r is 3 here (А-01, Б-11, ИВТ-1), which is also the last row; ИВТ-2 stays in the same place.
    EXPECT_EQ(w->groupList->row(), r) << "the same row position is current again";

    clickRow(w->groupList, rowNamed(w->groupList, QStringLiteral("ИВТ-2")));
    clickButton(w->deleteButton);
    EXPECT_TRUE(row("groups", id).isEmpty());
    // Two groups remain plus the header, and the current row is again the last one, row 2.
    EXPECT_EQ(w->groupList->rows(), 3);
    EXPECT_EQ(w->groupList->row(), 2) << "the last row becomes current";
}

TEST_F(GroupsWindowTest, AnEmptyList)
{
    GroupsWindow *w = open();
    typeInto(w->nameBox, QStringLiteral("ИВТ-1"));
    // On an empty list, rename and find show no box and store nothing.
    clickButton(w->renameButton);
    clickButton(w->findButton);
    EXPECT_TRUE(msgs.shown().isEmpty()) << "rename and find on an empty list do nothing";
    EXPECT_TRUE(names("groups", "gruppa").isEmpty());
    // Delete and edit-students each show exactly one empty-list warning, and edit-students must
    // not open a students window.
    for (QPushButton *b : {w->deleteButton, w->editStudentsButton}) {
        msgs.clear();
        clickButton(b);
        ASSERT_EQ(msgs.shown().size(), 1);
        expectBox({kEmptyList, Msg::Exclamation, kWarning});
    }
    EXPECT_EQ(w->studentsWindow(), nullptr);

    // Deleting the only group empties the list again.
    clickButton(w->addButton);
    clickRow(w->groupList, 1);
    clickButton(w->deleteButton);
    EXPECT_EQ(w->groupList->rows(), 1);
    msgs.clear();
    clickButton(w->deleteButton);
    expectBox({kEmptyList, Msg::Exclamation, kWarning});
}

TEST_F(GroupsWindowTest, FindComparesExactly)
{
    group(QStringLiteral("АБ-1"));
    group(QStringLiteral("ИВТ-1"));
    group(QStringLiteral("О'Нил 50%"));
    group(QStringLiteral("ЯЯ-9"));
    GroupsWindow *w = open();
    struct Case
    {
        QString typed;
        int row; // 0: not found
    };
    // Rows below the header: АБ-1 is row 1, ИВТ-1 row 2, О'Нил 50% row 3, ЯЯ-9 row 4; a different
    // letter case, added blanks, a prefix, or _ and % used as masks must all fail to match.
    for (const Case &c : {Case{QStringLiteral("ИВТ-1"), 2}, Case{QStringLiteral("О'Нил 50%"), 3},
                          Case{QStringLiteral("ивт-1"), 0}, Case{QStringLiteral("ИВТ-1 "), 0},
                          Case{QStringLiteral(" ИВТ-1"), 0}, Case{QStringLiteral("ИВТ"), 0},
                          Case{QStringLiteral("О'Нил 50_"), 0}, Case{QStringLiteral("ИВТ%"), 0}}) {
        SCOPED_TRACE(c.typed.toStdString());
        msgs.clear();
        // Each case starts on row 4 with the marker hidden, so a hit must move both, and a miss
        // must leave row 4 current.
        w->groupList->setRow(4);
        w->rowMarker->hide();
        typeInto(w->nameBox, c.typed);
        clickButton(w->findButton);
        if (c.row) {
            EXPECT_TRUE(msgs.shown().isEmpty());
            EXPECT_EQ(w->groupList->row(), c.row);
            // The marker is expected at the grid's top in layout units plus cellTop() plus 10.
            EXPECT_EQ(w->rowMarker->top(), layoutUnits(w->groupList->y()) + w->groupList->cellTop() + 10);
        } else {
            expectBox({QStringLiteral("Группа не найдена!"), Msg::Information, QStringLiteral("Результат поиска")});
            EXPECT_EQ(w->groupList->row(), 4);
        }
    }
    msgs.clear();
    // An empty search text gets its own error box, different from the not-found result.
    typeInto(w->nameBox, QString());
    clickButton(w->findButton);
    expectBox({QStringLiteral("Введите текст для поиска группы!"), Msg::Exclamation, QStringLiteral("Ошибка")});
}

TEST_F(GroupsWindowTest, EditStudentsOpensTheChosenGroupsStudents)
{
    const qint64 a = group(QStringLiteral("АБ-1"));
    // Counting 6 letters, a hyphen and 8 digits gives 15.
    const QString longName = QStringLiteral("Группа-12345678"); // 15 characters
    const qint64 b = group(longName);
    student(QStringLiteral("Иванов И.И."), QStringLiteral("001"), a);
    student(QStringLiteral("Петров П.П."), QStringLiteral("002"), b);
    GroupsWindow *w = open();

    clickRow(w->groupList, rowNamed(w->groupList, longName));
    clickButton(w->editStudentsButton);
    EXPECT_TRUE(msgs.shown().isEmpty());
    StudentsWindow *s = w->studentsWindow();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isVisible());
    // The students window blocks the whole application, not just the groups window.
    EXPECT_EQ(s->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(s->group().id, b);
    EXPECT_EQ(s->group().name, longName) << "a name of 15 characters is handed over whole";
    // The caption puts two spaces between the fixed word and the group name.
    EXPECT_EQ(s->groupCaption->text(), QStringLiteral("Группа  ") + longName);
    EXPECT_EQ(listed(s->studentList), QStringList{QStringLiteral("Петров П.П.")});

    // Closed, it is gone; the next group opens a window of its own.
    s->close();
    // Closing only schedules the window's deletion; delivering the DeferredDelete events now
    // destroys it, so studentsWindow() can be checked for null right away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w->studentsWindow(), nullptr);
    EXPECT_EQ(w->groupList->textMatrix(0, 1), QStringLiteral("Группа")) << "the list is laid out again";
    clickRow(w->groupList, rowNamed(w->groupList, QStringLiteral("АБ-1")));
    clickButton(w->editStudentsButton);
    // A second group opens a new window that is bound to that group's id and students.
    ASSERT_NE(w->studentsWindow(), nullptr);
    EXPECT_EQ(w->studentsWindow()->group().id, a);
    EXPECT_EQ(listed(w->studentsWindow()->studentList), QStringList{QStringLiteral("Иванов И.И.")});
}

} // namespace
