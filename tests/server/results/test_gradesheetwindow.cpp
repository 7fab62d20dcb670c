// The grade-sheet window against a scratch database with a real office: the
// sheet built in plain and modular mode and read back from its file through
// the office, the derived grades stored back, the failures that must leave
// nothing behind, and the view and print of the built sheet.
#include "server/results/documentviewerwindow.h"
#include "server/results/gradesheetwindow.h"
#include "platform/gui/flexgrid.h"
#include "platform/office/documentview.h"
#include "platform/office/office.h"
#include "platform/office/wordapp.h"
#include "tests/platform/officeprobe.h"
#include "tests/server/catalogue/windowtest.h"
#include "tests/support/guidrivers.h"
#include "tests/support/officework.h"
#include "platform/gui/hintline.h"

#include <QFile>
#include <QTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

// The fixed day SetUp moves the context's clock to; it shows on the sheet as the exam date
// 22.01.2026.
const QDate kToday(2026, 1, 22);
// The exam's name serves both to pick the exam in its list and to build the sheet's file name.
const QString kExam = QStringLiteral("Физика, зачёт");
// The critical box expected for every failed build: a killed office, too many rows, or a file name
// that cannot be made.
const QString kFailure = QStringLiteral("Ошибка обращения к базе данных");

// Whether the office would send a print of the document to a printer.
bool hasPrinter(const QString &document)
{
    // A separate WordApp that opens the built sheet only to read the printer name its active
    // document would use.
    WordApp wordApp;
    wordApp.documents().open(document);
    return !wordApp.activeDocument().printerName().isEmpty();
}

