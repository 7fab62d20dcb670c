#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <iosfwd>
#include <optional>

// Every message box and input box of a program goes through one service, so
// that tests can answer and inspect them and nothing ever blocks a test.
namespace Msg {

// The buttons a box offers.
enum Buttons : quint8 { OkOnly, OkCancel, YesNoCancel, YesNo };
// The picture beside a box's text.
enum Icon : quint8 { NoIcon, Critical, Question, Exclamation, Information };

// How a box looks: its buttons and its picture, put together with `|`
// (Msg::YesNo | Msg::Question). Either alone leaves the other plain: the OK
// button only, no picture.
class Style
{
public:
    constexpr Style() = default;
    constexpr Style(Buttons buttons)
        : m_buttons(buttons)
    {
    }
    constexpr Style(Icon icon)
        : m_icon(icon)
    {
    }
    constexpr Style(Buttons buttons, Icon icon)
        : m_buttons(buttons)
        , m_icon(icon)
    {
    }

    constexpr Buttons buttons() const { return m_buttons; }
    constexpr Icon icon() const { return m_icon; }

    friend constexpr bool operator==(const Style &, const Style &) = default;

private:
    Buttons m_buttons = OkOnly;
    Icon m_icon = NoIcon;
};

constexpr Style operator|(Buttons buttons, Icon icon)
{
    return Style(buttons, icon);
}
constexpr Style operator|(Icon icon, Buttons buttons)
{
    return Style(buttons, icon);
}

// The style in words ("YesNo | Question"), for the reports of failed tests.
std::ostream &operator<<(std::ostream &os, const Style &style);

enum Answer : int { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

} // namespace Msg

class MessageService
{
public:
    virtual ~MessageService() = default;
    // Shows a modal box; returns the answer (Msg::Answer).
    virtual int box(const QString &text, Msg::Style style, const QString &title) = 0;
    // An input box; nothing when cancelled.
    virtual std::optional<QString> input(const QString &prompt, const QString &title, const QString &initial) = 0;
    // A box with an OK button that waits for nobody: shown at once, it stays
    // while the program goes on. Shown again under the same key while it is
    // open, it takes the new text and stays one box. `closed` runs once when
    // it is closed.
    virtual void notice(const QString &key, const QString &text, Msg::Style style, const QString &title,
                        std::function<void()> closed) = 0;
};

// The service in use: the real boxes unless a test installed its own.
MessageService &messages();
// Installs a service (not owned); nullptr restores the real boxes.
void installMessageService(MessageService *service);

inline int msgBox(const QString &text, Msg::Style style, const QString &title)
{
    return messages().box(text, style, title);
}

// A service for tests: records every box and answers from a queue; without a
// queued answer it takes the box's first button (OK or Yes).
class ScriptedMessages : public MessageService
{
public:
    struct Shown
    {
        QString text;
        Msg::Style style;
        QString title;
        // An input box (its text is the prompt) rather than a message box.
        bool input = false;
    };

    ScriptedMessages();
    ~ScriptedMessages() override;

    int box(const QString &text, Msg::Style style, const QString &title) override;
    std::optional<QString> input(const QString &prompt, const QString &title, const QString &initial) override;
    // A notice is recorded among the boxes shown when it opens, and stays
    // open, with its latest text, until the test closes it.
    void notice(const QString &key, const QString &text, Msg::Style style, const QString &title,
                std::function<void()> closed) override;
    bool noticeOpen(const QString &key) const { return m_notices.contains(key); }
    // The notice as it reads now; a default-constructed one when it is not open.
    Shown openNotice(const QString &key) const
    {
        return m_notices.contains(key) ? m_notices[key].shown : Shown{};
    }
    // The examiner presses its OK.
    void closeNotice(const QString &key);

    void answer(int a) { m_answers << a; }
    void answerInput(const std::optional<QString> &text) { m_inputs << text; }
    const QList<Shown> &shown() const { return m_shown; }
    // The last box shown; an empty one when none was.
    Shown last() const { return m_shown.isEmpty() ? Shown{} : m_shown.last(); }
    void clear() { m_shown.clear(); }

private:
    struct OpenNotice
    {
        Shown shown;
        std::function<void()> closed;
    };
    QList<Shown> m_shown;
    QHash<QString, OpenNotice> m_notices;
    QList<int> m_answers;
    QList<std::optional<QString>> m_inputs;
};
