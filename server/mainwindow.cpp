#include "server/mainwindow.h"

#include "server/ui/helpbutton.h"
#include "server/core/databasefile.h"
#include "server/exam/examscreenwindow.h"
#include "server/core/exchangefiles.h"
#include "server/core/servercontext.h"
#include "server/exam/examsetupwindow.h"
#include "platform/core/workfolder.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/hintline.h"
#include "platform/gui/messageservice.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kDocsHintTail = QStringLiteral("\"") + QStringLiteral("c:\\Test\\Документы") + QStringLiteral("\"");

QPixmap serverIcon()
{
    QPixmap pm(px(480), px(480));
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = pm.width();
    p.setPen(QPen(QColor(0x2b, 0x3a, 0x55), 1.5));
    for (int i = 0; i < 3; ++i) {
        const QRectF unit(w * 0.18, w * (0.12 + i * 0.26), w * 0.64, w * 0.22);
        QLinearGradient g(unit.topLeft(), unit.bottomLeft());
        g.setColorAt(0, QColor(0xc9, 0xd3, 0xe6));
        g.setColorAt(1, QColor(0x8c, 0x9b, 0xb8));
        p.setBrush(g);
        p.drawRoundedRect(unit, 2, 2);
        p.setBrush(QColor(0x3c, 0xc0, 0x5a));
        p.drawEllipse(QPointF(unit.right() - w * 0.1, unit.center().y()), w * 0.035, w * 0.035);
    }
    return pm;
}

} // namespace

