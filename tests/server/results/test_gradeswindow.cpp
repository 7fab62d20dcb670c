// The grades window against a scratch database, driven as a person would:
// the add and change rules (test results untouched, duplicates, the grade's
// range), the change reaching the grade by its id, the search with masks,
// signs and stray quotes, and the student pick through its group.
#include "server/results/gradeswindow.h"
#include "server/ui/catalogueeditor.h"
#include "server/ui/gridlayout.h"
#include "server/ui/operatorbuttons.h"
#include "server/ui/picklist.h"
#include "platform/gui/flexgrid.h"
#include "tests/server/catalogue/windowtest.h"
#include "tests/support/guidrivers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <memory>

namespace {

// Message box captions and grade type names exactly as the window shows them. The cases match
// boxes by caption and pick-list rows by these texts, so a reworded window text fails here.
const QString kWarning = QStringLiteral("Предупреждение");
const QString kInputError = QStringLiteral("Ошибка ввода");
const QString kError = QStringLiteral("Ошибка");
const QString kRating = QStringLiteral("Рейтинг");
const QString kTestResult = QStringLiteral("Экзамен");
const QString kFinal = QStringLiteral("Итоговая оценка");
// The day the fixture moves the context's clock to. An added or changed grade is expected to carry
// it as its date, in the ISO form the table stores.
const QDate kToday(2026, 3, 14);
// The grid's visible student column, through which rows are clicked.
constexpr int kStudentColumn = 2;

// Fixture with two groups, three students, two exams and four grades of different types, against
// which each test opens a window. The window is held here so TearDown can destroy it before the
// base fixture's own teardown runs.
class GradesWindowTest : public CatalogueWindowTest
{
protected:
    void SetUp() override
    {
        CatalogueWindowTest::SetUp();
        // Moved before any row is inserted or any window opened, so every date the window stamps
        // in these tests is this fixed day.
        context.today.moveTo(kToday);
        is21 = group(QStringLiteral("ИС-21"));
        is22 = group(QStringLiteral("ИС-22"));
        ivanov = student(QStringLiteral("Иванов И.И."), QStringLiteral("001"), is21);
        ivanova = student(QStringLiteral("Иванова А.А."), QStringLiteral("002"), is22);
        petrov = student(QStringLiteral("Петров П.П."), QStringLiteral("003"), is21);
        // One discipline and one session serve both exams, so the two exams differ only by name;
        // the exam masks and picks below rely on that name alone.
        const qint64 discipline = insert(QStringLiteral("disciplines"),
                                         {{QStringLiteral("disciplina"), QStringLiteral("Физика")},
                                          {QStringLiteral("papka"), QStringLiteral("Физика")},
                                          {QStringLiteral("obkolvop"), 30}});
        const qint64 session = insert(QStringLiteral("sessions"), {{QStringLiteral("session"), QStringLiteral("Зима")}});
        const auto exam = [&](const QString &name) {
            return insert(QStringLiteral("ekzameny"), {{QStringLiteral("ekzamen"), name},
                                                       {QStringLiteral("disciplina"), discipline},
                                                       {QStringLiteral("session"), session},
                                                       {QStringLiteral("kolvop"), 25},
                                                       {QStringLiteral("timetest"), 30},
                                                       {QStringLiteral("datecreate"), QStringLiteral("2025-09-01")}});
        };
        physics = exam(QStringLiteral("Физика, зачёт"));
        optics = exam(QStringLiteral("Оптика"));
        // The four seeded grades: Иванов has a rating (type 1, value 40) and a test result (type
        // 2, value 4) for the same exam, Иванова a test result of 5 for optics, and Петров a final
        // grade (type 4, value 3) for optics. These values are what the sign cases of the search
        // split differently.
        ivanovRating = grade(ivanov, physics, 40, 1, QStringLiteral("2026-01-10"));
        ivanovResult = grade(ivanov, physics, 4, 2, QStringLiteral("2026-01-12"), 20, 80);
        ivanovaResult = grade(ivanova, optics, 5, 2, QStringLiteral("2026-01-15"), 24, 96);
        petrovFinal = grade(petrov, optics, 3, 4, QStringLiteral("2026-02-01"));
    }
    void TearDown() override
    {
        // Reset first, so the window, built on the fixture's context, is destroyed while that
        // context still exists.
        window.reset();
        CatalogueWindowTest::TearDown();
    }

