/*
 * Builds the ticket-generator window and runs one ticket run per click of "Далее". The constructor
 * lays out the controls, binds the exam list to a record set of ticketExamsSource() and connects
 * the button to generate. generate checks the selection and both counts, checks the exam's
 * question folder, plans the tickets, then starts a WordBuild on the window's OfficeJob. The job
 * copies the questions to scratch, writes the tickets and posts progress-bar steps through the
 * office, and the finish callback resets the bar, re-enables the controls and clears the scratch
 * documents after a completed run. setBusy keeps the inputs disabled from the start of a run to
 * its finish callback.
 */
#include "server/catalogue/ticketgeneratorwindow.h"

#include "server/catalogue/questiondocuments.h"
#include "server/core/questionfolder.h"
#include "server/core/servercontext.h"
#include "server/core/tickets.h"
#include "server/ui/cataloguehints.h"
#include "server/ui/controls.h"
#include "server/ui/helpbutton.h"
#include "platform/core/recordset.h"
#include "platform/core/valuetext.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/hintline.h"
#include "platform/gui/messageservice.h"
#include "platform/office/officejob.h"
#include "platform/office/wordbuild.h"
#include "platform/core/workfolder.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

const QString kWarning = QStringLiteral("Предупреждение");

} // namespace

TicketGeneratorWindow::TicketGeneratorWindow(ServerContext &context, QWidget *parent)
    : WindowBase(parent)
    , m_context(context)
    , m_office(std::make_unique<OfficeJob>())
{
    setObjectName(QStringLiteral("TicketGeneratorWindow"));
    setWindowTitle(QStringLiteral("Генератор матриц"));
    // In the units of the control positions below: the list spans 120 to 10980, which leaves the
    // same 120 margin on the right of the 11100 width.
    setClientSize(11100, 5400);
    createControls();

    examRecords = new RecordSet(m_context.db, this);
    examRecords->setRecordSource(ticketExamsSource());
    examList->bind(examRecords);
    // A failed refresh only reports the error; the window still opens, with an empty list.
    if (!examRecords->refresh())
        msgBox(QStringLiteral("Ошибка обновления данных"), Msg::Critical, QStringLiteral("Ошибка"));
    progressBar->setValue(0);

    connect(nextButton, &QPushButton::clicked, this, &TicketGeneratorWindow::generate);
    helpTopic(helpButton, QStringLiteral("matricy.html"));
}

TicketGeneratorWindow::~TicketGeneratorWindow()
{
    // A run still under way is abandoned: its office stops at once, and the
    // tickets already saved stay.
    m_office.reset();
}

void TicketGeneratorWindow::createControls()
{
    const int left = FlexGrid::LeftCenter;
    examListLabel = makeLabel(this, "examListLabel", QStringLiteral("Выберите экзамен для генерирования матриц:"),
                              120, 120, 6000);
    examList = makeGrid(this, "examList", examListLabel->text(), 120, 360, 10860, 2895);
    // Column 0 carries the record id at width 0, so it is hidden but still readable; generate
    // reads the folder from column 3 and the question total from column 4, so this order must
    // stay.
    examList->setColumnLayout({{QStringLiteral("id"), 0, left},
                               {QStringLiteral("Экзамен"), 3200, left},
                               {QStringLiteral("Дисциплина"), 2900, left},
                               {QStringLiteral("Папка"), 2500, left},
                               {QStringLiteral("Об.к-во"), 680, left},
                               {QStringLiteral("К.воп."), 550, left},
                               {QStringLiteral("Сессия"), 900, left}});

    ticketCountLabel =
        makeLabel(this, "ticketCountLabel", QStringLiteral("Количество матриц (билетов):"), 120, 3420, 3120);
    ticketCountBox = makeBox(this, "ticketCountBox", ticketCountLabel->text(), 3300, 3380, 600);
    // Two characters are enough for the bounds the tips name, 20 tickets and 50 questions.
    ticketCountBox->setMaxLength(2);
    setTip(ticketCountBox,
           QStringLiteral("Введите количество генерируемых матриц (не более 20). *Обязательное поле"));
    questionCountLabel =
        makeLabel(this, "questionCountLabel", QStringLiteral("Количество вопросов в билете:"), 120, 3840, 3120);
    questionCountBox = makeBox(this, "questionCountBox", questionCountLabel->text(), 3300, 3800, 600);
    questionCountBox->setMaxLength(2);
    setTip(questionCountBox,
           QStringLiteral("Введите количество вопросов в каждой матрице/билете (не более 50). *Обязательное поле"));

    nextButton = makeButton(this, "nextButton", QStringLiteral("Далее"), 7260, 3380, 1800);
    helpButton = makeButton(this, "helpButton", QStringLiteral("Справка"), 9180, 3380, 1800);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setAccessibleName(QStringLiteral("Ход создания билетов"));
    progressBar->setTextVisible(false);
    place(progressBar, 120, 4260, 10860, 300);

    hintLabel = makeHintLabel(this, 120, 4680, 10860, 600, Qt::AlignCenter);
    hints = catalogueHintLine(hintLabel, this, [this] { return m_context.hintsOn(); });
    hints->addControl(examList,
                      QStringLiteral("Выберите в списке экзамен. На основании данных для выбранного экзамена "
                                     "(дисциплина, общее кол-во вопросов, папка с файлами-вопросами) будут "
                                     "сгенерированы билеты/матрицы"));
    // The finished files go to the documents folder, so its native path is shown in the hint.
    hints->addControl(nextButton,
                      QStringLiteral("Нажмите, чтобы начать генерирование матриц/билетов. По завершении процесса будет "
                                     "выдано сообщение. Готовые файлы можно открыть в папке ")
                          + WorkFolder::nativePath(QStringLiteral("Документы")));
}

