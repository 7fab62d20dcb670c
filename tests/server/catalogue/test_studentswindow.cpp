/*
 * Drives StudentsWindow through its controls over a scratch database, then checks both the boxes
 * it shows and the rows left in the students table. Each test seeds groups and students with the
 * CatalogueWindowTest helpers and opens the window modally for one group. It then clicks,
 * double-clicks and types through the gui drivers, while msgs records every box and gives scripted
 * answers. The main test runs a table of add, change and delete cases in sequence against one open
 * window, so each case starts from the rows the cases before it left.
 */
#include "server/catalogue/studentswindow.h"
#include "server/ui/catalogueeditor.h"
#include "server/ui/picklist.h"
#include "server/ui/rowmarker.h"
#include "platform/gui/flexgrid.h"
#include "tests/server/catalogue/windowtest.h"
#include "tests/support/guidrivers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace {

// Box titles and the empty-list text that more than one test below expects.
const QString kWarning = QStringLiteral("Предупреждение");
const QString kInputError = QStringLiteral("Ошибка ввода");
const QString kMove = QStringLiteral("Перевод");
const QString kEmptyList = QStringLiteral("База данных пустая или не выбрана опция списка!");

// Adds two seeded groups and one owned window to the catalogue fixture, so every test can open the
// window for either group.
class StudentsWindowTest : public CatalogueWindowTest
{
protected:
    void SetUp() override
    {
        CatalogueWindowTest::SetUp();
        // Both groups exist before every test; ivt and pm keep their ids for seeding students and
        // reading the gruppa column.
        ivt = group(QStringLiteral("ИВТ-1"));
        pm = group(QStringLiteral("ПМ-2"));
    }
    void TearDown() override
    {
        // The window is destroyed before the base TearDown closes the database, so it never
        // outlives the connection it was opened over.
        window.reset();
        CatalogueWindowTest::TearDown();
    }
    StudentsWindow *open(qint64 groupId, const QString &name)
    {
        // Assigning the unique_ptr destroys any window opened before, so the returned pointer
        // stays valid only until the next open or TearDown.
        window = std::make_unique<StudentsWindow>(context, StudentGroup{groupId, name});
        window->showModal();
        return window.get();
    }
    // A grade of the student, which keeps him in the database for good.
    void grade(qint64 studentId)
    {
        // Each call inserts a new discipline, session and exam, then an ocenki row that ties the
        // student to that exam.
        const qint64 d = insert(QStringLiteral("disciplines"), {{QStringLiteral("disciplina"), QStringLiteral("Физика")},
                                                                {QStringLiteral("papka"), QStringLiteral("Физика")},
                                                                {QStringLiteral("obkolvop"), 10}});
        const qint64 s = insert(QStringLiteral("sessions"), {{QStringLiteral("session"), QStringLiteral("Зима")}});
        const qint64 e = insert(QStringLiteral("ekzameny"), {{QStringLiteral("ekzamen"), QStringLiteral("Физика")},
                                                             {QStringLiteral("disciplina"), d},
                                                             {QStringLiteral("session"), s},
                                                             {QStringLiteral("kolvop"), 5},
                                                             {QStringLiteral("timetest"), 10}});
        insert(QStringLiteral("ocenki"), {{QStringLiteral("student"), studentId},
                                          {QStringLiteral("ekzamen"), e},
                                          {QStringLiteral("ocenka"), 5},
                                          {QStringLiteral("tipoc"), 2}});
    }
    // The surnames of a group's students, sorted.
    QStringList studentsOf(qint64 groupId)
    {
        QStringList out;
        // names is already sorted, so out stays sorted. Column 3 of a students row is gruppa, as
        // the full rows compared below show (id, fio, shifr, gruppa, primech). Two students with
        // the same fio both resolve through idOf to one id, so both copies count toward that row's
        // group.
        for (const QString &fio : names(QStringLiteral("students"), QStringLiteral("fio")))
            if (row(QStringLiteral("students"), idOf(fio)).value(3).toLongLong() == groupId)
                out << fio;
        return out;
    }
    qint64 idOf(const QString &fio)
    {
        QSqlQuery q(context.db);
        // COLLATE BINARY compares byte for byte whatever collation the column has, so a name
        // differing only in letter case does not match.
        q.prepare(QStringLiteral("SELECT id FROM students WHERE fio=? COLLATE BINARY"));
        q.addBindValue(fio);
        EXPECT_TRUE(q.exec());
        // Returns 0 when no student has exactly that fio.
        return q.next() ? q.value(0).toLongLong() : 0;
    }

