#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

using KeyArray = std::array<quint8, 501>;

// The answer-key file "quest.tst" of a question folder: 1503 bytes, three
// blocks of 501 (a random filler, the masked keys, the masks). Byte q of a
// block belongs to question q; element 0 is never a question and stays 0.
// A plain key is masked key minus mask: 0 unset, 1..5 answers a..e.
struct QuestionKeys
{
    static constexpr int Size = 1503;
    static constexpr int Questions = 500;
    // Masks are drawn below this, so that a key of at most 5 plus its mask
    // always fits in a byte.
    static constexpr int MaskLimit = 250;

    KeyArray filler{};
    KeyArray maskedKeys{};
    KeyArray keyMask{};

    // Masks plain keys with a fresh filler and fresh masks.
    static QuestionKeys fromPlain(const KeyArray &plain);
    // The plain keys of questions 1..500; nothing when a masked byte is below
    // its mask (a damaged file).
    std::optional<KeyArray> plain() const;

    QByteArray encode() const;
    static std::optional<QuestionKeys> decode(QByteArrayView bytes);
};

namespace KeyFile {

// "<work folder>/<folder>/quest.tst"; nothing when the folder would lead
// outside the work folder.
std::optional<QString> path(const QString &folder);
// The file exists under exactly the name "quest.tst".
bool exists(const QString &folder);
// Reads the masked keys and the masks; nothing when the file is missing,
// unreadable or short (the reason in *error).
std::optional<QuestionKeys> read(const QString &folder, QString *error = nullptr);
// Writes the plain keys masked afresh over the whole file.
bool write(const QString &folder, const KeyArray &plain, QString *error = nullptr);

} // namespace KeyFile
