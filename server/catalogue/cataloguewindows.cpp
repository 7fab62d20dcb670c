#include "server/catalogue/cataloguewindows.h"

#include "server/catalogue/sessionswindow.h"

CatalogueWindows::CatalogueWindows(ServerContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
}

CatalogueWindows::~CatalogueWindows()
{
    // The windows work on the program's context: none outlives its keeper.
    delete m_sessions.existing();
}

template <class T>
T *CatalogueWindows::show(FormInstance<T> &instance, Shown how)
{
    T *window = instance.existing();
    if (window && window->isVisible()) {
        // Opened modelessly beside the set-up and asked for again: a window
        // already on the screen cannot become modal, so it comes forward.
        window->activate();
        return window;
    }
    window = instance.get(m_context);
    if (how == Shown::Modal)
        window->showModal();
    else
        window->showModeless();
    return window;
}

SessionsWindow *CatalogueWindows::showSessions(Shown how)
{
    return show(m_sessions, how);
}
