// The shared window conventions, driven through three small catalogue
// windows built only from them: a groups editor, a disciplines editor with the
// criteria search, and a students form that picks its group from a pick list.
#include "server/ui/catalogueeditor.h"
#include "server/ui/criteriasearch.h"
#include "server/ui/gridlayout.h"
#include "server/ui/helpbutton.h"
#include "server/ui/cataloguehints.h"
#include "server/ui/operatorbuttons.h"
#include "server/ui/picklist.h"
#include "server/ui/rowmarker.h"
#include "server/ui/quickfind.h"
#include "platform/core/database.h"
#include "platform/core/recordset.h"
#include "platform/core/vb.h"
#include "platform/core/workfolder.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/messageservice.h"
#include "platform/gui/vbform.h"
#include "tests/support/scratchfolder.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <gtest/gtest.h>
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
const QString kEightChars = QStringLiteral("/?:<>|\"*");

QLineEdit *makeBox(QWidget *form, const char *name, int maxLength, int left, int top, int width,
                   const QString &tip = QString())
{
    auto *b = new QLineEdit(form);
    b->setObjectName(QString::fromLatin1(name));
    b->setMaxLength(maxLength);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    VbForm::placeTwips(b, left, top, width, 285);
    return b;
}

QPushButton *makeButton(QWidget *form, const char *name, const QString &caption, int left, int top,
                        int width = 1335)
{
    auto *b = new QPushButton(caption, form);
    b->setObjectName(QString::fromLatin1(name));
    VbForm::placeTwips(b, left, top, width, 375);
    return b;
}

FlexGrid *makeList(QWidget *form, const char *name, int left, int top, int width, int height)
{
    auto *g = new FlexGrid(form);
    g->setObjectName(QString::fromLatin1(name));
    VbForm::placeTwips(g, left, top, width, height);
    return g;
}

// The groups catalogue: add, rename, delete, the quick find and help.
class GroupsWindow : public VbForm
{
public:
    GroupsWindow(QSqlDatabase db, std::function<bool()> hintsOn)
    {
        setObjectName(QStringLiteral("Grupps"));
        setWindowTitle(QStringLiteral("Группы"));
        setClientSizeTwips(6600, 6000);
        Text2 = makeBox(this, "Text2", 15, 360, 240, 2000,
                        QStringLiteral("Введите название группы (не более 15 символов). *Обязательное поле"));
        auto *add = makeButton(this, "Command1", QStringLiteral("Добавить"), 4800, 240);
        auto *rename = makeButton(this, "Command5", QStringLiteral("Переименовать"), 4800, 720);
        auto *remove = makeButton(this, "Command2", QStringLiteral("Удалить"), 4800, 1200);
        auto *find = makeButton(this, "Command6", QStringLiteral("Найти"), 4800, 1680);
        auto *help = makeButton(this, "Command8", QStringLiteral("Справка"), 4800, 2160);

        spisgr = makeList(this, "spisgr", 360, 720, 4200, 3600);
        Data1 = new RecordSet(db, this);
        Data1->setRecordSource({QStringLiteral("select * from groups order by gruppa ASC"), {}});
        spisgr->bind(Data1);
        gridLayout(spisgr, {{QStringLiteral("Код"), 0}, {QStringLiteral("Группа"), 1900}});
        Data1->refresh();
        metka = new RowMarker(spisgr);

        hints = catalogueHintLine(makeHintLabel(this, 120, 5040, 6360, 615), this, std::move(hintsOn));
        hints->addControl(add, QStringLiteral("Введите название группы и нажмите кнопку, чтобы добавить запись в БД"));
        hints->addControl(rename, QStringLiteral("Выберите группу в списке, измените название и нажмите кнопку"));
        hints->addControl(remove, QStringLiteral("Выберите в таблице строку и нажмите кнопку, чтобы удалить запись"));
        hints->addControl(spisgr, QStringLiteral("Выберите строку и сделайте двойной щелчок"));
        helpTopic(help, QStringLiteral("grupstud.html"));

        const Field name = Field::text(QStringLiteral("gruppa"), Text2);
        CatalogueEditor::Operation renaming{
            {Check::required(Text2, QStringLiteral("Необходимо ввести название группы!")),
             Check::name(Text2, QStringLiteral("Недопустимо использование в названии группы символов "))},
            {name},
            {name}};
        CatalogueEditor::Operation adding = renaming;
        adding.checks << Check::rule([this] { return !Text2->text().contains(QLatin1Char('_')); },
                                     QStringLiteral("Недопустимо использование символа '_' в названии группы."));
        editor = new CatalogueEditor(
            {.db = db,
             .table = QStringLiteral("groups"),
             .list = spisgr,
             .data = Data1,
             .allRecords = Data1->recordSource(),
             .boxes = {Text2},
             .load = {{1, Text2}},
             .add = adding,
             .change = renaming,
             .duplicateMessage = QStringLiteral("Такая группа уже есть, совпадение недопустимо!"),
             .maxId = 32767,
             .deleteQuestion = QStringLiteral("Вы уверены, что хотите удалить группу  "),
             .deleteRefusal = QStringLiteral("Невозможно удаление этой группы - есть связанные с ней записи!"),
             .buttons = {.add = add, .change = rename, .remove = remove}},
            this);
        new ScanFind({.list = spisgr,
                      .data = Data1,
                      .marker = metka,
                      .keys = {{Text2, 1}},
                      .emptyMessage = QStringLiteral("Введите текст для поиска группы!"),
                      .notFoundMessage = QStringLiteral("Группа не найдена!"),
                      .button = find},
                     this);
    }

    QLineEdit *Text2;
    FlexGrid *spisgr;
    RecordSet *Data1;
    RowMarker *metka;
    HintLine *hints;
    CatalogueEditor *editor;

protected:
    void formActivate() override { spisgr->applyLayout(); }
};

