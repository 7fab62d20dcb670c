// The exams window against a scratch database, driven as a person would:
// the add, change and delete with their refusals, the two pick lists, the
// criteria search, and the creation date that an add sets and a change keeps.
#include "server/catalogue/examswindow.h"
#include "server/core/databasefile.h"
#include "server/core/servercontext.h"
#include "server/ui/catalogueeditor.h"
#include "server/ui/gridlayout.h"
#include "server/ui/operatorbuttons.h"
#include "server/ui/picklist.h"
#include "server/ui/rowmarker.h"
#include "platform/core/database.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/hintline.h"
#include "platform/gui/messageservice.h"
#include "tests/support/guidrivers.h"
#include "tests/support/printers.h"
#include "tests/support/scratchfolder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives the exams window through its widgets against a scratch database that SetUp seeds with two
// disciplines and two sessions. Each test stores exam rows through the fixture's insert helpers,
// opens a fresh window with open(), and then clicks, types and picks the way a person would.
// Outcomes are checked three ways: the messages read back from msgs in the order shown, the exam
// list's rows (row 0 being the header), and the stored rows read back by table() and row().
// Data-driven tests give each case a SCOPED_TRACE label, so a failure names its case.
const QString kWarning = QStringLiteral("Предупреждение");
// Message-box titles the window is expected to use, compared with each recorded message's title.
const QString kInputError = QStringLiteral("Ошибка ввода");
const QString kError = QStringLiteral("Ошибка");
const QString kLink = QStringLiteral("Ошибка связи таблиц");
// The nine characters refused in exam and discipline names. The refusal text ends with them in
// exactly this order, so they are appended to the expected text.
const QString kNineChars = QStringLiteral("/\\?:<>|\"*");
// The fixed day that SetUp moves m.today to, so an add stores a known creation date, checked in
// both storage form and list form.
const QDate kToday(2026, 3, 14);

class ExamsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test gets its own scratch database from folder, so stored rows never carry over
        // between tests.
        m.db = openScratchDatabase(folder);
        ASSERT_TRUE(m.db.isOpen());
        // Hints are on by default; the hints test switches them off to check that the hint line
        // then stays as it is.
        m.settings.showHints = true;
        m.today.moveTo(kToday);
        // Two disciplines, so the discipline pick list has two rows to choose from and a changed
        // exam can be moved to the other one. The papka value is what the pick list shows in its
        // column 2.
        physics = insert("disciplines", {{QStringLiteral("disciplina"), QStringLiteral("Физика")},
                                         {QStringLiteral("papka"), QStringLiteral("Вопросы\\Физика")},
                                         {QStringLiteral("primech"), QString()},
                                         {QStringLiteral("obkolvop"), 40}});
        chemistry = insert("disciplines", {{QStringLiteral("disciplina"), QStringLiteral("Химия")},
                                           {QStringLiteral("papka"), QStringLiteral("Химия")},
                                           {QStringLiteral("primech"), QString()},
                                           {QStringLiteral("obkolvop"), 30}});
        // Two sessions, for the same reasons: both picking and changing need an alternative to the
        // first.
        winter = insert("sessions", {{QStringLiteral("session"), QStringLiteral("Зимняя 2026")}});
        summer = insert("sessions", {{QStringLiteral("session"), QStringLiteral("Летняя 2026")}});
    }

    void TearDown() override
    {
        // The window is destroyed while the database is still open, before closeScratchDatabase
        // runs.
        window.reset();
        closeScratchDatabase(m.db);
    }

    ExamsWindow *open()
    {
        window.reset(); // the one instance: a new one starts afresh
        window = std::make_unique<ExamsWindow>(m);
        window->showModeless();
        return window.get();
    }

    // Stores one row and returns its id. On failure the expectation fails with the reason held in
    // why, and 0 is returned so the test can still go on.
    qint64 insert(const char *table, const Db::Fields &fields)
    {
        QString why;
        const auto id = Db::insert(m.db, QString::fromLatin1(table), fields, &why);
        EXPECT_TRUE(id) << why.toStdString();
        return id.value_or(0);
    }
    // Stores an exam with a fixed earlier creation date by default, so a change can be shown to
    // keep that date instead of taking kToday.
    qint64 exam(const QString &name, qint64 discipline, qint64 session, int questions, int minutes = 30,
                const QString &note = QStringLiteral(""), const QString &created = QStringLiteral("2025-09-01"))
    {
        return insert("ekzameny", {{QStringLiteral("ekzamen"), name},
                                   {QStringLiteral("disciplina"), discipline},
                                   {QStringLiteral("session"), session},
                                   {QStringLiteral("kolvop"), questions},
                                   {QStringLiteral("timetest"), minutes},
                                   {QStringLiteral("datecreate"), created},
                                   {QStringLiteral("primech"), note}});
    }
    // A grade for the exam, which the database then keeps from being deleted.
    void grade(qint64 examId)
    {
        // A group and a student are made first, because the grade row refers to both as well as to
        // the exam.
        const qint64 group = insert("groups", {{QStringLiteral("gruppa"), QStringLiteral("ИС-21")}});
        const qint64 student = insert("students", {{QStringLiteral("fio"), QStringLiteral("Иванов И.И.")},
                                                   {QStringLiteral("shifr"), QStringLiteral("001")},
                                                   {QStringLiteral("gruppa"), group},
                                                   {QStringLiteral("primech"), 0}});
        insert("ocenki", {{QStringLiteral("student"), student},
                          {QStringLiteral("ekzamen"), examId},
                          {QStringLiteral("ocenka"), 5},
                          {QStringLiteral("tipoc"), 2}});
    }

    // Every exam row, each column with its storage type ("integer", "text"...).
    QStringList table()
    {
        // The whole exam table as one string per row, cells joined by '|'. Comparing the result
        // before and after an action proves that nothing was written.
        QSqlQuery q(m.db);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM ekzameny ORDER BY id")));
        QStringList out;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // One exam row plus the storage types of kolvop and timetest. This makes it visible whether
    // counts were stored as integers or as text. The list is empty when no row has the id, which
    // is how a delete is checked.
    QVariantList row(qint64 id)
    {
        QSqlQuery q(m.db);
        q.prepare(QStringLiteral("SELECT id, ekzamen, disciplina, session, kolvop, timetest, datecreate, primech, "
                                 "typeof(kolvop), typeof(timetest) FROM ekzameny WHERE id=?"));
        q.addBindValue(id);
        EXPECT_TRUE(q.exec());
        QVariantList out;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                out << q.value(i);
        return out;
    }

    // Opens a pick list, finds the named record and double-clicks it. The row must be above 0,
    // because row 0 is the list's header.
    void pick(QPushButton *pickButton, FlexGrid *list, const QString &name)
    {
        clickButton(pickButton);
        const int r = rowNamed(list, name);
        ASSERT_GT(r, 0) << name.toStdString();
        doubleClickRow(list, r);
    }
    void pickDiscipline(const QString &name) { pick(window->pickDisciplineButton, window->disciplineList, name); }
    void pickSession(const QString &name) { pick(window->pickSessionButton, window->sessionList, name); }
    // Opens the operator buttons from the sign button and clicks choice k. The search test traces
    // what each choice selects.
    void chooseSign(int k)
    {
        clickButton(window->questionCountSignButton);
        clickButton(window->operatorButtons->choiceButton(k));
    }

    ScratchFolder folder;
    // Holds the messages the window shows. Tests clear it before the click under test, so earlier
    // messages do not count.
    ScriptedMessages msgs;
    ServerContext m;
    std::unique_ptr<ExamsWindow> window;
    // Ids of the seeded disciplines and sessions, set in SetUp and compared with the stored exam's
    // columns and with the window's chosen ids.
    qint64 physics = 0, chemistry = 0, winter = 0, summer = 0;
};

