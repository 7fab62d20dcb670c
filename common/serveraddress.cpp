#include "common/serveraddress.h"

#include "platform/core/cp1251.h"
#include "platform/core/fixedrecord.h"
#include "platform/core/workfolder.h"

QByteArray ServerAddress::encode() const
{
    return RecordWriter(Size).text(host, Size).data();
}

ServerAddress ServerAddress::decode(QByteArrayView bytes)
{
    ServerAddress a;
    a.host = fixedText(cp1251::decode(bytes.first(qMin<qsizetype>(bytes.size(), Size))), Size);
    return a;
}

namespace AddressFile {

QString path()
{
    return WorkFolder::path(QStringLiteral("set.tst"));
}

} // namespace AddressFile