// The disciplines catalogue: four boxes, a whole-number count, the criteria
// search with its comparison buttons, "Очистить поля" and "Показать все записи".
class DisciplinesWindow : public VbForm
{
public:
    DisciplinesWindow(QSqlDatabase db, std::function<bool()> hintsOn)
    {
        setObjectName(QStringLiteral("Discipl"));
        setWindowTitle(QStringLiteral("Дисциплины"));
        setClientSizeTwips(11000, 7000);
        Text2 = makeBox(this, "Text2", 100, 1800, 120, 5000);
        Text1 = makeBox(this, "Text1", 255, 1800, 480, 5000);
        Text6 = makeBox(this, "Text6", 50, 1800, 840, 5000);
        Text3 = makeBox(this, "Text3", 3, 2400, 1200, 600);
        auto *znaki0 = makeButton(this, "Znaki_0", QString(), 2040, 1200, 295);
        znaki0->setToolTip(QStringLiteral("Нажать, чтобы выбрать условие для поиска и выборки данных"));
        auto *add = makeButton(this, "Command1", QStringLiteral("Добавить"), 9000, 120);
        auto *change = makeButton(this, "Command5", QStringLiteral("Изменить"), 9000, 600);
        auto *remove = makeButton(this, "Command2", QStringLiteral("Удалить"), 9000, 1080);
        auto *search = makeButton(this, "Command6", QString(), 9000, 1560, 400);
        search->setToolTip(QStringLiteral("Найти"));
        auto *clear = makeButton(this, "Command4", QString(), 9480, 1560, 400);
        clear->setToolTip(QStringLiteral("Очистить поля"));
        auto *all = makeButton(this, "Command3", QString(), 9960, 1560, 400);
        all->setToolTip(QStringLiteral("Показать все записи"));

        spisgr = makeList(this, "spisgr", 360, 2040, 10000, 4000);
        Data1 = new RecordSet(db, this);
        Data1->setRecordSource(SqlSource{QStringLiteral("SELECT * FROM disciplines"), {}});
        spisgr->bind(Data1);
        gridLayout(spisgr, {{QStringLiteral("Код"), 0},
                            {QStringLiteral("Дисциплина"), 3700},
                            {QStringLiteral("Папка с вопросами"), 2850},
                            {QStringLiteral("Примечание"), 1000},
                            {QStringLiteral("Общ. к-во вопр."), 600}});
        Data1->refresh();
        metka = new RowMarker(spisgr, RowMarker::WhenRows);
        ops = new OperatorButtons(this, {znaki0});

        hints = catalogueHintLine(makeHintLabel(this, 120, 6240, 10700, 615), this, std::move(hintsOn),
                          QStringLiteral("Введите название дисциплины, затем выберите папку"));
        hints->addControl(znaki0, QStringLiteral("Нажмите, чтобы выбрать знак, используемый для выборки данных"));
        hints->addControl(search, QStringLiteral("Нажмите, чтобы выполнить поиск и выборку данных"));

        const auto count = [this] { return vb::val(Text3->text()); };
        const Check tooMany =
            Check::rule([count] { return count() <= 500; },
                        QStringLiteral("Максимальное кол-во вопросов 500! Исправьте и повторите операцию."));
        const Check tooFew =
            Check::rule([count] { return count() >= 5; },
                        QStringLiteral("Минимальное кол-во вопросов 5! Исправьте и повторите операцию."));
        const Field name = Field::text(QStringLiteral("disciplina"), Text2);
        const Field folder = Field::text(QStringLiteral("papka"), Text1);
        const Field note = Field::text(QStringLiteral("primech"), Text6);
        const Field number = Field::wholeNumber(
            QStringLiteral("obkolvop"), Text3,
            QStringLiteral("Кол-во вопросов вводится только цифрами! Исправьте и повторите операцию."));
        const QString folderPrefix = QStringLiteral("Недопустимо использование в названии папки символов ");
        editor = new CatalogueEditor(
            {.db = db,
             .table = QStringLiteral("disciplines"),
             .list = spisgr,
             .data = Data1,
             .allRecords = Data1->recordSource(),
             .boxes = {Text1, Text2, Text3, Text6},
             .load = {{1, Text2}, {2, Text1}, {3, Text6}, {4, Text3}},
             .add = {{Check::required(Text2, QStringLiteral("Необходимо ввести название дисциплины!")),
                      Check::name(Text2, QStringLiteral("Недопустимо использование в названии дисциплины символов ")),
                      Check::required(Text1, QStringLiteral("Необходимо выбрать папку с вопросами по дисциплине!")),
                      Check::path(Text1, folderPrefix),
                      Check::required(Text3, QStringLiteral("Необходимо указать кол-во вопросов по дисциплине!")),
                      tooMany, tooFew},
                     {name, folder, note, number},
                     {name, folder}},
             .change = {{Check::required({Text1, Text2, Text3}, QStringLiteral("Введите необходимые данные!"),
                                         kInputError),
                         Check::name(Text2, QStringLiteral("Недопустимо использование в названии символов ")),
                         Check::path(Text1, folderPrefix), tooMany, tooFew},
                        {name, folder, note, number},
                        {name, folder, note, number}},
             .duplicateMessage = QStringLiteral("Такая дисциплина уже есть, совпадение недопустимо!"),
             .maxId = 32767,
             .deleteQuestion = QStringLiteral("Вы уверены, что хотите удалить дисциплину  "),
             .deleteRefusal = QStringLiteral("Невозможно удаление этой дисциплины - есть связанные с ней записи!"),
             .buttons = {.add = add, .change = change, .remove = remove, .clear = clear, .showAll = all}},
            this);
        new CriteriaSearch({.data = Data1,
                            .base = Data1->recordSource(),
                            .criteria = {CriteriaSearch::Criterion::text(Text1, QStringLiteral("papka")),
                                         CriteriaSearch::Criterion::text(Text2, QStringLiteral("disciplina")),
                                         CriteriaSearch::Criterion::number(Text3, QStringLiteral("obkolvop"), ops, 0)},
                            .button = search},
                           this);
    }

    QLineEdit *Text1, *Text2, *Text3, *Text6;
    FlexGrid *spisgr;
    RecordSet *Data1;
    RowMarker *metka;
    OperatorButtons *ops;
    HintLine *hints;
    CatalogueEditor *editor;

protected:
    void formActivate() override { spisgr->applyLayout(); }
};

