#pragma once
#include "platform/gui/windowbase.h"

class QTimer;

// A program's start-up picture: a dark blue field, a stylised answer sheet,
// the program's title and a line under it. It stays 3 seconds, or until a
// key or a click, then goes and says so; the program shows its next window.
class SplashWindow : public WindowBase
{
    Q_OBJECT
public:
    SplashWindow(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    QTimer *closeTimer;

Q_SIGNALS:
    // The splash has gone (once, whatever ended it).
    void gone();

protected:
    void paintEvent(QPaintEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void leave();

    QString m_title;
    QString m_subtitle;
    bool m_gone = false;
};
