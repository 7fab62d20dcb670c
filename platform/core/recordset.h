#pragma once
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <QVector>

// What a data control shows: a table name or a query, with its values bound.
struct SqlSource
{
    QString sql;
    QVariantList binds;

    // "SELECT * FROM <table>"; the table name is one of the program's own.
    static SqlSource table(const QString &name);
    bool operator==(const SqlSource &) const = default;
};

// A data control: a record source run against the database, its records held
// in memory in the order the database returned them. Grids bind to it and
// redraw on every refresh.
class RecordSet : public QObject
{
    Q_OBJECT
public:
    explicit RecordSet(const QSqlDatabase &db, QObject *parent = nullptr);

    void setRecordSource(const SqlSource &source);
    const SqlSource &recordSource() const { return m_source; }

    // Runs the record source. On failure the records stay as they were and
    // the reason is in lastError().
    bool refresh();

    int recordCount() const { return static_cast<int>(m_rows.size()); }
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    const QStringList &fieldNames() const { return m_fields; }
    int fieldIndex(const QString &name) const;
    QVariant value(int record, int field) const;
    QVariant value(int record, const QString &field) const;
    const QString &lastError() const { return m_error; }
    QSqlDatabase database() const { return m_db; }

Q_SIGNALS:
    void refreshed();

private:
    QSqlDatabase m_db;
    SqlSource m_source;
    QStringList m_fields;
    QVector<QVariantList> m_rows;
    QString m_error;
};
