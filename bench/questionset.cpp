/*
 * Builds the benchmark's question documents. documents() derives a fixed set of Document
 * descriptions from their index alone, so every run builds the same set. Writer turns one
 * description into flat ODF XML: styles, page layouts and master pages, then the tracked-change
 * regions, then the body page by page. make() writes that XML to a temporary .fodt, has the office
 * load it hidden, puts embedded objects in place of their marks, sets change recording and stores
 * the result at the given path. The Document queries work out what a correct split should produce;
 * like Writer and embedObjects, they number questions by counting only the non-blank pages.
 */
#include "bench/questionset.h"

#include "platform/office/officeimpl.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/document/XEmbeddedObjectSupplier.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/XSearchable.hpp>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>

namespace QuestionSet {

namespace {

// Our own words: questions of a physics course and their answers.
const char *const subjects[] = {
    "ускорение свободного падения у поверхности Земли",
    "работа силы трения при равномерном движении бруска",
    "период колебаний математического маятника",
    "сопротивление проводника при нагревании",
    "давление жидкости на дно сосуда",
    "импульс тела после упругого удара",
    "показатель преломления стекла",
    "энергия заряженного конденсатора",
    "скорость звука в воздухе",
    "коэффициент полезного действия тепловой машины",
    "сила Архимеда для погружённого тела",
    "индукция магнитного поля прямого тока",
};
// answer() picks from this list at (q * 3 + a) % 10, so the five answers of one question are
// consecutive entries that wrap around, and neighbouring questions start three entries apart.
const char *const answers[] = {
    "растёт вдвое", "убывает вдвое", "не меняется", "растёт вчетверо", "зависит от массы тела",
    "зависит от температуры", "равна нулю", "направлена вверх", "направлена вниз", "обратно пропорциональна длине",
};
// Holds one note for each Frame page, chosen by q % 4.
const char *const notes[] = {
    "Считать трение пренебрежимо малым.",
    "Плотность воды принять табличной.",
    "Сопротивлением воздуха пренебречь.",
    "Ответ округлить до целых.",
};

// Header and footer words appear in no question.
const QString headerText = QStringLiteral("Кафедра гидравлики");
// Shown only with FirstPageOwn, on the first page of a page style; headerOf and runningWords
// depend on it differing from headerText.
const QString firstHeaderText = QStringLiteral("Титульный колонтитул");
const QString footerText = QStringLiteral("Сессия зимняя");

// Every text placed inside the hand-built XML goes through here, so that characters such as < and
// & in it cannot break the markup.
QString esc(const QString &s)
{
    return s.toHtmlEscaped();
}

// The subject wraps at q % 12, so question 13 reuses question 1's subject, but the leading number
// still keeps each question's text different.
QString question(int q)
{
    return QStringLiteral("Вопрос %1. Как определяется %2? Выберите верный ответ.")
        .arg(q)
        .arg(QString::fromUtf8(subjects[q % std::size(subjects)]));
}

// a must be 0..4 to index the letters. Example: q = 2, a = 4 gives letter Д, answers[(6 + 4) % 10]
// = answers[0] and the number 24, so q * 10 + a keeps each answer's text distinct within a
// document.
QString answer(int q, int a)
{
    static const char *const letters[] = {"А", "Б", "В", "Г", "Д"};
    return QStringLiteral("%1) Величина %2, вариант %3")
        .arg(QString::fromUtf8(letters[a]))
        .arg(QString::fromUtf8(answers[(q * 3 + a) % std::size(answers)]))
        .arg(q * 10 + a);
}

// inner is inserted as it stands, so callers escape plain text themselves and pass markup
// unescaped.
QString paragraph(const QString &style, const QString &inner)
{
    return QStringLiteral("<text:p text:style-name=\"%1\">%2</text:p>\n").arg(style, inner);
}

// A small picture of our own, as PNG.
QByteArray picture(int seed)
{
    // The seed shifts the red channel, so each question's picture differs; the PNG is returned as
    // base64 because office:binary-data holds base64 text.
    QImage image(160, 100, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 3 + seed * 40) % 256, (y * 5) % 256, ((x + y) * 2) % 256));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64();
}

