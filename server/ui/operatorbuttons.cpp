/*
 * Builds the four choice buttons once, hidden, and shares them among all sign buttons; each sign
 * button lays them out under itself. m_choosingFor records which sign button they currently serve,
 * and choose() writes the pick into m_chosen and onto that button's text. Positions are in layout
 * units, converted from the widgets' pixel coordinates with layoutUnits.
 */
#include "server/ui/operatorbuttons.h"

#include "server/ui/controls.h"
#include "platform/gui/windowbase.h"

#include <QPushButton>

namespace {

// In layout units: the choices stand in a row this far below the sign button's top.
constexpr int ChoicesBelow = 295;
constexpr int ChoiceWidth = 295;
constexpr int ChoiceHeight = 285;
// ChoiceStep is 5 more than ChoiceWidth, which leaves a gap between neighbours. For a sign button
// at left 1000, the choices stand at 1000, 1300, 1600 and 1900.
constexpr int ChoiceStep = 300;

} // namespace

OperatorButtons::OperatorButtons(QWidget *form, const QVector<QPushButton *> &signButtons)
    : QObject(form)
    , m_signButtons(signButtons)
    , m_chosen(signButtons.size(), 0)
{
    static const char *const tips[] = {"Равно", "Больше", "Меньше", "НЕ равно"};
    for (int k = 0; k < 4; ++k) {
        // Each choice is made at 0,0; showChoicesUnder gives it its real place every time it is
        // shown.
        QPushButton *choice = makeButton(form, QStringLiteral("signChoiceButton%1").arg(k),
                                         QString::fromLatin1(Signs[static_cast<std::size_t>(k)]), 0, 0, ChoiceWidth,
                                         ChoiceHeight);
        setTip(choice, QString::fromUtf8(tips[k]));
        choice->hide();
        connect(choice, &QPushButton::clicked, this, [this, k] { choose(k); });
        m_choiceButtons[static_cast<std::size_t>(k)] = choice;
    }
    for (int i = 0; i < m_signButtons.size(); ++i) {
        m_signButtons[i]->setText(QString::fromLatin1(Signs[0]));
        connect(m_signButtons[i], &QPushButton::clicked, this, [this, i] { showChoicesUnder(i); });
    }
}

QString OperatorButtons::sign(int index) const
{
    // value() gives 0 for an index out of range, so an unknown sign button reads as Signs[0].
    return QString::fromLatin1(Signs[static_cast<std::size_t>(m_chosen.value(index, 0))]);
}

void OperatorButtons::showChoicesUnder(int index)
{
    const QPushButton *under = m_signButtons.value(index);
    if (!under)
        return;
    const int top = layoutUnits(under->y()) + ChoicesBelow;
    const int left = layoutUnits(under->x());
    for (int k = 0; k < 4; ++k) {
        QPushButton *choice = choiceButton(k);
        WindowBase::place(choice, left + ChoiceStep * k, top, ChoiceWidth, ChoiceHeight);
        choice->show();
        choice->raise();
    }
    m_choosingFor = index;
}

void OperatorButtons::choose(int k)
{
    // A click while choosingFor is -1 changes no sign and only hides the choices.
    if (m_choosingFor >= 0 && m_choosingFor < m_signButtons.size()) {
        m_chosen[m_choosingFor] = k;
        m_signButtons[m_choosingFor]->setText(choiceButton(k)->text());
    }
    for (QPushButton *choice : m_choiceButtons)
        choice->hide();
    m_choosingFor = -1;
}
