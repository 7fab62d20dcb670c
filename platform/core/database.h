#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QList>
#include <QPair>
#include <optional>

// The one database connection of a program, over SQLite.
//
// Every connection opened here enforces references (a refused delete comes
// back as an error) and compares texts the way a Russian user expects: "="
// under the NOCASE collation and the search masks ignore letter case for
// Cyrillic too, not only for Latin letters. A list sorted by name asks for
// "ORDER BY <column> COLLATE RUSSIAN": the Russian alphabet's order, letter
// case aside and "ё" beside "е".
namespace Db {

// Opens `file` (which must exist: the program never creates its database)
// under the connection name `name`.
std::optional<QSqlDatabase> open(const QString &file, const QString &name, QString *error);

// Closes and removes the connection `name`.
void close(const QString &name);

using Fields = QList<QPair<QString, QVariant>>;

// Runs a query of the program's own text on `q`, forward only, with the
// values bound in order; the records are then read with q.next().
bool select(QSqlQuery &q, const QString &sql, const QVariantList &binds, QString *error);

// INSERT of one row; table and field names are the program's constants, every
// value is bound. Returns the new id.
std::optional<qint64> insert(QSqlDatabase &db, const QString &table, const Fields &fields, QString *error);
bool update(QSqlDatabase &db, const QString &table, qint64 id, const Fields &fields, QString *error);
bool remove(QSqlDatabase &db, const QString &table, qint64 id, QString *error);

// Whether `table` holds a record whose fields equal the values, as the
// database compares them (the duplicate query of the catalogue windows).
// Nothing when the query failed.
std::optional<bool> hasRecord(const QSqlDatabase &db, const QString &table, const Fields &values, QString *error);

// A consistent copy of the open database written to `target`, replacing a
// copy of that name; the database itself is only read.
bool backupTo(QSqlDatabase &db, const QString &target, QString *error);

// The condition "the column matches the search mask bound here" (see
// TextMask for what a mask means); the mask is bound as the value, so no
// typed text ever becomes part of the query. A malformed mask fails the query.
QString maskCondition(const QString &column);

// The condition "idColumn is the id of a record of `table` whose nameColumn
// matches the mask bound here": the names are matched first, in their own
// table, and the rows then reached by id, so a long list is never matched
// row by row.
QString maskedIds(const QString &idColumn, const QString &table, const QString &nameColumn);

} // namespace Db
