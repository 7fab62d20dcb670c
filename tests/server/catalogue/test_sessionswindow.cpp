/*
 * Tests the sessions window with a fixture of its own: SetUp opens a scratch database, a scripted
 * message service records the boxes, and a ServerContext is handed to the window. Helpers insert
 * sessions and exams through Db::insert, read the table back in id order, and read the grid's rows
 * as "name|note", so the table and the grid can be compared with the same list. The window is
 * created with WA_DeleteOnClose and held through a QPointer, so TearDown deletes it only if it has
 * not already deleted itself. The steps of AddChangeAndDelete run in order against one window,
 * each expecting the table that the previous step left.
 */
#include "server/catalogue/sessionswindow.h"

#include "server/core/servercontext.h"
#include "server/ui/rowmarker.h"
#include "platform/core/database.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/hintline.h"
#include "platform/gui/messageservice.h"
#include "tests/support/guidrivers.h"
#include "tests/support/scratchfolder.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

// Lets gtest print QString values in failure messages as quoted text instead of raw bytes.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Texts and titles of the expected boxes; each is compared whole, so any change of wording in the
// window must be repeated here.
const QString kWarning = QStringLiteral("Предупреждение");
const QString kInputError = QStringLiteral("Ошибка ввода");
const QString kNoName = QStringLiteral("Необходимо ввести название сесии или учебного периода!");
const QString kBadChars = QStringLiteral("Недопустимо использование в названии сессии символов /\\?:<>|\"*");
const QString kDuplicate = QStringLiteral("Такая сессия уже есть, совпадение недопустимо!");
const QString kNotFound = QStringLiteral("Сессия не найдена!");

// One shown message box; the defaulted operator== compares text, style and title, which lets whole
// lists of boxes, order included, be checked with one EXPECT_EQ.
struct Box
{
    QString text;
    Msg::Style style;
    QString title;
    bool operator==(const Box &) const = default;
};

// Prints a Box in failure messages as style, quoted title and text.
void PrintTo(const Box &b, std::ostream *os)
{
    *os << b.style << " \"" << b.title.toStdString() << "\": " << b.text.toStdString();
}

// Builders for the boxes most steps expect; each fixes the style and title that belong to its kind
// of message.
Box warning(const QString &text)
{
    return {text, Msg::Exclamation, kWarning};
}
Box duplicate()
{
    return {kDuplicate, Msg::Exclamation, kInputError};
}
Box notFound()
{
    return {kNotFound, Msg::Information, QStringLiteral("Результат поиска")};
}
// The expected delete confirmation, with the session name placed inside the fixed text.
Box deleteQuestion(const QString &name)
{
    return {QStringLiteral("Вы уверены, что хотите удалить сесию  ") + name + QLatin1Char('?'), Msg::YesNo,
            QStringLiteral("Удаление")};
}

class SessionsWindowTest : public ::testing::Test
{
protected:
    // The ASSERT stops the test if the scratch database failed to open; hints are switched on so
    // that the hint tests see text.
    void SetUp() override
    {
        m.db = openScratchDatabase(folder);
        ASSERT_TRUE(m.db.isOpen());
        m.settings.showHints = true;
    }
    void TearDown() override
    {
        // The QPointer is null once the window has closed and deleted itself, and deleting null
        // does nothing; the window goes before the database is closed.
        delete window.data();
        closeScratchDatabase(m.db);
    }

    SessionsWindow *open()
    {
        window = new SessionsWindow(m);
        // WA_DeleteOnClose makes a close destroy the window, which is why it is held through a
        // QPointer rather than owned.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->showModal();
        return window;
    }

