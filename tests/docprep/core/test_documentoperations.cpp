#include "docprep/core/documentoperations.h"
#include "platform/office/office.h"
#include "platform/office/officeimpl.h"
#include "platform/office/wordapp.h"
#include "tests/platform/officeprobe.h"
#include "tests/support/scratchfolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/RelOrientation.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/text/VertOrientation.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextFrame.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/util/XCloseable.hpp>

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

const auto never = [] { return false; };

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
    const Outcome out = DocumentOperations::merge(folder.root(), 3, true, true, [this](int p) { percents << p; }, never);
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
    const Outcome out = DocumentOperations::merge(folder.root(), 3, false, false, [](int) {}, never);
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
    const Outcome out = DocumentOperations::removePageBreaks(source, [&] { return std::optional<QString>(target); }, never);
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
                                                                 [] { return std::optional<QString>(); }, never);
    EXPECT_EQ(notText.kind, Outcome::Failed);
    EXPECT_TRUE(notText.error.contains(path(QStringLiteral("Удален.doc")))) << notText.error.toStdString();
    EXPECT_TRUE(operationOffices().isEmpty());
}

// Question documents made by the office for a test, one question a page,
// saved as Word 97: the shapes real ones come in.
struct Sample
{
    const char *name;
    int pages;
    bool tableBeforeBreak; // the answers in a table right before the page break
    bool tableOnTop; // a table starting every page, the page break its own
    bool frameOnTop; // a frame at the top of every page but the first
    bool letterLandscape; // US Letter, landscape, narrow margins, pages nearly full
};

void makeSample(Office &office, const QString &path, const Sample &sample)
{
    using css::uno::Any;
    Office::Impl &d = office.impl();
    d.call([&] {
        Reference<css::frame::XComponentLoader> loader(d.desktop, UNO_QUERY_THROW);
        Reference<css::lang::XComponent> doc
            = loader->loadComponentFromURL("private:factory/swriter", "_blank", 0, uno::props({{"Hidden", Any(true)}}));
        struct Closer
        {
            Reference<css::lang::XComponent> doc;
            ~Closer() { Reference<css::util::XCloseable>(doc, UNO_QUERY_THROW)->close(true); }
        } closer {doc};
        Reference<css::text::XText> text = Reference<css::text::XTextDocument>(doc, UNO_QUERY_THROW)->getText();
        Reference<css::lang::XMultiServiceFactory> factory(doc, UNO_QUERY_THROW);
        Reference<css::text::XTextCursor> at = text->createTextCursor();
        Reference<css::beans::XPropertySet> atProps(at, UNO_QUERY_THROW);
        const auto range = [&] { return uno::up<css::text::XTextRange>(at); };
        if (sample.letterLandscape) {
            Reference<css::style::XStyleFamiliesSupplier> families(doc, UNO_QUERY_THROW);
            Reference<css::container::XNameAccess> styles(families->getStyleFamilies()->getByName("PageStyles"),
                                                          UNO_QUERY_THROW);
            Reference<css::beans::XPropertySet> page(styles->getByName("Standard"), UNO_QUERY_THROW);
            page->setPropertyValue("IsLandscape", Any(true));
            page->setPropertyValue("Width", Any(sal_Int32(27940)));
            page->setPropertyValue("Height", Any(sal_Int32(21590)));
            for (const char *margin : {"TopMargin", "BottomMargin", "LeftMargin", "RightMargin"})
                page->setPropertyValue(rtl::OUString::createFromAscii(margin), Any(sal_Int32(635)));
        }
        const auto addTable = [&](int p) {
            Reference<css::text::XTextTable> table(factory->createInstance("com.sun.star.text.TextTable"),
                                                   UNO_QUERY_THROW);
            table->initialize(5, 2);
            // The table goes in before the cursor's paragraph.
            text->insertTextContent(range(), uno::up<css::text::XTextContent>(table), false);
            Reference<css::table::XCellRange> cells(table, UNO_QUERY_THROW);
            for (int row = 0; row < 5; ++row)
                Reference<css::text::XText>(cells->getCellByPosition(1, row), UNO_QUERY_THROW)
                    ->setString(uno::str(QStringLiteral("Ответ %1.%2").arg(p).arg(row + 1)));
            return Reference<css::beans::XPropertySet>(table, UNO_QUERY_THROW);
        };
        for (int p = 1; p <= sample.pages; ++p) {
            if (sample.tableOnTop) {
                const auto table = addTable(p);
                if (p > 1)
                    table->setPropertyValue("BreakType", Any(css::style::BreakType_PAGE_BEFORE));
            } else if (p > 1) {
                atProps->setPropertyValue("BreakType", Any(css::style::BreakType_PAGE_BEFORE));
            }
            if (sample.frameOnTop && p > 1) {
                Reference<css::text::XTextFrame> frame(factory->createInstance("com.sun.star.text.TextFrame"),
                                                       UNO_QUERY_THROW);
                Reference<css::beans::XPropertySet> frameProps(frame, UNO_QUERY_THROW);
                frameProps->setPropertyValue("AnchorType", Any(css::text::TextContentAnchorType_AT_PARAGRAPH));
                frameProps->setPropertyValue("Width", Any(sal_Int32(8000)));
                frameProps->setPropertyValue("Height", Any(sal_Int32(2000)));
                frameProps->setPropertyValue("VertOrient", Any(css::text::VertOrientation::TOP));
                frameProps->setPropertyValue("VertOrientRelation", Any(css::text::RelOrientation::PAGE_PRINT_AREA));
                text->insertTextContent(range(), uno::up<css::text::XTextContent>(frame), false);
                frame->getText()->setString(uno::str(QStringLiteral("Рисунок к вопросу %1").arg(p)));
            }
            text->insertString(range(), uno::str(QStringLiteral("Вопрос %1").arg(p)), false);
            text->insertControlCharacter(range(), css::text::ControlCharacter::PARAGRAPH_BREAK, false);
            // A landscape page with narrow margins nearly full: on the
            // office's default page it would run to two.
            for (int line = 0; sample.letterLandscape && line < 24; ++line) {
                text->insertString(range(), uno::str(QStringLiteral("Строка %1 вопроса %2, ").arg(line + 1).arg(p).repeated(6)), false);
                text->insertControlCharacter(range(), css::text::ControlCharacter::PARAGRAPH_BREAK, false);
            }
            if (sample.tableBeforeBreak) {
                // The cursor's paragraph then starts the next page: nothing
                // stands between.
                addTable(p);
            } else {
                text->insertString(range(), uno::str(QStringLiteral("Ответы к вопросу %1").arg(p)), false);
                if (p < sample.pages)
                    text->insertControlCharacter(range(), css::text::ControlCharacter::PARAGRAPH_BREAK, false);
            }
        }
        Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)
            ->storeToURL(uno::fileUrl(path), uno::props({{"FilterName", Any(rtl::OUString("MS Word 97"))}}));
    });
}

