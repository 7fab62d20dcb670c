#include "platform/core/binaryfile.h"

#include "platform/core/workfolder.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace binfile {

std::optional<QByteArray> readAll(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return std::nullopt;
    }
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = f.errorString();
        return std::nullopt;
    }
    return data;
}

std::optional<QByteArray> readRecordFile(const QString &path, qsizetype size, const RecordFileMessages &messages,
                                         QString *message)
{
    auto fail = [message](const QString &text) -> std::optional<QByteArray> {
        if (message)
            *message = text;
        return std::nullopt;
    };
    if (!WorkFolder::existsExactly(path))
        return fail(messages.missing);
    QString why;
    auto data = readAll(path, &why);
    if (!data)
        return fail(messages.unreadable + why);
    if (data->size() < size)
        return fail(messages.tooShort);
    data->truncate(size);
    return data;
}

bool writeAfresh(const QString &path, QByteArrayView data, QString *error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data.data(), data.size()) != data.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

bool writeAt(const QString &path, qint64 offset, QByteArrayView data, QString *error)
{
    // A file marked read-only is left as it is even when the program runs
    // with rights that could write it anyway: whoever marked it meant to keep
    // it from changing.
    const QFileInfo info(path);
    if (info.exists() && !(info.permissions() & QFileDevice::WriteOwner)) {
        if (error)
            *error = QStringLiteral("Файл доступен только для чтения.");
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(offset) || f.write(data.data(), data.size()) != data.size()
        || !f.flush()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace binfile
