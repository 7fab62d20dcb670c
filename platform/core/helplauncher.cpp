/*
 * Builds the help viewer command and runs it detached. start() first checks that the help file
 * exists, then launches what command() returns without waiting for it.
 */
#include "platform/core/helplauncher.h"

#include "platform/core/desktopprogram.h"
#include "platform/core/workfolder.h"

#include <QProcess>

namespace HelpLauncher {

QString helpFile()
{
    return WorkFolder::path(QStringLiteral("helptest.chm"));
}

Command command(const QString &topic)
{
    const QString viewer = desktopProgram("EXAM_HELP_VIEWER", QStringLiteral("xchm"));
    QString file = helpFile();
    // A topic is joined to the file with "::/", so topic "intro.htm" gives
    // ".../helptest.chm::/intro.htm".
    if (!topic.isEmpty())
        file += QStringLiteral("::/") + topic;
    return {viewer, {file}};
}

Launch start(const QString &topic)
{
    if (!WorkFolder::existsExactly(helpFile()))
        return Launch::NoHelpFile;
    const Command c = command(topic);
    return QProcess::startDetached(c.program, c.arguments) ? Launch::Started : Launch::NoViewer;
}

} // namespace HelpLauncher
