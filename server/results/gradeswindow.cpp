/*
 * Builds the window for viewing, adding, changing and searching grades in the "ocenki" table. The
 * grades grid is bound to a record set. Pick lists fill the student, group, exam and grade type
 * boxes and set their ids. CatalogueEditor loads a clicked row into the boxes and writes adds and
 * changes after its checks pass. CriteriaSearch filters the same record set by the boxes and the
 * sign buttons. The ids m_studentId, m_groupId, m_examId and m_gradeTypeId are shared: pickers and
 * row loads write them, and checks, written fields and search criteria read them when they run.
 */
#include "server/results/gradeswindow.h"

#include "server/core/cataloguequeries.h"
#include "server/core/gradelists.h"
#include "server/core/servercontext.h"
#include "server/ui/catalogueeditor.h"
#include "server/ui/cataloguehints.h"
#include "server/ui/cataloguetexts.h"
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
#include "platform/gui/messageservice.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>

namespace {

// The grade type that only the exam server writes: a test result.
constexpr qint64 TestResultType = 2;
// What the grade column holds.
constexpr int MinGrade = 0;
constexpr int MaxGrade = 255;

// Columns of the grades grid.
enum GradeColumn {
    // Column 0 is the row key, shown with width 0 in setupGradeGrids. The id columns are also
    // width 0, and they are where the editor's row load reads the ids from.
    StudentIdColumn = 1,
    StudentColumn = 2,
    GroupIdColumn = 3,
    GroupColumn = 4,
    ExamIdColumn = 5,
    ExamColumn = 6,
    GradeColumn = 7,
    // Read both by the row load and by the check that refuses changing a test result
    // (TestResultType) in the selected row.
    GradeTypeIdColumn = 8,
    GradeTypeColumn = 9,
    RightAnswersColumn = 10,
    PercentColumn = 11,
    DateColumn = 12,
    TimeColumn = 13,
};

} // namespace

// The make* calls depend on their order. makeLists builds OperatorButtons from the sign buttons
// made in makeControls and creates rowMarker. makePickers needs that marker and every button.
// makeEditor and makeSearch use the record sets and operatorButtons.
GradesWindow::GradesWindow(ServerContext &context, QWidget *parent)
    : WindowBase(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("GradesWindow"));
    setWindowTitle(QStringLiteral("Оценки"));
    setClientSize(11850, 8265);
    makeControls();
    makeLists();
    makePickers();
    makeHints();
    makeEditor();
    makeSearch();
}