// Reads a whole file, or gives an empty array when the file cannot be opened, so a missing sheet
// compares as empty.
QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class GradeSheetWindowTest : public CatalogueWindowTest
{
protected:
    void SetUp() override
    {
        // Header slots 0, 1, 4, 6, 7 and 8 are filled; the plain test later finds them as the
        // ministry and college lines, the faculty before "Специальность", the dean's signature
        // with his name, and the examiner.
        CatalogueWindowTest::SetUp();
        context.today.moveTo(kToday);
        SheetHeader &h = context.sheetHeader;
        h.set(0, QStringLiteral("Министерство образования"));
        h.set(1, QStringLiteral("Политехнический колледж"));
        h.set(4, QStringLiteral("Факультет информатики"));
        h.set(6, QStringLiteral("Декан"));
        h.set(7, QStringLiteral("Петров П.П."));
        h.set(8, QStringLiteral("Экзаменатор"));

        is21 = group(QStringLiteral("ИС-21"));
        ivanov = student(QStringLiteral("Иванов И.И."), QStringLiteral("001"), is21);
        petrova = student(QStringLiteral("Петрова А.С."), QStringLiteral("А-02"), is21);
        // The record-book number "0003" keeps its leading zeros; the plain sheet shows it as text
        // in Сидоров's row.
        sidorov = student(QStringLiteral("Сидоров К.Л."), QStringLiteral("0003"), is21);
        const qint64 discipline = insert(QStringLiteral("disciplines"), {{QStringLiteral("disciplina"), QStringLiteral("Физика")},
                                                                         {QStringLiteral("papka"), QStringLiteral("Физика")}});
        const qint64 session = insert(QStringLiteral("sessions"), {{QStringLiteral("session"), QStringLiteral("Зима")}});
        exam = insert(QStringLiteral("ekzameny"), {{QStringLiteral("ekzamen"), kExam},
                                                   {QStringLiteral("disciplina"), discipline},
                                                   {QStringLiteral("session"), session},
                                                   {QStringLiteral("kolvop"), 25},
                                                   {QStringLiteral("timetest"), 30}});
    }
    void TearDown() override
    {
        // The window is destroyed first so its own teardown runs before the check that no build
        // office is still alive.
        window.reset();
        EXPECT_TRUE(buildOffices().isEmpty()) << "a build left its office running";
        CatalogueWindowTest::TearDown();
    }

    // right and percent default to 0; the sheet prints them as "right/percent", for example 15/60.
    qint64 grade(qint64 studentId, int value, int type, int right = 0, int percent = 0,
                 const QString &date = QStringLiteral("2026-01-12"))
    {
        return insert(QStringLiteral("ocenki"), {{QStringLiteral("student"), studentId},
                                                 {QStringLiteral("ekzamen"), exam},
                                                 {QStringLiteral("ocenka"), value},
                                                 {QStringLiteral("tipoc"), type},
                                                 {QStringLiteral("kolpravotv"), right},
                                                 {QStringLiteral("procpravotv"), percent},
                                                 {QStringLiteral("datetest"), date}});
    }

    void open(bool modular)
    {
        // The mode goes into the settings before the window is made; the tests then see it in
        // whether moduleList is visible.
        context.settings.modularSystem = modular;
        window = std::make_unique<GradeSheetWindow>(context);
        window->show();
    }
    // A click on the group, then on the exam: the results are loaded.
    void load(const QString &groupName)
    {
        clickRow(window->groupList, rowNamed(window->groupList, groupName));
        clickRow(window->examList, rowNamed(window->examList, kExam));
    }
    QString sheet(const QString &groupName) const
    {
        // Path of a built sheet inside the scratch folder, for example
        // Документы/Ведомость_ИС-21_Физика, зачёт.doc.
        return folder.path(QStringLiteral("Документы/Ведомость_") + groupName + QStringLiteral("_") + kExam
                           + QStringLiteral(".doc"));
    }
    // The state every build must end in, whether it succeeded or failed: the bar back at 0, all
    // three lists enabled, and no build office left.
    void expectIdle()
    {
        EXPECT_EQ(window->progressBar->value(), 0);
        for (FlexGrid *list : {window->groupList, window->examList, window->moduleList})
            EXPECT_TRUE(list->isEnabled()) << list->objectName().toStdString();
        EXPECT_TRUE(buildOffices().isEmpty());
    }

    // The data rows of the sheet's table keyed by the student's name.
    static QMap<QString, QStringList> rowsByName(const ProbedTable &t)
    {
        QMap<QString, QStringList> out;
        for (int r = 1; r < t.rows; ++r)
            out[t.cells[r][1]] = t.cells[r];
        return out;
    }
    static QStringList texts(const ProbedDocument &d)
    {
        QStringList out;
        for (const auto &p : d.paragraphs)
            out << p.text;
        return out;
    }

    std::unique_ptr<GradeSheetWindow> window;
    qint64 is21 = 0, ivanov = 0, petrova = 0, sidorov = 0, exam = 0;
};

