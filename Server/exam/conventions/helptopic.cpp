/*
 * Connects a window's help button so each click opens the help viewer at the captured topic.
 */
#include "Server/exam/conventions/helptopic.h"

#include "platform/core/helplauncher.h"

#include <QAbstractButton>

void helpTopic(QAbstractButton *button, const QString &topic)
{
    QObject::connect(button, &QAbstractButton::clicked, button, [topic] { HelpLauncher::start(topic); });
}
