// "Дисциплины" driven as the examiner drives it: boxes typed, buttons and
// rows clicked, every box answered by the message service.
#include "server/catalogue/disciplineswindow.h"
#include "server/ui/catalogueeditor.h"
#include "server/ui/operatorbuttons.h"
#include "platform/gui/flexgrid.h"
#include "tests/server/catalogue/windowtest.h"
#include "tests/support/guidrivers.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kWarning = QStringLiteral("Предупреждение");
const QString kInputError = QStringLiteral("Ошибка ввода");
const QString kError = QStringLiteral("Ошибка");
// The nine characters refused in a discipline name.
const QString kNineChars = QStringLiteral("/\\?:<>|\"*");
// Unlike kNineChars, this list lacks the backslash, which folder paths use between their parts.
const QString kFolderRefusal = QStringLiteral("Недопустимо использование в названии папки символов /?:<>|\"*");
const QString kDuplicate = QStringLiteral("Такая дисциплина уже есть, совпадение недопустимо!");

class DisciplinesWindowTest : public CatalogueWindowTest
{
protected:
    void TearDown() override
    {
        // The window goes before the base fixture's teardown runs.
        window.reset();
        CatalogueWindowTest::TearDown();
    }

    DisciplinesWindow *open()
    {
        window = std::make_unique<DisciplinesWindow>(context);
        window->showModeless();
        return window.get();
    }

    qint64 discipline(const QString &name, const QString &folder, int count, const QString &note = QStringLiteral(""))
    {
        // Returns the new row's id, which tests compare against list rows and the table dump.
        return insert(QStringLiteral("disciplines"), {{QStringLiteral("disciplina"), name},
                                                      {QStringLiteral("papka"), folder},
                                                      {QStringLiteral("primech"), note},
                                                      {QStringLiteral("obkolvop"), count}});
    }
    // An exam of the discipline, so that the database refuses its deletion.
    void examOf(qint64 disciplineId)
    {
        // Each call adds its own session, and the exam refers to the discipline by its id.
        const qint64 session = insert(QStringLiteral("sessions"), {{QStringLiteral("session"), QStringLiteral("Зима")}});
        insert(QStringLiteral("ekzameny"), {{QStringLiteral("ekzamen"), QStringLiteral("Зачёт")},
                                            {QStringLiteral("disciplina"), disciplineId},
                                            {QStringLiteral("session"), session},
                                            {QStringLiteral("kolvop"), 5},
                                            {QStringLiteral("timetest"), 10}});
    }
    // Every discipline as "id|name|folder|note|count", the count with its
    // stored type, so that a count stored as text shows.
    QStringList table()
    {
        QSqlQuery q(context.db);
        // typeof() shows each count's storage type, so a count stored as text would not match
        // record()'s "integer".
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT id, disciplina, papka, primech, obkolvop, typeof(obkolvop) "
                                          "FROM disciplines ORDER BY id")));
        QStringList out;
        while (q.next()) {
            QStringList fields;
            // Six columns: id, the four fields and the count's type.
            for (int i = 0; i < 6; ++i)
                fields << q.value(i).toString();
            out << fields.join(QLatin1Char('|'));
        }
        return out;
    }
    static QString record(qint64 id, const QString &name, const QString &folder, const QString &note, int count)
    {
        // Builds a line in table()'s form, with the count always typed as integer.
        return QStringList{QString::number(id), name, folder, note, QString::number(count), QStringLiteral("integer")}
            .join(QLatin1Char('|'));
    }

    std::unique_ptr<DisciplinesWindow> window;
};

// ---- add, change, delete ----------------------------------------------------

