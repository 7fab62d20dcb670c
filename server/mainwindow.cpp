/*
 * Builds the examiner's main window and reacts to what it shows. The constructor lays out the
 * open-exams grid, the hint line, a table-driven grid of menu buttons and the server and terminal
 * icons. It then wires each button to the shared catalogue windows or to a SingleWindow member
 * that makes its window on first use. Exam server signals redraw the terminal icons, queue store
 * failures for boxes shown from the event loop, and count refused results in one notice. Leaving
 * goes through exitProgram, which asks first while an exam runs or tests are awaited, then sets
 * m_leaving so mayClose lets the window close.
 */
#include "server/mainwindow.h"

#include "server/catalogue/cataloguewindows.h"
#include "server/results/analysiswindow.h"
#include "server/results/gradesheetwindow.h"
#include "server/results/gradeswindow.h"
#include "server/results/modulartableswindow.h"
#include "server/results/sheetheadereditor.h"
#include "server/service/servicewindow.h"
#include "server/core/exchangefiles.h"
#include "server/core/servercontext.h"
#include "server/exam/examscreenwindow.h"
#include "server/exam/examsetupwindow.h"
#include "server/exam/openexamsgrid.h"
#include "server/ui/helpbutton.h"
#include "platform/core/workfolder.h"
#include "platform/gui/hintline.h"
#include "platform/gui/messageservice.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVector>
#include <algorithm>

namespace {

// Draws three stacked rounded boxes, each shaded light to dark from top to bottom, with a green
// lamp near its right end; the rest of the pixmap stays transparent, so only the boxes show on the
// window's gradient.
QPixmap serverPicture()
{
    QPixmap pm(px(480), px(480));
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = pm.width();
    p.setPen(QPen(QColor(0x2b, 0x3a, 0x55), 1.5));
    for (int i = 0; i < 3; ++i) {
        // Unit i starts at (0.12 + 0.26i)·w and is 0.22·w high, so the three start at 0.12, 0.38
        // and 0.64 of the width with gaps of 0.04·w; for a 480-wide pixmap the first spans 86.4 to
        // 393.6 across and 57.6 to 163.2 down.
        const QRectF unit(w * 0.18, w * (0.12 + i * 0.26), w * 0.64, w * 0.22);
        // The gradient runs down the unit's left edge, so the shade changes only from top to
        // bottom.
        QLinearGradient g(unit.topLeft(), unit.bottomLeft());
        g.setColorAt(0, QColor(0xc9, 0xd3, 0xe6));
        g.setColorAt(1, QColor(0x8c, 0x9b, 0xb8));
        p.setBrush(g);
        p.drawRoundedRect(unit, 2, 2);
        p.setBrush(QColor(0x3c, 0xc0, 0x5a));
        // The lamp is a circle of radius 0.035·w, centred 0.1·w in from the unit's right edge and
        // halfway down it.
        p.drawEllipse(QPointF(unit.right() - w * 0.1, unit.center().y()), w * 0.035, w * 0.035);
    }
    return pm;
}

} // namespace