// Иванов has two results, and the later-inserted one (3) counts. Петрова has 4. Сидоров has none,
// so he joins the sheet as a no-show.
TEST_F(GradeSheetWindowTest, PlainSheetOfAGroupOfThreeReadsBackFromItsFile)
{
    grade(ivanov, 5, 2, 24, 96, QStringLiteral("2026-01-20")); // older result, later date
    grade(ivanov, 3, 2, 15, 60, QStringLiteral("2026-01-10")); // the latest stored: it counts
    grade(petrova, 4, 2, 20, 80);
    open(false);
    EXPECT_FALSE(window->moduleList->isVisible());
    load(QStringLiteral("ИС-21"));
    // Three rows: both results and the no-show.
    ASSERT_EQ(window->resultList->rows(), 3);
    // View stays disabled until a sheet has been built.
    EXPECT_FALSE(window->viewButton->isEnabled());

    clickButton(window->buildSheetButton);

    // The build runs in the office after the click returns, so the test waits for the job before
    // checking boxes and the file.
    ASSERT_TRUE(waitForOfficeWork(window->officeJob()));
    expectBoxes({{QStringLiteral("Создание ведомости завершено!"), Msg::OkOnly, QStringLiteral("Генератор ведомости")}});
    expectIdle();
    EXPECT_TRUE(window->viewButton->isEnabled());
    EXPECT_TRUE(window->printButton->isEnabled());

    const ProbedDocument doc = probeDocument(probeOffice(), sheet(QStringLiteral("ИС-21")));
    EXPECT_EQ(doc.filter, QStringLiteral("MS Word 97"));
    ASSERT_EQ(doc.tables.size(), 1u);
    const ProbedTable &t = doc.tables[0];
    EXPECT_EQ(t.columns, 7);
    ASSERT_EQ(t.rows, 4);
    // The header cell holds two lines; splitting on any run of CR and LF makes the check
    // independent of which line break the file keeps.
    EXPECT_EQ(t.cells[0][2].split(QRegularExpression(QStringLiteral("[\\r\\n]+"))),
              (QStringList{QStringLiteral("№"), QStringLiteral("зачетной книжки")}));
    const auto rows = rowsByName(t);
    // mid(2) skips the row number and the name: record book, right/percent, grade, word, and an
    // empty last column. The word is padded to four characters, so "удов" stays as it is and "хор"
    // gains a space.
    EXPECT_EQ(rows.value(QStringLiteral("Иванов И.И.")).mid(2),
              (QStringList{QStringLiteral("001"), QStringLiteral("15/60"), QStringLiteral("3"), QStringLiteral("удов"),
                           QString()}));
    EXPECT_EQ(rows.value(QStringLiteral("Петрова А.С.")).mid(2),
              (QStringList{QStringLiteral("А-02"), QStringLiteral("20/80"), QStringLiteral("4"), QStringLiteral("хор "),
                           QString()}));
    // The no-show comes after the results, with nothing but his name and the word.
    EXPECT_EQ(t.cells[3], (QStringList{QStringLiteral("3"), QStringLiteral("Сидоров К.Л."), QStringLiteral("0003"),
                                       QString(), QString(), QStringLiteral("неяв"), QString()}));

    const QStringList lines = texts(doc);
    // Totals traced: 3 students, 2 passed with 3 and 4, 0 failed, 1 no-show; no отлично, one
    // хорошо for Петрова, and one удовлетворительно for Иванов's "удов".
    for (const QString &line :
         {QStringLiteral("Министерство образования"), QStringLiteral("Политехнический колледж"),
          QStringLiteral("Экзаменационная ведомость №"),
          QStringLiteral("Факультет информатики            Специальность"),
          QStringLiteral("Экзаменатор                                                        Дата проведения экзамена    "
                         "22.01.2026"),
          QStringLiteral("Дисциплина  Физика, зачёт"),
          QStringLiteral("Число студентов                 3                   отлично                0"),
          QStringLiteral("из них:   сдали экзамен         2                   хорошо                 1"),
          QStringLiteral("          не сдали экзамен      0                   удовлетворительно      1"),
          QStringLiteral("          не явились на экзамен 1                   неудовлетворительно    0"),
          QStringLiteral("Декан _________________________  Петров П.П."),
          QStringLiteral("Экзаменатор _________________________")})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("Группа   ИС-21")).size() == 1);
    // The columns' widths in centimetres (a Word 97 file keeps the first
    // one less the cell's inner margin, a few hundredths), and the totals in
    // a monospaced font.
    const QList<double> widthsCm = {0.9, 5.3, 2.11, 1.54, 1.25, 1.14, 1.92};
    ASSERT_EQ(t.columnWidths.size(), widthsCm.size());
    for (int c = 0; c < widthsCm.size(); ++c)
        EXPECT_NEAR(t.columnWidths[c] / 1000.0, widthsCm[c], 0.02) << "column " << c << ": " << t.columnWidths[c];
    for (const auto &p : doc.paragraphs) {
        if (p.text.startsWith(QStringLiteral("Число студентов"))) {
            // The totals lines align their columns with spaces, which needs a monospaced font.
            EXPECT_EQ(p.fontName, QStringLiteral("Courier New"));
        }
    }
}

