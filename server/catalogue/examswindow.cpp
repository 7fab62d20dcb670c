/*
 * Builds the exams catalogue window: a form of boxes above a grid of exams, plus discipline and
 * session grids in the same place that serve as pick lists. The constructor's steps must run in
 * their fixed order, because the lists need the controls and the hints, editor and search need
 * both. The two pickers store the chosen ids in m_disciplineId and m_sessionId. The editor's
 * checks and fields and the search read those ids through lambdas when they run, and loading an
 * exam row sets them from the grid's hidden id columns. The editor adds, changes and deletes rows
 * of ekzameny, while the search narrows the same exam query by the form's boxes.
 */
#include "server/catalogue/examswindow.h"

#include "server/core/cataloguequeries.h"
#include "server/core/servercontext.h"
#include "server/ui/catalogueeditor.h"
#include "server/ui/cataloguehints.h"
#include "server/ui/controls.h"
#include "server/ui/criteriasearch.h"
#include "server/ui/gridlayout.h"
#include "server/ui/helpbutton.h"
#include "server/ui/operatorbuttons.h"
#include "server/ui/picklist.h"
#include "server/ui/rowmarker.h"
#include "platform/core/recordset.h"
#include "platform/core/valuetext.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/hintline.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The tips, the check messages and the grid captions repeat these bounds as literal text (50, 5,
// 100, 5), so a new bound has to be written there too.
constexpr int MaxQuestions = 50;
constexpr int MinQuestions = 5;
constexpr int MaxMinutes = 100;
constexpr int MinMinutes = 5;

// The bounds of a number box as the add and the change check them: the
// maximum first, read from the start of the text as a person reads it, then
// the minimum, which a text that is no whole number does not reach either.
QVector<Check> bounds(QLineEdit *box, int min, int max, const QString &tooBig, const QString &tooSmall)
{
    // With max 50, a box holding "60" fails here and shows tooBig, and the min rule after it is
    // never the one reported.
    return {Check::rule([box, max] { return valuetext::numberOrZero(box->text()) <= max; }, tooBig),
            Check::rule(
                [box, min] {
                    // wholeNumberIn gives no value for text that is not a whole number, so such
                    // text fails this rule even when the max rule passed it; "3" with min 5 fails
                    // here too.
                    const auto n = wholeNumberIn(box);
                    return n && *n >= min;
                },
                tooSmall)};
}

} // namespace

// The window keeps a reference to the context, so the context must outlive it; the database
// handle, the hint switch and today's date all come from it.
ExamsWindow::ExamsWindow(ServerContext &context, QWidget *parent)
    : WindowBase(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("ExamsWindow"));
    setWindowTitle(QStringLiteral("Экзамены"));
    // Every position and size below is in the same units as this client size; for example, the
    // hint label ends at 7560 + 855 = 8415, inside the height of 8520.
    setClientSize(12000, 8520);
    // Order matters: makeLists uses the sign and pick buttons made here, makeHints names every
    // control and list, makeEditor needs the grid and its records, and makeSearch needs the
    // operator buttons from makeLists.
    makeControls();
    makeLists();
    makeHints();
    makeEditor();
    makeSearch();
}