    // Inserts one row of ocenki with a fixed time and returns its id. Right answers and percent
    // default to 0, as they are for the seeded grades that are not test results.
    qint64 grade(qint64 studentId, qint64 examId, int value, int type, const QString &date, int right = 0,
                 int percent = 0)
    {
        return insert(QStringLiteral("ocenki"), {{QStringLiteral("student"), studentId},
                                                 {QStringLiteral("ekzamen"), examId},
                                                 {QStringLiteral("ocenka"), value},
                                                 {QStringLiteral("tipoc"), type},
                                                 {QStringLiteral("kolpravotv"), right},
                                                 {QStringLiteral("procpravotv"), percent},
                                                 {QStringLiteral("datetest"), date},
                                                 {QStringLiteral("timetest"), QStringLiteral("10:00:00")}});
    }

    GradesWindow *open()
    {
        // Resetting before making the new window means each case of a loop works on a window with
        // empty boxes and no picks, never on what the previous case left.
        window.reset();
        window = std::make_unique<GradesWindow>(context);
        window->showModeless();
        return window.get();
    }

    // The grid row showing this grade; 0 when none does.
    int rowOf(qint64 gradeId) const
    {
        // Row 0 is the header, so the scan starts at 1; a returned 0 therefore never names a data
        // row.
        for (int r = 1; r < window->gradesGrid->rows(); ++r)
            if (rowId(window->gradesGrid, r) == gradeId)
                return r;
        return 0;
    }
    // The ids of all data rows, sorted so a case can compare them with its own sorted expected
    // list whatever order the grid shows them in.
    QList<qint64> gradesShown() const
    {
        QList<qint64> out;
        for (int r = 1; r < window->gradesGrid->rows(); ++r)
            out << rowId(window->gradesGrid, r);
        std::sort(out.begin(), out.end());
        return out;
    }
    // Each grade as one string of its id, student, exam, value, type and date, read from the
    // database. Comparing the lists from before and after a click shows whether anything was
    // written; right answers, percent and time are not part of it.
    QStringList allGrades() { return names(QStringLiteral("ocenki"), QStringLiteral("id || '|' || student || '|' || "
                                                                                   "ekzamen || '|' || ocenka || '|' || "
                                                                                   "tipoc || '|' || datetest")); }

    // Opens a pick list with its button and double-clicks the row with the given name. The ASSERT
    // ends only this helper when the name is absent, so the calling test goes on with nothing
    // picked.
    void pick(QPushButton *button, FlexGrid *list, const QString &name)
    {
        clickButton(button);
        const int r = rowNamed(list, name);
        ASSERT_GT(r, 0) << name.toStdString();
        doubleClickRow(list, r);
    }
    // A student is reached through the group: a single click on the group fills the student list,
    // and the double-click on the student ends the pick. A double-click on the group instead ends
    // it with the group alone, as the pick-list test shows.
    void pickStudent(const QString &groupName, const QString &name)
    {
        clickButton(window->pickStudentButton);
        clickRow(window->groupList, rowNamed(window->groupList, groupName));
        doubleClickRow(window->studentList, rowNamed(window->studentList, name));
    }
    void pickType(const QString &name) { pick(window->pickGradeTypeButton, window->gradeTypeList, name); }
    void pickExam(const QString &name) { pick(window->pickExamButton, window->examList, name); }
    // Clicks a sign button and then choice k of the operator buttons. Read from the search cases:
    // 0 is equal, 1 above, 2 below and 3 not equal; for dates, below means before.
    void chooseSign(QPushButton *signButton, int k)
    {
        clickButton(signButton);
        clickButton(window->operatorButtons->choiceButton(k));
    }

