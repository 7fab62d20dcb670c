#pragma once
#include "platform/gui/windowbase.h"

#include <QObject>

class AnswerKeyEditorWindow;
class DisciplinesWindow;
class ExamsWindow;
class GroupsWindow;
class SessionsWindow;
class TicketGeneratorWindow;
struct ServerContext;

// The catalogue windows, one instance each whoever asks for them: the main
// window shows them modally, the exam set-up modelessly beside itself. A
// window asked for while it is open comes to the front as it is.
class CatalogueWindows : public QObject
{
    Q_OBJECT
public:
    enum class Shown { Modal, Modeless };

    explicit CatalogueWindows(ServerContext &context, QObject *parent = nullptr);
    ~CatalogueWindows() override;

    SessionsWindow *showSessions(Shown how);
    ExamsWindow *showExams(Shown how);
    DisciplinesWindow *showDisciplines(Shown how);
    // The groups window, and through it the students of a group: only the
    // main window shows it, modally.
    GroupsWindow *showGroups();
    // The answer-key editor, beside the other windows (modeless).
    AnswerKeyEditorWindow *showAnswerKeys();
    // The ticket generator, modal.
    TicketGeneratorWindow *showTicketGenerator();

private:
    template <class T>
    T *show(SingleWindow<T> &instance, Shown how);

    ServerContext &m_context;
    SingleWindow<SessionsWindow> m_sessions;
    SingleWindow<ExamsWindow> m_exams;
    SingleWindow<DisciplinesWindow> m_disciplines;
    SingleWindow<GroupsWindow> m_groups;
    SingleWindow<AnswerKeyEditorWindow> m_answerKeys;
    SingleWindow<TicketGeneratorWindow> m_ticketGenerator;
};