void ExamsWindow::makeControls()
{
    examNameLabel = makeLabel(this, "examNameLabel", QStringLiteral("Название:"), 120, 165, 1500);
    examNameBox = makeBox(this, "examNameBox", examNameLabel->text(), 1680, 120, 6240);
    examNameBox->setMaxLength(200);
    setTip(examNameBox, QStringLiteral("Введите название экзамена (не более 50 символов). *Обязательное поле"));

    disciplineLabel = makeLabel(this, "disciplineLabel", QStringLiteral("Дисциплина:"), 120, 585, 1500);
    // Unlike the session box, this box stays editable, because the search accepts a typed
    // discipline name as well as a picked one.
    disciplineBox = makeBox(this, "disciplineBox", disciplineLabel->text(), 1680, 540, 5040);
    setTip(disciplineBox, QStringLiteral("Здесь будет отображаться название дисциплины. *Обязательное поле"));
    pickDisciplineButton = makeButton(this, "pickDisciplineButton", QStringLiteral("Выбрать..."), 6840, 510, 1080);

    sessionLabel = makeLabel(this, "sessionLabel", QStringLiteral("Сессия:"), 120, 1005, 1500);
    sessionBox = makeBox(this, "sessionBox", sessionLabel->text(), 1680, 960, 5040);
    // A session can only be picked, so its box is read-only and the search matches it only by the
    // picked id.
    sessionBox->setReadOnly(true);
    setTip(sessionBox,
           QStringLiteral("Здесь будет отображаться название сессии/учебного периода. *Обязательное поле"));
    pickSessionButton = makeButton(this, "pickSessionButton", QStringLiteral("Выбрать..."), 6840, 930, 1080);

    questionCountLabel =
        makeLabel(this, "questionCountLabel", QStringLiteral("Кол-во вопросов в тесте:"), 120, 1425, 2280);
    questionCountSignButton = makeButton(this, "questionCountSignButton", QString(), 2400, 1380, 295, 315);
    setTip(questionCountSignButton, QStringLiteral("Нажать, чтобы выбрать условие для поиска и выборки данных"));
    questionCountBox = makeBox(this, "questionCountBox", questionCountLabel->text(), 2760, 1380, 540);
    // Two characters still allow up to 99, so the bounds check in makeEditor is what holds the
    // count to 50; the default 25 lies inside 5..50.
    questionCountBox->setMaxLength(2);
    questionCountBox->setAlignment(Qt::AlignCenter);
    questionCountBox->setText(QStringLiteral("25"));
    setTip(questionCountBox, QStringLiteral("Введите количество вопросов, заданных студенту во время тестирования "
                                            "(не менее 5, не более 50). *Обязательное поле"));

    minutesLabel =
        makeLabel(this, "minutesLabel", QStringLiteral("Продолжительность экзамена:"), 3600, 1425, 2640);
    minutesBox = makeBox(this, "minutesBox", minutesLabel->text(), 6300, 1380, 600);
    // Three characters allow up to 999, and the bounds check cuts this to 100; the default 30 lies
    // inside 5..100.
    minutesBox->setMaxLength(3);
    minutesBox->setAlignment(Qt::AlignCenter);
    minutesBox->setText(QStringLiteral("30"));
    setTip(minutesBox, QStringLiteral("Введите продолжительность тестирования для одного студента (не менее 5 мин., "
                                      "не более 100 мин.).* Обязательное поле"));

    createdDateLabel = makeLabel(this, "createdDateLabel", QStringLiteral("Дата создания:"), 120, 1845, 1500);
    createdDateBox = makeBox(this, "createdDateBox", createdDateLabel->text(), 1680, 1800, 1260);
    // Filled only from a loaded row's date column; a new exam gets its date from the editor's
    // datecreate field, not from this box.
    createdDateBox->setReadOnly(true);
    setTip(createdDateBox, QStringLiteral("Заполняется автоматически"));

    noteLabel = makeLabel(this, "noteLabel", QStringLiteral("Примечание:"), 3600, 1845, 1200);
    noteBox = makeBox(this, "noteBox", noteLabel->text(), 4800, 1800, 3120);
    noteBox->setMaxLength(50);

    addButton = makeButton(this, "addButton", QStringLiteral("Добавить"), 8280, 120, 1455);
    changeButton = makeButton(this, "changeButton", QStringLiteral("Изменить"), 8280, 540, 1455);
    deleteButton = makeButton(this, "deleteButton", QStringLiteral("Удалить"), 8280, 960, 1455);
    searchButton = makePictureButton(this, "searchButton", QStyle::SP_FileDialogContentsView,
                                     QStringLiteral("Найти"), 10080, 120);
    clearButton = makePictureButton(this, "clearButton", QStyle::SP_DialogResetButton,
                                    QStringLiteral("Очистить поля"), 10680, 120);
    showAllButton = makePictureButton(this, "showAllButton", QStyle::SP_BrowserReload,
                                      QStringLiteral("Показать все записи"), 11280, 120);
    helpButton = makeButton(this, "helpButton", QStringLiteral("?"), 11280, 720, 495);
    // The caption is only a sign; assistive tools read out what it does.
    helpButton->setAccessibleName(QStringLiteral("Справка"));
    helpTopic(helpButton, QStringLiteral("ekzam.html"));
}

