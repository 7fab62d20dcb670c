#include "docprep/core/documentoperations.h"
#include "platform/office/office.h"
#include "platform/office/officeimpl.h"
#include "platform/office/pagecutter.h"
#include "platform/office/wordapp.h"
#include "tests/platform/officeprobe.h"
#include "tests/platform/officereading.h"
#include "tests/support/scratchfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <atomic>

#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/RelOrientation.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/text/VertOrientation.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextFrame.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/document/XRedlinesSupplier.hpp>
#include <com/sun/star/text/XTextEmbeddedObjectsSupplier.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>

#include <QCryptographicHash>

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

// A file the office cannot save ends the split with a sentence naming it,
// its question and page, and what to do; the files of the other questions
// are written under their own numbers, and no office is left. The first
// question is written ahead of the others, from the document itself, which
// is read again when that fails.
class QuestionFileInTheWay : public Operations, public ::testing::WithParamInterface<int>
{
};

TEST_P(QuestionFileInTheWay, NamesTheFileKeepsTheOthersAndEndsTheOffice)
{
    const int blocked = GetParam();
    const QString name = QStringLiteral("%1.doc").arg(blocked);
    const QString source = put(QStringLiteral("three-pages.doc"), QStringLiteral("Вопросы.doc"));
    ASSERT_TRUE(QDir(folder.root()).mkdir(name));
    const Outcome out = DocumentOperations::split(source, 3, folder.root(), events());
    EXPECT_EQ(out.kind, Outcome::Failed);
    EXPECT_EQ(out.written, 2);
    EXPECT_TRUE(out.error.contains(QStringLiteral("Вопрос %1 (страница %1 документа) не записан в файл").arg(blocked)))
        << out.error.toStdString();
    EXPECT_TRUE(out.error.contains(path(name))) << out.error.toStdString();
    EXPECT_TRUE(out.error.contains(QStringLiteral("повторите разбиение"))) << out.error.toStdString();
    for (int i = 1; i <= 3; ++i) {
        if (i == blocked)
            continue;
        const QString file = path(QStringLiteral("%1.doc").arg(i));
        ASSERT_TRUE(QFileInfo(file).isFile()) << i;
        const ProbedDocument page = probeDocument(Reader::get(), file);
        EXPECT_EQ(page.pages, 1) << i;
        EXPECT_EQ(firstText(page), firstText(probeDocument(Reader::get(), question(QStringLiteral("%1.doc").arg(i)))))
            << i;
    }
    EXPECT_TRUE(operationOffices().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Operations, QuestionFileInTheWay, ::testing::Values(1, 2));

// The office reads nearly anything as text; a document gone between the
// dialog and the office is one it cannot open.
TEST_F(Operations, ADocumentGoneIsNamed)
{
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
    int pages; // questions, one a page
    bool tableBeforeBreak = false; // the answers in a table right before the page break
    bool tableOnTop = false; // a table starting every page, the page break its own
    bool frameOnTop = false; // a frame at the top of every page but the first
    bool letterLandscape = false; // US Letter, landscape, narrow margins, pages nearly full
    bool boxed = false; // each question in a box: a table of one cell, the page break its own
    int hiddenLines = 0; // hidden lines after each question
    bool hiddenNoteLast = false; // a hidden note ends each page
    bool arialNarrow = false; // Normal style Arial 10, no leading, printer metrics; pages nearly full
    bool headerFooter = false; // a header and a footer on every page
    int blankAfter = 0; // after this question a page that holds only blanks
    int longAt = 0; // this question runs onto the next page, where paragraphs of its own start
    bool firstPageHeader = false; // the first page has a header of its own, the others another
    bool drawing = false; // a drawing beside each question, each at a place of its own
    bool empty = false; // no question at all
    // A document of tests/data/split, made by hand as flat XML, in place of
    // a made one: the office writes it as Word 97 first, unless its shape
    // is one the Word format of the office cannot keep.
    const char *fixture = nullptr;
    bool asWritten = false;
    bool trackedChanges = false; // changes recorded: one added on page 2, one removed on page 3
    bool embedded = false; // an object embedded in question 2
    bool tableAcross = false; // one table over every page, its heading row repeated, a question a page
    // This question's table of answers runs onto the next page, with no
    // break inside it: written whole, and named as such.
    int tableOverAt = 0;
    // The office cannot read back the copies of runs of pages it writes, as
    // with a document holding an embedded object it cannot read again.
    bool unreadableCopies = false;
};

QString hiddenLine(int page, int line)
{
    return QStringLiteral("Скрытая строка %1 вопроса %2").arg(line).arg(page);
}

// Lines enough to take a question well onto a second page.
constexpr int LongQuestionLines = 70;

QString longLine(int page, int line)
{
    return QStringLiteral("Длинный вопрос %1, строка %2").arg(page).arg(line);
}

// The header of every page but the first, where the first has its own.
const QString laterHeader = QStringLiteral("Кафедра физики");

QString hiddenNote(int page)
{
    return QStringLiteral("Скрытое примечание к вопросу %1").arg(page);
}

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
            ~Closer() { uno::closeQuietly(doc); }
        } closer {doc};
        Reference<css::text::XText> text = Reference<css::text::XTextDocument>(doc, UNO_QUERY_THROW)->getText();
        Reference<css::lang::XMultiServiceFactory> factory(doc, UNO_QUERY_THROW);
        Reference<css::text::XTextCursor> at = text->createTextCursor();
        Reference<css::beans::XPropertySet> atProps(at, UNO_QUERY_THROW);
        const auto range = [&] { return uno::up<css::text::XTextRange>(at); };
        const auto paragraphEnd = [&] {
            text->insertControlCharacter(range(), css::text::ControlCharacter::PARAGRAPH_BREAK, false);
        };
        Reference<css::style::XStyleFamiliesSupplier> families(doc, UNO_QUERY_THROW);
        const auto style = [&](const char *family, const char *name) {
            Reference<css::container::XNameAccess> styles(
                families->getStyleFamilies()->getByName(rtl::OUString::createFromAscii(family)), UNO_QUERY_THROW);
            return Reference<css::beans::XPropertySet>(styles->getByName(rtl::OUString::createFromAscii(name)),
                                                       UNO_QUERY_THROW);
        };
        if (sample.letterLandscape) {
            Reference<css::beans::XPropertySet> page = style("PageStyles", "Standard");
            page->setPropertyValue("IsLandscape", Any(true));
            page->setPropertyValue("Width", Any(sal_Int32(27940)));
            page->setPropertyValue("Height", Any(sal_Int32(21590)));
            for (const char *margin : {"TopMargin", "BottomMargin", "LeftMargin", "RightMargin"})
                page->setPropertyValue(rtl::OUString::createFromAscii(margin), Any(sal_Int32(635)));
        }
        if (sample.headerFooter) {
            Reference<css::beans::XPropertySet> page = style("PageStyles", "Standard");
            page->setPropertyValue("HeaderIsOn", Any(true));
            page->setPropertyValue("FooterIsOn", Any(true));
            Reference<css::text::XText> header;
            page->getPropertyValue("HeaderText") >>= header;
            header->setString(uno::str(QStringLiteral("Кафедра физики")));
            Reference<css::text::XText> footer;
            page->getPropertyValue("FooterText") >>= footer;
            footer->setString(uno::str(QStringLiteral("Экзамен")));
        }
        if (sample.firstPageHeader) {
            Reference<css::beans::XPropertySet> page = style("PageStyles", "Standard");
            page->setPropertyValue("HeaderIsOn", Any(true));
            page->setPropertyValue("FirstIsShared", Any(false));
            Reference<css::text::XText> header;
            page->getPropertyValue("HeaderText") >>= header;
            header->setString(uno::str(laterHeader));
            page->getPropertyValue("HeaderTextFirst") >>= header;
            header->setString(uno::str(QStringLiteral("Билеты к экзамену")));
        }
        if (sample.arialNarrow) {
            Reference<css::beans::XPropertySet> normal = style("ParagraphStyles", "Standard");
            normal->setPropertyValue("CharFontName", Any(rtl::OUString("Arial")));
            normal->setPropertyValue("CharHeight", Any(10.0f));
            Reference<css::beans::XPropertySet> settings(factory->createInstance("com.sun.star.text.DocumentSettings"),
                                                         UNO_QUERY_THROW);
            settings->setPropertyValue("AddExternalLeading", Any(false));
            settings->setPropertyValue("PrinterIndependentLayout", Any(sal_Int16(1)));
        }
        const auto addTable = [&](int p, int rows, int columns) {
            Reference<css::text::XTextTable> table(factory->createInstance("com.sun.star.text.TextTable"),
                                                   UNO_QUERY_THROW);
            table->initialize(rows, columns);
            // The table goes in before the cursor's paragraph.
            text->insertTextContent(range(), uno::up<css::text::XTextContent>(table), false);
            Reference<css::table::XCellRange> cells(table, UNO_QUERY_THROW);
            for (int row = 0; row < rows; ++row)
                Reference<css::text::XText>(cells->getCellByPosition(columns - 1, row), UNO_QUERY_THROW)
                    ->setString(uno::str(columns == 1 ? QStringLiteral("Вопрос %1\rОтвет %1.%2").arg(p).arg(row + 1)
                                                      : QStringLiteral("Ответ %1.%2").arg(p).arg(row + 1)));
            return Reference<css::beans::XPropertySet>(table, UNO_QUERY_THROW);
        };
        const auto hiddenParagraph = [&](const QString &line, bool last) {
            atProps->setPropertyValue("CharHidden", Any(true));
            text->insertString(range(), uno::str(line), false);
            if (!last)
                paragraphEnd();
            atProps->setPropertyValue("CharHidden", Any(false));
        };
        for (int p = 1; p <= sample.pages && !sample.empty; ++p) {
            const bool last = p == sample.pages;
            if (sample.tableOnTop || sample.boxed) {
                const auto table = sample.boxed ? addTable(p, 1, 1) : addTable(p, 5, 2);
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
            if (!sample.boxed) {
                text->insertString(range(), uno::str(QStringLiteral("Вопрос %1").arg(p)), false);
                if (sample.drawing) {
                    Reference<css::drawing::XShape> shape(factory->createInstance("com.sun.star.drawing.RectangleShape"),
                                                          UNO_QUERY_THROW);
                    shape->setSize(css::awt::Size(3000, 2000));
                    Reference<css::beans::XPropertySet> shapeProps(shape, UNO_QUERY_THROW);
                    shapeProps->setPropertyValue("AnchorType", Any(css::text::TextContentAnchorType_AT_PARAGRAPH));
                    shapeProps->setPropertyValue("HoriOrientPosition", Any(sal_Int32(2000 + 1000 * p)));
                    shapeProps->setPropertyValue("VertOrientPosition", Any(sal_Int32(1500)));
                    text->insertTextContent(range(), Reference<css::text::XTextContent>(shape, UNO_QUERY_THROW), false);
                }
                paragraphEnd();
            } else if (!last) {
                // Tables one right after the other would become one.
                paragraphEnd();
            }
            for (int line = 1; line <= sample.hiddenLines; ++line)
                hiddenParagraph(hiddenLine(p, line), false);
            // A page nearly full: on the office's default page, or in its
            // default font, it would run to two.
            for (int line = 0; sample.letterLandscape && line < 24; ++line) {
                text->insertString(range(), uno::str(QStringLiteral("Строка %1 вопроса %2, ").arg(line + 1).arg(p).repeated(6)), false);
                paragraphEnd();
            }
            for (int line = 0; sample.arialNarrow && line < 58; ++line) {
                text->insertString(range(), uno::str(QStringLiteral("Строка %1 вопроса %2").arg(line + 1).arg(p)), false);
                paragraphEnd();
            }
            for (int line = 1; sample.longAt == p && line <= LongQuestionLines; ++line) {
                text->insertString(range(), uno::str(longLine(p, line)), false);
                paragraphEnd();
            }
            if (sample.tableBeforeBreak) {
                // The cursor's paragraph then starts the next page: nothing
                // stands between.
                addTable(p, 5, 2);
            } else if (!sample.boxed) {
                text->insertString(range(), uno::str(QStringLiteral("Ответы к вопросу %1").arg(p)), false);
                if (!last || sample.hiddenNoteLast)
                    paragraphEnd();
            }
            if (sample.hiddenNoteLast)
                hiddenParagraph(hiddenNote(p), last);
            if (sample.blankAfter == p) {
                // An extra Enter pushed onto a page of its own.
                atProps->setPropertyValue("BreakType", Any(css::style::BreakType_PAGE_BEFORE));
                paragraphEnd();
                paragraphEnd();
            }
        }
        Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)
            ->storeToURL(uno::fileUrl(path), uno::props({{"FilterName", Any(rtl::OUString("MS Word 97"))}}));
    });
}

