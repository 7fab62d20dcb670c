#pragma once
#include "server/core/questionkeys.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <initializer_list>

class ScratchFolder;

// A small catalogue for tests: a group with students, a discipline whose
// question folder holds real question documents and a complete key file, a
// session and an exam.
struct SeededExam
{
    qint64 groupId = 0;
    qint64 disciplineId = 0;
    qint64 sessionId = 0;
    qint64 examId = 0;
    QList<qint64> studentIds;
    QString folder;   // relative to the work folder
    KeyArray keys{};  // plain keys of the folder's questions
};

struct SeedOptions
{
    QString group = QStringLiteral("ИС-21");
    QStringList students = {QStringLiteral("Иванов И.И."), QStringLiteral("Петрова А.С."),
                            QStringLiteral("Сидоров К.Л.")};
    QString discipline = QStringLiteral("Физика");
    QString folder = QStringLiteral("Вопросы\\Физика");
    int files = 12;      // question documents copied into the folder (at most 12)
    int questions = 5;   // questions per test
    int minutes = 20;
    QString exam = QStringLiteral("Физика, зачёт");
    bool keyFile = true;
};

// The real question documents and their keys shipped with the tests.
QString questionDocument(int n);
KeyArray questionDocumentKeys();

// A list as a stored test result holds it: the values first, then zeros up
// to its 50 items, each followed by "_".
QString storedList(std::initializer_list<int> values);

// Fills the database (an open connection) and the work folder.
SeededExam seedExam(QSqlDatabase &db, const ScratchFolder &folder, const SeedOptions &options = {});
