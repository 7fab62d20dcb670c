#pragma once
#include <QObject>
#include <QString>
#include <QVector>
#include <array>

class QPushButton;
class QWidget;

// The comparison signs of the numeric search criteria. Each numeric criterion
// has a sign button (made by the window, beside its box) showing its sign,
// "=" at start; a click on it lays the four choice buttons "=", ">", "<", "<>"
// out in a row under it, and a click on one of those copies its sign onto
// that sign button and hides the four again. The sign stays until changed or
// the window closes.
class OperatorButtons : public QObject
{
    Q_OBJECT
public:
    // The signs in the order of the choice buttons; the only ones a search
    // ever puts into a query.
    static constexpr std::array<const char *, 4> Signs = {"=", ">", "<", "<>"};

    OperatorButtons(QWidget *form, const QVector<QPushButton *> &signButtons);

    QPushButton *signButton(int index) const { return m_signButtons.value(index); }
    // Choice button k shows Signs[k]; its object name is "signChoiceButton" + k.
    QPushButton *choiceButton(int k) const { return m_choiceButtons[static_cast<std::size_t>(k)]; }
    // The sign chosen on sign button `index`.
    QString sign(int index) const;
    // The sign button the choices are laid out for; -1 while they are hidden.
    int choosingFor() const { return m_choosingFor; }

    // Lays the four choices out under sign button `index`.
    void showChoicesUnder(int index);
    // Gives the sign button in choosingFor() the sign k and hides the choices.
    void choose(int k);

private:
    QVector<QPushButton *> m_signButtons;
    QVector<int> m_chosen;
    std::array<QPushButton *, 4> m_choiceButtons{};
    int m_choosingFor = -1;
};