// Places every labelled box and button at fixed coordinates. Each label's left edge and end are
// given, so its width is their difference.
void GradesWindow::makeControls()
{
    // A label reaches to the sign button or the box that follows it.
    const auto box = [this](QLineEdit *&b, QLabel *&label, QAnyStringView name, QAnyStringView labelName,
                            const QString &caption, int labelLeft, int labelEnd, int top, int left, int width,
                            const QString &tip) {
        // The label sits 45 below the box's top and spans labelLeft to labelEnd, e.g. the student
        // label spans 360 to 1140, so it is 780 wide at top 165.
        label = makeLabel(this, labelName, caption, labelLeft, top + 45, labelEnd - labelLeft);
        b = makeBox(this, name, caption, left, top, width);
        setTip(b, tip);
    };
    const auto signButton = [this](QAnyStringView name, int left, int top) {
        // Sign buttons are 255 wide, box high and have no caption of their own. Each stands just
        // left of the box it qualifies in a search.
        return makeButton(this, name, QString(), left, top, 255, BoxHeight);
    };
    // Appended to the tips of the boxes that the add and change checks require.
    const QString required = QStringLiteral(" *Обязательное поле");

    box(studentBox, studentLabel, "studentBox", "studentLabel", QStringLiteral("Студент:"), 360, 1140, 120, 1200, 2175,
        QStringLiteral("Здесь отображается Ф.И.О. выбранного студента.") + required);
    studentBox->setMaxLength(30);
    pickStudentButton = makeButton(this, "pickStudentButton", QStringLiteral("Выбрать..."), 3480, 90, 975);
    box(groupBox, groupLabel, "groupBox", "groupLabel", QStringLiteral("Группа:"), 4580, 5220, 120, 5280, 1575,
        QStringLiteral("Здесь отображается название выбранной группы.") + required);
    groupBox->setMaxLength(15);
    pickGroupButton = makeButton(this, "pickGroupButton", QStringLiteral("Выбрать..."), 6960, 90, 975);

    box(gradeBox, gradeLabel, "gradeBox", "gradeLabel", QStringLiteral("Оценка:"), 360, 1040, 480, 1360, 375,
        QStringLiteral("Введите оценку.") + required);
    gradeSignButton = signButton("gradeSignButton", 1080, 480);
    // Two characters still admit a sign, as in "-5", which the range check in makeEditor refuses.
    gradeBox->setMaxLength(2);
    gradeBox->setAlignment(Qt::AlignCenter);
    QFont bold = gradeBox->font();
    bold.setBold(true);
    gradeBox->setFont(bold);
    gradeBox->setStyleSheet(QStringLiteral("color: blue"));
    box(gradeTypeBox, gradeTypeLabel, "gradeTypeBox", "gradeTypeLabel", QStringLiteral("Тип оценки:"), 1940, 3180,
        480, 3240, 1575, QStringLiteral("Здесь отображается выбранный тип оценки.") + required);
    gradeTypeBox->setMaxLength(30);
    // The grade type comes only from its picker or from a loaded row, so the "Экзамен" check
    // compares against a name that was really picked.
    gradeTypeBox->setReadOnly(true);
    pickGradeTypeButton = makeButton(this, "pickGradeTypeButton", QStringLiteral("Выбрать..."), 4920, 450, 975);

    box(examBox, examLabel, "examBox", "examLabel", QStringLiteral("Экзамен/дисциплина:"), 360, 2340, 840, 2400, 6135,
        QStringLiteral("Здесь отображается название выбранного экзамена.") + required);
    examBox->setMaxLength(50);
    pickExamButton = makeButton(this, "pickExamButton", QStringLiteral("Выбрать..."), 8640, 810, 975);

    box(rightAnswersBox, rightAnswersLabel, "rightAnswersBox", "rightAnswersLabel",
        QStringLiteral("Кол-во правильных ответов:"), 240, 2500, 1200, 2820, 375,
        QStringLiteral("Здесь отображается кол-во правильных ответов, если выбрана оценка по экзамену"));
    rightAnswersSignButton = signButton("rightAnswersSignButton", 2520, 1200);
    // Two characters for right answers and three for the percent, so 100 fits.
    rightAnswersBox->setMaxLength(2);
    rightAnswersBox->setAlignment(Qt::AlignCenter);
    box(percentBox, percentLabel, "percentBox", "percentLabel", QStringLiteral("% правильных ответов:"), 3980, 5860,
        1200, 6180, 495, QStringLiteral("Здесь отображается процент правильных ответов, если выбрана оценка по экзамену"));
    percentSignButton = signButton("percentSignButton", 5880, 1200);
    percentBox->setMaxLength(3);
    percentBox->setAlignment(Qt::AlignCenter);

    const QString automatic = QStringLiteral("Заполняется автоматически");
    // Date and time are written by the editor's computed fields, not typed. The date box stays
    // editable because the date search criterion reads it.
    box(dateBox, dateLabel, "dateBox", "dateLabel", QStringLiteral("Дата получения оценки:"), 240, 2500, 1560, 2820, 1815,
        automatic);
    dateSignButton = signButton("dateSignButton", 2520, 1560);
    box(timeBox, timeLabel, "timeBox", "timeLabel", QStringLiteral("Время получения оценки:"), 4840, 7380, 1560, 7440, 1695,
        automatic);
    timeBox->setReadOnly(true);

    addButton = makeButton(this, "addButton", QStringLiteral("Добавить"), 10440, 480, 1335);
    changeButton = makeButton(this, "changeButton", QStringLiteral("Изменить"), 10440, 960, 1335);
    showAllButton = makePictureButton(this, "showAllButton", QStyle::SP_BrowserReload,
                                      QStringLiteral("Показать все записи"), 10440, 1440, 400, 375);
    clearButton = makePictureButton(this, "clearButton", QStyle::SP_DialogResetButton,
                                    QStringLiteral("Очистить поля"), 10920, 1440, 400, 375);
    searchButton = makePictureButton(this, "searchButton", QStyle::SP_FileDialogContentsView,
                                     QStringLiteral("Найти"), 11400, 1440, 400, 375);
    helpButton = makeButton(this, "helpButton", QStringLiteral("Справка"), 10920, 40, 855, 255);
    helpTopic(helpButton, QStringLiteral("ocenki.html"));
}

