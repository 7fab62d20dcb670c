#include "server/core/names.h"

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

QString forbiddenNameChars()
{
    return QStringLiteral("/\\?:<>|\"*");
}

QString forbiddenPathChars()
{
    return QStringLiteral("/?:<>|\"*");
}
