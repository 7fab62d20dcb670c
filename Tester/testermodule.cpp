/*
 * Defaults endProgram to leaving the Qt event loop with the given code.
 */
#include "Tester/testermodule.h"

#include <QCoreApplication>

TesterModule::TesterModule()
{
    endProgram = [](int code) { QCoreApplication::exit(code); };
}
