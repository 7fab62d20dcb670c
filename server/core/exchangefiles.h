#pragma once
#include <QStringList>

class ExamSession;

// The exchange files of the open exams and the scratch files: every plain
// file of "Temp", then every file of the work folder matching "*info*.tst",
// "*spis*.tst" and "sinf*.tst" (letter case ignored, as the patterns always
// matched). Files that cannot be deleted are left.
void clearExchangeFiles();

// The service window's clean-up: every plain file of "Temp", then the files
// of the work folder matching "spis*.tst", "info*.tst" and "sinf*.tst"
// (letter case ignored). The exchange files the exams open now are served
// from are spared: "info<n>.tst" and "spis<n>.tst" of each open slot n, and
// "sinf.tst" while any exam is open; deleting them would stop every
// classroom computer from getting those tests.
struct ScratchCleanup
{
    // Files found but not deleted, each with the system's reason.
    QStringList failures;
    bool done() const { return failures.isEmpty(); }
};
ScratchCleanup removeScratchFiles(const ExamSession &exams);
