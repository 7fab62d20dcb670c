#pragma once
#include "platform/gui/hintline.h"

#include <QString>
#include <functional>

class QLabel;
class QWidget;

// The hint handler of the catalogue and service windows: every move over a
// control that has a hint shows that control's text (each of a row of like
// controls, such as the sign buttons of a search, is added on its own with
// its own text); a move over the bare window shows formHint, an empty one
// emptying the line.
// hintsOn is asked at each move, so a change of the setting acts at once;
// while it says no, nothing is written.
HintLine *catalogueHintLine(QLabel *hintLabel, QWidget *form, std::function<bool()> hintsOn,
                            const QString &formHint = QString());
