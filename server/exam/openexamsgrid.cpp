/*
 * Draws the session's five slots as two grids side by side: the group grid at a fixed width and
 * the exam grid filling the rest, with a small overlap. The Use given at construction decides
 * focus, selection and scroll bars once. It also decides the column widths each time showExams
 * redraws. pickedSlot maps the exam grid's current row back to a slot index.
 */
#include "server/exam/openexamsgrid.h"

#include "server/core/examsession.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/windowbase.h"

namespace {

// The group grid's width; the exam grid starts one pixel inside its border.
constexpr int kGroupGridWidth = 1695;
// 15 units less than kGroupGridWidth, which gives the overlap.
constexpr int kExamGridLeft = 1680;

} // namespace

OpenExamsGrid::OpenExamsGrid(Use use, QWidget *parent)
    : QWidget(parent)
    , groupGrid(new FlexGrid(this))
    , examGrid(new FlexGrid(this))
    , m_use(use)
{
    setObjectName(QStringLiteral("openExamsGrid"));
    groupGrid->setObjectName(QStringLiteral("groupGrid"));
    groupGrid->setAccessibleName(QStringLiteral("Группа"));
    examGrid->setObjectName(QStringLiteral("examGrid"));
    examGrid->setAccessibleName(QStringLiteral("Экзамен"));
    groupGrid->setCols(1);
    examGrid->setCols(4);
    // Six rows always: the header and the five slots, all in view.
    for (FlexGrid *g : {groupGrid, examGrid}) {
        // Header row 0 plus SlotCount rows; resizeEvent fits them to the height, so no vertical
        // scroll bar is needed.
        g->setRows(ExamSession::SlotCount + 1);
        g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // The group grid never takes focus or a selection, so a pick can only happen in the exam grid.
    groupGrid->setFocusPolicy(Qt::NoFocus);
    groupGrid->setSelectionMode(QAbstractItemView::NoSelection);
    // In Overview neither grid can be focused or selected, and horizontal scrolling is turned off
    // as well.
    if (use == Overview) {
        examGrid->setFocusPolicy(Qt::NoFocus);
        examGrid->setSelectionMode(QAbstractItemView::NoSelection);
        for (FlexGrid *g : {groupGrid, examGrid})
            g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

void OpenExamsGrid::resizeEvent(QResizeEvent *)
{
    // Both grids get the full height, and their rows are then fitted to it.
    groupGrid->setGeometry(0, 0, px(kGroupGridWidth), height());
    examGrid->setGeometry(px(kExamGridLeft), 0, width() - px(kExamGridLeft), height());
    groupGrid->fitRowsToHeight();
    examGrid->fitRowsToHeight();
}

void OpenExamsGrid::showExams(const ExamSession &exams)
{
    const int left = FlexGrid::LeftCenter;
    const bool overview = m_use == Overview;
    // The layout is set again on every call; in Overview the discipline column has width 0 and the
    // exam column takes its room.
    examGrid->setColumnLayout({{QStringLiteral("Экзамен"), overview ? 5400 : 4080, left},
                               {QStringLiteral("Дисциплина"), overview ? 0 : 4080, left},
                               {QStringLiteral("К-во вопр."), 1000, left},
                               {QStringLiteral("Время"), 800, left}});
    groupGrid->setColumnLayout({{QStringLiteral("Группа"), 1680, left}});
    // A count of 0 shows as an empty cell rather than as "0".
    auto number = [](qint16 v) { return v == 0 ? QString() : QString::number(v); };
    for (int n = 0; n < ExamSession::SlotCount; ++n) {
        const ExamSlot &s = exams.slot(n);
        const bool open = s.isOpen();
        // Free slots are written as empty strings, so a slot freed since the last call is blanked
        // rather than keeping its old text.
        groupGrid->setTextMatrix(n + 1, 0, open ? s.groupName : QString());
        examGrid->setTextMatrix(n + 1, 0, open ? s.examName : QString());
        examGrid->setTextMatrix(n + 1, 1, open ? s.disciplineName : QString());
        examGrid->setTextMatrix(n + 1, 2, open ? number(s.questionCount) : QString());
        examGrid->setTextMatrix(n + 1, 3, open ? number(s.testMinutes) : QString());
    }
}

int OpenExamsGrid::pickedSlot() const
{
    const int row = examGrid->row();
    // For example, row 3 is slot 2; the header row 0 and any row past SlotCount give -1.
    return row >= 1 && row <= ExamSession::SlotCount ? row - 1 : -1;
}
