/*
 * Shows the splash first and creates the tools window only once the splash reports it is gone,
 * then deletes both when the startup object is destroyed.
 */
#include "docprep/startup.h"

#include "docprep/documenttoolswindow.h"
#include "platform/gui/splashwindow.h"

#include <QTimer>

DocPrepStartup::DocPrepStartup(QObject *parent)
    : QObject(parent)
{
}

DocPrepStartup::~DocPrepStartup()
{
    delete m_splash.existing();
    // If the window has already been destroyed, the QPointer reads null and the delete does
    // nothing.
    delete m_window.data();
}

SplashWindow *DocPrepStartup::splash() const
{
    return m_splash.existing();
}

DocumentToolsWindow *DocPrepStartup::window() const
{
    return m_window;
}

void DocPrepStartup::start()
{
    SplashWindow *splash
        = m_splash.get(QStringLiteral("Утилиты для Сантора"), QStringLiteral("Подготовка документов с вопросами"));
    // This splash waits for the examiner: it has no timer.
    splash->closeTimer->stop();
    connect(splash, &SplashWindow::gone, this, &DocPrepStartup::showWindow);
    splash->showModeless();
}

void DocPrepStartup::showWindow()
{
    // A repeated gone signal must not open a second window.
    if (m_window)
        return;
    m_window = new DocumentToolsWindow;
    m_window->showModeless();
}