    qint64 insert(const QString &table, const Db::Fields &fields)
    {
        QString why;
        // Db::insert returns an optional id and fills why on failure; a failure is reported
        // without stopping the test, and 0 is returned in place of an id.
        const auto id = Db::insert(m.db, table, fields, &why);
        EXPECT_TRUE(id) << why.toStdString();
        return id.value_or(0);
    }
    qint64 session(const QString &name, const QString &note = QStringLiteral(""))
    {
        return insert(QStringLiteral("sessions"), {{QStringLiteral("session"), name}, {QStringLiteral("primech"), note}});
    }
    // An exam of the session, which keeps the session from being deleted.
    void examOf(qint64 sessionId)
    {
        const qint64 discipline = insert(QStringLiteral("disciplines"), {{QStringLiteral("disciplina"), QStringLiteral("Физика")},
                                                                         {QStringLiteral("papka"), QStringLiteral("Физика")},
                                                                         {QStringLiteral("obkolvop"), 25}});
        insert(QStringLiteral("ekzameny"), {{QStringLiteral("ekzamen"), QStringLiteral("Физика, зачёт")},
                                            {QStringLiteral("disciplina"), discipline},
                                            {QStringLiteral("session"), sessionId},
                                            {QStringLiteral("kolvop"), 5},
                                            {QStringLiteral("timetest"), 10}});
    }

    // "name|note" of every stored session, in the table's order.
    QStringList stored()
    {
        QSqlQuery q(m.db);
        // listed() is compared with this list unsorted, so the grid is expected in id order as
        // well: Весенняя сессия, added last, is expected last although it comes first
        // alphabetically.
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT session, primech FROM sessions ORDER BY id")));
        QStringList out;
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
        return out;
    }
    // The list's rows as "name|note".
    QStringList listed() const
    {
        QStringList out;
        // Row 0 holds the headers, so data rows start at 1; column 1 is the name and column 2 the
        // note, while column 0 is hidden.
        for (int r = 1; r < window->sessionList->rows(); ++r)
            out << window->sessionList->textMatrix(r, 1) + QLatin1Char('|') + window->sessionList->textMatrix(r, 2);
        return out;
    }
    // Reports a non-fatal failure and returns 0 when no row has the name, so the caller then acts
    // on the header row.
    int rowNamed(const QString &name) const
    {
        for (int r = 1; r < window->sessionList->rows(); ++r)
            if (window->sessionList->textMatrix(r, 1) == name)
                return r;
        ADD_FAILURE() << "no row " << name.toStdString();
        return 0;
    }
    // Converts the recorded messages into Box values so they can be compared with the expected
    // lists.
    QList<Box> shown() const
    {
        QList<Box> out;
        for (const auto &s : msgs.shown())
            out << Box{s.text, s.style, s.title};
        return out;
    }
    int markedTop() const
    {
        // The marker's expected top: the grid's y in layout units plus cellTop() plus 10.
        return layoutUnits(window->sessionList->y()) + window->sessionList->cellTop() + 10;
    }

    // Members are destroyed in reverse order, so the scratch folder outlives the context that
    // holds the database.
    ScratchFolder folder;
    ScriptedMessages msgs;
    ServerContext m;
    QPointer<SessionsWindow> window;
};

