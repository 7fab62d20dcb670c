#include "server/ui/rowmarker.h"

#include "platform/gui/flexgrid.h"
#include "platform/gui/vbform.h"

#include <QLabel>

RowMarker::RowMarker(FlexGrid *list, ClickMark click, const QString &name, int leftTwips)
    : QObject(list)
    , m_list(list)
    , m_label(new QLabel(QString(QChar(0x2794)), list->parentWidget()))
    , m_click(click)
    , m_left(leftTwips)
{
    m_label->setObjectName(name);
    m_label->setAccessibleName(QStringLiteral("Текущая строка"));
    m_label->setAlignment(Qt::AlignCenter);
    QFont f = m_label->font();
    f.setPointSizeF(9.75);
    m_label->setFont(f);
    place(HiddenTop);

    connect(list, &FlexGrid::click, this, [this] {
        if (m_click == Always || m_list->rows() >= 2)
            mark();
    });
    connect(list, &FlexGrid::rowColChange, this, &RowMarker::mark);
    connect(list, &FlexGrid::scroll, this, &RowMarker::hide);
}

void RowMarker::mark()
{
    place(twips(m_list->y()) + m_list->cellTopTwips() + 10);
}

void RowMarker::hide()
{
    place(HiddenTop);
}

void RowMarker::place(int topTwips)
{
    m_top = topTwips;
    VbForm::placeTwips(m_label, m_left, topTwips, 255, 255);
    m_label->raise();
}