// The placeholder an embedded object of a question (a text object or a
// chart) takes the place of.
QString objectMark(PageKind kind, int q)
{
    // Adding q makes each mark unique in the document; embedObjects rebuilds the same string with
    // the same q to find it.
    const QString what = kind == PageKind::TextObject ? QStringLiteral("ТЕКСТ") : QStringLiteral("ДИАГРАММА");
    return QStringLiteral("МЕСТО%1%2").arg(what).arg(q);
}

// Usable height of a page in cm, roughly.
double usableHeight(const Document &d, bool turned)
{
    // The page lies across when exactly one of landscape and turned holds, so a turned page of a
    // landscape document is upright again.
    const bool across = d.landscape != turned;
    const double h = across ? d.size.widthCm : d.size.heightCm;
    // A footer alone reserves 1.2 cm; every other setting except None reserves 2.4 cm. Example: A4
    // with 2 cm margins and a header and footer gives 29.7 - 4 - 2.4 = 23.3 cm.
    const double running = d.headers == Headers::None ? 0 : d.headers == Headers::FooterOnly ? 1.2 : 2.4;
    return h - 2 * d.size.marginCm - running;
}

// Holds a reference to the Document, which must outlive it. fodt() adds to m_tables and
// m_trackedQuestions, so each Writer should be used for one call only.
class Writer
{
public:
    explicit Writer(const Document &d)
        : m_d(d)
    {
    }

    QString fodt()
    {
        QString body;
        int q = 0;
        for (size_t i = 0; i < m_d.pages.size(); ++i) {
            const int page = static_cast<int>(i) + 1;
            // Reset for every page, so the first paragraph or table on the page takes that page's
            // break style.
            m_first = true;
            m_page = page;
            const PageKind kind = m_d.pages[i];
            // Blank pages take no number of their own, so a blank page keeps the number of the
            // question before it, and its pageBody does not use q.
            if (!Document::blank(kind))
                ++q;
            // Tables one right after the other would become one in Word.
            if (i > 0 && m_lastWasTable && startsWithTable(kind))
                body += paragraph(QStringLiteral("Standard"), QString());
            // The body must be built before trackedChanges() runs, because pageBody fills
            // m_trackedQuestions, which trackedChanges reads.
            body += pageBody(kind, q);
        }
        return head() + trackedChanges() + body + QStringLiteral("</office:text></office:body></office:document>\n");
    }

private:
    // Boxed and EmptyCells open their page with a table. AnswerTable and LongTable open with a
    // paragraph but end with a table, which sets m_lastWasTable for the next page.
    static bool startsWithTable(PageKind kind) { return kind == PageKind::Boxed || kind == PageKind::EmptyCells; }

    // The style of a page's first paragraph or table: a page break before
    // it, and the turned page style from its page on.
    QString opening(bool table)
    {
        // Only the page's first element gets a break style; everything after it on the page uses
        // the plain styles.
        if (!m_first)
            return table ? QStringLiteral("Tab") : QStringLiteral("Standard");
        m_first = false;
        // The first page needs no break, because nothing comes before it.
        if (m_page == 1)
            return table ? QStringLiteral("Tab") : QStringLiteral("Standard");
        // A page that starts the turned style begins a new page through its master page change, so
        // it uses the Turn styles instead of an explicit break. Example: with turnedFrom = 4, page
        // 4 opens with ParaTurn or TabTurn, and pages 2, 3 and 5 on open with ParaBreak or
        // TabBreak.
        const bool turn = m_page == m_d.turnedFrom;
        return table ? (turn ? QStringLiteral("TabTurn") : QStringLiteral("TabBreak"))
                     : (turn ? QStringLiteral("ParaTurn") : QStringLiteral("ParaBreak"));
    }

    // Takes the page's break when first: what comes after it on the page is
    // made only once it is made, never in the same expression.
    QString para(const QString &inner) { return paragraph(opening(false), inner); }

    // By the time the answers are made the question paragraph already exists, so each answer goes
    // through para with a plain style.
    QString answersOf(int q)
    {
        QString s;
        for (int a = 0; a < 5; ++a)
            s += para(esc(answer(q, a)));
        return s;
    }

    // m_tables numbers the tables from 1 across the whole document, so each table gets its own
    // name.
    QString table(const QString &style, const QString &columns, const QString &rows)
    {
        m_lastWasTable = true;
        return QStringLiteral("<table:table table:name=\"Таблица%1\" table:style-name=\"%2\">%3%4</table:table>\n")
            .arg(++m_tables)
            .arg(style, columns, rows);
    }

