#pragma once
#include <QString>

class QAbstractButton;

// The help button of a window: each click starts the help viewer at the
// window's topic page (an empty topic opens the help file at its start). The
// viewer is not waited for; a missing help file (with the path where it is
// looked for) and a viewer that cannot be started are told.
void helpTopic(QAbstractButton *button, const QString &topic);