MainWindow::MainWindow(ServerContext &module, QWidget *parent)
    : VbForm(parent)
    , m(module)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Сервер Сантора"));
    // No close, minimise or maximise box: the program is left through "Выход".
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint);
    setClientSizeTwips(9150, 5370);

    Label1 = new QLabel(QStringLiteral("Сейчас проводятся следующие экзамены:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    placeTwips(Label1, 120, 120, 5000, 240);

    spisg = new FlexGrid(this);
    spisg->setObjectName(QStringLiteral("spisg"));
    spisg->setAccessibleName(QStringLiteral("Группа"));
    placeTwips(spisg, 120, 360, 1695, 1450);
    spisg->setCols(1);
    spisg->setRows(6);

    spise = new FlexGrid(this);
    spise->setObjectName(QStringLiteral("spise"));
    spise->setAccessibleName(QStringLiteral("Экзамен"));
    placeTwips(spise, 1800, 360, 7215, 1455);
    spise->setCols(4);
    spise->setRows(6);
    // Six rows always: header and the five slots, all in view.
    for (FlexGrid *g : {spisg, spise}) {
        g->setFocusPolicy(Qt::NoFocus);
        g->setSelectionMode(QAbstractItemView::NoSelection);
        g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        g->fitRowsToHeight();
    }

    struct ButtonSpec
    {
        QPushButton *MainWindow::*member;
        const char *name;
        QString caption;
        int column;
        int row;
        QString hint;
    };
    const QVector<ButtonSpec> buttons = {
        {&MainWindow::Command1, "Command1", QStringLiteral("Настройка  экзаменов"), 1, 1,
         QStringLiteral("Нажмите для установки параметров экзамена и его запуска")},
        {&MainWindow::Command5, "Command5", QStringLiteral("Группы  и  студенты"), 2, 1,
         QStringLiteral("Нажмите для выполнения операций с группами, а также ввода информации по студентам")},
        {&MainWindow::Command6, "Command6", QStringLiteral("Ввод ответов на вопросы"), 3, 1,
         QStringLiteral("Нажмите для ввода правильных ответов на вопросы и выбора папки с вопросами по дисциплине")},
        {&MainWindow::Command3, "Command3", QStringLiteral("Экран экзамена"), 1, 2,
         QStringLiteral("Нажмите для отображения в таблице списка студентов, выполнивших тестирование и их "
                        "результатов")},
        {&MainWindow::Command11, "Command11", QStringLiteral("Дисциплины"), 2, 2,
         QStringLiteral("Нажмите для ввода, просмотра и редактироования дисциплин и связанных с ними папок")},
        {&MainWindow::Command9, "Command9", QStringLiteral("Сервис"), 3, 2,
         QStringLiteral("Нажмите для настройки дополнительных параметров: пароля, процентов, структуры ведомости")},
        {&MainWindow::Command2, "Command2", QStringLiteral("Генератор матриц"), 1, 3,
         QStringLiteral("Нажмите для создания матриц в Word. Полученные матрицы откройте в папке ") + kDocsHintTail},
        {&MainWindow::Command12, "Command12", QStringLiteral("Сессии"), 2, 3,
         QStringLiteral("Нажмите для ввода, просмотра и редактирования сессий/учебных периодов")},
        {&MainWindow::Command8, "Command8", QStringLiteral("Справка"), 3, 3,
         QStringLiteral("Нажмите для получения справки по работе с программой")},
        {&MainWindow::Command4, "Command4", QStringLiteral("Ведомости"), 1, 4,
         QStringLiteral("Нажмите для создания ведомости в Word. Для просмотра ведомости откройте папку ")
             + kDocsHintTail},
        {&MainWindow::Command13, "Command13", QStringLiteral("Экзамены"), 2, 4,
         QStringLiteral("Нажмите для ввода, просмотра и редактирования экзаменов")},
        {&MainWindow::Command15, "Command15", QStringLiteral("Детальный анализ"), 1, 5,
         QStringLiteral("Нажмите для просмотра результатов тестирования для каждого студента")},
        {&MainWindow::Command14, "Command14", QStringLiteral("Оценки"), 2, 5,
         QStringLiteral("Нажмите для просмотра и ввода оценок")},
        {&MainWindow::Command10, "Command10", QStringLiteral("Выход"), 3, 5,
         QStringLiteral("Нажмите для выхода из программы и прекращения экзамена. ВНИМАНИЕ! Если на терминалах "
                        "кто-нибудь не завершил тестирование, то результаты не будут переданы на сервер!")},
    };

    hintLabel = makeHintLabel(this, 120, 4730, 8745, 495, Qt::AlignCenter);
    hints = new HintLine(hintLabel, this, HintLine::OncePerCrossing, [this] { return m.hintsOn(); });

    const int lefts[] = {120, 2280, 4440};
    const int tops[] = {2040, 2640, 3120, 3600, 4080};
    QWidget *previous = nullptr;
    for (const ButtonSpec &b : buttons) {
        auto *button = new QPushButton(b.caption, this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setProperty("menuButton", true);
        placeTwips(button, lefts[b.column - 1], tops[b.row - 1], 1935, b.row == 1 ? 495 : 375);
        hints->addControl(button, b.hint);
        this->*(b.member) = button;
        if (previous)
            setTabOrder(previous, button);
        previous = button;
    }
    setStyleSheet(QStringLiteral(
        "QPushButton[menuButton=\"true\"] { font-weight: bold; color: #10204a; border: 1px solid #5a6b8c; padding: 0 1px;"
        " border-radius: 3px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f7fc, stop:1 #c9d3e6); }"
        "QPushButton[menuButton=\"true\"]:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #ffffff, stop:1 #d9e2f2); }"
        "QPushButton[menuButton=\"true\"]:disabled { color: #8a93a6; }"));

    // The captions were sized for a narrower system font: shrink the few that
    // would not fit rather than cut them.
    for (QPushButton *b : findChildren<QPushButton *>()) {
        QFont f = b->font();
        f.setBold(true);
        while (f.pointSizeF() > 6.0 && QFontMetrics(f).horizontalAdvance(b->text()) > b->width() - 6)
            f.setPointSizeF(f.pointSizeF() - 0.25);
        if (f.pointSizeF() < b->font().pointSizeF())
            b->setStyleSheet(QStringLiteral("font-size: %1pt;").arg(f.pointSizeF()));
    }

    // The windows behind these buttons are not part of the program yet.
    for (QPushButton *b : {Command5, Command6, Command11, Command9, Command2, Command12, Command4, Command13,
                           Command15, Command14})
        b->setEnabled(false);

    connect(Command1, &QPushButton::clicked, this, [this] { m_nastr.get(m, this)->showModeless(); });
    connect(Command3, &QPushButton::clicked, this, [this] { m_examScreen.get(m)->showModal(); });

    // The help file itself, without a topic page.
    helpTopic(Command8, QString());
    connect(Command10, &QPushButton::clicked, this, &MainWindow::Command10_Click);

    for (int i = 0; i < 21; ++i) {
        auto *img = new QLabel(this);
        img->setObjectName(QStringLiteral("Image1_%1").arg(i));
        img->setScaledContents(true);
        if (i == 0) {
            placeTwips(img, 7560, 2040, 480, 480);
            img->setPixmap(serverIcon());
            img->setToolTip(QStringLiteral("Сервер Сантора"));
            img->setAccessibleName(img->toolTip());
        } else {
            placeTwips(img, 6600 + 480 * ((i - 1) % 5), 2520 + 480 * ((i - 1) / 5), 480, 480);
            img->hide();
        }
        Image1[i] = img;
    }

    tcpServer = new ExamServer(m, this);
    connect(tcpServer, &ExamServer::terminalChanged, this, &MainWindow::showTerminal);
    connect(tcpServer, &ExamServer::storeFailed, this, &MainWindow::reportStoreFailure);
}

bool MainWindow::hintShown() const
{
    return hints->hintShown();
}

bool MainWindow::load()
{
    m.workPath = DatabaseFile::path();
    if (!WorkFolder::existsExactly(m.workPath)) {
        msgBox(QStringLiteral("Не найден файл базы данных bdester.mdb!\r\n"
                              "Восстановите файл из папки с резервными копиями и запустите программу еще раз."),
               Msg::Critical, QStringLiteral("Ошибка"));
        m.endProgram(1);
        return false;
    }
    QString why;
    const auto db = DatabaseFile::open(&why);
    if (!db) {
        msgBox(QStringLiteral("Не удается открыть базу данных bdtester.mdb!\r\n") + why, Msg::Critical,
               QStringLiteral("Ошибка"));
        m.endProgram(1);
        return false;
    }
    m.db = *db;

    const QDate today = m.today();
    m.workPath = DatabaseFile::backupPath(today);
    if (!DatabaseFile::hasBackup(today)) {
        m.workPath = DatabaseFile::path();
        m.copyTarget = DatabaseFile::backupPath(today);
        hintLabel->setText(QStringLiteral("Выполняется резервное копирование БД..."));
        hintLabel->repaint();
        const bool copied = DatabaseFile::backup(m.db, today, &why);
        hintLabel->clear();
        if (!copied)
            msgBox(QStringLiteral("Не удалось сделать резервную копию базы данных в папке Backup!\r\n") + why,
                   Msg::Critical, QStringLiteral("Ошибка"));
    }

    // The terminals are served from here on. A port that cannot be opened is
    // told, and the program goes on without them.
    if (!tcpServer->listen(WorkFolder::examPort()))
        msgBox(tcpServer->errorString(), Msg::Critical, QStringLiteral("Ошибка"));
    return true;
}

void MainWindow::formActivate()
{
    fillGrids();
}

void MainWindow::fillGrids()
{
    spise->setColumnLayout({{QStringLiteral("Экзамен"), 5400, FlexGrid::LeftCenter},
                            {QStringLiteral("Дисциплина"), 0, FlexGrid::LeftCenter},
                            {QStringLiteral("К-во вопр."), 1000, FlexGrid::LeftCenter},
                            {QStringLiteral("Время"), 800, FlexGrid::LeftCenter}});
    spisg->setColumnLayout({{QStringLiteral("Группа"), 1680, FlexGrid::LeftCenter}});
    auto number = [](qint16 v) { return v == 0 ? QString() : QString::number(v); };
    for (int i = 0; i < 5; ++i) {
        const ExamSlot &s = m.exams.slot(i);
        spisg->setTextMatrix(i + 1, 0, s.groupName);
        spise->setTextMatrix(i + 1, 0, s.examName);
        spise->setTextMatrix(i + 1, 1, s.disciplineName);
        spise->setTextMatrix(i + 1, 2, number(s.questionCount));
        spise->setTextMatrix(i + 1, 3, number(s.testMinutes));
    }
}

void MainWindow::Command10_Click()
{
    if (m.exams.running()) {
        const int answer = msgBox(QStringLiteral("Экзамен не завершен\r\nВы действительно хотите выйти из программы?"),
                                  Msg::YesNo + Msg::Question, QStringLiteral("Выход"));
        if (answer != Msg::Yes)
            return;
    }
    clearExchangeFiles();
    m_leaving = true;
    m.endProgram(0);
}

bool MainWindow::queryUnload()
{
    return m_leaving;
}

void MainWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0xe8, 0xee, 0xf8));
    g.setColorAt(1, QColor(0xc4, 0xd0, 0xe6));
    p.fillRect(rect(), g);
}