// All five grids share the top 2040, so a pick list appears over the area of the grades grid.
void GradesWindow::makeLists()
{
    const auto list = [this](FlexGrid *&grid, RecordSet *&records, QAnyStringView name, const QString &caption,
                             int left, int width, int height, const SqlSource &source) {
        grid = makeBoundGrid(this, m_context.db, records, source, name, caption, left, 2040, width, height);
    };
    list(gradesGrid, gradeRecords, "gradesGrid", QStringLiteral("Оценки"), 360, 11415, 5460, GradeLists::all());
    list(gradeTypeList, gradeTypeRecords, "gradeTypeList", QStringLiteral("Типы оценок"), 360, 1935, 5415,
         SqlSource::table(QStringLiteral("tipyocenok")));
    list(groupList, groupRecords, "groupList", QStringLiteral("Группы"), 360, 2175, 5415,
         CatalogueLists::groups());
    // The student list starts with no students and gets a group's students only when a group is
    // clicked in the student pick.
    list(studentList, studentRecords, "studentList", QStringLiteral("Студенты"), 2640, 3255, 5415, CatalogueLists::noStudents());
    list(examList, examRecords, "examList", QStringLiteral("Экзамены"), 360, 11295, 5415,
         CatalogueLists::examsWithDiscipline());
    // Column layouts are set before the record sets are refreshed and fill the grids.
    setupGradeGrids();
    for (RecordSet *rs : {gradeRecords, gradeTypeRecords, groupRecords, studentRecords, examRecords})
        rs->refresh();
    rowMarker = new RowMarker(gradesGrid, RowMarker::WhenRows);
    // The order of this list gives each sign button its index: grade 0, right answers 1, percent
    // 2, date 3. makeSearch refers to them by those numbers.
    operatorButtons =
        new OperatorButtons(this, {gradeSignButton, rightAnswersSignButton, percentSignButton, dateSignButton});
}

void GradesWindow::setupGradeGrids()
{
    const auto left = FlexGrid::LeftCenter;
    const auto centre = FlexGrid::CenterTop;
    // Sixteen columns; the enum names 1 to 13, and the last two are kept hidden with width 0.
    gridLayout(gradesGrid, {{QString(), 0, left},
                            {QStringLiteral("id Студент"), 0, left},
                            {QStringLiteral("Студент"), 1650, left},
                            {QStringLiteral("id Группа"), 0, left},
                            {QStringLiteral("Группа"), 1400, left},
                            {QStringLiteral("id Экзамен"), 0, left},
                            {QStringLiteral("Экзамен"), 3070, left},
                            {QStringLiteral("Оценка"), 650, centre},
                            {QStringLiteral("id Тип оценки"), 0, left},
                            {QStringLiteral("Тип оценки"), 1000, left},
                            {QStringLiteral("Пр.отв."), 640, centre},
                            {QStringLiteral("%пр.отв."), 700, centre},
                            {QStringLiteral("Дата сдачи"), 1000, left},
                            {QStringLiteral("Врем.сдачи"), 900, left},
                            {QStringLiteral("№ ответов"), 0, left},
                            {QStringLiteral("№ вопросов"), 0, left}});
    // Column 1 holds the group name that the student pick copies into groupBox.
    gridLayout(groupList, {{QString(), 0, left}, {QStringLiteral("Группа"), 1850, left}});
    gridLayout(studentList, {{QString(), 0, left},
                             {QStringLiteral("Фамилия И.О. студента"), 1900, left},
                             {QStringLiteral("№ зачетки"), 1000, left},
                             {QString(), 0, left},
                             {QString(), 0, left}});
    gridLayout(gradeTypeList, {{QString(), 0, left}, {QStringLiteral("Тип оценки"), 1500, left}, {QString(), 0, left}});
    gridLayout(examList, {{QString(), 0, left},
                          {QStringLiteral("Экзамен"), 5500, left},
                          {QStringLiteral("Дисциплина"), 5450, left}});
}

