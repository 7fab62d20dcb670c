#pragma once
#include <QString>
#include <QStringList>

// Starts the help viewer on the help file of the work folder, optionally at a
// topic page. The viewer is $EXAM_HELP_VIEWER, or xchm.
namespace HelpLauncher {

struct Command
{
    QString program;
    QStringList arguments;
};

// The command that start() runs; topic empty = the help file without a page.
Command command(const QString &topic = QString());

// Starts the viewer without waiting for it; false when it cannot be started.
bool start(const QString &topic = QString());

} // namespace HelpLauncher