MainWindow::MainWindow(ServerContext &context, ExamServerHost *examServer, QWidget *parent)
    : WindowBase(parent)
    , examServer(examServer)
    , m_context(context)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Сервер Сантора"));
    // No close, minimise or maximise box: the program is left through "Выход".
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint);
    setClientSize(9150, 5370);

    openExamsLabel = new QLabel(QStringLiteral("Сейчас проводятся следующие экзамены:"), this);
    openExamsLabel->setObjectName(QStringLiteral("openExamsLabel"));
    place(openExamsLabel, 120, 120, 5000, 240);
    openExamsGrid = new OpenExamsGrid(OpenExamsGrid::Overview, this);
    place(openExamsGrid, 120, 360, 8895, 1455);

    hintLabel = makeHintLabel(this, 120, 4730, 8745, 495, Qt::AlignCenter);
    // The lambda asks the context each time it is called, so a change in hintsOn() applies without
    // rebuilding the hint line.
    hints = new HintLine(hintLabel, this, HintLine::OncePerCrossing, [this] { return m_context.hintsOn(); });
    // Order matters: createMenuButtons registers each button with hints, which must already exist,
    // and it assigns the button members that the connects below use.
    createMenuButtons();
    createComputerIcons();

    connect(examSetupButton, &QPushButton::clicked, this, &MainWindow::openExamSetup);
    connect(sessionsButton, &QPushButton::clicked, this,
            [this] { catalogueWindows->showSessions(CatalogueWindows::Shown::Modal); });
    connect(examsButton, &QPushButton::clicked, this,
            [this] { catalogueWindows->showExams(CatalogueWindows::Shown::Modal); });
    connect(disciplinesButton, &QPushButton::clicked, this,
            [this] { catalogueWindows->showDisciplines(CatalogueWindows::Shown::Modal); });
    connect(groupsButton, &QPushButton::clicked, this, [this] { catalogueWindows->showGroups(); });
    connect(answerKeysButton, &QPushButton::clicked, this, [this] { catalogueWindows->showAnswerKeys(); });
    connect(matrixGeneratorButton, &QPushButton::clicked, this, [this] { catalogueWindows->showTicketGenerator(); });
    connect(examScreenButton, &QPushButton::clicked, this, &MainWindow::openExamScreen);
    connect(serviceButton, &QPushButton::clicked, this, &MainWindow::openService);
    connect(gradesButton, &QPushButton::clicked, this, [this] { m_grades.get(m_context)->showModal(); });
    connect(detailedAnalysisButton, &QPushButton::clicked, this, [this] { m_analysis.get(m_context)->showModal(); });
    connect(gradeSheetsButton, &QPushButton::clicked, this, [this] { m_gradeSheets.get(m_context)->showModal(); });
    // The help file itself, without a topic page.
    helpTopic(helpButton, QString());
    connect(exitButton, &QPushButton::clicked, this, &MainWindow::exitProgram);

    // The lambdas above read catalogueWindows only when a button is clicked, so it can be made
    // after the connects, before any click can reach them.
    catalogueWindows = new CatalogueWindows(m_context, this);
    // Without an exam server the terminal icons stay hidden, and no store failure or refused
    // result is ever reported here.
    if (examServer) {
        connect(examServer, &ExamServerHost::terminalChanged, this, &MainWindow::showTerminal);
        connect(examServer, &ExamServerHost::storeFailed, this, &MainWindow::reportStoreFailure);
        connect(examServer, &ExamServerHost::resultRefused, this, &MainWindow::reportRefusedResult);
    }
}

