#pragma once
#include "platform/gui/windowbase.h"

#include <QObject>

class SplashWindow;
class DocumentToolsWindow;

// The start of docprep: the splash picture, which stays until a key or a
// click, then the window.
class DocPrepStartup : public QObject
{
    Q_OBJECT
public:
    explicit DocPrepStartup(QObject *parent = nullptr);
    ~DocPrepStartup() override;

    void start();

    SplashWindow *splash() const;
    DocumentToolsWindow *window() const;

private:
    void showWindow();

    SingleWindow<SplashWindow> m_splash;
    QPointer<DocumentToolsWindow> m_window;
};
