#pragma once
#include "platform/gui/windowbase.h"

#include <QString>
#include <memory>

class FlexGrid;
class HintLine;
class OfficeJob;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class RecordSet;
struct ServerContext;

// "Генератор матриц": paper exam tickets for an exam of the catalogue, each
// of distinct random questions of its discipline's folder, and one key table
// for all of them, written into the documents folder. The office writes them
// beside the window, whose bar moves with each question.
class TicketGeneratorWindow : public WindowBase
{
    Q_OBJECT
public:
    explicit TicketGeneratorWindow(ServerContext &context, QWidget *parent = nullptr);
    ~TicketGeneratorWindow() override;

    QLabel *examListLabel;
    FlexGrid *examList;
    RecordSet *examRecords;
    QLabel *ticketCountLabel, *questionCountLabel;
    QLineEdit *ticketCountBox, *questionCountBox;
    QPushButton *nextButton, *helpButton;
    QProgressBar *progressBar;
    QLabel *hintLabel;
    HintLine *hints;

    // The office work of a run, which goes on beside the window.
    OfficeJob *officeJob() const { return m_office.get(); }

protected:
    void onActivated() override;

private:
    void createControls();
    void generate();
    // While the office works: the exam list, the boxes and "Далее" disabled.
    void setBusy(bool busy);

    ServerContext &m_context;
    // The path of the document written last.
    QString m_workPath;
    // Last, so that it goes first: its office ends before the rest is gone.
    std::unique_ptr<OfficeJob> m_office;
};