TEST_F(SessionsWindowTest, AddChangeAndDelete)
{
    session(QStringLiteral("Зимняя сессия 2024"), QStringLiteral("ИВТ"));
    session(QStringLiteral("Летняя сессия 2024"));
    examOf(session(QStringLiteral("Осенний семестр")));
    SessionsWindow *w = open();

    enum class Act { Add, Change, Delete };
    struct Step
    {
        const char *what;
        Act act;
        QString row;                 // double-clicked (change) or clicked (delete) first
        // An empty optional leaves the box untouched, keeping what a double-click loaded or the
        // clear at the end of the previous step.
        std::optional<QString> name; // typed; nothing keeps the box as it is
        std::optional<QString> note;
        QList<Box> boxes;            // shown, in order
        QStringList after;           // the sessions stored afterwards
        int answer = Msg::Yes;       // to the delete question
    };
    const QStringList start = {QStringLiteral("Зимняя сессия 2024|ИВТ"), QStringLiteral("Летняя сессия 2024|"),
                               QStringLiteral("Осенний семестр|")};
    const QStringList added = start + QStringList{QStringLiteral("Весенняя сессия|")};
    // Each expected state is derived from the one before: noteChanged sets the first session's
    // note to "ИВТ, ПМ", renamed turns the second session into the winter name with an empty note,
    // and deleted drops the last one, Весенняя сессия.
    QStringList noteChanged = added;
    noteChanged[0] = QStringLiteral("Зимняя сессия 2024|ИВТ, ПМ");
    QStringList renamed = noteChanged;
    renamed[1] = QStringLiteral("Зимняя сессия 2024|");
    QStringList deleted = renamed;
    deleted.removeLast();

    const QString winter = QStringLiteral("Зимняя сессия 2024");
    const QString spring = QStringLiteral("Весенняя сессия");
    // Add refuses a name already in use even when the note differs, but change refuses only a name
    // and note that match together: the unchanged winter row is a duplicate, while renaming the
    // summer session to the winter name with an empty note is accepted.
    const QList<Step> steps = {
        {"no name", Act::Add, {}, QStringLiteral(""), QStringLiteral("заметка"), {warning(kNoName)}, start},
        {"blanks only", Act::Add, {}, QStringLiteral("   "), QStringLiteral(""), {warning(kNoName)}, start},
        {"slash", Act::Add, {}, QStringLiteral("Сессия 1/2"), QStringLiteral(""), {warning(kBadChars)}, start},
        {"double quote", Act::Add, {}, QStringLiteral("Сессия \"А\""), QStringLiteral(""), {warning(kBadChars)}, start},
        {"star", Act::Add, {}, QStringLiteral("Сессия*"), QStringLiteral(""), {warning(kBadChars)}, start},
        {"same name, other note", Act::Add, {}, winter, QStringLiteral("другое"), {duplicate()}, start},
        {"same name in other letter case", Act::Add, {}, QStringLiteral("ЗИМНЯЯ сессия 2024"), QStringLiteral(""),
         {duplicate()}, start},
        {"new name", Act::Add, {}, spring, QStringLiteral(""), {}, added},
        {"change of nothing", Act::Change, winter, {}, {}, {duplicate()}, added},
        {"change to no name", Act::Change, winter, QStringLiteral(" "), {}, {warning(kNoName)}, added},
        {"change to a bad name", Act::Change, winter, QStringLiteral("Зимняя?"), {}, {warning(kBadChars)}, added},
        {"change of the note alone", Act::Change, winter, {}, QStringLiteral("ИВТ, ПМ"), {}, noteChanged},
        {"rename to a name in use, other note", Act::Change, QStringLiteral("Летняя сессия 2024"), winter, {}, {},
         renamed},
        {"rename to a name and note in use", Act::Change, spring, winter, QStringLiteral("ИВТ, ПМ"), {duplicate()},
         renamed},
        {"delete of a session with an exam", Act::Delete, QStringLiteral("Осенний семестр"), {}, {},
         {deleteQuestion(QStringLiteral("Осенний семестр")),
          {QStringLiteral("Невозможно удаление этой сессии - есть связанные с ней записи!"), Msg::Critical,
           QStringLiteral("Ошибка удаления")}},
         renamed},
        {"delete answered no", Act::Delete, spring, {}, {}, {deleteQuestion(spring)}, renamed, Msg::No},
        {"delete", Act::Delete, spring, {}, {}, {deleteQuestion(spring)}, deleted},
    };

    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        msgs.clear();
        // Stays 0 for add and delete; it is used only by the current-row check for changes that
        // show no box.
        int row = 0;
        if (s.act == Act::Change) {
            row = rowNamed(s.row);
            doubleClickRow(w->sessionList, row);
        } else if (s.act == Act::Delete) {
            clickRow(w->sessionList, rowNamed(s.row));
        }
        if (s.name)
            typeInto(w->nameBox, *s.name);
        if (s.note)
            typeInto(w->noteBox, *s.note);
        // Taken after typing and before the click, so a refusal can be checked to keep exactly
        // what the boxes held, including text loaded by the double-click.
        const QString typedName = w->nameBox->text();
        const QString typedNote = w->noteBox->text();
        if (s.act == Act::Delete)
            msgs.answer(s.answer);

        clickButton(s.act == Act::Add ? w->addButton : s.act == Act::Change ? w->changeButton : w->deleteButton);

        EXPECT_EQ(shown(), s.boxes);
        EXPECT_EQ(stored(), s.after);
        EXPECT_EQ(listed(), s.after) << "the list shows the table";
        // A step counts as refused when its first box is a warning; the duplicate box is also an
        // Exclamation, while the delete with an exam starts with the question and therefore falls
        // into the emptied-boxes branch.
        const bool refused = !s.boxes.isEmpty() && s.boxes.first().style == Msg::Exclamation;
        if (refused) {
            EXPECT_EQ(w->nameBox->text(), typedName) << "the boxes keep their texts";
            EXPECT_EQ(w->noteBox->text(), typedNote);
        } else if (s.answer == Msg::Yes) {
            EXPECT_TRUE(w->nameBox->text().isEmpty());
            EXPECT_TRUE(w->noteBox->text().isEmpty());
        }
        // Only steps with no box at all check the current row: after an add it is the last row,
        // after a change it is the row that was double-clicked.
        if (!refused && s.boxes.isEmpty()) {
            EXPECT_EQ(w->sessionList->row(), s.act == Act::Add ? w->sessionList->rows() - 1 : row);
        }
        // The header text and the hidden id column must survive every refresh of the list.
        EXPECT_EQ(w->sessionList->textMatrix(0, 1), QStringLiteral("Сессия или учебный период"))
            << "laid out again after every refresh";
        EXPECT_TRUE(w->sessionList->isColumnHidden(0));
        // Each step starts with empty boxes, as after a successful one.
        w->nameBox->clear();
        w->noteBox->clear();
    }
}