    // Cells always use the plain paragraph style, so a cell's content never takes the page break;
    // the table's own style carries it.
    static QString cell(const QString &text)
    {
        return QStringLiteral("<table:table-cell office:value-type=\"string\">") + paragraph(QStringLiteral("Standard"), esc(text))
            + QStringLiteral("</table:table-cell>");
    }

    QString pageBody(PageKind kind, int q)
    {
        // Only a table that ends this page may trigger the separating paragraph in fodt(), so the
        // flag starts each page cleared.
        m_lastWasTable = false;
        QString s;
        switch (kind) {
        case PageKind::Plain:
            s = para(esc(question(q)));
            return s + answersOf(q);
        case PageKind::AnswerTable: {
            s = para(esc(question(q)));
            QString rows;
            for (int a = 0; a < 5; ++a)
                rows += QStringLiteral("<table:table-row>") + cell(QString::number(a + 1)) + cell(answer(q, a))
                    + QStringLiteral("</table:table-row>");
            // s was assigned in the statement before, so opening(true) sees the page as already
            // opened and returns the plain Tab style.
            return s + table(opening(true), QStringLiteral("<table:table-column table:number-columns-repeated=\"2\"/>"), rows);
        }
        case PageKind::Picture:
            // The picture is anchored as a character inside the question paragraph, 4 by 2.5 cm,
            // with its PNG data written inline.
            s = para(esc(question(q))
                   + QStringLiteral("<draw:frame draw:name=\"Рисунок%1\" text:anchor-type=\"as-char\" "
                                    "svg:width=\"4cm\" svg:height=\"2.5cm\"><draw:image><office:binary-data>%2"
                                    "</office:binary-data></draw:image></draw:frame>")
                         .arg(q)
                         .arg(QString::fromLatin1(picture(q))));
            return s + answersOf(q);
        case PageKind::Frame:
            // The note frame is anchored to the question paragraph and placed 9 cm from its left
            // edge, and a text box holds the note.
            s = para(esc(question(q))
                   + QStringLiteral("<draw:frame draw:style-name=\"Note\" draw:name=\"Пояснение%1\" "
                                    "text:anchor-type=\"paragraph\" svg:width=\"6cm\" svg:height=\"2cm\" "
                                    "svg:x=\"9cm\" svg:y=\"0cm\"><draw:text-box>%2</draw:text-box></draw:frame>")
                         .arg(q)
                         .arg(paragraph(QStringLiteral("Standard"),
                                        esc(QString::fromUtf8(notes[q % std::size(notes)])))));
            return s + answersOf(q);
        case PageKind::Tracked:
            // Recorded so trackedChanges() writes a region for this question. Each change id here
            // pairs with the text:id of the region written there: the inserted word sits between
            // change-start and change-end, and the deletion is marked at a single point.
            m_trackedQuestions.push_back(q);
            s = para(esc(QStringLiteral("Вопрос %1. Как определяется ").arg(q))
                   + QStringLiteral("<text:change-start text:change-id=\"вставка%1\"/>%2"
                                    "<text:change-end text:change-id=\"вставка%1\"/>")
                         .arg(q)
                         .arg(esc(QStringLiteral("исправленная ")))
                   + esc(QString::fromUtf8(subjects[q % std::size(subjects)]))
                   + QStringLiteral("<text:change text:change-id=\"удаление%1\"/>").arg(q)
                   + esc(QStringLiteral("? Выберите верный ответ.")));
            return s + answersOf(q);
        case PageKind::TextObject:
        case PageKind::Chart:
            // The mark paragraph stays plain text until make() calls embedObjects, which replaces
            // it with the embedded object.
            s = para(esc(question(q)));
            s += para(esc(objectMark(kind, q)));
            return s + answersOf(q);
        case PageKind::LongTable: {
            s = para(esc(question(q) + QStringLiteral(" Данные измерений в таблице.")));
            // The style is taken after the question paragraph has been made, so the table gets
            // plain Tab.
            const QString style = opening(true);
            QString rows = QStringLiteral("<table:table-header-rows><table:table-row table:style-name=\"Row\">")
                + cell(QStringLiteral("Опыт")) + cell(QStringLiteral("Длина нити")) + cell(QStringLiteral("Период"))
                + QStringLiteral("</table:table-row></table:table-header-rows>");
            // Rows are 1 cm high (the Row style), so the table fills about 2.4 usable page
            // heights; with the question that makes the 3 pages span() counts. Example: A4, 2 cm
            // margins, no running texts: 25.7 * 2.4 gives 61 rows. The header row repeats on each
            // page.
            const int count = static_cast<int>(2.4 * usableHeight(m_d, turned()));
            for (int r = 1; r <= count; ++r)
                rows += QStringLiteral("<table:table-row table:style-name=\"Row\">") + cell(QStringLiteral("Опыт %1").arg(r))
                    + cell(QStringLiteral("%1 см").arg(10 + r)) + cell(QStringLiteral("%1 с").arg(r % 7 + 1))
                    + QStringLiteral("</table:table-row>");
            return s + table(style, QStringLiteral("<table:table-column table:number-columns-repeated=\"3\"/>"), rows);
        }
        case PageKind::LongQuestion: {
            s = para(esc(question(q)));
            // Lines are 0.5 cm high (the Line style), so the text fills about 1.5 usable page
            // heights and the question spans the 2 pages span() counts. Example: 25.7 cm usable
            // gives 77 lines.
            const int lines = static_cast<int>(1.5 * usableHeight(m_d, turned()) / 0.5);
            for (int l = 1; l <= lines; ++l)
                s += paragraph(QStringLiteral("Line"), esc(QStringLiteral("Условие %1, строка %2 описания опыта").arg(q).arg(l)));
            return s + answersOf(q);
        }
        case PageKind::Boxed: {
            // The question and its answers all sit in one cell, so the page opens with the table,
            // and the table takes the break style.
            QString inside = paragraph(QStringLiteral("Standard"), esc(question(q)));
            for (int a = 0; a < 5; ++a)
                inside += paragraph(QStringLiteral("Standard"), esc(answer(q, a)));
            return table(opening(true), QStringLiteral("<table:table-column/>"),
                         QStringLiteral("<table:table-row><table:table-cell office:value-type=\"string\">") + inside
                             + QStringLiteral("</table:table-cell></table:table-row>"));
        }
        case PageKind::NoBreakSpaces:
            // The three paragraphs hold 4, 5 and 6 no-break spaces: the page looks blank but has
            // characters on it.
            for (int l = 0; l < 3; ++l)
                s += para(QString(QChar(0x00A0)).repeated(4 + l));
            return s;
        case PageKind::EmptyCells:
            // An empty paragraph between the three one-cell tables keeps them separate; only the
            // first table takes the page break.
            for (int t = 0; t < 3; ++t) {
                if (t > 0)
                    s += paragraph(QStringLiteral("Standard"), QString());
                s += table(opening(true), QStringLiteral("<table:table-column/>"),
                           QStringLiteral("<table:table-row><table:table-cell>") + paragraph(QStringLiteral("Standard"), QString())
                               + QStringLiteral("</table:table-cell></table:table-row>"));
            }
            return s;
        case PageKind::EmptyParagraphs:
            // Three empty paragraphs, and the first of them carries the page break.
            for (int l = 0; l < 3; ++l)
                s += para(QString());
            return s;
        }
        return s;
    }

