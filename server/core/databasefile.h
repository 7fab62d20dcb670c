#pragma once
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// The database file of the work folder and its daily backup copies.
namespace DatabaseFile {

inline const QString ConnectionName = QStringLiteral("bdtester");

// "bdtester.mdb" of the work folder.
QString path();
// "Backup/bdtester_<mm-dd-yyyy>.mdb" of the work folder.
QString backupPath(const QDate &day);

// Opens the database (which must exist) as the connection of that name:
// the windows' one by default; the exam server and its result store open
// connections of their own on their threads. Readers and the writer do not
// hold each other up (write-ahead log), and a writer waits its turn instead
// of failing with "database is locked".
std::optional<QSqlDatabase> open(QString *error, const QString &connection = ConnectionName);

// Whether the day's copy is already there.
bool hasBackup(const QDate &day);
// Copies the open database to the day's backup file, replacing a copy of
// that day. The database is only read.
bool backup(QSqlDatabase &db, const QDate &day, QString *error);

} // namespace DatabaseFile
