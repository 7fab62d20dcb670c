// From one document of questions to a question folder the examiner's
// program accepts: docprep's split writes the numbered documents, the
// folder gets its key file, and the server's folder check finds them all.
#include "docprep/core/documentoperations.h"
#include "server/core/questionfolder.h"
#include "server/core/questionkeys.h"
#include "tests/support/catalogue.h"
#include "tests/support/scratchfolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(SplitToQuestionFolder, TheServersFolderCheckAcceptsWhatTheSplitWrote)
{
    ScratchFolder folder;
    ASSERT_TRUE(QDir(folder.root()).mkdir(QStringLiteral("Физика")));
    const QString source = folder.path(QStringLiteral("Физика/Вопросы.doc"));
    ASSERT_TRUE(QFile::copy(sourcePath(QStringLiteral("tests/data/questions/three-pages.doc")), source));

    DocumentOperations::SplitEvents events;
    events.stopRequested = [] { return false; };
    events.progress = [](int) {};
    events.previewWanted = [] { return false; };
    events.written = [](int, const QString &, const QString &) {};
    const auto out = DocumentOperations::split(source, 3, QString(), events);
    ASSERT_EQ(out.kind, DocumentOperations::Outcome::Done) << out.error.toStdString();

    QString why;
    ASSERT_TRUE(KeyFile::write(QStringLiteral("Физика"), questionDocumentKeys(), &why)) << why.toStdString();
    const QuestionFolderCheck check = checkQuestionFolder(QStringLiteral("Физика"), 3);
    EXPECT_TRUE(check.usable()) << check.message.toStdString();
    EXPECT_EQ(checkQuestionFolder(QStringLiteral("Физика"), 4).outcome, QuestionFolderCheck::QuestionMissing);
}