// A students form whose group comes from a pick list of groups.
class StudentsWindow : public VbForm
{
public:
    explicit StudentsWindow(QSqlDatabase db)
    {
        setObjectName(QStringLiteral("Student"));
        setWindowTitle(QStringLiteral("Студенты"));
        setClientSizeTwips(7000, 6000);
        Text2 = makeBox(this, "Text2", 30, 1200, 120, 2500);
        Text6 = makeBox(this, "Text6", 15, 1200, 480, 1500);
        Text9 = makeBox(this, "Text9", 15, 1200, 840, 1500);
        Text9->setReadOnly(true);
        auto *pick = makeButton(this, "Command9", QStringLiteral("Выбрать..."), 2880, 840, 975);
        auto *add = makeButton(this, "Command1", QStringLiteral("Добавить"), 5400, 120);
        auto *change = makeButton(this, "Command5", QStringLiteral("Изменить"), 5400, 600);
        auto *remove = makeButton(this, "Command2", QStringLiteral("Удалить"), 5400, 1080);
        auto *help = makeButton(this, "Command6", QStringLiteral("Справка"), 5400, 1560);
        helpTopic(help, QStringLiteral("grupstud.html"));

        spisgr = makeList(this, "spisgr", 360, 1440, 4800, 4000);
        Data1 = new RecordSet(db, this);
        Data1->setRecordSource(SqlSource::table(QStringLiteral("students")));
        spisgr->bind(Data1);
        gridLayout(spisgr, {{QStringLiteral("Код"), 0},
                            {QStringLiteral("Фамилия И.О. студента"), 2300},
                            {QStringLiteral("№ зачетки"), 1200},
                            {QStringLiteral("Группа"), 0},
                            {QStringLiteral("Примечание"), 0}});
        Data1->refresh();
        spisg = makeList(this, "spisg", 360, 1440, 4800, 4000);
        Data2 = new RecordSet(db, this);
        Data2->setRecordSource(SqlSource::table(QStringLiteral("groups")));
        spisg->bind(Data2);
        gridLayout(spisg, {{QStringLiteral("Код"), 0}, {QStringLiteral("Группа"), 3500}});
        Data2->refresh();
        metka = new RowMarker(spisgr, RowMarker::WhenRows);

        picker = new PickList({.pick = spisg,
                               .main = spisgr,
                               .marker = metka,
                               .disable = {add, change, remove},
                               .opener = pick,
                               .box = Text9,
                               .id = &idgruppa},
                              this);
        const Field fio = Field::text(QStringLiteral("fio"), Text2);
        const Field shifr = Field::text(QStringLiteral("shifr"), Text6);
        editor = new CatalogueEditor(
            {.db = db,
             .table = QStringLiteral("students"),
             .list = spisgr,
             .data = Data1,
             .allRecords = Data1->recordSource(),
             .boxes = {Text2, Text6},
             .load = {{1, Text2}, {2, Text6}},
             .add = {{Check::required({Text2, Text6}, QStringLiteral("Введите необходимые данные о студенте!"),
                                      kInputError),
                      Check::name(Text2, QStringLiteral("Недопустимо использование в Ф.И.О. символов ")),
                      Check::rule([this] { return idgruppa != 0; }, QStringLiteral("Не могу найти группу"),
                                  QStringLiteral("Ошибка связи таблиц"))},
                     {fio, shifr, Field::computed(QStringLiteral("gruppa"), [this] { return QVariant(idgruppa); }),
                      Field::computed(QStringLiteral("primech"), [] { return QVariant(0); })},
                     {fio, shifr}},
             .duplicateMessage = QStringLiteral("Такие данные о студенте уже есть, совпадение недопустимо!"),
             .deleteQuestion = QStringLiteral("Вы уверены, что хотите удалить студента "),
             .deleteRefusal = QStringLiteral("Невозможно удаление этого студента - есть связанные с ним записи!"),
             .buttons = {.add = add, .remove = remove}},
            this);
    }

    QLineEdit *Text2, *Text6, *Text9;
    FlexGrid *spisgr, *spisg;
    RecordSet *Data1, *Data2;
    RowMarker *metka;
    PickList *picker;
    CatalogueEditor *editor;
    qint64 idgruppa = 0;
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

template <class T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// QTest::keyClicks sends Latin-1 only; the boxes are typed in Russian.
void type(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->clear();
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

void click(QWidget *w, const char *name)
{
    QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton);
}

QPoint cellCentre(FlexGrid *g, int row)
{
    const QModelIndex ix = g->model()->index(row - 1, 1);
    g->scrollTo(ix);
    return g->visualRect(ix).center();
}

void clickRow(FlexGrid *g, int row)
{
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCentre(g, row));
}

void doubleClickRow(FlexGrid *g, int row)
{
    const QPoint p = cellCentre(g, row);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, p);
}

int rowOf(const FlexGrid *g, const QString &name)
{
    for (int r = 1; r < g->rows(); ++r)
        if (g->textMatrix(r, 1) == name)
            return r;
    return 0;
}

QStringList column1(const FlexGrid *g)
{
    QStringList out;
    for (int r = 1; r < g->rows(); ++r)
        out << g->textMatrix(r, 1);
    out.sort();
    return out;
}

void moveOver(QWidget *w, QPoint at = QPoint(1, 1))
{
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

class Conventions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        auto opened = Db::open(folder.path(QStringLiteral("bdtester.mdb")), QStringLiteral("conventions"), &why);
        ASSERT_TRUE(opened) << why.toStdString();
        db = *opened;
    }

    void TearDown() override
    {
        groupsWin.reset();
        disciplinesWin.reset();
        studentsWin.reset();
        db = QSqlDatabase();
        Db::close(QStringLiteral("conventions"));
    }

    GroupsWindow *groups()
    {
        groupsWin = std::make_unique<GroupsWindow>(db, [this] { return hintsOn; });
        groupsWin->showModeless();
        return groupsWin.get();
    }
    DisciplinesWindow *disciplines()
    {
        disciplinesWin = std::make_unique<DisciplinesWindow>(db, [this] { return hintsOn; });
        disciplinesWin->showModeless();
        return disciplinesWin.get();
    }
    StudentsWindow *students()
    {
        studentsWin = std::make_unique<StudentsWindow>(db);
        studentsWin->showModeless();
        return studentsWin.get();
    }

    qint64 insert(const QString &table, const Db::Fields &fields)
    {
        QString why;
        const auto id = Db::insert(db, table, fields, &why);
        EXPECT_TRUE(id) << why.toStdString();
        return id.value_or(0);
    }
    qint64 group(const QString &name) { return insert(QStringLiteral("groups"), {{QStringLiteral("gruppa"), name}}); }
    qint64 discipline(const QString &name, const QString &folder, int count, const QString &note = QString())
    {
        return insert(QStringLiteral("disciplines"), {{QStringLiteral("disciplina"), name},
                                                      {QStringLiteral("papka"), folder},
                                                      {QStringLiteral("primech"), note.isNull() ? QStringLiteral("") : note},
                                                      {QStringLiteral("obkolvop"), count}});
    }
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
    std::unique_ptr<GroupsWindow> groupsWin;
    std::unique_ptr<DisciplinesWindow> disciplinesWin;
    std::unique_ptr<StudentsWindow> studentsWin;
};

// ---- catalogueEditor: the main paths -------------------------------------

TEST_F(Conventions, AddRenameAndDeleteAGroup)
{
    group(QStringLiteral("Б-11"));
    GroupsWindow *w = groups();

    type(w->Text2, QStringLiteral("ИВТ-1"));
    click(w, "Command1");
    EXPECT_TRUE(msgs.shown().isEmpty());
    EXPECT_EQ(names("groups", "gruppa"), QStringList({QStringLiteral("Б-11"), QStringLiteral("ИВТ-1")}));
    EXPECT_EQ(w->spisgr->rows(), 3);
    EXPECT_EQ(w->spisgr->row(), 2) << "the last row becomes current";
    EXPECT_TRUE(w->Text2->text().isEmpty());

    // A name that sorts first: the current row is still the last one.
    type(w->Text2, QStringLiteral("А-01"));
    click(w, "Command1");
    EXPECT_EQ(w->spisgr->textMatrix(1, 1), QStringLiteral("А-01"));
    EXPECT_EQ(w->spisgr->row(), 3);

    const int r = rowOf(w->spisgr, QStringLiteral("ИВТ-1"));
    const qint64 id = rowId(w->spisgr, r);
    doubleClickRow(w->spisgr, r);
    EXPECT_EQ(w->Text2->text(), QStringLiteral("ИВТ-1"));
    EXPECT_EQ(w->focusWidget(), w->Text2);
    type(w->Text2, QStringLiteral("ИВТ-2"));
    click(w, "Command5");
    EXPECT_TRUE(msgs.shown().isEmpty());
    EXPECT_EQ(row("groups", id).value(1).toString(), QStringLiteral("ИВТ-2"));
    EXPECT_EQ(w->spisgr->row(), r) << "the same row position is current again";
    EXPECT_TRUE(w->Text2->text().isEmpty());

    clickRow(w->spisgr, rowOf(w->spisgr, QStringLiteral("ИВТ-2")));
    click(w, "Command2");
    expectBox(QStringLiteral("Вы уверены, что хотите удалить группу  ИВТ-2?"), Msg::YesNo, QStringLiteral("Удаление"));
    EXPECT_TRUE(row("groups", id).isEmpty());
    EXPECT_EQ(w->spisgr->rows(), 3);
    EXPECT_EQ(w->spisgr->row(), 2) << "the last row becomes current";
}

