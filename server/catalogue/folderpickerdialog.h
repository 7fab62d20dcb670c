#pragma once
#include "server/core/keyfolder.h"
#include "platform/gui/windowbase.h"

#include <optional>

class FolderList;
class HintLine;
class QLabel;
class QPushButton;
struct ServerContext;

// What a folder is picked for; it decides which folders may be picked and
// what the answer carries.
enum class FolderPickPurpose {
    // The key editor's "Выбор папки": a question folder, loaded with its keys.
    KeyEditorFolder,
    // The disciplines window's "Обзор...": a question folder for the folder box.
    DisciplineFolder,
    // The key editor's "Создание папки": the parent of a new question folder;
    // the work folder itself may be that parent.
    NewFolderParent,
};

// The picker's answer once the user has picked a folder.
struct FolderPick
{
    FolderPickPurpose purpose = FolderPickPurpose::DisciplineFolder;
    // Relative to the work folder, "\" between its parts; empty for the work
    // folder itself (only ever the parent of a new folder).
    QString folder;
    // For the key editor's folder: the folder with its keys, list lines and
    // caption, loaded whole. Nothing for the other purposes.
    std::optional<KeyFolderView> keyFolder;
};

// The folder picker "Указание папки": the one window through which the user
// names a question folder. Its caller makes it for a purpose, shows it
// modally and hears the answer through picked(). A folder that may not serve
// is refused with the picker left open; a key folder whose key file is
// damaged answers nothing. closed() follows when the picker has gone, after
// "Назад" or by its close box; a close box picks nothing. A picker prepared
// on a folder (made and set, not shown yet) keeps the purpose it was made for.
class FolderPickerDialog : public WindowBase
{
    Q_OBJECT
public:
    FolderPickerDialog(ServerContext &context, FolderPickPurpose purpose, QWidget *parent = nullptr);

    FolderList *folderList;
    QPushButton *backButton;
    QLabel *hintLabel;
    HintLine *hints;

    FolderPickPurpose purpose() const { return m_purpose; }

    // Opens a folder in the list before the picker is shown, so that it starts
    // there; false for a folder outside the work folder or missing.
    bool setPath(const QString &fullPath);

Q_SIGNALS:
    void picked(const FolderPick &result);

private:
    // "Назад": the folder open in the list, checked and handed over.
    void takeOpenFolder();
    // The refusals of a folder that may not serve; true when one was shown.
    bool refused(const std::optional<QString> &relative);
    // The chosen folder's path as it is to be stored: shortened to 255
    // characters (renaming the folder on disk) when it is longer. Nothing when
    // it cannot be had.
    std::optional<QString> storedName(const QString &relative);
    void reportOpenFailure();

    ServerContext &m_context;
    const FolderPickPurpose m_purpose;
};
