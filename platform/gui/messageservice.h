#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// Every message box and input box of a program goes through one service, so
// that tests can answer and inspect them and nothing ever blocks a test.
// Styles and answers keep the numbers the windows were written with.
namespace Msg {

enum Style : int {
    OkOnly = 0,
    OkCancel = 1,
    YesNoCancel = 3,
    YesNo = 4,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
};

enum Answer : int { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

} // namespace Msg

class MessageService
{
public:
    virtual ~MessageService() = default;
    // Shows a modal box; returns the answer (Msg::Answer).
    virtual int box(const QString &text, int style, const QString &title) = 0;
    // An input box; nothing when cancelled.
    virtual std::optional<QString> input(const QString &prompt, const QString &title, const QString &initial) = 0;
    // A box with an OK button that waits for nobody: shown at once, it stays
    // while the program goes on. Shown again under the same key while it is
    // open, it takes the new text and stays one box. `closed` runs once when
    // it is closed.
    virtual void notice(const QString &key, const QString &text, int style, const QString &title,
                        std::function<void()> closed) = 0;
};

// The service in use: the real boxes unless a test installed its own.
MessageService &messages();
// Installs a service (not owned); nullptr restores the real boxes.
void installMessageService(MessageService *service);

inline int msgBox(const QString &text, int style, const QString &title)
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
        int style;
        QString title;
    };

    ScriptedMessages();
    ~ScriptedMessages() override;

    int box(const QString &text, int style, const QString &title) override;
    std::optional<QString> input(const QString &prompt, const QString &title, const QString &initial) override;
    // A notice is recorded among the boxes shown when it opens, and stays
    // open, with its latest text, until the test closes it.
    void notice(const QString &key, const QString &text, int style, const QString &title,
                std::function<void()> closed) override;
    bool noticeOpen(const QString &key) const { return m_notices.contains(key); }
    // The notice as it reads now; a default-constructed one when it is not open.
    Shown openNotice(const QString &key) const
    {
        return m_notices.contains(key) ? m_notices[key].shown : Shown{QString(), -1, QString()};
    }
    // The examiner presses its OK.
    void closeNotice(const QString &key);

    void answer(int a) { m_answers << a; }
    void answerInput(const std::optional<QString> &text) { m_inputs << text; }
    const QList<Shown> &shown() const { return m_shown; }
    // The last box shown; a default-constructed one when none was.
    Shown last() const { return m_shown.isEmpty() ? Shown{QString(), -1, QString()} : m_shown.last(); }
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
