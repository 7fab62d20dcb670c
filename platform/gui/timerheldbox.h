#pragma once
#include "platform/gui/messageservice.h"

#include <QString>
#include <functional>

class QTimer;

// A message box shown while a timer is held. A window whose timer may show a
// box of its own holds the timer while another box is open, so that boxes
// never stack up. Afterwards a timer that was running goes on: it starts again
// with its interval, or `resume` takes it up instead (a clock that must count
// the time the box was open). Returns the box's answer.
int boxWithTimerHeld(QTimer *timer, const QString &text, Msg::Style style, const QString &title,
                     const std::function<void()> &resume = {});