// ---- add, change and delete -------------------------------------------------

// What a case types before it clicks; a null text leaves the box as it is.
struct Entry
{
    // The defaults make a complete, valid exam, so each refusal case changes only the field it is
    // about.
    QString name = QStringLiteral("Физика, экзамен");
    QString count = QStringLiteral("25");
    QString minutes = QStringLiteral("30");
    QString note{};
    bool pickDiscipline = true; // "Физика" from the pick list
    QString typedDiscipline{};  // typed over the discipline box afterwards
    bool pickSession = true;    // "Зимняя 2026" from the pick list
};

enum class Op {
    Add,
    Change,         // the exam "Физика, зачёт" loaded by a double-click first
    ChangeUnloaded, // the row only clicked: no exam loaded, the date box empty
    Delete,         // the exam named in Entry::name clicked, then "Удалить"
};

// One expected message: its text, its title and its style are each compared with what the window
// showed.
struct Shown
{
    QString text, title;
    Msg::Style style;
};

// Every invalid action must show exactly the expected messages, in order, while leaving the table,
// the list and the typed boxes as they were. The graded exam "Физика, зачёт" is the duplicate
// target, the row that is changed, and the delete that must be refused.
TEST_F(ExamsWindowTest, RefusalsComeInTheirOrderAndChangeNothing)
{
    const qint64 graded = exam(QStringLiteral("Физика, зачёт"), physics, winter, 25, 30, QStringLiteral("а"));
    grade(graded);
    const QString maxCount = QStringLiteral("Максимальное кол-во вопросов в тесте - 50. Исправьте и повторите операцию.");
    const QString minCount = QStringLiteral("Минимальное кол-во вопросов в тесте - 5. Исправьте и повторите операцию.");
    const QString maxTime = QStringLiteral("Максимальное время тестирования - 100 мин. Исправьте и повторите операцию.");
    const QString minTime = QStringLiteral("Минимальное время тестирования - 5 мин. Исправьте и повторите операцию.");
    const Shown missing{QStringLiteral("Введите необходимые данные экзамена!"), kInputError, Msg::Exclamation};
    const Shown examChars{QStringLiteral("Недопустимо использование в названии экзамена символов ") + kNineChars,
                          kWarning, Msg::Exclamation};
    const Shown disciplineChars{
        QStringLiteral("Недопустимо использование в названии дисциплины символов ") + kNineChars, kWarning,
        Msg::Exclamation};
    const Shown duplicate{QStringLiteral("Такие данные об экзамене уже есть, совпадение недопустимо!"), kInputError,
                          Msg::Exclamation};
    // Range and number refusals share the warning title and the exclamation style; only their
    // texts differ.
    const auto warn = [](const QString &text) { return Shown{text, kWarning, Msg::Exclamation}; };

    struct Case
    {
        const char *what;
        Op op;
        Entry entry;
        QList<Shown> shown;
    };
    // Where one case breaks two rules, the single expected message shows which check runs first. A
    // star in the name is reported before a count of 99, and a count of 51 before 101 minutes. An
    // add with only a different note counts as a duplicate. A change with nothing edited is
    // refused as a duplicate of itself.
    const QList<Case> cases = {
        {"name missing", Op::Add, {.name = QStringLiteral("")}, {missing}},
        {"name of blanks", Op::Add, {.name = QStringLiteral("   ")}, {missing}},
        {"count missing", Op::Add, {.count = QStringLiteral("")}, {missing}},
        {"minutes missing", Op::Add, {.minutes = QStringLiteral(" ")}, {missing}},
        {"no session, no discipline", Op::Add, {.pickDiscipline = false, .pickSession = false}, {missing}},
        {"slash in the name", Op::Add, {.name = QStringLiteral("Физика/1")}, {examChars}},
        {"star in the name, before the count", Op::Add, {.name = QStringLiteral("Физ*"), .count = QStringLiteral("99")},
         {examChars}},
        {"colon in the discipline", Op::Add, {.typedDiscipline = QStringLiteral("Физика: 1")}, {disciplineChars}},
        {"count above 50, before the minutes", Op::Add,
         {.count = QStringLiteral("51"), .minutes = QStringLiteral("101")}, {warn(maxCount)}},
        {"count below 5", Op::Add, {.count = QStringLiteral("4")}, {warn(minCount)}},
        {"count of letters", Op::Add, {.count = QStringLiteral("аб")}, {warn(minCount)}},
        {"count 3a", Op::Add, {.count = QStringLiteral("3a")}, {warn(minCount)}},
        // In the bounds by its leading 9, but no number to store.
        {"count 9x", Op::Add, {.count = QStringLiteral("9x")}, {warn(minCount)}},
        {"minutes above 100", Op::Add, {.minutes = QStringLiteral("101")}, {warn(maxTime)}},
        {"minutes below 5", Op::Add, {.minutes = QStringLiteral("4")}, {warn(minTime)}},
        {"minutes 30m", Op::Add, {.minutes = QStringLiteral("30m")}, {warn(minTime)}},
        {"discipline typed, not picked", Op::Add,
         {.pickDiscipline = false, .typedDiscipline = QStringLiteral("Физика")},
         {{QStringLiteral("Не могу найти дисциплину"), kLink, Msg::Exclamation}}},
        {"same exam, another note", Op::Add,
         {.name = QStringLiteral("Физика, зачёт"), .note = QStringLiteral("б")}, {duplicate}},
        {"change: count above 50", Op::Change, {.name = {}, .count = QStringLiteral("51"), .minutes = {}},
         {warn(maxCount)}},
        {"change: count below 5", Op::Change, {.name = {}, .count = QStringLiteral("0"), .minutes = {}},
         {warn(minCount)}},
        {"change: count 3a", Op::Change, {.name = {}, .count = QStringLiteral("3a"), .minutes = {}},
         {warn(minCount)}},
        {"change: minutes above 100", Op::Change, {.name = {}, .count = {}, .minutes = QStringLiteral("500")},
         {warn(maxTime)}},
        {"change: minutes below 5", Op::Change, {.name = {}, .count = {}, .minutes = QStringLiteral("0")},
         {warn(minTime)}},
        {"change: unchanged", Op::Change, {.name = {}, .count = {}, .minutes = {}}, {duplicate}},
        {"change: name slash", Op::Change, {.name = QStringLiteral("Ф/з"), .count = {}, .minutes = {}},
         {examChars}},
        {"change without a loaded exam", Op::ChangeUnloaded, {.note = QStringLiteral("новое")},
         {{QStringLiteral("Ошибка изменения записи"), kError, Msg::Critical}}},
        {"delete of an exam with grades", Op::Delete, {.name = QStringLiteral("Физика, зачёт")},
         {{QStringLiteral("Вы уверены, что хотите удалить экзамен Физика, зачёт?"), QStringLiteral("Удаление"),
           Msg::YesNo},
          {QStringLiteral("Невозможно удаление этого экзамена - есть связанные с ним записи!"),
           QStringLiteral("Ошибка удаления"), Msg::Critical}}},
    };
    // Snapshot taken once, before any case runs; every case must leave the table equal to it.
    const QStringList before = table();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window for each case, so boxes, picks and the current row do not carry over from
        // the previous case.
        ExamsWindow *w = open();
        const Entry &e = c.entry;
        // A double-click loads the exam into the boxes. That is why Change cases set name, count
        // and minutes to null: to leave the loaded texts in place.
        if (c.op == Op::Change)
            doubleClickRow(w->examList, rowNamed(w->examList, QStringLiteral("Физика, зачёт")));
        // A plain click only selects the row. ChangeUnloaded then hits the change with no exam
        // loaded, and Delete acts on the selected row.
        if (c.op == Op::ChangeUnloaded || c.op == Op::Delete)
            clickRow(w->examList, rowNamed(w->examList, QStringLiteral("Физика, зачёт")));
        // Change cases keep the discipline and session loaded by the double-click, so only Add and
        // ChangeUnloaded pick them.
        const bool picks = c.op == Op::Add || c.op == Op::ChangeUnloaded;
        if (picks && e.pickDiscipline)
            pickDiscipline(QStringLiteral("Физика"));
        if (picks && e.pickSession)
            pickSession(QStringLiteral("Зимняя 2026"));
        if (c.op != Op::Delete) {
            // The typed discipline is entered after any pick. This lets a case overwrite a picked
            // name with a refused character, or type a name that was never picked.
            if (!e.typedDiscipline.isNull())
                typeInto(w->disciplineBox, e.typedDiscipline);
            // A null text leaves its box as it is; an empty but non-null text empties the box.
            for (const auto &[box, text] : {std::pair{w->examNameBox, e.name}, std::pair{w->questionCountBox, e.count},
                                            std::pair{w->minutesBox, e.minutes}, std::pair{w->noteBox, e.note}})
                if (!text.isNull())
                    typeInto(box, text);
        }
        // Box texts just before the click, compared afterwards to show that a refusal keeps what
        // was typed.
        const QStringList typed = {w->examNameBox->text(), w->disciplineBox->text(), w->questionCountBox->text(),
                                   w->minutesBox->text(), w->noteBox->text()};
        msgs.clear();
        // Add and Delete have their own buttons; both Change kinds use the change button.
        clickButton(c.op == Op::Add ? w->addButton : c.op == Op::Delete ? w->deleteButton : w->changeButton);

        ASSERT_EQ(msgs.shown().size(), c.shown.size());
        for (int i = 0; i < c.shown.size(); ++i) {
            EXPECT_EQ(msgs.shown()[i].text, c.shown[i].text);
            EXPECT_EQ(msgs.shown()[i].title, c.shown[i].title);
            EXPECT_EQ(msgs.shown()[i].style, c.shown[i].style);
        }
        EXPECT_EQ(table(), before) << "nothing written";
        // 2 means the header plus the graded exam.
        EXPECT_EQ(w->examList->rows(), 2) << "the row stays";
        if (c.op == Op::Delete) {
            EXPECT_TRUE(w->examNameBox->text().isEmpty()) << "the boxes are emptied before the delete is tried";
        } else {
            EXPECT_EQ(QStringList({w->examNameBox->text(), w->disciplineBox->text(), w->questionCountBox->text(),
                                   w->minutesBox->text(), w->noteBox->text()}),
                      typed)
                << "the boxes keep their texts";
        }
    }
}