// The question of a document: its first non-empty paragraph, or in a box
// the first line of its first table's first cell.
QString questionText(const ProbedDocument &doc, bool boxed, bool tableAcross = false)
{
    if (tableAcross && !doc.tables.empty())
        return doc.tables.front().cells.value(1).value(0);
    if (!boxed || doc.tables.empty())
        return firstText(doc);
    return doc.tables.front().cells.value(0).value(0).section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0);
}

const ProbedParagraph *paragraph(const ProbedDocument &doc, const QString &text)
{
    const auto found = std::find_if(doc.paragraphs.begin(), doc.paragraphs.end(),
                                    [&](const ProbedParagraph &p) { return p.text == text; });
    return found == doc.paragraphs.end() ? nullptr : &*found;
}

bool hasParagraph(const ProbedDocument &doc, const QString &text)
{
    return paragraph(doc, text) != nullptr;
}

using css::uno::Any;

// A document read by the office for what the probe does not tell.
template<class F> auto readDocument(const QString &path, F &&look)
{
    return readInOffice(Reader::get().impl(), path, std::forward<F>(look));
}

// The kinds of the changes a document records ("Insert", "Delete"), in order.
QStringList recordedChanges(const QString &path)
{
    return readDocument(path, [](const Reference<css::lang::XComponent> &doc) {
        QStringList kinds;
        Reference<css::container::XEnumeration> changes
            = Reference<css::document::XRedlinesSupplier>(doc, UNO_QUERY_THROW)->getRedlines()->createEnumeration();
        while (changes->hasMoreElements()) {
            rtl::OUString kind;
            Reference<css::beans::XPropertySet>(changes->nextElement(), UNO_QUERY_THROW)->getPropertyValue("RedlineType")
                >>= kind;
            kinds << uno::qstr(kind);
        }
        return kinds;
    });
}

