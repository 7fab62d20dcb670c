/*
 * Splash window of the server program. It paints the title and closes after three seconds, or at
 * the first key press or mouse release, then signals that the password prompt is wanted. If the
 * prompt has already been shown when the timer fires, the splash only closes and sends no second
 * request.
 */
#include "Server/exam/form9.h"

#include "Server/exam/module1.h"
#include "platform/gui/splash.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>

Form9::Form9(Module1 &module, QWidget *parent)
    : VbForm(parent)
    , m(module)
{
    setObjectName(QStringLiteral("Form9"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setFocusPolicy(Qt::StrongFocus);
    setClientSizeTwips(4500, 2160);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAttribute(Qt::WA_TranslucentBackground);
    placeTwips(Label1, 120, 1680, 4260, 360);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(3000);
    connect(Timer1, &QTimer::timeout, this, &Form9::Timer1_Timer);
    Timer1->start();
}

void Form9::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintSplash(p, rect(), QStringLiteral("Сервер Сантора"), QStringLiteral("Экзамены и тестирование в компьютерном классе"));
}

void Form9::Timer1_Timer()
{
    Timer1->stop();
    Timer1->setInterval(0);
    if (!m.passwordFormShown) {
        leave();
    } else {
        close();
    }
}

// Every way out of the splash goes through here, so the timer is stopped and cannot fire again
// after a key or click has already left.
void Form9::leave()
{
    Timer1->stop();
    hide();
    close();
    // Emitted last, so the prompt opens after the splash is already hidden.
    Q_EMIT passwordPromptWanted();
}

void Form9::keyPressEvent(QKeyEvent *)
{
    leave();
}

void Form9::mouseReleaseEvent(QMouseEvent *)
{
    leave();
}
