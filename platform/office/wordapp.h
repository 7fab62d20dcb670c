#pragma once
#include "platform/office/office.h"

#include <QString>

#include <memory>

// The numbers of Word's object model that the document builders pass.
namespace Word {
enum : int {
    AlignParagraphLeft = 0, // ParagraphFormat.Alignment
    AlignParagraphCenter = 1,
    Character = 1, // Unit of MoveRight
    Story = 6, // Unit of EndKey: the end of the whole document
    UsePrinterMetrics = 26, // Compatibility(26)
    WW6BorderRules = 27, // Compatibility(27)
};
} // namespace Word

// Word's application object as the document builders drive it, over a
// LibreOffice Writer of its own: constructing it starts a new office (the
// build's "start Word"), quit() ends it. Whatever happens, no office outlives
// the object: destroying it without quit() closes the documents unsaved and
// ends the office.
//
// Documents are kept in the order they were opened; the selection belongs to
// the active document, and each document keeps its own selection while
// another one is active. Every failure throws OfficeError.
class WordApp
{
public:
    // Where the office writes a file of this program first, when there is
    // room in memory: a folder of its own for each file, named from this,
    // gone once the file is in its place or has failed.
    static QString memoryFolderPrefix();

    struct Impl;

    // The active document's selection: an insertion point that text is typed
    // at, in the body of the document or in a cell of one of its tables.
    class Selection
    {
    public:
        // TypeText: the text at the insertion point, which moves past it.
        void typeText(const QString &text);
        // TypeParagraph: ends the paragraph; the new one keeps its format.
        void typeParagraph();
        // Font.Size, in points: text typed (or pasted) from here on has it.
        void setFontSize(double points);
        // ParagraphFormat.Alignment of the current paragraph (Word's numbers:
        // 0 left, 1 centred).
        void setAlignment(int alignment);
        // WholeStory: selects the whole document.
        void wholeStory();
        // Copy: only a whole document is copied (after wholeStory()); the
        // copy is the document's file as it was opened.
        void copy();
        // Paste: the copied document at the insertion point, in the font size
        // set on the selection. Its first paragraph runs on from the text
        // before the insertion point, as in Word; the insertion point ends
        // after it.
        void paste();
        // The whole document at path inserted at the insertion point, as
        // copying it and paste() would, without opening it first. Throws
        // OfficeError when the file is missing or unreadable.
        void insertFile(const QString &path);
        // EndKey with Unit 6: the insertion point to the end of the document.
        void endKey(int unit);
        // MoveRight with Unit 1 (characters). In a table, one step leads from
        // a cell to the next, from the last cell of a row to the row's end,
        // from a row's end to the next row or, after the last row, to the
        // paragraph below the table.
        void moveRight(int unit, int count);
        // InsertRows: new rows above the row of the insertion point; from the
        // paragraph right below a table, new rows at the bottom of that
        // table. The insertion point goes to the first new cell.
        void insertRows(int count);
        // The text from the start of the line to the insertion point (what
        // was just typed there) in a plain font of that name and size: not
        // bold, italic, struck through, outlined, embossed, engraved,
        // shadowed, hidden, in capitals, raised or lowered; normal spacing
        // and width, no kerning.
        void setPlainFontToLineStart(const QString &name, double points);
        // InsertBreak with type 7: a manual page break at the insertion point,
        // which then stands at the start of the new page.
        void insertPageBreak();
        // Font.Name: text typed from here on has this font.
        void setFontName(const QString &name);
        // MoveDown with Unit 4 (paragraphs). In the body, to the start of the
        // next paragraph (in the last one, to its end). In a table the
        // paragraphs run cell after cell, row after row: from a cell to the
        // next one, from the last cell of the last row to the paragraph
        // below the table.
        void moveDown(int unit, int count);
        // Cells.SetWidth with RulerStyle 0: the column of the insertion point
        // gets this width; the other columns keep theirs, so the table grows
        // or shrinks by the difference and stands at the left margin.
        void setCellWidth(double points);
        // Cells.VerticalAlignment of the insertion point's cell (Word's
        // numbers: 0 top, 1 centre, 3 bottom).
        void setCellVerticalAlignment(int alignment);
        // Tables(1).AutoFormat of the insertion point's table with the
        // borders, shading, font and colour of the format all applied. Only
        // format 16 (Grid 1) is known: a frame round the table and lines
        // between all cells, which rows added later get too.
        void autoFormatTable(int format);