    // Owned by the fixture; open replaces it and TearDown resets it.
    std::unique_ptr<GradesWindow> window;
    qint64 is21 = 0, is22 = 0, ivanov = 0, ivanova = 0, petrov = 0, physics = 0, optics = 0;
    qint64 ivanovRating = 0, ivanovResult = 0, ivanovaResult = 0, petrovFinal = 0;
};

// ---- add and change ---------------------------------------------------------

enum class Op {
    Add,             // Петров, Физика, picked; then the case's type and grade
    Change,          // Иванов's rating loaded by a double-click, then the case's edits
    ChangeResult,    // Иванов's test result selected by a click after loading his rating
    ChangeLoadedResult, // Иванов's test result loaded, his rating then selected
};

// What one refusal case types or picks. Each case overrides only the fields its defect is about
// and keeps the rest of these defaults.
struct Edit
{
    QString student = QStringLiteral("Петров П.П."); // of ИС-21, picked by an add
    QString type = kRating; // picked; empty: none picked
    QString grade = QStringLiteral("50");
    QString group{};        // typed over the group box; null: left as it is
};

// Every refusal shows exactly one box, writes no grade and keeps the grade box as typed. Each case
// runs on a new window.
TEST_F(GradesWindowTest, RefusalsComeInTheirOrderAndWriteNothing)
{
    const ExpectedBox missing{QStringLiteral("Введите необходимые данные оценки!"), Msg::Exclamation, kInputError};
    const ExpectedBox examType{QStringLiteral("Недопустим ввод оценки по экзамену!"), Msg::Exclamation, kWarning};
    const ExpectedBox testResult{QStringLiteral("нельзя изменять экзаменационную оценку!"), Msg::Exclamation,
                                 kWarning};
    const ExpectedBox range{QStringLiteral("Оценка должна быть числом от 0 до 255! Исправьте и повторите операцию."),
                            Msg::Exclamation, kWarning};
    const ExpectedBox duplicate{QStringLiteral("Такая оценка уже выставлена, совпадение недопустимо!"),
                                Msg::Exclamation, kInputError};
    const ExpectedBox noType{QStringLiteral("Не могу найти тип оценки"), Msg::Exclamation,
                             QStringLiteral("Ошибка связи таблиц")};
    const ExpectedBox groupChars{QStringLiteral("Недопустимо использование в названии группы символов /\\?:<>|\"*"),
                                 Msg::Exclamation, kWarning};
    struct Case
    {
        const char *what;
        Op op;
        Edit edit;
        ExpectedBox shown;
    };
    // Worked cases: a blank grade counts as missing. Иванов already has a rating for this exam, so
    // adding another with 41 is a duplicate although the value differs. Loading that rating and
    // changing it with the same type and value 40 is a duplicate of itself. An emptied group box
    // counts as missing data, while a group text with a star is refused for its characters.
    const QList<Case> cases = {
        {"no grade", Op::Add, {.grade = QStringLiteral(" ")}, missing},
        {"no type", Op::Add, {.type = QString()}, missing},
        {"star in the group", Op::Add, {.group = QStringLiteral("ИС*")}, groupChars},
        {"a test result", Op::Add, {.type = kTestResult}, examType},
        {"below 0", Op::Add, {.grade = QStringLiteral("-1")}, range},
        // Another grade value does not make another rating for the same exam.
        {"a second rating", Op::Add, {.student = QStringLiteral("Иванов И.И."), .grade = QStringLiteral("41")},
         duplicate},
        {"change: unchanged", Op::Change, {.grade = QStringLiteral("40")}, duplicate},
        {"change: the group emptied", Op::Change, {.group = QStringLiteral("")}, missing},
        {"change: to a test result", Op::Change, {.type = kTestResult}, examType},
        {"change: below 0", Op::Change, {.grade = QStringLiteral("-5")}, range},
        {"change: the selected row is a test result", Op::ChangeResult, {}, testResult},
        {"change: the loaded grade is a test result", Op::ChangeLoadedResult, {}, testResult},
    };
    const QStringList before = allGrades();
    // Each case opens a new window, so picks and the grid's selection from the previous case
    // cannot leak into it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GradesWindow *w = open();
        const Edit &e = c.edit;
        if (c.op == Op::Add) {
            pickStudent(QStringLiteral("ИС-21"), e.student);
            pickExam(QStringLiteral("Физика, зачёт"));
        } else {
            // Change cases load a grade by double-clicking its row in the student column.
            // ChangeResult then selects the test result and ChangeLoadedResult the rating, and
            // both are refused, so the window checks the loaded grade and the selected row alike.
            doubleClickRow(w->gradesGrid, rowOf(c.op == Op::ChangeLoadedResult ? ivanovResult : ivanovRating),
                           kStudentColumn);
            if (c.op == Op::ChangeResult)
                clickRow(w->gradesGrid, rowOf(ivanovResult), kStudentColumn);
            if (c.op == Op::ChangeLoadedResult)
                clickRow(w->gradesGrid, rowOf(ivanovRating), kStudentColumn);
        }
        // The type is picked again in change cases too, replacing the loaded one; an empty type
        // skips the pick, which for an add leaves none chosen.
        if (!e.type.isEmpty())
            pickType(e.type);
        typeInto(w->gradeBox, e.grade);
        // A null group leaves the box as the picks filled it; an empty but non-null one types over
        // it, which is how the emptied-group case gets its text cleared.
        if (!e.group.isNull())
            typeInto(w->groupBox, e.group);
        // Cleared only now, so boxes raised while picking are not counted and exactly the box from
        // the button is compared.
        msgs.clear();
        clickButton(c.op == Op::Add ? w->addButton : w->changeButton);
        expectBoxes({c.shown});
        // The whole table is compared with the snapshot taken before the loop, so a refusal that
        // still wrote a row, in this case or any earlier one, shows here.
        EXPECT_EQ(allGrades(), before) << "nothing written";
        EXPECT_EQ(w->gradeBox->text(), e.grade) << "the boxes keep their texts";
    }
}

