/*
 * Makes the catalogue windows' hint line, set to react on every move.
 */
#include "server/ui/cataloguehints.h"

HintLine *catalogueHintLine(QLabel *hintLabel, QWidget *form, std::function<bool()> hintsOn, const QString &formHint)
{
    return new HintLine(hintLabel, form, HintLine::EveryMove, std::move(hintsOn), formHint);
}