    qint64 ivt = 0, pm = 0;
    std::unique_ptr<StudentsWindow> window;
};

// The cases share one window and one database, so each depends on the ones before. For example,
// the delete of quoted removes one of the two quoted students added just before it, and the final
// delete of blank runs only after the previous case answered No.
TEST_F(StudentsWindowTest, AddChangeAndDeleteRefuseInTheirOrderAndKeepTheRows)
{
    // Ivanov gets a grade so that deleting him is refused later on. Sidorov sits in pm only, so
    // adding or renaming to him tests uniqueness across groups.
    const qint64 ivanov = student(QStringLiteral("Иванов И.И."), QStringLiteral("001"), ivt);
    grade(ivanov);
    const qint64 petrov = student(QStringLiteral("Петров П.П."), QStringLiteral("002"), ivt);
    student(QStringLiteral("Сидоров С.С."), QStringLiteral("003"), pm);
    StudentsWindow *w = open(ivt, QStringLiteral("ИВТ-1"));

    enum Op { Add, Change, Delete };
    struct Case
    {
        Op op;
        QString row; // the row double-clicked (change) or clicked (delete)
        QString name, recordBook;
        QList<ExpectedBox> boxes;
        QStringList after; // the group's students
        // Only a case that sets No scripts an answer; in the other delete cases the expected rows
        // show the question going ahead.
        int answer = Msg::Yes;
    };
    const ExpectedBox required{QStringLiteral("Введите необходимые данные о студенте!"), Msg::Exclamation, kInputError};
    const ExpectedBox badChars{QStringLiteral("Недопустимо использование в Ф.И.О. символов /\\?:<>|\"*"),
                               Msg::Exclamation, kWarning};
    const ExpectedBox duplicate{QStringLiteral("Такие данные о студенте уже есть, совпадение недопустимо!"),
                                Msg::Exclamation, kInputError};
    const auto question = [](const QString &name) {
        return ExpectedBox{QStringLiteral("Вы уверены, что хотите удалить студента ") + name + QStringLiteral("?"),
                           Msg::YesNo, QStringLiteral("Удаление")};
    };
    // quoted holds an apostrophe, and marks holds a double quote, star, percent, underscore and
    // apostrophe; both must be stored and compared as plain text. Two adds that differ only in
    // marks' last apostrophe both succeed, because the record book differs.
    const QString quoted = QStringLiteral("О'Нил Д.");
    const QString marks = QStringLiteral("З-\"1\"*%_'");
    // The leading space must survive, since the stored row is compared with the typed text
    // exactly.
    const QString blank = QStringLiteral(" Новиков Н.Н.");
    const QStringList seeded = {QStringLiteral("Иванов И.И."), QStringLiteral("Петров П.П.")};
    // The expected group once all adds have run: the delete leaves one quoted student, and blank
    // is added.
    const QStringList added = seeded + QStringList{quoted, blank};
    // A blank record book counts as empty, and the empty check comes before the character check:
    // "Нов/иков" with no record book gets the required box, not badChars. Changing Petrov to his
    // own unchanged name and record book is refused as a duplicate of himself. Changing only his
    // record book to "002а" succeeds without changing the list of names.
    const QList<Case> cases = {
        {Add, {}, QString(), QStringLiteral("010"), {required}, seeded},
        {Add, {}, QStringLiteral("Новиков"), QStringLiteral("  "), {required}, seeded},
        {Add, {}, QStringLiteral("Нов/иков"), QString(), {required}, seeded},
        {Add, {}, QStringLiteral("Нов/иков"), QStringLiteral("010"), {badChars}, seeded},
        {Add, {}, QStringLiteral("Нов*"), QStringLiteral("010"), {badChars}, seeded},
        // The pair is unique over every group, letter case aside.
        {Add, {}, QStringLiteral("Сидоров С.С."), QStringLiteral("003"), {duplicate}, seeded},
        {Add, {}, QStringLiteral("сидоров с.с."), QStringLiteral("003"), {duplicate}, seeded},
        // A record-book number may hold any character.
        {Add, {}, quoted, marks, {}, seeded + QStringList{quoted}},
        {Add, {}, quoted, QStringLiteral("З-\"1\"*%_"), {}, seeded + QStringList{quoted, quoted}},
        {Delete, quoted, {}, {}, {question(quoted)}, seeded + QStringList{quoted}},
        {Add, {}, blank, QStringLiteral("011"), {}, added},
        {Change, QStringLiteral("Петров П.П."), QStringLiteral("Петров П.П."), QStringLiteral("002"), {duplicate},
         added},
        {Change, QStringLiteral("Петров П.П."), QStringLiteral("Петров П.П."), QString(), {required}, added},
        {Change, QStringLiteral("Петров П.П."), QStringLiteral("Петров|П"), QStringLiteral("002"), {badChars}, added},
        {Change, QStringLiteral("Петров П.П."), QStringLiteral("Сидоров С.С."), QStringLiteral("003"), {duplicate},
         added},
        {Change, QStringLiteral("Петров П.П."), QStringLiteral("Петров П.П."), QStringLiteral("002а"), {}, added},
        // A student with grades stays.
        {Delete, QStringLiteral("Иванов И.И."), {}, {},
         {question(QStringLiteral("Иванов И.И.")),
          {QStringLiteral("Невозможно удаление этого студента - есть связанные с ним записи!"), Msg::Critical,
           QStringLiteral("Ошибка удаления")}},
         added},
        {Delete, blank, {}, {}, {question(blank)}, added, Msg::No},
        {Delete, blank, {}, {}, {question(blank)}, seeded + QStringList{quoted}},
    };
    for (const Case &c : cases) {
        // Labels every failure with the case's op number and its texts, since all cases run inside
        // one test.
        SCOPED_TRACE((QString::number(c.op) + QLatin1Char('|') + c.row + QLatin1Char('|') + c.name + QLatin1Char('|')
                      + c.recordBook)
                         .toStdString());
        msgs.clear();
        if (c.answer == Msg::No)
            msgs.answer(Msg::No);
        if (c.op != Add) {
            // Row 0 is the heading, so a found student is at row 1 or later, and a result of 0 or
            // less fails the case.
            const int r = rowNamed(w->studentList, c.row);
            ASSERT_GT(r, 0);
            // Change picks the row by double-click and delete by a single click.
            c.op == Change ? doubleClickRow(w->studentList, r) : clickRow(w->studentList, r);
        }
        // Delete types nothing, so the boxes keep whatever the previous case left in them.
        if (c.op != Delete) {
            typeInto(w->nameBox, c.name);
            typeInto(w->recordBookBox, c.recordBook);
        }
        clickButton(c.op == Add ? w->addButton : c.op == Change ? w->changeButton : w->deleteButton);

        expectBoxes(c.boxes);
        // expectBoxes asserts the box count, and a fatal failure there stops the loop rather than
        // running later cases on an unknown state.
        if (HasFatalFailure())
            return;
        QStringList expected = c.after;
        expected.sort();
        EXPECT_EQ(studentsOf(ivt), expected);
        // Sidorov in pm must stay untouched by every case, including the refused duplicates of his
        // name.
        EXPECT_EQ(studentsOf(pm), QStringList{QStringLiteral("Сидоров С.С.")});
        QStringList shown = listed(w->studentList);
        shown.sort();
        EXPECT_EQ(shown, expected) << "the list shows the group";
        // On add or change, any box means the input was refused, and the typed texts must stay. A
        // delete's boxes are its question and any refusal, so its texts are not compared. After an
        // answer of No the boxes are not checked at all.
        const bool refused = !c.boxes.isEmpty() && c.op != Delete;
        if (refused) {
            EXPECT_EQ(w->nameBox->text(), c.name) << "the boxes keep their texts";
            EXPECT_EQ(w->recordBookBox->text(), c.recordBook);
        } else if (c.answer == Msg::Yes) {
            EXPECT_TRUE(w->nameBox->text().isEmpty());
            EXPECT_TRUE(w->recordBookBox->text().isEmpty());
        }
        // A successful add is appended as the last row and becomes current. Its stored row must
        // equal the typed texts, with gruppa ivt and primech 0.
        if (c.op == Add && c.boxes.isEmpty()) {
            const int last = w->studentList->rows() - 1;
            EXPECT_EQ(w->studentList->row(), last) << "the new student is the current row";
            EXPECT_EQ(w->studentList->textMatrix(last, 1), c.name);
            EXPECT_EQ(row("students", rowId(w->studentList, last)),
                      QVariantList({rowId(w->studentList, last), c.name, c.recordBook, ivt, 0}))
                << "stored exactly as typed";
        }
    }
    // After the changes Petrov keeps his id, and only shifr differs from the seeded row.
    EXPECT_EQ(row("students", petrov),
              QVariantList({petrov, QStringLiteral("Петров П.П."), QStringLiteral("002а"), ivt, 0}));
}

