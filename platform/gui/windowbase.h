#pragma once
#include "platform/gui/layoutunits.h"

#include <QPointer>
#include <QWidget>

// The base of every window of the system. It tells a window when it has
// become the program's active window after another of the program's windows
// (when it is shown, when a window opened from it closes, when the user comes
// back to it from a modeless window), but not when a message box over it
// closes: onActivated() runs then, so that a window can bring what it shows
// up to date. Before a window closes, mayClose() is asked.
class WindowBase : public QWidget
{
    Q_OBJECT
public:
    explicit WindowBase(QWidget *parent = nullptr);
    ~WindowBase() override;

    // Shows the window modally: the other windows of the program cannot be
    // used until it closes. Returns at once; the caller's work goes on in the
    // handlers, as it would after a modal show that has returned.
    void showModal();
    void showModeless();

    // Makes this the active window now (as a click on it would).
    void activate();

    // The window that is active now, or nullptr.
    static WindowBase *activeWindow();

    // The client area, in layout units; the window is then centred on the screen.
    void setClientSize(int width, int height);
    void centerOnScreen();
    // Places a control on its window, in layout units.
    static void place(QWidget *w, int left, int top, int width, int height);

Q_SIGNALS:
    // The window has closed (after mayClose() agreed).
    void closed();

protected:
    // The window has become the program's active window.
    virtual void onActivated() {}
    // Asked before the window closes; false keeps it open.
    virtual bool mayClose() { return true; }

    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void noteActivated();

    QPointer<WindowBase> m_owner;
};

// One instance of a window: created when first asked for, deleted when it
// closes, so the next opening starts afresh.
template <class T>
class SingleWindow
{
public:
    template <class... Args>
    T *get(Args &&...args)
    {
        if (!m_window) {
            m_window = new T(std::forward<Args>(args)...);
            m_window->setAttribute(Qt::WA_DeleteOnClose);
        }
        return m_window;
    }
    T *existing() const { return m_window; }

private:
    QPointer<T> m_window;
};
