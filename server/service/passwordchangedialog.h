#pragma once
#include "platform/gui/vbform.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
struct ServerContext;
struct ServerSettings;

// The password change, opened from the service window.
class PasswordChangeDialog : public VbForm
{
    Q_OBJECT
public:
    explicit PasswordChangeDialog(ServerContext &m, QWidget *parent = nullptr);

    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLineEdit *Text1;
    QLineEdit *Text2;
    QLineEdit *Text3;
    QPushButton *Command1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Reads "server.set" into a scratch record with its password unscrambled;
    // shows the failure and gives nothing when the file is missing or damaged.
    std::optional<QString> storedPassword();
    void checkOldPassword();
    void Command1_Click();

    ServerContext &m;
    bool m_checking = false;
};
