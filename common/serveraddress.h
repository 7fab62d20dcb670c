#pragma once
#include <QString>
#include <optional>

// The classroom computer's record of the examiner's computer: "set.tst", 16
// bytes of Windows-1251 text padded with blanks, no header, no terminator.
struct ServerAddress
{
    static constexpr int Size = 16;

    QString host = QString(Size, QLatin1Char(' ')); // as stored, padded

    // The host as readers use it: leading and trailing blanks removed.
    QString trimmed() const { return host.trimmed(); }

    // The address as typed, padded or cut to its field; nothing when a
    // character of it has no Windows-1251 code (the file could only hold a
    // '?' in its place).
    static std::optional<ServerAddress> fromTyped(const QString &typed);

    QByteArray encode() const;
    // Reads what is there; a shorter file gives a shorter, padded field.
    static ServerAddress decode(QByteArrayView bytes);
};

namespace AddressFile {

// "set.tst" of the work folder.
QString path();

} // namespace AddressFile