// Makes the menu buttons from one table. Each spec names the member to fill, the object name, the
// caption, a 1-based column and row, and the hint. The table runs row by row, left to right, and
// that order becomes the tab order. Row 4 has no third button.
void MainWindow::createMenuButtons()
{
    struct ButtonSpec
    {
        // A pointer to member, so the loop below can store each new button in its own field
        // through this->*member.
        QPushButton *MainWindow::*member;
        const char *name;
        QString caption;
        int column;
        int row;
        QString hint;
    };
    // The hints name the documents folder where this computer really keeps it.
    const QString docsHintTail = QLatin1Char('"') + WorkFolder::nativePath(QStringLiteral("Документы")) + QLatin1Char('"');
    const QVector<ButtonSpec> buttons = {
        {&MainWindow::examSetupButton, "examSetupButton", QStringLiteral("Настройка  экзаменов"), 1, 1,
         QStringLiteral("Нажмите для установки параметров экзамена и его запуска")},
        {&MainWindow::groupsButton, "groupsButton", QStringLiteral("Группы  и  студенты"), 2, 1,
         QStringLiteral("Нажмите для выполнения операций с группами, а также ввода информации по студентам")},
        {&MainWindow::answerKeysButton, "answerKeysButton", QStringLiteral("Ввод ответов на вопросы"), 3, 1,
         QStringLiteral("Нажмите для ввода правильных ответов на вопросы и выбора папки с вопросами по дисциплине")},
        {&MainWindow::examScreenButton, "examScreenButton", QStringLiteral("Экран экзамена"), 1, 2,
         QStringLiteral("Нажмите для отображения в таблице списка студентов, выполнивших тестирование и их "
                        "результатов")},
        {&MainWindow::disciplinesButton, "disciplinesButton", QStringLiteral("Дисциплины"), 2, 2,
         QStringLiteral("Нажмите для ввода, просмотра и редактироования дисциплин и связанных с ними папок")},
        {&MainWindow::serviceButton, "serviceButton", QStringLiteral("Сервис"), 3, 2,
         QStringLiteral("Нажмите для настройки дополнительных параметров: пароля, процентов, структуры ведомости")},
        {&MainWindow::matrixGeneratorButton, "matrixGeneratorButton", QStringLiteral("Генератор матриц"), 1, 3,
         QStringLiteral("Нажмите для создания матриц в Word. Полученные матрицы откройте в папке ") + docsHintTail},
        {&MainWindow::sessionsButton, "sessionsButton", QStringLiteral("Сессии"), 2, 3,
         QStringLiteral("Нажмите для ввода, просмотра и редактирования сессий/учебных периодов")},
        {&MainWindow::helpButton, "helpButton", QStringLiteral("Справка"), 3, 3,
         QStringLiteral("Нажмите для получения справки по работе с программой")},
        {&MainWindow::gradeSheetsButton, "gradeSheetsButton", QStringLiteral("Ведомости"), 1, 4,
         QStringLiteral("Нажмите для создания ведомости в Word. Для просмотра ведомости откройте папку ")
             + docsHintTail},
        {&MainWindow::examsButton, "examsButton", QStringLiteral("Экзамены"), 2, 4,
         QStringLiteral("Нажмите для ввода, просмотра и редактирования экзаменов")},
        {&MainWindow::detailedAnalysisButton, "detailedAnalysisButton", QStringLiteral("Детальный анализ"), 1, 5,
         QStringLiteral("Нажмите для просмотра результатов тестирования для каждого студента")},
        {&MainWindow::gradesButton, "gradesButton", QStringLiteral("Оценки"), 2, 5,
         QStringLiteral("Нажмите для просмотра и ввода оценок")},
        {&MainWindow::exitButton, "exitButton", QStringLiteral("Выход"), 3, 5,
         QStringLiteral("Нажмите для выхода из программы и прекращения экзамена. ВНИМАНИЕ! Если на терминалах "
                        "кто-нибудь не завершил тестирование, то результаты не будут переданы на сервер!")},
    };

    // Columns 1 to 3 and rows 1 to 5 index these arrays, and a spec must stay inside those ranges.
    // Row 1 starts at 2040 and its buttons are 495 tall, ending at 2535. The other rows are 375
    // tall, starting 480 apart.
    const int lefts[] = {120, 2280, 4440};
    const int tops[] = {2040, 2640, 3120, 3600, 4080};
    QWidget *previous = nullptr;
    for (const ButtonSpec &b : buttons) {
        auto *button = new QPushButton(b.caption, this);
        button->setObjectName(QString::fromLatin1(b.name));
        // The stylesheet set after the loop picks out menu buttons by this dynamic property.
        button->setProperty("menuButton", true);
        // Example: detailedAnalysisButton (column 1, row 5) lands at 120, 4080, 1935 wide and 375
        // tall; examSetupButton (column 1, row 1) lands at 120, 2040 and is 495 tall.
        place(button, lefts[b.column - 1], tops[b.row - 1], 1935, b.row == 1 ? 495 : 375);
        hints->addControl(button, b.hint);
        this->*(b.member) = button;
        // Each button follows the one made before it in tab order; the first has no predecessor.
        if (previous)
            setTabOrder(previous, button);
        previous = button;
    }
    // Set on the window, the sheet reaches its child buttons, and the property selector keeps it
    // off any push button without menuButton.
    setStyleSheet(QStringLiteral(
        "QPushButton[menuButton=\"true\"] { font-weight: bold; color: #10204a; border: 1px solid #5a6b8c; padding: 0 1px;"
        " border-radius: 3px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f7fc, stop:1 #c9d3e6); }"
        "QPushButton[menuButton=\"true\"]:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #ffffff, stop:1 #d9e2f2); }"
        "QPushButton[menuButton=\"true\"]:disabled { color: #8a93a6; }"));

    // The captions were sized for a narrower system font: shrink the few that
    // would not fit rather than cut them.
    for (QPushButton *b : findChildren<QPushButton *>()) {
        // The caption is measured bold, as the menu style draws it. findChildren also finds push
        // buttons inside child widgets.
        QFont f = b->font();
        f.setBold(true);
        // Steps down 0.25 pt at a time until the caption fits within the button's width less 6 px,
        // or the size is 6 pt or less. Example: a 9 pt caption that is too wide at 9 but fits at
        // 8.75 stops at 8.75.
        while (f.pointSizeF() > 6.0 && QFontMetrics(f).horizontalAdvance(b->text()) > b->width() - 6)
            f.setPointSizeF(f.pointSizeF() - 0.25);
        // Only buttons that shrank get a font-size rule of their own; the rest keep the size they
        // inherit.
        if (f.pointSizeF() < b->font().pointSizeF())
            b->setStyleSheet(QStringLiteral("font-size: %1pt;").arg(f.pointSizeF()));
    }
}