int embeddedObjects(const QString &path)
{
    return readDocument(path, [](const Reference<css::lang::XComponent> &doc) {
        return int(Reference<css::container::XIndexAccess>(
                       Reference<css::text::XTextEmbeddedObjectsSupplier>(doc, UNO_QUERY_THROW)->getEmbeddedObjects(),
                       UNO_QUERY_THROW)
                       ->getCount());
    });
}

// Whether the first table of a document repeats its heading row on every
// page it runs over.
bool repeatsHeading(const QString &path)
{
    return readDocument(path, [](const Reference<css::lang::XComponent> &doc) {
        Reference<css::container::XIndexAccess> tables(
            Reference<css::text::XTextTablesSupplier>(doc, UNO_QUERY_THROW)->getTextTables(), UNO_QUERY_THROW);
        bool repeats = false;
        sal_Int32 rows = 0;
        Reference<css::beans::XPropertySet> table(tables->getByIndex(0), UNO_QUERY_THROW);
        table->getPropertyValue("RepeatHeadline") >>= repeats;
        table->getPropertyValue("HeaderRowCount") >>= rows;
        return repeats && rows == 1;
    });
}

// A hand-made document of tests/data/split at path: as the office writes it
// in the Word format, or as it was written.
void makeFromFixture(const QString &path, const Sample &sample)
{
    const QString fixture = sourcePath(QStringLiteral("tests/data/split/%1.fodt").arg(QString::fromLatin1(sample.fixture)));
    if (sample.asWritten) {
        ASSERT_TRUE(QFile::copy(fixture, path));
        return;
    }
    Office::Impl &d = Reader::get().impl();
    d.call([&] {
        Reference<css::frame::XComponentLoader> loader(d.desktop, UNO_QUERY_THROW);
        Reference<css::lang::XComponent> doc
            = loader->loadComponentFromURL(uno::fileUrl(fixture), "_blank", 0, uno::props({{"Hidden", Any(true)}}));
        struct Closer
        {
            Reference<css::lang::XComponent> doc;
            ~Closer() { uno::closeQuietly(doc); }
        } closer {doc};
        Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)
            ->storeToURL(uno::fileUrl(path), uno::props({{"FilterName", Any(rtl::OUString("MS Word 97"))}}));
    });
}

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class SplitOfAMadeDocument : public ::testing::TestWithParam<Sample>
{
protected:
    ScratchFolder folder;
};

