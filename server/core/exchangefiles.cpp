#include "server/core/exchangefiles.h"

#include "platform/core/workfolder.h"

#include <QDir>

namespace {

void removeMatching(const QString &dir, const QStringList &patterns)
{
    QDir d(dir);
    const auto names = d.entryList(patterns, QDir::Files | QDir::NoDotAndDotDot);
    for (const QString &n : names)
        d.remove(n);
}

} // namespace

void clearExchangeFiles()
{
    removeMatching(WorkFolder::path(QStringLiteral("Temp")), {QStringLiteral("*")});
    const QString root = WorkFolder::root();
    removeMatching(root, {QStringLiteral("*info*.tst")});
    removeMatching(root, {QStringLiteral("*spis*.tst")});
    removeMatching(root, {QStringLiteral("sinf*.tst")});
}
