/*
 * Supplies the tests' shared data: paths of the shipped question documents, their key table,
 * stored-list strings and a seeded catalogue. seedExam inserts the group, its students, the
 * discipline, the session and the exam in that order, each later row referring to ids returned by
 * earlier inserts. It then fills the discipline's work folder with question documents and, when
 * asked, a key file.
 */
#include "tests/support/catalogue.h"

#include "common/examrecords.h"
#include "platform/core/database.h"
#include "platform/core/workfolder.h"
#include "tests/support/scratchfolder.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

QString questionDocument(int n)
{
    return sourcePath(QStringLiteral("tests/data/questions/%1.doc").arg(n));
}

KeyArray questionDocumentKeys()
{
    KeyArray keys{};
    QFile f(sourcePath(QStringLiteral("tests/data/questions/keys.txt")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // Each line reads as "<question> <letter>", with the letter counted from A as 1, so "3 C" sets
    // keys[3] to 3; lines without exactly two space-separated parts are skipped.
    for (const QByteArray &line : f.readAll().split('\n')) {
        const auto parts = line.trimmed().split(' ');
        if (parts.size() == 2)
            keys[parts[0].toInt()] = static_cast<quint8>(parts[1].at(0) - 'A' + 1);
    }
    return keys;
}

QString storedList(std::initializer_list<int> values)
{
    // Slot 0 stays zero and the values fill from slot 1, so storedList({4, 2}) passes items[1] =
    // 4, items[2] = 2 and zeros after them to underscoreList.
    std::array<qint16, 51> items{};
    int i = 1;
    for (int v : values)
        items[i++] = static_cast<qint16>(v);
    return underscoreList(items);
}

SeededExam seedExam(QSqlDatabase &db, const ScratchFolder &folder, const SeedOptions &o)
{
    SeededExam s;
    QString error;
    // A failed insert is recorded as a non-fatal test failure naming the table and the error, and
    // it yields 0 so seeding goes on.
    auto add = [&](const char *table, const Db::Fields &fields) {
        const auto id = Db::insert(db, QString::fromLatin1(table), fields, &error);
        EXPECT_TRUE(id) << table << ": " << error.toStdString();
        return id.value_or(0);
    };
    s.groupId = add("groups", {{QStringLiteral("gruppa"), o.group}});
    int n = 0;
    // Codes are "<group id>-<n>" with n counting from 1 in list order, so group 3's second student
    // gets "3-2".
    for (const QString &fio : o.students)
        s.studentIds << add("students", {{QStringLiteral("fio"), fio},
                                         {QStringLiteral("shifr"), QStringLiteral("%1-%2").arg(s.groupId).arg(++n)},
                                         {QStringLiteral("gruppa"), s.groupId},
                                         {QStringLiteral("primech"), 0}});
    s.disciplineId = add("disciplines", {{QStringLiteral("disciplina"), o.discipline},
                                         {QStringLiteral("papka"), o.folder},
                                         {QStringLiteral("primech"), QString()},
                                         {QStringLiteral("obkolvop"), o.files}});
    s.sessionId = add("sessions", {{QStringLiteral("session"), QStringLiteral("Зимняя сессия")},
                                   {QStringLiteral("primech"), QString()}});
    s.examId = add("ekzameny", {{QStringLiteral("ekzamen"), o.exam},
                                {QStringLiteral("disciplina"), s.disciplineId},
                                {QStringLiteral("session"), s.sessionId},
                                {QStringLiteral("kolvop"), o.questions},
                                {QStringLiteral("timetest"), o.minutes},
                                {QStringLiteral("datecreate"), QStringLiteral("2026-12-01")},
                                {QStringLiteral("primech"), QString()}});

    s.folder = o.folder;
    const QString dir = WorkFolder::path(o.folder);
    QDir().mkpath(dir);
    // At most twelve documents are copied, whatever files says. The old target is removed first
    // because QFile::copy does not overwrite, and the copy is made owner-writable so later runs
    // can replace it.
    for (int q = 1; q <= o.files && q <= 12; ++q) {
        const QString target = dir + QStringLiteral("/%1.doc").arg(q);
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(questionDocument(q), target));
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    // The keys are returned even when no key file is written, so tests always have the plain keys
    // to compare against.
    s.keys = questionDocumentKeys();
    if (o.keyFile) {
        EXPECT_TRUE(KeyFile::write(o.folder, s.keys, &error)) << error.toStdString();
    }
    Q_UNUSED(folder);
    return s;
}
