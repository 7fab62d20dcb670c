#include "platform/core/helplauncher.h"

#include "platform/core/workfolder.h"

#include <QProcess>

namespace HelpLauncher {

Command command(const QString &topic)
{
    QString viewer = qEnvironmentVariable("EXAM_HELP_VIEWER");
    if (viewer.isEmpty())
        viewer = QStringLiteral("xchm");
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
