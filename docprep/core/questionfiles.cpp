#include "docprep/core/questionfiles.h"

#include "platform/core/valuetext.h"
#include "platform/core/workfolder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace QuestionFiles {

QString mergedName(int count)
{
    return QStringLiteral("Тесты_") + QString::number(count) + QStringLiteral(".doc");
}

QString questionName(int n)
{
    return QString::number(n) + QStringLiteral(".doc");
}

QString withoutBreaksName(const QString &fileName)
{
    return QStringLiteral("Без разделителей_") + fileName;
}

int typedCount(const QString &typed)
{
    const double v = valuetext::numberOrZero(typed);
    if (std::isnan(v))
        return 0;
    const double n = std::nearbyint(std::min(v, double(MaxCount)));
    return n < 1 ? 0 : static_cast<int>(n);
}

int firstMissing(const QString &folder, int count)
{
    for (int i = 1; i <= count; ++i)
        if (!WorkFolder::existsExactly(QDir(folder).filePath(questionName(i))))
            return i;
    return 0;
}

int nextPercent(int done, double step)
{
    return static_cast<int>(valuetext::roundHalfEven(done + step));
}

std::optional<QString> withoutBreaksPath(const QString &folder, const QString &fileName, const QString &typed)
{
    QString name = typed.trimmed();
    if (name.isEmpty())
        name = withoutBreaksName(fileName);
    // Only a separator, or a name that is the folder itself or its parent,
    // leads out of the folder; dots inside a name ("Тест..doc") do not, and
    // refusing them would refuse the default name of such a document.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return std::nullopt;
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".doc");
    return QDir(folder).filePath(name);
}

bool splitOverwritesSource(const QString &fileName, int count)
{
    if (!fileName.endsWith(QStringLiteral(".doc")))
        return false;
    bool number = false;
    const int n = fileName.chopped(4).toInt(&number);
    return number && n >= 1 && n <= count && questionName(n) == fileName;
}

} // namespace QuestionFiles