// Each case is a valid add on the same window. The stored row must hold the typed texts, the
// picked ids, integer counts and the fixed day. Afterwards the boxes empty while the chosen ids
// remain.
TEST_F(ExamsWindowTest, AddStoresWholeNumbersAndTodaysDateAndEmptiesTheBoxes)
{
    exam(QStringLiteral("Физика, зачёт"), physics, winter, 25);
    ExamsWindow *w = open();
    EXPECT_EQ(w->questionCountBox->text(), QStringLiteral("25")) << "a new window offers 25 questions";
    EXPECT_EQ(w->minutesBox->text(), QStringLiteral("30")) << "and 30 minutes";

    struct Case
    {
        QString name, count, minutes, note;
    };
    // The bounds themselves pass; quotes, "%", "_" and "*" are stored as typed.
    const QList<Case> cases = {
        {QStringLiteral("Нижняя граница"), QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("")},
        {QStringLiteral("Верхняя граница"), QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("*")},
        {QStringLiteral("О'Нил 100% а_б"), QStringLiteral("25"), QStringLiteral("30"),
         QStringLiteral("\"важно\" ' %_*")},
        // The same exam with other minutes is another exam.
        {QStringLiteral("Физика, зачёт"), QStringLiteral("25"), QStringLiteral("31"), QStringLiteral("")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        msgs.clear();
        typeInto(w->examNameBox, c.name);
        typeInto(w->questionCountBox, c.count);
        typeInto(w->minutesBox, c.minutes);
        typeInto(w->noteBox, c.note);
        // Every add empties the session box, so each case picks again. The first case picks
        // because a new window starts with an empty session box.
        if (w->sessionBox->text().isEmpty()) { // emptied by the add before
            pickDiscipline(QStringLiteral("Физика"));
            pickSession(QStringLiteral("Зимняя 2026"));
        }
        const int rowsBefore = w->examList->rows();
        clickButton(w->addButton);
        ASSERT_TRUE(msgs.shown().isEmpty()) << msgs.last().text.toStdString();
        ASSERT_EQ(w->examList->rows(), rowsBefore + 1);
        // The new exam is listed last and becomes the current row, so its id can be read from the
        // current row.
        EXPECT_EQ(w->examList->row(), w->examList->rows() - 1) << "the last row becomes current";
        const int r = w->examList->row();
        EXPECT_EQ(w->examList->textMatrix(r, 1), c.name);
        const qint64 id = rowId(w->examList, r);
        // Column order follows row(): id, name, discipline, session, count, minutes, date, note,
        // then the two storage types. "integer" shows the count and the minutes were stored as
        // numbers, not as the typed text.
        EXPECT_EQ(row(id), QVariantList({id, c.name, physics, winter, c.count.toInt(), c.minutes.toInt(),
                                         QStringLiteral("2026-03-14"), c.note, QStringLiteral("integer"),
                                         QStringLiteral("integer")}));
        // Column 8 shows the creation date in day.month.year form, while the table stores it
        // year-first.
        EXPECT_EQ(w->examList->textMatrix(r, 8), QStringLiteral("14.03.2026"));
        for (QLineEdit *b : {w->examNameBox, w->questionCountBox, w->minutesBox, w->createdDateBox,
                             w->disciplineBox, w->sessionBox, w->noteBox})
            EXPECT_TRUE(b->text().isEmpty()) << b->objectName().toStdString();
        EXPECT_EQ(w->chosenDisciplineId(), physics) << "the picks stay";
        EXPECT_EQ(w->chosenSessionId(), winter);
    }
}

// The stored creation date must survive two changes: one that edits only the note, and one that
// rewrites every other field.
TEST_F(ExamsWindowTest, AChangeKeepsTheCreationDateAndRewritesTheRest)
{
    const qint64 id = exam(QStringLiteral("Физика, зачёт"), physics, winter, 25, 30, QStringLiteral("а"),
                           QStringLiteral("2025-09-01"));
    ExamsWindow *w = open();
    // Row 1 is the only exam. The double-click loads every field, shows the stored date in
    // day.month.year form, and puts the focus on the name box.
    doubleClickRow(w->examList, 1);
    EXPECT_EQ(w->examNameBox->text(), QStringLiteral("Физика, зачёт"));
    EXPECT_EQ(w->disciplineBox->text(), QStringLiteral("Физика"));
    EXPECT_EQ(w->sessionBox->text(), QStringLiteral("Зимняя 2026"));
    EXPECT_EQ(w->createdDateBox->text(), QStringLiteral("01.09.2025"));
    EXPECT_EQ(w->focusWidget(), w->examNameBox);
    EXPECT_EQ(w->chosenDisciplineId(), physics);
    EXPECT_EQ(w->chosenSessionId(), winter);

    // Only the note changed: no longer the same exam.
    typeInto(w->noteBox, QStringLiteral("б"));
    clickButton(w->changeButton);
    EXPECT_TRUE(msgs.shown().isEmpty()) << msgs.last().text.toStdString();
    // mid(6, 2) takes the date and the note. The date is still the one given by exam(), not
    // kToday.
    EXPECT_EQ(row(id).mid(6, 2), QVariantList({QStringLiteral("2025-09-01"), QStringLiteral("б")}));
    EXPECT_TRUE(w->createdDateBox->text().isEmpty());

    // The change emptied the boxes, so the exam is loaded again before the second change.
    doubleClickRow(w->examList, 1);
    typeInto(w->examNameBox, QStringLiteral("Химия, зачёт"));
    typeInto(w->questionCountBox, QStringLiteral("5"));
    typeInto(w->minutesBox, QStringLiteral("100"));
    // Picking here replaces the discipline and session loaded by the double-click; the stored ids
    // must become chemistry and summer.
    pickDiscipline(QStringLiteral("Химия"));
    pickSession(QStringLiteral("Летняя 2026"));
    clickButton(w->changeButton);
    EXPECT_TRUE(msgs.shown().isEmpty()) << msgs.last().text.toStdString();
    EXPECT_EQ(row(id), QVariantList({id, QStringLiteral("Химия, зачёт"), chemistry, summer, 5, 100,
                                     QStringLiteral("2025-09-01"), QStringLiteral("б"), QStringLiteral("integer"),
                                     QStringLiteral("integer")}));
    EXPECT_EQ(w->examList->row(), 1) << "the same row is current again";
}

// A delete asks first and does nothing on No. A second delete goes through. Deleting the last exam
// empties the list, and a further delete then warns that there is nothing to delete.
TEST_F(ExamsWindowTest, DeleteAsksAndRemovesTheExamNamed)
{
    exam(QStringLiteral("Физика, зачёт"), physics, winter, 25);
    const qint64 id = exam(QStringLiteral("Химия, зачёт"), chemistry, winter, 25);
    ExamsWindow *w = open();
    clickRow(w->examList, rowNamed(w->examList, QStringLiteral("Химия, зачёт")));
    msgs.answer(Msg::No);
    clickButton(w->deleteButton);
    // 3 means the header plus both exams, so the No answer removed nothing.
    EXPECT_EQ(w->examList->rows(), 3) << "answered No";
    clickButton(w->deleteButton);
    // The question names the exam from the clicked row, not the text of any box.
    EXPECT_EQ(msgs.last().text, QStringLiteral("Вы уверены, что хотите удалить экзамен Химия, зачёт?"));
    EXPECT_TRUE(row(id).isEmpty());
    EXPECT_EQ(namesIn(w->examList), QStringList{QStringLiteral("Физика, зачёт")});
    EXPECT_EQ(w->examList->row(), 1) << "the last row becomes current";
    clickRow(w->examList, 1);
    // Deletes the remaining exam, which leaves only the header row.
    clickButton(w->deleteButton);
    msgs.clear();
    // With no exam rows left, this delete shows only the empty-list warning.
    clickButton(w->deleteButton);
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.last().text, QStringLiteral("База данных пустая или не выбрана опция списка!"));
}