// Find matches exactly: letter case, a trailing space and a star all make it miss. A record book
// missing its last character misses too, as does a student of another group.
TEST_F(StudentsWindowTest, FindComparesExactlyWithinTheGroup)
{
    student(QStringLiteral("Иванов И.И."), QStringLiteral("001"), ivt);
    student(QStringLiteral("Петров П.П."), QStringLiteral("З-\"1\"*%_'"), ivt);
    student(QStringLiteral("Сидоров С.С."), QStringLiteral("003"), ivt);
    student(QStringLiteral("Кузнецов К.К."), QStringLiteral("004"), pm);
    StudentsWindow *w = open(ivt, QStringLiteral("ИВТ-1"));
    struct Case
    {
        QString name, recordBook;
        QString found; // empty: not found
    };
    const QString petrov = QStringLiteral("Петров П.П.");
    const QList<Case> cases = {
        {petrov, {}, petrov},
        {QStringLiteral("петров п.п."), {}, {}},
        {petrov + QLatin1Char(' '), {}, {}},
        {QStringLiteral("Петров*"), {}, {}},
        {{}, QStringLiteral("З-\"1\"*%_'"), petrov},
        {{}, QStringLiteral("З-\"1\"*%_"), {}},
        {{}, QStringLiteral("*"), {}},
        {{}, QStringLiteral("003"), QStringLiteral("Сидоров С.С.")},
        // With both boxes filled the surname is used.
        {petrov, QStringLiteral("003"), petrov},
        {QStringLiteral("Нет"), QStringLiteral("003"), {}},
        // Only the group's own students are searched.
        {QStringLiteral("Кузнецов К.К."), {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.name + QLatin1Char('|') + c.recordBook).toStdString());
        msgs.clear();
        // Each case starts at row 1 with the marker hidden. A miss must then leave the current row
        // at 1, and a hit must move both the row and the marker.
        w->studentList->setRow(1);
        w->rowMarker->hide();
        typeInto(w->nameBox, c.name);
        typeInto(w->recordBookBox, c.recordBook);
        clickButton(w->findButton);
        if (!c.found.isEmpty()) {
            EXPECT_TRUE(msgs.shown().isEmpty());
            EXPECT_EQ(w->studentList->textMatrix(w->studentList->row(), 1), c.found);
            EXPECT_EQ(w->rowMarker->top(), layoutUnits(w->studentList->y()) + w->studentList->cellTop() + 10);
        } else {
            expectBox({QStringLiteral("Студент не найден!"), Msg::Information, QStringLiteral("Результат поиска")});
            EXPECT_EQ(w->studentList->row(), 1);
        }
    }
    // With both boxes empty, find asks for input and does not search.
    msgs.clear();
    typeInto(w->nameBox, QString());
    typeInto(w->recordBookBox, QString());
    clickButton(w->findButton);
    expectBox({QStringLiteral("Введите для поиска Ф.И.О. студента или № зачетки!"), Msg::Exclamation,
               QStringLiteral("Ошибка")});
}