TEST_F(DisciplinesWindowTest, AddChangeAndDeleteRefuseInOrderAndStoreExactly)
{
    // Two seeded records; chemistry gets an exam so that its deletion is refused later.
    const qint64 physics = discipline(QStringLiteral("Физика"), QStringLiteral("Физика"), 25);
    const qint64 chemistry = discipline(QStringLiteral("Химия"), QStringLiteral("Химия"), 30, QStringLiteral("лаб"));
    examOf(chemistry);
    DisciplinesWindow *w = open();

    enum Op { Add, Change, Delete };
    struct Case
    {
        Op op;
        QString row; // the row double-clicked (change) or clicked (delete); empty: none
        QString name, folder, note, count;
        QString text{}; // the last box shown; empty: none, the operation done
        // Defaults for a refusal: an exclamation box titled "Предупреждение", and Yes to a delete
        // question.
        Msg::Style style = Msg::Exclamation;
        QString title = kWarning;
        int answer = Msg::Yes; // to the delete question
    };
    // Quotes, "%", "_" and "*" in name, folder and note test that they are stored as typed and
    // that "%" and "_" are not wildcards in the duplicate check.
    const QString quoted = QStringLiteral("О'Нил 100% а_б");
    const QString quotedFolder = QStringLiteral("О'Нил\\Тесты");
    const QString quotedNote = QStringLiteral("\"важно\" ' %_*");
    const QString max = QStringLiteral("Максимальное кол-во вопросов 500! Исправьте и повторите операцию.");
    const QString min = QStringLiteral("Минимальное кол-во вопросов 5! Исправьте и повторите операцию.");
    const QString f = QStringLiteral("Физика");
    const QString f2 = QStringLiteral("Физика 2");
    // The cases run in order and depend on each other: Оптика is added before it is deleted, and
    // the quoted record before it is changed. From the two seeded rows, four adds and one delete
    // leave five. Counts are read by their leading digits: "600ж" is 600 and over the maximum,
    // "абв" is 0 and under the minimum, while "12а" and "7.5" pass the range checks and then fail
    // to store. "12а" with an existing name and folder shows the duplicate box instead, so the
    // duplicate query comes before the store.
    const QList<Case> cases = {
        // Add: the refusals in their order.
        {Add, {}, {}, f, {}, QStringLiteral("25"), QStringLiteral("Необходимо ввести название дисциплины!")},
        {Add, {}, QStringLiteral("Ф/Х"), {}, {}, {},
         QStringLiteral("Недопустимо использование в названии дисциплины символов ") + kNineChars},
        {Add, {}, f2, QStringLiteral("  "), {}, QStringLiteral("25"),
         QStringLiteral("Необходимо выбрать папку с вопросами по дисциплине!")},
        {Add, {}, f2, QStringLiteral("Физика\\Тесты/1"), {}, {}, kFolderRefusal},
        {Add, {}, f2, QStringLiteral("Физика\\Тесты"), {}, {},
         QStringLiteral("Необходимо указать кол-во вопросов по дисциплине!")},
        {Add, {}, f2, f, {}, QStringLiteral("501"), max},
        {Add, {}, f2, f, {}, QStringLiteral("600ж"), max},
        {Add, {}, f2, f, {}, QStringLiteral("4"), min},
        {Add, {}, f2, f, {}, QStringLiteral("0"), min},
        {Add, {}, f2, f, {}, QStringLiteral("абв"), min},
        // Passes the range checks by its leading 12, but is no number to
        // store: the store fails, after the duplicate query.
        {Add, {}, f2, f, {}, QStringLiteral("12а"), QStringLiteral("Ошибка добавления записи"), Msg::Critical,
         kError},
        {Add, {}, f2, f, {}, QStringLiteral("7.5"), QStringLiteral("Ошибка добавления записи"), Msg::Critical,
         kError},
        {Add, {}, f, f, {}, QStringLiteral("12а"), kDuplicate, Msg::Exclamation, kInputError},
        // Duplicates: the same name and folder, in any letter case.
        {Add, {}, f, f, QStringLiteral("другое"), QStringLiteral("40"), kDuplicate, Msg::Exclamation, kInputError},
        {Add, {}, QStringLiteral("ФИЗИКА"), QStringLiteral("физика"), {}, QStringLiteral("25"), kDuplicate,
         Msg::Exclamation, kInputError},
        // The same name with another folder, the same folder under another name.
        {Add, {}, f, QStringLiteral("Физика\\Тесты"), {}, QStringLiteral("5")},
        {Add, {}, QStringLiteral("Оптика"), f, {}, QStringLiteral("500")},
        // Quotes, "%", "_" and "*" stored as typed; "%" and "_" match only themselves.
        {Add, {}, quoted, quotedFolder, quotedNote, QStringLiteral(" 25")},
        {Add, {}, QStringLiteral("о'нил 100% А_Б"), QStringLiteral("о'НИЛ\\тесты"), {}, QStringLiteral("30"),
         kDuplicate, Msg::Exclamation, kInputError},
        {Add, {}, QStringLiteral("О'Нил 100x аxб"), quotedFolder, {}, QStringLiteral("30")},

        // Change: a record left as stored is a duplicate, note or none.
        {Change, QStringLiteral("Химия"), QStringLiteral("Химия"), QStringLiteral("Химия"), QStringLiteral("лаб"),
         QStringLiteral("30"), kDuplicate, Msg::Exclamation, kInputError},
        {Change, f, f, f, {}, QStringLiteral("25"), kDuplicate, Msg::Exclamation, kInputError},
        {Change, quoted, quoted, quotedFolder, quotedNote, QStringLiteral("25"), kDuplicate, Msg::Exclamation,
         kInputError},
        {Change, f, f, {}, {}, QStringLiteral("25"), QStringLiteral("Введите необходимые данные!"),
         Msg::Exclamation, kInputError},
        {Change, f, QStringLiteral("Физика?"), f, {}, QStringLiteral("25"),
         QStringLiteral("Недопустимо использование в названии символов ") + kNineChars},
        {Change, f, f, QStringLiteral("..\\Физика"), {}, QStringLiteral("25"), kFolderRefusal},
        {Change, f, f, f, {}, QStringLiteral("3а"), min},
        {Change, f, f, f, {}, QStringLiteral("30а"), QStringLiteral("Ошибка изменения записи"), Msg::Critical,
         kError},
        {Change, f, f, f, {}, QStringLiteral("501"), max},
        {Change, f, QStringLiteral("Физика и астрономия"), QStringLiteral("Кафедра\\Физика"),
         QStringLiteral("курс 1"), QStringLiteral("26")},
        {Change, quoted, quoted, quotedFolder, quotedNote + QStringLiteral("!"), QStringLiteral("25")},

        // Delete: an exam keeps its discipline; No keeps the record.
        {Delete, QStringLiteral("Химия"), {}, {}, {}, {},
         QStringLiteral("Невозможно удаление этой дисциплины - есть связанные с ней записи!"), Msg::Critical,
         QStringLiteral("Ошибка удаления")},
        {Delete, QStringLiteral("Оптика"), {}, {}, {}, {}, QStringLiteral("Вы уверены, что хотите удалить дисциплину  Оптика?"),
         Msg::YesNo, QStringLiteral("Удаление"), Msg::No},
        {Delete, QStringLiteral("Оптика"), {}, {}, {}, {}},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE((QStringList{QString::number(c.op), c.row, c.name, c.folder, c.note, c.count}.join(
                          QLatin1Char('|')))
                         .toStdString());
        msgs.clear();
        // The row is found by name; no name gives no row and an id of 0.
        const int r = rowNamed(w->disciplineList, c.row);
        const qint64 id = r > 0 ? rowId(w->disciplineList, r) : 0;
        // Guards against a case naming a row that an earlier case removed or renamed.
        ASSERT_EQ(c.row.isEmpty(), id == 0) << "the row to act on is listed";
        // Snapshot before acting, to prove a refusal writes nothing.
        const QStringList before = table();

        if (c.op == Delete) {
            clickRow(w->disciplineList, r);
            // The scripted answer to the delete question is set before the click that asks it.
            msgs.answer(c.answer);
            clickButton(w->deleteButton);
        } else {
            if (c.op == Change)
                doubleClickRow(w->disciplineList, r);
            typeInto(w->nameBox, c.name);
            typeInto(w->folderBox, c.folder);
            typeInto(w->noteBox, c.note);
            typeInto(w->questionCountBox, c.count);
            clickButton(c.op == Add ? w->addButton : w->changeButton);
        }

        if (!c.text.isEmpty()) {
            expectBox({c.text, c.style, c.title});
            EXPECT_EQ(table(), before) << "nothing written";
            // The list holds one row more than the table: the header row.
            EXPECT_EQ(w->disciplineList->rows(), before.size() + 1);
            if (c.op != Delete) {
                // After a refusal the typed texts stay for correcting.
                EXPECT_EQ(w->nameBox->text(), c.name) << "the boxes keep their texts";
            }
            continue;
        }
        // A success shows no box, apart from the question a delete asks.
        EXPECT_EQ(msgs.shown().size(), c.op == Delete ? 1 : 0) << "the question alone";
        const QStringList after = table();
        EXPECT_EQ(w->disciplineList->rows(), after.size() + 1) << "the list shows the table";
        for (QLineEdit *box : {w->nameBox, w->folderBox, w->noteBox, w->questionCountBox})
            EXPECT_TRUE(box->text().isEmpty()) << "the boxes are emptied";
        QStringList expected = before;
        // Finds a record's place in the snapshot by the id in its first field, -1 when absent.
        const auto at = [&](qint64 of) {
            for (int i = 0; i < before.size(); ++i)
                if (before[i].section(QLatin1Char('|'), 0, 0).toLongLong() == of)
                    return i;
            return -1;
        };
        ASSERT_TRUE(c.op == Add || at(id) >= 0);
        if (c.op == Add) {
            ASSERT_EQ(after.size(), before.size() + 1);
            const qint64 added = after.last().section(QLatin1Char('|'), 0, 0).toLongLong();
            // The count is stored trimmed as a number, so " 25" becomes 25.
            expected << record(added, c.name, c.folder, c.note, c.count.trimmed().toInt());
        } else if (c.op == Change) {
            expected.replace(at(id), record(id, c.name, c.folder, c.note, c.count.trimmed().toInt()));
        } else {
            expected.removeAt(at(id));
        }
        EXPECT_EQ(after, expected);
    }
    EXPECT_EQ(table().size(), 5);
    EXPECT_GT(rowNamed(w->disciplineList, QStringLiteral("Химия")), 0);
    EXPECT_TRUE(rowNamed(w->disciplineList, QStringLiteral("Физика и астрономия")) > 0);
    // The change case named Физика altered the seeded record: its id is kept under the new name.
    EXPECT_EQ(rowId(w->disciplineList, rowNamed(w->disciplineList, QStringLiteral("Физика и астрономия"))), physics);
}