class SplitOfAMadeDocument : public ::testing::TestWithParam<Sample>
{
protected:
    ScratchFolder folder;
};

// Each page becomes a one-page question document on the source's page, with
// its question, its answer table and its frame, whatever stands at the
// page's ends.
TEST_P(SplitOfAMadeDocument, GivesEachPageAsAOnePageFileOnTheSourcesPage)
{
    const Sample &sample = GetParam();
    const QString source = folder.path(QStringLiteral("Вопросы.doc"));
    makeSample(Reader::get(), source, sample);
    const ProbedDocument whole = probeDocument(Reader::get(), source);
    ASSERT_EQ(whole.pages, sample.pages);

    DocumentOperations::SplitEvents events;
    events.stopRequested = never;
    events.progress = [](int) {};
    events.previewWanted = never;
    events.written = [](int, const QString &, const QString &) {};
    const Outcome out = DocumentOperations::split(source, sample.pages, folder.root(), events);
    ASSERT_EQ(out.kind, Outcome::Done) << out.error.toStdString();
    EXPECT_EQ(out.written, sample.pages);
    for (int i = 1; i <= sample.pages; ++i) {
        const ProbedDocument page = probeDocument(Reader::get(), folder.path(QStringLiteral("%1.doc").arg(i)));
        EXPECT_EQ(page.pages, 1) << i;
        EXPECT_EQ(firstText(page), QStringLiteral("Вопрос %1").arg(i));
        EXPECT_EQ(page.pageWidth, whole.pageWidth) << i;
        EXPECT_EQ(page.pageHeight, whole.pageHeight) << i;
        EXPECT_EQ(page.landscape, whole.landscape) << i;
        EXPECT_EQ(page.leftMargin, whole.leftMargin) << i;
        EXPECT_EQ(page.topMargin, whole.topMargin) << i;
        EXPECT_EQ(page.rightMargin, whole.rightMargin) << i;
        EXPECT_EQ(page.bottomMargin, whole.bottomMargin) << i;
        if (sample.tableBeforeBreak || sample.tableOnTop) {
            ASSERT_EQ(page.tables.size(), 1u) << i;
            EXPECT_EQ(page.tables[0].cells[4][1], QStringLiteral("Ответ %1.5").arg(i));
        }
        EXPECT_EQ(page.frames, sample.frameOnTop && i > 1 ? 1 : 0) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, SplitOfAMadeDocument,
                         ::testing::Values(Sample {"AnswerTableBeforeEachBreak", 3, true, false, false, false},
                                           Sample {"TableAtTheTopOfEachPage", 3, false, true, false, false},
                                           Sample {"FrameAtTheTopOfAPage", 3, false, false, true, false},
                                           Sample {"LetterLandscapeNarrowMargins", 2, false, false, false, true},
                                           Sample {"AllTogether", 3, true, false, true, true},
                                           // Enough pages for several offices to take them at once,
                                           // where the computer has the processors for them.
                                           Sample {"ManyPagesSharedAmongOffices", 30, true, false, true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
