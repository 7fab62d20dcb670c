#include "server/core/servercontext.h"

#include <QCoreApplication>

ServerContext::ServerContext()
{
    for (int i = 0; i < 6; ++i)
        examSlots[i].slotNo = static_cast<qint16>(i);
    endProgram = [](int code) { QCoreApplication::exit(code); };
    today = [] { return QDate::currentDate(); };
}
