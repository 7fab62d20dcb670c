/*
 * Deletes exchange and scratch files from the work folder and its Temp folder. clearExchangeFiles
 * removes all of them and drops any failure. removeScratchFiles first lists the names the open
 * exams still serve and collects every failed deletion with its reason.
 */
#include "server/core/exchangefiles.h"

#include "server/core/examsession.h"
#include "platform/core/workfolder.h"

#include <QDir>
#include <QFile>

namespace {

// Deletes the plain files of `dir` matching `patterns`, except those named in
// `spared` (letter case ignored); each file that stays is added to *failures.
void removeMatching(const QString &dir, const QStringList &patterns, const QStringList &spared = {},
                    QStringList *failures = nullptr)
{
    QDir d(dir);
    const auto names = d.entryList(patterns, QDir::Files | QDir::NoDotAndDotDot);
    for (const QString &n : names) {
        // Spared names are compared without regard to letter case, so INFO2.TST is kept just like
        // info2.tst.
        if (spared.contains(n, Qt::CaseInsensitive))
            continue;
        QFile f(d.filePath(n));
        if (!f.remove() && failures)
            *failures << f.fileName() + QStringLiteral(": ") + f.errorString();
    }
}

} // namespace

void clearExchangeFiles()
{
    removeMatching(WorkFolder::path(QStringLiteral("Temp")), {QStringLiteral("*")});
    const QString root = WorkFolder::root();
    removeMatching(root, {QStringLiteral("*info*.tst")});
    removeMatching(root, {QStringLiteral("*spis*.tst")});
    removeMatching(root, {QStringLiteral("sinf*.tst")});
}

ScratchCleanup removeScratchFiles(const ExamSession &exams)
{
    QStringList spared;
    // Example: with only slot 2 open, spared holds info2.tst, spis2.tst and sinf.tst, so info3.tst
    // and spis0.tst are still deleted.
    for (int n = 0; n < ExamSession::SlotCount; ++n)
        if (exams.isOpen(n))
            spared << QStringLiteral("info%1.tst").arg(n) << QStringLiteral("spis%1.tst").arg(n);
    // Either condition keeps sinf.tst: an open slot, or a session still marked running.
    if (exams.openCount() > 0 || exams.running())
        spared << QStringLiteral("sinf.tst");

    ScratchCleanup result;
    removeMatching(WorkFolder::path(QStringLiteral("Temp")), {QStringLiteral("*")}, {}, &result.failures);
    const QString root = WorkFolder::root();
    for (const char *pattern : {"spis*.tst", "info*.tst", "sinf*.tst"})
        removeMatching(root, {QString::fromLatin1(pattern)}, spared, &result.failures);
    return result;
}