TEST_F(Conventions, DeleteAnsweredNoKeepsTheRecord)
{
    const qint64 id = group(QStringLiteral("ИВТ-1"));
    GroupsWindow *w = groups();
    clickRow(w->spisgr, 1);
    msgs.answer(Msg::No);
    click(w, "Command2");
    EXPECT_FALSE(row("groups", id).isEmpty());
    EXPECT_EQ(w->spisgr->rows(), 2);
}

TEST_F(Conventions, ChangeAndDeleteOnAnEmptyList)
{
    GroupsWindow *w = groups();
    type(w->Text2, QStringLiteral("ИВТ-1"));
    click(w, "Command5");
    EXPECT_TRUE(msgs.shown().isEmpty()) << "a change on an empty list does nothing";
    EXPECT_TRUE(names("groups", "gruppa").isEmpty());
    click(w, "Command2");
    expectBox(kEmptyList, Msg::Exclamation, kWarning);
}

TEST_F(Conventions, DeletingTheOnlyRecordThenDeletingAgain)
{
    group(QStringLiteral("ИВТ-1"));
    GroupsWindow *w = groups();
    clickRow(w->spisgr, 1);
    click(w, "Command2");
    EXPECT_EQ(w->spisgr->rows(), 1);
    EXPECT_TRUE(names("groups", "gruppa").isEmpty());
    msgs.clear();
    click(w, "Command2");
    ASSERT_EQ(msgs.shown().size(), 1);
    expectBox(kEmptyList, Msg::Exclamation, kWarning);
}

// ---- catalogueEditor: input refused, nothing written -----------------------

TEST_F(Conventions, AddingAGroupIsRefusedWithTheWindowsMessage)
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
    GroupsWindow *w = groups();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first.toStdString());
        msgs.clear();
        type(w->Text2, c.first);
        click(w, "Command1");
        ASSERT_EQ(msgs.shown().size(), 1);
        expectBox(c.second.first, Msg::Exclamation, c.second.second);
        EXPECT_EQ(w->Text2->text(), c.first) << "the box keeps its text";
        EXPECT_EQ(names("groups", "gruppa"), QStringList{QStringLiteral("ИВТ-1")});
    }
}

TEST_F(Conventions, RenamingToTheSameNameIsADuplicateButAnUnderscoreIsAccepted)
{
    const qint64 id = group(QStringLiteral("ИВТ-1"));
    GroupsWindow *w = groups();
    doubleClickRow(w->spisgr, 1);
    click(w, "Command5");
    expectBox(QStringLiteral("Такая группа уже есть, совпадение недопустимо!"), Msg::Exclamation, kInputError);
    EXPECT_EQ(w->Text2->text(), QStringLiteral("ИВТ-1"));

    msgs.clear();
    type(w->Text2, QStringLiteral("ИВТ_1"));
    click(w, "Command5");
    EXPECT_TRUE(msgs.shown().isEmpty());
    EXPECT_EQ(row("groups", id).value(1).toString(), QStringLiteral("ИВТ_1"));
}

// ---- catalogueEditor: the record meant ------------------------------------

TEST_F(Conventions, ChangeActsOnTheLoadedRecordAfterTheSelectionMoved)
{
    const qint64 alpha = group(QStringLiteral("Альфа"));
    const qint64 beta = group(QStringLiteral("Бета"));
    const qint64 gamma = group(QStringLiteral("Гамма"));
    GroupsWindow *w = groups();

    doubleClickRow(w->spisgr, rowOf(w->spisgr, QStringLiteral("Альфа")));
    clickRow(w->spisgr, rowOf(w->spisgr, QStringLiteral("Гамма")));
    type(w->Text2, QStringLiteral("Дельта"));
    click(w, "Command5");
    EXPECT_EQ(row("groups", alpha).value(1).toString(), QStringLiteral("Дельта"));
    EXPECT_EQ(row("groups", gamma).value(1).toString(), QStringLiteral("Гамма"));

    // With nothing loaded (the boxes were emptied by the change), the selected row is meant.
    clickRow(w->spisgr, rowOf(w->spisgr, QStringLiteral("Бета")));
    type(w->Text2, QStringLiteral("Бета-2"));
    click(w, "Command5");
    EXPECT_EQ(row("groups", beta).value(1).toString(), QStringLiteral("Бета-2"));
    EXPECT_EQ(names("groups", "gruppa"),
              QStringList({QStringLiteral("Бета-2"), QStringLiteral("Гамма"), QStringLiteral("Дельта")}));
}

TEST_F(Conventions, DeleteRemovesTheRowNamedInTheQuestion)
{
    group(QStringLiteral("Бета"));
    const qint64 gamma = group(QStringLiteral("Гамма"));
    group(QStringLiteral("Дельта"));
    GroupsWindow *w = groups();
    clickRow(w->spisgr, rowOf(w->spisgr, QStringLiteral("Гамма")));

    // While the question is up the list is refreshed with a new first row and
    // the selection moves: neither may redirect the delete.
    msgs.during = [&](const QString &) {
        group(QStringLiteral("Альфа"));
        w->Data1->refresh();
        w->spisgr->setRow(rowOf(w->spisgr, QStringLiteral("Дельта")));
    };
    click(w, "Command2");
    expectBox(QStringLiteral("Вы уверены, что хотите удалить группу  Гамма?"), Msg::YesNo, QStringLiteral("Удаление"));
    EXPECT_TRUE(row("groups", gamma).isEmpty());
    EXPECT_EQ(names("groups", "gruppa"),
              QStringList({QStringLiteral("Альфа"), QStringLiteral("Бета"), QStringLiteral("Дельта")}));
    EXPECT_EQ(column1(w->spisgr), names("groups", "gruppa"));
}

