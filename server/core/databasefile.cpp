#include "server/core/databasefile.h"

#include "platform/core/database.h"
#include "platform/core/vb.h"
#include "platform/core/workfolder.h"

namespace DatabaseFile {

QString path()
{
    return WorkFolder::path(QStringLiteral("bdtester.mdb"));
}

QString backupPath(const QDate &day)
{
    return WorkFolder::path(QStringLiteral("Backup/bdtester_") + vb::formatMonthFirst(day) + QStringLiteral(".mdb"));
}

std::optional<QSqlDatabase> open(QString *error)
{
    return Db::open(path(), ConnectionName, error);
}

bool hasBackup(const QDate &day)
{
    return WorkFolder::existsExactly(backupPath(day));
}

bool backup(QSqlDatabase &db, const QDate &day, QString *error)
{
    return Db::backupTo(db, backupPath(day), error);
}

} // namespace DatabaseFile
