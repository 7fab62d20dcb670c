#include "platform/core/helplauncher.h"

#include "platform/core/desktopprogram.h"
#include "platform/core/workfolder.h"

#include <QProcess>

namespace HelpLauncher {

Command command(const QString &topic)
{
    const QString viewer = desktopProgram("EXAM_HELP_VIEWER", QStringLiteral("xchm"));
    QString file = WorkFolder::path(QStringLiteral("helptest.chm"));
    if (!topic.isEmpty())
        file += QStringLiteral("::/") + topic;
    return {viewer, {file}};
}

bool start(const QString &topic)
{
    const Command c = command(topic);
    return QProcess::startDetached(c.program, c.arguments);
}

} // namespace HelpLauncher