// ---- pick lists -------------------------------------------------------------

TEST_F(ExamsWindowTest, APickListStandsInTheListsPlaceAndFillsItsBoxAndId)
{
    // While a pick list is open, it replaces the exam list and hides the row marker. The buttons
    // that could act on exams are disabled, and so is the other pick button. A double-click fills
    // the box and the chosen id, closes the picker, and enables those buttons again.
    exam(QStringLiteral("Физика, зачёт"), physics, winter, 25);
    ExamsWindow *w = open();
    struct Case
    {
        QPushButton *open, *otherPick;
        FlexGrid *list;
        PickList *picker;
        QString name, folder;
        QLineEdit *box;
        std::function<qint64()> chosen;
        qint64 id;
    };
    const QList<Case> cases = {
        {w->pickDisciplineButton, w->pickSessionButton, w->disciplineList, w->disciplinePicker,
         QStringLiteral("Химия"), QStringLiteral("Химия"), w->disciplineBox, [w] { return w->chosenDisciplineId(); },
         chemistry},
        {w->pickSessionButton, w->pickDisciplineButton, w->sessionList, w->sessionPicker,
         QStringLiteral("Летняя 2026"), QString(), w->sessionBox, [w] { return w->chosenSessionId(); }, summer},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Only the pick button that was used, help and the sign button stay enabled while the list
        // is open.
        const QList<QPushButton *> disabled = {w->addButton,   w->changeButton, w->deleteButton, w->clearButton,
                                               w->showAllButton, w->searchButton, c.otherPick};
        // A current exam row is selected first, so that hiding the row marker is actually
        // observed.
        clickRow(w->examList, 1);
        clickButton(c.open);
        EXPECT_TRUE(c.list->isVisible());
        EXPECT_FALSE(w->examList->isVisible());
        EXPECT_LT(w->rowMarker->top(), 0) << "the row marker is hidden";
        for (QPushButton *b : disabled)
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        for (QPushButton *b : {c.open, w->helpButton, w->questionCountSignButton})
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        // 3 means the header plus both seeded records of the table, with no narrowing.
        EXPECT_EQ(c.list->rows(), 3) << "every record of its table";
        // Only the discipline list shows the papka value, in its column 2; the session case has a
        // null folder and skips this check.
        if (!c.folder.isNull()) {
            EXPECT_EQ(c.list->textMatrix(rowNamed(c.list, c.name), 2), c.folder);
        }

        doubleClickRow(c.list, rowNamed(c.list, c.name));
        EXPECT_TRUE(msgs.shown().isEmpty());
        EXPECT_EQ(c.box->text(), c.name);
        EXPECT_EQ(c.chosen(), c.id);
        EXPECT_FALSE(c.picker->isOpen());
        EXPECT_TRUE(w->examList->isVisible());
        for (QPushButton *b : disabled)
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    }
}

