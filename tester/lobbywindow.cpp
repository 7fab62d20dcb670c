#include "tester/lobbywindow.h"

#include "tester/studenthelpwindow.h"
#include "tester/questionpages.h"
#include "tester/core/terminalclient.h"
#include "tester/core/testercontext.h"
#include "tester/testwindow.h"
#include "platform/core/binaryfile.h"
#include "platform/core/workfolder.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/hintline.h"
#include "platform/gui/messageservice.h"
#include "platform/gui/timerheldbox.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <utility>

namespace {

const QString kConnectionError = QStringLiteral("Ошибка соединения");
// How often the lobby tries the server while it has no exam list; a server
// without an open session is tried again less often.
constexpr int kContactMs = 500;
constexpr int kNoSessionRetryMs = 5000;

void removeIfThere(const QString &relative)
{
    const QString p = WorkFolder::path(relative);
    if (WorkFolder::existsExactly(p))
        QFile::remove(p);
}

QString questionDocument(int question)
{
    return WorkFolder::path(QStringLiteral("Temp/%1.doc").arg(question));
}

} // namespace

LobbyWindow::LobbyWindow(TesterContext &context, QWidget *parent)
    : VbForm(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("LobbyWindow"));
    setWindowTitle(QStringLiteral("Подготовка к тестированию"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setClientSizeTwips(7080, 6480);

    addExamGrid();
    addStudentGrid();
    addRefreshButtonAndProgress();
    addHints();
    addServerLink();

    // The lobby starts by connecting to the server and asking for its exams.
    contactTimer->start(kContactMs);
}

LobbyWindow::~LobbyWindow()
{
    delete m_testWindow.data();
}

void LobbyWindow::addExamGrid()
{
    chooseExamLabel = new QLabel(QStringLiteral("Выберите группу и экзамен:"), this);
    chooseExamLabel->setObjectName(QStringLiteral("chooseExamLabel"));
    placeTwips(chooseExamLabel, 120, 120, 6840, 255);
    examGrid = new FlexGrid(this);
    examGrid->setObjectName(QStringLiteral("examGrid"));
    examGrid->setAccessibleName(chooseExamLabel->text());
    placeTwips(examGrid, 120, 360, 6840, 1700);
    examGrid->setCols(2);
    examGrid->setRows(6);
    examGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    examGrid->fitRowsToHeight();
    connect(examGrid, &FlexGrid::click, this, &LobbyWindow::chooseExam);
    connect(examGrid, &FlexGrid::dblClick, this, &LobbyWindow::chooseExam);
}

void LobbyWindow::addStudentGrid()
{
    chooseStudentLabel = new QLabel(QStringLiteral("Выберите Ф.И.О. студента:"), this);
    chooseStudentLabel->setObjectName(QStringLiteral("chooseStudentLabel"));
    placeTwips(chooseStudentLabel, 120, 2160, 6840, 255);
    studentGrid = new FlexGrid(this);
    studentGrid->setObjectName(QStringLiteral("studentGrid"));
    studentGrid->setAccessibleName(chooseStudentLabel->text());
    placeTwips(studentGrid, 120, 2400, 6840, 2880);
    studentGrid->setCols(2);
    studentGrid->setRows(1);
    connect(studentGrid, &FlexGrid::dblClick, this, &LobbyWindow::requestTest);
}

void LobbyWindow::addRefreshButtonAndProgress()
{
    refreshButton = new QPushButton(QStringLiteral("Обновить"), this);
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    placeTwips(refreshButton, 120, 5400, 1500, 375);
    connect(refreshButton, &QPushButton::clicked, this, &LobbyWindow::refreshExamList);

    downloadProgressBar = new QProgressBar(this);
    downloadProgressBar->setObjectName(QStringLiteral("downloadProgressBar"));
    downloadProgressBar->setAccessibleName(QStringLiteral("Загрузка вопросов"));
    downloadProgressBar->setTextVisible(false);
    downloadProgressBar->setRange(0, 1);
    downloadProgressBar->setValue(0);
    placeTwips(downloadProgressBar, 1740, 5430, 5220, 315);
}

void LobbyWindow::addHints()
{
    hintLabel = makeHintLabel(this, 120, 5880, 6840, 495, Qt::AlignCenter);
    // The classroom program has no hint option: hints are always on.
    hints = new HintLine(hintLabel, this, HintLine::OncePerCrossing, [] { return true; }, QString(),
                         HintLine::ResetAndEmpty);
    hints->addControl(examGrid, QStringLiteral("Выберите в списке экзамен (одинарный щелчок)"));
    hints->addControl(studentGrid, QStringLiteral("Выберите фамилию в списке и сделайте двойной щелчок"));
    hints->addControl(refreshButton, QStringLiteral("Обновление информации об экзамене"));
}

void LobbyWindow::addServerLink()
{
    contactTimer = new QTimer(this);
    contactTimer->setObjectName(QStringLiteral("contactTimer"));
    connect(contactTimer, &QTimer::timeout, this, &LobbyWindow::contactServer);

    tcpClient = new TerminalClient(this);
    connect(tcpClient, &TerminalClient::connected, this, &LobbyWindow::takeConnection);
    connect(tcpClient, &TerminalClient::closed, this, &LobbyWindow::endOnConnectionClosed);
    connect(tcpClient, &TerminalClient::nonnet, this, &LobbyWindow::retryLater);
    connect(tcpClient, &TerminalClient::informReceived, this, &LobbyWindow::takeExamList);
    connect(tcpClient, &TerminalClient::filesReceived, this, &LobbyWindow::openDownloadedTest);
    connect(tcpClient, &TerminalClient::garbled, this, &LobbyWindow::dropGarbledReply);
    connect(tcpClient, &TerminalClient::stalled, this, &LobbyWindow::reconnectLater);
}

TestWindow *LobbyWindow::testWindow() const
{
    return m_testWindow;
}

void LobbyWindow::formActivate()
{
    showExamList();
}

void LobbyWindow::contactServer()
{
    if (!m_connected) {
        const QString host = m_context.serverAddress.trimmed();
        // The attempt of the previous tick has not come up in its half second,
        // or there is no address to try.
        if (m_connecting && m_unconfirmedResult && !host.isEmpty()) {
            // A test's result is waiting: the server is tried until it is
            // back, however long the network takes.
            tcpClient->abandon();
            m_connecting = false;
            hintLabel->setText(QStringLiteral("Сервер не отвечает. Повторю соединение позже..."));
            contactTimer->start(kNoSessionRetryMs);
            return;
        }
        if (m_connecting || host.isEmpty()) {
            contactTimer->stop();
            msgBox(QStringLiteral("Сервер Сантора не запущен"), Msg::Critical, kConnectionError);
            m_context.endProgram(1);
            return;
        }
        hintLabel->setText(QStringLiteral("Соединяюсь с сервером..."));
        m_connecting = true;
        tcpClient->connectToServer(host, WorkFolder::examPort());
        contactTimer->start(kContactMs);
        return;
    }
    if (!m_hasExamList) {
        tcpClient->requestInform();
        contactTimer->stop();
    }
}

void LobbyWindow::retryLater()
{
    confirmResult();
    hintLabel->setText(QStringLiteral("Сервер не настроен. Повторю соединение позже..."));
    downloadProgressBar->setValue(0);
    // The answer to "Files": the session was closed or the list is out of
    // date. The list is dropped and asked for again.
    if (m_hasExamList)
        dropExamList();
    contactTimer->start(kNoSessionRetryMs);
}

void LobbyWindow::reconnectLater()
{
    // The client has dropped the connection: the next tick connects afresh
    // and asks for the list again, whatever was awaited (a download included).
    m_connected = false;
    m_connecting = false;
    dropExamList();
    hintLabel->setText(QStringLiteral("Сервер не отвечает. Повторю соединение позже..."));
    contactTimer->start(kNoSessionRetryMs);
}

void LobbyWindow::takeExamList(const QByteArray &reply)
{
    confirmResult();
    contactTimer->stop();
    binfile::writeAfresh(WorkFolder::path(QStringLiteral("infot.tst")), QByteArrayView(reply).sliced(7));

    QString why;
    const auto list = ExamList::fromReply(reply, &why);
    if (!list) {
        m_examList = ExamList();
        msgBox(QStringLiteral("Сервер прислал неверный список экзаменов (") + why
                   + QStringLiteral(").\r\nСообщите преподавателю и нажмите «Обновить»."),
               Msg::Critical, QStringLiteral("Ошибка"));
        return;
    }
    m_examList = *list;
    m_hasExamList = true;
    examGrid->setEnabled(true);
    studentGrid->setEnabled(true);
    hintLabel->clear();
    showExamList();
}

void LobbyWindow::showExamList()
{
    examGrid->setColumnLayout({{QStringLiteral("Группа"), 1800, FlexGrid::LeftCenter},
                               {QStringLiteral("Экзамен"), 4800, FlexGrid::LeftCenter}});
    for (int e = 0; e < m_examList.exams.size() && e < 5; ++e) {
        examGrid->setTextMatrix(e + 1, 0, m_examList.exams[e].slot.groupName);
        examGrid->setTextMatrix(e + 1, 1, m_examList.exams[e].slot.examName);
    }
    studentGrid->setColumnLayout({{QStringLiteral("Фамилия И.О."), 2100, FlexGrid::LeftCenter},
                                  {QStringLiteral("№ зачетки"), 1500, FlexGrid::LeftCenter}});
}

void LobbyWindow::clearExamRecords()
{
    m_examList.blankRecords();
}

void LobbyWindow::chooseExam()
{
    const int row = examGrid->rowSel();
    if (row < 1 || row > m_examList.exams.size())
        return;
    m_chosenExam = row - 1;
    const QVector<StudentEntry> &students = m_examList.exams[m_chosenExam].students;
    studentGrid->setRows(static_cast<int>(students.size()) + 1);
    for (int j = 0; j < students.size(); ++j) {
        studentGrid->setTextMatrix(j + 1, 0, students[j].studentName);
        studentGrid->setTextMatrix(j + 1, 1, students[j].recordBookNo);
    }
}

void LobbyWindow::requestTest()
{
    if (examGrid->rows() <= 1 || studentGrid->rows() <= 1 || !m_hasExamList
        || m_chosenExam >= m_examList.exams.size())
        return;
    const int row = studentGrid->rowSel();
    const InformReply::Exam &chosen = m_examList.exams[m_chosenExam];
    if (row < 1 || row > chosen.students.size())
        return;
    studentGrid->setEnabled(false);
    examGrid->setEnabled(false);
    // The list stays as it is until the download has come or been dropped.
    refreshButton->setEnabled(false);
    m_drawnTest = TestSession::draw(chosen.slot, m_examList.gradeScale, chosen.students[row - 1].studentId);

    downloadProgressBar->setRange(0, 2 * m_drawnTest->questionCount() + 1);
    downloadProgressBar->setValue(1);
    tcpClient->requestFiles(m_drawnTest->request(), m_drawnTest->expectedReplyBytes());
}

std::optional<QString> LobbyWindow::writeQuestionDocuments(const QByteArray &reply)
{
    qint64 pos = 2;
    for (int i = 1; i <= m_drawnTest->questionCount(); ++i) {
        const int n = m_drawnTest->questions[i];
        const qint32 size = m_drawnTest->exam.fileSizes[n];
        const QString document = questionDocument(n);
        if (!binfile::writeAfresh(document, QByteArrayView(reply).sliced(pos, size)))
            return document;
        pos += size;
        downloadProgressBar->setValue(downloadProgressBar->value() + 1);
    }
    return std::nullopt;
}

void LobbyWindow::openDownloadedTest(const QByteArray &reply)
{
    if (!m_drawnTest)
        return;
    if (reply.at(0) == '0') {
        m_drawnTest.reset();
        QFile::remove(WorkFolder::path(QStringLiteral("Temp/ob.tmp")));
        reopenChoice();
        boxWithTimerHeld(contactTimer, QStringLiteral("Вы уже сдавали этот экзамен сегодня!"), Msg::Exclamation,
                         QString());
        return;
    }
    downloadProgressBar->setValue(m_drawnTest->questionCount());
    if (const auto unwritten = writeQuestionDocuments(reply)) {
        m_drawnTest.reset();
        reopenChoice();
        boxWithTimerHeld(contactTimer,
                         QStringLiteral("Не удается записать файлы с вопросами в папку Temp.\r\n") + *unwritten,
                         Msg::Critical, QStringLiteral("Ошибка"));
        return;
    }

    // The questions become pages once, now, so that moving between them
    // during the test takes no time; the lobby keeps running meanwhile.
    hintLabel->setText(QStringLiteral("Подготовка вопросов..."));
    QStringList documents;
    for (int i = 1; i <= m_drawnTest->questionCount(); ++i)
        documents << questionDocument(m_drawnTest->questions[i]);
    const int written = downloadProgressBar->value();
    downloadProgressBar->setMaximum(written + static_cast<int>(documents.size()));
    m_preparedTest = std::move(m_drawnTest);
    m_drawnTest.reset();
    m_pagePreparation = new PagePreparation(documents, PagePreparation::DefaultTestLimitMs,
                                            PagePreparation::DefaultDocumentLimitMs, this);
    connect(m_pagePreparation, &PagePreparation::documentDone, this,
            [this, written](int done) { downloadProgressBar->setValue(written + done); });
    connect(m_pagePreparation, &PagePreparation::finished, this, &LobbyWindow::openPreparedTest);
    m_pagePreparation->start();
}

void LobbyWindow::openPreparedTest()
{
    if (!m_pagePreparation || !m_preparedTest)
        return;
    m_pagePreparation->deleteLater();
    m_pagePreparation = nullptr;
    downloadProgressBar->setValue(downloadProgressBar->maximum());
    hintLabel->clear();

    TestSession test = std::move(*m_preparedTest);
    m_preparedTest.reset();
    beginTest(std::move(test));
}

TestWindow *LobbyWindow::beginTest(TestSession session)
{
    hide();
    m_testWindow = new TestWindow(std::move(session), this);
    m_testWindow->showModeless();
    return m_testWindow;
}

void LobbyWindow::takeConnection()
{
    m_connected = true;
    m_connecting = false;
    if (m_unconfirmedResult) {
        tcpClient->sendResult(*m_unconfirmedResult);
        hintLabel->clear();
    }
}

void LobbyWindow::sendResult(const TestResult &result)
{
    m_unconfirmedResult = result;
    if (m_connected && tcpClient->isConnected())
        tcpClient->sendResult(result);
}

void LobbyWindow::confirmResult()
{
    m_unconfirmedResult.reset();
}

StudentHelpWindow *LobbyWindow::showHelp()
{
    if (!m_helpWindow)
        m_helpWindow = new StudentHelpWindow(this);
    m_helpWindow->showModeless();
    return m_helpWindow;
}

void LobbyWindow::returnFromTest()
{
    showModeless();
    reopenChoice();
    forgetExamList();
    clearExamRecords();
    showExamList();
    studentGrid->setRows(1);
    contactTimer->start(kContactMs);
}

void LobbyWindow::reopenChoice()
{
    examGrid->setEnabled(true);
    studentGrid->setEnabled(true);
    refreshButton->setEnabled(true);
    downloadProgressBar->setValue(0);
}

void LobbyWindow::dropExamList()
{
    clearGrids();
    forgetExamList();
    reopenChoice();
}

void LobbyWindow::forgetExamList()
{
    m_hasExamList = false;
    m_drawnTest.reset();
}

void LobbyWindow::clearGrids()
{
    for (int e = 1; e <= m_examList.exams.size() && e <= 5; ++e) {
        examGrid->setTextMatrix(e, 0, QString());
        examGrid->setTextMatrix(e, 1, QString());
    }
    studentGrid->setRows(1);
}

void LobbyWindow::refreshExamList()
{
    clearGrids();
    removeIfThere(QStringLiteral("infot.tst"));
    removeIfThere(QStringLiteral("spist.tst"));
    removeIfThere(QStringLiteral("tstt.rez"));
    // A reply still arriving is read to its end and dropped.
    tcpClient->discardPending();
    forgetExamList();
    reopenChoice();
    contactTimer->start(kContactMs);
    clearExamRecords();
}

void LobbyWindow::endOnConnectionClosed()
{
    m_connected = false;
    m_connecting = false;
    // A test under way goes on to its end, and a result the server may not
    // have read is sent again: the lobby connects again after the test.
    if (m_testWindow)
        return;
    if (m_unconfirmedResult) {
        reconnectLater();
        return;
    }
    contactTimer->stop();
    msgBox(QStringLiteral("Соединение было закрыто сервером"), Msg::Critical, kConnectionError);
    m_context.endProgram(1);
}

void LobbyWindow::dropGarbledReply()
{
    confirmResult();
    dropExamList();
    boxWithTimerHeld(contactTimer, QStringLiteral("Сервер прислал неверные данные.\r\nНажмите «Обновить»."),
                     Msg::Critical, kConnectionError);
}

bool LobbyWindow::queryUnload()
{
    contactTimer->stop();
    tcpClient->close();
    // Questions still being turned into pages are given up now, before
    // their documents go: deleting the preparation kills its office and
    // drops its end, so no test opens after the lobby has closed.
    delete m_pagePreparation;
    m_pagePreparation = nullptr;
    m_preparedTest.reset();
    QuestionPages::removeAll();
    m_context.endProgram(0);
    return true;
}
