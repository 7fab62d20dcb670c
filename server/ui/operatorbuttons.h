#pragma once
#include <QObject>
#include <QString>
#include <QVector>
#include <array>

class QPushButton;
class QWidget;

// The comparison signs of the numeric search criteria. Each criterion has a
// `Znaki` button (made by the window, beside its box) showing its sign, "=" at
// start; a click on it lays the four `Znak` buttons "=", ">", "<", "<>" out in
// a row under it, and a click on one of those copies its sign onto that
// `Znaki` button and hides the four again. The sign stays until changed or
// the window closes.
class OperatorButtons : public QObject
{
    Q_OBJECT
public:
    // The signs in the order of the `Znak` buttons; the only ones a search
    // ever puts into a query.
    static constexpr std::array<const char *, 4> Signs = {"=", ">", "<", "<>"};

    OperatorButtons(QWidget *form, const QVector<QPushButton *> &znaki);

    QPushButton *znaki(int i) const { return m_znaki.value(i); }
    QPushButton *znak(int k) const { return m_znak[static_cast<std::size_t>(k)]; }
    // The sign chosen for `Znaki` member i.
    QString sign(int i) const;
    // The `Znaki` member the four signs were laid out for; -1 while hidden.
    int tag() const { return m_tag; }

    // Lays the four signs out under `Znaki` member i.
    void showUnder(int i);
    // Gives the member in tag() the sign k and hides the four.
    void choose(int k);

private:
    QVector<QPushButton *> m_znaki;
    QVector<int> m_chosen;
    std::array<QPushButton *, 4> m_znak{};
    int m_tag = -1;
};