// With the sessions table emptied, the list has only its header row, so a double-click near the
// top-left corner lands on no record. The window warns, closes the picker, re-enables the buttons
// and leaves the session id at 0.
TEST_F(ExamsWindowTest, AnEmptyPickListWarnsAndCloses)
{
    QSqlQuery(m.db).exec(QStringLiteral("DELETE FROM sessions"));
    ExamsWindow *w = open();
    clickButton(w->pickSessionButton);
    QTest::mouseDClick(w->sessionList->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.last().text, QStringLiteral("База данных пустая или не выбрана опция списка!"));
    EXPECT_EQ(msgs.last().title, kWarning);
    EXPECT_FALSE(w->sessionPicker->isOpen());
    EXPECT_TRUE(w->addButton->isEnabled());
    EXPECT_EQ(w->chosenSessionId(), 0);
}

// ---- search -----------------------------------------------------------------

TEST_F(ExamsWindowTest, TheSearchNarrowsByNameDisciplineSessionAndCount)
{
    // Counts 25, 40, 10, 30 and 25. The similar names with "x" show whether "%" and "_" are
    // matched literally or as wildcards.
    exam(QStringLiteral("Физика, зачёт"), physics, winter, 25);
    exam(QStringLiteral("Физика, экзамен"), physics, summer, 40);
    exam(QStringLiteral("Химия 100% а_б"), chemistry, winter, 10);
    exam(QStringLiteral("Химия 100x аxб"), chemistry, winter, 30);
    exam(QStringLiteral("О'Нил"), chemistry, summer, 25);
    ExamsWindow *w = open();
    const QStringList all = namesIn(w->examList);
    ASSERT_EQ(all.size(), 5);

    // Each case starts from cleared boxes. Only the criteria set in the case apply.
    struct Case
    {
        QString name, discipline;  // discipline: picked; with "*", typed
        QString session, count;    // session: picked
        int sign;                  // the choice clicked, -1 = leave the sign as it is
        QStringList expected;
    };
    // A star is the wildcard, so "*100%*" and "*а_б" match only the literal name and not its "x"
    // twin. A name without a star must match whole, so "Физика" finds nothing. With count 25,
    // choice 0 gives the two 25s (equal), 1 gives 40 and 30 (greater), 2 gives 10 (less), and 3
    // gives everything but 25. The -1 case after choice 1 shows that clearing keeps the sign.
    const QList<Case> cases = {
        {QStringLiteral("Физ*"), {}, {}, {}, -1, {QStringLiteral("Физика, зачёт"), QStringLiteral("Физика, экзамен")}},
        {QStringLiteral("*100%*"), {}, {}, {}, -1, {QStringLiteral("Химия 100% а_б")}},
        {QStringLiteral("*а_б"), {}, {}, {}, -1, {QStringLiteral("Химия 100% а_б")}},
        {QStringLiteral("Химия 100% а_б"), {}, {}, {}, -1, {QStringLiteral("Химия 100% а_б")}},
        {QStringLiteral("О'Нил"), {}, {}, {}, -1, {QStringLiteral("О'Нил")}},
        {QStringLiteral("Физика"), {}, {}, {}, -1, {}},
        {QStringLiteral("Физика\""), {}, {}, {}, -1, {}},
        {{}, QStringLiteral("Химия"), {}, {}, -1,
         {QStringLiteral("Химия 100% а_б"), QStringLiteral("Химия 100x аxб"), QStringLiteral("О'Нил")}},
        {{}, QStringLiteral("Физ*"), {}, {}, -1, {QStringLiteral("Физика, зачёт"), QStringLiteral("Физика, экзамен")}},
        {{}, {}, QStringLiteral("Летняя 2026"), {}, -1, {QStringLiteral("Физика, экзамен"), QStringLiteral("О'Нил")}},
        {{}, {}, {}, QStringLiteral("25"), 0, {QStringLiteral("Физика, зачёт"), QStringLiteral("О'Нил")}},
        {{}, {}, {}, QStringLiteral("25"), 1, {QStringLiteral("Физика, экзамен"), QStringLiteral("Химия 100x аxб")}},
        {{}, {}, {}, QStringLiteral("25"), -1, {QStringLiteral("Физика, экзамен"), QStringLiteral("Химия 100x аxб")}},
        {{}, {}, {}, QStringLiteral("25"), 2, {QStringLiteral("Химия 100% а_б")}},
        {{}, {}, {}, QStringLiteral("25"), 3,
         {QStringLiteral("Физика, экзамен"), QStringLiteral("Химия 100% а_б"), QStringLiteral("Химия 100x аxб")}},
        {QStringLiteral("Х*"), {}, QStringLiteral("Зимняя 2026"), QStringLiteral("10"), 1,
         {QStringLiteral("Химия 100x аxб")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.name + QLatin1Char('|') + c.discipline + QLatin1Char('|') + c.session + QLatin1Char('|')
                      + c.count)
                         .toStdString());
        // Clearing empties the boxes but not the chosen ids or the sign.
        clickButton(w->clearButton);
        // A plain discipline name is picked. One with a star is typed, and so is an empty one,
        // which empties the box.
        if (!c.discipline.isEmpty() && !c.discipline.contains(QLatin1Char('*')))
            pickDiscipline(c.discipline);
        else
            typeInto(w->disciplineBox, c.discipline);
        if (!c.session.isEmpty())
            pickSession(c.session);
        typeInto(w->examNameBox, c.name);
        typeInto(w->questionCountBox, c.count);
        if (c.sign >= 0)
            chooseSign(c.sign);
        msgs.clear();
        clickButton(w->searchButton);
        EXPECT_TRUE(msgs.shown().isEmpty()) << msgs.last().text.toStdString();
        // The list is compared sorted, so the expected names are sorted the same way.
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(namesIn(w->examList), expected);
        // After a search the header row is laid out again, so row 0 still holds the column titles.
        EXPECT_EQ(w->examList->textMatrix(0, 1), QStringLiteral("Название экзамена")) << "laid out again";
    }

    // Show all restores every exam, in the same order as when the window opened.
    clickButton(w->showAllButton);
    EXPECT_EQ(namesIn(w->examList), all);
}