TEST_F(DisciplinesWindowTest, ClearingTheBoxesForgetsTheLoadedRecord)
{
    const qint64 first = discipline(QStringLiteral("Физика"), QStringLiteral("Физика"), 25);
    const qint64 second = discipline(QStringLiteral("Химия"), QStringLiteral("Химия"), 30);
    DisciplinesWindow *w = open();
    doubleClickRow(w->disciplineList, rowNamed(w->disciplineList, QStringLiteral("Физика")));
    // A double-click loads the record and puts focus on the name box.
    EXPECT_EQ(w->focusWidget(), w->nameBox);
    clickButton(w->clearButton);
    for (QLineEdit *b : {w->folderBox, w->nameBox, w->questionCountBox, w->noteBox})
        EXPECT_TRUE(b->text().isEmpty());
    // Clearing also forgets which record was loaded.
    EXPECT_EQ(w->editor->loadedId(), 0);

    // With nothing loaded, the selected row is meant.
    clickRow(w->disciplineList, rowNamed(w->disciplineList, QStringLiteral("Химия")));
    typeInto(w->nameBox, QStringLiteral("Химия 2"));
    typeInto(w->folderBox, QStringLiteral("Химия2"));
    typeInto(w->questionCountBox, QStringLiteral("31"));
    // With nothing loaded, Change applies to the clicked row, Химия.
    clickButton(w->changeButton);
    EXPECT_TRUE(msgs.shown().isEmpty());
    // The empty note is stored as an empty string, and Физика is untouched.
    EXPECT_EQ(table(), QStringList({record(first, QStringLiteral("Физика"), QStringLiteral("Физика"), {}, 25),
                                    record(second, QStringLiteral("Химия 2"), QStringLiteral("Химия2"), {}, 31)}));
}

