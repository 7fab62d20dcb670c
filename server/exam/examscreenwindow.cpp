#include "server/exam/examscreenwindow.h"

#include "server/ui/helpbutton.h"
#include "server/core/servercontext.h"
#include "platform/core/recordset.h"
#include "platform/core/vb.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/messageservice.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

ExamScreenWindow::ExamScreenWindow(ServerContext &module, QWidget *parent)
    : VbForm(parent)
    , m(module)
{
    setObjectName(QStringLiteral("ExamScreenWindow"));
    setWindowTitle(QStringLiteral("Экран экзамена"));
    setClientSizeTwips(11820, 6420);

    Label1 = new QLabel(QStringLiteral("Студенты, выполнившие тестирование:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    placeTwips(Label1, 120, 120, 6000, 255);

    DataTemp = new RecordSet(m.db, this);
    spisgr = new FlexGrid(this);
    spisgr->setObjectName(QStringLiteral("spisgr"));
    spisgr->setAccessibleName(Label1->text());
    placeTwips(spisgr, 120, 420, 11580, 5340);
    spisgr->bind(DataTemp);
    spisgr->setCols(10);
    spisgr->setRows(1);

    Command1 = new QPushButton(QStringLiteral("Обновить"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    placeTwips(Command1, 8520, 5880, 1500, 375);
    Command2 = new QPushButton(QStringLiteral("Справка"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    placeTwips(Command2, 10200, 5880, 1500, 375);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(30000);
    Timer1->start();

    connect(Command1, &QPushButton::clicked, this, &ExamScreenWindow::refresh);
    connect(Timer1, &QTimer::timeout, this, &ExamScreenWindow::refresh);
    helpTopic(Command2, QStringLiteral("testirovanie_serv.html"));
    setupResultsGrid();
}

void ExamScreenWindow::formActivate()
{
    refresh();
}

void ExamScreenWindow::refresh()
{
    queryTodayResults();
    setupResultsGrid();
}

bool ExamScreenWindow::queryTodayResults()
{
    if (m.exams.openCount() == 0)
        return true;
    QStringList slotConditions;
    QVariantList binds{vb::isoDate(m.startDate)};
    for (int i = 0; i < 5; ++i) {
        const ExamSlot &s = m.exams.slot(i);
        if (!s.isOpen())
            continue;
        slotConditions << QStringLiteral("(ocenki.ekzamen=? and groups.gruppa=?)");
        binds << s.examId << s.groupName.trimmed();
    }
    if (slotConditions.isEmpty())
        return true;
    DataTemp->setRecordSource(
        {QStringLiteral("SELECT ocenki.id, students.fio, students.shifr, groups.gruppa, ekzameny.ekzamen, "
                        "ocenki.ocenka, ocenki.kolpravotv, ocenki.procpravotv, ocenki.datetest, ocenki.timetest "
                        "FROM (groups INNER JOIN students ON groups.id=students.gruppa) "
                        "INNER JOIN (ekzameny INNER JOIN ocenki ON ekzameny.id=ocenki.ekzamen) "
                        "ON students.id=ocenki.student "
                        "where ocenki.tipoc=2 and ocenki.datetest=? and (")
             + slotConditions.join(QStringLiteral(" or ")) + QStringLiteral(")"),
         binds});
    if (DataTemp->refresh())
        return true;
    // The timer would stack a box every 30 seconds while this one waits.
    const bool ticking = Timer1->isActive();
    Timer1->stop();
    msgBox(QStringLiteral("Ошибка запроса"), Msg::Critical, QStringLiteral("Ошибка"));
    if (ticking)
        Timer1->start();
    return false;
}

void ExamScreenWindow::setupResultsGrid()
{
    const int left = FlexGrid::LeftCenter, centre = FlexGrid::CenterTop;
    spisgr->setColumnLayout({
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
}