// Places the server icon above the terminal icons and makes one hidden label per terminal for
// showTerminal to fill.
void MainWindow::createComputerIcons()
{
    serverIcon = new QLabel(this);
    serverIcon->setObjectName(QStringLiteral("serverIcon"));
    serverIcon->setScaledContents(true);
    place(serverIcon, 7560, 2040, 480, 480);
    serverIcon->setPixmap(serverPicture());
    serverIcon->setToolTip(QStringLiteral("Сервер Сантора"));
    serverIcon->setAccessibleName(serverIcon->toolTip());

    // Five to a row under the server's icon, shown once a terminal connects.
    for (int t = 1; t <= ExamServer::MaxTerminals; ++t) {
        auto *icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("terminalIcon%1").arg(t));
        icon->setScaledContents(true);
        // Terminal t sits in column (t−1) mod 5 and row (t−1)/5 of 480-unit squares starting at
        // 6600, 2520, so terminal 7 goes to 7080, 3000. The server icon at 7560 is over the third
        // column, and its bottom at 2520 is where the first terminal row starts.
        place(icon, 6600 + 480 * ((t - 1) % 5), 2520 + 480 * ((t - 1) / 5), 480, 480);
        // Stays hidden until showTerminal reports a state other than Free for this terminal.
        icon->hide();
        terminalIcons[t - 1] = icon;
    }
}

bool MainWindow::hintShown() const
{
    return hints->hintShown();
}

MainWindow::~MainWindow()
{
    // The windows opened from here work on the program's context: none
    // outlives the main window.
    delete m_examSetup.existing();
    delete m_examScreen.existing();
    delete m_sheetHeaderEditor.existing();
    delete m_modularTables.existing();
    delete m_service.existing();
    delete m_grades.existing();
    delete m_gradeSheets.existing();
}

// Reloads the open-exams grid from the context's exams on each activation, so changes made in
// windows opened from here show when the examiner returns.
void MainWindow::onActivated()
{
    openExamsGrid->showExams(m_context.exams);
}

void MainWindow::openExamSetup()
{
    // The main window steps aside while the exams are set up and comes back
    // when the set-up closes.
    const bool opening = !m_examSetup.existing();
    ExamSetupWindow *setup = m_examSetup.get(m_context, examServer, catalogueWindows);
    if (opening)
        connect(setup, &WindowBase::closed, this, &MainWindow::showModeless);
    hide();
    setup->showModeless();
}

void MainWindow::openExamScreen()
{
    m_examScreen.get(m_context)->showModal();
}

