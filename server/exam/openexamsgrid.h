#pragma once
#include <QWidget>

class ExamSession;
class FlexGrid;

// The five slots of the exam session as the examiner sees them: a grid with
// the group of each slot and beside it a grid with its exam, discipline,
// number of questions and minutes. Row r (1 to 5) is slot r - 1; a free slot
// shows an empty row.
class OpenExamsGrid : public QWidget
{
    Q_OBJECT
public:
    enum Use {
        // The main window's overview: the exam column wide, the discipline
        // hidden, nothing to pick.
        Overview,
        // The set-up's list: every column shown, an exam can be picked to
        // cancel it.
        Cancelling,
    };

    OpenExamsGrid(Use use, QWidget *parent);

    // Shows the slots as they are now.
    void showExams(const ExamSession &exams);
    // The slot of the row picked last; -1 when no exam row is picked.
    int pickedSlot() const;

    FlexGrid *groupGrid;
    FlexGrid *examGrid;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    Use m_use;
};
