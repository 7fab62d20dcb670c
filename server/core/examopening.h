#pragma once
#include "common/examrecords.h"
#include "server/core/cataloguequeries.h"
#include "server/core/questionkeys.h"

#include <QSqlDatabase>
#include <QString>

struct ServerSettings;

// An exam the set-up opens for a group: its catalogue record, the texts the
// set-up shows for it, and the key file its question folder's check read.
struct ExamToOpen
{
    ExamRecord exam;
    QString examName;
    QString disciplineName;
    QString folder; // relative to the work folder
    QString sessionName;
    qint64 groupId = 0;
    QString groupName;
    qint64 fileCount = 0; // question documents in the folder, as the catalogue says
    KeyArray maskedKeys{};
    KeyArray keyMask{};
};

// What writing an exam's exchange files came to.
struct ExamOpening
{
    enum Outcome {
        // The files are written; `slot` is the exam to put into the session.
        Written,
        // A figure out of the range the records carry, a question document
        // or the group's students missing, or a file not written: the slot's
        // files "spis<n>.tst" and "info<n>.tst" have been removed.
        FilesNotWritten,
        // Question `document` is larger than a classroom computer takes.
        // Nothing was written or removed.
        DocumentTooLarge,
        // The group's `studentCount` students are more than a classroom
        // computer lists. Nothing was written or removed.
        GroupTooLarge,
    };

    Outcome outcome = Written;
    ExamSlot slot;
    int document = 0;
    int studentCount = 0;
};

// Builds the exam's slot and writes the exchange files of slot n (0 to 4):
// its students into "spis<n>.tst", the slot into "info<n>.tst" and the grade
// scale of `settings` into "sinf.tst". The slot is not put into the session:
// a terminal must never see an exam whose files are not all there.
ExamOpening writeExamFiles(const QSqlDatabase &db, int n, const ExamToOpen &exam, const ServerSettings &settings);

// Removes the exchange files "info<n>.tst" and "spis<n>.tst" of slot n.
void removeExamFiles(int n);
