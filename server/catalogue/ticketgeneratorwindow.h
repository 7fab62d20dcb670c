#pragma once
#include "platform/gui/vbform.h"

#include <QString>

class FlexGrid;
class HintLine;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class RecordSet;
struct ServerContext;

// "Генератор матриц": paper exam tickets for an exam of the catalogue, each
// of distinct random questions of its discipline's folder, and one key table
// for all of them, written into the documents folder.
class TicketGeneratorWindow : public VbForm
{
    Q_OBJECT
public:
    explicit TicketGeneratorWindow(ServerContext &context, QWidget *parent = nullptr);

    QLabel *examListLabel;
    FlexGrid *examList;
    RecordSet *examRecords;
    QLabel *ticketCountLabel, *questionCountLabel;
    QLineEdit *ticketCountBox, *questionCountBox;
    QPushButton *nextButton, *helpButton;
    QProgressBar *progressBar;
    QLabel *hintLabel;
    HintLine *hints;

protected:
    void formActivate() override;

private:
    void createControls();
    void generate();

    ServerContext &m_context;
    // The path of the document written last.
    QString m_workPath;
};