TEST_F(GradeSheetWindowTest, TheWindowKeepsTurningWhileTheOfficeBuildsItsListsWaitingAndItsBarMoving)
{
    grade(ivanov, 4, 2, 20, 80);
    open(false);
    load(QStringLiteral("ИС-21"));
    // A timer of the window's thread: it fires only while the window's
    // events are handled.
    int ticksWhileBuilding = 0;
    // Set if any list or the build button is enabled on any tick during the build.
    bool anythingEnabledWhileBuilding = false;
    QTimer timer;
    timer.setInterval(5);
    // Ticks are counted only while the office job runs, so a count above two shows the window's
    // event loop kept running during the build.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!window->officeJob()->isRunning())
            return;
        ++ticksWhileBuilding;
        for (QWidget *w : {static_cast<QWidget *>(window->groupList), static_cast<QWidget *>(window->examList),
                           static_cast<QWidget *>(window->moduleList),
                           static_cast<QWidget *>(window->buildSheetButton)})
            anythingEnabledWhileBuilding |= w->isEnabled();
    });
    QList<int> bar;
    // Every value the bar takes, in order, including its return to 0.
    QObject::connect(window->progressBar, &QProgressBar::valueChanged, [&](int v) { bar << v; });
    timer.start();

    clickButton(window->buildSheetButton);
    EXPECT_TRUE(window->officeJob()->isRunning()) << "the click returns while the office builds";
    ASSERT_TRUE(waitForOfficeWork(window->officeJob()));
    EXPECT_GT(ticksWhileBuilding, 2);
    EXPECT_FALSE(anythingEnabledWhileBuilding);
    // The bar steps through the build and drops back to 0 once it ends; a changed step shows up
    // here.
    EXPECT_EQ(bar, (QList<int>{5, 30, 50, 70, 90, 100, 0}));
    expectBoxes({{QStringLiteral("Создание ведомости завершено!"), Msg::OkOnly, QStringLiteral("Генератор ведомости")}});
    expectIdle();
    EXPECT_TRUE(window->buildSheetButton->isEnabled());
    EXPECT_TRUE(window->viewButton->isEnabled());
}

