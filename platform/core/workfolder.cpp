/*
 * Resolves paths under a work-folder root taken from the environment, turning stored backslash
 * paths into slash paths. It also reads the exam port from the environment, with a default.
 */
#include "platform/core/workfolder.h"

#include <QDir>
#include <QFileInfo>

namespace WorkFolder {

QString root()
{
    QString r = qEnvironmentVariable("EXAM_ROOT");
    if (r.isEmpty())
        r = QDir::homePath() + QStringLiteral("/Test");
    // Trailing slashes are removed but a lone "/" is kept, e.g. "/srv/test//" gives "/srv/test".
    while (r.size() > 1 && r.endsWith(QLatin1Char('/')))
        r.chop(1);
    return r;
}

QString path(const QString &relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Leading slashes are dropped, so "\Sub\a.txt" becomes root + "/Sub/a.txt"; an empty relative
    // gives the root itself.
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    return rel.isEmpty() ? root() : root() + QLatin1Char('/') + rel;
}

QString nativePath(const QString &relative)
{
    return QDir::toNativeSeparators(path(relative));
}

std::optional<QString> inside(const QString &relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The colon check catches drive letters such as "c:". A ".." segment is refused even with
    // blanks around it.
    if (rel.startsWith(QLatin1Char('/')) || rel.contains(QLatin1Char(':')))
        return std::nullopt;
    const auto parts = rel.split(QLatin1Char('/'));
    for (const QString &p : parts)
        if (p.trimmed() == QLatin1String(".."))
            return std::nullopt;
    return path(rel);
}

bool existsExactly(const QString &fullPath)
{
    // Names on Linux are case-sensitive, so existence under this exact name is
    // what a directory search returning exactly the name meant.
    const QFileInfo fi(fullPath);
    return fi.exists() && fi.isFile();
}

quint16 examPort()
{
    bool ok = false;
    const uint p = qEnvironmentVariable("EXAM_PORT").toUInt(&ok);
    // A non-number, 0, or anything above 65535 falls back to 1001.
    return ok && p > 0 && p < 65536 ? static_cast<quint16>(p) : quint16(1001);
}

} // namespace WorkFolder
