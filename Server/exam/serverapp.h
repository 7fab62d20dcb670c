#pragma once
#include "platform/gui/vbform.h"

#include <QObject>

class Form4;
class Form9;
class General_server;
struct Module1;

// The start-up of the examiner's program: the header check, the splash, the
// password prompt, then the main window.
class ServerApp : public QObject
{
    Q_OBJECT
public:
    explicit ServerApp(Module1 &m, QObject *parent = nullptr);
    ~ServerApp() override;

    // Runs the start-up steps up to the splash; false when the program must
    // end (the reason has been shown).
    bool Main();

    Form9 *splash() const;
    Form4 *passwordPrompt() const;
    General_server *mainWindow() const;

private:
    void showPasswordPrompt();
    void showMainWindow();

    Module1 &m;
    FormInstance<Form9> m_form9;
    FormInstance<Form4> m_form4;
    QPointer<General_server> m_main;
};
