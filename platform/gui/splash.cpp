/*
 * Paints the start-up picture with any painter inside area: a vertical gradient, a column of five
 * boxes with the middle one filled, then a title and a wrapped subtitle. Positions are twips,
 * turned into pixels by px() and offset from area's top left.
 */
#include "platform/gui/splash.h"

#include "platform/gui/vbform.h"

#include <QLinearGradient>
#include <QPainter>

void paintSplash(QPainter &p, const QRect &area, const QString &title, const QString &subtitle)
{
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(area.topLeft(), area.bottomLeft());
    g.setColorAt(0, QColor(0x1f, 0x3c, 0x88));
    g.setColorAt(1, QColor(0x0b, 0x1a, 0x40));
    p.fillRect(area, g);

    // Five answer boxes, one of them chosen.
    const int cx = area.left() + px(600), cy = area.top() + px(620);
    for (int i = 0; i < 5; ++i) {
        // px(230) is (460 + 15) / 30 = 15 and px(170) is (340 + 15) / 30 = 11, so each 11-pixel
        // box sits 15 pixels below the one before it.
        const QRect box(cx, cy + i * px(230), px(170), px(170));
        p.setPen(QPen(QColor(0xd8, 0xe2, 0xf5), 2));
        p.setBrush(i == 2 ? QBrush(QColor(0xf2, 0xb1, 0x34)) : QBrush(Qt::NoBrush));
        p.drawRoundedRect(box, 3, 3);
    }

    QFont big = p.font();
    big.setPointSizeF(18);
    big.setBold(true);
    p.setFont(big);
    p.setPen(Qt::white);
    p.drawText(QRect(area.left() + px(1000), area.top() + px(450), px(3400), px(600)),
               Qt::AlignLeft | Qt::AlignVCenter, title);
    // This font is copied from the bold title font, so bold has to be turned off.
    QFont small = p.font();
    small.setPointSizeF(10);
    small.setBold(false);
    p.setFont(small);
    p.setPen(QColor(0xd8, 0xe2, 0xf5));
    p.drawText(QRect(area.left() + px(1000), area.top() + px(1050), px(3400), px(500)),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, subtitle);
}
