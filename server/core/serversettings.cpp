/*
 * Converts the 69-byte settings record to and from its fields in a fixed order, scrambles and
 * unscrambles the six-byte password, and reads or writes server.set in the work folder. Loading
 * gives nothing unless the file holds a full record. saveHead rewrites only the leading fillers
 * and password, so the grading bounds and flags after them stay as they are on disk.
 */
#include "server/core/serversettings.h"

#include "platform/core/binaryfile.h"
#include "platform/core/cp1251.h"
#include "platform/core/fixedrecord.h"
#include "platform/core/workfolder.h"

QByteArray ServerSettings::encode() const
{
    RecordWriter w(Size);
    // Each byte field is cut or padded to its exact width so the later fields always land at the
    // same offsets. The password pads with blanks, matching its blank default.
    w.bytes(filler1.left(6).leftJustified(6, '\0'));
    w.bytes(password.left(6).leftJustified(6, ' '));
    w.bytes(filler2.left(33).leftJustified(33, '\0'));
    for (qint16 v : gradeCriteria)
        w.i16(v);
    w.boolean(showHints).boolean(modularSystem).boolean(noRetakeSameDay).boolean(showAnswerResult);
    return w.data();
}

std::optional<ServerSettings> ServerSettings::decode(QByteArrayView bytes)
{
    if (bytes.size() < Size)
        return std::nullopt;
    RecordReader r(bytes.first(Size));
    ServerSettings s;
    s.filler1 = r.bytes(6);
    s.password = r.bytes(6);
    s.filler2 = r.bytes(33);
    for (qint16 &v : s.gradeCriteria)
        v = r.i16();
    s.showHints = r.boolean();
    s.modularSystem = r.boolean();
    s.noRetakeSameDay = r.boolean();
    s.showAnswerResult = r.boolean();
    return s;
}

namespace PasswordScramble {

QString decode(QByteArrayView stored)
{
    QByteArray plain(6, ' ');
    for (int i = 0; i < 6 && i < stored.size(); ++i)
        plain[i] = static_cast<char>((static_cast<unsigned char>(stored[i]) + Offsets[i]) & 0xFF);
    return cp1251::decode(plain);
}

std::optional<QByteArray> encode(const QString &plain)
{
    if (plain.size() != 6)
        return std::nullopt;
    QByteArray out(6, '\0');
    for (int i = 0; i < 6; ++i) {
        const int code = cp1251::codeOf(plain[i]);
        // A code below its offset would go negative, so such a password is refused rather than
        // stored.
        if (code < Offsets[i])
            return std::nullopt;
        out[i] = static_cast<char>(code - Offsets[i]);
    }
    return out;
}

} // namespace PasswordScramble

namespace SettingsFile {

QString path()
{
    return WorkFolder::path(QStringLiteral("server.set"));
}

std::optional<ServerSettings> load(const QString &file, QString *message)
{
    const auto record = binfile::readRecordFile(
        file, ServerSettings::Size,
        {QStringLiteral("Не найден файл server.set!\r\nВосстановите файл и запустите программу еще раз."),
         QStringLiteral("Не удается прочитать файл server.set!\r\n"),
         QStringLiteral("Файл server.set поврежден: он короче записи настроек.\r\n"
                        "Восстановите файл и запустите программу еще раз.")},
        message);
    return record ? ServerSettings::decode(*record) : std::nullopt;
}

bool save(const QString &file, const ServerSettings &s, QString *error)
{
    return binfile::writeAt(file, 0, s.encode(), error);
}

bool saveHead(const QString &file, const ServerSettings &s, QString *error)
{
    return binfile::writeAt(file, 0, s.encode().first(ServerSettings::HeadSize), error);
}

} // namespace SettingsFile