void GradesWindow::onActivated()
{
    // Layouts are applied again each time the window is activated.
    for (FlexGrid *grid : {gradesGrid, gradeTypeList, groupList, studentList, examList})
        grid->applyLayout();
}

void GradesWindow::makePickers()
{
    // While a pick list is open, every listed button except the one that opened it is disabled.
    const auto othersThan = [this](QPushButton *own) {
        QVector<QWidget *> out;
        for (QPushButton *b : {addButton, changeButton, searchButton, clearButton, showAllButton, pickStudentButton,
                               pickGradeTypeButton, pickExamButton, pickGroupButton})
            if (b != own)
                out << b;
        return out;
    };
    // The lists open only while the grid shows grades.
    const auto gradesShown = [this] { return !listEmpty(gradesGrid); };
    // The student pick is opened by the window (see below), the others by their button.
    const auto picker = [&](FlexGrid *list, QPushButton *button, QLineEdit *nameBox, qint64 *id,
                            std::function<void(int)> picked = {}) {
        // The student list has no open button of its own; openStudentPicker opens it, together
        // with the group list.
        const bool opensItself = list != studentList;
        return new PickList({.list = list,
                             .mainList = gradesGrid,
                             .mainMarker = rowMarker,
                             .disabledWhileOpen = othersThan(button),
                             .openButton = opensItself ? button : nullptr,
                             .mayOpen = gradesShown,
                             .nameBox = nameBox,
                             .pickedId = id,
                             .picked = std::move(picked)},
                            this);
    };
    gradeTypePicker = picker(gradeTypeList, pickGradeTypeButton, gradeTypeBox, &m_gradeTypeId);
    examPicker = picker(examList, pickExamButton, examBox, &m_examId);
    // A group taken alone ends the student pick too, with its student list emptied.
    groupPicker = picker(groupList, pickGroupButton, groupBox, &m_groupId, [this](int) {
        studentRecords->setRecordSource(CatalogueLists::noStudents());
        studentRecords->refresh();
    });
    // A group double-clicked while the student pick is open closes it and hides the group list.
    // The student box then stays as it was.
    connect(groupList, &FlexGrid::dblClick, this, [this] {
        if (studentPicker->isOpen())
            closeStudentPicker();
    });
    // One click on a group lists that group's students.
    connect(groupList, &FlexGrid::click, this, &GradesWindow::showGroupsStudents);

    // The student pick shows the groups beside their students: a pick list
    // knows one list only.
    studentPicker = picker(studentList, pickStudentButton, studentBox, &m_studentId, [this](int) {
        // The group whose students were listed is the one selected in the group list. Its name and
        // id go with the picked student, so the group box always matches.
        const int g = groupList->rowSel();
        groupBox->setText(groupList->textMatrix(g, 1));
        m_groupId = rowId(groupList, g);
    });
    // Picking a student hides the group list that the student pick showed.
    connect(studentList, &FlexGrid::dblClick, groupList, &QWidget::hide);
    connect(pickStudentButton, &QPushButton::clicked, this, &GradesWindow::openStudentPicker);
}

