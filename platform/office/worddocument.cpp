#include "platform/office/wordstate.h"

#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/document/PrinterIndependentLayout.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/view/XPrintable.hpp>

// The active document: its settings, tables, saving, closing, printing and
// manual page breaks.

using namespace WordState;

namespace {

bool isPageBreak(css::style::BreakType type)
{
    return type == css::style::BreakType_PAGE_BEFORE || type == css::style::BreakType_PAGE_AFTER
        || type == css::style::BreakType_PAGE_BOTH;
}

} // namespace

void WordApp::Document::setCompatibility(int option, bool on)
{
    if (option == Word::WW6BorderRules)
        return;
    if (option != Word::UsePrinterMetrics)
        throw OfficeError(QStringLiteral("Параметр совместимости %1 не поддерживается").arg(option));
    d->call([&] {
        Reference<css::lang::XMultiServiceFactory> factory(d->doc().component, UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet> settings(factory->createInstance("com.sun.star.text.DocumentSettings"),
                                                     UNO_QUERY_THROW);
        const sal_Int16 layout = on ? css::document::PrinterIndependentLayout::DISABLED
                                    : css::document::PrinterIndependentLayout::HIGH_RESOLUTION;
        settings->setPropertyValue("PrinterIndependentLayout", Any(layout));
    });
}

void WordApp::Document::tablesAdd(int numRows, int numColumns)
{
    if (numRows < 1 || numColumns < 1)
        throw OfficeError(QStringLiteral("Неверный размер таблицы"));
    d->call([&] {
        Doc &doc = d->doc();
        if (doc.at.table >= 0)
            throw OfficeError(QStringLiteral("Таблица внутри таблицы не поддерживается"));
        doc.wholeStory = false;
        Place &p = d->place(doc);
        Table tb;
        float height = 0;
        if (d->cursorProps(p)->getPropertyValue("CharHeight") >>= height)
            tb.charHeight = height;
        Reference<css::lang::XMultiServiceFactory> factory(doc.component, UNO_QUERY_THROW);
        tb.table.set(factory->createInstance("com.sun.star.text.TextTable"), UNO_QUERY_THROW);
        tb.table->initialize(numRows, numColumns);
        p.text->insertTextContent(d->range(p), uno::up<css::text::XTextContent>(tb.table), false);
        // The table went in before the cursor's paragraph, which the cursor
        // keeps marking: the paragraph right below the table.
        tb.below = p.cursor;
        tb.cells.set(tb.table, UNO_QUERY_THROW);
        tb.rowsAccess = tb.table->getRows();
        // Word does not repeat a table's first row on each page.
        Reference<css::beans::XPropertySet>(tb.table, UNO_QUERY_THROW)->setPropertyValue("RepeatHeadline", Any(false));
        tb.columns = numColumns;
        tb.insertRows(0, numRows);
        tb.officeRows = numRows;
        sizeCells(tb);
        doc.tables.push_back(tb);
        d->enterCell(doc, static_cast<int>(doc.tables.size()) - 1, 0, 0);
    });
}

void WordApp::Document::saveAs(const QString &path)
{
    writeWhole(path, [&](const QString &part) {
        d->call([&] {
            d->flush(d->doc());
            storeAsWord97(d->doc().component, part);
        });
    });
}

void WordApp::Document::close()
{
    d->call([&] {
        Doc &doc = d->doc();
        closeDocument(doc.component);
        for (auto it = d->docs.begin(); it != d->docs.end(); ++it) {
            if (it->get() == &doc) {
                d->docs.erase(it);
                break;
            }
        }
        // As in Word, the window opened last before it comes to the front.
        d->active = d->docs.empty() ? nullptr : d->docs.back().get();
    });
}

void WordApp::Document::printOut(const QString &toFile)
{
    d->call([&] {
        d->flush(d->doc());
        Reference<css::view::XPrintable> printable(d->doc().component, UNO_QUERY_THROW);
        // Wait: print() would otherwise return before the job is out, and the
        // document could be closed under it.
        if (toFile.isEmpty())
            printable->print(uno::props({{"Wait", Any(true)}}));
        else
            printable->print(uno::props({{"Wait", Any(true)}, {"FileName", Any(uno::fileUrl(toFile))}}));
    });
}

QString WordApp::Document::printerName()
{
    return d->call([&] {
        Reference<css::view::XPrintable> printable(d->doc().component, UNO_QUERY_THROW);
        const auto printer = printable->getPrinter();
        OUString name;
        for (const auto &property : printer)
            if (property.Name == "Name")
                property.Value >>= name;
        // The office's stand-in when the print system offers no printer: its
        // jobs go nowhere.
        if (name == "Generic Printer")
            return QString();
        return uno::qstr(name);
    });
}

int WordApp::Document::removeManualPageBreaks()
{
    return d->call([&] {
        Doc &doc = d->doc();
        d->flush(doc);
        int removed = 0;
        // Writer keeps a manual page break as a property of the paragraph (or
        // table) that starts the new page.
        Reference<css::container::XEnumeration> parts
            = Reference<css::container::XEnumerationAccess>(doc.body, UNO_QUERY_THROW)->createEnumeration();
        while (parts->hasMoreElements()) {
            Reference<css::beans::XPropertySet> part(parts->nextElement(), UNO_QUERY);
            css::style::BreakType type = css::style::BreakType_NONE;
            if (!part.is() || !(part->getPropertyValue("BreakType") >>= type) || !isPageBreak(type))
                continue;
            part->setPropertyValue("BreakType", Any(css::style::BreakType_NONE));
            ++removed;
        }
        return removed;
    });
}
