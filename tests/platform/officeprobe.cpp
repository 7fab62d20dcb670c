/*
 * Reads a document back through LibreOffice's UNO API and gathers what the office tests compare
 * against. It collects the import filter, the body's paragraphs and tables in order with their
 * sizes, alignment and fonts, and the starting page style's margins, size, header and footer. It
 * also records placed shapes, frame and picture counts, the layout setting and the page count.
 * probeDocument does all of this inside readInOffice, so every query runs on the office's thread
 * and the document is closed afterwards, even when a query throws. The file also finds soffice.bin
 * children of this process through /proc, and it keeps one shared Office for probing, held by a
 * gtest environment until the run ends, so buildOffices can tell the probe office apart from
 * offices a build started.
 */
#include "tests/platform/officeprobe.h"

#include "platform/office/officeimpl.h"
#include "tests/platform/officereading.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/style/ParagraphAdjust.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/text/TableColumnSeparator.hpp>
#include <com/sun/star/text/XPageCursor.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextFramesSupplier.hpp>
#include <com/sun/star/text/XTextGraphicObjectsSupplier.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

using css::uno::Any;
using rtl::OUString;

namespace {

// CharHeight comes as a float in points; if it cannot be extracted as a float, the result stays 0.
double charHeight(const Reference<css::uno::XInterface> &range)
{
    float h = 0;
    Reference<css::beans::XPropertySet>(range, UNO_QUERY_THROW)->getPropertyValue("CharHeight") >>= h;
    return h;
}

// Sizes of every character of a paragraph, from its text portions.
QList<double> characterSizes(const Reference<css::text::XTextRange> &paragraph)
{
    // Each text portion carries a single character format. Its height is repeated once per UTF-16
    // unit of its string, so a portion "ab" at 12 pt followed by "c" at 14 pt gives [12, 12, 14].
    // Portions with an empty string add nothing.
    QList<double> sizes;
    Reference<css::container::XEnumerationAccess> access(paragraph, UNO_QUERY_THROW);
    Reference<css::container::XEnumeration> portions = access->createEnumeration();
    while (portions->hasMoreElements()) {
        Reference<css::text::XTextRange> portion(portions->nextElement(), UNO_QUERY_THROW);
        const double h = charHeight(portion);
        for (int i = 0; i < portion->getString().getLength(); ++i)
            sizes.append(h);
    }
    return sizes;
}

} // namespace