void ExamsWindow::makeLists()
{
    // QSqlDatabase is a handle, so the three record sets share the context's connection.
    const QSqlDatabase db = m_context.db;
    examList = makeGrid(this, "examList", QStringLiteral("Экзамены"), 360, 2400, 11520, 5040);
    examRecords = new RecordSet(db, this);
    examRecords->setRecordSource(CatalogueLists::examsWithNames());
    examList->bind(examRecords);

    // All three grids take the same rectangle: the pick lists open in the exam list's place rather
    // than beside it.
    disciplineList = makeGrid(this, "disciplineList", QStringLiteral("Дисциплины"), 360, 2400, 11520, 5040);
    disciplineRecords = new RecordSet(db, this);
    disciplineRecords->setRecordSource(SqlSource::table(QStringLiteral("disciplines")));
    disciplineList->bind(disciplineRecords);

    sessionList = makeGrid(this, "sessionList", QStringLiteral("Сессии"), 360, 2400, 11520, 5040);
    sessionRecords = new RecordSet(db, this);
    sessionRecords->setRecordSource(SqlSource::table(QStringLiteral("sessions")));
    sessionList->bind(sessionRecords);

    // The column layouts are set before the first refresh fills the grids.
    setupExamGrids();
    examRecords->refresh();
    disciplineRecords->refresh();
    sessionRecords->refresh();

    rowMarker = new RowMarker(examList);
    operatorButtons = new OperatorButtons(this, {questionCountSignButton});

    // While one pick list is open, the action buttons and the other list's pick button are
    // disabled, so at most one pick list can be open and nothing can be saved meanwhile; a
    // picker's own button is left out of its list.
    const auto othersThan = [this](QPushButton *pickButton) {
        return QVector<QWidget *>{addButton,   deleteButton, changeButton, clearButton,
                                  showAllButton, pickButton,   searchButton};
    };
    disciplinePicker = new PickList({.list = disciplineList,
                                     .mainList = examList,
                                     .mainMarker = rowMarker,
                                     .disabledWhileOpen = othersThan(pickSessionButton),
                                     .openButton = pickDisciplineButton,
                                     .nameBox = disciplineBox,
                                     .pickedId = &m_disciplineId},
                                    this);
    sessionPicker = new PickList({.list = sessionList,
                                  .mainList = examList,
                                  .mainMarker = rowMarker,
                                  .disabledWhileOpen = othersThan(pickDisciplineButton),
                                  .openButton = pickSessionButton,
                                  .nameBox = sessionBox,
                                  .pickedId = &m_sessionId},
                                 this);
}

void ExamsWindow::setupExamGrids()
{
    const auto left = FlexGrid::LeftCenter;
    // Zero width hides columns 0, 2 and 4 (the ids). The editor's load map (1, 3, 5–9) and rowId's
    // columns 2 and 4 count on the exam query keeping this order: id, name, discipline id and
    // name, session id and name, questions, minutes, date, note.
    gridLayout(examList, {{QString(), 0, left},
                          {QStringLiteral("Название экзамена"), 3500, left},
                          {QStringLiteral("is Дисциплина"), 0, left},
                          {QStringLiteral("Дисциплина"), 2300, left},
                          {QStringLiteral("id Сессия"), 0, left},
                          {QStringLiteral("Сессия"), 1700, left},
                          {QStringLiteral("К.воп"), 570, FlexGrid::CenterTop},
                          {QStringLiteral("Время"), 650, FlexGrid::CenterTop},
                          {QStringLiteral("Дата созд."), 970, left},
                          {QStringLiteral("Примеч."), 1350, left}});
    // Only the names and the question folder show; columns 0, 3 and 4 are hidden.
    gridLayout(disciplineList, {{QString(), 0, left},
                                {QStringLiteral("Дисциплина"), 5000, left},
                                {QStringLiteral("Папка с вопросами"), 6000, left},
                                {QString(), 0, left},
                                {QString(), 0, left}});
    gridLayout(sessionList, {{QString(), 0, left},
                             {QStringLiteral("Сессия или учебный период"), 4100, left},
                             {QString(), 0, left}});
}