void MainWindow::openService()
{
    // As in openExamSetup, the two connections are made only when the service window is first
    // created. The header editor and modular tables it asks for are SingleWindow members here,
    // which the destructor deletes.
    const bool opening = !m_service.existing();
    ServiceWindow *service = m_service.get(m_context);
    if (opening) {
        connect(service, &ServiceWindow::headerEditorWanted, this,
                [this] { m_sheetHeaderEditor.get(m_context)->showModal(); });
        connect(service, &ServiceWindow::modularTablesWanted, this,
                [this] { m_modularTables.get(m_context)->showModal(); });
    }
    service->showModal();
}

void MainWindow::exitProgram()
{
    // Students let into a test count whether their computers are connected
    // or not: their results are awaited all the same.
    const qsizetype testing = examServer ? examServer->awaitedTests().size() : 0;
    // No question is asked when no exam runs and no test is awaited. Example: with 3 awaited
    // tests, the box adds a line saying 3 students have not finished before asking whether to
    // leave.
    if (m_context.exams.running() || testing > 0) {
        QString text = QStringLiteral("Экзамен не завершен\r\n");
        if (testing > 0)
            text += QStringLiteral("Не завершили тестирование студентов: %1. Их результаты будут приняты после "
                                   "нового запуска программы, если придут в пределах времени экзамена.\r\n")
                        .arg(testing);
        const int answer = msgBox(text + QStringLiteral("Вы действительно хотите выйти из программы?"),
                                  Msg::YesNo | Msg::Question, QStringLiteral("Выход"));
        // Any answer but Yes keeps the program running.
        if (answer != Msg::Yes)
            return;
    }
    // The order counts: the exchange files are cleared and m_leaving is set before endProgram, so
    // mayClose returns true from then on, including for any closing that endProgram starts.
    clearExchangeFiles();
    m_leaving = true;
    m_context.endProgram(0);
}

// Returns false until exitProgram has decided to leave. With no close box in the title bar, this
// also turns away other requests to close the window.
bool MainWindow::mayClose()
{
    return m_leaving;
}

void MainWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A diagonal gradient from the top-left corner to the bottom-right one, light blue to darker
    // blue, painted over the whole window.
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0xe8, 0xee, 0xf8));
    g.setColorAt(1, QColor(0xc4, 0xd0, 0xe6));
    p.fillRect(rect(), g);
}

void MainWindow::showTerminal(int terminal, ExamServer::TerminalState state, const QString &tooltip)
{
    // Numbers outside 1 to MaxTerminals are ignored, which keeps the index below inside
    // terminalIcons.
    if (terminal < 1 || terminal > ExamServer::MaxTerminals)
        return;
    QLabel *icon = terminalIcons[terminal - 1];
    // Testing shows the lit picture and the student's tooltip. Any other state but Free shows the
    // dark picture with no tooltip and the name "Терминал N". Free hides the icon.
    const bool testing = state == ExamServer::TerminalState::Testing;
    // A picture missing from the work folder leaves the icon blank; serving
    // goes on all the same.
    icon->setPixmap(QPixmap(WorkFolder::path(testing ? QStringLiteral("compon.gif") : QStringLiteral("compoff.gif"))));
    // The tooltip names the student and his exam while he tests.
    icon->setToolTip(testing ? tooltip : QString());
    icon->setAccessibleName(testing ? tooltip : QStringLiteral("Терминал %1").arg(terminal));
    icon->setVisible(state != ExamServer::TerminalState::Free);
}

void MainWindow::reportStoreFailure(const QString &message)
{
    // Told at once on the hint line. The box waits for the event loop: shown
    // from inside the server's handling of a request, its own event loop
    // would run the terminals' next requests on top of the unfinished one.
    hintLabel->setText(message.section(QStringLiteral("\r\n"), 0, 0));
    m_storeReports << message;
    // Only one timer is pending at a time, because m_storeReportShown stays true until
    // showStoreReports has emptied the queue. Example: three failures in one request leave the
    // third's first line on the hint line, start one timer, and later give three boxes in arrival
    // order.
    if (!m_storeReportShown) {
        m_storeReportShown = true;
        QTimer::singleShot(0, this, &MainWindow::showStoreReports);
    }
}

