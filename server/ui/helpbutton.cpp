#include "server/ui/helpbutton.h"

#include "platform/core/helplauncher.h"
#include "platform/gui/messageservice.h"

#include <QAbstractButton>

void helpTopic(QAbstractButton *button, const QString &topic)
{
    QObject::connect(button, &QAbstractButton::clicked, button, [topic] {
        if (!HelpLauncher::start(topic))
            msgBox(QStringLiteral("Не удается запустить программу просмотра справки ") + HelpLauncher::command().program
                       + QLatin1Char('.'),
                   Msg::Exclamation, QStringLiteral("Ошибка"));
    });
}
