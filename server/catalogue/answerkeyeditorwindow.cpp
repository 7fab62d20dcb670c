#include "server/catalogue/answerkeyeditorwindow.h"

#include "server/catalogue/folderpickerdialog.h"
#include "server/catalogue/questiondocuments.h"
#include "server/core/answerentry.h"
#include "server/core/keyeditordocuments.h"
#include "server/core/names.h"
#include "server/core/servercontext.h"
#include "server/ui/controls.h"
#include "server/ui/helpbutton.h"
#include "platform/core/desktopprogram.h"
#include "platform/core/workfolder.h"
#include "platform/gui/hintline.h"
#include "platform/gui/messageservice.h"
#include "platform/office/documentview.h"
#include "platform/office/officejob.h"
#include "platform/office/wordbuild.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>

namespace {

const QString kError = QStringLiteral("Ошибка");
const QString kWarning = QStringLiteral("Предупреждение");
const QString kCaption = QStringLiteral("Настройка ключей к вопросам");

// The parent picked last for a new question folder, relative to the work
// folder; empty (the work folder itself) until one is picked. It outlives the
// editor's window, for the whole run.
QString &lastNewFolderParent()
{
    static QString parent;
    return parent;
}

// The office the examiner edits a question in: a window of its own, started
// and left to him.
bool startDocumentEditor(const QString &path)
{
    return QProcess::startDetached(desktopProgram("EXAM_DOCUMENT_EDITOR", QStringLiteral("libreoffice")), {path});
}

} // namespace