void ExamsWindow::onActivated()
{
    // The disciplines and sessions windows may have changed their tables
    // while this window stood beside them: the pick lists show them as they are now.
    disciplineRecords->refresh();
    sessionRecords->refresh();
    // The layout is applied again after the pick lists reload, each time the window is activated.
    examList->applyLayout();
}

void ExamsWindow::makeHints()
{
    hintLabel = makeHintLabel(this, 120, 7560, 11760, 855);
    // The lambda asks the context on every hint, so switching hints off elsewhere takes effect
    // here without rebuilding the line.
    hints = catalogueHintLine(
        hintLabel, this, [this] { return m_context.hintsOn(); },
        QStringLiteral("Введите название экзамена (этот текст в дальнейшем будет отображаться в ведомости, а также "
                       "это название будут видеть студенты перед тестированием). Укажите количество вопросов и "
                       "продолжительность экзамена. Еще необходимо выбрать дисциплину и сессию. На одну и ту же "
                       "дисциплину можно создать несколько экзаменов с разными параметрами"));
    hints->addControl(addButton, QStringLiteral("Введите информацию в поля и нажмите кнопку, чтобы добавить запись в "
                                                "БД. Если аналогичная запись существует, то добавление невозможно"));
    hints->addControl(changeButton, QStringLiteral("Выберите запись в таблице, измените информацию в полях и нажмите "
                                                   "кнопку, чтобы обновить информацию в БД"));
    hints->addControl(deleteButton,
                      QStringLiteral("Выберите в таблице строку и нажмите кнопку, чтобы удалить запись. Если есть "
                                     "оценки, полученные в этом экзамене, то удаление невозможно"));
    hints->addControl(pickDisciplineButton, QStringLiteral("Нажмите, чтобы выбрать дисциплину из списка"));
    hints->addControl(pickSessionButton, QStringLiteral("Нажмите, чтобы выбрать сессию из списка"));
    hints->addControl(questionCountSignButton,
                      QStringLiteral("Нажмите, чтобы выбрать знак, используемый для выборки данных"));
    hints->addControl(searchButton,
                      QStringLiteral("Нажмите, чтобы выполнить поиск и выборку данных. В текстовых полях допустимо "
                                     "использование маски (*). Найденные записи будут отображены в таблице"));
    hints->addControl(clearButton, QStringLiteral("Нажмите, чтобы очистить поля для ввода данных"));
    hints->addControl(showAllButton,
                      QStringLiteral("Нажмите, чтобы отобразить в таблице все существующие записи"));
    hints->addControl(examList, QStringLiteral("Выберите строку и сделайте двойной щелчок, чтобы информация из строки "
                                               "отобразилась в полях в верхней части окна"));
    hints->addControl(disciplineList,
                      QStringLiteral("Выберите строку и сделайте двойной щелчок, чтобы выбрать дисциплину"));
    hints->addControl(sessionList,
                      QStringLiteral("Выберите строку и сделайте двойной щелчок, чтобы выбрать сессию/учебный период"));
}