TEST_F(DisciplinesWindowTest, ChangeOnAnEmptyListDoesNothing)
{
    DisciplinesWindow *w = open();
    typeInto(w->nameBox, QStringLiteral("Физика"));
    typeInto(w->folderBox, QStringLiteral("Физика"));
    typeInto(w->questionCountBox, QStringLiteral("25"));
    clickButton(w->changeButton);
    // With no row in the list, Change shows no box and writes nothing.
    EXPECT_TRUE(msgs.shown().isEmpty());
    EXPECT_TRUE(table().isEmpty());
}

// ---- the question folder ----------------------------------------------------

TEST_F(DisciplinesWindowTest, AFolderOutsideTheWorkFolderIsRefused)
{
    // Refused: segments of dots alone, a leading backslash, drive letters, a server path and a
    // forward slash. Any of them would point outside the work folder.
    DisciplinesWindow *w = open();
    for (const char *typed : {"..", "..\\Windows", "Физика\\..\\..\\Windows", "Физика\\..", ".\\Физика", "...",
                              ". .\\Физика", "\\Физика", " \\Физика", "C:\\Test\\Физика", "c:Физика",
                              "\\\\сервер\\Физика", "Физика/Тесты"}) {
        SCOPED_TRACE(typed);
        msgs.clear();
        typeInto(w->nameBox, QStringLiteral("Физика"));
        typeInto(w->folderBox, QString::fromUtf8(typed));
        typeInto(w->questionCountBox, QStringLiteral("25"));
        clickButton(w->addButton);
        expectBox({kFolderRefusal, Msg::Exclamation, kWarning});
        EXPECT_TRUE(table().isEmpty());
    }
    // Dots inside a folder's name are the name's own.
    int added = 0;
    // Dots within a name, or a name starting with a dot, are accepted.
    for (const char *typed : {"Физика..2", "Физика\\Тесты.1", ".Скрытая"}) {
        SCOPED_TRACE(typed);
        msgs.clear();
        // Each add gets its own name, so no case is refused as a duplicate.
        typeInto(w->nameBox, QStringLiteral("Физика %1").arg(++added));
        typeInto(w->folderBox, QString::fromUtf8(typed));
        typeInto(w->questionCountBox, QStringLiteral("25"));
        clickButton(w->addButton);
        EXPECT_TRUE(msgs.shown().isEmpty()) << msgs.last().text.toStdString();
    }
    // Three accepted folders, three records.
    EXPECT_EQ(table().size(), 3);
}