TEST_F(Conventions, ARefusedDeleteShowsTheRefusalAndTheRowStays)
{
    const qint64 id = group(QStringLiteral("ИВТ-1"));
    insert(QStringLiteral("students"), {{QStringLiteral("fio"), QStringLiteral("Иванов И.И.")},
                                        {QStringLiteral("shifr"), QStringLiteral("001")},
                                        {QStringLiteral("gruppa"), id}});
    GroupsWindow *w = groups();
    doubleClickRow(w->spisgr, 1);
    click(w, "Command2");
    expectBox(QStringLiteral("Невозможно удаление этой группы - есть связанные с ней записи!"), Msg::Critical,
              QStringLiteral("Ошибка удаления"));
    EXPECT_FALSE(row("groups", id).isEmpty());
    EXPECT_EQ(w->spisgr->rows(), 2);
    EXPECT_TRUE(w->Text2->text().isEmpty()) << "the boxes are emptied before the delete is tried";
}

TEST_F(Conventions, NoGroupIdAbove32767IsCreated)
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
        GroupsWindow *w = groups();
        type(w->Text2, QStringLiteral("Новая"));
        click(w, "Command1");
        if (c.added) {
            EXPECT_TRUE(msgs.shown().isEmpty());
            EXPECT_EQ(row("groups", 32767).value(1).toString(), QStringLiteral("Новая"));
        } else {
            ASSERT_EQ(msgs.shown().size(), 1);
            EXPECT_EQ(msgs.last().style, Msg::Exclamation);
            EXPECT_EQ(msgs.last().title, kWarning);
            EXPECT_TRUE(msgs.last().text.contains(QStringLiteral("32767")));
            EXPECT_EQ(names("groups", "gruppa"), QStringList{QStringLiteral("Старая")});
            EXPECT_EQ(w->Text2->text(), QStringLiteral("Новая"));
            EXPECT_EQ(w->spisgr->rows(), 2);
        }
    }
}

// ---- catalogueEditor over four boxes ---------------------------------------

TEST_F(Conventions, AddingADisciplineChecksItsBoxesInOrder)
{
    struct Case
    {
        QString name, folder, count, text, title;
    };
    const QString max = QStringLiteral("Максимальное кол-во вопросов 500! Исправьте и повторите операцию.");
    const QString min = QStringLiteral("Минимальное кол-во вопросов 5! Исправьте и повторите операцию.");
    const QList<Case> cases = {
        {QString(), QStringLiteral("Ф"), QStringLiteral("25"),
         QStringLiteral("Необходимо ввести название дисциплины!"), kWarning},
        {QStringLiteral("Ф/Х"), QString(), QString(),
         QStringLiteral("Недопустимо использование в названии дисциплины символов ") + kNineChars, kWarning},
        {QStringLiteral("Физика"), QStringLiteral("  "), QStringLiteral("25"),
         QStringLiteral("Необходимо выбрать папку с вопросами по дисциплине!"), kWarning},
        {QStringLiteral("Физика"), QStringLiteral("Физика\\Тесты/1"), QStringLiteral("25"),
         QStringLiteral("Недопустимо использование в названии папки символов ") + kEightChars, kWarning},
        {QStringLiteral("Физика"), QStringLiteral("Физика\\Тесты"), QString(),
         QStringLiteral("Необходимо указать кол-во вопросов по дисциплине!"), kWarning},
        {QStringLiteral("Физика"), QStringLiteral("Физика"), QStringLiteral("501"), max, kWarning},
        {QStringLiteral("Физика"), QStringLiteral("Физика"), QStringLiteral("4"), min, kWarning},
        {QStringLiteral("Физика"), QStringLiteral("Физика"), QStringLiteral("абв"), min, kWarning},
        // Passes the range checks by its leading 12, but is not a number to store.
        {QStringLiteral("Физика"), QStringLiteral("Физика"), QStringLiteral("12а"),
         QStringLiteral("Кол-во вопросов вводится только цифрами! Исправьте и повторите операцию."), kWarning},
    };
    DisciplinesWindow *w = disciplines();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        msgs.clear();
        type(w->Text2, c.name);
        type(w->Text1, c.folder);
        type(w->Text3, c.count);
        click(w, "Command1");
        ASSERT_EQ(msgs.shown().size(), 1);
        expectBox(c.text, Msg::Exclamation, c.title);
        EXPECT_TRUE(names("disciplines", "disciplina").isEmpty());
    }
    // The bounds themselves pass.
    for (const char *count : {"5", "500"}) {
        msgs.clear();
        type(w->Text2, QStringLiteral("Физика ") + QLatin1String(count));
        type(w->Text1, QStringLiteral("Физика\\Тесты"));
        type(w->Text3, QLatin1String(count));
        click(w, "Command1");
        EXPECT_TRUE(msgs.shown().isEmpty()) << count;
    }
    EXPECT_EQ(w->spisgr->rows(), 3);
}

TEST_F(Conventions, QuotesPercentAndUnderscoreAreStoredAndComparedAsTyped)
{
    DisciplinesWindow *w = disciplines();
    const QString name = QStringLiteral("О'Нил 100% а_б");
    const QString folder = QStringLiteral("О'Нил\\Тесты");
    const QString note = QStringLiteral("\"важно\" ' %_");
    type(w->Text2, name);
    type(w->Text1, folder);
    type(w->Text6, note);
    type(w->Text3, QStringLiteral("25"));
    click(w, "Command1");
    ASSERT_TRUE(msgs.shown().isEmpty());
    ASSERT_EQ(w->spisgr->rows(), 2);
    const qint64 id = rowId(w->spisgr, 1);
    EXPECT_EQ(row("disciplines", id),
              QVariantList({id, name, folder, note, 25}));

    // The same name and folder in other letter case is the same discipline.
    type(w->Text2, QStringLiteral("о'нил 100% А_Б"));
    type(w->Text1, QStringLiteral("о'НИЛ\\тесты"));
    type(w->Text3, QStringLiteral("30"));
    click(w, "Command1");
    expectBox(QStringLiteral("Такая дисциплина уже есть, совпадение недопустимо!"), Msg::Exclamation, kInputError);

    // "%" and "_" match only themselves: a name that differs there is another discipline.
    msgs.clear();
    type(w->Text2, QStringLiteral("О'Нил 100x аxб"));
    type(w->Text1, folder);
    click(w, "Command1");
    EXPECT_TRUE(msgs.shown().isEmpty());
    EXPECT_EQ(w->spisgr->rows(), 3);

    // Saving the loaded record unchanged finds the record itself.
    msgs.clear();
    doubleClickRow(w->spisgr, rowOf(w->spisgr, name));
    EXPECT_EQ(w->Text6->text(), note);
    click(w, "Command5");
    expectBox(QStringLiteral("Такая дисциплина уже есть, совпадение недопустимо!"), Msg::Exclamation, kInputError);
    msgs.clear();
    type(w->Text6, note + QStringLiteral("!"));
    click(w, "Command5");
    EXPECT_TRUE(msgs.shown().isEmpty());
    EXPECT_EQ(row("disciplines", id).value(3).toString(), note + QStringLiteral("!"));
}

