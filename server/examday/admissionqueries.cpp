/*
 * Keeps admissions in a database table, and looks up the students, exams and stored grades that
 * admitting students and accepting results need. Question numbers are stored as a blob of
 * little-endian pairs, and the slot and the scale in their own encodings. A record is written
 * either by the one-call save or through a statement made once by prepareSave. loadRecent drops
 * stale rows before reading the rest back, skipping any that fail to decode.
 */
#include "server/examday/admissionqueries.h"

#include "server/core/gradetypes.h"
#include "platform/core/valuetext.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Always returns false, so that exec() || failed(q, error) yields the query's result; the error
// text is stored only when a place for it is given.
bool failed(const QSqlQuery &q, QString *error)
{
    if (error)
        *error = q.lastError().text();
    return false;
}

QByteArray questionBytes(const std::array<qint16, 51> &numbers)
{
    QByteArray out;
    // Each number becomes two bytes, low byte first, so 51 numbers give 102 bytes; for example,
    // 261 becomes 0x05 and then 0x01.
    for (qint16 n : numbers)
        out += char(n & 0xff), out += char((n >> 8) & 0xff);
    return out;
}

std::array<qint16, 51> questionsFrom(const QByteArray &bytes)
{
    std::array<qint16, 51> out{};
    // Pairs are read only while both of their bytes exist; a short blob leaves the later positions
    // 0, and an odd last byte is ignored.
    for (int k = 0; k < 51 && 2 * k + 1 < bytes.size(); ++k)
        out[k] = static_cast<qint16>(quint8(bytes[2 * k]) | (quint8(bytes[2 * k + 1]) << 8));
    return out;
}

} // namespace

namespace AdmissionQueries {

bool ensureTable(QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    // UNIQUE (student, ekzamen), together with the INSERT OR REPLACE of prepareSave, keeps one
    // admission per student and exam, so saving again replaces the earlier one.
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS admissions ("
                               "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "student INTEGER NOT NULL, "
                               "ekzamen INTEGER NOT NULL, "
                               "fio TEXT NOT NULL, "
                               "ekzamenname TEXT NOT NULL, "
                               "zadvop BLOB NOT NULL, "
                               "computer TEXT NOT NULL, "
                               "admitted TEXT NOT NULL, "
                               "due INTEGER NOT NULL, "
                               "slot BLOB NOT NULL, "
                               "scale BLOB NOT NULL, "
                               "UNIQUE (student, ekzamen))")))
        return failed(q, error);
    return true;
}

std::optional<StudentRow> findStudent(QSqlDatabase &db, qint32 studentId)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT fio, primech FROM students WHERE id=?"));
    q.addBindValue(studentId);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return StudentRow{valuetext::trimBlanks(q.value(0).toString()), q.value(1).toLongLong()};
}

std::optional<QString> findExamName(QSqlDatabase &db, qint32 examId)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT ekzamen FROM ekzameny WHERE id=?"));
    q.addBindValue(examId);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return valuetext::trimBlanks(q.value(0).toString());
}

bool examExists(QSqlDatabase &db, qint32 examId)
{
    return findExamName(db, examId).has_value();
}

std::optional<bool> testedOn(QSqlDatabase &db, qint32 studentId, qint32 examId, const QDate &day)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT id FROM ocenki WHERE student=? AND ekzamen=? AND datetest=? AND tipoc=? LIMIT 1"));
    q.addBindValue(studentId);
    q.addBindValue(examId);
    q.addBindValue(valuetext::isoDate(day));
    q.addBindValue(GradeType::TestResult);
    // nullopt tells a failed query apart from false, which means no test result on that day.
    if (!q.exec())
        return std::nullopt;
    return q.next();
}

bool resultStored(QSqlDatabase &db, qint32 studentId, qint32 examId, const QString &questions, const QString &answers)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "SELECT id FROM ocenki WHERE student=? AND ekzamen=? AND tipoc=? AND zadvop=? AND otvety=? LIMIT 1"));
    q.addBindValue(studentId);
    q.addBindValue(examId);
    q.addBindValue(GradeType::TestResult);
    q.addBindValue(questions);
    q.addBindValue(answers);
    // A failed query reads as not stored, the same as no match.
    return q.exec() && q.next();
}

bool save(QSqlDatabase &db, const Admission &a, QString *error)
{
    QSqlQuery q = prepareSave(db);
    // Prepares the statement on every call; for many saves, prepareSave once and reuse the
    // statement with the four-argument save.
    return save(q, a, QDateTime::currentDateTime().toString(Qt::ISODate), error);
}

QSqlQuery prepareSave(QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO admissions (student, ekzamen, fio, ekzamenname, zadvop, computer, "
                             "admitted, due, slot, scale) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    return q;
}

bool save(QSqlQuery &prepared, const Admission &a, const QString &admittedAt, QString *error)
{
    const QVariantList values{a.studentId,
                              a.examId,
                              a.studentName,
                              a.examName,
                              questionBytes(a.questionNumbers),
                              a.terminal.toString(),
                              admittedAt,
                              a.resultDueMs,
                              a.slot.encode(),
                              a.scale.encode()};
    // Binds by position in the order of the INSERT's columns, so changing either list means
    // changing the other.
    for (int k = 0; k < values.size(); ++k)
        prepared.bindValue(k, values[k]);
    return prepared.exec() || failed(prepared, error);
}

bool forget(QSqlDatabase &db, qint32 studentId, qint32 examId, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM admissions WHERE student=? AND ekzamen=?"));
    q.addBindValue(studentId);
    q.addBindValue(examId);
    return q.exec() || failed(q, error);
}

QList<Admission> loadRecent(QSqlDatabase &db, qint64 nowMs, qint64 keepOverMs)
{
    QList<Admission> out;
    QSqlQuery q(db);
    // Rows due at or before nowMs - keepOverMs are deleted first. For example, with keepOverMs
    // 600000, a row due eleven minutes ago is dropped, while one due nine minutes ago is still
    // loaded even though it has expired.
    q.prepare(QStringLiteral("DELETE FROM admissions WHERE due<=?"));
    q.addBindValue(nowMs - keepOverMs);
    q.exec();
    if (!q.exec(QStringLiteral("SELECT student, ekzamen, fio, ekzamenname, zadvop, computer, due, slot, scale "
                               "FROM admissions")))
        return out;
    while (q.next()) {
        const auto slot = ExamSlot::decode(q.value(7).toByteArray());
        const auto scale = GradeScale::decode(q.value(8).toByteArray());
        // A row whose slot or scale fails to decode is skipped but kept in the table.
        if (!slot || !scale)
            continue;
        Admission a;
        a.studentId = q.value(0).toInt();
        a.examId = q.value(1).toInt();
        a.studentName = q.value(2).toString();
        a.examName = q.value(3).toString();
        a.questionNumbers = questionsFrom(q.value(4).toByteArray());
        a.terminal = QHostAddress(q.value(5).toString());
        a.resultDueMs = q.value(6).toLongLong();
        a.slot = *slot;
        a.scale = *scale;
        out << a;
    }
    return out;
}

} // namespace AdmissionQueries
