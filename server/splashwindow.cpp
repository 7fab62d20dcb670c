/*
 * Shows a frameless splash drawn by paintSplash until three seconds pass, a key is pressed or a
 * mouse button is released. Leaving by leave() closes the window and emits passwordPromptWanted.
 * When the context marks the password form as shown, the timeout only closes the splash.
 */
#include "server/splashwindow.h"

#include "server/core/servercontext.h"
#include "platform/gui/splash.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>

SplashWindow::SplashWindow(ServerContext &module, QWidget *parent)
    : VbForm(parent)
    , m(module)
{
    setObjectName(QStringLiteral("SplashWindow"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    // Strong focus lets key presses reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setClientSizeTwips(4500, 2160);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // The label is translucent, so the painted splash shows through it.
    Label1->setAttribute(Qt::WA_TranslucentBackground);
    placeTwips(Label1, 120, 1680, 4260, 360);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(3000);
    connect(Timer1, &QTimer::timeout, this, &SplashWindow::Timer1_Timer);
    Timer1->start();
}

void SplashWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintSplash(p, rect(), QStringLiteral("Сервер Сантора"), QStringLiteral("Экзамены и тестирование в компьютерном классе"));
}

void SplashWindow::Timer1_Timer()
{
    Timer1->stop();
    Timer1->setInterval(0);
    if (!m.passwordFormShown) {
        leave();
    } else {
        close();
    }
}

void SplashWindow::leave()
{
    // Stopping the timer keeps a later timeout from leaving a second time after a key or a click.
    Timer1->stop();
    hide();
    close();
    Q_EMIT passwordPromptWanted();
}

void SplashWindow::keyPressEvent(QKeyEvent *)
{
    leave();
}

void SplashWindow::mouseReleaseEvent(QMouseEvent *)
{
    leave();
}
