#include "common/serveraddress.h"

#include "platform/core/cp1251.h"
#include "platform/core/fixedrecord.h"
#include "platform/core/workfolder.h"

QByteArray ServerAddress::encode() const
{
    return RecordWriter(Size).text(host, Size).data();
}

std::optional<ServerAddress> ServerAddress::fromTyped(const QString &typed)
{
    // A character outside the code page has no code, and neither has half of
    // one (a surrogate): every character kept is then one byte of the field.
    for (const QChar c : typed)
        if (cp1251::codeOf(c) < 0)
            return std::nullopt;
    ServerAddress a;
    a.host = fixedText(typed, Size);
    return a;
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