void GradesWindow::openStudentPicker()
{
    // Same condition as gradesShown, checked here because this pick opens without an open button.
    if (listEmpty(gradesGrid))
        return;
    // Starts from an empty student list, so the student pick shows nothing until a group is
    // clicked.
    studentRecords->setRecordSource(CatalogueLists::noStudents());
    studentRecords->refresh();
    studentPicker->open();
    groupList->show();
}

void GradesWindow::closeStudentPicker()
{
    studentPicker->close();
    groupList->hide();
}

void GradesWindow::showGroupsStudents()
{
    // An empty group list warns the user and ends both the student and group picks, leaving
    // nothing open.
    if (listEmpty(groupList)) {
        msgBox(CatalogueTexts::emptyList(), Msg::Exclamation, CatalogueTexts::warning());
        closeStudentPicker();
        groupPicker->close();
        return;
    }
    // A click whose mouse row is below 1 loads no students.
    if (groupList->mouseRow() < 1)
        return;
    studentRecords->setRecordSource(CatalogueLists::studentsOfGroup(rowId(groupList, groupList->row())));
    studentRecords->refresh();
}

void GradesWindow::makeHints()
{
    hintLabel = makeHintLabel(this, 120, 7560, 11625, 615);
    // Hints show only while the context reports them on, asked on each use.
    hints = catalogueHintLine(hintLabel, this, [this] { return m_context.hintsOn(); });
    const QList<std::pair<QWidget *, QString>> texts = {
        {addButton, QStringLiteral("Введите информацию в поля и нажмите кнопку, чтобы добавить запись в БД. Если "
                                   "аналогичная запись существует, то добавление невозможно")},
        {changeButton, QStringLiteral("Выберите запись в таблице, измените информацию в полях и нажмите кнопку, "
                                      "чтобы обновить информацию в БД")},
        {searchButton, QStringLiteral("Нажмите, чтобы выполнить поиск и выборку данных. В текстовых полях допустимо "
                                      "использование маски (*). Найденные записи будут отображены в таблице")},
        {clearButton, QStringLiteral("Нажмите, чтобы очистить поля для ввода данных")},
        {showAllButton, QStringLiteral("Нажмите, чтобы отобразить в таблице все существующие записи")},
        {pickStudentButton, QStringLiteral("Нажмите, чтобы отобразить список групп и студентов")},
        {pickGradeTypeButton, QStringLiteral("Нажмите, чтобы отобразить список типов оценок")},
        {pickExamButton, QStringLiteral("Нажмите, чтобы отобразить список экзаменов")},
        {pickGroupButton, QStringLiteral("Нажмите, чтобы отобразить список групп")},
        {gradesGrid, QStringLiteral("Выберите в списке строку и сделайте двойной щелчок, чтобы информация из таблицы "
                                    "отобразилась в полях в верхней части окна")},
        {gradeTypeList, QStringLiteral("Выберите двойным щелчком в списке тип оценки")},
        {groupList, QStringLiteral("Выберите в списке группу")},
        {studentList, QStringLiteral("Выберите двойным щелчком в списке студента")},
        {examList, QStringLiteral("Выберите двойным щелчком в списке экзамен")},
        {gradeSignButton, QStringLiteral("Нажмите, чтобы выбрать условие для выборки по оценкам")},
        {rightAnswersSignButton,
         QStringLiteral("Нажмите, чтобы выбрать условие для выборки по количеству правильных ответов")},
        {percentSignButton, QStringLiteral("Нажмите, чтобы выбрать условие для выборки по проценту правильных ответов")},
        {dateSignButton, QStringLiteral("Нажмите, чтобы выбрать условие для выборки по дате получения оценки")},
    };
    for (const auto &[control, text] : texts)
        hints->addControl(control, text);
}

