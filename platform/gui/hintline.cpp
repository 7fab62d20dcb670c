/*
 * Shows a control's hint in the window's hint label while the mouse moves over the window. The
 * constructor watches the window itself. addControl watches each control and, for scroll areas,
 * also their viewport, recording in m_watch which control every watched object belongs to.
 * eventFilter sends moves over the window where no child is to overBareWindow, and moves over
 * watched objects to overControl. In the OncePerCrossing flavour these two share m_hintShown: a
 * control sets it and the bare window clears it.
 */
#include "platform/gui/hintline.h"

#include "platform/gui/windowbase.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

QLabel *makeHintLabel(QWidget *form, int left, int top, int width, int height, Qt::Alignment alignment)
{
    // The label is created as a child of the form, so the form owns and deletes it.
    auto *sovet = new QLabel(form);
    sovet->setObjectName(QStringLiteral("hintLabel"));
    sovet->setWordWrap(true);
    sovet->setAlignment(alignment);
    QFont f = sovet->font();
    f.setPointSizeF(8.25);
    f.setBold(true);
    sovet->setFont(f);
    sovet->setStyleSheet(QStringLiteral("color: rgb(0,0,128); background: transparent;"));
    // The geometry arguments are layout units, and WindowBase::place positions the label with
    // them.
    WindowBase::place(sovet, left, top, width, height);
    return sovet;
}

HintLine::HintLine(QLabel *sovet, QWidget *form, Flavour flavour, std::function<bool()> hintsOn,
                   const QString &formHint, BareMove bare)
    : QObject(form)
    , m_sovet(sovet)
    , m_form(form)
    , m_flavour(flavour)
    , m_hintsOn(std::move(hintsOn))
    , m_formHint(formHint)
    , m_bare(bare)
{
    // Without mouse tracking the form would get MouseMove only while a button is held.
    form->setMouseTracking(true);
    form->installEventFilter(this);
}

void HintLine::addControl(QWidget *control, const QString &hint)
{
    m_hints.insert(control, hint);
    control->setMouseTracking(true);
    control->installEventFilter(this);
    // The control is mapped to itself so eventFilter finds it the same way whether the move
    // arrived at the control or at its viewport.
    m_watch.insert(control, control);
    // A scroll area's mouse events are delivered to its viewport, not to the area, so the viewport
    // needs its own tracking and filter.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(control)) {
        area->viewport()->setMouseTracking(true);
        area->viewport()->installEventFilter(this);
        m_watch.insert(area->viewport(), control);
    }
    // When the control dies, its hint and every watch entry that leads to it are dropped, so no
    // stale pointer stays in either hash as a key or value.
    connect(control, &QObject::destroyed, this, [this, control](QObject *) {
        m_hints.remove(control);
        for (auto it = m_watch.begin(); it != m_watch.end();)
            it = it.value() == control ? m_watch.erase(it) : std::next(it);
    });
}

bool HintLine::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        if (watched == m_form) {
            // Moves over a child without mouse tracking (a label, a text box)
            // reach the window too: only a point with no child under it is the
            // bare window.
            const auto *me = static_cast<QMouseEvent *>(event);
            QWidget *child = m_form->childAt(me->position().toPoint());
            // The hint label itself counts as bare window, so moving over it resets or refreshes
            // the line like empty space does.
            if (!child || child == m_sovet)
                overBareWindow();
        } else if (QWidget *control = m_watch.value(watched)) {
            overControl(control);
        }
    }
    // The base filter returns false, so every event still reaches its target; the hint line only
    // observes.
    return QObject::eventFilter(watched, event);
}

void HintLine::overControl(QWidget *control)
{
    // m_sovet is a QPointer and is null once the label has been deleted.
    if (!m_sovet || !m_hintsOn())
        return;
    if (m_flavour == EveryMove) {
        m_sovet->setText(m_hints.value(control));
    } else if (!m_hintShown) {
        m_sovet->setText(m_hints.value(control));
        m_hintShown = true;
    }
}

void HintLine::overBareWindow()
{
    if (!m_sovet)
        return;
    if (m_flavour == EveryMove) {
        if (m_hintsOn())
            m_sovet->setText(m_formHint);
        return;
    }
    switch (m_bare) {
    case ShowFormHint:
        if (m_hintsOn()) {
            m_hintShown = false;
            m_sovet->setText(m_formHint);
        }
        break;
    case ResetOnly:
        m_hintShown = false;
        break;
    case ResetAndEmpty:
        m_hintShown = false;
        if (!m_sovet->text().isEmpty())
            m_sovet->clear();
        break;
    }
}
