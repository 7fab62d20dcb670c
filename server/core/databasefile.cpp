#include "server/core/databasefile.h"

#include "platform/core/database.h"
#include "platform/core/valuetext.h"
#include "platform/core/workfolder.h"

#include <QSqlQuery>

namespace DatabaseFile {

QString path()
{
    return WorkFolder::path(QStringLiteral("bdtester.mdb"));
}

QString backupPath(const QDate &day)
{
    return WorkFolder::path(QStringLiteral("Backup/bdtester_") + valuetext::formatMonthFirst(day) + QStringLiteral(".mdb"));
}

std::optional<QSqlDatabase> open(QString *error, const QString &connection)
{
    auto db = Db::open(path(), connection, error);
    if (!db)
        return db;
    QSqlQuery q(*db);
    // A file on a system that cannot keep the log stays in its own mode;
    // the waits still apply.
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA busy_timeout=10000"));
    return db;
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