TEST_F(Conventions, AnUnchangedRecordWithAnEmptyNoteIsStillADuplicate)
{
    DisciplinesWindow *w = disciplines();
    type(w->Text2, QStringLiteral("Физика"));
    type(w->Text1, QStringLiteral("Физика"));
    type(w->Text3, QStringLiteral("25"));
    click(w, "Command1");
    ASSERT_EQ(w->spisgr->rows(), 2);
    doubleClickRow(w->spisgr, 1);
    click(w, "Command5");
    expectBox(QStringLiteral("Такая дисциплина уже есть, совпадение недопустимо!"), Msg::Exclamation, kInputError);
}

TEST_F(Conventions, ChangingADisciplineUsesItsOwnChecks)
{
    discipline(QStringLiteral("Физика"), QStringLiteral("Физика"), 25);
    DisciplinesWindow *w = disciplines();
    doubleClickRow(w->spisgr, 1);
    type(w->Text1, QString());
    click(w, "Command5");
    expectBox(QStringLiteral("Введите необходимые данные!"), Msg::Exclamation, kInputError);
    msgs.clear();
    type(w->Text1, QStringLiteral("Физика"));
    type(w->Text2, QStringLiteral("Физика?"));
    click(w, "Command5");
    expectBox(QStringLiteral("Недопустимо использование в названии символов ") + kNineChars, Msg::Exclamation,
              kWarning);
}

TEST_F(Conventions, ClearingTheBoxesForgetsTheLoadedRecord)
{
    const qint64 first = discipline(QStringLiteral("Физика"), QStringLiteral("Физика"), 25);
    const qint64 second = discipline(QStringLiteral("Химия"), QStringLiteral("Химия"), 30);
    DisciplinesWindow *w = disciplines();
    doubleClickRow(w->spisgr, rowOf(w->spisgr, QStringLiteral("Физика")));
    click(w, "Command4");
    for (QLineEdit *b : {w->Text1, w->Text2, w->Text3, w->Text6})
        EXPECT_TRUE(b->text().isEmpty());
    EXPECT_EQ(w->editor->loadedId(), 0);

    clickRow(w->spisgr, rowOf(w->spisgr, QStringLiteral("Химия")));
    type(w->Text2, QStringLiteral("Химия 2"));
    type(w->Text1, QStringLiteral("Химия2"));
    type(w->Text3, QStringLiteral("31"));
    click(w, "Command5");
    EXPECT_TRUE(msgs.shown().isEmpty());
    EXPECT_EQ(row("disciplines", second).value(1).toString(), QStringLiteral("Химия 2"));
    EXPECT_EQ(row("disciplines", second).value(4).toInt(), 31);
    EXPECT_EQ(row("disciplines", first).value(1).toString(), QStringLiteral("Физика"));
}

// ---- scanFind ----------------------------------------------------------------

TEST_F(Conventions, FindComparesExactly)
{
    group(QStringLiteral("АБ-1"));
    group(QStringLiteral("ИВТ-1"));
    group(QStringLiteral("ЯЯ-9"));
    GroupsWindow *w = groups();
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
        w->spisgr->setRow(3);
        w->metka->hide();
        type(w->Text2, c.typed);
        click(w, "Command6");
        if (c.found) {
            EXPECT_TRUE(msgs.shown().isEmpty());
            EXPECT_EQ(w->spisgr->row(), 2);
            EXPECT_EQ(w->metka->topTwips(), twips(w->spisgr->y()) + w->spisgr->cellTopTwips() + 10);
        } else {
            expectBox(QStringLiteral("Группа не найдена!"), Msg::Information, QStringLiteral("Результат поиска"));
            EXPECT_EQ(w->spisgr->row(), 3);
        }
    }
}

TEST_F(Conventions, FindWithoutTextOrOnAnEmptyList)
{
    GroupsWindow *w = groups();
    type(w->Text2, QStringLiteral("ИВТ-1"));
    click(w, "Command6");
    EXPECT_TRUE(msgs.shown().isEmpty()) << "a find over an empty list ends silently";
    type(w->Text2, QString());
    click(w, "Command6");
    expectBox(QStringLiteral("Введите текст для поиска группы!"), Msg::Exclamation, kError);
}

// ---- criteriaSearch and operatorButtons -----------------------------------

