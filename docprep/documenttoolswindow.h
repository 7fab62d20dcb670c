#pragma once
#include "docprep/core/documentoperations.h"
#include "platform/gui/windowbase.h"

#include <atomic>
#include <memory>

class BackgroundOperation;
class DocumentView;
class PercentBar;
class QCheckBox;
class QPushButton;
class QTemporaryDir;

// docprep's one window: merges the numbered question documents of a folder
// into one document, splits one document page by page into numbered
// question documents (showing each file written), and removes the manual
// page breaks of a document. The office work runs beside the window, which
// keeps drawing its progress and takes "Стоп" between pages.
class DocumentToolsWindow : public WindowBase
{
    Q_OBJECT
public:
    explicit DocumentToolsWindow(QWidget *parent = nullptr);
    ~DocumentToolsWindow() override;

    bool operationRunning() const;

    QPushButton *mergeButton;
    QCheckBox *numberingCheck;
    QCheckBox *pageBreakCheck;
    QPushButton *splitButton;
    QCheckBox *previewCheck;
    QPushButton *stopButton;
    QPushButton *removeBreaksButton;
    PercentBar *progressBar;
    DocumentView *documentView;

Q_SIGNALS:
    // An operation has ended (its office too) and its last box was answered.
    void operationEnded();

protected:
    bool mayClose() override;

private:
    void mergeFiles();
    void splitDocument();
    void removePageBreaks();

    // The open dialog; false when cancelled. Sets m_docFolder, m_docFileName.
    bool pickDocument(const QString &title, const QString &filter);
    // The count typed into the input box; 0 ends the operation.
    int askCount(const QString &prompt, const QString &title);
    // The name typed for the document without page breaks, until it stays
    // in the document's folder.
    std::optional<QString> askSaveName();

    void resetProgress();
    void showPercent(int percent);
    void setBusy(bool busy);
    void mergeEnded(const DocumentOperations::Outcome &outcome);
    void splitEnded(const DocumentOperations::Outcome &outcome);
    void removalEnded(const DocumentOperations::Outcome &outcome);

    QString m_docFolder;
    QString m_docFileName;
    int m_partCount = 0;
    int m_percentDone = 0;
    std::atomic<bool> m_previewWanted {true};
    std::unique_ptr<QTemporaryDir> m_previews;
    // Last, so that it goes first: its office ends before the rest is gone.
    std::unique_ptr<BackgroundOperation> m_operation;
};
