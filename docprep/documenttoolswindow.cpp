/*
 * Starts docprep's three document operations (merge, split and removal of page breaks), one at a
 * time, each on a BackgroundOperation that does the work in its own thread. A click picks a
 * document, asks a count or a confirmation, checks the files with QuestionFiles, disables the
 * operation buttons and connects the operation's finished signal to the matching ...Ended slot,
 * after dropping every earlier connection of that signal to the window. While it runs, the
 * operation reaches the window only through op.post (percentages, previews) and op.ask (the save
 * name). The ...Ended slot shows the outcome, frees the buttons and emits operationEnded.
 * m_docFolder, m_docFileName and m_partCount keep the last pick and count, which the slots read
 * again.
 */
#include "docprep/documenttoolswindow.h"

#include "docprep/core/backgroundoperation.h"
#include "docprep/core/questionfiles.h"
#include "platform/core/workfolder.h"
#include "platform/gui/filepicker.h"
#include "platform/gui/messageservice.h"
#include "platform/gui/percentbar.h"
#include "platform/office/documentview.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// A description, a bar, then the patterns. The split and the removal accept any .doc or .rtf; the
// merge passes its own filter that shows only 1.doc and 1.rtf.
const QString documentFilter = QStringLiteral("Документы Word (*.doc;*.rtf)|*.doc;*.rtf");

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, const QString &tip)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    return b;
}

// The check boxes have no caption, so the tip is also their accessible name, the only text a
// screen reader can give for them.
QCheckBox *makeCheck(QWidget *parent, const char *name, const QString &tip)
{
    auto *c = new QCheckBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setToolTip(tip);
    c->setAccessibleName(tip);
    return c;
}

} // namespace

