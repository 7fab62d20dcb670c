#include "server/core/names.h"

#include <QStringList>

namespace {

bool holdsNone(const QString &text, std::size_t first)
{
    for (std::size_t i = first; i < badNameChars.size(); ++i)
        if (text.contains(QChar(badNameChars[i])))
            return false;
    return true;
}

} // namespace

bool isValidName(const QString &text)
{
    return holdsNone(text, 0);
}

bool isValidPath(const QString &text)
{
    return holdsNone(text, 1);
}

bool staysInWorkFolder(const QString &relative)
{
    // Readers trim the stored path before they use it.
    const QString path = relative.trimmed();
    if (path.startsWith(QLatin1Char('\\')) || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char(':')))
        return false;
    // A name of dots only names no folder of its own: "." and ".." lead
    // elsewhere, and the examiner's file system drops trailing dots and
    // blanks from a name, so "..." and ". ." would too.
    for (const QString &name : path.split(QLatin1Char('\\'))) {
        const QString bare = name.trimmed();
        if (!bare.isEmpty() && bare.count(QLatin1Char('.')) + bare.count(QLatin1Char(' ')) == bare.size())
            return false;
    }
    return true;
}

QString forbiddenNameChars()
{
    return QStringLiteral("/\\?:<>|\"*");
}

QString forbiddenPathChars()
{
    return QStringLiteral("/?:<>|\"*");
}
