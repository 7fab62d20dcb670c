#pragma once
#include "platform/gui/windowbase.h"

class QLabel;
class QLineEdit;
class QPushButton;
struct ServerContext;

// The password prompt between the splash and the main window.
class PasswordPrompt : public WindowBase
{
    Q_OBJECT
public:
    explicit PasswordPrompt(ServerContext &context, QWidget *parent = nullptr);

    QLabel *passwordLabel;
    QLineEdit *passwordBox;
    QPushButton *nextButton;
    QPushButton *exitButton;

Q_SIGNALS:
    // The right password was typed: the main window is to be shown.
    void admitted();

private:
    // Loads the settings and lets the examiner in when the typed password is
    // the stored one.
    void checkPassword();

    ServerContext &m_context;
};
