#include "docprep/core/documentoperations.h"
#include "platform/office/office.h"
#include "platform/office/wordapp.h"
#include "tests/platform/officeprobe.h"
#include "tests/support/scratchfolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using DocumentOperations::Outcome;

namespace {

// One office reads the written documents back for the whole program.
class Reader : public ::testing::Environment
{
public:
    static Office &get()
    {
        if (!s_office)
            s_office = std::make_unique<Office>();
        return *s_office;
    }
    void TearDown() override { s_office.reset(); }

private:
    static inline std::unique_ptr<Office> s_office;
};
const auto *const reader = ::testing::AddGlobalTestEnvironment(new Reader);

QString question(const QString &name)
{
    return sourcePath(QStringLiteral("tests/data/questions/") + name);
}

// Offices other than the reader: those an operation left running.
QList<qint64> operationOffices()
{
    QList<qint64> found = officeChildren();
    found.removeAll(Reader::get().processId());
    return found;
}

// The manual page breaks of a saved document, as the office reads them.
int pageBreaksIn(const QString &path)
{
    WordApp wordApp;
    wordApp.documents().open(path);
    return wordApp.activeDocument().removeManualPageBreaks();
}

// The text of a document's first non-empty paragraph.
QString firstText(const ProbedDocument &doc)
{
    for (const auto &p : doc.paragraphs)
        if (!p.text.trimmed().isEmpty())
            return p.text;
    return {};
}

class Operations : public ::testing::Test
{
protected:
    QString put(const QString &source, const QString &name)
    {
        const QString target = QDir(folder.root()).filePath(name);
        EXPECT_TRUE(QFile::copy(question(source), target));
        return target;
    }
    QString path(const QString &name) const { return QDir(folder.root()).filePath(name); }

    DocumentOperations::SplitEvents events(std::function<bool()> stop = [] { return false; })
    {
        DocumentOperations::SplitEvents e;
        e.stopRequested = std::move(stop);
        e.progress = [this](int p) { percents << p; };
        e.previewWanted = [] { return true; };
        e.written = [this](int n, const QString &file, const QString &preview) {
            written << n;
            EXPECT_TRUE(QFile::exists(file));
            EXPECT_TRUE(QFile::exists(preview)) << preview.toStdString();
        };
        return e;
    }

    ScratchFolder folder;
    QList<int> percents;
    QList<int> written;
};

TEST_F(Operations, MergeNumbersTheQuestionsAndPutsEachOnItsOwnPage)
{
    for (const char *n : {"1.doc", "2.doc", "3.doc"})
        put(QString::fromLatin1(n), QString::fromLatin1(n));
    const Outcome out = DocumentOperations::merge(folder.root(), 3, true, true, [this](int p) { percents << p; });
    ASSERT_EQ(out.kind, Outcome::Done) << out.error.toStdString();
    EXPECT_EQ(out.file, path(QStringLiteral("Тесты_3.doc")));
    EXPECT_EQ(percents, (QList<int> {33, 66, 99}));
    EXPECT_TRUE(operationOffices().isEmpty());

    const ProbedDocument merged = probeDocument(Reader::get(), out.file);
    EXPECT_EQ(merged.pages, 3);
    QStringList numbered;
    for (const auto &p : merged.paragraphs)
        if (QRegularExpression(QStringLiteral("^[0-9]+\\) ")).match(p.text).hasMatch())
            numbered << p.text;
    ASSERT_EQ(numbered.size(), 3);
    for (int i = 1; i <= 3; ++i) {
        const QString own = firstText(probeDocument(Reader::get(), question(QStringLiteral("%1.doc").arg(i))));
        EXPECT_EQ(numbered[i - 1], QStringLiteral("%1) ").arg(i) + own);
    }
    // The number in 14 points, the question in its own size.
    const auto &first = std::find_if(merged.paragraphs.begin(), merged.paragraphs.end(),
                                     [](const ProbedParagraph &p) { return p.text.startsWith(QStringLiteral("1) ")); });
    EXPECT_EQ(first->sizes.value(0), 14);
    EXPECT_NE(first->sizes.value(3), 14);
}

TEST_F(Operations, MergeWithoutPageBreaksKeepsTheQuestionsTogether)
{
    for (const char *n : {"1.doc", "2.doc", "3.doc"})
        put(QString::fromLatin1(n), QString::fromLatin1(n));
    const Outcome out = DocumentOperations::merge(folder.root(), 3, false, false, [](int) {});
    ASSERT_EQ(out.kind, Outcome::Done) << out.error.toStdString();
    const ProbedDocument merged = probeDocument(Reader::get(), out.file);
    EXPECT_EQ(merged.pages, 1);
    EXPECT_EQ(firstText(merged), firstText(probeDocument(Reader::get(), question(QStringLiteral("1.doc")))));
}

TEST_F(Operations, SplitWritesEachPageAsAQuestionDocumentWithoutItsPageBreak)
{
    const QString source = put(QStringLiteral("three-pages.doc"), QStringLiteral("Вопросы.doc"));
    EXPECT_EQ(pageBreaksIn(source), 2);
    const Outcome out = DocumentOperations::split(source, 3, folder.root(), events());
    ASSERT_EQ(out.kind, Outcome::Done) << out.error.toStdString();
    EXPECT_EQ(out.written, 3);
    EXPECT_EQ(written, (QList<int> {1, 2, 3}));
    EXPECT_EQ(percents, (QList<int> {33, 66, 99}));
    EXPECT_TRUE(operationOffices().isEmpty());
    for (int i = 1; i <= 3; ++i) {
        const QString file = path(QStringLiteral("%1.doc").arg(i));
        const ProbedDocument page = probeDocument(Reader::get(), file);
        EXPECT_EQ(page.pages, 1) << i;
        EXPECT_EQ(firstText(page), firstText(probeDocument(Reader::get(), question(QStringLiteral("%1.doc").arg(i)))));
        EXPECT_EQ(pageBreaksIn(file), 0) << i;
    }
}

TEST_F(Operations, SplitAskedForMorePagesThanTheDocumentHasWritesOneFilePerPage)
{
    const QString source = put(QStringLiteral("three-pages.doc"), QStringLiteral("Вопросы.doc"));
    const Outcome out = DocumentOperations::split(source, 5, folder.root(), events());
    ASSERT_EQ(out.kind, Outcome::Done) << out.error.toStdString();
    EXPECT_EQ(out.pages, 3);
    EXPECT_EQ(out.written, 3);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("3.doc"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("4.doc"))));
}

