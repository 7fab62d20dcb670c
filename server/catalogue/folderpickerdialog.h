#pragma once
#include "server/core/keyfolder.h"
#include "platform/gui/vbform.h"

#include <optional>

class FolderList;
class HintLine;
class QLabel;
class QPushButton;
struct ServerContext;

// The folder picker "Указание папки": the one window through which the user
// names a question folder. Its caller sets m.folderPickMode, shows it modally
// and hears the result through one signal per mode:
//  1 (the key editor's "Выбор папки"): keysLoaded() hands over the folder
//    with its keys, list lines and caption; m.keysChanged is set;
//  2 (the disciplines window's "Обзор..."): folderChosen() gives the path
//    for the folder box;
//  3 (the key editor's "Создание папки"): m.newDisciplineParent is set.
// In every mode unloaded() follows when the picker has gone, after "Назад" or
// by its close box; a close box chooses nothing. Folders are named relative to
// the work folder with "\" between their parts.
class FolderPickerDialog : public VbForm
{
    Q_OBJECT
public:
    explicit FolderPickerDialog(ServerContext &m, QWidget *parent = nullptr);

    FolderList *Dir1;
    QPushButton *Command1;
    QLabel *hintLabel;
    HintLine *hints;

    // Opens a folder in the list before the picker is shown, so that it starts
    // there; false for a folder outside the work folder or missing.
    bool setPath(const QString &fullPath);

Q_SIGNALS:
    void keysLoaded(const KeyFolderView &folder);
    void folderChosen(const QString &folder);

private:
    void Command1_Click();
    // The refusals of a folder that may not serve; true when one was shown.
    bool refused(const std::optional<QString> &relative);
    // The chosen folder's path as it is to be stored: shortened to 255
    // characters (renaming the folder on disk) when it is longer. Nothing when
    // it cannot be had.
    std::optional<QString> storedName(const QString &relative);
    void openFailed();

    ServerContext &m;
};
