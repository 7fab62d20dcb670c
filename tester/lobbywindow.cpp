/*
 * Builds the lobby's two grids, the refresh button, the progress bar and the hint line, then
 * follows the ClassroomSession through its signals. State changes enable, hide or show the
 * controls. List changes refill the grids. A double-clicked student becomes a test request.
 * m_chosenExam ties the two grids together: a click on an exam row sets it, and it returns to -1
 * whenever the list no longer holds that exam. Closing asks first while a result is still
 * undelivered, then stops the session and ends the program.
 */
#include "tester/lobbywindow.h"

#include "tester/core/testercontext.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/hintline.h"
#include "platform/gui/messageservice.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

LobbyWindow::LobbyWindow(ClassroomSession &session, TesterContext &context, QWidget *parent)
    : WindowBase(parent)
    , m_session(session)
    , m_context(context)
{
    setObjectName(QStringLiteral("LobbyWindow"));
    setWindowTitle(QStringLiteral("Подготовка к тестированию"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    // Every place() rectangle below falls inside this client size.
    setClientSize(7080, 6480);

    addExamGrid();
    addStudentGrid();
    addRefreshButtonAndProgress();
    addHints();
    // The controls exist before followSession() connects the signals to them. The current state
    // and list are then shown at once, without waiting for a first signal.
    followSession();
    showState(m_session.state());
    showExamList();
}

void LobbyWindow::addExamGrid()
{
    chooseExamLabel = new QLabel(QStringLiteral("Выберите группу и экзамен:"), this);
    chooseExamLabel->setObjectName(QStringLiteral("chooseExamLabel"));
    place(chooseExamLabel, 120, 120, 6840, 255);
    examGrid = new FlexGrid(this);
    examGrid->setObjectName(QStringLiteral("examGrid"));
    examGrid->setAccessibleName(chooseExamLabel->text());
    place(examGrid, 120, 360, 6840, 1700);
    // Six rows give a header plus one row for each of at most five exams. With no scroll bar and
    // the rows fitted to the height, all of them show.
    examGrid->setCols(2);
    examGrid->setRows(6);
    examGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    examGrid->fitRowsToHeight();
    // A single click and a double click both choose an exam.
    connect(examGrid, &FlexGrid::click, this, &LobbyWindow::chooseExam);
    connect(examGrid, &FlexGrid::dblClick, this, &LobbyWindow::chooseExam);
}

void LobbyWindow::addStudentGrid()
{
    chooseStudentLabel = new QLabel(QStringLiteral("Выберите Ф.И.О. студента:"), this);
    chooseStudentLabel->setObjectName(QStringLiteral("chooseStudentLabel"));
    place(chooseStudentLabel, 120, 2160, 6840, 255);
    studentGrid = new FlexGrid(this);
    studentGrid->setObjectName(QStringLiteral("studentGrid"));
    studentGrid->setAccessibleName(chooseStudentLabel->text());
    place(studentGrid, 120, 2400, 6840, 2880);
    studentGrid->setCols(2);
    // Only the header row shows until an exam is chosen.
    studentGrid->setRows(1);
    // Only a double click asks for a test; a single click just selects a student.
    connect(studentGrid, &FlexGrid::dblClick, this, &LobbyWindow::requestTest);
}

void LobbyWindow::addRefreshButtonAndProgress()
{
    refreshButton = new QPushButton(QStringLiteral("Обновить"), this);
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    place(refreshButton, 120, 5400, 1500, 375);
    // Refresh goes straight to the session; the lobby learns the outcome through the session's
    // signals.
    connect(refreshButton, &QPushButton::clicked, &m_session, &ClassroomSession::refresh);

    downloadProgressBar = new QProgressBar(this);
    downloadProgressBar->setObjectName(QStringLiteral("downloadProgressBar"));
    downloadProgressBar->setAccessibleName(QStringLiteral("Загрузка вопросов"));
    downloadProgressBar->setTextVisible(false);
    // A range of 0..1 at value 0 shows an empty bar until the session reports progress.
    downloadProgressBar->setRange(0, 1);
    downloadProgressBar->setValue(0);
    place(downloadProgressBar, 1740, 5430, 5220, 315);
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

void LobbyWindow::followSession()
{
    connect(&m_session, &ClassroomSession::stateChanged, this, &LobbyWindow::showState);
    // Status text shares the label with the hints.
    connect(&m_session, &ClassroomSession::statusChanged, hintLabel, &QLabel::setText);
    connect(&m_session, &ClassroomSession::examListChanged, this, &LobbyWindow::showExamList);
    connect(&m_session, &ClassroomSession::progressChanged, this, &LobbyWindow::showProgress);
    connect(&m_session, &ClassroomSession::testRefused, this, [] {
        msgBox(QStringLiteral("Вы уже сдавали этот экзамен сегодня!"), Msg::Exclamation, QString());
    });
    connect(&m_session, &ClassroomSession::problem, this,
            [](const QString &text, const QString &title) { msgBox(text, Msg::Critical, title); });
}

void LobbyWindow::onActivated()
{
    showExamList();
}

void LobbyWindow::showState(ClassroomSession::State state)
{
    using State = ClassroomSession::State;
    // Testing and Sending are the states in which the test window has the student.
    const bool testing = state == State::Testing || state == State::Sending;
    // A list held while the connection is made again stays usable: the
    // student's request goes as soon as the server is back.
    const bool choosing = m_session.hasExamList() && (state == State::Ready || state == State::Connecting
                                                      || state == State::Asking);
    examGrid->setEnabled(choosing);
    studentGrid->setEnabled(choosing);
    // The list stays as it is while a test is downloaded and prepared.
    refreshButton->setEnabled(state == State::Ready || state == State::Connecting || state == State::Asking);
    // The isHidden() check keeps a window that is already on screen from being shown again on
    // every state change.
    if (testing)
        hide();
    else if (isHidden())
        showModeless();
}

void LobbyWindow::showExamList()
{
    const ExamList &list = m_session.examList();
    examGrid->setColumnLayout({{QStringLiteral("Группа"), 1800, FlexGrid::LeftCenter},
                               {QStringLiteral("Экзамен"), 4800, FlexGrid::LeftCenter}});
    // All five rows are written, blank past the list's end, so rows left from a longer list are
    // cleared.
    for (int e = 0; e < 5; ++e) {
        const bool listed = m_session.hasExamList() && e < list.exams.size();
        examGrid->setTextMatrix(e + 1, 0, listed ? list.exams[e].slot.groupName : QString());
        examGrid->setTextMatrix(e + 1, 1, listed ? list.exams[e].slot.examName : QString());
    }
    studentGrid->setColumnLayout({{QStringLiteral("Фамилия И.О."), 2100, FlexGrid::LeftCenter},
                                  {QStringLiteral("№ зачетки"), 1500, FlexGrid::LeftCenter}});
    // listStudents() drops a chosen exam that the new list no longer holds. showState() then
    // re-enables the grids, since hasExamList() may have changed.
    listStudents();
    showState(m_session.state());
}

void LobbyWindow::chooseExam()
{
    const int row = examGrid->rowSel();
    // Row 0 is the header, so row 3 chooses exam index 2. A row past the list, or no list at all,
    // leaves the choice unchanged.
    if (!m_session.hasExamList() || row < 1 || row > m_session.examList().exams.size())
        return;
    m_chosenExam = row - 1;
    listStudents();
}

void LobbyWindow::listStudents()
{
    const ExamList &list = m_session.examList();
    // With no list or an out-of-range choice, the student grid goes back to its header alone.
    if (!m_session.hasExamList() || m_chosenExam < 0 || m_chosenExam >= list.exams.size()) {
        m_chosenExam = -1;
        studentGrid->setRows(1);
        return;
    }
    const QVector<StudentEntry> &students = list.exams[m_chosenExam].students;
    // One row for each student plus the header: 20 students give 21 rows.
    studentGrid->setRows(static_cast<int>(students.size()) + 1);
    for (int j = 0; j < students.size(); ++j) {
        studentGrid->setTextMatrix(j + 1, 0, students[j].studentName);
        studentGrid->setTextMatrix(j + 1, 1, students[j].recordBookNo);
    }
}

void LobbyWindow::requestTest()
{
    // rows() <= 1 means a grid holds only its header.
    if (examGrid->rows() <= 1 || studentGrid->rows() <= 1 || m_chosenExam < 0)
        return;
    // Grid row 1 is student index 0.
    m_session.requestTest(m_chosenExam, studentGrid->rowSel() - 1);
}

void LobbyWindow::showProgress(int value, int maximum)
{
    downloadProgressBar->setRange(0, maximum);
    downloadProgressBar->setValue(value);
}

bool LobbyWindow::mayClose()
{
    // The question says whether the undelivered result survives the close on disk or is lost with
    // the program.
    if (m_session.holdsUndeliveredResult()) {
        const QString kept = m_session.undeliveredResultOnDisk()
                                 ? QStringLiteral("Он сохранен и будет отправлен при следующем запуске программы.")
                                 : QStringLiteral("Его не удалось сохранить: при закрытии программы он будет потерян.");
        // Any answer but Yes keeps the window open.
        if (msgBox(QStringLiteral("Результат теста еще не передан на сервер.\r\n") + kept
                       + QStringLiteral("\r\nЗакрыть программу?"),
                   Msg::YesNo | Msg::Question, QStringLiteral("Подтверждение"))
            != Msg::Yes)
            return false;
    }
    // The session is stopped, and the program then ends with code 0 through the context, whose
    // endProgram a test may replace.
    m_session.stop();
    m_context.endProgram(0);
    return true;
}
