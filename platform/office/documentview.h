#pragma once
#include <QImage>
#include <QList>
#include <QScrollArea>
#include <memory>

class Office;

// Shows a document as its printed pages, one under the other, at their
// natural size (96 pixels to the inch); the view scrolls when the pages are
// larger. It stands where the windows were drawn with a linked-document
// container: createLink() shows a file, clear() empties the view.
//
// The pages come from LibreOffice (the document exported as PDF by the
// office the program's views share) and Poppler (the PDF drawn as images).
class DocumentView : public QScrollArea
{
    Q_OBJECT
public:
    explicit DocumentView(QWidget *parent = nullptr);
    ~DocumentView() override;

    // CreateLink: shows the document at path (a PDF is drawn directly,
    // anything else through the office). False when it cannot be shown
    // (missing, unreadable, or the office did not manage in time); the view
    // is then empty and error says why. Never throws.
    bool createLink(const QString &path, QString *error = nullptr);
    // Delete: empties the view.
    void clear();

    // Pages without the grey ground and margins around them: the document
    // fills the view as one sheet of paper.
    void setPlain(bool plain);

    bool isEmpty() const { return m_pages.isEmpty(); }
    int pageCount() const { return static_cast<int>(m_pages.size()); }
    QString linkedPath() const { return m_path; }

    // How long the office may take over one document, in milliseconds;
    // beyond it the office is stopped and the document is not shown.
    void setTimeLimit(int ms) { m_limitMs = ms; }

private:
    class Pages;
    Pages *m_sheet;
    QList<QImage> m_pages;
    QString m_path;
    std::shared_ptr<Office> m_office;
    int m_limitMs = 20000;
};

// The preview of question document n of a question folder (relative to the
// work folder): its path into workPath, then the lookup for n + ".doc" or
// n + ".DOC". Missing leaves the view as it was, for the window's own answer;
// Failed leaves it empty, with the reason in error.
enum class QuestionPreview { Shown, Missing, Failed };
QuestionPreview previewQuestion(DocumentView &view, QString &workPath, const QString &folder, int n,
                                QString *error = nullptr);