TEST_F(DisciplinesWindowTest, BrowseFillsTheFolderBoxThroughThePicker)
{
    ASSERT_TRUE(QDir().mkpath(folder.path(QStringLiteral("Вопросы/Физика"))));
    discipline(QStringLiteral("Химия"), QStringLiteral("Химия"), 30);
    DisciplinesWindow *w = open();
    typeInto(w->nameBox, QStringLiteral("Физика"));
    typeInto(w->folderBox, QStringLiteral("старая"));

    // The picker opens for choosing a discipline folder and is kept by the window until it goes.
    clickButton(w->browseButton);
    FolderPickerDialog *picker = w->folderPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->purpose(), FolderPickPurpose::DisciplineFolder);
    ASSERT_TRUE(picker->setPath(folder.path(QStringLiteral("Вопросы/Физика"))));
    clickButton(picker->backButton);
    // Posted deferred deletes are flushed before folderPicker() is checked for null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(msgs.shown().isEmpty()) << msgs.last().text.toStdString();
    EXPECT_EQ(w->folderPicker(), nullptr) << "the picker has gone";
    // The picked absolute path comes back relative to the work folder, with a backslash.
    EXPECT_EQ(w->folderBox->text(), QStringLiteral("Вопросы\\Физика"));
    EXPECT_EQ(w->nameBox->text(), QStringLiteral("Физика")) << "nothing else changes";
    EXPECT_EQ(w->disciplineList->textMatrix(0, 2), QStringLiteral("Папка с вопросами"));
    EXPECT_TRUE(w->disciplineList->isColumnHidden(0)) << "the list is laid out again";

    // A second opening closed by its close box picks nothing.
    clickButton(w->browseButton);
    ASSERT_NE(w->folderPicker(), nullptr);
    // Closing by the close box leaves the folder box as it was.
    w->folderPicker()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w->folderBox->text(), QStringLiteral("Вопросы\\Физика"));

    typeInto(w->questionCountBox, QStringLiteral("12"));
    clickButton(w->addButton);
    EXPECT_TRUE(msgs.shown().isEmpty());
    // The picked folder is stored as shown in the box.
    EXPECT_EQ(table().last().section(QLatin1Char('|'), 1, 2), QStringLiteral("Физика|Вопросы\\Физика"));
}

