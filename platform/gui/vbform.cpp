#include "platform/gui/vbform.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace {
QPointer<VbForm> g_active;

// A bare widget is announced to screen readers as a mere pane; a form is a
// window of its own, and a dialog while it holds the program modal. Its name
// is its caption, which the widget interface already gives a window.
class FormAccessible : public QAccessibleWidget
{
public:
    explicit FormAccessible(QWidget *form)
        : QAccessibleWidget(form)
    {
    }
    QAccessible::Role role() const override
    {
        if (!widget()->isWindow())
            return QAccessibleWidget::role();
        return widget()->isModal() ? QAccessible::Dialog : QAccessible::Window;
    }
};

// Asked once for each class of an object, the most derived first: a form of
// any class is answered at the first asking.
QAccessibleInterface *formAccessible(const QString &, QObject *object)
{
    if (auto *form = qobject_cast<VbForm *>(object))
        return new FormAccessible(form);
    return nullptr;
}
} // namespace

VbForm::VbForm(QWidget *parent)
    : QWidget(parent, parent ? Qt::Window : Qt::WindowFlags())
{
    static const bool accessible = [] {
        QAccessible::installFactory(&formAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
}

VbForm::~VbForm()
{
    if (g_active == this)
        g_active = nullptr;
}

VbForm *VbForm::activeForm()
{
    return g_active;
}

void VbForm::showModal()
{
    setWindowModality(Qt::ApplicationModal);
    m_owner = g_active;
    show();
    activate();
}

void VbForm::showModeless()
{
    if (g_active != this)
        m_owner = g_active;
    show();
    activate();
}

void VbForm::activate()
{
    // The headless platform used by the tests cannot stack windows.
    static const bool canRaise = QGuiApplication::platformName() != QLatin1String("offscreen");
    if (canRaise)
        raise();
    activateWindow();
    noteActivated();
}

void VbForm::noteActivated()
{
    if (g_active == this || !isVisible())
        return;
    g_active = this;
    formActivate();
}

bool VbForm::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        noteActivated();
    return QWidget::event(e);
}

void VbForm::closeEvent(QCloseEvent *e)
{
    if (!queryUnload()) {
        e->ignore();
        return;
    }
    e->accept();
    const bool wasActive = g_active == this;
    if (wasActive)
        g_active = nullptr;
    Q_EMIT unloaded();
    // The form this one was opened from takes over, as its owner expects.
    if (wasActive && m_owner && m_owner->isVisible()) {
        hide();
        m_owner->activate();
    }
}

void VbForm::setClientSizeTwips(int width, int height)
{
    setFixedSize(px(width), px(height));
    centerOnScreen();
}

void VbForm::centerOnScreen()
{
    if (const QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
}

void VbForm::placeTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(px(left), px(top), px(width), px(height));
}