TEST_F(Operations, StopAfterTheFirstPageKeepsItAndEndsTheOffice)
{
    const QString source = put(QStringLiteral("three-pages.doc"), QStringLiteral("Вопросы.doc"));
    const Outcome out = DocumentOperations::split(source, 3, folder.root(), events([this] { return !written.isEmpty(); }));
    EXPECT_EQ(out.kind, Outcome::Stopped);
    EXPECT_EQ(out.written, 1);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("1.doc"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("2.doc"))));
    EXPECT_TRUE(operationOffices().isEmpty());
}

TEST_F(Operations, RemovingPageBreaksLeavesOnePageOfText)
{
    const QString source = put(QStringLiteral("three-pages.doc"), QStringLiteral("Вопросы.doc"));
    const QString target = path(QStringLiteral("Без разделителей_Вопросы.doc"));
    const Outcome out = DocumentOperations::removePageBreaks(source, [&] { return std::optional<QString>(target); });
    ASSERT_EQ(out.kind, Outcome::Done) << out.error.toStdString();
    EXPECT_TRUE(operationOffices().isEmpty());
    const ProbedDocument clean = probeDocument(Reader::get(), target);
    EXPECT_EQ(clean.pages, 1);
    EXPECT_EQ(pageBreaksIn(target), 0);
    EXPECT_EQ(probeDocument(Reader::get(), source).pages, 3);
}

// A file the office cannot open or save ends the operation with a sentence
// naming it; what was written before stays, and no office is left.
TEST_F(Operations, AFailureNamesTheFileKeepsWhatWasWrittenAndEndsTheOffice)
{
    const QString source = put(QStringLiteral("three-pages.doc"), QStringLiteral("Вопросы.doc"));
    ASSERT_TRUE(QDir(folder.root()).mkdir(QStringLiteral("2.doc")));
    const Outcome out = DocumentOperations::split(source, 3, folder.root(), events());
    EXPECT_EQ(out.kind, Outcome::Failed);
    EXPECT_EQ(out.written, 1);
    EXPECT_TRUE(out.error.contains(QStringLiteral("Не удается сохранить документ"))) << out.error.toStdString();
    EXPECT_TRUE(out.error.contains(path(QStringLiteral("2.doc")))) << out.error.toStdString();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("1.doc"))));
    EXPECT_TRUE(operationOffices().isEmpty());

    // The office reads nearly anything as text; a document gone between the
    // dialog and the office is one it cannot open.
    const Outcome notText = DocumentOperations::removePageBreaks(path(QStringLiteral("Удален.doc")),
                                                                 [] { return std::optional<QString>(); });
    EXPECT_EQ(notText.kind, Outcome::Failed);
    EXPECT_TRUE(notText.error.contains(path(QStringLiteral("Удален.doc")))) << notText.error.toStdString();
    EXPECT_TRUE(operationOffices().isEmpty());
}

} // namespace