    // Every page from turnedFrom on counts as turned; 0 means the document has no turned pages.
    bool turned() const { return m_d.turnedFrom > 0 && m_page >= m_d.turnedFrom; }

    QString trackedChanges() const
    {
        if (m_trackedQuestions.empty())
            return QString();
        // One change-info block is shared by every region.
        const QString info = QStringLiteral("<office:change-info><dc:creator>Составитель</dc:creator>"
                                            "<dc:date>2024-01-15T10:00:00</dc:date></office:change-info>");
        // The track-changes flag follows the document's recording setting, which make() also sets
        // on the loaded document.
        QString s = QStringLiteral("<text:tracked-changes text:track-changes=\"%1\">\n")
                        .arg(m_d.recording ? QStringLiteral("true") : QStringLiteral("false"));
        for (int q : m_trackedQuestions) {
            s += QStringLiteral("<text:changed-region text:id=\"вставка%1\"><text:insertion>%2</text:insertion>"
                                "</text:changed-region>\n")
                     .arg(q)
                     .arg(info);
            // The deleted text is kept only inside the deletion region, as a paragraph of its own.
            s += QStringLiteral("<text:changed-region text:id=\"удаление%1\"><text:deletion>%2%3</text:deletion>"
                                "</text:changed-region>\n")
                     .arg(q)
                     .arg(info, paragraph(QStringLiteral("Standard"), esc(QStringLiteral(" (устаревшая формулировка)"))));
        }
        return s + QStringLiteral("</text:tracked-changes>\n");
    }

