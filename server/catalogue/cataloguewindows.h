#pragma once
#include "platform/gui/vbform.h"

#include <QObject>

class SessionsWindow;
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

private:
    template <class T>
    T *show(FormInstance<T> &instance, Shown how);

    ServerContext &m_context;
    FormInstance<SessionsWindow> m_sessions;
};
