#include "server/catalogue/folderpickerdialog.h"

#include "server/catalogue/folderlist.h"
#include "server/ui/cataloguehints.h"
#include "server/core/servercontext.h"
#include "platform/core/workfolder.h"
#include "platform/gui/hintline.h"
#include "platform/gui/messageservice.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace {

// Stored folder paths are at most this long: the database field and the exam
// record's folder field hold no more.
constexpr int MaxFolderLength = 255;

const QString kError = QStringLiteral("Ошибка");

QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// A folder's path relative to the work folder, "\" between its parts; empty
// for the work folder itself, nothing for a folder outside it.
std::optional<QString> relativeOf(const QString &root, const QString &path)
{
    if (path == root)
        return QString();
    if (!path.startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    QString rel = path.mid(root.size() + 1);
    rel.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return rel;
}

// The scratch and document folders take no questions, and neither does any
// folder whose name merely begins like them.
bool reserved(const QString &relative)
{
    return relative.startsWith(QLatin1String("Temp")) || relative.startsWith(QStringLiteral("Документы"));
}

} // namespace

FolderPickerDialog::FolderPickerDialog(ServerContext &context, FolderPickPurpose purpose, QWidget *parent)
    : WindowBase(parent)
    , m_context(context)
    , m_purpose(purpose)
{
    setObjectName(QStringLiteral("FolderPickerDialog"));
    setWindowTitle(QStringLiteral("Указание папки"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setClientSize(4800, 5640);

    // The hint line at the foot, shown once per crossing as in the key editor
    // that opens the picker: a crossing of the bare window makes the next
    // control's hint show, and leaves the line's text for the user to finish
    // reading.
    hintLabel = makeHintLabel(this, 120, 4680, 4560, 840, Qt::AlignCenter);
    hints = new HintLine(hintLabel, this, HintLine::OncePerCrossing, [this] { return m_context.hintsOn(); },
                         QString(), HintLine::ResetOnly);

    folderList = new FolderList(WorkFolder::root(), this);
    folderList->setObjectName(QStringLiteral("folderList"));
    folderList->setAccessibleName(windowTitle());
    place(folderList, 120, 120, 4560, 3900);
    hints->addControl(folderList,
                      QStringLiteral("Выберите папку с вопросами по дисциплине. Откройте папку двойным щелчком."));

    backButton = new QPushButton(QStringLiteral("Назад"), this);
    backButton->setObjectName(QStringLiteral("backButton"));
    place(backButton, 1560, 4140, 1680, 420);
    hints->addControl(backButton,
                      QStringLiteral("Нажмите после того, как открыли в списке папку с вопросами по дисциплине"));
    connect(backButton, &QPushButton::clicked, this, &FolderPickerDialog::takeOpenFolder);

    setTabOrder(folderList, backButton);
}

bool FolderPickerDialog::setPath(const QString &fullPath)
{
    return folderList->setPath(fullPath);
}

void FolderPickerDialog::takeOpenFolder()
{
    const std::optional<QString> relative = relativeOf(folderList->root(), folderList->path());
    if (refused(relative))
        return;
    const std::optional<QString> folder = storedName(*relative);
    if (!folder) {
        reportOpenFailure();
        return;
    }
    hide();
    FolderPick result{m_purpose, *folder, std::nullopt};
    if (m_purpose == FolderPickPurpose::KeyEditorFolder) {
        // Loaded whole before anything is handed over: a file that fails half
        // way leaves the editor with the folder and keys it had, and nothing
        // to save from it.
        result.keyFolder = loadKeyFolder(*folder);
        if (!result.keyFolder) {
            reportOpenFailure();
            close();
            return;
        }
    }
    Q_EMIT picked(result);
    close();
}

bool FolderPickerDialog::refused(const std::optional<QString> &relative)
{
    if (relative && relative->startsWith(QLatin1String("Temp"))) {
        msgBox(QStringLiteral("Недопустимо использование папки [Temp] для хранения вопросов по дисциплине"),
               Msg::Exclamation, kError);
        return true;
    }
    if (relative && relative->startsWith(QStringLiteral("Документы"))) {
        msgBox(QStringLiteral("Недопустимо использование папки [Документы] для хранения вопросов по дисциплине"),
               Msg::Exclamation, kError);
        return true;
    }
    // The work folder itself may only be the parent of a new folder.
    if (!relative || (relative->isEmpty() && m_purpose != FolderPickPurpose::NewFolderParent)) {
        // The example names this computer's work folder, where the folder
        // must be, not the path of the machines the program was made for.
        msgBox(QStringLiteral("Откройте папку с вопросами по дисциплине!\r\nНапример: ")
                   + QDir::toNativeSeparators(WorkFolder::path(QStringLiteral("Дисциплина"))),
               Msg::Exclamation, kError);
        return true;
    }
    return false;
}

std::optional<QString> FolderPickerDialog::storedName(const QString &relative)
{
    const QString from = folderList->path();
    QString folder = relative.trimmed();
    if (folder.size() <= MaxFolderLength) {
        // Every reader trims the stored name and takes "\" as a separator: a
        // name with blanks at its ends or a backslash of its own would lead
        // them to another folder. So would a folder removed meanwhile.
        const std::optional<QString> dir = WorkFolder::inside(folder);
        if (!dir || cleanAbsolute(*dir) != from || !QFileInfo(from).isDir())
            return std::nullopt;
        return folder;
    }

    const int answer = msgBox(QStringLiteral("Название папки превышает 255 символов!\r\nПоменять название?\r\n"
                                             "[Нет] - Программа оставит только первые 255 символов."),
                              Msg::YesNo, QStringLiteral("Предупреждение"));
    if (answer == Msg::Yes) {
        // A cancelled input box answers with an empty text.
        const std::optional<QString> typed =
            messages().input(QStringLiteral("Введите новое название папки (не более 255 символов):"),
                             QStringLiteral("Папка"), folder);
        folder = typed.value_or(QString()).left(MaxFolderLength);
    } else {
        folder = folder.left(MaxFolderLength);
    }
    folder.replace(QLatin1Char('/'), QLatin1Char('\\'));
    folder = folder.trimmed();

    // The folder is moved to its new name under the work folder. The work
    // folder itself, a place outside it, a name already taken or one of the
    // reserved folders cannot be that name.
    const std::optional<QString> to = WorkFolder::inside(folder);
    if (!to)
        return std::nullopt;
    const QString target = cleanAbsolute(*to);
    const std::optional<QString> stored = relativeOf(folderList->root(), target);
    if (!stored || stored->isEmpty() || reserved(*stored) || QFileInfo::exists(target))
        return std::nullopt;
    if (!QDir().rename(from, target))
        return std::nullopt;
    return stored;
}

void FolderPickerDialog::reportOpenFailure()
{
    msgBox(QStringLiteral("Ошибка открытия папки"), Msg::Critical, kError);
}