AnswerKeyEditorWindow::AnswerKeyEditorWindow(ServerContext &context, QWidget *parent)
    : WindowBase(parent)
    , m_context(context)
    , m_office(std::make_unique<OfficeJob>())
{
    setObjectName(QStringLiteral("AnswerKeyEditorWindow"));
    setWindowTitle(kCaption);
    setClientSize(10200, 7320);
    createControls();
    createHints();

    connect(questionList, &QListWidget::currentRowChanged, this, [this] {
        if (m_autoPreview)
            previewSelected();
    });
    connect(questionList, &QListWidget::itemDoubleClicked, this, &AnswerKeyEditorWindow::startAnswerEntry);
    for (int k = 0; k < 5; ++k)
        connect(answerOptions[size_t(k)], &QRadioButton::clicked, this, [this, k] { giveAnswer(k + 1); });
    connect(autoPreviewCheck, &QCheckBox::clicked, this, &AnswerKeyEditorWindow::switchAutoPreview);
    connect(chooseFolderButton, &QPushButton::clicked, this, &AnswerKeyEditorWindow::chooseFolder);
    connect(openFileButton, &QPushButton::clicked, this, &AnswerKeyEditorWindow::previewSelected);
    connect(createFolderButton, &QPushButton::clicked, this, &AnswerKeyEditorWindow::createFolder);
    connect(keyTableButton, &QPushButton::clicked, this, &AnswerKeyEditorWindow::writeKeyTable);
    connect(questionView, &DocumentView::linkEnded, this, &AnswerKeyEditorWindow::previewEnded);
    helpTopic(helpButton, QStringLiteral("otvety.html"));

    // An answer may be typed wherever the focus is while one is awaited.
    questionView->viewport()->installEventFilter(this);
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

AnswerKeyEditorWindow::~AnswerKeyEditorWindow()
{
    // A document still being written is abandoned: its office stops at once.
    m_office.reset();
    // The program ending with the editor still open: the keys set since the
    // last save are written all the same. Nobody is left to tell of a
    // failure.
    if (m_state.keysChanged)
        saveKeyFile(m_state);
}

void AnswerKeyEditorWindow::createControls()
{
    questionList = new QListWidget(this);
    questionList->setObjectName(QStringLiteral("questionList"));
    questionList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    questionList->setAccessibleName(QStringLiteral("Вопросы"));
    questionList->setEnabled(false);
    place(questionList, 120, 120, 2760, 5520);

    questionView = new DocumentView(this);
    questionView->setObjectName(QStringLiteral("questionView"));
    questionView->setAccessibleName(QStringLiteral("Вопрос"));
    place(questionView, 3000, 120, 7080, 5520);

    autoPreviewCheck = new QCheckBox(QStringLiteral("Автопросмотр файла"), this);
    autoPreviewCheck->setObjectName(QStringLiteral("autoPreviewCheck"));
    autoPreviewCheck->setChecked(true);
    place(autoPreviewCheck, 120, 5760, 2760, LabelHeight + 30);

    static const char *const letters[] = {"A", "B", "C", "D", "E"};
    for (int k = 0; k < 5; ++k) {
        auto *option = new QRadioButton(this);
        option->setObjectName(QStringLiteral("answerOption") + QLatin1String(letters[k]));
        place(option, 3000 + k * 480, 5760, 360, LabelHeight + 30);
        option->hide();
        answerOptions[size_t(k)] = option;
    }

    chooseFolderButton = makeButton(this, "chooseFolderButton", QStringLiteral("Выбор папки"), 120, 6180, 1800);
    openFileButton = makeButton(this, "openFileButton", QStringLiteral("Открыть файл"), 2040, 6180, 1800);
    openFileButton->setEnabled(false);
    createFolderButton = makeButton(this, "createFolderButton", QStringLiteral("Создание папки"), 3960, 6180, 1800);
    keyTableButton = makeButton(this, "keyTableButton", QStringLiteral("Ключи"), 5880, 6180, 1200);
    helpButton = makeButton(this, "helpButton", QStringLiteral("?"), 7200, 6180, 495);
    setTip(helpButton, QStringLiteral("Справка"));

    hintLabel = makeHintLabel(this, 120, 6660, 9960, 555, Qt::AlignCenter);
}

void AnswerKeyEditorWindow::createHints()
{
    // Hints once per crossing of the bare window, which only makes the next
    // control's hint show and leaves the line's text in place.
    hints = new HintLine(hintLabel, this, HintLine::OncePerCrossing, [this] { return m_context.hintsOn(); },
                         QString(), HintLine::ResetOnly);
    hints->addControl(questionList,
                      QStringLiteral("Выберите в списке номер вопроса для просмотра. Двойной щелчок - ввод правильного "
                                     "ответа на выбранный вопрос. Если правильный ответ помечен как #, это значит, что "
                                     "правильный ответ для этого вопроса еще не был указан!"));
    hints->addControl(questionView,
                      QStringLiteral("Двойной щелчок в этой области открывает выбранный в списке вопрос в редакторе "
                                     "документов. После редактирования документа достаточно закрыть его"));
    static const char *const tips[] = {
        "Необходимо выбрать, если правильный ответ - А. Можно также нажать на клавиатуре '1' или 'А'",
        "Необходимо выбрать, если правильный ответ - B. Можно также нажать на клавиатуре '2' или 'B'",
        "Необходимо выбрать, если правильный ответ - C. Можно также нажать на клавиатуре '3' или 'C'",
        "Необходимо выбрать, если правильный ответ - D. Можно также нажать на клавиатуре '4' или 'D'",
        "Необходимо выбрать, если правильный ответ - E. Можно также нажать на клавиатуре '5' или 'E'",
    };
    for (int k = 0; k < 5; ++k) {
        const QString tip = QString::fromUtf8(tips[k]);
        hints->addControl(answerOptions[size_t(k)], tip);
        // Caption-less: the hint names the option for assistive tools.
        answerOptions[size_t(k)]->setAccessibleName(tip);
    }
    hints->addControl(autoPreviewCheck,
                      QStringLiteral("Включение/отключение автопросмотра файлов с вопросами. При отключении "
                                     "автопросмотра открытие файла можно делать нажатием на кнопку [Открыть файл]"));
    hints->addControl(chooseFolderButton, QStringLiteral("Нажмите, чтобы выбрать папку с вопросами по дисциплине"));
    hints->addControl(openFileButton, QStringLiteral("Нажмите для отображения указанного в списке вопроса"));
    hints->addControl(createFolderButton, QStringLiteral("Нажмите, чтобы создать новую папку для вопросов"));
    hints->addControl(keyTableButton, QStringLiteral("Нажмите для сохранения ключей к вопросам для открытой "
                                                     "дисциплины в папку ")
                          + WorkFolder::nativePath(QStringLiteral("Документы")));
}

// ---- The key file

QString AnswerKeyEditorWindow::saveFailureText(const QString &reason) const
{
    QString text = QStringLiteral("Не могу записать файл с ключами к вопросам по дисциплине ") + QLatin1Char('"')
                   + m_state.openFolder.trimmed() + QLatin1Char('"');
    if (!reason.isEmpty())
        text += QStringLiteral("\r\n") + reason;
    return text;
}

bool AnswerKeyEditorWindow::saveKeys()
{
    QString reason;
    if (saveKeyFile(m_state, &reason))
        return true;
    msgBox(saveFailureText(reason) + QStringLiteral("\r\nОтветы остаются в окне. Проверьте папку и повторите."),
           Msg::Critical, kError);
    return false;
}

bool AnswerKeyEditorWindow::mayClose()
{
    QString reason;
    if (saveKeyFile(m_state, &reason))
        return true;
    // Closing would lose the answers: only the examiner may decide that.
    const int answer = msgBox(saveFailureText(reason) + QStringLiteral("\r\nЗакрыть окно без сохранения ответов?"),
                              Msg::YesNo | Msg::Critical, kError);
    if (answer != Msg::Yes)
        return false;
    m_state.keysChanged = false;
    return true;
}

// ---- Choosing a folder

FolderPickerDialog *AnswerKeyEditorWindow::keyFolderPicker()
{
    if (!m_folderPicker.existing()) {
        FolderPickerDialog *picker = m_folderPicker.get(m_context, FolderPickPurpose::KeyEditorFolder, this);
        connect(picker, &FolderPickerDialog::picked, this, [this](const FolderPick &pick) {
            if (pick.keyFolder)
                showFolder(*pick.keyFolder);
        });
    }
    return m_folderPicker.existing();
}

void AnswerKeyEditorWindow::chooseFolder()
{
    if (!saveKeys())
        return;
    keyFolderPicker()->showModal();
}

void AnswerKeyEditorWindow::showFolder(const KeyFolderView &folder)
{
    // Its keys count as changed: leaving the folder gives it a key file.
    m_state.open(folder);
    // The questions of the folder left behind are no longer on show.
    questionView->clear();
    QSignalBlocker quiet(questionList);
    questionList->clear();
    questionList->addItems(folder.lines);
    questionList->setEnabled(true);
    setWindowTitle(folder.caption);
    // The office that shows the questions starts while the examiner looks
    // at the list: starting cold, it can take long.
    questionView->warmUp();
}

// ---- Creating a folder

void AnswerKeyEditorWindow::createFolder()
{
    if (!saveKeys())
        return;
    const std::optional<QString> typed =
        messages().input(QStringLiteral("Введите название дисциплины:"), QStringLiteral("Создание дисциплины"), QString());
    // Blanks around a name would lead every reader of the trimmed folder
    // path to another folder.
    const QString name = typed.value_or(QString()).trimmed();
    if (name.isEmpty())
        return;
    if (!isValidName(name)) {
        msgBox(QStringLiteral("Недопустимо использование в названии символов ") + forbiddenNameChars(),
               Msg::Exclamation, kWarning);
        return;
    }
    m_newFolderName = name;
    if (!m_parentPicker.existing()) {
        FolderPickerDialog *picker = m_parentPicker.get(m_context, FolderPickPurpose::NewFolderParent, this);
        connect(picker, &FolderPickerDialog::picked, this,
                [](const FolderPick &pick) { lastNewFolderParent() = pick.folder; });
        // Closed by its close box too: the parent picked last serves.
        connect(picker, &WindowBase::closed, this, [this] { createFolderIn(m_newFolderName); });
    }
    m_parentPicker.existing()->showModal();
}

void AnswerKeyEditorWindow::createFolderIn(const QString &name)
{
    const QString parent = lastNewFolderParent();
    m_state.newFolderParent = parent;
    const QString relative = parent.isEmpty() ? name : parent + QLatin1Char('\\') + name;
    const std::optional<QString> path = WorkFolder::inside(relative);
    std::error_code error;
    // Not recursive, and an existing folder is a failure: a folder is only
    // ever made new, inside a parent that is there.
    const bool made = path && std::filesystem::create_directory(std::filesystem::path(path->toStdU16String()), error);
    if (!made) {
        msgBox(QStringLiteral("Не могу создать папку или папка уже существует!"), Msg::Critical, kError);
        return;
    }

    // The next "Выбор папки" starts in the new folder.
    delete m_folderPicker.existing();
    keyFolderPicker()->setPath(*path);
    showFolder(KeyFolderView::unset(relative.trimmed()));
    openFileButton->setEnabled(true);
}

// ---- Showing a question

void AnswerKeyEditorWindow::previewSelected()
{
    // Also while an answer is awaited and the list is disabled: the examiner
    // may want to look at the question he is answering.
    const int row = questionList->currentRow();
    if (row < 0)
        return;
    showQuestion(row + 1);
}

void AnswerKeyEditorWindow::showQuestion(int n)
{
    const QuestionPreview shown = previewQuestionLater(*questionView, m_workPath, m_state.openFolder, n);
    if (shown == QuestionPreview::Preparing) {
        m_previewNumber = n;
        return;
    }
    // A file named in another letter case is not the question document, but
    // it may well be the examiner's question: it is named, never replaced.
    if (const auto other = questionFileInAnyCase(m_state.openFolder, n)) {
        msgBox(QStringLiteral("Файл с вопросом ") + QString::number(n) + QStringLiteral(" назван \"") + *other
                   + QStringLiteral("\"\r\nПереименуйте его в \"") + QString::number(n)
                   + QStringLiteral(".doc\", чтобы программа его нашла."),
               Msg::Exclamation, kWarning);
        return;
    }
    const int answer = msgBox(QStringLiteral("Не могу найти Файл с вопросом ") + QString::number(n)
                                  + QStringLiteral("\r\nСоздать этот файл?"),
                              Msg::YesNo, kWarning);
    if (answer == Msg::Yes)
        createQuestion(n);
}

void AnswerKeyEditorWindow::previewEnded(bool shown, const QString &error)
{
    if (!shown)
        msgBox(QStringLiteral("Не могу показать файл с вопросом ") + QString::number(m_previewNumber)
                   + QStringLiteral("\r\n") + error,
               Msg::Exclamation, kError);
}

void AnswerKeyEditorWindow::createQuestion(int n)
{
    auto build = std::make_shared<WordBuild>(QuestionDocuments::EmptyQuestion, m_workPath);
    const QString folder = m_state.openFolder;
    setBuilding(true);
    build->start(
        *m_office,
        [folder, n](WordBuild &b) {
            if (const Result<> written = writeEmptyQuestion(b.wordApp(), b.workPath(), folder, n); !written)
                return b.fail(written.failure());
            return true;
        },
        [this, build, folder, n](WordBuild::Outcome outcome) {
            setBuilding(false);
            if (outcome != WordBuild::Completed) {
                msgBox(QStringLiteral("Не могу создать файл с вопросом ") + QString::number(n)
                           + QStringLiteral("\r\n") + build->error(),
                       Msg::Critical, kError);
                return;
            }
            m_previewNumber = n;
            if (previewQuestionLater(*questionView, m_workPath, folder, n) != QuestionPreview::Preparing)
                previewEnded(false, QStringLiteral("Не найден файл ") + m_workPath);
        });
}

void AnswerKeyEditorWindow::setBuilding(bool building)
{
    // One document at a time; the list and the answers stay the examiner's.
    keyTableButton->setEnabled(!building);
    m_building = building;
}

void AnswerKeyEditorWindow::editShownQuestion()
{
    if (questionView->isEmpty())
        return;
    if (!startDocumentEditor(questionView->linkedPath()))
        msgBox(QStringLiteral("Не могу запустить редактор документов"), Msg::Critical, kError);
}

void AnswerKeyEditorWindow::switchAutoPreview()
{
    m_autoPreview = !m_autoPreview;
    autoPreviewCheck->setChecked(m_autoPreview);
    openFileButton->setEnabled(!m_autoPreview);
}

// ---- Entering an answer

void AnswerKeyEditorWindow::startAnswerEntry()
{
    if (questionList->currentRow() < 0)
        return;
    for (QWidget *w : {static_cast<QWidget *>(questionList), static_cast<QWidget *>(createFolderButton),
                       static_cast<QWidget *>(chooseFolderButton)})
        w->setEnabled(false);
    for (QRadioButton *option : answerOptions)
        option->show();
    m_answerEntry = true;
    m_state.keysChanged = true;
    // The keys reach the window wherever the focus was.
    setFocus();
}

void AnswerKeyEditorWindow::giveAnswer(int key)
{
    const int row = questionList->currentRow();
    if (!m_answerEntry || row < 0)
        return;
    m_state.keys[size_t(row + 1)] = static_cast<quint8>(key);
    m_answerEntry = false;
    for (QWidget *w : {static_cast<QWidget *>(questionList), static_cast<QWidget *>(createFolderButton),
                       static_cast<QWidget *>(chooseFolderButton)})
        w->setEnabled(true);
    for (QRadioButton *option : answerOptions) {
        option->hide();
        // Unselected, all five: an exclusive group would keep one on.
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
    }
    questionList->item(row)->setText(keyLine(row + 1, key));
    questionList->setFocus();
}

void AnswerKeyEditorWindow::keyReleaseEvent(QKeyEvent *event)
{
    if (m_answerEntry && !event->isAutoRepeat()) {
        if (const auto key = answerForKey(event->key(), event->modifiers())) {
            giveAnswer(*key);
            return;
        }
    }
    WindowBase::keyReleaseEvent(event);
}

bool AnswerKeyEditorWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease && m_answerEntry) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!key->isAutoRepeat())
            if (const auto answer = answerForKey(key->key(), key->modifiers())) {
                giveAnswer(*answer);
                return true;
            }
    }
    if (event->type() == QEvent::MouseButtonDblClick && watched == questionView->viewport()) {
        editShownQuestion();
        return true;
    }
    return WindowBase::eventFilter(watched, event);
}

// ---- The key table

void AnswerKeyEditorWindow::writeKeyTable()
{
    if (m_building)
        return;
    auto build = std::make_shared<WordBuild>(QuestionDocuments::KeyTable, m_workPath);
    build->armFailure();
    const QString folder = m_state.openFolder;
    const KeyArray keys = m_state.keys;
    setBuilding(true);
    build->start(
        *m_office,
        [folder, keys](WordBuild &b) {
            ::writeKeyTable(b.wordApp(), b.workPath(), folder, keys);
            return true;
        },
        [this, build](WordBuild::Outcome) { setBuilding(false); });
}
