#pragma once
#include "platform/gui/vbform.h"

class QLabel;
class QLineEdit;
class QPushButton;
struct ServerContext;

// The password prompt between the splash and the main window.
class PasswordPrompt : public VbForm
{
    Q_OBJECT
public:
    explicit PasswordPrompt(ServerContext &m, QWidget *parent = nullptr);

    QLabel *Label1;
    QLineEdit *Text1;
    QPushButton *Command1;
    QPushButton *Command2;

Q_SIGNALS:
    // The right password was typed: the main window is to be shown.
    void admitted();

private:
    void checkPassword();

    ServerContext &m;
};