ProbedDocument probeDocument(Office &office, const QString &path)
{
    return readInOffice(office.impl(), path, [&](const Reference<css::lang::XComponent> &doc) {
        ProbedDocument out;

        Reference<css::frame::XModel> model(doc, UNO_QUERY_THROW);
        const auto args = model->getArgs();
        // The load arguments include the filter the office chose; without a FilterName entry,
        // filter stays empty.
        for (const auto &a : args) {
            OUString v;
            if (a.Name == "FilterName" && (a.Value >>= v))
                out.filter = uno::qstr(v);
        }

        Reference<css::text::XTextDocument> textDoc(doc, UNO_QUERY_THROW);
        Reference<css::container::XEnumerationAccess> body(textDoc->getText(), UNO_QUERY_THROW);
        Reference<css::container::XEnumeration> parts = body->createEnumeration();
        // The body enumeration yields paragraphs and tables in document order. Anything that does
        // not support the TextTable service is handled as a paragraph, and UNO_QUERY_THROW throws
        // if that part is not a text range.
        while (parts->hasMoreElements()) {
            const Any part = parts->nextElement();
            Reference<css::lang::XServiceInfo> info(part, UNO_QUERY_THROW);
            if (info->supportsService("com.sun.star.text.TextTable")) {
                Reference<css::text::XTextTable> table(part, UNO_QUERY_THROW);
                Reference<css::table::XCellRange> cells(table, UNO_QUERY_THROW);
                ProbedTable t;
                t.rows = table->getRows()->getCount();
                t.columns = table->getColumns()->getCount();
                for (int r = 0; r < t.rows; ++r) {
                    QStringList row;
                    QList<double> sizes;
                    QList<bool> centred;
                    for (int c = 0; c < t.columns; ++c) {
                        // getCellByPosition takes the column first, then the row.
                        Reference<css::text::XText> cell(cells->getCellByPosition(c, r), UNO_QUERY_THROW);
                        row << uno::qstr(cell->getString());
                        Reference<css::text::XTextRange> start = cell->getStart();
                        // Size and alignment are read at each cell's start, so a cell with mixed
                        // formatting reports only its first character or paragraph mark.
                        sizes << charHeight(Reference<css::uno::XInterface>(start, UNO_QUERY_THROW));
                        sal_Int16 adjust = 0;
                        Reference<css::beans::XPropertySet>(start, UNO_QUERY_THROW)->getPropertyValue("ParaAdjust")
                            >>= adjust;
                        centred << (adjust == static_cast<sal_Int16>(css::style::ParagraphAdjust_CENTER));
                    }
                    t.cells << row;
                    t.sizes << sizes;
                    t.centred << centred;
                }
                Reference<css::beans::XPropertySet> tableProps(table, UNO_QUERY_THROW);
                sal_Int32 width = 0;
                // Starts at 1 so the division below stays defined if the property cannot be read.
                sal_Int16 relativeSum = 1;
                css::uno::Sequence<css::text::TableColumnSeparator> separators;
                tableProps->getPropertyValue("Width") >>= width;
                tableProps->getPropertyValue("TableColumnRelativeSum") >>= relativeSum;
                tableProps->getPropertyValue("TableColumnSeparators") >>= separators;
                // Separators give the right border of every column but the last, in units out of
                // relativeSum, and the last column runs to relativeSum. For example, width 16000,
                // sum 10000 and separators at 2500 and 7500 give widths 4000, 8000 and 4000.
                int from = 0;
                for (int c = 0; c < t.columns; ++c) {
                    const int to = c < separators.getLength() ? separators[c].Position : relativeSum;
                    t.columnWidths << qRound(double(to - from) * width / relativeSum);
                    from = to;
                }
                out.tables.push_back(t);
                out.order << QStringLiteral("T");
            } else {
                Reference<css::text::XTextRange> para(part, UNO_QUERY_THROW);
                ProbedParagraph p;
                p.text = uno::qstr(para->getString());
                // For an empty paragraph this is the mark's size. When characters exist, the first
                // character's size replaces it below.
                p.size = charHeight(Reference<css::uno::XInterface>(para, UNO_QUERY_THROW));
                p.sizes = characterSizes(para);
                if (!p.sizes.isEmpty())
                    p.size = p.sizes.first();
                sal_Int16 adjust = 0;
                Reference<css::beans::XPropertySet>(para, UNO_QUERY_THROW)->getPropertyValue("ParaAdjust") >>= adjust;
                p.centred = adjust == static_cast<sal_Int16>(css::style::ParagraphAdjust_CENTER);
                OUString font;
                // The font is read at the paragraph's start, matching how size picks the first
                // character or the mark.
                Reference<css::beans::XPropertySet>(para->getStart(), UNO_QUERY_THROW)->getPropertyValue("CharFontName")
                    >>= font;
                p.fontName = uno::qstr(font);
                out.paragraphs.push_back(p);
                out.order << QStringLiteral("P");
            }
        }

        // The page style is the one at a cursor placed at the start of the body, that is, the
        // style the first page uses, looked up by name in the PageStyles family.
        Reference<css::beans::XPropertySet> start(textDoc->getText()->createTextCursor(), UNO_QUERY_THROW);
        OUString styleName;
        start->getPropertyValue("PageStyleName") >>= styleName;
        Reference<css::style::XStyleFamiliesSupplier> families(doc, UNO_QUERY_THROW);
        Reference<css::container::XNameAccess> pages(families->getStyleFamilies()->getByName("PageStyles"),
                                                     UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet> page(pages->getByName(styleName), UNO_QUERY_THROW);
        page->getPropertyValue("TopMargin") >>= out.topMargin;
        page->getPropertyValue("BottomMargin") >>= out.bottomMargin;
        page->getPropertyValue("LeftMargin") >>= out.leftMargin;
        page->getPropertyValue("RightMargin") >>= out.rightMargin;
        page->getPropertyValue("Width") >>= out.pageWidth;
        page->getPropertyValue("Height") >>= out.pageHeight;
        page->getPropertyValue("IsLandscape") >>= out.landscape;
        // Returns an empty string when the header or footer is switched off or its text cannot be
        // read, so a disabled header reads as "".
        const auto pageText = [&](const char *on, const char *text) {
            bool isOn = false;
            page->getPropertyValue(OUString::createFromAscii(on)) >>= isOn;
            Reference<css::text::XText> part;
            if (isOn)
                page->getPropertyValue(OUString::createFromAscii(text)) >>= part;
            return part.is() ? uno::qstr(part->getString()) : QString();
        };
        // A page style with a first page of its own shows that one's.
        bool firstShared = true;
        page->getPropertyValue("FirstIsShared") >>= firstShared;
        out.header = pageText("HeaderIsOn", firstShared ? "HeaderText" : "HeaderTextFirst");
        out.footer = pageText("FooterIsOn", firstShared ? "FooterText" : "FooterTextFirst");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        Reference<css::container::XIndexAccess> drawn(
            Reference<css::drawing::XDrawPageSupplier>(doc, UNO_QUERY_THROW)->getDrawPage(), UNO_QUERY_THROW);
#pragma GCC diagnostic pop
        // Every shape on the draw page is listed with its position from the orientation
        // properties; values that cannot be extracted as int stay 0.
        for (sal_Int32 i = 0; i < drawn->getCount(); ++i) {
            Reference<css::beans::XPropertySet> shape(drawn->getByIndex(i), UNO_QUERY_THROW);
            std::pair<int, int> at;
            shape->getPropertyValue("HoriOrientPosition") >>= at.first;
            shape->getPropertyValue("VertOrientPosition") >>= at.second;
            out.placed.push_back(at);
        }
        // Frames and pictures are counted by name from their own collections, separately from the
        // draw page listing above.
        out.frames = Reference<css::text::XTextFramesSupplier>(doc, UNO_QUERY_THROW)->getTextFrames()->getElementNames().getLength();
        out.pictures = Reference<css::text::XTextGraphicObjectsSupplier>(doc, UNO_QUERY_THROW)
                           ->getGraphicObjects()
                           ->getElementNames()
                           .getLength();

        Reference<css::lang::XMultiServiceFactory> factory(doc, UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet> settings(factory->createInstance("com.sun.star.text.DocumentSettings"),
                                                     UNO_QUERY_THROW);
        sal_Int16 layout = 0;
        // printerMetrics is true only for value 1; any other value, or a failed read, leaves it
        // false.
        settings->getPropertyValue("PrinterIndependentLayout") >>= layout;
        out.printerMetrics = layout == 1; // DISABLED: the printer's metrics

        // The page count comes from the view cursor jumped to the last page. The hidden document
        // needs a current controller for this, or the query throws.
        Reference<css::text::XTextViewCursorSupplier> views(model->getCurrentController(), UNO_QUERY_THROW);
        Reference<css::text::XPageCursor> pageCursor(views->getViewCursor(), UNO_QUERY_THROW);
        pageCursor->jumpToLastPage();
        out.pages = pageCursor->getPage();
        return out;
    });
}

// Scans the numeric entries of /proc, reads each one's status file, and keeps the processes whose
// parent is this program and whose name is soffice.bin. A process that vanishes between listing
// and opening is skipped because the open fails.
QList<qint64> officeChildren()
{
    QList<qint64> found;
    const QString me = QString::number(QCoreApplication::applicationPid());
    const auto entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : entries) {
        bool numeric = false;
        pid.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile status(QStringLiteral("/proc/") + pid + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        QString name;
        QString parent;
        bool dead = false;
        // Status lines look like "Key:\tvalue": mid skips the key and trimmed drops the tab. A
        // State value starting with Z marks a process that has ended but has not yet been
        // collected.
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Name:"))
                name = QString::fromLatin1(line.mid(5)).trimmed();
            else if (line.startsWith("PPid:"))
                parent = QString::fromLatin1(line.mid(5)).trimmed();
            else if (line.startsWith("State:"))
                dead = line.mid(6).trimmed().startsWith('Z');
        }
        // A killed office stays listed until its end is collected, which
        // happens when the event loop next runs: it is gone all the same.
        if (parent == me && name == QStringLiteral("soffice.bin") && !dead)
            found << pid.toLongLong();
    }
    return found;
}

namespace {

class ProbeOfficeEnvironment : public ::testing::Environment
{
public:
    // Asks Office::shared on each call and keeps the latest pointer it returns, so the office
    // stays alive for the whole run even when no test holds it. TearDown drops this hold after the
    // last test.
    static Office &get()
    {
        s_office = Office::shared();
        return *s_office;
    }
    void TearDown() override { s_office.reset(); }

private:
    static inline std::shared_ptr<Office> s_office;
};

// Registering during static initialisation makes gtest call TearDown after all tests have run; the
// pointer is kept only so the call takes place.
const auto *const probeEnvironment = ::testing::AddGlobalTestEnvironment(new ProbeOfficeEnvironment);

} // namespace

Office &probeOffice()
{
    return ProbeOfficeEnvironment::get();
}

// Starts from all soffice.bin children and removes the probe office's process id and each id in
// besides; removeAll drops every occurrence of an id.
QList<qint64> buildOffices(const QList<qint64> &besides)
{
    QList<qint64> found = officeChildren();
    found.removeAll(probeOffice().processId());
    for (qint64 other : besides)
        found.removeAll(other);
    return found;
}