    private:
        friend class WordApp;
        explicit Selection(Impl *d)
            : d(d)
        {
        }
        Impl *d;
    };

    // The active document's PageSetup, margins in points.
    class PageSetup
    {
    public:
        void setTopMargin(double points);
        void setBottomMargin(double points);
        void setLeftMargin(double points);
        void setRightMargin(double points);
        double topMargin() const;
        double bottomMargin() const;
        double leftMargin() const;
        double rightMargin() const;

    private:
        friend class WordApp;
        explicit PageSetup(Impl *d)
            : d(d)
        {
        }
        Impl *d;
    };

    class Document
    {
    public:
        PageSetup &pageSetup() { return m_pageSetup; }
        // Compatibility(26) is Writer's "use printer metrics for document
        // formatting"; Writer has no counterpart of Compatibility(27) (Word
        // 6 border rules), which is accepted and changes nothing.
        void setCompatibility(int option, bool on);
        // Tables.Add at the selection: a table of numRows × numColumns whose
        // cells take the selection's font size; the insertion point goes to
        // its first cell.
        void tablesAdd(int numRows, int numColumns);
        // SaveAs: a Word 97 document at path, replacing a file of that name
        // once it is written whole (a failed save leaves the old file, or
        // none). The folder must exist: it is never created.
        void saveAs(const QString &path);
        // Close, without saving: a document is written only by saveAs().
        void close();
        // PrintOut to the default printer, or to the file toFile when given.
        void printOut(const QString &toFile = QString());
        // Replace all of "^m" with nothing: every manual page break of the
        // body removed. Returns how many there were.
        int removeManualPageBreaks();
        // The printer printOut() would use; empty when the computer has none
        // (the office would then print nothing, and say nothing).
        QString printerName();

    private:
        friend class WordApp;
        explicit Document(Impl *d)
            : d(d)
            , m_pageSetup(d)
        {
        }
        Impl *d;
        PageSetup m_pageSetup;
    };

    class Documents
    {
    public:
        // Add with Template "" and NewTemplate False: a new blank document,
        // which becomes the active one.
        void add();
        // Open: the document at path becomes the active one.
        void open(const QString &path);
        int count() const;

    private:
        friend class WordApp;
        explicit Documents(Impl *d)
            : d(d)
        {
        }
        Impl *d;
    };

    // Starts the office. Throws OfficeError.
    WordApp();
    ~WordApp();
    WordApp(const WordApp &) = delete;
    WordApp &operator=(const WordApp &) = delete;

    Documents &documents() { return m_documents; }
    // Throws OfficeError when no document is open.
    Selection &selection();
    Document &activeDocument();
    // Windows(n).Activate: window 1 is the document opened last, window 2 the
    // one before it, and so on.
    void activateWindow(int n);
    // Quit: closes what is open without saving and ends the office. Never
    // throws; afterwards every call fails.
    void quit();
    bool isRunning() const;
    // The office's process (0 once it has ended).
    qint64 processId() const;
    // Stops the office from any thread: the call in progress, and every later
    // one, fails at once (for a build that is no longer wanted).
    void interrupt();
    // The document at documentPath written as PDF to pdfPath by this
    // application's office (as it would show the file).
    void exportPdf(const QString &documentPath, const QString &pdfPath);

    static double centimetersToPoints(double cm) { return cm * 72.0 / 2.54; }

    // The layer's own files reach the office's side through this.
    Impl &impl() { return *d; }

private:
    std::unique_ptr<Impl> d;
    Documents m_documents;
    Selection m_selection;
    Document m_document;
};

// More numbers of Word's object model.
namespace Word {
enum : int {
    Paragraph = 4, // Unit of MoveDown
    CellAlignVerticalTop = 0, // Cells.VerticalAlignment
    CellAlignVerticalCenter = 1,
    CellAlignVerticalBottom = 3,
    TableFormatGrid1 = 16, // Format of Table.AutoFormat
};
} // namespace Word
