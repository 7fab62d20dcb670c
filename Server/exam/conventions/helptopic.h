#pragma once
#include <QString>

class QAbstractButton;

// The help button of a window: each click starts the help viewer at the
// window's topic page (an empty topic opens the help file at its start). The
// start is not waited for and its result is not looked at.
void helpTopic(QAbstractButton *button, const QString &topic);
