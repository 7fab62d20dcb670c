/*
 * Connects a button's click to a lambda that starts the help viewer at a topic. The lambda reports
 * each failure outcome of HelpLauncher::start in its own message box.
 */
#include "server/ui/helpbutton.h"

#include "platform/core/helplauncher.h"
#include "platform/gui/messageservice.h"

#include <QAbstractButton>
#include <QDir>

void helpTopic(QAbstractButton *button, const QString &topic)
{
    // The topic is captured by value, so the caller's string need not outlive the connection.
    QObject::connect(button, &QAbstractButton::clicked, button, [topic] {
        switch (HelpLauncher::start(topic)) {
        case HelpLauncher::Launch::Started:
            break;
        case HelpLauncher::Launch::NoHelpFile:
            // The path is shown with the platform's native separators.
            msgBox(QStringLiteral("Файл справки не найден:\r\n")
                       + QDir::toNativeSeparators(HelpLauncher::helpFile()),
                   Msg::Critical, QStringLiteral("Ошибка"));
            break;
        case HelpLauncher::Launch::NoViewer:
            msgBox(QStringLiteral("Не удается запустить программу просмотра справки ")
                       + HelpLauncher::command().program + QLatin1Char('.'),
                   Msg::Exclamation, QStringLiteral("Ошибка"));
            break;
        }
    });
}
