#include "platform/gui/messageservice.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace {

class RealMessages : public MessageService
{
public:
    int box(const QString &text, int style, const QString &title) override
    {
        QMessageBox mb(QApplication::activeWindow());
        mb.setWindowTitle(title);
        mb.setText(text);
        switch (style & 0x70) {
        case Msg::Critical: mb.setIcon(QMessageBox::Critical); break;
        case Msg::Question: mb.setIcon(QMessageBox::Question); break;
        case Msg::Exclamation: mb.setIcon(QMessageBox::Warning); break;
        case Msg::Information: mb.setIcon(QMessageBox::Information); break;
        default: mb.setIcon(QMessageBox::NoIcon); break;
        }
        switch (style & 0x7) {
        case Msg::OkCancel: mb.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case Msg::YesNoCancel:
            mb.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case Msg::YesNo: mb.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        default: mb.setStandardButtons(QMessageBox::Ok); break;
        }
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
        if (!ok)
            return std::nullopt;
        return text;
    }
};

MessageService *g_installed = nullptr;

} // namespace

MessageService &messages()
{
    static RealMessages real;
    return g_installed ? *g_installed : real;
}

void installMessageService(MessageService *service)
{
    g_installed = service;
}

ScriptedMessages::ScriptedMessages()
{
    installMessageService(this);
}

ScriptedMessages::~ScriptedMessages()
{
    if (&messages() == this)
        installMessageService(nullptr);
}

int ScriptedMessages::box(const QString &text, int style, const QString &title)
{
    m_shown << Shown{text, style, title};
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    const int buttons = style & 0x7;
    return buttons == Msg::YesNo || buttons == Msg::YesNoCancel ? Msg::Yes : Msg::Ok;
}

std::optional<QString> ScriptedMessages::input(const QString &prompt, const QString &title, const QString &initial)
{
    m_shown << Shown{prompt, -1, title};
    if (!m_inputs.isEmpty())
        return m_inputs.takeFirst();
    return initial;
}
