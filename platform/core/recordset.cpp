/*
 * Runs a SqlSource through QSqlQuery and copies every returned row into memory. refresh() swaps in
 * the new field names and rows only after the whole query has succeeded. value() then reads that
 * copy by index or by case-insensitive field name.
 */
#include "platform/core/recordset.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

SqlSource SqlSource::table(const QString &name)
{
    // The name goes in double quotes with no bound values: Tests gives SELECT * FROM "Tests".
    return {QStringLiteral("SELECT * FROM \"") + name + QLatin1Char('"'), {}};
}

RecordSet::RecordSet(const QSqlDatabase &db, QObject *parent)
    : QObject(parent)
    , m_db(db)
{
}

void RecordSet::setRecordSource(const SqlSource &source)
{
    m_source = source;
}

bool RecordSet::refresh()
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(m_source.sql)) {
        m_error = q.lastError().text();
        return false;
    }
    for (const QVariant &v : m_source.binds)
        q.addBindValue(v);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return false;
    }
    const QSqlRecord rec = q.record();
    QStringList fields;
    for (int i = 0; i < rec.count(); ++i)
        fields << rec.fieldName(i);
    QVector<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row << q.value(i);
        rows << row;
    }
    // next() returns false on an error as well as at the end, so the error is checked before the
    // rows are kept.
    if (q.lastError().isValid()) {
        m_error = q.lastError().text();
        return false;
    }
    // Only here are the members replaced, so every failure above leaves the previous records in
    // place.
    m_fields = fields;
    m_rows = rows;
    m_error.clear();
    Q_EMIT refreshed();
    return true;
}

int RecordSet::fieldIndex(const QString &name) const
{
    // The first match wins; -1 when absent, which value() turns into an invalid QVariant.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RecordSet::value(int record, int field) const
{
    if (record < 0 || record >= m_rows.size() || field < 0 || field >= m_fields.size())
        return {};
    return m_rows[record][field];
}

QVariant RecordSet::value(int record, const QString &field) const
{
    return value(record, fieldIndex(field));
}
