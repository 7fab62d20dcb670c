/*
 * Shows the picture that paintSplash draws, but as a frameless window of its own, and a long title
 * is made smaller until it fits. A single-shot timer started by the constructor, a key press and a
 * mouse release each call leave(). Only the first of these hides and closes the window and emits
 * gone().
 */
#include "platform/gui/splashwindow.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

SplashWindow::SplashWindow(const QString &title, const QString &subtitle, QWidget *parent)
    : WindowBase(parent)
    , m_title(title)
    , m_subtitle(subtitle)
{
    setObjectName(QStringLiteral("SplashWindow"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    // Strong focus lets the window receive the key press that ends it.
    setFocusPolicy(Qt::StrongFocus);
    setClientSize(4500, 2160);

    closeTimer = new QTimer(this);
    closeTimer->setObjectName(QStringLiteral("closeTimer"));
    closeTimer->setSingleShot(true);
    closeTimer->setInterval(3000);
    connect(closeTimer, &QTimer::timeout, this, &SplashWindow::leave);
    closeTimer->start();
}

void SplashWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect area = rect();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(area.topLeft(), area.bottomLeft());
    g.setColorAt(0, QColor(0x1f, 0x3c, 0x88));
    g.setColorAt(1, QColor(0x0b, 0x1a, 0x40));
    p.fillRect(area, g);

    // Five answer boxes, one of them chosen.
    const int cx = area.left() + px(600), cy = area.top() + px(620);
    for (int i = 0; i < 5; ++i) {
        const QRect box(cx, cy + i * px(230), px(170), px(170));
        p.setPen(QPen(QColor(0xd8, 0xe2, 0xf5), 2));
        p.setBrush(i == 2 ? QBrush(QColor(0xf2, 0xb1, 0x34)) : QBrush(Qt::NoBrush));
        p.drawRoundedRect(box, 3, 3);
    }

    QFont big = p.font();
    big.setPointSizeF(18);
    big.setBold(true);
    // The loop below takes half a point at a time and stops at 8 points: an 18-point title that
    // never fits ends at 8 points after 20 steps.
    const QRect titleArea(area.left() + px(1000), area.top() + px(450), px(3400), px(600));
    // A title longer than its place is set smaller rather than cut off.
    while (big.pointSizeF() > 8 && QFontMetrics(big).horizontalAdvance(m_title) > titleArea.width())
        big.setPointSizeF(big.pointSizeF() - 0.5);
    p.setFont(big);
    p.setPen(Qt::white);
    p.drawText(titleArea, Qt::AlignLeft | Qt::AlignVCenter, m_title);
    // This font is copied from the title's bold font, so bold is cleared here.
    QFont small = p.font();
    small.setPointSizeF(10);
    small.setBold(false);
    p.setFont(small);
    p.setPen(QColor(0xd8, 0xe2, 0xf5));
    p.drawText(QRect(area.left() + px(1000), area.top() + px(1050), px(3400), px(500)),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_subtitle);
}

void SplashWindow::leave()
{
    // A key and a click can both come before the window is gone: the next
    // window is asked for once.
    if (m_gone)
        return;
    m_gone = true;
    // Stopping the timer keeps its timeout from arriving after an early key or click.
    closeTimer->stop();
    hide();
    // close() goes through WindowBase's closeEvent, which may hand activation back to the owner
    // window.
    close();
    // The signal is emitted last, after the window is hidden and closed.
    Q_EMIT gone();
}

void SplashWindow::keyPressEvent(QKeyEvent *)
{
    leave();
}

void SplashWindow::mouseReleaseEvent(QMouseEvent *)
{
    leave();
}
