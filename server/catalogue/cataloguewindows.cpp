/*
 * Keeps one instance of each catalogue window and shows it on request through the single template
 * show, which each public method calls with its window's holder and a mode. showGroups and
 * showTicketGenerator always ask for modal, showAnswerKeys always for modeless, and the other
 * three take the mode from their caller. The destructor deletes whichever windows exist when it
 * runs.
 */
#include "server/catalogue/cataloguewindows.h"

#include "server/catalogue/answerkeyeditorwindow.h"
#include "server/catalogue/disciplineswindow.h"
#include "server/catalogue/examswindow.h"
#include "server/catalogue/groupswindow.h"
#include "server/catalogue/sessionswindow.h"
#include "server/catalogue/ticketgeneratorwindow.h"

CatalogueWindows::CatalogueWindows(ServerContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
}

CatalogueWindows::~CatalogueWindows()
{
    // The windows work on the program's context: none outlives its keeper.
    delete m_sessions.existing();
    delete m_exams.existing();
    delete m_disciplines.existing();
    delete m_groups.existing();
    delete m_answerKeys.existing();
    delete m_ticketGenerator.existing();
}

template <class T>
T *CatalogueWindows::show(SingleWindow<T> &instance, Shown how)
{
    T *window = instance.existing();
    if (window && window->isVisible()) {
        // Opened modelessly beside the set-up and asked for again: a window
        // already on the screen cannot become modal, so it comes forward.
        window->activate();
        return window;
    }
    // A window that is hidden, or not held at all, goes through get with the context and is then
    // shown in the mode asked for by this call, whatever mode an earlier call used.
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

ExamsWindow *CatalogueWindows::showExams(Shown how)
{
    return show(m_exams, how);
}

DisciplinesWindow *CatalogueWindows::showDisciplines(Shown how)
{
    return show(m_disciplines, how);
}

GroupsWindow *CatalogueWindows::showGroups()
{
    return show(m_groups, Shown::Modal);
}

AnswerKeyEditorWindow *CatalogueWindows::showAnswerKeys()
{
    return show(m_answerKeys, Shown::Modeless);
}

TicketGeneratorWindow *CatalogueWindows::showTicketGenerator()
{
    return show(m_ticketGenerator, Shown::Modal);
}
