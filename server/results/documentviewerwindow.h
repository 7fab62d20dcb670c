#pragma once
#include "platform/gui/windowbase.h"

class DocumentView;

// "Просмотр документа": one document shown as its pages, nothing else; the
// examiner closes the window when he has seen it.
class DocumentViewerWindow : public WindowBase
{
    Q_OBJECT
public:
    explicit DocumentViewerWindow(QWidget *parent = nullptr);

    // Shows the document at path once the office has turned it into pages;
    // one that cannot be shown is told ("Не могу открыть файл") and leaves
    // the view empty.
    void showDocument(const QString &path);

    DocumentView *documentView;

protected:
    void resizeEvent(QResizeEvent *event) override;
};
