/*
 * Stops a timer while a message box is open, then restarts it only if it was running before.
 */
#include "platform/gui/timerheldbox.h"

#include "platform/gui/messageservice.h"

#include <QTimer>

int boxWithTimerHeld(QTimer *timer, const QString &text, Msg::Style style, const QString &title,
                     const std::function<void()> &resume)
{
    // This is read before stop(), which clears it.
    const bool running = timer->isActive();
    timer->stop();
    const int answer = msgBox(text, style, title);
    if (running) {
        if (resume)
            resume();
        else
            timer->start();
    }
    return answer;
}
