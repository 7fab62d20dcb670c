/*
 * Creates a HintLine in EveryMove mode for sovet on form, passing hintsOn and formHint on.
 */
#include "server/ui/hintlabel.h"


HintLine *hintLabel(QLabel *sovet, QWidget *form, std::function<bool()> hintsOn, const QString &formHint)
{
    return new HintLine(sovet, form, HintLine::EveryMove, std::move(hintsOn), formHint);
}
