#pragma once
#include <QString>
#include <QtGlobal>

// A program of the desktop that the system starts and leaves to the user (a
// help viewer, a calculator, an editor): the one the environment variable
// names, or the default where it is unset or empty, so that a classroom can
// name what it has installed.
inline QString desktopProgram(const char *variable, const QString &fallback)
{
    const QString named = qEnvironmentVariable(variable);
    return named.isEmpty() ? fallback : named;
}
