/*
 * Numbers the six exam slots 0 to 5 and sets default hooks for ending the program and reading
 * today's date.
 */
#include "Server/exam/module1.h"

#include <QCoreApplication>

Module1::Module1()
{
    for (int i = 0; i < 6; ++i)
        examSlots[i].slotNo = static_cast<qint16>(i);
    endProgram = [](int code) { QCoreApplication::exit(code); };
    today = [] { return QDate::currentDate(); };
}