// Each page a question starts on becomes a question document that looks as
// the page did: one page of the source's size, with its question, its
// tables of any shape, its frame, its hidden text, its styles, header and
// footer, whatever stands at the page's ends. A page of empty paragraphs
// gives no file, and a document without a question is refused.
TEST_P(SplitOfAMadeDocument, GivesEachQuestionAsAOnePageFileAsItLookedInTheSource)
{
    const Sample &sample = GetParam();
    const QString source
        = folder.path(sample.asWritten ? QStringLiteral("Вопросы.fodt") : QStringLiteral("Вопросы.doc"));
    if (sample.fixture)
        makeFromFixture(source, sample);
    else
        makeSample(Reader::get(), source, sample);
    const QByteArray before = digestOf(source);
    PageCutter::makeRunCopiesUnreadable(sample.unreadableCopies);
    const struct ReadableAgain
    {
        ~ReadableAgain() { PageCutter::makeRunCopiesUnreadable(false); }
    } readableAgain;
    if (sample.trackedChanges) {
        ASSERT_EQ(recordedChanges(source), (QStringList {QStringLiteral("Insert"), QStringLiteral("Delete")}));
    }
    const ProbedDocument whole = probeDocument(Reader::get(), source);
    const int runningOn = sample.longAt > 0 ? sample.longAt : sample.tableOverAt;
    ASSERT_EQ(whole.pages, sample.empty ? 1 : sample.pages + (sample.blankAfter > 0 ? 1 : 0) + (runningOn > 0 ? 1 : 0));

    DocumentOperations::SplitEvents events;
    events.stopRequested = never;
    events.progress = [](int) {};
    events.previewWanted = never;
    events.written = [](int, const QString &, const QString &) {};
    const Outcome out = DocumentOperations::split(source, std::max(sample.pages, 1), folder.root(), events);
    if (sample.empty) {
        EXPECT_EQ(out.kind, Outcome::Failed);
        EXPECT_TRUE(out.error.contains(QStringLiteral("нет ни одного вопроса"))) << out.error.toStdString();
        EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("1.doc"))));
        return;
    }
    ASSERT_EQ(out.kind, Outcome::Done) << out.error.toStdString();
    EXPECT_EQ(digestOf(source), before);
    EXPECT_EQ(out.written, sample.pages);
    EXPECT_EQ(out.blankPages, sample.blankAfter > 0 ? std::vector<int> {sample.blankAfter + 1} : std::vector<int> {});
    EXPECT_EQ(out.longQuestions, runningOn > 0 ? std::vector<int> {runningOn} : std::vector<int> {});
    EXPECT_EQ(out.tableQuestions, sample.tableOverAt > 0 ? std::vector<int> {sample.tableOverAt} : std::vector<int> {});
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("%1.doc").arg(sample.pages + 1))));
    for (int i = 1; i <= sample.pages; ++i) {
        const ProbedDocument page = probeDocument(Reader::get(), folder.path(QStringLiteral("%1.doc").arg(i)));
        EXPECT_EQ(page.pages, i == runningOn ? 2 : 1) << i;
        EXPECT_EQ(questionText(page, sample.boxed, sample.tableAcross), QStringLiteral("Вопрос %1").arg(i)) << i;
        EXPECT_EQ(page.pageWidth, whole.pageWidth) << i;
        EXPECT_EQ(page.pageHeight, whole.pageHeight) << i;
        EXPECT_EQ(page.landscape, whole.landscape) << i;
        EXPECT_EQ(page.leftMargin, whole.leftMargin) << i;
        EXPECT_EQ(page.topMargin, whole.topMargin) << i;
        EXPECT_EQ(page.rightMargin, whole.rightMargin) << i;
        EXPECT_EQ(page.bottomMargin, whole.bottomMargin) << i;
        EXPECT_EQ(page.header, i > 1 && sample.firstPageHeader ? laterHeader : whole.header) << i;
        EXPECT_EQ(page.footer, whole.footer) << i;
        EXPECT_EQ(page.printerMetrics, whole.printerMetrics) << i;
        // The question in the source's font and size.
        if (const ProbedParagraph *asked = paragraph(page, QStringLiteral("Вопрос %1").arg(i))) {
            const ProbedParagraph *source = paragraph(whole, QStringLiteral("Вопрос 1"));
            ASSERT_NE(source, nullptr);
            EXPECT_EQ(asked->fontName, source->fontName) << i;
            EXPECT_EQ(asked->size, source->size) << i;
        }
        if (sample.tableBeforeBreak || sample.tableOnTop) {
            ASSERT_EQ(page.tables.size(), 1u) << i;
            EXPECT_EQ(page.tables[0].cells[4][1], QStringLiteral("Ответ %1.5").arg(i));
        }
        if (sample.boxed) {
            ASSERT_EQ(page.tables.size(), 1u) << i;
            EXPECT_TRUE(page.tables[0].cells[0][0].contains(QStringLiteral("Ответ %1.1").arg(i))) << i;
        }
        if (sample.tableAcross) {
            // The page's rows, under the heading row.
            ASSERT_EQ(page.tables.size(), 1u) << i;
            EXPECT_EQ(page.tables[0].rows, 7) << i;
            EXPECT_EQ(page.tables[0].cells.value(0), (QStringList {QStringLiteral("Время"), QStringLiteral("Задание")})) << i;
            EXPECT_EQ(page.tables[0].cells.value(6).value(1), QStringLiteral("Ответ %1.5").arg(i)) << i;
            EXPECT_TRUE(repeatsHeading(folder.path(QStringLiteral("%1.doc").arg(i)))) << i;
        }
        if (i == sample.tableOverAt) {
            // The whole table, its last row too.
            ASSERT_EQ(page.tables.size(), 1u) << i;
            EXPECT_EQ(page.tables[0].cells.value(page.tables[0].rows - 1).value(1), QStringLiteral("Ответ %1.70").arg(i));
        }
        if (sample.trackedChanges) {
            // The source's own changes, and none of the cuts.
            const QStringList own[] = {{}, {QStringLiteral("Insert")}, {QStringLiteral("Delete")}};
            EXPECT_EQ(recordedChanges(folder.path(QStringLiteral("%1.doc").arg(i))), own[i - 1]) << i;
        }
        if (sample.embedded) {
            EXPECT_EQ(embeddedObjects(folder.path(QStringLiteral("%1.doc").arg(i))), i == 2 ? 1 : 0) << i;
        }
        for (int line = 1; line <= sample.hiddenLines; ++line)
            EXPECT_TRUE(hasParagraph(page, hiddenLine(i, line))) << i << " " << line;
        if (i == sample.longAt) {
            EXPECT_TRUE(hasParagraph(page, longLine(i, LongQuestionLines))) << i;
        }
        if (!sample.boxed && !sample.tableBeforeBreak && !sample.tableAcross) {
            EXPECT_TRUE(hasParagraph(page, QStringLiteral("Ответы к вопросу %1").arg(i))) << i;
        }
        if (sample.hiddenNoteLast) {
            EXPECT_TRUE(hasParagraph(page, hiddenNote(i))) << i;
        }
        EXPECT_EQ(pageBreaksIn(folder.path(QStringLiteral("%1.doc").arg(i))), 0) << i;
        EXPECT_EQ(page.frames, sample.frameOnTop && i > 1 ? 1 : 0) << i;
        if (sample.drawing) {
            ASSERT_EQ(whole.placed.size(), size_t(sample.pages));
            const std::vector<std::pair<int, int>> own {whole.placed[size_t(i - 1)]};
            EXPECT_EQ(page.placed, own) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, SplitOfAMadeDocument,
    ::testing::Values(Sample {.name = "AnswerTableBeforeEachBreak", .pages = 3, .tableBeforeBreak = true},
                      Sample {.name = "TableAtTheTopOfEachPage", .pages = 3, .tableOnTop = true},
                      Sample {.name = "FrameAtTheTopOfAPage", .pages = 3, .frameOnTop = true},
                      Sample {.name = "LetterLandscapeNarrowMargins", .pages = 2, .letterLandscape = true},
                      Sample {.name = "AllTogether", .pages = 3, .tableBeforeBreak = true, .frameOnTop = true,
                              .letterLandscape = true},
                      // Enough pages for several offices to take them at once,
                      // where the computer has the processors for them, and
                      // for each to cut the pages it copies into parts.
                      Sample {.name = "ManyPagesSharedAmongOffices", .pages = 50, .tableBeforeBreak = true,
                              .frameOnTop = true},
                      Sample {.name = "OneCellBoxAroundEachQuestion", .pages = 3, .boxed = true},
                      Sample {.name = "HiddenNoteEndingEachPage", .pages = 3, .hiddenNoteLast = true},
                      // All parts but a page's first are hidden: wherever a
                      // batch of the page lookup starts, it is most likely
                      // on a hidden one.
                      Sample {.name = "HiddenLinesWhereLookupBatchesStart", .pages = 6, .hiddenLines = 5},
                      Sample {.name = "ArialTenNarrowSpacingPagesNearlyFull", .pages = 2, .arialNarrow = true},
                      Sample {.name = "HeaderAndFooter", .pages = 3, .headerFooter = true},
                      Sample {.name = "FirstPageWithAHeaderOfItsOwn", .pages = 3, .firstPageHeader = true},
                      // Offices that took the later pages, and one that
                      // helps with another's run, show them as later pages
                      // too.
                      Sample {.name = "FirstPageHeaderOfItsOwnOverManyRuns", .pages = 50, .firstPageHeader = true},
                      Sample {.name = "DrawingBesideEachQuestion", .pages = 3, .drawing = true},
                      Sample {.name = "PageOfEmptyParagraphs", .pages = 3, .blankAfter = 1},
                      // The rest of the long question is not a question of
                      // its own, nor does it take the last one's place.
                      Sample {.name = "QuestionRunningOntoTheNextPage", .pages = 3, .longAt = 2},
                      Sample {.name = "BoxedQuestionsOneRunningOn", .pages = 3, .boxed = true, .hiddenNoteLast = true,
                              .longAt = 1},
                      Sample {.name = "EmptyDocument", .pages = 0, .empty = true},
                      Sample {.name = "ChangesRecorded", .pages = 3, .fixture = "tracked-changes", .trackedChanges = true},
                      Sample {.name = "EmbeddedObject", .pages = 3, .fixture = "embedded-object", .embedded = true},
                      // Pages enough for offices to help with another's
                      // run, reading back its copy: none can be read, and
                      // the pages are cut from the source read afresh.
                      Sample {.name = "RunCopiesThatCannotBeReadBack", .pages = 40, .tableBeforeBreak = true,
                              .unreadableCopies = true},
                      // Each page's table follows the one of the page
                      // before: the Word format of the office would join
                      // them into one without their page breaks.
                      Sample {.name = "TableContinuingOverTwoPageBreaks", .pages = 3, .fixture = "table-across-pages",
                              .asWritten = true, .tableAcross = true},
                      // Only the first piece of the table has the heading
                      // row the source repeats on each page: the later
                      // pages' files show it all the same.
                      Sample {.name = "TableHeadingRowOnlyAtItsStart", .pages = 3, .fixture = "table-heading-once",
                              .asWritten = true, .tableAcross = true},
                      Sample {.name = "TableRunningOverAPage", .pages = 3, .fixture = "table-over-a-page",
                              .tableOverAt = 2},
                      Sample {.name = "PageOfNoBreakSpaces", .pages = 3, .blankAfter = 2, .fixture = "nbsp-page"},
                      Sample {.name = "PageOfEmptyOneCellTables", .pages = 3, .blankAfter = 1,
                              .fixture = "empty-tables-page"}),
    [](const auto &info) { return std::string(info.param.name); });

// A file of no bytes is no document to split: the split says so and
// writes nothing, without starting an office.
TEST_F(Operations, AnEmptyFileIsRefused)
{
    const QString source = path(QStringLiteral("Вопросы.doc"));
    QFile empty(source);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    const Outcome out = DocumentOperations::split(source, 3, folder.root(), events());
    EXPECT_EQ(out.kind, Outcome::Failed);
    EXPECT_TRUE(out.error.contains(QStringLiteral("нет ни одного вопроса"))) << out.error.toStdString();
    EXPECT_TRUE(out.error.contains(source)) << out.error.toStdString();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("1.doc"))));
}