// ---- search -----------------------------------------------------------------

TEST_F(DisciplinesWindowTest, SearchSelectsByMaskAndSign)
{
    discipline(QStringLiteral("Физика"), QStringLiteral("Физика\\Тесты"), 25);
    discipline(QStringLiteral("Физика 2"), QStringLiteral("Физика2"), 30);
    discipline(QStringLiteral("Химия"), QStringLiteral("Химия"), 40, QStringLiteral("ф"));
    discipline(QStringLiteral("Рост 50%"), QStringLiteral("Р1"), 10);
    discipline(QStringLiteral("Рост 50x"), QStringLiteral("Р2"), 10);
    discipline(QStringLiteral("Код_А"), QStringLiteral("К1"), 10);
    discipline(QStringLiteral("КодЖА"), QStringLiteral("К2"), 10);
    discipline(QStringLiteral("О'Нил"), QStringLiteral("О"), 10);
    DisciplinesWindow *w = open();
    // Names in list order, used to build the expected lists for sign searches.
    const QStringList all = namesIn(w->disciplineList);
    const auto allBut = [&](std::initializer_list<const char *> names) {
        QStringList l = all;
        for (const char *n : names)
            l.removeAll(QString::fromUtf8(n));
        return l;
    };

    struct Case
    {
        QString name, folder, count;
        int sign; // the choice button clicked, -1 = leave the sign as it is
        QStringList expected;
    };
    // Name and folder masks ignore letter case, and "*" matches any run; "%" and "_" match only
    // themselves. Going by the expected rows, sign 0 keeps counts equal to the one typed, 1
    // greater, 2 smaller and 3 unequal. With -1 the previous sign stays, so the last case still
    // uses 3 and keeps only Физика 2.
    const QList<Case> cases = {
        {QStringLiteral("Физ*"), {}, {}, -1, {QStringLiteral("Физика"), QStringLiteral("Физика 2")}},
        {QStringLiteral("физ*"), {}, {}, -1, {QStringLiteral("Физика"), QStringLiteral("Физика 2")}},
        {QStringLiteral("*ка"), {}, {}, -1, {QStringLiteral("Физика")}},
        {QStringLiteral("Физика"), {}, {}, -1, {QStringLiteral("Физика")}},
        {QStringLiteral("ФИЗИКА"), {}, {}, -1, {QStringLiteral("Физика")}},
        {QStringLiteral("*50%"), {}, {}, -1, {QStringLiteral("Рост 50%")}},
        {QStringLiteral("Рост 50%"), {}, {}, -1, {QStringLiteral("Рост 50%")}},
        {QStringLiteral("Код_*"), {}, {}, -1, {QStringLiteral("Код_А")}},
        // The older database's masks: one character, one digit, a set.
        {QStringLiteral("Рост ##?"), {}, {}, -1, {}},
        {QStringLiteral("Рост ##?*"), {}, {}, -1, {QStringLiteral("Рост 50%"), QStringLiteral("Рост 50x")}},
        {QStringLiteral("Рост 50[!%]*"), {}, {}, -1, {QStringLiteral("Рост 50x")}},
        {QStringLiteral("[ФХ]*"), {}, {}, -1, {QStringLiteral("Физика"), QStringLiteral("Физика 2"), QStringLiteral("Химия")}},
        {QStringLiteral("О'Нил"), {}, {}, -1, {QStringLiteral("О'Нил")}},
        {QStringLiteral("Физика\""), {}, {}, -1, {}},
        {QStringLiteral("Нет такой"), {}, {}, -1, {}},
        {{}, QStringLiteral("физика\\*"), {}, -1, {QStringLiteral("Физика")}},
        {{}, {}, QStringLiteral("25"), 0, {QStringLiteral("Физика")}},
        {{}, {}, QStringLiteral("25"), 1, {QStringLiteral("Физика 2"), QStringLiteral("Химия")}},
        {{}, {}, QStringLiteral("25"), 3, allBut({"Физика"})},
        {{}, {}, QStringLiteral(" 30"), 2, allBut({"Физика 2", "Химия"})},
        {QStringLiteral("Физ*"), {}, QStringLiteral("25"), 3, {QStringLiteral("Физика 2")}},
        {QStringLiteral("Физ*"), {}, QStringLiteral("25"), -1, {QStringLiteral("Физика 2")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.name + QLatin1Char('|') + c.folder + QLatin1Char('|') + c.count).toStdString());
        msgs.clear();
        typeInto(w->nameBox, c.name);
        typeInto(w->folderBox, c.folder);
        typeInto(w->questionCountBox, c.count);
        if (c.sign >= 0) {
            // The sign button opens the choice buttons; one of them is then clicked.
            clickButton(w->questionCountSignButton);
            clickButton(w->operatorButtons->choiceButton(c.sign));
        }
        clickButton(w->searchButton);
        EXPECT_TRUE(msgs.shown().isEmpty()) << "a search that matches nothing shows no message either";
        EXPECT_EQ(namesIn(w->disciplineList), c.expected);
        // After each search the header and the hidden id column are laid out again.
        EXPECT_EQ(w->disciplineList->textMatrix(0, 1), QStringLiteral("Дисциплина")) << "the list is laid out again";
        EXPECT_TRUE(w->disciplineList->isColumnHidden(0));
    }

    // "Очистить поля" leaves the sign; "Показать все записи" brings every row back.
    clickButton(w->clearButton);
    // The sign is still "<>", the one chosen last.
    EXPECT_EQ(w->questionCountSignButton->text(), QStringLiteral("<>"));
    clickButton(w->showAllButton);
    EXPECT_EQ(namesIn(w->disciplineList), all);
}

TEST_F(DisciplinesWindowTest, SearchRefusals)
{
    discipline(QStringLiteral("Физика"), QStringLiteral("Физика"), 25);
    DisciplinesWindow *w = open();
    // The note is no criterion.
    typeInto(w->noteBox, QStringLiteral("ф"));
    clickButton(w->searchButton);
    expectBox({QStringLiteral("Введите для поиска какие-нибудь данные"), Msg::Exclamation, kError});

    // Counts that are not whole numbers make the search fail with a critical box.
    for (const char *count : {"2а", "abc", "1e3", "--1"}) {
        SCOPED_TRACE(count);
        msgs.clear();
        typeInto(w->questionCountBox, QString::fromUtf8(count));
        clickButton(w->searchButton);
        ASSERT_EQ(msgs.shown().size(), 1);
        expectBox({QStringLiteral("Не могу сделать выборку по заданным критериям"), Msg::Critical, kError});
        // Two rows: the header and the one record, unchanged by the failed search.
        EXPECT_EQ(w->disciplineList->rows(), 2) << "the list stays as it was";
    }
}

} // namespace