TEST_F(Conventions, OperatorButtonsLayOutUnderTheirButtonAndCopyTheSign)
{
    DisciplinesWindow *w = disciplines();
    QPushButton *znaki = child<QPushButton>(w, "Znaki_0");
    EXPECT_EQ(znaki->text(), QStringLiteral("="));
    const QStringList captions = {QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<"), QStringLiteral("<>")};
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(w->ops->znak(k)->isHidden());

    QTest::mouseClick(znaki, Qt::LeftButton);
    for (int k = 0; k < 4; ++k) {
        QPushButton *z = w->ops->znak(k);
        EXPECT_TRUE(z->isVisible());
        EXPECT_EQ(z->text(), captions[k]);
        EXPECT_EQ(z->geometry(), QRect(px(twips(znaki->x()) + 300 * k), px(twips(znaki->y()) + 295), px(295), px(285)));
    }
    EXPECT_EQ(w->ops->tag(), 0);

    QTest::mouseClick(w->ops->znak(3), Qt::LeftButton);
    EXPECT_EQ(znaki->text(), QStringLiteral("<>"));
    EXPECT_EQ(w->ops->sign(0), QStringLiteral("<>"));
    EXPECT_EQ(w->ops->tag(), -1);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(w->ops->znak(k)->isHidden());
}

TEST_F(Conventions, CriteriaSearchSelectsTheMatchingRows)
{
    discipline(QStringLiteral("Физика"), QStringLiteral("Физика\\Тесты"), 25);
    discipline(QStringLiteral("Физика 2"), QStringLiteral("Физика2"), 30);
    discipline(QStringLiteral("Химия"), QStringLiteral("Химия"), 40, QStringLiteral("ф"));
    discipline(QStringLiteral("Рост 50%"), QStringLiteral("Р1"), 10);
    discipline(QStringLiteral("Рост 50x"), QStringLiteral("Р2"), 10);
    discipline(QStringLiteral("Код_А"), QStringLiteral("К1"), 10);
    discipline(QStringLiteral("КодЖА"), QStringLiteral("К2"), 10);
    discipline(QStringLiteral("О'Нил"), QStringLiteral("О"), 10);
    DisciplinesWindow *w = disciplines();
    const QStringList all = column1(w->spisgr);

    struct Case
    {
        QString name, folder, count;
        int sign; // index of the Znak button, -1 = leave "="
        QStringList expected;
    };
    const QList<Case> cases = {
        {QStringLiteral("Физ*"), {}, {}, -1, {QStringLiteral("Физика"), QStringLiteral("Физика 2")}},
        {QStringLiteral("физ*"), {}, {}, -1, {QStringLiteral("Физика"), QStringLiteral("Физика 2")}},
        {QStringLiteral("*ка"), {}, {}, -1, {QStringLiteral("Физика")}},
        {QStringLiteral("Физика"), {}, {}, -1, {QStringLiteral("Физика")}},
        {QStringLiteral("ФИЗИКА"), {}, {}, -1, {QStringLiteral("Физика")}},
        {QStringLiteral("*50%"), {}, {}, -1, {QStringLiteral("Рост 50%")}},
        {QStringLiteral("Рост 50%"), {}, {}, -1, {QStringLiteral("Рост 50%")}},
        {QStringLiteral("Код_*"), {}, {}, -1, {QStringLiteral("Код_А")}},
        {QStringLiteral("О'Нил"), {}, {}, -1, {QStringLiteral("О'Нил")}},
        {QStringLiteral("Физика\""), {}, {}, -1, {}},
        {QStringLiteral("Нет такой"), {}, {}, -1, {}},
        {{}, QStringLiteral("физика\\*"), {}, -1, {QStringLiteral("Физика")}},
        {{}, {}, QStringLiteral("25"), 0, {QStringLiteral("Физика")}},
        {{}, {}, QStringLiteral("25"), 1, {QStringLiteral("Физика 2"), QStringLiteral("Химия")}},
        {{}, {}, QStringLiteral("25"), 3, [&] {
             QStringList l = all;
             l.removeAll(QStringLiteral("Физика"));
             return l;
         }()},
        {{}, {}, QStringLiteral(" 30"), 2, [&] {
             QStringList l = all;
             for (const char *n : {"Физика 2", "Химия"})
                 l.removeAll(QString::fromUtf8(n));
             return l;
         }()},
        {QStringLiteral("Физ*"), {}, QStringLiteral("25"), 3, {QStringLiteral("Физика 2")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.name + QLatin1Char('|') + c.folder + QLatin1Char('|') + c.count).toStdString());
        msgs.clear();
        type(w->Text2, c.name);
        type(w->Text1, c.folder);
        type(w->Text3, c.count);
        if (c.sign >= 0) {
            click(w, "Znaki_0");
            QTest::mouseClick(w->ops->znak(c.sign), Qt::LeftButton);
        }
        click(w, "Command6");
        EXPECT_TRUE(msgs.shown().isEmpty()) << "a search that matches nothing shows no message either";
        EXPECT_EQ(column1(w->spisgr), c.expected);
        EXPECT_EQ(w->spisgr->textMatrix(0, 1), QStringLiteral("Дисциплина")) << "the list is laid out again";
        EXPECT_TRUE(w->spisgr->isColumnHidden(0));
    }

    click(w, "Command3");
    EXPECT_EQ(column1(w->spisgr), all);
}

TEST_F(Conventions, CriteriaSearchRefusals)
{
    discipline(QStringLiteral("Физика"), QStringLiteral("Физика"), 25);
    DisciplinesWindow *w = disciplines();
    // The note is no criterion.
    type(w->Text6, QStringLiteral("ф"));
    click(w, "Command6");
    expectBox(QStringLiteral("Введите для поиска какие-нибудь данные"), Msg::Exclamation, kError);

    for (const char *count : {"2а", "abc", "1e3", "--1"}) {
        msgs.clear();
        type(w->Text3, QString::fromUtf8(count));
        click(w, "Command6");
        ASSERT_EQ(msgs.shown().size(), 1) << count;
        EXPECT_EQ(msgs.last().style, Msg::Exclamation);
        EXPECT_EQ(msgs.last().title, kError);
        EXPECT_FALSE(msgs.last().text.isEmpty());
        EXPECT_EQ(w->spisgr->rows(), 2) << "the list stays as it was";
    }
}

TEST_F(Conventions, APickedNameIsSearchedByItsIdUnlessItHoldsAStar)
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
    auto *name = new QLineEdit(&form);
    auto *groupBox = new QLineEdit(&form);
    auto *search = new QPushButton(&form);
    qint64 picked = pm;
    RecordSet data(db);
    CriteriaSearch criteria({.data = &data,
                             .base = {QStringLiteral("SELECT students.id, students.fio, groups.gruppa FROM students "
                                                     "INNER JOIN groups ON groups.id = students.gruppa"),
                                      {}},
                             .criteria = {CriteriaSearch::Criterion::text(name, QStringLiteral("students.fio")),
                                          CriteriaSearch::Criterion::textOrPicked(
                                              groupBox, QStringLiteral("groups.gruppa"),
                                              QStringLiteral("students.gruppa"), [&] { return picked; })},
                             .button = search});
    const auto found = [&] {
        QStringList out;
        for (int r = 0; r < data.recordCount(); ++r)
            out << data.value(r, 1).toString();
        out.sort();
        return out;
    };

    // Typed over by hand, the box still means the group picked last.
    groupBox->setText(QStringLiteral("ИВТ-1"));
    QTest::mouseClick(search, Qt::LeftButton);
    EXPECT_EQ(found(), QStringList{QStringLiteral("Сидоров С.С.")});
    groupBox->setText(QStringLiteral("ивт*"));
    QTest::mouseClick(search, Qt::LeftButton);
    EXPECT_EQ(found(), QStringList({QStringLiteral("Иванов И.И."), QStringLiteral("Петров П.П.")}));
    name->setText(QStringLiteral("Пет*"));
    QTest::mouseClick(search, Qt::LeftButton);
    EXPECT_EQ(found(), QStringList{QStringLiteral("Петров П.П.")});
    EXPECT_TRUE(msgs.shown().isEmpty());
}

// ---- rowMarker ---------------------------------------------------------------

TEST_F(Conventions, TheRowMarkerFollowsTheCurrentRowAndHidesOnScroll)
{
    for (int i = 0; i < 40; ++i)
        group(QStringLiteral("Г-%1").arg(i, 2, 10, QLatin1Char('0')));
    GroupsWindow *w = groups();
    const auto expected = [w] { return twips(w->spisgr->y()) + w->spisgr->cellTopTwips() + 10; };
    EXPECT_EQ(w->metka->topTwips(), RowMarker::HiddenTop);
    EXPECT_EQ(w->metka->label()->objectName(), QStringLiteral("metka"));

    clickRow(w->spisgr, 3);
    EXPECT_EQ(w->spisgr->row(), 3);
    EXPECT_EQ(w->metka->topTwips(), expected());
    EXPECT_EQ(w->metka->label()->y(), px(expected()));
    EXPECT_GT(w->metka->topTwips(), twips(w->spisgr->y()));

    QTest::keyClick(w->spisgr, Qt::Key_Down); // RowColChange
    EXPECT_EQ(w->spisgr->row(), 4);
    EXPECT_EQ(w->metka->topTwips(), expected());

    w->spisgr->verticalScrollBar()->setValue(10);
    EXPECT_EQ(w->metka->topTwips(), RowMarker::HiddenTop);
    EXPECT_LE(w->metka->label()->geometry().bottom(), 0) << "out of sight above the window";

    clickRow(w->spisgr, 20);
    EXPECT_EQ(w->metka->topTwips(), expected());
}

