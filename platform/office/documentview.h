#pragma once
#include "platform/core/result.h"

#include <QScrollArea>
#include <memory>

class Office;
class OfficeJob;
class QTemporaryDir;
class QThreadPool;

// Shows a document as its printed pages, one under the other, at their
// natural size (96 pixels to the inch); the view scrolls when the pages are
// larger. It stands where the windows were drawn with a linked-document
// container: createLink() shows a file, clear() empties the view.
//
// The pages come from LibreOffice (the document exported as PDF by the
// office the program's views share) and Poppler (the PDF drawn as images).
// Only what is in sight is drawn, in pieces of at most pieceSide pixels a
// side, and the pieces kept for scrolling back never pass imageBudget bytes:
// a document of thousands of pages, or one huge page, costs no more memory
// than a page.
class DocumentView : public QScrollArea
{
    Q_OBJECT
public:
    // The longest side of one drawn piece of a page, in device pixels.
    static constexpr int pieceSide = 2048;
    // The most the drawn pieces kept between paints may take, in bytes.
    static constexpr qint64 imageBudget = 64LL << 20;

    explicit DocumentView(QWidget *parent = nullptr);
    ~DocumentView() override;

    // CreateLink: shows the document at path (a PDF is drawn directly,
    // anything else through the office). False when it cannot be shown
    // (missing, unreadable, or the office did not manage in time); the view
    // is then empty and error says why. Never throws.
    bool createLink(const QString &path, QString *error = nullptr);
    // CreateLink without holding up the window: the file is read and its
    // pages drawn in a thread of their own, and the office, when the document
    // is not a PDF, turns it into pages in another while the view says that
    // the document is being prepared; linkEnded() follows on the window's
    // thread. Pieces of these pages come into sight as they are drawn. A
    // later request, or clear(), replaces one still under way, which then
    // ends unreported.
    void createLinkLater(const QString &path);
    // A request of createLinkLater() is under way.
    bool isPreparing() const { return !m_preparing.isEmpty(); }
    // Starts the office the previews use, beside the window, so that the
    // first document is not kept waiting for it.
    void warmUp();

    // Delete: empties the view.
    void clear();

    // Pages without the grey ground and margins around them: the document
    // fills the view as one sheet of paper.
    void setPlain(bool plain);

    // Whether the view says that a document is being prepared. A view whose
    // documents come ready as pages (a test's questions) stays blank for the
    // moment the drawing takes, rather than flashing the notice at every move.
    void setPreparingNoticeShown(bool shown) { m_preparingNoticeShown = shown; }

    bool isEmpty() const;
    int pageCount() const;
    QString linkedPath() const { return m_path; }

    // How long the office may take over one document, in milliseconds;
    // beyond it the office is stopped and the document is not shown.
    void setTimeLimit(int ms) { m_limitMs = ms; }

    // The bytes of the drawn pieces the view keeps at the moment.
    qint64 imageBytes() const;

signals:
    // The document of createLinkLater() is shown (or could not be: error
    // says why, and the view is empty).
    void linkEnded(bool shown, const QString &error);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    class Pages;
    struct Opening;
    using Scratch = std::shared_ptr<std::unique_ptr<QTemporaryDir>>;
    // The sheet's size and where it starts in the viewport.
    int gap() const;
    QSize sheetSize() const;
    QPoint sheetOrigin() const;
    QRect pageRect(int page) const; // on the sheet
    void updateScrollBars();
    // createLink() of path, the view's pages and path set when it is shown.
    Result<> link(const QString &path);
    // The steps of createLinkLater(): path opened on the pages' thread (pdf,
    // when given, being the office's PDF of it, kept in scratch); path
    // exported by the office into folder; the request ended.
    void openAside(const QString &path, const QString &pdf, Scratch scratch);
    void convertAside(const QString &path, std::unique_ptr<QTemporaryDir> folder);
    void endLink(const QString &path, std::unique_ptr<Pages> pages, const QString &why);
    // The view after a link: scroll bars to the pages, at their top.
    void showLinked();

    std::unique_ptr<Pages> m_pages; // null when the view is empty
    QString m_path;
    std::shared_ptr<Office> m_office;
    // The previews' office work, shared by the views of the program.
    std::shared_ptr<OfficeJob> m_previews;
    // Opens and draws pages asked for later, shared by the views.
    std::shared_ptr<QThreadPool> m_pagesThread;
    QString m_preparing; // the document under way
    std::shared_ptr<int> m_request; // it alone; what ends for another is dropped
    int m_limitMs = 20000;
    bool m_plain = false;
    bool m_preparingNoticeShown = true;
};

// The preview of question document n of a question folder (relative to the
// work folder) through createLinkLater(): its path into workPath, then the
// lookup for n + ".doc" or n + ".DOC". Missing leaves the view as it was, for
// the window's own answer; Preparing when it was found, and linkEnded() then
// tells whether it could be shown.
enum class QuestionPreview { Missing, Preparing };
QuestionPreview previewQuestionLater(DocumentView &view, QString &workPath, const QString &folder, int n);
