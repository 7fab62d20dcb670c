#pragma once
#include "platform/gui/vbform.h"

class QLabel;
class QPlainTextEdit;

// The student's help: a picture and the text of "Readme_test.txt". Closing
// it only hides it; the test window takes that as the moment of its hint.
class StudentHelpWindow : public VbForm
{
    Q_OBJECT
public:
    explicit StudentHelpWindow(QWidget *parent = nullptr);

    QLabel *Picture1;
    QPlainTextEdit *Text1;

Q_SIGNALS:
    void hidden();

protected:
    bool queryUnload() override;
};