TEST_F(Conventions, AClickOnAnEmptyListMovesTheMarkerOnlyWhereTheWindowSaysSo)
{
    GroupsWindow *g = groups();
    DisciplinesWindow *d = disciplines();
    QTest::mouseClick(g->spisgr->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(d->spisgr->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_NE(g->metka->topTwips(), RowMarker::HiddenTop);
    EXPECT_EQ(d->metka->topTwips(), RowMarker::HiddenTop);
}

// ---- pickList ----------------------------------------------------------------

TEST_F(Conventions, APickListTakesTheListsPlaceAndHandsOverTheRow)
{
    group(QStringLiteral("АБ-1"));
    const qint64 id = group(QStringLiteral("ИВТ-1"));
    StudentsWindow *w = students();
    w->metka->mark();
    const QStringList actions = {QStringLiteral("Command1"), QStringLiteral("Command5"), QStringLiteral("Command2")};

    click(w, "Command9");
    EXPECT_TRUE(w->spisg->isVisible());
    EXPECT_FALSE(w->spisgr->isVisible());
    EXPECT_EQ(w->metka->topTwips(), RowMarker::HiddenTop);
    for (const QString &b : actions)
        EXPECT_FALSE(w->findChild<QPushButton *>(b)->isEnabled()) << b.toStdString();
    EXPECT_TRUE(child<QPushButton>(w, "Command6")->isEnabled()) << "help stays enabled";

    doubleClickRow(w->spisg, rowOf(w->spisg, QStringLiteral("ИВТ-1")));
    EXPECT_TRUE(msgs.shown().isEmpty());
    EXPECT_EQ(w->Text9->text(), QStringLiteral("ИВТ-1"));
    EXPECT_EQ(w->idgruppa, id);
    EXPECT_FALSE(w->spisg->isVisible());
    EXPECT_TRUE(w->spisgr->isVisible());
    for (const QString &b : actions)
        EXPECT_TRUE(w->findChild<QPushButton *>(b)->isEnabled()) << b.toStdString();

    // The picked id is what the add stores.
    type(w->Text2, QStringLiteral("Петров П.П."));
    type(w->Text6, QStringLiteral("0042"));
    click(w, "Command1");
    EXPECT_TRUE(msgs.shown().isEmpty());
    ASSERT_EQ(w->spisgr->rows(), 2);
    EXPECT_EQ(row("students", rowId(w->spisgr, 1)),
              QVariantList({rowId(w->spisgr, 1), QStringLiteral("Петров П.П."), QStringLiteral("0042"), id, 0}));
}

TEST_F(Conventions, AnEmptyPickListWarnsAndCloses)
{
    StudentsWindow *w = students();
    click(w, "Command9");
    ASSERT_TRUE(w->picker->isOpen());
    QTest::mouseDClick(w->spisg->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    expectBox(kEmptyList, Msg::Exclamation, kWarning);
    EXPECT_FALSE(w->picker->isOpen());
    EXPECT_TRUE(w->spisgr->isVisible());
    EXPECT_TRUE(child<QPushButton>(w, "Command1")->isEnabled());
    EXPECT_EQ(w->idgruppa, 0);

    msgs.clear();
    type(w->Text2, QStringLiteral("Петров П.П."));
    type(w->Text6, QStringLiteral("0042"));
    click(w, "Command1");
    expectBox(QStringLiteral("Не могу найти группу"), Msg::Exclamation, QStringLiteral("Ошибка связи таблиц"));
}

// ---- hintLabel ---------------------------------------------------------------

TEST_F(Conventions, HintsFollowEveryMoveWhileTheSettingIsOn)
{
    GroupsWindow *w = groups();
    auto *sovet = child<QLabel>(w, "hintLabel");
    EXPECT_TRUE(sovet->text().isEmpty());

    moveOver(child<QPushButton>(w, "Command1"));
    EXPECT_EQ(sovet->text(), w->hints->hint(child<QPushButton>(w, "Command1")));
    moveOver(w->spisgr->viewport());
    EXPECT_EQ(sovet->text(), QStringLiteral("Выберите строку и сделайте двойной щелчок"));
    moveOver(w->Text2); // a box has no hint: the line keeps its text
    EXPECT_EQ(sovet->text(), QStringLiteral("Выберите строку и сделайте двойной щелчок"));
    moveOver(child<QPushButton>(w, "Command1"));
    moveOver(child<QPushButton>(w, "Command1"));
    EXPECT_EQ(sovet->text(), w->hints->hint(child<QPushButton>(w, "Command1"))) << "shown on every move";
    moveOver(w, QPoint(2, 2)); // the bare window, whose own hint is empty
    EXPECT_TRUE(sovet->text().isEmpty());

    hintsOn = false;
    moveOver(child<QPushButton>(w, "Command2"));
    EXPECT_TRUE(sovet->text().isEmpty());
    hintsOn = true; // as the service window would switch it
    moveOver(child<QPushButton>(w, "Command2"));
    EXPECT_EQ(sovet->text(), w->hints->hint(child<QPushButton>(w, "Command2")));
}

TEST_F(Conventions, AComparisonButtonShowsItsOwnHint)
{
    DisciplinesWindow *w = disciplines();
    auto *sovet = child<QLabel>(w, "hintLabel");
    moveOver(child<QPushButton>(w, "Znaki_0"));
    EXPECT_EQ(sovet->text(), QStringLiteral("Нажмите, чтобы выбрать знак, используемый для выборки данных"));
    moveOver(w, QPoint(2, 2));
    EXPECT_EQ(sovet->text(), QStringLiteral("Введите название дисциплины, затем выберите папку"));
}

// ---- helpTopic and defaultInstance -------------------------------------------

TEST_F(Conventions, TheHelpButtonOpensTheWindowsTopic)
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

    StudentsWindow *w = students();
    click(w, "Command6");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(args); }, 10000));
    EXPECT_EQ(QString::fromUtf8(folder.read(QStringLiteral("viewer.args"))).trimmed(),
              WorkFolder::path(QStringLiteral("helptest.chm")) + QStringLiteral("::/grupstud.html"));
    if (previous.isNull())
        qunsetenv("EXAM_HELP_VIEWER");
    else
        qputenv("EXAM_HELP_VIEWER", previous);
}

TEST_F(Conventions, AClosedWindowOpensAfresh)
{
    group(QStringLiteral("ИВТ-1"));
    FormInstance<GroupsWindow> instance;
    const auto hints = [this] { return hintsOn; };
    GroupsWindow *w = instance.get(db, hints);
    w->showModeless();
    doubleClickRow(w->spisgr, 1);
    ASSERT_EQ(w->Text2->text(), QStringLiteral("ИВТ-1"));
    EXPECT_EQ(instance.get(db, hints), w) << "one instance while it is open";
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(instance.existing(), nullptr);

    GroupsWindow *again = instance.get(db, hints);
    again->showModeless();
    EXPECT_TRUE(again->Text2->text().isEmpty());
    EXPECT_EQ(again->editor->loadedId(), 0);
    again->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
