#pragma once
#include "server/core/questionkeys.h"

#include <QString>

// What the check of a question folder found. The outcomes keep the numbers
// they are known by, in the order the checks are made.
struct QuestionFolderCheck
{
    enum Outcome : int {
        Usable = 0,
        QuestionMissing = 1,
        KeyFileMissing = 2,
        KeyNotSet = 3,
        KeyFileDamaged = 4,
    };

    Outcome outcome = Usable;
    // What the examiner is told when the folder is not usable.
    QString message;
    // The key file's blocks as read; all 0 when it was not read.
    KeyArray maskedKeys{};
    KeyArray keyMask{};
    // The plain keys of the questions checked before the check ended; 0 for
    // every other question.
    KeyArray plainKeys{};

    bool usable() const { return outcome == Usable; }
};

// Checks that a question folder (relative to the work folder) holds the
// documents "1.doc" to "<n>.doc" and a key file "quest.tst", names in their
// exact letter case, whose keys of questions 1..n are all answers 1 to 5. The
// first failing check ends it. A folder that would lead outside the work
// folder holds no question.
QuestionFolderCheck checkQuestionFolder(const QString &folder, int n);
