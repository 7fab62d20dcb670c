/*
 * Turns the filled boxes of a search window into one parameterized query. Each condition adds a
 * WHERE term with a placeholder and binds its value after the base query's own binds. A number or
 * date box that does not parse cancels the whole query, and the comparison sign is checked before
 * it is spliced into the SQL.
 */
#include "server/core/searchquery.h"

#include "platform/core/database.h"
#include "platform/core/valuetext.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

namespace {

// A number as a person types it: digits, an optional sign, an optional
// fraction after "." or ",". Nothing for anything else.
std::optional<QVariant> readNumber(const QString &text)
{
    // The pattern admits at most one separator, so "1.5" passes but "1.2.3", "1e3" or an empty
    // string do not.
    static const QRegularExpression number(QStringLiteral("^[+-]?\\d+([.,]\\d+)?$"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    // Without a separator the text is read as a 64-bit integer; one too long to fit fails
    // toLongLong and falls through to be read as a double.
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char(','))) {
        const qlonglong whole = t.toLongLong(&ok);
        if (ok)
            return QVariant(whole);
    }
    QString dotted = t;
    dotted.replace(QLatin1Char(','), QLatin1Char('.'));
    const double d = dotted.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return QVariant(d);
}

// A date as the lists show it, day first; the stored form is also taken.
std::optional<QVariant> readDate(const QString &text)
{
    const QString t = text.trimmed();
    // Day-first is tried before ISO. Either way the stored ISO form is bound, so "14.03.2026" and
    // "2026-03-14" bind the same value.
    for (const QString &format : {QStringLiteral("d.M.yyyy"), QStringLiteral("yyyy-MM-dd")}) {
        const QDate d = QDate::fromString(t, format);
        if (d.isValid())
            return QVariant(valuetext::isoDate(d));
    }
    return std::nullopt;
}

// Only the four signs of the sign buttons reach the query.
QString checkedSign(const QString &sign)
{
    for (const char *s : {"=", ">", "<", "<>"})
        if (sign == QLatin1String(s))
            return sign;
    // Any other sign falls back to equality, so no unchecked text reaches the SQL.
    return QStringLiteral("=");
}

} // namespace

namespace SearchQuery {

std::optional<SqlSource> narrowed(const SqlSource &base, const QList<Condition> &conditions)
{
    QStringList where;
    // The base query's binds come first because its placeholders precede the WHERE ones.
    QVariantList binds = base.binds;
    const QString star = QStringLiteral("*");
    for (const Condition &c : conditions) {
        switch (c.kind) {
        case Condition::Text:
            where << (c.typed.contains(star) ? Db::maskCondition(c.field) : c.field + QStringLiteral("=?"));
            binds << c.typed;
            break;
        case Condition::NameOrId:
            if (c.typed.contains(star)) {
                where << Db::maskedIds(c.idField, c.nameTable, c.nameColumn);
                binds << c.typed;
            } else {
                where << c.idField + QStringLiteral("=?");
                binds << QVariant(c.id);
            }
            break;
        case Condition::Id:
            where << c.idField + QStringLiteral("=?");
            binds << QVariant(c.id);
            break;
        case Condition::Number:
        case Condition::Date: {
            const auto value = c.kind == Condition::Date ? readDate(c.typed) : readNumber(c.typed);
            if (!value)
                return std::nullopt;
            where << c.field + checkedSign(c.sign) + QStringLiteral("?");
            binds << *value;
            break;
        }
        }
    }
    return SqlSource{base.sql + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")), binds};
}

} // namespace SearchQuery
