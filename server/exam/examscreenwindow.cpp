/*
 * Shows, in one grid bound to a record set, today's test results of the groups whose exams are
 * open. The results are reloaded when the window is activated, when the refresh button is clicked
 * and on each timer tick. refreshResults builds its query from the open slots of the shared
 * ServerContext and the context's start date. With no slot open it leaves the grid as it was, and
 * when a query fails it pauses the timer around the error box.
 */
#include "server/exam/examscreenwindow.h"

#include "server/core/gradelists.h"
#include "server/core/servercontext.h"
#include "server/ui/helpbutton.h"
#include "platform/core/recordset.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/messageservice.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

ExamScreenWindow::ExamScreenWindow(ServerContext &context, QWidget *parent)
    : WindowBase(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("ExamScreenWindow"));
    setWindowTitle(QStringLiteral("Экран экзамена"));
    setClientSize(11820, 6420);

    resultsLabel = new QLabel(QStringLiteral("Студенты, выполнившие тестирование:"), this);
    resultsLabel->setObjectName(QStringLiteral("resultsLabel"));
    place(resultsLabel, 120, 120, 6000, 255);

    // Only the headers until an open exam has a result.
    m_results = new RecordSet(m_context.db, this);
    resultList = new FlexGrid(this);
    resultList->setObjectName(QStringLiteral("resultList"));
    resultList->setAccessibleName(resultsLabel->text());
    place(resultList, 120, 420, 11580, 5340);
    resultList->bind(m_results);
    // Ten columns match the ten entries of the layout below; the id column is given width 0.
    resultList->setCols(10);
    resultList->setRows(1);
    const int left = FlexGrid::LeftCenter, centre = FlexGrid::CenterTop;
    resultList->setColumnLayout({
        {QStringLiteral("id"), 0, left},
        {QStringLiteral("Фамилия И.О."), 1400, left},
        {QStringLiteral("№ зачетки"), 950, left},
        {QStringLiteral("Группа"), 1300, left},
        {QStringLiteral("Экзамен"), 2930, left},
        {QStringLiteral("Оценка"), 700, centre},
        {QStringLiteral("Кол.пр.отв."), 950, centre},
        {QStringLiteral("% прав.отв."), 900, centre},
        {QStringLiteral("Дата сдачи"), 1000, left},
        {QStringLiteral("Время сдачи"), 1100, left},
    });

    refreshButton = new QPushButton(QStringLiteral("Обновить"), this);
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    place(refreshButton, 8520, 5880, 1500, 375);
    helpButton = new QPushButton(QStringLiteral("Справка"), this);
    helpButton->setObjectName(QStringLiteral("helpButton"));
    place(helpButton, 10200, 5880, 1500, 375);

    refreshTimer = new QTimer(this);
    refreshTimer->setObjectName(QStringLiteral("refreshTimer"));
    // 30000 ms is the 30-second refresh of the class comment; the timer starts at once, so it
    // ticks even before the first activation.
    refreshTimer->setInterval(30000);
    refreshTimer->start();

    connect(refreshButton, &QPushButton::clicked, this, &ExamScreenWindow::refreshResults);
    connect(refreshTimer, &QTimer::timeout, this, &ExamScreenWindow::refreshResults);
    helpTopic(helpButton, QStringLiteral("testirovanie_serv.html"));
}

void ExamScreenWindow::onActivated()
{
    // Each activation reloads at once rather than waiting for the next tick.
    refreshResults();
}

bool ExamScreenWindow::refreshResults()
{
    // Today's test results of each open exam's own group.
    QList<GradeLists::OpenExam> open;
    // Slots 0 to SlotCount - 1 are checked; only open ones, with their group name trimmed, go into
    // the query.
    for (int n = 0; n < ExamSession::SlotCount; ++n) {
        const ExamSlot &s = m_context.exams.slot(n);
        if (s.isOpen())
            open.append({s.examId, s.groupName.trimmed()});
    }
    // With no open exam the record source is left unchanged, so the grid keeps the rows of the
    // last successful refresh, or only its headers, and this counts as success.
    if (open.isEmpty())
        return true;
    m_results->setRecordSource(GradeLists::daysResults(m_context.startDate, open));
    if (m_results->refresh())
        return true;
    // The timer would stack a box every 30 seconds while this one waits.
    const bool ticking = refreshTimer->isActive();
    // The timer starts again only if it was running, so a manual click while it is stopped does
    // not turn it on; start() begins a fresh 30-second interval.
    refreshTimer->stop();
    msgBox(QStringLiteral("Ошибка запроса"), Msg::Critical, QStringLiteral("Ошибка"));
    if (ticking)
        refreshTimer->start();
    return false;
}
