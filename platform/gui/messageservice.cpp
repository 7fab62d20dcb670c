/*
 * Provides the real Qt dialogs behind MessageService, the switch that picks the service in use,
 * and the scripted service for tests. messages() returns the installed service if there is one,
 * and otherwise a RealMessages created on first use. RealMessages turns a Msg::Style into
 * QMessageBox icons and buttons, and turns the pressed button back into a Msg::Answer. Both
 * implementations keep open notices by key, so a repeated notice only changes the text of the one
 * already open. ScriptedMessages installs itself when constructed, records what would have been
 * shown, and answers from queues filled by the test.
 */
#include "platform/gui/messageservice.h"

#include <QApplication>
#include <QHash>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>

#include <ostream>

namespace {

// Msg::Exclamation becomes QMessageBox::Warning. The return after the switch covers values outside
// the enum.
QMessageBox::Icon iconOf(Msg::Style style)
{
    switch (style.icon()) {
    case Msg::NoIcon: return QMessageBox::NoIcon;
    case Msg::Critical: return QMessageBox::Critical;
    case Msg::Question: return QMessageBox::Question;
    case Msg::Exclamation: return QMessageBox::Warning;
    case Msg::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

class RealMessages : public MessageService
{
public:
    int box(const QString &text, Msg::Style style, const QString &title) override
    {
        QMessageBox mb(QApplication::activeWindow());
        mb.setWindowTitle(title);
        mb.setText(text);
        mb.setIcon(iconOf(style));
        switch (style.buttons()) {
        case Msg::OkOnly: mb.setStandardButtons(QMessageBox::Ok); break;
        case Msg::OkCancel: mb.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case Msg::YesNoCancel:
            mb.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case Msg::YesNo: mb.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        }
        // exec() blocks until the box closes. Any result other than Yes, No or Cancel, the OK
        // button among them, is reported as Msg::Ok.
        switch (mb.exec()) {
        case QMessageBox::Yes: return Msg::Yes;
        case QMessageBox::No: return Msg::No;
        case QMessageBox::Cancel: return Msg::Cancel;
        default: return Msg::Ok;
        }
    }

    std::optional<QString> input(const QString &prompt, const QString &title, const QString &initial) override
    {
        bool ok = false;
        const QString text =
            QInputDialog::getText(QApplication::activeWindow(), title, prompt, QLineEdit::Normal, initial, &ok);
        // ok is false only when the dialog was cancelled; an accepted empty text is returned as an
        // empty string, not as nothing.
        if (!ok)
            return std::nullopt;
        return text;
    }

    void notice(const QString &key, const QString &text, Msg::Style style, const QString &title,
                std::function<void()> closed) override
    {
        // The QPointer in the hash turns null once a box closed with WA_DeleteOnClose is deleted,
        // so a later notice under that key opens a new box.
        if (QMessageBox *open = m_notices.value(key)) {
            open->setText(text);
            return;
        }
        // A window of its own: it outlives whichever window was active.
        auto *mb = new QMessageBox(iconOf(style), title, text, QMessageBox::Ok);
        mb->setAccessibleName(title);
        mb->setAttribute(Qt::WA_DeleteOnClose);
        mb->setWindowModality(Qt::NonModal);
        m_notices.insert(key, mb);
        // The key is removed only while it still maps to this box, then closed runs once.
        // Capturing this holds because the real service is a function static that lives until
        // exit.
        QObject::connect(mb, &QMessageBox::finished, mb, [this, key, mb, closed = std::move(closed)] {
            if (m_notices.value(key) == mb)
                m_notices.remove(key);
            if (closed)
                closed();
        });
        mb->show();
    }

private:
    QHash<QString, QPointer<QMessageBox>> m_notices;
};

MessageService *g_installed = nullptr;

} // namespace

// Both arrays are indexed by the enum values in their declaration order; YesNo | Question prints
// "YesNo | Question".
std::ostream &Msg::operator<<(std::ostream &os, const Style &style)
{
    static const char *const buttons[] = {"OkOnly", "OkCancel", "YesNoCancel", "YesNo"};
    static const char *const icons[] = {"NoIcon", "Critical", "Question", "Exclamation", "Information"};
    return os << buttons[style.buttons()] << " | " << icons[style.icon()];
}

MessageService &messages()
{
    // An installed service takes precedence; real is built on the first call either way.
    static RealMessages real;
    return g_installed ? *g_installed : real;
}

void installMessageService(MessageService *service)
{
    // The pointer is not owned, so the service must stay alive while installed or be uninstalled
    // first.
    g_installed = service;
}

ScriptedMessages::ScriptedMessages()
{
    installMessageService(this);
}

ScriptedMessages::~ScriptedMessages()
{
    // Uninstalls only if this is still the service in use; if another service was installed later,
    // that one is left in place.
    if (&messages() == this)
        installMessageService(nullptr);
}

int ScriptedMessages::box(const QString &text, Msg::Style style, const QString &title)
{
    m_shown << Shown{text, style, title};
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    // With nothing queued, YesNo and YesNoCancel boxes get Yes; OkOnly and OkCancel get Ok.
    return style.buttons() == Msg::YesNo || style.buttons() == Msg::YesNoCancel ? Msg::Yes : Msg::Ok;
}

std::optional<QString> ScriptedMessages::input(const QString &prompt, const QString &title, const QString &initial)
{
    // An input box is recorded with its prompt as text, OkCancel as style and the input flag set.
    m_shown << Shown{prompt, Msg::OkCancel, title, true};
    if (!m_inputs.isEmpty())
        return m_inputs.takeFirst();
    // With no queued input, it behaves as if the initial text were accepted unchanged.
    return initial;
}

void ScriptedMessages::notice(const QString &key, const QString &text, Msg::Style style, const QString &title,
                              std::function<void()> closed)
{
    auto it = m_notices.find(key);
    // A repeat notice updates only the open notice's text; the entry already in m_shown keeps the
    // text it opened with.
    if (it != m_notices.end()) {
        it->shown.text = text;
        return;
    }
    const Shown shown{text, style, title};
    m_shown << shown;
    m_notices.insert(key, OpenNotice{shown, std::move(closed)});
}

void ScriptedMessages::closeNotice(const QString &key)
{
    // take() on a key that is not open yields a default OpenNotice with an empty closed, so
    // closing twice runs closed only once.
    const OpenNotice notice = m_notices.take(key);
    if (notice.closed)
        notice.closed();
}
