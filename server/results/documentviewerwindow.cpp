/*
 * Shows one document as pages in a view that fills the whole window. showDocument hands the path
 * to the view, which prepares the pages later and reports through linkEnded whether it could show
 * them; each resize stretches the view over the window again.
 */
#include "server/results/documentviewerwindow.h"

#include "platform/gui/messageservice.h"
#include "platform/office/documentview.h"

DocumentViewerWindow::DocumentViewerWindow(QWidget *parent)
    : WindowBase(parent)
{
    setObjectName(QStringLiteral("DocumentViewerWindow"));
    setWindowTitle(QStringLiteral("Просмотр документа"));
    setClientSize(12600, 9000);
    documentView = new DocumentView(this);
    documentView->setObjectName(QStringLiteral("documentView"));
    documentView->setAccessibleName(windowTitle());
    // The view covers the client area from the start, and resizeEvent keeps it that way.
    documentView->setGeometry(rect());
    connect(documentView, &DocumentView::linkEnded, this, [](bool shown) {
        if (!shown)
            msgBox(QStringLiteral("Не могу открыть файл"), Msg::Critical, QStringLiteral("Ошибка"));
    });
}

void DocumentViewerWindow::showDocument(const QString &path)
{
    // The window opens at once and says that the document is being prepared;
    // the pages follow from the office.
    documentView->createLinkLater(path);
}

void DocumentViewerWindow::resizeEvent(QResizeEvent *event)
{
    WindowBase::resizeEvent(event);
    documentView->setGeometry(rect());
}
