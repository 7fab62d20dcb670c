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

// How a start ended.
enum class Launch {
    Started,
    NoHelpFile, // the help file is not in the work folder: nothing started
    NoViewer,   // the viewer could not be started
};

// Where the help file is looked for: "helptest.chm" of the work folder.
QString helpFile();

// The command that start() runs; topic empty = the help file without a page.
Command command(const QString &topic = QString());

// Starts the viewer without waiting for it, once the help file is there: a
// viewer given a missing file shows a page of its own that says nothing of
// the file.
Launch start(const QString &topic = QString());

} // namespace HelpLauncher