// A discipline typed without a star is ignored by the search, and the picked id is used instead. A
// later add refreshes the narrowed list and does not return to showing all exams.
TEST_F(ExamsWindowTest, ASearchUsesThePickedDisciplineUnlessItsBoxHoldsAStar)
{
    exam(QStringLiteral("Физика, зачёт"), physics, winter, 25);
    exam(QStringLiteral("Химия, зачёт"), chemistry, winter, 25);
    ExamsWindow *w = open();
    pickDiscipline(QStringLiteral("Химия"));
    clickButton(w->clearButton);
    // Clearing empties the boxes but keeps the chosen discipline id.
    EXPECT_EQ(w->chosenDisciplineId(), chemistry) << "the pick outlives the boxes";
    typeInto(w->disciplineBox, QStringLiteral("Физика"));
    clickButton(w->searchButton);
    EXPECT_EQ(namesIn(w->examList), QStringList{QStringLiteral("Химия, зачёт")});

    // After a search an add shows the search refreshed, not all exams.
    pickSession(QStringLiteral("Зимняя 2026"));
    typeInto(w->disciplineBox, QStringLiteral("Химия"));
    typeInto(w->examNameBox, QStringLiteral("Химия, экзамен"));
    typeInto(w->questionCountBox, QStringLiteral("30"));
    typeInto(w->minutesBox, QStringLiteral("45"));
    clickButton(w->addButton);
    EXPECT_TRUE(msgs.shown().isEmpty()) << msgs.last().text.toStdString();
    // Both chemistry exams are shown, and no physics exam: the add re-ran the narrowed search.
    EXPECT_EQ(namesIn(w->examList), QStringList({QStringLiteral("Химия, зачёт"), QStringLiteral("Химия, экзамен")}));
}

