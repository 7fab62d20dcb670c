/*
 * Builds a form's bold, dark-blue, word-wrapped hint label, placed in twips, and wraps it in a
 * HintLine set to update on every move.
 */
#include "Server/exam/conventions/hintlabel.h"

#include "platform/gui/vbform.h"

#include <QLabel>

QLabel *makeSovet(QWidget *form, int left, int top, int width, int height)
{
    auto *sovet = new QLabel(form);
    sovet->setObjectName(QStringLiteral("Sovet"));
    sovet->setWordWrap(true);
    sovet->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont f = sovet->font();
    f.setPointSizeF(8.25);
    f.setBold(true);
    sovet->setFont(f);
    sovet->setStyleSheet(QStringLiteral("color: rgb(0,0,128); background: transparent;"));
    // Position and size are given in twips and converted through VbForm, not in pixels.
    VbForm::placeTwips(sovet, left, top, width, height);
    return sovet;
}

HintLine *hintLabel(QLabel *sovet, QWidget *form, std::function<bool()> hintsOn, const QString &formHint)
{
    return new HintLine(sovet, form, HintLine::EveryMove, std::move(hintsOn), formHint);
}