// An add stores the leading number of the typed grade and the fixture's day, then empties the
// entry boxes. A change writes the loaded grade by its id while the grid has a different row
// selected.
TEST_F(GradesWindowTest, AddStoresTheLeadingNumberAndChangeRewritesTheLoadedGradeById)
{
    GradesWindow *w = open();
    // Header plus the four seeded grades; column 2 is the student column the clicks use.
    EXPECT_EQ(w->gradesGrid->rows(), 5);
    EXPECT_EQ(w->gradesGrid->textMatrix(0, 2), QStringLiteral("Студент"));

    // Петров's rating for physics, typed "7x": the number it starts with.
    pickStudent(QStringLiteral("ИС-21"), QStringLiteral("Петров П.П."));
    EXPECT_EQ(w->groupBox->text(), QStringLiteral("ИС-21"));
    EXPECT_EQ(w->chosenGroupId(), is21);
    pickExam(QStringLiteral("Физика, зачёт"));
    pickType(kRating);
    typeInto(w->gradeBox, QStringLiteral("7x"));
    clickButton(w->addButton);
    ASSERT_TRUE(msgs.shown().isEmpty()) << msgs.last().text.toStdString();
    // One more row for the new grade, with the first row made current.
    ASSERT_EQ(w->gradesGrid->rows(), 6);
    EXPECT_EQ(w->gradesGrid->row(), 1) << "the first row becomes current";
    // The entry texts are emptied but the picked student id survives, so box texts and chosen ids
    // are separate state in the window.
    for (QLineEdit *b : {w->studentBox, w->groupBox, w->gradeBox, w->gradeTypeBox, w->examBox})
        EXPECT_TRUE(b->text().isEmpty()) << b->objectName().toStdString();
    EXPECT_EQ(w->chosenStudentId(), petrov) << "the picks stay";

    QSqlQuery q(context.db);
    // Reads the row with the highest id as the one just added.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT id, student, ekzamen, ocenka, tipoc, datetest, timetest, otvety FROM "
                                      "ocenki ORDER BY id DESC LIMIT 1")));
    ASSERT_TRUE(q.next());
    const qint64 added = q.value(0).toLongLong();
    // Value 7 from the typed text, type 1 for the rating pick, and the fixture's day as the date.
    EXPECT_EQ(QVariantList({q.value(1), q.value(2), q.value(3), q.value(4), q.value(5)}),
              QVariantList({petrov, physics, 7, 1, QStringLiteral("2026-03-14")}));
    // Only the time's hh:mm:ss form is checked, not its value; otvety is left null by the add.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(q.value(6).toString()).hasMatch());
    EXPECT_TRUE(q.value(7).isNull());

    // The change reaches the loaded grade by its id, whichever row is selected then.
    doubleClickRow(w->gradesGrid, rowOf(ivanovRating), kStudentColumn);
    EXPECT_EQ(w->studentBox->text(), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(w->gradeTypeBox->text(), kRating);
    EXPECT_EQ(w->dateBox->text(), QStringLiteral("10.01.2026"));
    EXPECT_EQ(w->chosenExamId(), physics);
    // Petrov's final grade is selected after Иванов's rating was loaded. The change must still go
    // to the rating, since it targets the loaded id rather than the selected row.
    clickRow(w->gradesGrid, rowOf(petrovFinal), kStudentColumn);
    pickType(kFinal);
    typeInto(w->gradeBox, QStringLiteral("5"));
    // The four other grades, including the one just added, are captured before the change so the
    // comparison below catches a write to any of them.
    QList<QVariantList> others;
    for (qint64 id : {ivanovResult, ivanovaResult, petrovFinal, added})
        others << row(QStringLiteral("ocenki"), id);
    clickButton(w->changeButton);
    ASSERT_TRUE(msgs.shown().isEmpty()) << msgs.last().text.toStdString();
    // The seven values after the id: the same student and exam, value 5, and type 4 for the final
    // pick. Right answers and percent are 0, and the date is the fixture's day.
    EXPECT_EQ(row(QStringLiteral("ocenki"), ivanovRating).mid(1, 7),
              QVariantList({ivanov, physics, 5, 4, 0, 0, QStringLiteral("2026-03-14")}));
    QList<QVariantList> after;
    for (qint64 id : {ivanovResult, ivanovaResult, petrovFinal, added})
        after << row(QStringLiteral("ocenki"), id);
    EXPECT_EQ(after, others) << "no other grade touched";
}

