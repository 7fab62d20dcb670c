/*
 * Masks answer keys for the key file and unmasks them again, and maps the file's 1503 bytes to
 * three 501-byte blocks in the order filler, masked keys, masks. KeyFile ties this to a folder:
 * path() resolves the file inside the work folder, and read(), exists() and write() all go through
 * it, so a folder leading outside gives nothing.
 */
#include "server/core/questionkeys.h"

#include "platform/core/binaryfile.h"
#include "platform/core/valuetext.h"
#include "platform/core/workfolder.h"

#include <QFileInfo>
#include <cmath>

QuestionKeys QuestionKeys::fromPlain(const KeyArray &plain)
{
    QuestionKeys k;
    for (int q = 1; q <= Questions; ++q) {
        k.filler[q] = valuetext::randomByte();
        // The mask is the floor of a random fraction times 251: a fraction of 0.5 gives 125, and
        // any fraction below 1 keeps the mask within 0..250.
        k.keyMask[q] = static_cast<quint8>(std::floor(valuetext::randomFraction() * (MaskLimit + 1)));
        // Clamped to 255 so that a plain value above 5 cannot wrap around the byte; keys 0..5
        // never reach the clamp.
        k.maskedKeys[q] = static_cast<quint8>(qMin(255, plain[q] + k.keyMask[q]));
    }
    return k;
}

std::optional<KeyArray> QuestionKeys::plain() const
{
    KeyArray out{};
    for (int q = 1; q <= Questions; ++q) {
        if (maskedKeys[q] < keyMask[q])
            return std::nullopt;
        out[q] = static_cast<quint8>(maskedKeys[q] - keyMask[q]);
    }
    return out;
}

QByteArray QuestionKeys::encode() const
{
    QByteArray out;
    out.reserve(Size);
    for (const KeyArray *block : {&filler, &maskedKeys, &keyMask})
        out.append(reinterpret_cast<const char *>(block->data()), 501);
    return out;
}

std::optional<QuestionKeys> QuestionKeys::decode(QByteArrayView bytes)
{
    if (bytes.size() < Size)
        return std::nullopt;
    QuestionKeys k;
    int pos = 0;
    for (KeyArray *block : {&k.filler, &k.maskedKeys, &k.keyMask})
        for (quint8 &b : *block)
            b = static_cast<quint8>(bytes[pos++]);
    return k;
}

namespace KeyFile {

std::optional<QString> path(const QString &folder)
{
    const auto dir = WorkFolder::inside(folder.trimmed());
    if (!dir)
        return std::nullopt;
    return *dir + QStringLiteral("/quest.tst");
}

bool exists(const QString &folder)
{
    const auto p = path(folder);
    return p && WorkFolder::existsExactly(*p);
}

std::optional<QuestionKeys> read(const QString &folder, QString *error)
{
    const auto p = path(folder);
    if (!p) {
        if (error)
            *error = QStringLiteral("недопустимый путь к папке");
        return std::nullopt;
    }
    const auto data = binfile::readAll(*p, error);
    if (!data)
        return std::nullopt;
    auto k = QuestionKeys::decode(*data);
    if (!k && error)
        *error = QStringLiteral("файл короче 1503 байт");
    return k;
}

bool write(const QString &folder, const KeyArray &plain, QString *error)
{
    const auto p = path(folder);
    if (!p) {
        if (error)
            *error = QStringLiteral("недопустимый путь к папке");
        return false;
    }
    return binfile::writeAt(*p, 0, QuestionKeys::fromPlain(plain).encode(), error);
}

} // namespace KeyFile
