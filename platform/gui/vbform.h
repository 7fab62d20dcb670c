#pragma once
#include <QPointer>
#include <QWidget>

// 15 twips to a pixel: the windows' geometry is given in twips.
constexpr int px(int twips)
{
    return (twips * 2 + (twips >= 0 ? 15 : -15)) / 30;
}
constexpr int twips(int pixels)
{
    return pixels * 15;
}

// The base of every window of the system. It gives windows the activation
// they were written for: formActivate() runs when the form becomes the
// program's active form after another of the program's forms (when it is
// shown, when a form opened from it closes, when the user comes back to it
// from a modeless form), but not when a message box over it closes.
class VbForm : public QWidget
{
    Q_OBJECT
public:
    explicit VbForm(QWidget *parent = nullptr);
    ~VbForm() override;

    // Shows the form modally: the other forms of the program cannot be used
    // until it closes. Returns at once; the caller's work goes on in the
    // handlers, as it would after a modal show that has returned.
    void showModal();
    void showModeless();

    // Makes this the active form now (as a click on it would).
    void activate();

    // The form that is active now, or nullptr.
    static VbForm *activeForm();

    // Client area in twips; the form is then centred on the screen.
    void setClientSizeTwips(int width, int height);
    void centerOnScreen();
    static void placeTwips(QWidget *w, int left, int top, int width, int height);

Q_SIGNALS:
    // The form has closed (after queryUnload() agreed).
    void unloaded();

protected:
    virtual void formActivate() {}
    // Asked before the form closes; false keeps it open.
    virtual bool queryUnload() { return true; }

    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void noteActivated();

    QPointer<VbForm> m_owner;
};

// One instance per window: created when first asked for, deleted when it
// closes, so the next opening starts afresh.
template <class T>
class FormInstance
{
public:
    template <class... Args>
    T *get(Args &&...args)
    {
        if (!m_form) {
            m_form = new T(std::forward<Args>(args)...);
            m_form->setAttribute(Qt::WA_DeleteOnClose);
        }
        return m_form;
    }
    T *existing() const { return m_form; }

private:
    QPointer<T> m_form;
};