    // Width and height swap when the page lies across. Example: an A5 landscape document on an
    // unturned page gives 21 by 14.8 cm, marked landscape.
    QString pageLayout(const QString &name, bool turned) const
    {
        const bool across = m_d.landscape != turned;
        const double w = across ? m_d.size.heightCm : m_d.size.widthCm;
        const double h = across ? m_d.size.widthCm : m_d.size.heightCm;
        // Both layouts reserve the same space for header and footer, whether or not the master
        // page has any.
        const QString running = QStringLiteral("<style:header-footer-properties fo:min-height=\"0.6cm\" fo:margin-bottom=\"0.3cm\" fo:margin-top=\"0.3cm\"/>");
        return QStringLiteral("<style:page-layout style:name=\"%1\"><style:page-layout-properties fo:page-width=\"%2cm\" "
                              "fo:page-height=\"%3cm\" style:print-orientation=\"%4\" fo:margin-top=\"%5cm\" "
                              "fo:margin-bottom=\"%5cm\" fo:margin-left=\"%5cm\" fo:margin-right=\"%5cm\"/>"
                              "<style:header-style>%6</style:header-style><style:footer-style>%6</style:footer-style>"
                              "</style:page-layout>\n")
            .arg(name)
            .arg(w)
            .arg(h)
            .arg(across ? QStringLiteral("landscape") : QStringLiteral("portrait"))
            .arg(m_d.size.marginCm)
            .arg(running);
    }

    // HeaderAndFooter gets a header and a footer; FirstPageOwn gets a header plus a header-first;
    // FooterOnly gets only a footer; None gets nothing. The footer text is followed by the current
    // page number.
    QString masterPage(const QString &name, const QString &layout) const
    {
        QString running;
        const QString number = QStringLiteral(" <text:page-number text:select-page=\"current\"/>");
        if (m_d.headers == Headers::HeaderAndFooter || m_d.headers == Headers::FirstPageOwn)
            running += QStringLiteral("<style:header>") + paragraph(QStringLiteral("Standard"), esc(headerText))
                + QStringLiteral("</style:header>");
        if (m_d.headers == Headers::FirstPageOwn)
            running += QStringLiteral("<style:header-first>") + paragraph(QStringLiteral("Standard"), esc(firstHeaderText))
                + QStringLiteral("</style:header-first>");
        if (m_d.headers == Headers::HeaderAndFooter || m_d.headers == Headers::FooterOnly)
            running += QStringLiteral("<style:footer>") + paragraph(QStringLiteral("Standard"), esc(footerText) + number)
                + QStringLiteral("</style:footer>");
        return QStringLiteral("<style:master-page style:name=\"%1\" style:page-layout-name=\"%2\">%3</style:master-page>\n")
            .arg(name, layout, running);
    }

