#include "tester/lobbywindow.h"

#include "tester/studenthelpwindow.h"
#include "tester/questionpages.h"
#include "tester/core/terminalclient.h"
#include "tester/core/testdraw.h"
#include "tester/core/testercontext.h"
#include "tester/testwindow.h"
#include "platform/core/binaryfile.h"
#include "platform/core/workfolder.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/hintline.h"
#include "platform/gui/messageservice.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kConnectionError = QStringLiteral("Ошибка соединения");

void removeIfThere(const QString &relative)
{
    const QString p = WorkFolder::path(relative);
    if (WorkFolder::existsExactly(p))
        QFile::remove(p);
}

} // namespace

LobbyWindow::LobbyWindow(TesterContext &module, QWidget *parent)
    : VbForm(parent)
    , m(module)
{
    setObjectName(QStringLiteral("LobbyWindow"));
    setWindowTitle(QStringLiteral("Подготовка к тестированию"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setClientSizeTwips(7080, 6480);

    Label1 = new QLabel(QStringLiteral("Выберите группу и экзамен:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    placeTwips(Label1, 120, 120, 6840, 255);
    spisgr = new FlexGrid(this);
    spisgr->setObjectName(QStringLiteral("spisgr"));
    spisgr->setAccessibleName(Label1->text());
    placeTwips(spisgr, 120, 360, 6840, 1700);
    spisgr->setCols(2);
    spisgr->setRows(6);
    spisgr->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    spisgr->fitRowsToHeight();

    Label2 = new QLabel(QStringLiteral("Выберите Ф.И.О. студента:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    placeTwips(Label2, 120, 2160, 6840, 255);
    spiss = new FlexGrid(this);
    spiss->setObjectName(QStringLiteral("spiss"));
    spiss->setAccessibleName(Label2->text());
    placeTwips(spiss, 120, 2400, 6840, 2880);
    spiss->setCols(2);
    spiss->setRows(1);

    Command1 = new QPushButton(QStringLiteral("Обновить"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setEnabled(false);
    placeTwips(Command1, 120, 5400, 1500, 375);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(QStringLiteral("Загрузка вопросов"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    placeTwips(ProgressBar1, 1740, 5430, 5220, 315);

    hintLabel = makeHintLabel(this, 120, 5880, 6840, 495, Qt::AlignCenter);

    // The classroom program has no hint option: hints are always on.
    hints = new HintLine(hintLabel, this, HintLine::OncePerCrossing, [] { return true; }, QString(),
                         HintLine::ResetAndEmpty);
    hints->addControl(spisgr, QStringLiteral("Выберите в списке экзамен (одинарный щелчок)"));
    hints->addControl(spiss, QStringLiteral("Выберите фамилию в списке и сделайте двойной щелчок"));
    hints->addControl(Command1, QStringLiteral("Обновление информации об экзамене"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    tcpClient = new TerminalClient(this);

    connect(Timer1, &QTimer::timeout, this, &LobbyWindow::Timer1_Timer);
    connect(tcpClient, &TerminalClient::connected, this, [this] {
        m.connected = true;
        m_connecting = false;
    });
    connect(tcpClient, &TerminalClient::closed, this, &LobbyWindow::onClosed);
    connect(tcpClient, &TerminalClient::nonnet, this, &LobbyWindow::onNonnet);
    connect(tcpClient, &TerminalClient::informReceived, this, &LobbyWindow::onInform);
    connect(tcpClient, &TerminalClient::filesReceived, this, &LobbyWindow::onFiles);
    connect(tcpClient, &TerminalClient::garbled, this, &LobbyWindow::onGarbled);
    connect(spisgr, &FlexGrid::click, this, &LobbyWindow::pickExam);
    connect(spisgr, &FlexGrid::dblClick, this, &LobbyWindow::pickExam);
    connect(spiss, &FlexGrid::dblClick, this, &LobbyWindow::startTest);
    connect(Command1, &QPushButton::clicked, this, &LobbyWindow::Command1_Click);

    m.lobbyFormShown = true;
    expectedBytes = 0;
    Timer1->start(500);
}

LobbyWindow::~LobbyWindow()
{
    delete m_test.data();
}

TestWindow *LobbyWindow::testWindow() const
{
    return m_test;
}

void LobbyWindow::formActivate()
{
    zagolovki();
}

int LobbyWindow::boxWithTimerStopped(const QString &text, int style, const QString &title)
{
    const bool ticking = Timer1->isActive();
    Timer1->stop();
    const int answer = msgBox(text, style, title);
    if (ticking)
        Timer1->start();
    return answer;
}

void LobbyWindow::Timer1_Timer()
{
    if (!m.connected) {
        const QString host = m.serverAddress.trimmed();
        // The attempt of the previous tick has not come up in its half second,
        // or there is no address to try.
        if (m_connecting || host.isEmpty()) {
            Timer1->stop();
            msgBox(QStringLiteral("Сервер Сантора не запущен"), Msg::Critical, kConnectionError);
            m.endProgram(1);
            return;
        }
        hintLabel->setText(QStringLiteral("Соединяюсь с сервером..."));
        m_connecting = true;
        tcpClient->connectToServer(host, WorkFolder::examPort());
        Timer1->start(500);
        return;
    }
    if (!m.infoReceived) {
        tcpClient->requestInform();
        Timer1->stop();
    }
}

void LobbyWindow::onNonnet()
{
    hintLabel->setText(QStringLiteral("Сервер не настроен. Повторю соединение позже..."));
    ProgressBar1->setValue(0);
    if (m.infoReceived) {
        // The answer to "Files": the session was closed or the list is out of
        // date. The list is dropped and asked for again.
        clearLists();
        m.infoReceived = false;
        spisgr->setEnabled(true);
        spiss->setEnabled(true);
    }
    Timer1->start(5000);
}

void LobbyWindow::onInform(const QByteArray &reply)
{
    Timer1->stop();
    m.workPath = WorkFolder::path(QStringLiteral("infot.tst"));
    binfile::writeAfresh(m.workPath, QByteArrayView(reply).sliced(7));

    QString why;
    const auto parsed = InformReply::parse(reply, &why);
    if (parsed)
        why = TestDraw::checkExams(*parsed);
    if (!parsed || !why.isEmpty()) {
        m.examCount = 0;
        Command1->setEnabled(true);
        msgBox(QStringLiteral("Сервер прислал неверный список экзаменов (") + why
                   + QStringLiteral(").\r\nСообщите преподавателю и нажмите «Обновить»."),
               Msg::Critical, QStringLiteral("Ошибка"));
        return;
    }
    m.examCount = static_cast<qint16>(parsed->exams.size());
    m.infoReceived = true;
    Command1->setEnabled(true);
    spisgr->setEnabled(true);
    spiss->setEnabled(true);
    for (int e = 0; e < m.examCount; ++e) {
        m.examList[e] = parsed->exams[e].slot;
        m.studentLists[e] = parsed->exams[e].students;
    }
    m.gradeScale = parsed->scale;
    hintLabel->clear();
    zagolovki();
}

void LobbyWindow::zagolovki()
{
    spisgr->setColumnLayout({{QStringLiteral("Группа"), 1800, FlexGrid::LeftCenter},
                             {QStringLiteral("Экзамен"), 4800, FlexGrid::LeftCenter}});
    for (int e = 0; e < m.examCount && e < 5; ++e) {
        spisgr->setTextMatrix(e + 1, 0, m.examList[e].groupName);
        spisgr->setTextMatrix(e + 1, 1, m.examList[e].examName);
    }
    spiss->setColumnLayout({{QStringLiteral("Фамилия И.О."), 2100, FlexGrid::LeftCenter},
                            {QStringLiteral("№ зачетки"), 1500, FlexGrid::LeftCenter}});
}

void LobbyWindow::obnulenie()
{
    m.testResult = TestResult();
    for (ExamSlot &s : m.examList) {
        const double created = s.createdDate;
        s = ExamSlot();
        s.createdDate = created;
    }
}

void LobbyWindow::pickExam()
{
    const int row = spisgr->rowSel();
    if (row < 1 || row > m.examCount)
        return;
    m.currentExam = static_cast<qint16>(row - 1);
    const QVector<StudentEntry> &students = m.studentLists[m.currentExam];
    spiss->setRows(static_cast<int>(students.size()) + 1);
    for (int j = 0; j < students.size(); ++j) {
        spiss->setTextMatrix(j + 1, 0, students[j].studentName);
        spiss->setTextMatrix(j + 1, 1, students[j].recordBookNo);
    }
}

void LobbyWindow::startTest()
{
    if (spisgr->rows() <= 1 || spiss->rows() <= 1 || !m.infoReceived)
        return;
    const int row = spiss->rowSel();
    const QVector<StudentEntry> &students = m.studentLists[m.currentExam];
    if (row < 1 || row > students.size())
        return;
    spiss->setEnabled(false);
    spisgr->setEnabled(false);
    m.currentQuestion = 1;
    const ExamSlot &exam = m.exam();
    m.keyAnswers = TestDraw::unmaskKeys(exam);
    m.answers.fill(0);
    m.questionNumbers = TestDraw::drawQuestions(exam);
    expectedBytes = TestDraw::expectedReplyBytes(exam, m.questionNumbers);

    QuestionRequest request;
    request.examId = exam.examId;
    request.studentId = students[row - 1].studentId;
    request.questionNumbers = m.questionNumbers;
    m.testResult.studentId = request.studentId;
    m.testResult.examId = request.examId;

    ProgressBar1->setRange(0, 2 * exam.questionCount + 1);
    ProgressBar1->setValue(1);
    tcpClient->requestFiles(request, expectedBytes);
}

bool LobbyWindow::cutDocuments(const QByteArray &reply)
{
    const ExamSlot &exam = m.exam();
    qint64 pos = 2;
    for (int i = 1; i <= exam.questionCount; ++i) {
        const int n = m.questionNumbers[i];
        const qint32 size = exam.fileSizes[n];
        m.workPath = WorkFolder::path(QStringLiteral("Temp/%1.doc").arg(n));
        if (!binfile::writeAfresh(m.workPath, QByteArrayView(reply).sliced(pos, size)))
            return false;
        pos += size;
        ProgressBar1->setValue(ProgressBar1->value() + 1);
    }
    return true;
}

void LobbyWindow::onFiles(const QByteArray &reply)
{
    const QString obTmp = WorkFolder::path(QStringLiteral("Temp/ob.tmp"));
    if (reply.at(0) == '0') {
        ProgressBar1->setValue(0);
        QFile::remove(obTmp);
        spisgr->setEnabled(true);
        spiss->setEnabled(true);
        boxWithTimerStopped(QStringLiteral("Вы уже сдавали этот экзамен сегодня!"), Msg::Exclamation, QString());
        return;
    }
    const ExamSlot &exam = m.exam();
    ProgressBar1->setValue(exam.questionCount);
    m.filesReceived = true;
    if (!cutDocuments(reply)) {
        m.filesReceived = false;
        ProgressBar1->setValue(0);
        spisgr->setEnabled(true);
        spiss->setEnabled(true);
        boxWithTimerStopped(QStringLiteral("Не удается записать файлы с вопросами в папку Temp.\r\n") + m.workPath,
                            Msg::Critical, QStringLiteral("Ошибка"));
        return;
    }

    // The questions become pages once, now, so that moving between them
    // during the test takes no time.
    hintLabel->setText(QStringLiteral("Подготовка вопросов..."));
    hintLabel->repaint();
    QStringList documents;
    for (int i = 1; i <= exam.questionCount; ++i)
        documents << WorkFolder::path(QStringLiteral("Temp/%1.doc").arg(m.questionNumbers[i]));
    QuestionPages::prepare(documents);
    ProgressBar1->setValue(ProgressBar1->maximum());
    hintLabel->clear();

    hide();
    m_test = new TestWindow(m, this);
    m_test->setAttribute(Qt::WA_DeleteOnClose);
    m_test->showModeless();
}

void LobbyWindow::sendResult()
{
    tcpClient->sendResult(m.testResult);
}

StudentHelpWindow *LobbyWindow::showHelp()
{
    if (!m_help)
        m_help = new StudentHelpWindow(this);
    m_help->showModeless();
    return m_help;
}

void LobbyWindow::testFinished()
{
    showModeless();
    spisgr->setEnabled(true);
    spiss->setEnabled(true);
    ProgressBar1->setValue(0);
    m.filesReceived = false;
    m.infoReceived = false;
    obnulenie();
    zagolovki();
    spiss->setRows(1);
    Timer1->start(500);
}

void LobbyWindow::clearLists()
{
    for (int e = 1; e <= m.examCount && e <= 5; ++e) {
        spisgr->setTextMatrix(e, 0, QString());
        spisgr->setTextMatrix(e, 1, QString());
    }
    spiss->setRows(1);
}

void LobbyWindow::Command1_Click()
{
    clearLists();
    removeIfThere(QStringLiteral("infot.tst"));
    removeIfThere(QStringLiteral("spist.tst"));
    removeIfThere(QStringLiteral("tstt.rez"));
    // A reply still arriving is read to its end and dropped.
    tcpClient->discardPending();
    m.infoReceived = false;
    m.filesReceived = false;
    spisgr->setEnabled(true);
    spiss->setEnabled(true);
    ProgressBar1->setValue(0);
    Timer1->start(500);
    obnulenie();
}

void LobbyWindow::onClosed()
{
    m.connected = false;
    Timer1->stop();
    msgBox(QStringLiteral("Соединение было закрыто сервером"), Msg::Critical, kConnectionError);
    m.endProgram(1);
}

void LobbyWindow::onGarbled()
{
    m.infoReceived = false;
    clearLists();
    Command1->setEnabled(true);
    spisgr->setEnabled(true);
    spiss->setEnabled(true);
    ProgressBar1->setValue(0);
    boxWithTimerStopped(QStringLiteral("Сервер прислал неверные данные.\r\nНажмите «Обновить»."), Msg::Critical,
                        kConnectionError);
}

bool LobbyWindow::queryUnload()
{
    Timer1->stop();
    tcpClient->close();
    QuestionPages::removeAll();
    m.endProgram(0);
    return true;
}