TEST_F(GradeSheetWindowTest, ModularSheetConvertsRatingsAndStoresTheDerivedGradesOnce)
{
    // Three modules: rating 35 to 45 with a 4 on the test gives 5 points and "отл".
    insert(QStringLiteral("moduli"), {{QStringLiteral("kolmod"), 3},
                                      {QStringLiteral("kolvar"), 2},
                                      {QStringLiteral("ocmod1"), 5},
                                      {QStringLiteral("rb_n1"), 35},
                                      {QStringLiteral("rb_k1"), 45},
                                      {QStringLiteral("ocekz1"), 4},
                                      {QStringLiteral("itog1"), 5},
                                      {QStringLiteral("ocmod2"), 2},
                                      {QStringLiteral("rb_n2"), 0},
                                      {QStringLiteral("rb_k2"), 20},
                                      {QStringLiteral("ocekz2"), 2},
                                      {QStringLiteral("itog2"), 2}});
    grade(ivanov, 4, 2, 20, 80);
    // Rating 40 lies in 35–45 with test grade 4, so Иванов gets 5 points and "отл".
    grade(ivanov, 40, 1); // matches the first rule
    grade(petrova, 4, 2, 21, 84);
    // Rating 90 is outside both ranges, so Петрова's row gets 0 points and a blank word but is
    // still stored.
    grade(petrova, 90, 1); // matches none
    grade(sidorov, 3, 2, 15, 60); // no rating at all
    open(true);
    load(QStringLiteral("ИС-21"));
    // Row 1 of the module list is picked; the click is what lets the modular build go on.
    clickRow(window->moduleList, 1);

    // Built twice with the same answers; the query below then shows the second run replaced the
    // derived grades instead of adding a second pair.
    for (int run = 0; run < 2; ++run) {
        msgs.clear();
        clickButton(window->buildSheetButton); // Yes to storing, Yes to going on without a rating
        ASSERT_TRUE(waitForOfficeWork(window->officeJob()));
        ASSERT_EQ(msgs.shown().size(), 3);
        EXPECT_EQ(msgs.shown()[0].style, Msg::YesNo);
        // Each unrated name is left-justified to 30 characters, and the lines are joined with CR
        // LF.
        EXPECT_EQ(msgs.shown()[1].text, QStringLiteral("Следующие студенты не имеют рейтинговых оценок:\r\n")
                                            + QStringLiteral("Сидоров К.Л.").leftJustified(30)
                                            + QStringLiteral("\r\n\r\nПродолжить создание ведомости?"));
        EXPECT_EQ(msgs.shown()[2].text, QStringLiteral("Создание ведомости завершено!"));
        expectIdle();
    }

    QSqlQuery q(context.db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT student, tipoc, ocenka FROM ocenki WHERE tipoc IN (3, 4) ORDER BY student, tipoc")));
    QList<QList<qint64>> derived;
    while (q.next())
        derived << QList<qint64>{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong()};
    // One points row and one final row for each rated student. Сидоров, who has no rating, gets
    // none.
    EXPECT_EQ(derived, (QList<QList<qint64>>{{ivanov, 3, 5}, {ivanov, 4, 5}, {petrova, 3, 0}, {petrova, 4, 0}}));

    const ProbedDocument doc = probeDocument(probeOffice(), sheet(QStringLiteral("ИС-21")));
    ASSERT_EQ(doc.tables.size(), 1u);
    // The modular sheet has 9 columns where the plain one has 7.
    EXPECT_EQ(doc.tables[0].columns, 9);
    const auto rows = rowsByName(doc.tables[0]);
    // mid(3, 5) gives points, rating, right/percent, test grade and word. Сидоров, without a
    // rating, shows his test grade 3 in place of a word, while Петрова, rated but matching no
    // rule, shows a blank word.
    EXPECT_EQ(rows.value(QStringLiteral("Иванов И.И.")).mid(3, 5),
              (QStringList{QStringLiteral("5"), QStringLiteral("40"), QStringLiteral("20/80"),
                           QStringLiteral("4"), QStringLiteral("отл ")}));
    EXPECT_EQ(rows.value(QStringLiteral("Петрова А.С.")).mid(3, 5),
              (QStringList{QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("21/84"), QStringLiteral("4"),
                           QStringLiteral("    ")}));
    EXPECT_EQ(rows.value(QStringLiteral("Сидоров К.Л.")).mid(3, 5),
              (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("15/60"), QStringLiteral("3"),
                           QStringLiteral("3   ")}));
}

