#pragma once
#include "platform/gui/windowbase.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
struct ServerContext;

// The password change, opened from the service window.
class PasswordChangeDialog : public WindowBase
{
    Q_OBJECT
public:
    explicit PasswordChangeDialog(ServerContext &context, QWidget *parent = nullptr);

    QLabel *oldPasswordLabel;
    QLabel *newPasswordLabel;
    QLabel *repeatPasswordLabel;
    QLineEdit *oldPasswordBox;
    QLineEdit *newPasswordBox;
    QLineEdit *repeatPasswordBox;
    QPushButton *saveButton;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A caption on the left, `top` layout units from the window's top.
    QLabel *addCaption(const QString &name, const QString &caption, int top);
    // A box of six hidden characters on the right of its caption.
    QLineEdit *addPasswordBox(const QString &name, const QLabel *caption, int top);
    // Reads "server.set" into a scratch record with its password unscrambled;
    // shows the failure and gives nothing when the file is missing or damaged.
    std::optional<QString> storedPassword();
    void checkOldPassword();
    void saveNewPassword();

    ServerContext &m_context;
    bool m_checking = false;
};
