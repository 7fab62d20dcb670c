#include "server/ui/cataloguehints.h"

HintLine *catalogueHintLine(QLabel *line, QWidget *form, std::function<bool()> hintsOn, const QString &formHint)
{
    return new HintLine(line, form, HintLine::EveryMove, std::move(hintsOn), formHint);
}
