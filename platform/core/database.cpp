#include "platform/core/database.h"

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

// LIKE with '%' and '_' and an optional escape character, letter case folded
// for every alphabet.
bool likeMatch(QStringView pat, QStringView str, QChar esc, bool hasEsc)
{
    qsizetype p = 0, s = 0, starP = -1, starS = -1;
    while (s < str.size()) {
        if (p < pat.size()) {
            QChar pc = pat[p];
            if (hasEsc && pc == esc && p + 1 < pat.size()) {
                if (pat[p + 1].toCaseFolded() == str[s].toCaseFolded()) {
                    p += 2;
                    ++s;
                    continue;
                }
            } else if (pc == QLatin1Char('%')) {
                starP = p++;
                starS = s;
                continue;
            } else if (pc == QLatin1Char('_') || pc.toCaseFolded() == str[s].toCaseFolded()) {
                ++p;
                ++s;
                continue;
            }
        }
        if (starP < 0)
            return false;
        p = starP + 1;
        s = ++starS;
    }
    while (p < pat.size() && pat[p] == QLatin1Char('%'))
        ++p;
    return p == pat.size();
}

void likeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // like(pattern, value [, escape])
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return; // NULL result
    const auto text = [](sqlite3_value *v) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    };
    const QString pat = text(argv[0]);
    const QString str = text(argv[1]);
    QChar esc;
    bool hasEsc = false;
    if (argc == 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL) {
        const QString e = text(argv[2]);
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        esc = e[0];
        hasEsc = true;
    }
    sqlite3_result_int(ctx, likeMatch(pat, str, esc, hasEsc) ? 1 : 0);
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
        rc = sqlite3_create_function_v2(h, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, likeFunction,
                                        nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(h, "like", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, likeFunction,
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

QString likePattern(const QString &typed)
{
    QString out;
    out.reserve(typed.size());
    for (QChar c : typed) {
        if (c == QLatin1Char('*'))
            out += QLatin1Char('%');
        else if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + QString(c);
        else
            out += c;
    }
    return out;
}

} // namespace Db