    // ParaBreak and TabBreak start a new page, while ParaTurn and TabTurn switch to the Turned
    // master page. Row and Line fix the 1 cm and 0.5 cm heights that pageBody relies on when it
    // computes row and line counts.
    QString head() const
    {
        QString s = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
            "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
            "xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
            "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
            "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\">\n"
            "<office:font-face-decls><style:font-face style:name=\"Liberation Serif\" "
            "svg:font-family=\"'Liberation Serif'\" style:font-family-generic=\"roman\"/></office:font-face-decls>\n"
            "<office:styles><style:style style:name=\"Standard\" style:family=\"paragraph\">"
            "<style:text-properties style:font-name=\"Liberation Serif\" fo:font-size=\"12pt\"/></style:style>"
            "</office:styles>\n<office:automatic-styles>\n"
            "<style:style style:name=\"ParaBreak\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">"
            "<style:paragraph-properties fo:break-before=\"page\"/></style:style>\n"
            "<style:style style:name=\"ParaTurn\" style:family=\"paragraph\" style:parent-style-name=\"Standard\" "
            "style:master-page-name=\"Turned\"/>\n"
            "<style:style style:name=\"Line\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">"
            "<style:paragraph-properties fo:line-height=\"0.5cm\"/></style:style>\n"
            "<style:style style:name=\"Tab\" style:family=\"table\"><style:table-properties style:width=\"12cm\" "
            "table:align=\"margins\"/></style:style>\n"
            "<style:style style:name=\"TabBreak\" style:family=\"table\"><style:table-properties style:width=\"12cm\" "
            "table:align=\"margins\" fo:break-before=\"page\"/></style:style>\n"
            "<style:style style:name=\"TabTurn\" style:family=\"table\" style:master-page-name=\"Turned\">"
            "<style:table-properties style:width=\"12cm\" table:align=\"margins\"/></style:style>\n"
            "<style:style style:name=\"Row\" style:family=\"table-row\"><style:table-row-properties "
            "style:row-height=\"1cm\"/></style:style>\n"
            "<style:style style:name=\"Note\" style:family=\"graphic\"><style:graphic-properties style:wrap=\"none\" "
            "style:vertical-pos=\"from-top\" style:vertical-rel=\"paragraph\" style:horizontal-pos=\"from-left\" "
            "style:horizontal-rel=\"paragraph\" fo:border=\"0.06pt solid #000000\"/></style:style>\n");
        // The second layout is the turned one, used only by the Turned master page.
        s += pageLayout(QStringLiteral("Layout"), false) + pageLayout(QStringLiteral("LayoutTurned"), true);
        s += QStringLiteral("</office:automatic-styles>\n<office:master-styles>\n");
        s += masterPage(QStringLiteral("Standard"), QStringLiteral("Layout"))
            + masterPage(QStringLiteral("Turned"), QStringLiteral("LayoutTurned"));
        return s + QStringLiteral("</office:master-styles>\n<office:body><office:text>\n");
    }

    const Document &m_d;
    // Cleared after the page's first paragraph or table takes its opening style.
    bool m_first = true;
    // Numbered from 1 by made page, not by laid-out page, the same way turnedFrom and headerOf
    // count.
    int m_page = 1;
    bool m_lastWasTable = false;
    // Counts the tables made so far; it only grows.
    int m_tables = 0;
    // The questions with tracked changes, in page order, for trackedChanges().
    std::vector<int> m_trackedQuestions;
};

// The embedded objects in place of their marks.
void embedObjects(const Reference<css::lang::XComponent> &doc, const Document &d)
{
    // The questions are numbered exactly as in Writer, so objectMark(kind, q) rebuilds the string
    // written into the body.
    Reference<css::util::XSearchable> searchable(doc, UNO_QUERY_THROW);
    Reference<css::lang::XMultiServiceFactory> factory(doc, UNO_QUERY_THROW);
    int q = 0;
    for (const PageKind kind : d.pages) {
        if (!Document::blank(kind))
            ++q;
        if (kind != PageKind::TextObject && kind != PageKind::Chart)
            continue;
        const bool textObject = kind == PageKind::TextObject;
        Reference<css::util::XSearchDescriptor> search = searchable->createSearchDescriptor();
        search->setSearchString(uno::str(objectMark(kind, q)));
        // If the mark cannot be found, the query on the empty result throws, and the whole make()
        // fails.
        Reference<css::text::XTextRange> mark(searchable->findFirst(search), UNO_QUERY_THROW);
        Reference<css::text::XTextContent> object(factory->createInstance("com.sun.star.text.TextEmbeddedObject"),
                                                  UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet> objectProps(object, UNO_QUERY_THROW);
        // One class id is used for a text object and the other for a chart.
        objectProps->setPropertyValue("CLSID", css::uno::Any(rtl::OUString(textObject ? "8BC6B165-B1B2-4EDD-AA47-DAE2EE689DD6"
                                                                                       : "12DCAE26-281F-416F-A234-C3086127382E")));
        objectProps->setPropertyValue("AnchorType", css::uno::Any(css::text::TextContentAnchorType_AS_CHARACTER));
        // The mark's text is cleared first, and the object is inserted at the now-empty range
        // without absorbing it.
        mark->setString(rtl::OUString());
        mark->getText()->insertTextContent(mark, object, false);
        // The embedded object is asked for only after insertion; if there is none, it counts as an
        // office failure.
        const Reference<css::uno::XInterface> embedded
            = Reference<css::document::XEmbeddedObjectSupplier>(object, UNO_QUERY_THROW)->getEmbeddedObject();
        if (!embedded.is())
            throw OfficeError(QStringLiteral("the office made no embedded object"));
        // A chart keeps the data the office gives a new one.
        if (textObject)
            Reference<css::text::XTextDocument>(embedded, UNO_QUERY_THROW)
                ->getText()
                ->setString(uno::str(QStringLiteral("Справочные данные к вопросу %1: плотность ртути велика").arg(q)));
    }
}

} // namespace