TEST_F(SessionsWindowTest, AnEmptyList)
{
    SessionsWindow *w = open();
    typeInto(w->nameBox, QStringLiteral("Зимняя сессия"));
    clickButton(w->changeButton);
    clickButton(w->findButton);
    EXPECT_TRUE(msgs.shown().isEmpty()) << "a change and a find on an empty list do nothing";
    // Clicks the header at (5, 5), away from any row; with no rows the marker must stay at
    // HiddenTop.
    QTest::mouseClick(w->sessionList->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(w->rowMarker->top(), RowMarker::HiddenTop) << "a click on an empty list leaves the arrow";
    // Delete is the only one of these buttons that warns on an empty list, and the table stays
    // empty.
    clickButton(w->deleteButton);
    EXPECT_EQ(shown(), QList<Box>{warning(QStringLiteral("База данных пустая или не выбрана опция списка!"))});
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(SessionsWindowTest, FindComparesTheNameExactly)
{
    session(QStringLiteral("Зимняя сессия 2024"));
    session(QStringLiteral("Летняя сессия 2024"));
    session(QStringLiteral("Осенний семестр"));
    SessionsWindow *w = open();
    struct Case
    {
        QString typed;
        int row; // 0: not found
    };
    // Data rows in id order are Зимняя 1, Летняя 2 and Осенний 3; three blanks give the not-found
    // box, not the empty-text error that only truly empty text gets.
    const QList<Case> cases = {
        {QStringLiteral("Летняя сессия 2024"), 2}, {QStringLiteral("Осенний семестр"), 3},
        {QStringLiteral("летняя сессия 2024"), 0}, {QStringLiteral("Летняя сессия 2024 "), 0},
        {QStringLiteral("Летняя"), 0},             {QStringLiteral("Летняя*"), 0},
        {QStringLiteral("*"), 0},                  {QStringLiteral("   "), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        msgs.clear();
        // Each case starts on row 1 with the marker hidden; a miss must leave row 1 current and
        // the marker hidden.
        w->sessionList->setRow(1);
        w->rowMarker->hide();
        typeInto(w->nameBox, c.typed);
        clickButton(w->findButton);
        if (c.row) {
            EXPECT_TRUE(msgs.shown().isEmpty());
            EXPECT_EQ(w->sessionList->row(), c.row);
            EXPECT_EQ(w->rowMarker->top(), markedTop());
        } else {
            EXPECT_EQ(shown(), QList<Box>{notFound()});
            EXPECT_EQ(w->sessionList->row(), 1);
            EXPECT_EQ(w->rowMarker->top(), RowMarker::HiddenTop);
        }
    }
    msgs.clear();
    typeInto(w->nameBox, QString());
    clickButton(w->findButton);
    const Box nothingTyped{QStringLiteral("Введите для поиска название сессии или учебного периода!"),
                           Msg::Exclamation, QStringLiteral("Ошибка")};
    EXPECT_EQ(shown(), QList<Box>{nothingTyped});
}

TEST_F(SessionsWindowTest, QuotesAndMaskCharactersAreStoredAndFoundAsTyped)
{
    SessionsWindow *w = open();
    const QString name = QStringLiteral("Сессия О'Нила 100% а_б");
    const QString look = QStringLiteral("Сессия О'Нила 100x аxб"); // what "%" and "_" would match as a mask
    const QString note = QStringLiteral("\"важно\" * ' %_");
    // look is added first, so name lands on row 2; if % or _ acted as masks, one of the two would
    // be taken for a duplicate of the other.
    for (const QString &n : {look, name}) {
        typeInto(w->nameBox, n);
        typeInto(w->noteBox, note);
        clickButton(w->addButton);
    }
    EXPECT_TRUE(msgs.shown().isEmpty()) << "neither name is a duplicate of the other";
    EXPECT_EQ(stored(), QStringList({look + QLatin1Char('|') + note, name + QLatin1Char('|') + note}));

    typeInto(w->nameBox, name);
    clickButton(w->findButton);
    EXPECT_TRUE(msgs.shown().isEmpty());
    EXPECT_EQ(w->sessionList->row(), 2);
    // A trailing star is taken literally, so this text matches nothing.
    typeInto(w->nameBox, QStringLiteral("Сессия О'Нила 100%*"));
    clickButton(w->findButton);
    EXPECT_EQ(shown(), QList<Box>{notFound()});

    // The record loaded unchanged is found by the duplicate query, quotes and all.
    msgs.clear();
    // The double-click loads the name and the note with their quotes unchanged, and clicking
    // change without editing must then report the record as a duplicate of itself.
    doubleClickRow(w->sessionList, 2);
    EXPECT_EQ(w->nameBox->text(), name);
    EXPECT_EQ(w->noteBox->text(), note);
    clickButton(w->changeButton);
    EXPECT_EQ(shown(), QList<Box>{duplicate()});
}

TEST_F(SessionsWindowTest, TheWindowAndItsHints)
{
    session(QStringLiteral("Зимняя сессия 2024"), QStringLiteral("ИВТ"));
    SessionsWindow *w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Сессии и учебные периоды"));
    EXPECT_EQ(w->nameBox->toolTip(),
              QStringLiteral("Введите название сессии/учебного периода (макс. 50 символов). *Обязательное поле"));
    // Both boxes cap input at 50 characters, as the tooltip says for the name.
    EXPECT_EQ(w->nameBox->maxLength(), 50);
    EXPECT_EQ(w->noteBox->maxLength(), 50);
    EXPECT_EQ(w->sessionList->textMatrix(0, 2), QStringLiteral("Примечание"));

    moveOver(w->findButton);
    EXPECT_EQ(w->hintLabel->text(), QStringLiteral("Введите название сессии/учебного периода и нажмите кнопку, "
                                                   "чтобы быстро найти в списке"));
    moveOver(w->nameBox);
    // Moving over the name box leaves the hint line showing the button's text from the previous
    // move.
    EXPECT_FALSE(w->hintLabel->text().isEmpty()) << "a box has no hint: the line keeps its text";
    moveOver(w, QPoint(2, 2));
    EXPECT_TRUE(w->hintLabel->text().isEmpty()) << "the bare window has no hint text";
    // The setting is read on each move, so switching hints off takes effect without reopening the
    // window.
    m.settings.showHints = false;
    moveOver(w->deleteButton);
    EXPECT_TRUE(w->hintLabel->text().isEmpty());

    // A single click on a row shows the marker at the same place that a successful find puts it.
    clickRow(w->sessionList, 1);
    EXPECT_EQ(w->rowMarker->top(), markedTop());
}

} // namespace
