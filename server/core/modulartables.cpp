/*
 * Reads and writes `moduli` records, each of which holds up to 25 rules in numbered columns.
 * tableAt turns a query record into a table, reading only the first `kolvar` rules. fieldsOf
 * checks a table and builds every column of a record for addTable and changeTable. rangeOf,
 * columnName and valueOf map each RuleField to its allowed range, its column and its struct
 * member, so reading and writing both walk AllFields and never name a column by hand.
 */
#include "server/core/modulartables.h"

#include "platform/core/database.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <array>

namespace ModularTables {

namespace {

const QString Table = QStringLiteral("moduli");

constexpr std::array<RuleField, RuleFieldCount> AllFields = {
    RuleField::PointsGrade, RuleField::RatingFrom, RuleField::RatingTo, RuleField::TestGrade, RuleField::FinalGrade};

void setError(QString *error, const QString &why)
{
    if (error)
        *error = why;
}

// The table on the query's current record. A record whose count of rules
// is out of bounds gives what it can hold, so a reader never walks past
// rule 25 or below rule 1.
ModularTable tableAt(const QSqlQuery &q)
{
    const QSqlRecord r = q.record();
    ModularTable t;
    t.id = q.value(r.indexOf(QStringLiteral("id"))).toLongLong();
    t.moduleCount = q.value(r.indexOf(QStringLiteral("kolmod"))).toInt();
    t.name = q.value(r.indexOf(QStringLiteral("nazvan"))).toString();
    // kolvar 30 reads as 25 rules, and -1 reads as none.
    const int count = qBound(0, q.value(r.indexOf(QStringLiteral("kolvar"))).toInt(), MaxRules);
    for (int n = 1; n <= count; ++n) {
        ModularRule rule;
        for (RuleField f : AllFields)
            valueOf(rule, f) = q.value(r.indexOf(columnName(f, n))).toInt();
        t.rules << rule;
    }
    return t;
}

// The columns a save writes: every rule of the record, those after the
// table's own rules emptied. Nothing when the table does not fit a record.
std::optional<Db::Fields> fieldsOf(const ModularTable &t, QString *error)
{
    if (!ModuleCountRange.holds(t.moduleCount)) {
        setError(error, QStringLiteral("number of modules out of range: %1").arg(t.moduleCount));
        return std::nullopt;
    }
    if (t.rules.size() > MaxRules) {
        setError(error, QStringLiteral("more than %1 rules").arg(MaxRules));
        return std::nullopt;
    }
    // An empty name is stored as an empty text, as the other catalogue
    // windows store their optional texts.
    Db::Fields fields = {{QStringLiteral("kolmod"), t.moduleCount},
                         {QStringLiteral("nazvan"), t.name.isNull() ? QStringLiteral("") : t.name},
                         {QStringLiteral("kolvar"), int(t.rules.size())}};
    // All 25 rules are written, not just the table's own: a table with 3 rules stores zeros in
    // rules 4 to 25. Zero lies in every range, so emptied rules always pass the check.
    for (int n = 1; n <= MaxRules; ++n) {
        const ModularRule rule = n <= t.rules.size() ? t.rules.at(n - 1) : ModularRule{};
        for (RuleField f : AllFields) {
            const int v = valueOf(rule, f);
            // A value out of range stops the save before anything is written, and the column is
            // named, as in "rb_k4 out of range: 120".
            if (!rangeOf(f).holds(v)) {
                setError(error, QStringLiteral("%1 out of range: %2").arg(columnName(f, n)).arg(v));
                return std::nullopt;
            }
            fields.append({columnName(f, n), v});
        }
    }
    return fields;
}

} // namespace

Range rangeOf(RuleField field)
{
    // Only the two rating bounds return inside the switch; every grade field falls through to
    // 0..5.
    switch (field) {
    case RuleField::RatingFrom:
    case RuleField::RatingTo:
        return {0, 99};
    case RuleField::PointsGrade:
    case RuleField::TestGrade:
    case RuleField::FinalGrade:
        break;
    }
    return {0, 5};
}

QString columnName(RuleField field, int number)
{
    static const std::array<QString, RuleFieldCount> words = {
        QStringLiteral("ocmod"), QStringLiteral("rb_n"), QStringLiteral("rb_k"), QStringLiteral("ocekz"),
        QStringLiteral("itog")};
    // The words are indexed by the enum's value, so their order must follow RuleField's
    // declaration: FinalGrade with number 12 gives "itog12".
    return words.at(static_cast<size_t>(field)) + QString::number(number);
}

int &valueOf(ModularRule &rule, RuleField field)
{
    switch (field) {
    case RuleField::PointsGrade:
        return rule.pointsGrade;
    case RuleField::RatingFrom:
        return rule.ratingFrom;
    case RuleField::RatingTo:
        return rule.ratingTo;
    case RuleField::TestGrade:
        return rule.testGrade;
    case RuleField::FinalGrade:
        // FinalGrade shares the return after the switch, and so does any value outside the enum.
        break;
    }
    return rule.finalGrade;
}

int valueOf(const ModularRule &rule, RuleField field)
{
    // Reuses the mutable overload only to read the member; the rule is not changed.
    return valueOf(const_cast<ModularRule &>(rule), field);
}

std::optional<ModularTable> tableById(const QSqlDatabase &db, qint64 id, QString *error)
{
    QSqlQuery q(db);
    if (!Db::select(q, QStringLiteral("SELECT * FROM moduli WHERE id=?"), {id}, error))
        return std::nullopt;
    if (!q.next()) {
        setError(error, QStringLiteral("record not found"));
        return std::nullopt;
    }
    return tableAt(q);
}

std::optional<ModularTable> tableForModuleCount(const QSqlDatabase &db, int moduleCount, QString *error)
{
    // The error is cleared first, so that no matching record (error empty) can be told apart from
    // a failed query (error set). When several records share the count, the first row the query
    // returns is used.
    setError(error, QString());
    QSqlQuery q(db);
    if (!Db::select(q, QStringLiteral("SELECT * FROM moduli WHERE kolmod=?"), {moduleCount}, error) || !q.next())
        return std::nullopt;
    return tableAt(q);
}

std::optional<bool> moduleCountTaken(const QSqlDatabase &db, int moduleCount, qint64 exceptId, QString *error)
{
    QSqlQuery q(db);
    // Leaving out exceptId lets a record that is being edited keep its own number of modules
    // without counting as a clash.
    if (!Db::select(q, QStringLiteral("SELECT COUNT(*) FROM moduli WHERE kolmod=? AND id<>?"), {moduleCount, exceptId},
             error)
        || !q.next())
        return std::nullopt;
    return q.value(0).toLongLong() > 0;
}

std::optional<qint64> addTable(QSqlDatabase &db, const ModularTable &table, QString *error)
{
    const auto fields = fieldsOf(table, error);
    if (!fields)
        return std::nullopt;
    // fieldsOf has no id column, so the table's id is ignored and the database assigns the new
    // one.
    return Db::insert(db, Table, *fields, error);
}

bool changeTable(QSqlDatabase &db, qint64 id, const ModularTable &table, QString *error)
{
    const auto fields = fieldsOf(table, error);
    // The && stops the update when fieldsOf refuses the table, so nothing is written.
    return fields && Db::update(db, Table, id, *fields, error);
}

} // namespace ModularTables
