#pragma once
#include "platform/gui/windowbase.h"

class QLabel;
class QPlainTextEdit;

// The student's help: a picture and the text of "Readme_test.txt". Closing
// it only hides it; the test window takes that as the moment of its hint.
class StudentHelpWindow : public WindowBase
{
    Q_OBJECT
public:
    explicit StudentHelpWindow(QWidget *parent = nullptr);

    QLabel *headingLabel;
    QPlainTextEdit *helpTextBox;

Q_SIGNALS:
    void hidden();

protected:
    bool mayClose() override;

private:
    // The text of "Readme_test.txt" (of a huge file, its beginning); a box
    // says so when it is missing.
    void loadHelpText();
};
