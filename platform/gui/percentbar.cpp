/*
 * Draws a progress bar into an image kept between paints, which paintEvent copies onto the widget.
 * start() sizes the image to the widget and draws the background and the empty track. view()
 * paints the bar for a percentage over the existing drawing and sets the label's text and colour.
 * Until start() runs the image is null, so view() does nothing and nothing is painted.
 */
#include "platform/gui/percentbar.h"

#include <QLabel>
#include <QPainter>

QColor standardColor(int code)
{
    static const QRgb colors[16] = {
        qRgb(0, 0, 0),     qRgb(0, 0, 128),     qRgb(0, 128, 0),   qRgb(0, 128, 128),
        qRgb(128, 0, 0),   qRgb(128, 0, 128),   qRgb(128, 128, 0), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(0, 0, 255),   qRgb(0, 255, 0),   qRgb(0, 255, 255),
        qRgb(255, 0, 0),   qRgb(255, 0, 255),   qRgb(255, 255, 0), qRgb(255, 255, 255),
    };
    // Codes outside 0..15 are clamped, so -3 gives black and 20 gives white.
    return QColor(colors[qBound(0, code, 15)]);
}

PercentBar::PercentBar(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Ход выполнения"));
    percentLabel = new QLabel(this);
    percentLabel->setObjectName(QStringLiteral("percentLabel"));
    percentLabel->setAlignment(Qt::AlignCenter);
    percentLabel->setAutoFillBackground(false);
    percentLabel->setAttribute(Qt::WA_TranslucentBackground);
    QFont small = percentLabel->font();
    small.setPixelSize(10);
    percentLabel->setFont(small);
}

void PercentBar::fill(double left, double top, double right, double bottom, const QColor &color)
{
    QPainter p(&m_picture);
    // A QRect built from two points includes both corners. Left 10.4 and right 20.6 round to x
    // 10..21, which is 12 pixels wide.
    p.fillRect(QRect(QPoint(qRound(left), qRound(top)), QPoint(qRound(right), qRound(bottom))), color);
}

void PercentBar::start(const QColor &track, const QColor &bar, const QColor &background, int lowTextColor,
                       int highTextColor)
{
    m_lowTextColor = lowTextColor;
    m_highTextColor = highTextColor;
    m_bar = bar;

    percentLabel->resize(26, 13);
    // The label is centred using the widget's size at this moment and is not moved again until the
    // next start().
    percentLabel->move(width() / 2 - percentLabel->width() / 2, height() / 2 - percentLabel->height() / 2);
    percentLabel->clear();

    // The image takes the widget's current size; resizing the widget later leaves it as it is
    // until start() is called again.
    m_picture = QImage(size(), QImage::Format_RGB32);
    m_picture.fill(background);
    const double m = height() / 5.0;
    // For a widget 200 wide and 20 high, m is 4 and the track fills (3, 3) .. (196, 16).
    fill(m - 1, m - 1, width() - m, height() - m, track);
    update();
}

void PercentBar::view(int percent)
{
    if (percent > 100 || percent < 0 || m_picture.isNull())
        return;
    percentLabel->setText(QString::number(percent) + QLatin1Char('%'));
    setAccessibleDescription(percentLabel->text());
    const double m = height() / 5.0;
    const double unit = (width() - 2 * m) / 100.0;
    // Same widget: unit is 1.92, so 50 % fills (2, 3) .. (100, 16).
    fill(m - 2, m - 1, percent * unit + m, height() - m, m_bar);
    QPalette text = percentLabel->palette();
    // The text colour switches at 50: percentages from 50 up use the high colour, lower ones the
    // low colour.
    text.setColor(QPalette::WindowText, standardColor(percent >= 50 ? m_highTextColor : m_lowTextColor));
    percentLabel->setPalette(text);
    update();
}

void PercentBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_picture.isNull())
        p.drawImage(0, 0, m_picture);
}