int Document::span(PageKind kind)
{
    return kind == PageKind::LongTable ? 3 : kind == PageKind::LongQuestion ? 2 : 1;
}

bool Document::blank(PageKind kind)
{
    return kind == PageKind::NoBreakSpaces || kind == PageKind::EmptyCells || kind == PageKind::EmptyParagraphs;
}

// Example: pages p, L, Q lay out as 1 + 3 + 2 = 6 pages.
int Document::laidOutPages() const
{
    int n = 0;
    for (const PageKind kind : pages)
        n += span(kind);
    return n;
}

// Blank pages are not counted, so this is the number of question files a correct split should
// write.
int Document::questions() const
{
    return static_cast<int>(std::count_if(pages.begin(), pages.end(), [](PageKind k) { return !blank(k); }));
}

// Positions are laid-out page numbers. Example: p, L, n puts the blank page at 1 + 3 + 1 = 5.
std::vector<int> Document::blankPages() const
{
    std::vector<int> found;
    int page = 1;
    for (const PageKind kind : pages) {
        if (blank(kind))
            found.push_back(page);
        page += span(kind);
    }
    return found;
}

// A long page is never blank, so q has already been counted for it and is its own question number.
std::vector<int> Document::longQuestions() const
{
    std::vector<int> found;
    int q = 0;
    for (const PageKind kind : pages) {
        if (!blank(kind))
            ++q;
        if (span(kind) > 1)
            found.push_back(q);
    }
    return found;
}

QString Document::headerOf(int q) const
{
    if (headers == Headers::None || headers == Headers::FooterOnly)
        return QString();
    // The first page of each page style has the first page's header: the
    // document's first page, and the first of the turned style.
    bool onFirstPage = false;
    // made counts entries of pages, the same numbering that turnedFrom and Writer's m_page use.
    int made = 0;
    int question = 0;
    for (const PageKind kind : pages) {
        ++made;
        if (!blank(kind) && ++question == q) {
            onFirstPage = made == 1 || made == turnedFrom;
            break;
        }
    }
    // A question not found keeps onFirstPage false and gets headerText.
    return headers == Headers::FirstPageOwn && onFirstPage ? firstHeaderText : headerText;
}

QStringList Document::runningWords() const
{
    // Lower case, so that the words compare equal to page text read in lower case.
    return (headerText + QLatin1Char(' ') + firstHeaderText + QLatin1Char(' ') + footerText)
        .toLower()
        .split(QLatin1Char(' '));
}

QString Document::shape() const
{
    // The letters follow PageKind's order, one letter per kind by its position; adding a kind
    // means adding its letter in the same place.
    static const char letters[] = "ptifrogLQbnce";
    QString s;
    for (const PageKind kind : pages)
        s += QLatin1Char(letters[static_cast<int>(kind)]);
    return s;
}

