#pragma once
#include <QString>

struct ServerContext;

// What checkQuestionFolder() found.
enum QuestionFolderCheck : int {
    FolderUsable = 0,
    QuestionMissing = 1,  // its message has been shown
    KeyFileMissing = 2,
    KeyNotSet = 3,        // its message has been shown
    KeyFileDamaged = 4,
};

// Checks that a question folder holds the documents 1..n and a complete
// answer-key file. Leaves the file's mask in m.keyMask and its masked keys in
// m.keyAnswers, unmasked into plain keys as far as the check went; the last
// path tested in m.workPath and the message of codes 1 and 3 in m.msgText.
int checkQuestionFolder(ServerContext &m, const QString &folder, int n);