DocumentToolsWindow::DocumentToolsWindow(QWidget *parent)
    : WindowBase(parent)
    , m_operation(std::make_unique<BackgroundOperation>())
{
    setObjectName(QStringLiteral("DocumentToolsWindow"));
    setWindowTitle(QStringLiteral("Утилиты для Сантора"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    // The size is fixed and every widget below is placed at absolute coordinates inside 640 by
    // 660, so a moved or resized widget needs its numbers changed by hand.
    setFixedSize(640, 660);

    mergeButton = makeButton(this, "mergeButton", QStringLiteral("Объединение файлов"),
                             QStringLiteral("Объединение файлов в один документ"));
    mergeButton->setGeometry(12, 12, 150, 28);
    numberingCheck = makeCheck(this, "numberingCheck", QStringLiteral("Простановка номеров перед текстом вопроса"));
    numberingCheck->setGeometry(168, 18, 18, 18);
    pageBreakCheck = makeCheck(this, "pageBreakCheck",
                               QStringLiteral("Расположение каждого вопроса на отдельной странице"));
    pageBreakCheck->setGeometry(190, 18, 18, 18);

    splitButton = makeButton(this, "splitButton", QStringLiteral("Разбиение документа"),
                             QStringLiteral("Создание нескольких файлов из одного документа с вопросами"));
    splitButton->setGeometry(222, 12, 150, 28);
    previewCheck = makeCheck(this, "previewCheck", QString());
    previewCheck->setAccessibleName(QStringLiteral("Показывать каждый записанный файл"));
    // This runs before the toggled connection below, so this first state does not pass through
    // that lambda; m_previewWanted changes only when the box is toggled later.
    previewCheck->setChecked(true);
    previewCheck->setGeometry(378, 18, 18, 18);
    stopButton = makeButton(this, "stopButton", QStringLiteral("Стоп"), QString());
    stopButton->setGeometry(400, 12, 70, 28);
    // Only splitDocument enables the button; a merge or a removal runs with it disabled.
    stopButton->setEnabled(false);

    removeBreaksButton = makeButton(this, "removeBreaksButton", QStringLiteral("Удаление разделителей"),
                                    QStringLiteral("Удаление в документе разделителей страниц"));
    removeBreaksButton->setGeometry(478, 12, 150, 28);

    progressBar = new PercentBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setGeometry(12, 50, 616, 15);

    documentView = new DocumentView(this);
    documentView->setObjectName(QStringLiteral("documentView"));
    documentView->setAccessibleName(QStringLiteral("Просмотр документа"));
    documentView->setGeometry(12, 74, 616, 574);

    resetProgress();
    centerOnScreen();

    connect(mergeButton, &QPushButton::clicked, this, &DocumentToolsWindow::mergeFiles);
    connect(splitButton, &QPushButton::clicked, this, &DocumentToolsWindow::splitDocument);
    connect(removeBreaksButton, &QPushButton::clicked, this, &DocumentToolsWindow::removePageBreaks);
    // requestStop only records the request; each operation asks stopRequested between its steps
    // and ends there as Stopped.
    connect(stopButton, &QPushButton::clicked, this, [this] { m_operation->requestStop(); });
    // The split, in its own thread, asks before each page whether to show it.
    connect(previewCheck, &QCheckBox::toggled, this, [this](bool on) { m_previewWanted = on; });
}

DocumentToolsWindow::~DocumentToolsWindow()
{
    // The body of a destructor runs before the QWidget base deletes the child widgets, so the
    // operation is gone before the widgets its posted callbacks use.
    m_operation.reset();
}

bool DocumentToolsWindow::operationRunning() const
{
    return m_operation->isRunning();
}

bool DocumentToolsWindow::mayClose()
{
    // The program ends with the window: any operation stops after the step
    // in hand, without a word, and its office ends before the program does.
    m_operation->requestStop();
    return true;
}

void DocumentToolsWindow::resetProgress()
{
    progressBar->start(QColor(196, 196, 196), QColor(123, 133, 231), QColor(0, 0, 0), 0, 15);
}

void DocumentToolsWindow::showPercent(int percent)
{
    progressBar->view(percent);
}

// The stop button and the check boxes are left alone: the checks are read once, when a merge
// starts, so toggling them during the merge changes nothing.
void DocumentToolsWindow::setBusy(bool busy)
{
    // One operation at a time: the window stays live while one runs.
    mergeButton->setEnabled(!busy);
    splitButton->setEnabled(!busy);
    removeBreaksButton->setEnabled(!busy);
}

bool DocumentToolsWindow::pickDocument(const QString &title, const QString &filter)
{
    const auto path = filePicker().openFile(title, filter, WorkFolder::root());
    // A cancelled or empty pick returns false and leaves the previous m_docFolder and
    // m_docFileName as they were.
    if (!path || path->isEmpty())
        return false;
    const QFileInfo fi(*path);
    m_docFolder = fi.absolutePath();
    m_docFileName = fi.fileName();
    return true;
}

int DocumentToolsWindow::askCount(const QString &prompt, const QString &title)
{
    // A cancelled box counts as blank text: typedCount gives 0, and the caller then ends without a
    // message. m_partCount is kept because mergeEnded and splitEnded read it again.
    const auto typed = messages().input(prompt, title, QString());
    m_partCount = QuestionFiles::typedCount(typed.value_or(QString()));
    return m_partCount;
}

void DocumentToolsWindow::mergeFiles()
{
    if (operationRunning())
        return;
    if (!pickDocument(QStringLiteral("Откройте папку с файлами и выделите документ _1.doc_"),
                      QStringLiteral("Документы Word (*.doc;*.rtf)|1.doc;1.rtf")))
        return;
    if (askCount(QStringLiteral("Введите количество вопросов-файлов, которые необходимо объединить:"),
                 QStringLiteral("Подготовка к объединению"))
        < 1)
        return;
    // firstMissing gives 0 when every file is there, so a non-zero value is the number of the
    // first absent file; with 3.doc gone and a count of 5, the box names file 3.
    if (const int missing = QuestionFiles::firstMissing(m_docFolder, m_partCount)) {
        msgBox(QStringLiteral("Отсутствует файл № ") + QString::number(missing)
                   + QStringLiteral("\r\nПроверьте наличие этого файла, создайте или перепишите его в папку,"
                                    "\r\nзатем повторите процедуру."),
               Msg::Exclamation, QStringLiteral("Ошибка"));
        return;
    }
    m_percentDone = 0;
    showPercent(m_percentDone);
    setBusy(true);
    // Copies taken on the window thread: the lambda captures these values, not the widgets or
    // members that a later pick could change.
    const QString folder = m_docFolder;
    const int count = m_partCount;
    const bool numbered = numberingCheck->isChecked();
    const bool pageBreaks = pageBreakCheck->isChecked();
    // A finished signal still connected to splitEnded or removalEnded would also report this
    // merge.
    disconnect(m_operation.get(), &BackgroundOperation::finished, this, nullptr);
    connect(m_operation.get(), &BackgroundOperation::finished, this, &DocumentToolsWindow::mergeEnded);
    m_operation->start([this, folder, count, numbered, pageBreaks](BackgroundOperation &op) {
        return DocumentOperations::merge(
            folder, count, numbered, pageBreaks,
            [this, &op](int percent) { op.post([this, percent] { showPercent(percent); }); },
            [&op] { return op.stopRequested(); });
    });
}

void DocumentToolsWindow::mergeEnded(const DocumentOperations::Outcome &outcome)
{
    // The name in the message comes from m_partCount, not from outcome.file. A Stopped merge ends
    // with no message.
    if (outcome.kind == DocumentOperations::Outcome::Done)
        msgBox(QStringLiteral("Объединение файлов с вопросами в один документ завершено.\r\n"
                              "Файл сохранен в той же папке под именем ~")
                   + QuestionFiles::mergedName(m_partCount) + QLatin1Char('~'),
               Msg::Information, QStringLiteral("Выполнено"));
    else if (outcome.kind == DocumentOperations::Outcome::Failed)
        msgBox(outcome.error, Msg::Critical, QStringLiteral("Ошибка"));
    resetProgress();
    setBusy(false);
    emit operationEnded();
}

void DocumentToolsWindow::splitDocument()
{
    if (operationRunning())
        return;
    if (msgBox(QStringLiteral("В файле каждый вопрос должен быть на отдельной странице. Продолжить?"),
               Msg::YesNo | Msg::Information, QStringLiteral("Информация к сведению"))
        == Msg::No)
        return;
    if (!pickDocument(QStringLiteral("Откройте папку и выделите документ с вопросами"), documentFilter))
        return;
    if (askCount(QStringLiteral("Введите количество вопросов в документе:"), QStringLiteral("Подготовка к разбиению"))
        < 1)
        return;
    // The split writes "1.doc", "2.doc", ... beside its document: one of them
    // must not be the document itself, which would be lost.
    if (QuestionFiles::splitOverwritesSource(m_docFileName, m_partCount)) {
        msgBox(QStringLiteral("Документ ") + m_docFileName
                   + QStringLiteral(" будет заменен одним из создаваемых файлов.\r\n"
                                    "Переименуйте его или перепишите в другую папку, затем повторите процедуру."),
               Msg::Exclamation, QStringLiteral("Ошибка"));
        return;
    }
    m_percentDone = 0;
    // The bar starts at 1 percent, although m_percentDone is 0.
    showPercent(1);
    stopButton->setEnabled(true);
    setBusy(true);
    documentView->clear();
    // A new temporary folder for each split; the PDF previews go into it, and splitEnded deletes
    // it by resetting m_previews.
    m_previews = std::make_unique<QTemporaryDir>();

    const QString path = QDir(m_docFolder).filePath(m_docFileName);
    const int count = m_partCount;
    const QString previewFolder = m_previews->path();
    disconnect(m_operation.get(), &BackgroundOperation::finished, this, nullptr);
    connect(m_operation.get(), &BackgroundOperation::finished, this, &DocumentToolsWindow::splitEnded);
    m_operation->start([this, path, count, previewFolder](BackgroundOperation &op) {
        DocumentOperations::SplitEvents events;
        events.stopRequested = [&op] { return op.stopRequested(); };
        events.progress = [this, &op](int percent) { op.post([this, percent] { showPercent(percent); }); };
        // Read from the operation's thread, so the atomic flag is loaded here, not the check box.
        events.previewWanted = [this] { return m_previewWanted.load(); };
        events.written = [this, &op](int, const QString &, const QString &preview) {
            // A preview path is given only for pages where previewWanted returned true; the number
            // and the question file are not used here.
            if (!preview.isEmpty())
                op.post([this, preview] { documentView->createLink(preview); });
        };
        return DocumentOperations::split(path, count, previewFolder, events);
    });
}

void DocumentToolsWindow::splitEnded(const DocumentOperations::Outcome &outcome)
{
    switch (outcome.kind) {
    case DocumentOperations::Outcome::Stopped:
        documentView->clear();
        // The view is cleared and the stop button disabled before the message box, so neither
        // stays active while the box is open.
        stopButton->setEnabled(false);
        msgBox(QStringLiteral("Процесс прерван пользователем."), Msg::Exclamation, QStringLiteral("Стоп"));
        break;
    case DocumentOperations::Outcome::Done: {
        msgBox(DocumentOperations::splitReport(outcome, m_partCount), Msg::Information, QStringLiteral("Выполнено"));
        break;
    }
    case DocumentOperations::Outcome::Failed:
        msgBox(outcome.error, Msg::Critical, QStringLiteral("Ошибка"));
        break;
    }
    // A finished split leaves its last file in view while its message is
    // read; a stopped one has cleared it already.
    stopButton->setEnabled(false);
    resetProgress();
    // The view lets go of the last preview before m_previews removes the folder that holds it.
    documentView->clear();
    setBusy(false);
    m_previews.reset();
    emit operationEnded();
}

// Loops until the name passes withoutBreaksPath, so it never returns nothing, and a cancelled box
// saves under the default name. Example: typing "a/b" brings the warning and a new box prefilled
// with "a/b"; typing "Тест" gives "<folder>/Тест.doc".
std::optional<QString> DocumentToolsWindow::askSaveName()
{
    QString typed = QuestionFiles::withoutBreaksName(m_docFileName);
    for (;;) {
        // A cancelled box is a blank answer: the default name.
        typed = messages()
                    .input(QStringLiteral("Введите имя файла для сохранения"), QStringLiteral("Сохранение"), typed)
                    .value_or(QString());
        if (const auto path = QuestionFiles::withoutBreaksPath(m_docFolder, m_docFileName, typed))
            return path;
        msgBox(QStringLiteral("Имя файла не должно содержать знаков \"/\" и \"\\\" и не может быть \".\" "
                              "или \"..\": документ сохраняется в папке исходного файла."),
               Msg::Exclamation, QStringLiteral("Предупреждение"));
    }
}

void DocumentToolsWindow::removePageBreaks()
{
    if (operationRunning())
        return;
    if (!pickDocument(QStringLiteral("Откройте папку и выделите документ с вопросами"), documentFilter))
        return;
    // The removal neither resets the bar nor enables the stop button.
    setBusy(true);
    const QString path = QDir(m_docFolder).filePath(m_docFileName);
    disconnect(m_operation.get(), &BackgroundOperation::finished, this, nullptr);
    connect(m_operation.get(), &BackgroundOperation::finished, this, &DocumentToolsWindow::removalEnded);
    m_operation->start([this, path](BackgroundOperation &op) {
        return DocumentOperations::removePageBreaks(
            path, [this, &op] { return op.ask([this] { return askSaveName(); }); },
            [&op] { return op.stopRequested(); });
    });
}

void DocumentToolsWindow::removalEnded(const DocumentOperations::Outcome &outcome)
{
    // A Stopped removal ends silently; the bar was not used, so it is not reset.
    if (outcome.kind == DocumentOperations::Outcome::Done)
        msgBox(QStringLiteral("Удаление разделителей страниц завершено."), Msg::Information,
               QStringLiteral("Выполнено"));
    else if (outcome.kind == DocumentOperations::Outcome::Failed)
        msgBox(outcome.error, Msg::Critical, QStringLiteral("Ошибка"));
    setBusy(false);
    emit operationEnded();
}