// A search with no criteria warns. A count that is not a number is refused with a critical
// message. In both cases the list keeps its single exam.
TEST_F(ExamsWindowTest, SearchRefusals)
{
    exam(QStringLiteral("Физика, зачёт"), physics, winter, 25);
    ExamsWindow *w = open();
    struct Case
    {
        QString count, note;
        Shown shown;
    };
    const QList<Case> cases = {
        // The minutes and the note are no criteria.
        {QStringLiteral(""), QStringLiteral("а"),
         {QStringLiteral("Введите для поиска какие-нибудь данные"), kError, Msg::Exclamation}},
        {QStringLiteral("2а"), {}, {QStringLiteral("Не могу сделать выборку по заданным критериям"), kError,
                                    Msg::Critical}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count.toStdString());
        clickButton(w->clearButton);
        typeInto(w->questionCountBox, c.count);
        typeInto(w->minutesBox, QStringLiteral("30"));
        typeInto(w->noteBox, c.note);
        msgs.clear();
        clickButton(w->searchButton);
        ASSERT_EQ(msgs.shown().size(), 1);
        EXPECT_EQ(msgs.last().text, c.shown.text);
        EXPECT_EQ(msgs.last().title, c.shown.title);
        EXPECT_EQ(msgs.last().style, c.shown.style);
        EXPECT_EQ(w->examList->rows(), 2) << "the list stays";
    }
}