void MainWindow::showTerminal(int i, ExamServer::TerminalState state, const QString &tooltip)
{
    if (i < 1 || i > ExamServer::MaxTerminals)
        return;
    QLabel *img = Image1[i];
    const bool testing = state == ExamServer::TerminalState::Testing;
    // A picture missing from the work folder leaves the icon blank; serving
    // goes on all the same.
    img->setPixmap(QPixmap(WorkFolder::path(testing ? QStringLiteral("compon.gif") : QStringLiteral("compoff.gif"))));
    // The exam set-up reads these tooltips: non-empty means somebody is testing.
    img->setToolTip(testing ? tooltip : QString());
    img->setAccessibleName(testing ? tooltip : QStringLiteral("Терминал %1").arg(i));
    img->setVisible(state != ExamServer::TerminalState::Free);
}

void MainWindow::reportStoreFailure(const QString &message)
{
    // Told at once on the hint line. The box waits for the event loop: shown
    // from inside the server's handling of a request, its own event loop
    // would run the terminals' next requests on top of the unfinished one.
    hintLabel->setText(message.section(QStringLiteral("\r\n"), 0, 0));
    m_storeReports << message;
    if (!m_storeReportShown) {
        m_storeReportShown = true;
        QTimer::singleShot(0, this, &MainWindow::showStoreReports);
    }
}

void MainWindow::showStoreReports()
{
    // Each failure is a student's result the examiner must see; those that
    // come while a box is open follow it one by one.
    while (!m_storeReports.isEmpty())
        msgBox(m_storeReports.takeFirst(), Msg::Critical, QStringLiteral("Ошибка"));
    m_storeReportShown = false;
}
