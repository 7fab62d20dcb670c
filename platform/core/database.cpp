#include "platform/core/database.h"

#include "platform/core/textmask.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <sqlite3.h>

namespace {

QString fold(const QString &s)
{
    return s.toCaseFolded();
}

int nocaseCompare(void *, int la, const void *a, int lb, const void *b)
{
    const QString sa = QString::fromUtf8(static_cast<const char *>(a), la);
    const QString sb = QString::fromUtf8(static_cast<const char *>(b), lb);
    return QString::compare(fold(sa), fold(sb));
}

// A name as the alphabet orders it: letter case folded and "ё" read as "е",
// as a Russian dictionary does.
QString alphabetKey(const QString &s)
{
    return fold(s).replace(QChar(0x0451), QChar(0x0435));
}

// The Russian alphabet's order for lists sorted by name: "ё" beside "е"
// (after it only between names otherwise alike), capitals beside small
// letters. Names alike but for letter case still come in one fixed order.
int russianCompare(void *, int la, const void *a, int lb, const void *b)
{
    const QString sa = QString::fromUtf8(static_cast<const char *>(a), la);
    const QString sb = QString::fromUtf8(static_cast<const char *>(b), lb);
    if (const int c = QString::compare(alphabetKey(sa), alphabetKey(sb)))
        return c;
    if (const int c = QString::compare(fold(sa), fold(sb)))
        return c;
    return QString::compare(sa, sb);
}

QString valueText(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

// mask(pattern, value): 1 when the value matches the search mask, NULL for a
// NULL value; a malformed mask fails the statement. The pattern is read once
// per statement, not once per row.
void maskFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return; // NULL result
    if (const auto *cached = static_cast<const TextMask *>(sqlite3_get_auxdata(ctx, 0))) {
        sqlite3_result_int(ctx, cached->matches(valueText(argv[1])) ? 1 : 0);
        return;
    }
    QString why;
    auto compiled = TextMask::compile(valueText(argv[0]), &why);
    if (!compiled) {
        sqlite3_result_error(ctx, why.toUtf8().constData(), -1);
        return;
    }
    const bool hit = compiled->matches(valueText(argv[1]));
    // SQLite keeps the copy for the statement's next rows (or drops it at once).
    sqlite3_set_auxdata(ctx, 0, new TextMask(std::move(*compiled)),
                        [](void *p) { delete static_cast<TextMask *>(p); });
    sqlite3_result_int(ctx, hit ? 1 : 0);
}

bool registerFunctions(QSqlDatabase &db, QString *error)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) {
        if (error)
            *error = QStringLiteral("no SQLite handle");
        return false;
    }
    sqlite3 *h = *static_cast<sqlite3 *const *>(v.constData());
    if (!h)
        return false;
    int rc = sqlite3_create_collation_v2(h, "NOCASE", SQLITE_UTF8, nullptr, nocaseCompare, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_collation_v2(h, "RUSSIAN", SQLITE_UTF8, nullptr, russianCompare, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(h, "mask", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, maskFunction,
                                        nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && error)
        *error = QString::fromUtf8(sqlite3_errstr(rc));
    return rc == SQLITE_OK;
}

void setError(QString *error, const QSqlQuery &q)
{
    if (error)
        *error = q.lastError().text();
}

// Runs a statement meant to touch exactly one row (the one of an id).
bool execOnOneRow(QSqlQuery &q, QString *error)
{
    if (!q.exec()) {
        setError(error, q);
        return false;
    }
    if (q.numRowsAffected() != 1) {
        if (error)
            *error = QStringLiteral("record not found");
        return false;
    }
    return true;
}

QString quotedName(const QString &n)
{
    // Names come from the program, never from a user; quoting only guards
    // against a name that happens to be an SQL word ("session").
    return QLatin1Char('"') + n + QLatin1Char('"');
}

} // namespace

namespace Db {

std::optional<QSqlDatabase> open(const QString &file, const QString &name, QString *error)
{
    if (!QFileInfo(file).isFile()) {
        if (error)
            *error = QStringLiteral("file not found: ") + file;
        return std::nullopt;
    }
    if (QSqlDatabase::contains(name))
        close(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        return std::nullopt;
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA foreign_keys=ON")) || !registerFunctions(db, error)
        || !q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        if (error && error->isEmpty())
            *error = q.lastError().text();
        q = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        return std::nullopt;
    }
    return db;
}

void close(const QString &name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool select(QSqlQuery &q, const QString &sql, const QVariantList &binds, QString *error)
{
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    if (ok) {
        for (const QVariant &v : binds)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok && error)
        *error = q.lastError().text();
    return ok;
}

std::optional<qint64> insert(QSqlDatabase &db, const QString &table, const Fields &fields, QString *error)
{
    QStringList names, marks;
    for (const auto &f : fields) {
        names << quotedName(f.first);
        marks << QStringLiteral("?");
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO ") + quotedName(table) + QStringLiteral(" (") + names.join(QLatin1Char(','))
              + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'));
    for (const auto &f : fields)
        q.addBindValue(f.second);
    if (!q.exec()) {
        setError(error, q);
        return std::nullopt;
    }
    return q.lastInsertId().toLongLong();
}

bool update(QSqlDatabase &db, const QString &table, qint64 id, const Fields &fields, QString *error)
{
    QStringList sets;
    for (const auto &f : fields)
        sets << quotedName(f.first) + QStringLiteral("=?");
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE ") + quotedName(table) + QStringLiteral(" SET ") + sets.join(QLatin1Char(','))
              + QStringLiteral(" WHERE id=?"));
    for (const auto &f : fields)
        q.addBindValue(f.second);
    q.addBindValue(id);
    return execOnOneRow(q, error);
}

bool remove(QSqlDatabase &db, const QString &table, qint64 id, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM ") + quotedName(table) + QStringLiteral(" WHERE id=?"));
    q.addBindValue(id);
    return execOnOneRow(q, error);
}

std::optional<bool> hasRecord(const QSqlDatabase &db, const QString &table, const Fields &values, QString *error)
{
    QStringList conditions;
    QVariantList binds;
    for (const auto &[column, value] : values) {
        conditions << quotedName(column) + QStringLiteral("=?");
        binds << value;
    }
    QSqlQuery q(db);
    if (!select(q, QStringLiteral("SELECT 1 FROM ") + quotedName(table) + QStringLiteral(" WHERE ")
                       + conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" LIMIT 1"),
                binds, error))
        return std::nullopt;
    const bool found = q.next();
    if (q.lastError().isValid()) {
        setError(error, q);
        return std::nullopt;
    }
    return found;
}

bool backupTo(QSqlDatabase &db, const QString &target, QString *error)
{
    // VACUUM INTO refuses an existing file: copy beside the target, then
    // rename over it, so a failed copy never destroys an earlier one.
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("VACUUM INTO ?"));
    q.addBindValue(partial);
    if (!q.exec()) {
        setError(error, q);
        QFile::remove(partial);
        return false;
    }
    // rename(2) replaces an earlier copy of the same name in one step.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        if (error)
            *error = QStringLiteral("cannot rename to ") + target;
        QFile::remove(partial);
        return false;
    }
    return true;
}

QString maskCondition(const QString &column)
{
    return QStringLiteral("mask(?, ") + column + QLatin1Char(')');
}

QString maskedIds(const QString &idColumn, const QString &table, const QString &nameColumn)
{
    return idColumn + QStringLiteral(" IN (SELECT id FROM ") + quotedName(table) + QStringLiteral(" WHERE ")
        + maskCondition(quotedName(nameColumn)) + QLatin1Char(')');
}

} // namespace Db
