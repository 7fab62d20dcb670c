#include "platform/gui/windowbase.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace {
QPointer<WindowBase> g_active;

// A bare widget is announced to screen readers as a mere pane; a window of
// the system is a window of its own, and a dialog while it holds the program
// modal. Its name is its caption, which the widget interface already gives a
// window.
class WindowAccessible : public QAccessibleWidget
{
public:
    explicit WindowAccessible(QWidget *window)
        : QAccessibleWidget(window)
    {
    }
    QAccessible::Role role() const override
    {
        if (!widget()->isWindow())
            return QAccessibleWidget::role();
        return widget()->isModal() ? QAccessible::Dialog : QAccessible::Window;
    }
};

// Asked once for each class of an object, the most derived first: a window of
// any class is answered at the first asking.
QAccessibleInterface *windowAccessible(const QString &, QObject *object)
{
    if (auto *window = qobject_cast<WindowBase *>(object))
        return new WindowAccessible(window);
    return nullptr;
}
} // namespace

WindowBase::WindowBase(QWidget *parent)
    : QWidget(parent, parent ? Qt::Window : Qt::WindowFlags())
{
    static const bool accessible = [] {
        QAccessible::installFactory(&windowAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
}

WindowBase::~WindowBase()
{
    if (g_active == this)
        g_active = nullptr;
}

WindowBase *WindowBase::activeWindow()
{
    return g_active;
}

void WindowBase::showModal()
{
    setWindowModality(Qt::ApplicationModal);
    m_owner = g_active;
    show();
    activate();
}

void WindowBase::showModeless()
{
    if (g_active != this)
        m_owner = g_active;
    show();
    activate();
}

void WindowBase::activate()
{
    // The headless platform used by the tests cannot stack windows.
    static const bool canRaise = QGuiApplication::platformName() != QLatin1String("offscreen");
    if (canRaise)
        raise();
    activateWindow();
    noteActivated();
}

void WindowBase::noteActivated()
{
    if (g_active == this || !isVisible())
        return;
    g_active = this;
    onActivated();
}

bool WindowBase::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        noteActivated();
    return QWidget::event(e);
}

void WindowBase::closeEvent(QCloseEvent *e)
{
    if (!mayClose()) {
        e->ignore();
        return;
    }
    e->accept();
    const bool wasActive = g_active == this;
    if (wasActive)
        g_active = nullptr;
    Q_EMIT closed();
    // The window this one was opened from takes over, as its owner expects.
    if (wasActive && m_owner && m_owner->isVisible()) {
        hide();
        m_owner->activate();
    }
}

void WindowBase::setClientSize(int width, int height)
{
    setFixedSize(px(width), px(height));
    centerOnScreen();
}

void WindowBase::centerOnScreen()
{
    if (const QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
}

void WindowBase::place(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(px(left), px(top), px(width), px(height));
}
