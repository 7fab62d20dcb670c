#pragma once
#include <QColor>
#include <QImage>
#include <QWidget>

class QLabel;

// The 16 standard colours by their codes (0 black .. 15 bright white).
QColor standardColor(int code);

// A progress bar drawn by hand: a framed track on a background, a bar that
// grows over it, and the percentage in a small label centred over both, in
// one text colour below 50 % and another from 50 % on. The drawing is kept
// between paints; a lower percentage is drawn over a longer bar and does not
// shrink it: only start() clears the bar.
//
// With m = height / 5, the track fills (m - 1, m - 1) .. (width - m,
// height - m) and the bar (m - 2, m - 1) .. (percent × unit + m, height - m),
// corners included, where unit = (width - 2m) / 100.
class PercentBar : public QWidget
{
    Q_OBJECT
public:
    explicit PercentBar(QWidget *parent = nullptr);

    // The empty track in its colour on the background, the label emptied and
    // centred; the bar's colour and the two text colours (standard colour
    // codes) are kept for view().
    void start(const QColor &track, const QColor &bar, const QColor &background, int lowTextColor,
               int highTextColor);
    // Shows percent (0 to 100); any other value changes nothing.
    void view(int percent);

    // The drawing as it stands, without the label.
    const QImage &picture() const { return m_picture; }

    QLabel *percentLabel;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // A filled rectangle between two corners, both included, as the
    // picture's coordinates round them.
    void fill(double left, double top, double right, double bottom, const QColor &color);

    QImage m_picture;
    QColor m_bar;
    int m_lowTextColor = 0;
    int m_highTextColor = 15;
};
