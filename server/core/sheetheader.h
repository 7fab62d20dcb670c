#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

// The framing texts of every grade sheet (four title lines, two lines under
// the title, three signers), the whole content of "vedom.set": twelve fixed
// Windows-1251 fields, 570 bytes.
struct SheetHeader
{
    static constexpr int Size = 570;
    static constexpr std::array<int, 12> Widths = {80, 80, 80, 80, 50, 50, 30, 20, 30, 20, 30, 20};

    // Each field always holds exactly its width (padded with blanks).
    std::array<QString, 12> fields;

    SheetHeader();

    // Fixed-width assignment: cut or padded to the field's width.
    void set(int field, const QString &text);
    // The field for display or printing: leading and trailing blanks removed.
    QString get(int field) const;

    QString title(int n) const { return get(n - 1); }           // n = 1..4
    QString subtitle(int n) const { return get(3 + n); }        // n = 1..2
    QString signerPosition(int n) const { return get(4 + 2 * n); } // n = 1..3
    QString signerName(int n) const { return get(5 + 2 * n); }    // n = 1..3

    QByteArray encode() const;
    static std::optional<SheetHeader> decode(QByteArrayView bytes);
};

namespace SheetHeaderFile {

// "vedom.set" of the work folder.
QString path();
// Reads the file; a missing (under exactly this name), unreadable or short
// file gives nothing and the message to show in *message.
std::optional<SheetHeader> load(const QString &file, QString *message);
// Writes the 570 bytes from offset 0, over whatever the file held there; a
// file marked read-only is refused. False with the reason in *error when the
// bytes are not all written.
bool save(const QString &file, const SheetHeader &h, QString *error);

} // namespace SheetHeaderFile