// ---- search -----------------------------------------------------------------

TEST_F(GradesWindowTest, TheSearchNarrowsByMasksSignsAndPicks)
{
    // The clear button between cases empties the boxes but not the signs, so a case with sign -1
    // runs with whatever sign an earlier case chose.
    GradesWindow *w = open();
    struct Case
    {
        const char *what;
        QString student, group, exam, grade;
        int gradeSign = -1; // the choice clicked; -1 leaves the sign as it is
        QString date;
        int dateSign = -1;
        QList<qint64> expected;
    };
    // Worked cases: with the grade sign at above and 4 typed, Иванов's 40 and Иванова's 5 pass.
    // Masks ignore case: ? takes one character, # one digit, and [!а] excludes that letter, so
    // Иванова drops out. The optics case keeps the below sign from the grade-below-5 case, so of
    // optics' 5 and 3 only Петров's 3 passes.
    const QList<Case> cases = {
        {"student mask", QStringLiteral("Иванов*"), {}, {}, {}, -1, {}, -1, {ivanovRating, ivanovResult, ivanovaResult}},
        {"student mask and grade above 4", QStringLiteral("Иванов*"), {}, {}, QStringLiteral("4"), 1, {}, -1,
         {ivanovRating, ivanovaResult}},
        {"grade not 4", {}, {}, {}, QStringLiteral("4"), 3, {}, -1, {ivanovRating, ivanovaResult, petrovFinal}},
        {"grade below 5", {}, {}, {}, QStringLiteral("5"), 2, {}, -1, {ivanovResult, petrovFinal}},
        {"one character of the mask", QStringLiteral("ив?нов*"), {}, {}, {}, -1, {}, -1,
         {ivanovRating, ivanovResult, ivanovaResult}},
        {"a set left out", QStringLiteral("Иванов[!а]*"), {}, {}, {}, -1, {}, -1, {ivanovRating, ivanovResult}},
        {"group mask", {}, QStringLiteral("*22"), {}, {}, -1, {}, -1, {ivanovaResult}},
        {"a digit in the group mask", {}, QStringLiteral("ис-#2*"), {}, {}, -1, {}, -1, {ivanovaResult}},
        {"exam mask with the grade sign kept", {}, {}, QStringLiteral("Опт*"), QStringLiteral("5"), -1, {}, -1,
         {petrovFinal}},
        {"date before", {}, {}, {}, {}, -1, QStringLiteral("15.01.2026"), 2, {ivanovRating, ivanovResult}},
        {"date equal", {}, {}, {}, {}, -1, QStringLiteral("15.01.2026"), 0, {ivanovaResult}},
        {"a name typed without a pick", QStringLiteral("Иванов И.И."), {}, {}, {}, -1, {}, -1, {}},
        {"a double quote in a mask", QStringLiteral("Иван\"*"), {}, {}, {}, -1, {}, -1, {}},
        {"a double quote alone", QStringLiteral("\""), {}, {}, {}, -1, {}, -1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clickButton(w->clearButton);
        typeInto(w->studentBox, c.student);
        typeInto(w->groupBox, c.group);
        typeInto(w->examBox, c.exam);
        typeInto(w->gradeBox, c.grade);
        if (c.gradeSign >= 0)
            chooseSign(w->gradeSignButton, c.gradeSign);
        typeInto(w->dateBox, c.date);
        if (c.dateSign >= 0)
            chooseSign(w->dateSignButton, c.dateSign);
        msgs.clear();
        clickButton(w->searchButton);
        // No box for any case, including those with a double quote or a full name typed without a
        // pick: those narrow the grid to nothing rather than fail.
        EXPECT_TRUE(msgs.shown().isEmpty()) << msgs.last().text.toStdString();
        QList<qint64> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(gradesShown(), expected);
        EXPECT_EQ(w->gradesGrid->textMatrix(0, 6), QStringLiteral("Экзамен")) << "laid out again";
    }

    // The picked exam and type stand for their names.
    clickButton(w->showAllButton);
    clickButton(w->clearButton);
    pickExam(QStringLiteral("Оптика"));
    pickType(kTestResult);
    clickButton(w->searchButton);
    EXPECT_EQ(gradesShown(), QList<qint64>{ivanovaResult});
}

// A search that is refused, for lack of criteria or because the selection fails, leaves the grid
// with its previous narrowing.
TEST_F(GradesWindowTest, ARefusedSearchLeavesTheGridAsItWas)
{
    GradesWindow *w = open();
    // A first search narrows the grid to Петров's final grade, so a refused search that reloaded
    // or emptied the grid would show.
    typeInto(w->studentBox, QStringLiteral("Петров*"));
    clickButton(w->searchButton);
    ASSERT_EQ(gradesShown(), QList<qint64>{petrovFinal});
    const ExpectedBox failed{QStringLiteral("Не могу сделать выборку по заданным критериям"), Msg::Critical, kError};
    struct Case
    {
        QLineEdit *box;
        QString text;
        ExpectedBox shown;
    };
    // The time box alone counts as no search data. A quote or letter in a number box, an
    // impossible date, or an unclosed bracket in a mask makes the selection fail with a critical
    // box.
    const QList<Case> cases = {
        {w->timeBox, QStringLiteral("10:00:00"),
         {QStringLiteral("Введите для поиска какие-нибудь данные"), Msg::Exclamation, kError}},
        {w->percentBox, QStringLiteral("9\""), failed},
        {w->rightAnswersBox, QStringLiteral("2а"), failed},
        {w->dateBox, QStringLiteral("32.01.2026"), failed},
        {w->studentBox, QStringLiteral("Ив[ан*"), failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Clear empties the boxes without reloading the grid; that is why the expectation below
        // can still be Петров's grade alone.
        clickButton(w->clearButton);
        typeInto(c.box, c.text);
        msgs.clear();
        clickButton(w->searchButton);
        expectBoxes({c.shown});
        EXPECT_EQ(gradesShown(), QList<qint64>{petrovFinal}) << "the grid shows what it showed";
    }
}

// ---- pick lists -------------------------------------------------------------

TEST_F(GradesWindowTest, TheStudentPickGoesThroughTheGroupAndAGroupAloneEndsIt)
{
    // While the student pick is open, the grid hides and every other button is disabled. A
    // double-click on a student, or on a group alone, ends the pick and enables them again.
    GradesWindow *w = open();
    const QList<QPushButton *> others = {w->addButton,      w->changeButton,        w->searchButton,
                                         w->clearButton,    w->showAllButton,       w->pickGroupButton,
                                         w->pickExamButton, w->pickGradeTypeButton};
    clickButton(w->pickStudentButton);
    EXPECT_TRUE(w->groupList->isVisible());
    EXPECT_TRUE(w->studentList->isVisible());
    EXPECT_FALSE(w->gradesGrid->isVisible());
    // Only the header row until a group is clicked.
    EXPECT_EQ(w->studentList->rows(), 1) << "no group clicked yet";
    for (QPushButton *b : others)
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    clickRow(w->groupList, rowNamed(w->groupList, QStringLiteral("ИС-21")));
    // Only the students of the clicked group are listed; Иванова of ИС-22 is absent.
    EXPECT_EQ(namesIn(w->studentList), QStringList({QStringLiteral("Иванов И.И."), QStringLiteral("Петров П.П.")}));
    doubleClickRow(w->studentList, rowNamed(w->studentList, QStringLiteral("Петров П.П.")));
    EXPECT_EQ(w->studentBox->text(), QStringLiteral("Петров П.П."));
    EXPECT_EQ(w->groupBox->text(), QStringLiteral("ИС-21"));
    EXPECT_EQ(QList<qint64>({w->chosenStudentId(), w->chosenGroupId()}), QList<qint64>({petrov, is21}));
    EXPECT_FALSE(w->groupList->isVisible());
    EXPECT_FALSE(w->studentList->isVisible());
    EXPECT_TRUE(w->gradesGrid->isVisible());

    // A second pick is ended on the group: the group box and id change but the earlier student id
    // stays, so afterwards the chosen student need not belong to the chosen group.
    clickButton(w->pickStudentButton);
    doubleClickRow(w->groupList, rowNamed(w->groupList, QStringLiteral("ИС-22")));
    EXPECT_EQ(w->groupBox->text(), QStringLiteral("ИС-22"));
    EXPECT_EQ(w->chosenGroupId(), is22);
    EXPECT_EQ(w->chosenStudentId(), petrov) << "the student stays";
    EXPECT_FALSE(w->groupList->isVisible());
    EXPECT_FALSE(w->studentList->isVisible());
    // The pick button is checked too this time; it was left out of the disabled list above.
    for (QPushButton *b : others + QList<QPushButton *>{w->pickStudentButton})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(msgs.shown().isEmpty());
}

// Not run by default because of the DISABLED_ prefix. It writes images of the window, first with a
// test result loaded and the pointer over the add button, then with the first group of the pick
// list clicked.
TEST_F(GradesWindowTest, DISABLED_Screenshot)
{
    GradesWindow *w = open();
    doubleClickRow(w->gradesGrid, rowOf(ivanovResult), kStudentColumn);
    moveOver(w->addButton);
    w->grab().save(QStringLiteral("/tmp/gradeswindow.png"));
    clickButton(w->pickStudentButton);
    clickRow(w->groupList, 1);
    w->grab().save(QStringLiteral("/tmp/gradeswindow_pick.png"));
}

} // namespace
