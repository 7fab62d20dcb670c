/*
 * By default endProgram exits the Qt event loop with its code.
 */
#include "server/core/servercontext.h"

#include <QCoreApplication>

ServerContext::ServerContext()
{
    endProgram = [](int code) { QCoreApplication::exit(code); };
}
