#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class QLabel;
class QWidget;

// The hint line `hintLabel` of a window: dark-blue bold text, empty at start.
// Geometry in layout units.
QLabel *makeHintLabel(QWidget *form, int left, int top, int width, int height,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

// The hint line: moving the mouse over a control shows that control's hint
// text in the window's label. Two flavours:
//  - EveryMove: each move over a control shows its text; a move over the
//    bare window shows the window's own text.
//  - OncePerCrossing: only the first control reached after crossing the bare
//    window shows its text (hintShown() then stays true until the pointer is
//    over the bare window again).
// Both write nothing while hintsOn() says no. Controls without a hint (text
// boxes, labels) leave the line as it is.
class HintLine : public QObject
{
    Q_OBJECT
public:
    enum Flavour { EveryMove, OncePerCrossing };
    // What a move over the bare window does in the OncePerCrossing flavour.
    enum BareMove {
        ShowFormHint,   // while hints are on: flag reset, the window's text shown
        ResetOnly,      // flag reset whatever the setting, the line untouched
        ResetAndEmpty,  // flag reset and the line emptied
    };

    HintLine(QLabel *sovet, QWidget *form, Flavour flavour, std::function<bool()> hintsOn,
             const QString &formHint = QString(), BareMove bare = ShowFormHint);

    // Gives a control a hint handler with its text.
    void addControl(QWidget *control, const QString &hint);
    QString hint(QWidget *control) const { return m_hints.value(control); }

    bool hintShown() const { return m_hintShown; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void overControl(QWidget *control);
    void overBareWindow();

    QPointer<QLabel> m_sovet;
    QPointer<QWidget> m_form;
    Flavour m_flavour;
    std::function<bool()> m_hintsOn;
    QString m_formHint;
    BareMove m_bare;
    QHash<QObject *, QWidget *> m_watch; // watched object -> control it belongs to
    QHash<QWidget *, QString> m_hints;
    bool m_hintShown = false;
};