void ExamsWindow::makeEditor()
{
    // The add and the change check the same, in the same order: an exam
    // outside the bounds would make every classroom computer refuse the exam list.
    QVector<Check> checks = {
        Check::required({examNameBox, disciplineBox, sessionBox, questionCountBox, minutesBox},
                        QStringLiteral("Введите необходимые данные экзамена!"), CatalogueTexts::inputError()),
        Check::name(examNameBox, QStringLiteral("Недопустимо использование в названии экзамена символов ")),
        Check::name(disciplineBox, QStringLiteral("Недопустимо использование в названии дисциплины символов "))};
    // The bounds come after the required and name checks, so an empty number box is reported as
    // missing input, not as too small.
    checks << bounds(questionCountBox, MinQuestions, MaxQuestions,
                     QStringLiteral("Максимальное кол-во вопросов в тесте - 50. Исправьте и повторите операцию."),
                     QStringLiteral("Минимальное кол-во вопросов в тесте - 5. Исправьте и повторите операцию."));
    checks << bounds(minutesBox, MinMinutes, MaxMinutes,
                     QStringLiteral("Максимальное время тестирования - 100 мин. Исправьте и повторите операцию."),
                     QStringLiteral("Минимальное время тестирования - 5 мин. Исправьте и повторите операцию."));
    const QString tablesLink = QStringLiteral("Ошибка связи таблиц");
    // An id of 0 means no pick and no loaded row since the window opened; either check then stops
    // the add or change.
    checks << Check::rule([this] { return m_sessionId != 0; }, QStringLiteral("Не могу найти сессию"), tablesLink)
           << Check::rule([this] { return m_disciplineId != 0; }, QStringLiteral("Не могу найти дисциплину"),
                          tablesLink);

    // The bounds above let only whole numbers through to these.
    const auto number = [](const QString &column, QLineEdit *box) {
        return Field::computed(column, [box] { return QVariant(wholeNumberIn(box).value_or(0)); });
    };
    // Only these five fields appear in the add's third list, so two exams that differ only in note
    // or date count as the same there. The change uses the full changed list in both places.
    const QVector<Field> compared = {
        Field::text(QStringLiteral("ekzamen"), examNameBox),
        Field::computed(QStringLiteral("disciplina"), [this] { return QVariant(m_disciplineId); }),
        Field::computed(QStringLiteral("session"), [this] { return QVariant(m_sessionId); }),
        number(QStringLiteral("kolvop"), questionCountBox), number(QStringLiteral("timetest"), minutesBox)};
    const Field note = Field::text(QStringLiteral("primech"), noteBox);
    const QVector<Field> changed = compared + QVector<Field>{note};
    // An exam is dated the day it is added; a change keeps that date.
    const QVector<Field> added =
        changed + QVector<Field>{Field::computed(QStringLiteral("datecreate"),
                                                 [this] { return QVariant(valuetext::isoDate(m_context.today())); })};

    // Only columns 1, 3 and 5–9 feed the boxes; the ids come from the hidden columns through
    // loaded, and the date box is filled from column 8.
    editor = new CatalogueEditor(
        {.db = m_context.db,
         .table = QStringLiteral("ekzameny"),
         .list = examList,
         .data = examRecords,
         .allRecords = CatalogueLists::examsWithNames(),
         .boxes = {examNameBox, disciplineBox, sessionBox, questionCountBox, minutesBox, createdDateBox, noteBox},
         .load = {{1, examNameBox},
                  {3, disciplineBox},
                  {5, sessionBox},
                  {6, questionCountBox},
                  {7, minutesBox},
                  {8, createdDateBox},
                  {9, noteBox}},
         .loaded =
             [this](int row) {
                 // Loading a row makes its discipline and session the current picks, so a change
                 // after loading keeps them unless the user picks again.
                 m_disciplineId = rowId(examList, row, 2);
                 m_sessionId = rowId(examList, row, 4);
             },
         .changeNeedsLoaded = true,
         .add = {checks, added, compared},
         .change = {checks, changed, changed},
         .duplicateMessage = QStringLiteral("Такие данные об экзамене уже есть, совпадение недопустимо!"),
         .deleteQuestion = QStringLiteral("Вы уверены, что хотите удалить экзамен "),
         .deleteRefusal = QStringLiteral("Невозможно удаление этого экзамена - есть связанные с ним записи!"),
         .buttons = {.add = addButton,
                     .change = changeButton,
                     .remove = deleteButton,
                     .clear = clearButton,
                     .showAll = showAllButton}},
        this);
}

void ExamsWindow::makeSearch()
{
    using Criterion = CriteriaSearch::Criterion;
    // The base query is the one the grid shows, so found rows keep the column order that the load
    // map and rowId depend on. The duration box is not a search criterion.
    search = new CriteriaSearch(
        {.data = examRecords,
         .base = CatalogueLists::examsWithNames(),
         .criteria = {Criterion::text(examNameBox, QStringLiteral("ekzameny.ekzamen")),
                      Criterion::textOrPicked(disciplineBox, QStringLiteral("disciplines"),
                                              QStringLiteral("disciplina"), QStringLiteral("ekzameny.disciplina"),
                                              [this] { return m_disciplineId; }),
                      Criterion::picked(sessionBox, QStringLiteral("ekzameny.session"), [this] { return m_sessionId; }),
                      Criterion::number(questionCountBox, QStringLiteral("ekzameny.kolvop"), operatorButtons, 0)},
         .findButton = searchButton},
        this);
}
