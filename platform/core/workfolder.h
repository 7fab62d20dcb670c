#pragma once
#include <QString>
#include <optional>

// The system's fixed work folder ("c:\Test" on the machines it was designed
// for) and the TCP port of the exam protocol. Every path under the work folder
// is built here.
namespace WorkFolder {

// $EXAM_ROOT, or $HOME/Test; no trailing slash.
QString root();

// root + "/" + relative; backslashes of stored paths become slashes.
QString path(const QString &relative);

// path() as the examiner reads it in a message or a hint.
QString nativePath(const QString &relative);

// Like path(), but refuses a relative path that is absolute or climbs out of
// the work folder with "..": paths stored in the database or received over the
// network must stay inside it.
std::optional<QString> inside(const QString &relative);

// A plain file exists under exactly this name, letter case included.
bool existsExactly(const QString &fullPath);

// $EXAM_PORT, or 1001.
quint16 examPort();

} // namespace WorkFolder
