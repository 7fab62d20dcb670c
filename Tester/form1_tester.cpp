/*
 * Splash window of the classroom program. It paints the title and, after three seconds or at the
 * first key press or mouse release, hides, closes and signals that the lobby is wanted. If the
 * lobby has already been shown when the timer fires, it only closes.
 */
#include "Tester/form1_tester.h"

#include "Tester/testermodule.h"
#include "platform/gui/splash.h"

#include <QPainter>
#include <QTimer>

Form1::Form1(TesterModule &module, QWidget *parent)
    : VbForm(parent)
    , m(module)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setFocusPolicy(Qt::StrongFocus);
    setClientSizeTwips(4500, 2160);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(3000);
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        if (!m.lobbyFormShown)
            leave();
        else
            close();
    });
    Timer1->start();
}

void Form1::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintSplash(p, rect(), QStringLiteral("Тестирование"), QStringLiteral("Подготовка к экзамену"));
}

void Form1::leave()
{
    Timer1->stop();
    hide();
    close();
    Q_EMIT lobbyWanted();
}

void Form1::keyPressEvent(QKeyEvent *)
{
    leave();
}

void Form1::mouseReleaseEvent(QMouseEvent *)
{
    leave();
}