const QString MainWindow::RefusedNotice = QStringLiteral("refused results");

void MainWindow::reportRefusedResult(const QString &message, bool written)
{
    // The examiner judges a refused result from its file, or from the
    // notice when it could not be written, and enters the grade by hand. One
    // notice at a time counts them, however many come: a computer sending
    // forged results cannot fill the screen. The hint line tells of the
    // latest until the pointer brings the next hint: the hints go on while
    // the notice is open.
    ++m_refusedSinceNotice;
    m_refusedWritten += written ? 1 : 0;
    // Example: a first refusal that was written gives counts 1 and 1, and the hint and notice show
    // the message as it came. A third refusal, after an unwritten second, gives 3 and 2: the hint
    // reads "Не принято результатов: 3. Последний: …" with the first line, and the notice gives
    // both counts and the whole last message.
    const QString count = QString::number(m_refusedSinceNotice);
    const QString firstLine = message.section(QStringLiteral("\r\n"), 0, 0);
    hintLabel->setText(m_refusedSinceNotice == 1
                           ? firstLine
                           : QStringLiteral("Не принято результатов: %1. Последний: %2").arg(count, firstLine));
    const QString text = m_refusedSinceNotice == 1
        ? message
        : QStringLiteral("Не принято результатов с появления этого сообщения: %1, из них записано в файл: %2.\r\n"
                         "Последний: %3")
              .arg(count, QString::number(m_refusedWritten), message);
    // The callback resets both counts so the next refusal starts a new tally; the QPointer makes
    // it do nothing if this window is gone by the time it runs.
    messages().notice(RefusedNotice, text, Msg::Exclamation, QStringLiteral("Непринятые результаты"),
                      [window = QPointer<MainWindow>(this)] {
                          if (!window)
                              return;
                          window->m_refusedSinceNotice = 0;
                          window->m_refusedWritten = 0;
                      });
}

// Does nothing without an exam server or with no awaited tests. Otherwise it counts the awaited
// tests per exam name and shows the counts in one information box.
void MainWindow::tellUnfinishedTests()
{
    if (!examServer)
        return;
    const QList<ExamServer::AwaitedTest> awaited = examServer->awaitedTests();
    if (awaited.isEmpty())
        return;
    QList<std::pair<QString, int>> byExam;
    // A linear search keeps one entry per exam name: awaited tests for A, B, A give (A, 2), (B,
    // 1).
    for (const ExamServer::AwaitedTest &a : awaited) {
        auto it = std::find_if(byExam.begin(), byExam.end(), [&](const auto &e) { return e.first == a.examName; });
        if (it == byExam.end())
            byExam.append({a.examName, 1});
        else
            ++it->second;
    }
    // Pairs compare by exam name first, and names are unique here, so the exams are listed in name
    // order.
    std::sort(byExam.begin(), byExam.end());
    QString text = QStringLiteral("Программа была закрыта, когда не все студенты завершили тестирование.\r\n"
                                  "Ожидаются результаты:\r\n");
    for (const auto &[exam, students] : byExam)
        text += QStringLiteral("«%1» - студентов: %2\r\n").arg(exam, QString::number(students));
    text += QStringLiteral("Их результаты принимаются по мере поступления.");
    msgBox(text, Msg::Information, QStringLiteral("Сервер Сантора"));
}

void MainWindow::showStoreReports()
{
    // Each failure is a student's result the examiner must see; those that
    // come while a box is open follow it one by one.
    while (!m_storeReports.isEmpty())
        msgBox(m_storeReports.takeFirst(), Msg::Critical, QStringLiteral("Ошибка"));
    // Cleared only once the queue is empty, so reports arriving while a box is open join this loop
    // instead of starting a second timer.
    m_storeReportShown = false;
}
