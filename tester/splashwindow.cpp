/*
 * Shows the start-up splash for three seconds or until a key press or mouse release. The timeout,
 * a key and a click all stop the timer and close the window. leave() also emits lobbyWanted, but
 * the timeout calls it only while the shared context says the lobby form has not been shown; once
 * it has, the timeout just closes the window.
 */
#include "tester/splashwindow.h"

#include "tester/core/testercontext.h"
#include "platform/gui/splash.h"

#include <QPainter>
#include <QTimer>

TesterSplashWindow::TesterSplashWindow(TesterContext &module, QWidget *parent)
    : VbForm(parent)
    , m(module)
{
    setObjectName(QStringLiteral("TesterSplashWindow"));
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

void TesterSplashWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintSplash(p, rect(), QStringLiteral("Тестирование"), QStringLiteral("Подготовка к экзамену"));
}

void TesterSplashWindow::leave()
{
    // Stopping here matters when a key or click comes first: the single-shot timeout is still
    // pending, and would otherwise call leave() again and emit lobbyWanted twice.
    Timer1->stop();
    hide();
    close();
    Q_EMIT lobbyWanted();
}

void TesterSplashWindow::keyPressEvent(QKeyEvent *)
{
    leave();
}

void TesterSplashWindow::mouseReleaseEvent(QMouseEvent *)
{
    leave();
}
