#pragma once
#include <QByteArray>
#include <QString>

// Windows-1251, the single-byte code page of every text inside the system's
// binary files and network records. Kept as our own table so that the result
// never depends on how the Qt build was configured.
namespace cp1251 {

// Characters without a Windows-1251 code become '?'.
QByteArray encode(QStringView text);
// Every byte decodes; the one unassigned code (0x98) maps to U+0098 so that a
// decode followed by an encode gives back the same bytes.
QString decode(QByteArrayView bytes);
// The code of one character, or -1 when it has none.
int codeOf(QChar c);

} // namespace cp1251
