#pragma once
#include <QList>
#include <QString>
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

    void answer(int a) { m_answers << a; }
    void answerInput(const std::optional<QString> &text) { m_inputs << text; }
    const QList<Shown> &shown() const { return m_shown; }
    // The last box shown; a default-constructed one when none was.
    Shown last() const { return m_shown.isEmpty() ? Shown{QString(), -1, QString()} : m_shown.last(); }
    void clear() { m_shown.clear(); }

private:
    QList<Shown> m_shown;
    QList<int> m_answers;
    QList<std::optional<QString>> m_inputs;
};