TEST_F(GradeSheetWindowTest, ChecksAndStopsWriteNoSheet)
{
    // A module table of 4 modules with no rules; its id is kept so the test can change it later.
    const qint64 table = insert(QStringLiteral("moduli"), {{QStringLiteral("kolmod"), 4}, {QStringLiteral("kolvar"), 0}});
    grade(ivanov, 4, 2, 20, 80);
    grade(ivanov, 40, 1);
    grade(petrova, 3, 2, 15, 60);
    open(true);
    EXPECT_TRUE(window->moduleList->isVisible());

    // With no group or exam picked, the build stops at the check for grades.
    clickButton(window->buildSheetButton);

    ASSERT_TRUE(waitForOfficeWork(window->officeJob()));
    expectBoxes({{QStringLiteral("Не найдены оценки для выбранной группы и экзамена"), Msg::Exclamation,
                  QStringLiteral("Предупреждение")}});
    load(QStringLiteral("ИС-21"));
    msgs.clear();
    clickButton(window->buildSheetButton);
    ASSERT_TRUE(waitForOfficeWork(window->officeJob()));
    // With group and exam loaded but no module count chosen, the build stops at this warning.
    expectBoxes({{QStringLiteral("Выберите количество модулей"), Msg::Exclamation, QStringLiteral("Предупреждение")}});

    // Yes to storing the grades, No to going on without Петрова's rating:
    // the rated student's grades are stored, no sheet is written.
    clickRow(window->moduleList, 1);
    msgs.clear();
    msgs.answer(Msg::Yes);
    msgs.answer(Msg::No);
    clickButton(window->buildSheetButton);
    ASSERT_TRUE(waitForOfficeWork(window->officeJob()));
    ASSERT_EQ(msgs.shown().size(), 2);
    expectIdle();
    EXPECT_FALSE(QFileInfo::exists(sheet(QStringLiteral("ИС-21"))));
    // Only Иванов has a rating, so only his two derived rows are stored, even though the build
    // then stops.
    EXPECT_EQ(names(QStringLiteral("ocenki WHERE tipoc IN (3, 4)"), QStringLiteral("student")),
              (QStringList{QString::number(ivanov), QString::number(ivanov)}));

    // The table of the chosen number of modules is gone by the build.
    QSqlQuery q(context.db);
    // Changing kolmod to 5 takes away the table the chosen row stood for, so the build finds
    // nothing for it.
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE moduli SET kolmod=5 WHERE id=%1").arg(table)));
    msgs.clear();
    msgs.answer(Msg::No);
    clickButton(window->buildSheetButton);
    ASSERT_TRUE(waitForOfficeWork(window->officeJob()));
    expectBox({QStringLiteral("Не заполнена таблица для модульной рейтинговой оценки!\r\nВведите информацию в меню "
                              "[Сервис] и повторите операцию!"),
               Msg::Exclamation, QStringLiteral("Предупреждение")});
    expectIdle();
    EXPECT_FALSE(QFileInfo::exists(sheet(QStringLiteral("ИС-21"))));
    // No sheet was ever written in this test, so View stays disabled.
    EXPECT_FALSE(window->viewButton->isEnabled());
}

TEST_F(GradeSheetWindowTest, AFailedRebuildKeepsTheEarlierSheetAndEndsItsOffice)
{
    grade(ivanov, 4, 2, 20, 80);
    grade(petrova, 3, 2, 15, 60);
    // A 2-module table with no rules, so both students reach the missing-rating question during
    // the build.
    insert(QStringLiteral("moduli"), {{QStringLiteral("kolmod"), 2}, {QStringLiteral("kolvar"), 0}});
    open(true);
    load(QStringLiteral("ИС-21"));
    clickRow(window->moduleList, 1);
    msgs.answer(Msg::No); // no write-back
    clickButton(window->buildSheetButton);
    ASSERT_TRUE(waitForOfficeWork(window->officeJob()));
    ASSERT_EQ(msgs.last().text, QStringLiteral("Создание ведомости завершено!"));
    // The first build's file, which the failed rebuild must leave unchanged byte for byte.
    const QByteArray good = bytes(sheet(QStringLiteral("ИС-21")));
    ASSERT_FALSE(good.isEmpty());

    // The office dies while the examiner answers the question about the
    // missing ratings.
    class KillingBoxes : public ScriptedMessages
    {
    public:
        int box(const QString &text, Msg::Style style, const QString &title) override
        {
            // Only the missing-rating question triggers the kill; earlier boxes are answered as
            // scripted.
            if (text.startsWith(QStringLiteral("Следующие студенты"))) {
                // Meanwhile the lists wait and the bar shows how far it came.
                listsEnabledAtQuestion = window->groupList->isEnabled() || window->examList->isEnabled()
                    || window->moduleList->isEnabled();
                progressAtQuestion = window->progressBar->value();
                // SIGKILL ends each build office at once, without giving it any chance to save or
                // clean up.
                for (qint64 pid : buildOffices())
                    ::kill(static_cast<pid_t>(pid), SIGKILL);
            }
            // Hands the box on, so it is still recorded and gets its scripted answer.
            return ScriptedMessages::box(text, style, title);
        }
        GradeSheetWindow *window = nullptr;
        bool listsEnabledAtQuestion = true;
        int progressAtQuestion = -1;
    } killing;
    killing.window = window.get();
    // No to storing the grades; the missing-rating question then gets the default answer, and the
    // build goes on into the dead office.
    killing.answer(Msg::No);
    clickButton(window->buildSheetButton);
    ASSERT_TRUE(waitForOfficeWork(window->officeJob()));
    ASSERT_FALSE(killing.shown().isEmpty());
    EXPECT_FALSE(killing.listsEnabledAtQuestion);
    // The bar had reached 30 when the question came.
    EXPECT_EQ(killing.progressAtQuestion, 30);
    EXPECT_EQ(killing.last().text, kFailure);
    EXPECT_EQ(killing.last().style, Msg::Critical);
    expectIdle();
    EXPECT_EQ(bytes(sheet(QStringLiteral("ИС-21"))), good);
    // Hidden files count too, so no temporary or lock file may remain beside the kept sheet.
    EXPECT_TRUE(QDir(folder.path(QStringLiteral("Документы"))).entryList(QDir::Files | QDir::Hidden).size() == 1)
        << "nothing half-written lies beside the sheet";
}