// ---- hints ------------------------------------------------------------------

TEST_F(ExamsWindowTest, HintsOfTheControlsAndOfTheBareWindow)
{
    // Moving over a control shows that control's hint. Moving over a bare spot of the window shows
    // the window's general hint.
    ExamsWindow *w = open();
    moveOver(w->questionCountSignButton);
    EXPECT_EQ(w->hintLabel->text(), QStringLiteral("Нажмите, чтобы выбрать знак, используемый для выборки данных"));
    moveOver(w->examList->viewport());
    EXPECT_TRUE(w->hintLabel->text().startsWith(QStringLiteral("Выберите строку и сделайте двойной щелчок")));
    moveOver(w, QPoint(2, 2));
    EXPECT_TRUE(w->hintLabel->text().startsWith(QStringLiteral("Введите название экзамена (этот текст")));
    // With hints off, moving over the add button leaves the previous hint on the line.
    m.settings.showHints = false;
    moveOver(w->addButton);
    EXPECT_TRUE(w->hintLabel->text().startsWith(QStringLiteral("Введите название экзамена (этот текст")));
}

} // namespace

namespace {

// A picture of the window with real rows, to look at by eye (not run by default).
TEST_F(ExamsWindowTest, DISABLED_Screenshot)
{
    // Several exams, including a long name, so the grab shows how the columns hold up.
    exam(QStringLiteral("Физика, зачёт"), physics, winter, 25, 30, QStringLiteral("первый поток"));
    exam(QStringLiteral("Физика, экзамен"), physics, summer, 40, 60);
    exam(QStringLiteral("Химия, контрольная работа по органической химии"), chemistry, winter, 10, 20);
    ExamsWindow *w = open();
    // Loads the first exam and shows the add button's hint, then grabs the window. The second grab
    // shows the discipline pick list in place of the exam list.
    doubleClickRow(w->examList, 1);
    moveOver(w->addButton);
    w->grab().save(QStringLiteral("/tmp/examswindow.png"));
    clickButton(w->pickDisciplineButton);
    w->grab().save(QStringLiteral("/tmp/examswindow_pick.png"));
}

} // namespace