// Moving shows the group list in place of the students and disables the other actions until a
// group is chosen. Choosing the student's own group or answering No ends the move without writing
// anything.
TEST_F(StudentsWindowTest, AStudentMovesToAnotherGroupOnceConfirmed)
{
    student(QStringLiteral("Иванов И.И."), QStringLiteral("001"), ivt);
    const qint64 petrov = student(QStringLiteral("Петров П.П."), QStringLiteral("002"), ivt);
    StudentsWindow *w = open(ivt, QStringLiteral("ИВТ-1"));
    EXPECT_EQ(w->groupCaption->text(), QStringLiteral("Группа  ИВТ-1"));
    const QList<QPushButton *> actions = {w->addButton, w->changeButton, w->deleteButton, w->findButton};
    // The move always starts from Petrov's row, and the test stops if the picker did not open.
    const auto startMove = [&] {
        clickRow(w->studentList, rowNamed(w->studentList, QStringLiteral("Петров П.П.")));
        clickButton(w->moveButton);
        ASSERT_TRUE(w->groupPicker->isOpen());
    };
    const auto expectMoveEnded = [&] {
        EXPECT_FALSE(w->groupList->isVisible());
        EXPECT_TRUE(w->studentList->isVisible());
        for (const QPushButton *b : actions)
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    };

    startMove();
    EXPECT_TRUE(w->groupList->isVisible());
    EXPECT_FALSE(w->studentList->isVisible());
    EXPECT_EQ(w->groupList->geometry(), w->studentList->geometry()) << "in the students' place";
    // The marker is parked at RowMarker::HiddenTop while the group list is shown.
    EXPECT_EQ(w->rowMarker->top(), RowMarker::HiddenTop);
    for (const QPushButton *b : actions)
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(w->moveButton->isEnabled());
    EXPECT_TRUE(w->helpButton->isEnabled()) << "help stays enabled";

    // The student's own group.
    doubleClickRow(w->groupList, rowNamed(w->groupList, QStringLiteral("ИВТ-1")));
    // The own group gives exactly one box and no question, and gruppa stays ivt.
    ASSERT_EQ(msgs.shown().size(), 1);
    expectBox({QStringLiteral("Оставляем студента в той же группе"), Msg::Exclamation, kMove});
    expectMoveEnded();
    EXPECT_EQ(row("students", petrov).value(3).toLongLong(), ivt);

    // Answered No.
    const ExpectedBox question{
        QStringLiteral("Вы уверены, что хотите перевести студента Петров П.П.в группуПМ-2?"), Msg::YesNo, kMove};
    msgs.clear();
    startMove();
    // No is scripted before the double-click, so it answers the question that follows; the move
    // ends and gruppa stays ivt.
    msgs.answer(Msg::No);
    doubleClickRow(w->groupList, rowNamed(w->groupList, QStringLiteral("ПМ-2")));
    ASSERT_EQ(msgs.shown().size(), 1);
    expectBox(question);
    expectMoveEnded();
    EXPECT_EQ(row("students", petrov).value(3).toLongLong(), ivt);

    // Confirmed: the student leaves the list and is listed in his new group.
    msgs.clear();
    startMove();
    doubleClickRow(w->groupList, rowNamed(w->groupList, QStringLiteral("ПМ-2")));
    ASSERT_EQ(msgs.shown().size(), 1);
    expectBox(question);
    expectMoveEnded();
    // On Yes only gruppa changes, to pm. The list is reloaded with just Ivanov, and its heading is
    // back in row 0.
    EXPECT_EQ(row("students", petrov),
              QVariantList({petrov, QStringLiteral("Петров П.П."), QStringLiteral("002"), pm, 0}));
    EXPECT_EQ(listed(w->studentList), QStringList{QStringLiteral("Иванов И.И.")});
    EXPECT_EQ(w->studentList->textMatrix(0, 1), QStringLiteral("Фамилия И.О. студента")) << "laid out again";

    // Reopening for pm reads the moved student back from the database.
    window.reset();
    EXPECT_EQ(listed(open(pm, QStringLiteral("ПМ-2"))->studentList), QStringList{QStringLiteral("Петров П.П.")});
}