TEST_F(GradeSheetWindowTest, TheFiftyFirstRowIsRefusedWithNoFile)
{
    // 51 students, with a result only for the first. The other 50 become no-shows, giving 51 rows,
    // and the build fails with no file.
    const qint64 big = group(QStringLiteral("Поток"));
    const qint64 first = student(QStringLiteral("Студент 1"), QStringLiteral("1"), big);
    for (int i = 2; i <= 51; ++i)
        student(QStringLiteral("Студент %1").arg(i), QString::number(i), big);
    grade(first, 5, 2, 25, 100);
    open(false);
    load(QStringLiteral("Поток"));
    clickButton(window->buildSheetButton);
    ASSERT_TRUE(waitForOfficeWork(window->officeJob()));
    expectBoxes({{kFailure, Msg::Critical, QStringLiteral("Ошибка")}});
    expectIdle();
    EXPECT_FALSE(QFileInfo::exists(sheet(QStringLiteral("Поток"))));
    EXPECT_FALSE(window->viewButton->isEnabled());
}

TEST_F(GradeSheetWindowTest, AFailureBeforeTheTableEndsLikeAnyOther)
{
    // A name that cannot be a file name inside the documents folder.
    const qint64 odd = group(QStringLiteral("ИС/22"));
    grade(student(QStringLiteral("Орлов О.О."), QStringLiteral("9"), odd), 4, 2, 20, 80);
    open(false);
    load(QStringLiteral("ИС/22"));
    clickButton(window->buildSheetButton);
    ASSERT_TRUE(waitForOfficeWork(window->officeJob()));
    expectBoxes({{kFailure, Msg::Critical, QStringLiteral("Ошибка")}});
    expectIdle();
    // The folder stays empty, including hidden files.
    EXPECT_TRUE(QDir(folder.path(QStringLiteral("Документы"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(GradeSheetWindowTest, TheSheetIsOfTheLoadedGroupEvenAfterTheKeyboardMovedTheList)
{
    const qint64 is22 = group(QStringLiteral("ИС-22"));
    grade(student(QStringLiteral("Орлов О.О."), QStringLiteral("9"), is22), 5, 2, 25, 100);
    grade(ivanov, 4, 2, 20, 80);
    open(false);
    load(QStringLiteral("ИС-21"));
    window->groupList->setFocus();
    const int before = window->groupList->rowSel();
    // The key is chosen so it moves away from the current row: down from row 1, otherwise up.
    QTest::keyClick(window->groupList, before == 1 ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_NE(window->groupList->rowSel(), before) << "the keyboard moved the selection";

    clickButton(window->buildSheetButton);

    ASSERT_TRUE(waitForOfficeWork(window->officeJob()));
    EXPECT_EQ(msgs.last().text, QStringLiteral("Создание ведомости завершено!"));
    // The row the keyboard moved to is not built; only the group that was loaded is.
    EXPECT_FALSE(QFileInfo::exists(sheet(QStringLiteral("ИС-22"))));
    const ProbedDocument doc = probeDocument(probeOffice(), sheet(QStringLiteral("ИС-21")));
    EXPECT_EQ(texts(doc).filter(QStringLiteral("Группа   ИС-21")).size(), 1);
    // QMap keys come sorted; all three ИС-21 students are listed and Орлов is not.
    EXPECT_EQ(rowsByName(doc.tables.at(0)).keys(),
              (QStringList{QStringLiteral("Иванов И.И."), QStringLiteral("Петрова А.С."), QStringLiteral("Сидоров К.Л.")}));
}

TEST_F(GradeSheetWindowTest, TheBuiltSheetIsViewedAndAPrintThatCannotBeDoneIsTold)
{
    grade(ivanov, 4, 2, 20, 80);
    open(false);
    load(QStringLiteral("ИС-21"));
    clickButton(window->buildSheetButton);
    ASSERT_TRUE(waitForOfficeWork(window->officeJob()));
    ASSERT_TRUE(window->viewButton->isEnabled());
    ASSERT_TRUE(buildOffices().isEmpty());

    clickButton(window->viewButton);
    auto *viewer = shownWindow<DocumentViewerWindow>();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(waitForPreview(viewer->documentView));
    // The previews' office is kept for the next preview; it builds nothing.
    const QList<qint64> previews = buildOffices();
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Просмотр документа"));
    EXPECT_GE(viewer->documentView->pageCount(), 1);
    // workPath is the sheet the view and print buttons act on.
    EXPECT_EQ(window->workPath(), sheet(QStringLiteral("ИС-21")));
    viewer->close();

    // Without a printer the office would print nowhere and say nothing; the
    // window says so. (Where a printer is set up, nothing is sent to it.)
    if (!hasPrinter(sheet(QStringLiteral("ИС-21")))) {
        msgs.clear();
        clickButton(window->printButton);
        ASSERT_TRUE(waitForOfficeWork(window->officeJob()));
        expectBoxes({{QStringLiteral("Не удалось напечатать ведомость:\r\nНе найден принтер"), Msg::Critical,
                      QStringLiteral("Ошибка")}});
        EXPECT_TRUE(buildOffices(previews).isEmpty());
    }

    // The sheet is gone by the time the examiner views and prints it.
    msgs.clear();
    // The file is removed behind the window's back; view and print must each report it rather than
    // fail silently.
    QFile::remove(sheet(QStringLiteral("ИС-21")));
    clickButton(window->viewButton);
    viewer = shownWindow<DocumentViewerWindow>();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(waitForPreview(viewer->documentView));
    expectBoxes({{QStringLiteral("Не могу открыть файл"), Msg::Critical, QStringLiteral("Ошибка")}});
    // After the failed open, the viewer shows no document.
    EXPECT_TRUE(viewer->documentView->isEmpty());
    viewer->close();
    msgs.clear();
    clickButton(window->printButton);
    ASSERT_TRUE(waitForOfficeWork(window->officeJob()));
    ASSERT_EQ(msgs.shown().size(), 1);
    // Only the start of the text is fixed, since the reason after it comes from the office.
    EXPECT_TRUE(msgs.last().text.startsWith(QStringLiteral("Не удалось напечатать ведомость"))) << msgs.last().text.toStdString();
    EXPECT_EQ(msgs.last().style, Msg::Critical);
    EXPECT_EQ(msgs.last().title, QStringLiteral("Ошибка"));
    EXPECT_TRUE(buildOffices(previews).isEmpty());
}

} // namespace

// Outside the anonymous namespace, unlike the other tests of the fixture. The build button's hint
// must end with the documents folder in native separators.
TEST_F(GradeSheetWindowTest, TheHintNamesTheWorkFoldersDocuments)
{
    open(false);
    EXPECT_TRUE(window->hints->hint(window->buildSheetButton)
                    .endsWith(QStringLiteral("Файл можно открыть в папке ")
                              + QDir::toNativeSeparators(folder.path(QStringLiteral("Документы")))));
}