// Offices that write runs of pages at once still leave, on "Стоп", the
// questions from the first on without a gap, and nothing after them.
TEST_F(Operations, StopDuringASharedSplitLeavesTheFirstQuestionsWithoutAGap)
{
    const QString source = path(QStringLiteral("Вопросы.doc"));
    makeSample(Reader::get(), source, Sample {.name = "", .pages = 40, .tableBeforeBreak = true});
    std::atomic<int> files {0};
    DocumentOperations::SplitEvents stopping;
    stopping.stopRequested = [&] { return files >= 6; };
    stopping.progress = [](int) {};
    stopping.previewWanted = never;
    stopping.written = [&](int, const QString &, const QString &) { ++files; };
    const Outcome out = DocumentOperations::split(source, 40, folder.root(), stopping);
    ASSERT_EQ(out.kind, Outcome::Stopped) << out.error.toStdString();
    EXPECT_GE(out.written, 6);
    EXPECT_LT(out.written, 40);
    for (int i = 1; i <= 40; ++i)
        EXPECT_EQ(QFile::exists(path(QStringLiteral("%1.doc").arg(i))), i <= out.written) << i;
    EXPECT_TRUE(operationOffices().isEmpty());
}

} // namespace

namespace {

// What a finished split tells the examiner: success alone when every page
// gave its question, and what to know of the numbering otherwise.
struct Report
{
    const char *name;
    int asked;
    int pages;
    std::vector<int> longQuestions;
    std::vector<int> blankPages;
    QString says;
    std::vector<int> tableQuestions = {};
};

class SplitReport : public ::testing::TestWithParam<Report>
{
};

TEST_P(SplitReport, NamesWhatTheExaminerShouldKnow)
{
    const Report &r = GetParam();
    Outcome out;
    out.pages = r.pages;
    out.written = std::min(r.asked, r.pages);
    out.longQuestions = r.longQuestions;
    out.blankPages = r.blankPages;
    out.tableQuestions = r.tableQuestions;
    EXPECT_EQ(DocumentOperations::splitReport(out, r.asked), r.says);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, SplitReport,
    ::testing::Values(
        Report {"EveryQuestionWritten", 3, 3, {}, {}, QStringLiteral("Документ разбит на файлы с вопросами.")},
        Report {"FewerPagesThanQuestions", 5, 3, {}, {},
                QStringLiteral("Документ разбит на файлы с вопросами.\r\nСтраниц в документе меньше, чем указано "
                               "вопросов: записано файлов — 3.")},
        Report {"AQuestionRunsOverAPage", 5, 4, {2}, {},
                QStringLiteral("Документ разбит на файлы с вопросами.\r\nВопросов в документе меньше, чем указано: "
                               "записано файлов — 4.\r\nВопрос в файле 2.doc занимает больше одной страницы "
                               "документа; после него нумерация файлов продолжается со следующего вопроса.")},
        Report {"QuestionsRunOverPages", 4, 4, {1, 3}, {},
                QStringLiteral("Документ разбит на файлы с вопросами.\r\nВопросы в файлах 1.doc, 3.doc занимают больше "
                               "одной страницы документа; после каждого из них нумерация файлов продолжается со "
                               "следующего вопроса.")},
        Report {"ATableWrittenWhole", 3, 3, {2}, {},
                QStringLiteral("Документ разбит на файлы с вопросами.\r\nВопрос в файле 2.doc занимает больше одной "
                               "страницы документа; после него нумерация файлов продолжается со следующего вопроса."
                               "\r\nТаблица вопроса в файле 2.doc не умещается на одной странице документа и "
                               "записана в файл целиком."),
                {2}},
        Report {"TablesWrittenWhole", 4, 4, {}, {},
                QStringLiteral("Документ разбит на файлы с вопросами.\r\nТаблицы вопросов в файлах 1.doc, 4.doc не "
                               "умещаются на одной странице документа и записаны в файлы целиком."),
                {1, 4}},
        Report {"BlankPagesLeftOut", 3, 3, {}, {2, 5},
                QStringLiteral("Документ разбит на файлы с вопросами.\r\nСтраницы документа без текста (только "
                               "пробелы, пустые абзацы или пустые таблицы) пропущены: 2, 5.")}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
