/*
 * Creates an arrow label in the list's parent widget and keeps it at a fixed left, moving only its
 * top. Click, row change and a find call mark(), and scrolling calls hide(). Every move goes
 * through place(), which records the top and raises the label above the list.
 */
#include "server/ui/rowmarker.h"

#include "server/ui/controls.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/windowbase.h"

#include <QLabel>

namespace {

constexpr int ArrowSize = 255;

} // namespace

RowMarker::RowMarker(FlexGrid *list, ClickMark click, const QString &labelName, int left)
    : QObject(list)
    , m_list(list)
    , m_label(makeLabel(list->parentWidget(), labelName, QString(QChar(0x2794)), left, HiddenTop, ArrowSize,
                        ArrowSize))
    , m_clickMarks(click)
    , m_left(left)
{
    m_label->setAccessibleName(QStringLiteral("Текущая строка"));
    m_label->setAlignment(Qt::AlignCenter);
    QFont f = m_label->font();
    f.setPointSizeF(9.75);
    m_label->setFont(f);
    place(HiddenTop);

    connect(list, &FlexGrid::click, this, [this] {
        // With WhenRows, a click on a list with only its header (rows() < 2) leaves the arrow
        // where it was.
        if (m_clickMarks == Always || m_list->rows() >= 2)
            mark();
    });
    connect(list, &FlexGrid::rowColChange, this, &RowMarker::mark);
    connect(list, &FlexGrid::scroll, this, &RowMarker::hide);
}

void RowMarker::mark()
{
    // A list at 1200 units whose current cell top is 500 puts the arrow at 1710.
    place(layoutUnits(m_list->y()) + m_list->cellTop() + 10);
}

void RowMarker::hide()
{
    place(HiddenTop);
}

void RowMarker::place(int top)
{
    m_top = top;
    WindowBase::place(m_label, m_left, top, ArrowSize, ArrowSize);
    m_label->raise();
}