TEST_F(StudentsWindowTest, AFailedMoveStaysInTransferModeForAnotherTry)
{
    const qint64 petrov = student(QStringLiteral("Петров П.П."), QStringLiteral("002"), ivt);
    // The group is added before the window opens, so the picker lists it.
    const qint64 gone = group(QStringLiteral("ФИЗ-3"));
    StudentsWindow *w = open(ivt, QStringLiteral("ИВТ-1"));
    clickRow(w->studentList, rowNamed(w->studentList, QStringLiteral("Петров П.П.")));
    clickButton(w->moveButton);
    ASSERT_TRUE(w->groupPicker->isOpen());
    // The group goes while its row is still listed: the student cannot be
    // written into it.
    QSqlQuery q(context.db);
    q.prepare(QStringLiteral("DELETE FROM groups WHERE id=?"));
    q.addBindValue(gone);
    ASSERT_TRUE(q.exec());

    doubleClickRow(w->groupList, rowNamed(w->groupList, QStringLiteral("ФИЗ-3")));
    // Two boxes are shown and only the last, the error, is checked. The picker stays open with the
    // action buttons still disabled, and its list is read again without the deleted group.
    ASSERT_EQ(msgs.shown().size(), 2);
    expectBox({QStringLiteral("Ошибка изменения записи"), Msg::Critical, QStringLiteral("Ошибка")});
    EXPECT_EQ(row("students", petrov).value(3).toLongLong(), ivt);
    EXPECT_TRUE(w->groupPicker->isOpen()) << "still in transfer mode";
    EXPECT_TRUE(w->groupList->isVisible());
    EXPECT_FALSE(w->addButton->isEnabled());
    EXPECT_EQ(listed(w->groupList), (QStringList{QStringLiteral("ИВТ-1"), QStringLiteral("ПМ-2")}))
        << "the removed group is no longer offered";

    // The retry moves him.
    msgs.clear();
    // The retry shows one box and completes the move. Petrov was the group's only student, so the
    // list is left empty.
    doubleClickRow(w->groupList, rowNamed(w->groupList, QStringLiteral("ПМ-2")));
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(row("students", petrov).value(3).toLongLong(), pm);
    EXPECT_FALSE(w->groupPicker->isOpen());
    EXPECT_TRUE(w->addButton->isEnabled());
    EXPECT_TRUE(listed(w->studentList).isEmpty());
}

// With no student rows, change, find and move are ignored without a box, while delete warns. Add
// still works and inserts the typed student into pm.
TEST_F(StudentsWindowTest, AGroupWithoutStudents)
{
    StudentsWindow *w = open(pm, QStringLiteral("ПМ-2"));
    typeInto(w->nameBox, QStringLiteral("Петров П.П."));
    typeInto(w->recordBookBox, QStringLiteral("002"));
    clickButton(w->changeButton);
    clickButton(w->findButton);
    clickButton(w->moveButton);
    EXPECT_TRUE(msgs.shown().isEmpty()) << "change, find and the move do nothing";
    EXPECT_FALSE(w->groupPicker->isOpen());
    clickButton(w->deleteButton);
    expectBox({kEmptyList, Msg::Exclamation, kWarning});

    msgs.clear();
    clickButton(w->addButton);
    EXPECT_TRUE(msgs.shown().isEmpty());
    // Two rows are the heading plus the new student.
    ASSERT_EQ(w->studentList->rows(), 2);
    EXPECT_EQ(w->studentList->row(), 1) << "the new student is the current row";
    EXPECT_EQ(row("students", rowId(w->studentList, 1)).value(3).toLongLong(), pm);
}

} // namespace
