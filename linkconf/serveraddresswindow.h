#pragma once
#include "platform/gui/windowbase.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The address program's one window: shows and stores the address of the
// examiner's computer.
class ServerAddressWindow : public WindowBase
{
    Q_OBJECT
public:
    // endProgram ends the program (exit code); tests replace it.
    explicit ServerAddressWindow(std::function<void(int)> endProgram, QWidget *parent = nullptr);

    // Reads the file into the box; false when the program must end (the
    // reason has been shown).
    bool load();

    QLabel *addressLabel;
    QLineEdit *addressBox;
    QPushButton *saveButton;

protected:
    bool mayClose() override;

private:
    void saveServerAddress();

    std::function<void(int)> m_endProgram;
};