std::vector<Document> documents(int count)
{
    // The A4 size appears twice, once with 1 cm margins, so margins vary as well as sizes.
    static const PageSize sizes[] = {
        {"A4", 21.0, 29.7, 2.0}, {"A5", 14.8, 21.0, 1.5}, {"Letter", 21.59, 27.94, 2.54},
        {"B5", 17.6, 25.0, 1.8}, {"A4", 21.0, 29.7, 1.0}, {"Legal", 21.59, 35.56, 2.0},
    };
    // Shapes every document may hold besides its own special pages.
    static const PageKind common[] = {PageKind::Plain, PageKind::AnswerTable, PageKind::Picture, PageKind::Frame,
                                      PageKind::Boxed, PageKind::Plain, PageKind::AnswerTable};
    std::vector<Document> set;
    for (int i = 0; i < count; ++i) {
        Document d;
        // Two-digit numbers with a leading zero, so the names sort in order up to 99.
        d.name = QStringLiteral("Вопросы-%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        d.size = sizes[i % std::size(sizes)];
        // Only indexes 3, 10, 17 and so on are landscape.
        d.landscape = i % 7 == 3;
        d.headers = static_cast<Headers>(i % 4);
        // Example: i = 1 gives 2 + 5 = 7 made pages, and i = 2 gives 2 + 10 % 9 = 3.
        const int made = 2 + (i * 5) % 9; // 2 .. 10 made pages
        // Stepping through common by 3 mixes the shapes of the pages. Example: i = 0 with 2 made
        // pages gives Plain, Frame.
        for (int p = 0; p < made; ++p)
            d.pages.push_back(common[(i + p * 3) % std::size(common)]);
        // The special pages, each in a place of its own, mixed in.
        const auto put = [&](int at, PageKind kind) { d.pages[size_t(at % made)] = kind; };
        // put wraps the position modulo made, and a later put at the same position replaces an
        // earlier one. Example: i = 0 puts Tracked at 1 % 2, which makes that document Plain then
        // Tracked.
        if (i % 3 == 0)
            put(i / 3 + 1, PageKind::Tracked);
        if (i % 5 == 1)
            put(i, PageKind::TextObject);
        if (i % 5 == 3)
            put(i + 1, PageKind::Chart);
        if (i % 4 == 2 && made >= 3)
            put(made / 2, PageKind::LongTable);
        if (i % 6 == 4 && made >= 3)
            put(1, PageKind::NoBreakSpaces);
        if (i % 6 == 5 && made >= 3)
            put(made - 2, PageKind::EmptyCells);
        if (i % 7 == 6 && made >= 3)
            put(2, PageKind::EmptyParagraphs);
        if (i % 8 == 7)
            put(made - 1, PageKind::LongQuestion);
        // Every document starts with a question and holds two.
        if (Document::blank(d.pages.front()))
            d.pages.front() = PageKind::Plain;
        // The added Plain page comes after the made pages, so its question is numbered last.
        if (d.questions() < 2)
            d.pages.push_back(PageKind::Plain);
        // Recording is on for every third document and also for indexes 4, 14, 24 and so on.
        d.recording = i % 3 == 0 || i % 10 == 4;
        // Indexes 8, 17, 26 and so on turn the page style at their last made page.
        d.turnedFrom = i % 9 == 8 ? made : 0;
        set.push_back(d);
    }
    return set;
}

void make(Office &office, const Document &document, const QString &path)
{
    // The .fodt lives in its own temporary folder, which is removed when make() returns, once the
    // office has stored the document.
    QTemporaryDir scratch;
    const QString fodt = scratch.filePath(QStringLiteral("made.fodt"));
    QFile file(fodt);
    // Written as UTF-8, as the XML declaration in head() states; a failed open, write or flush
    // throws before the office is involved.
    if (!file.open(QIODevice::WriteOnly) || file.write(Writer(document).fodt().toUtf8()) < 0 || !file.flush())
        throw OfficeError(QStringLiteral("cannot write ") + fodt);
    file.close();
    Office::Impl &d = office.impl();
    d.call([&] {
        Reference<css::frame::XComponentLoader> loader(d.desktop, UNO_QUERY_THROW);
        Reference<css::lang::XComponent> doc
            = loader->loadComponentFromURL(uno::fileUrl(fodt), "_blank", 0, uno::props({{"Hidden", css::uno::Any(true)}}));
        // Closes the loaded document whenever the lambda is left, including when a step inside it
        // throws.
        struct Closer
        {
            Reference<css::lang::XComponent> doc;
            ~Closer() { uno::closeQuietly(doc); }
        } closer {doc};
        embedObjects(doc, document);
        // Set only after the objects are embedded, so recording takes effect from this point on.
        Reference<css::beans::XPropertySet>(doc, UNO_QUERY_THROW)
            ->setPropertyValue("RecordChanges", css::uno::Any(document.recording));
        // storeToURL writes the document to path in the format named by FilterName, while the
        // loaded document stays open until Closer runs.
        Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)
            ->storeToURL(uno::fileUrl(path), uno::props({{"FilterName", css::uno::Any(rtl::OUString("MS Word 97"))}}));
    });
}

} // namespace QuestionSet
