#pragma once
#include "platform/gui/windowbase.h"

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
struct ServerContext;

// "Структура ведомости": the head and the signers printed on every grade
// sheet. Opens with the header the program holds now; "Обновить" writes it to
// "vedom.set" and, once the file holds it, to the program's header, so the
// next grade sheet prints it without a restart. Closing drops what was not
// saved. Each box takes no more characters than its field holds.
class SheetHeaderEditor : public WindowBase
{
    Q_OBJECT
public:
    explicit SheetHeaderEditor(ServerContext &context, QWidget *parent = nullptr);

    QLabel *headerLabel, *positionsLabel, *namesLabel;
    QLineEdit *title1Box, *title2Box, *title3Box, *title4Box;
    QLineEdit *subtitle1Box, *subtitle2Box;
    // One line per signer: the position and, beside it, the name.
    QLineEdit *signerPosition1Box, *signerName1Box;
    QLineEdit *signerPosition2Box, *signerName2Box;
    QLineEdit *signerPosition3Box, *signerName3Box;
    QPushButton *saveButton, *helpButton;

    // "Обновить".
    void saveHeader();

private:
    // The boxes in the order of the header's fields.
    std::array<QLineEdit *, 12> fieldBoxes() const;

    ServerContext &m_context;
};
