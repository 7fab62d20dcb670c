/*
 * Sets the default ending: the Qt event loop exits with the given code.
 */
#include "tester/core/testercontext.h"

#include <QCoreApplication>

TesterContext::TesterContext()
{
    endProgram = [](int code) { QCoreApplication::exit(code); };
}