void TicketGeneratorWindow::onActivated()
{
    examList->applyLayout();
}

void TicketGeneratorWindow::generate()
{
    // One grid row is the header, so fewer than two rows means no exam is listed.
    if (examList->rows() < 2) {
        msgBox(QStringLiteral("База данных пустая!"), Msg::Exclamation, kWarning);
        return;
    }
    if (examList->colSel() < 1) {
        msgBox(QStringLiteral("Необходимо выбрать экзамен!"), Msg::Exclamation, kWarning);
        return;
    }
    // A blank box stops the click without a word; a count out of range is
    // put back into its box as the bound it was taken to.
    QString ticketsText = ticketCountBox->text();
    // ticketCount may rewrite the text it is given, which is why the text is written back to the
    // box whether or not a count came out.
    const std::optional<int> tickets = ticketCount(ticketsText, 1, Tickets::MaxTickets);
    ticketCountBox->setText(ticketsText);
    if (!tickets)
        return;
    QString perTicketText = questionCountBox->text();
    const std::optional<int> perTicket = ticketCount(perTicketText, Tickets::MinPerTicket, Tickets::MaxPerTicket);
    questionCountBox->setText(perTicketText);
    if (!perTicket)
        return;

    const int row = examList->rowSel();
    // The question total is read leniently: text that is not a number counts as 0, a fraction
    // rounds half to even ("12.5" gives 12, "13.5" gives 14), and the result is clamped to
    // 0..QuestionKeys::Questions. With a total of 0, any count per ticket is refused just below.
    const int pool = static_cast<int>(
        qBound(qint64(0), valuetext::roundHalfEven(valuetext::numberOrZero(examList->textMatrix(row, 4))), qint64(QuestionKeys::Questions)));
    const QString folder = examList->textMatrix(row, 3);
    // Distinct questions cannot be drawn from a folder smaller than a ticket.
    if (*perTicket > pool) {
        msgBox(QStringLiteral("Количество вопросов в билете превышает общее кол-во вопросов!\r\n"
                              "Укажите в билете не более %1 вопросов.")
                   .arg(pool),
               Msg::Exclamation, kWarning);
        return;
    }
    // The folder check's plainKeys are passed on to the planner.
    const QuestionFolderCheck check = checkQuestionFolder(folder, pool);
    if (!check.usable()) {
        msgBox(check.message, Msg::Exclamation, kWarning);
        return;
    }
    // When no plan comes back, generate shows no message of its own.
    const std::optional<TicketPlan> plan = planTickets(folder, pool, *tickets, *perTicket, check.plainKeys);
    if (!plan)
        return;

    // The finish callback holds `build`, so the build object lives at least until that callback
    // has run.
    auto build = std::make_shared<WordBuild>(QuestionDocuments::Tickets, m_workPath);
    build->armFailure();
    progressBar->setMaximum(plan->progressMaximum());
    // Starting at 1 makes the bar show movement as soon as the run begins.
    progressBar->setValue(1);
    setBusy(true);
    // The lambdas capture this plain pointer; the destructor resets m_office first, so the office
    // stops while the window's widgets still exist.
    OfficeJob *office = m_office.get();
    build->start(
        *m_office,
        [this, office, plan = *plan](WordBuild &b) {
            // The questions are copied to scratch before any ticket is written, and a failed copy
            // ends the run through b.fail.
            if (const Result<> copied = copyQuestionsToScratch(plan); !copied)
                return b.fail(copied.failure());
            // The Word application is handed over as a callable that fetches it from the build;
            // each question written posts one bar step through the office, and the stop routine
            // writewriteTickets hands back is registered as the office's interrupt.
            const Result<> written = writeTickets(
                [&b]() -> WordApp & { return b.wordApp(); }, b.workPath(), plan,
                [this, office] { office->post([this] { progressBar->setValue(progressBar->value() + 1); }); },
                [office](std::function<void()> stop) { office->setInterrupt(std::move(stop)); });
            if (!written)
                return b.fail(written.failure());
            // The bar is filled to its maximum at the end, whatever number of steps was counted.
            office->post([this] { progressBar->setValue(progressBar->maximum()); });
            return true;
        },
        [this, build](WordBuild::Outcome outcome) {
            // This runs for every outcome, so the bar is emptied and the controls enabled again
            // even after a failure; scratch documents are cleared only after a completed run.
            progressBar->setValue(0);
            setBusy(false);
            if (outcome == WordBuild::Completed)
                clearScratchDocuments();
        });
}

void TicketGeneratorWindow::setBusy(bool busy)
{
    // The help button is not in this list, so it stays usable during a run.
    for (QWidget *w : {static_cast<QWidget *>(examList), static_cast<QWidget *>(ticketCountBox),
                       static_cast<QWidget *>(questionCountBox), static_cast<QWidget *>(nextButton)})
        w->setEnabled(!busy);
}