void GradesWindow::makeEditor()
{
    const QString linkError = QStringLiteral("Ошибка связи таблиц");
    // Builds a name check for a box, with a message naming what the box holds.
    const auto name = [](QLineEdit *box, const QString &what) {
        return Check::name(box, QStringLiteral("Недопустимо использование в ") + what + QStringLiteral(" символов "));
    };
    const QVector<Check> names = {name(studentBox, QStringLiteral("имени студента")),
                                  name(examBox, QStringLiteral("названии экзамена")),
                                  name(groupBox, QStringLiteral("названии группы"))};
    // Refuses the grade type named "Экзамен" in both add and change.
    const Check notTestResult = Check::rule([this] { return gradeTypeBox->text() != QStringLiteral("Экзамен"); },
                                            QStringLiteral("Недопустим ввод оценки по экзамену!"));
    // The grade column holds 0 to 255: anything else is refused here, before
    // the database is asked.
    const Check gradeInRange = Check::rule(
        [this] {
            // The text is read as a number and rounded half to even, then range-checked. For
            // example, "-5" becomes -5 and is refused, and "42" passes.
            const qint64 grade = valuetext::roundHalfEven(valuetext::numberOrZero(gradeBox->text()));
            return grade >= MinGrade && grade <= MaxGrade;
        },
        QStringLiteral("Оценка должна быть числом от 0 до 255! Исправьте и повторите операцию."));
    // An id stays 0 when a name was typed instead of picked, so these checks report a link error
    // rather than write a grade with no key.
    const QVector<Check> ids = {
        Check::rule([this] { return m_studentId != 0; }, QStringLiteral("Не могу найти студента"), linkError),
        Check::rule([this] { return m_gradeTypeId != 0; }, QStringLiteral("Не могу найти тип оценки"), linkError),
        Check::rule([this] { return m_examId != 0; }, QStringLiteral("Не могу найти экзамен"), linkError)};
    const QString missing = QStringLiteral("Введите необходимые данные оценки!");

    // A test result is never changed, neither the selected one nor the one
    // the boxes were loaded from (the change acts on that one).
    const Check selectedNotTestResult = Check::rule(
        [this] {
            // loadedId above 0 means the boxes were loaded from a row. For example, loading a
            // type-2 row and then selecting a type-1 row is still refused, because the change acts
            // on the loaded row.
            const bool loadedIsResult = editor->loadedId() > 0 && m_loadedGradeType == TestResultType;
            return !loadedIsResult && rowId(gradesGrid, gradesGrid->rowSel(), GradeTypeIdColumn) != TestResultType;
        },
        QStringLiteral("нельзя изменять экзаменационную оценку!"));

    // Adds need the four grade boxes; changes also need groupBox and both test-result checks.
    QVector<Check> addChecks = {
        Check::required({studentBox, examBox, gradeBox, gradeTypeBox}, missing, CatalogueTexts::inputError())};
    addChecks << names << notTestResult << gradeInRange << ids;
    QVector<Check> changeChecks = {Check::required({studentBox, examBox, gradeBox, gradeTypeBox, groupBox}, missing,
                                                   CatalogueTexts::inputError()),
                                   notTestResult, selectedNotTestResult};
    changeChecks << names << gradeInRange << ids;

    // The ids are read from the members when the row is written, so the last pick or row load
    // wins.
    const Field student = Field::computed(QStringLiteral("student"), [this] { return QVariant(m_studentId); });
    const Field exam = Field::computed(QStringLiteral("ekzamen"), [this] { return QVariant(m_examId); });
    const Field grade = Field::leadingNumber(QStringLiteral("ocenka"), gradeBox);
    const Field gradeType = Field::computed(QStringLiteral("tipoc"), [this] { return QVariant(m_gradeTypeId); });
    // Every add and change dates the grade now.
    const QVector<Field> writes = {
        student, exam, grade, gradeType,
        Field::computed(QStringLiteral("datetest"), [this] { return QVariant(valuetext::isoDate(m_context.today())); }),
        Field::computed(QStringLiteral("timetest"),
                        [] { return QVariant(valuetext::formatTime(QTime::currentTime())); })};

    // The editor also uses GradeLists::all as its full list, the same base the search filters, so
    // show-all and search act on one source.
    editor = new CatalogueEditor(
        {.db = m_context.db,
         .table = QStringLiteral("ocenki"),
         .list = gradesGrid,
         .data = gradeRecords,
         .allRecords = GradeLists::all(),
         .boxes = {studentBox, examBox, gradeBox, gradeTypeBox, rightAnswersBox, percentBox, dateBox, timeBox,
                   groupBox},
         .load = {{StudentColumn, studentBox},
                  {ExamColumn, examBox},
                  {GradeColumn, gradeBox},
                  {GradeTypeColumn, gradeTypeBox},
                  {RightAnswersColumn, rightAnswersBox},
                  {PercentColumn, percentBox},
                  {DateColumn, dateBox},
                  {TimeColumn, timeBox},
                  {GroupColumn, groupBox}},
         .loaded =
             [this](int row) {
                 // The ids come from the hidden id columns of the clicked row, so a following
                 // change writes the same keys until a picker replaces one.
                 m_studentId = rowId(gradesGrid, row, StudentIdColumn);
                 m_gradeTypeId = rowId(gradesGrid, row, GradeTypeIdColumn);
                 m_examId = rowId(gradesGrid, row, ExamIdColumn);
                 m_groupId = rowId(gradesGrid, row, GroupIdColumn);
                 // Kept apart from m_gradeTypeId, which a later grade type pick overwrites, so the
                 // test-result check still sees the type of the loaded row.
                 m_loadedGradeType = m_gradeTypeId;
             },
         // A student has one grade of each type per exam; a change may give
         // another grade of the same type as long as the grade differs.
         .add = {addChecks, writes, {student, exam, gradeType}},
         .change = {changeChecks, writes, {student, exam, grade, gradeType}},
         .duplicateMessage = QStringLiteral("Такая оценка уже выставлена, совпадение недопустимо!"),
         .afterAdd = CatalogueEditor::AfterAdd::FirstRow,
         .buttons = {.add = addButton, .change = changeButton, .clear = clearButton, .showAll = showAllButton}},
        this);
}

