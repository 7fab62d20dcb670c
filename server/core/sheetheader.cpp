/*
 * Keeps the twelve grade-sheet header texts at their fixed widths and converts them to and from
 * the 570-byte vedom.set record, whose field widths add up to that size. Each field is written in
 * index order at its width, so a field's place in the file is the sum of the widths before it.
 */
#include "server/core/sheetheader.h"

#include "platform/core/binaryfile.h"
#include "platform/core/fixedrecord.h"
#include "platform/core/workfolder.h"


SheetHeader::SheetHeader()
{
    for (int i = 0; i < 12; ++i)
        fields[i] = QString(Widths[i], QLatin1Char(' '));
}

void SheetHeader::set(int field, const QString &text)
{
    if (field >= 0 && field < 12)
        fields[field] = fixedText(text, Widths[field]);
}

QString SheetHeader::get(int field) const
{
    // An out-of-range index reads as an empty string.
    return field >= 0 && field < 12 ? fields[field].trimmed() : QString();
}

QByteArray SheetHeader::encode() const
{
    RecordWriter w(Size);
    for (int i = 0; i < 12; ++i)
        w.text(fields[i], Widths[i]);
    return w.data();
}

std::optional<SheetHeader> SheetHeader::decode(QByteArrayView bytes)
{
    // A shorter input gives nothing; bytes after the record are ignored.
    if (bytes.size() < Size)
        return std::nullopt;
    RecordReader r(bytes.first(Size));
    SheetHeader h;
    for (int i = 0; i < 12; ++i)
        h.fields[i] = r.text(Widths[i]);
    return h;
}

namespace SheetHeaderFile {

QString path()
{
    return WorkFolder::path(QStringLiteral("vedom.set"));
}

std::optional<SheetHeader> load(const QString &file, QString *message)
{
    const auto record = binfile::readRecordFile(
        file, SheetHeader::Size,
        {QStringLiteral("Не найден файл vedom.set!\r\nВосстановите файл и запустите программу еще раз."),
         QStringLiteral("Не удается прочитать файл vedom.set!\r\n"),
         QStringLiteral("Файл vedom.set поврежден: он короче записи заголовка ведомости.\r\n"
                        "Восстановите файл и запустите программу еще раз.")},
        message);
    return record ? SheetHeader::decode(*record) : std::nullopt;
}

bool save(const QString &file, const SheetHeader &h, QString *error)
{
    return binfile::writeAt(file, 0, h.encode(), error);
}

} // namespace SheetHeaderFile
