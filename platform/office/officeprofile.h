#pragma once
// The private profile each office runs with, and the traces an office that
// was killed leaves behind: for the office process alone.
#include <QString>

#include <memory>

class QTemporaryDir;

// A file of the office's program folder.
QString officeProgramFile(const QString &name);

// A new profile, ready for a quick start, in a temporary folder of its own;
// the profiles that programs which died left behind are removed first.
// Throws OfficeError.
std::unique_ptr<QTemporaryDir> newProfile();
QString profileUrl(const QString &dir);
// The profile and the sockets the office made for it.
void removeProfile(const QString &dir);