void GradesWindow::makeSearch()
{
    using Criterion = CriteriaSearch::Criterion;
    // The sign index picks the sign button from operatorButtons: 0 grade, 1 right answers, 2
    // percent. The date criterion uses 3.
    const auto number = [this](QLineEdit *box, const QString &field, int sign) {
        return Criterion::number(box, field, operatorButtons, sign);
    };
    // Each criterion ties a box to a column. Student, group and exam criteria also receive their
    // picked id, and the grade type is searched only by its picked id.
    search = new CriteriaSearch(
        {.data = gradeRecords,
         .base = GradeLists::all(),
         .criteria = {Criterion::textOrPicked(studentBox, QStringLiteral("students"), QStringLiteral("fio"),
                                              QStringLiteral("ocenki.student"), [this] { return m_studentId; }),
                      Criterion::textOrPicked(groupBox, QStringLiteral("groups"), QStringLiteral("gruppa"),
                                              QStringLiteral("students.gruppa"), [this] { return m_groupId; }),
                      Criterion::textOrPicked(examBox, QStringLiteral("ekzameny"), QStringLiteral("ekzamen"),
                                              QStringLiteral("ocenki.ekzamen"), [this] { return m_examId; }),
                      number(gradeBox, QStringLiteral("ocenki.ocenka"), 0),
                      Criterion::picked(gradeTypeBox, QStringLiteral("ocenki.tipoc"),
                                        [this] { return m_gradeTypeId; }),
                      number(rightAnswersBox, QStringLiteral("ocenki.kolpravotv"), 1),
                      number(percentBox, QStringLiteral("ocenki.procpravotv"), 2),
                      Criterion::date(dateBox, QStringLiteral("ocenki.datetest"), operatorButtons, 3)},
         .findButton = searchButton},
        this);
}
