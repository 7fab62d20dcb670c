#pragma once
#include "server/core/questionkeys.h"

#include <QString>
#include <QStringList>
#include <optional>

// A question folder as the answer-key editor shows it: everything the editor
// takes over when a folder is opened in it.
struct KeyFolderView
{
    QString folder;    // relative to the work folder, "\" between its parts
    KeyArray keys{};   // plain keys 0..5 of questions 1..500; element 0 is 0
    QStringList lines; // the editor's 500 list lines, question 1 first
    QString caption;   // the editor's caption with the folder named

    // The view of a folder with no right answer set yet.
    static KeyFolderView unset(const QString &folder);
    // The view of `keys` in `folder`.
    static KeyFolderView of(const QString &folder, const KeyArray &keys);
};

// One list line: "<q> вопрос - <letter>", "#" for a key not set.
QString keyLine(int q, int key);
// The editor's caption once `folder` is open in it.
QString keyEditorCaption(const QString &folder);

// Loads a question folder for the editor. A folder without a file named
// exactly "quest.tst" has no key set; a key file that cannot be read, is cut
// short or has a masked byte below its mask gives nothing. A key above 5 is no
// answer any button can give: it counts as not set.
std::optional<KeyFolderView> loadKeyFolder(const QString &folder);

// The answer-key editor's own state: the folder open in it, its keys and
// what the last save left behind.
struct KeyEditorState
{
    // Relative to the work folder, "\" between its parts; empty while no
    // folder is open.
    QString openFolder;
    KeyArray keys{};
    // The filler block of the last save.
    KeyArray filler{};
    // The open folder's key file is to be written at the next save.
    bool keysChanged = false;
    // The parent picked last for a new question folder, relative to the work
    // folder; empty means the work folder itself. Kept between pickings.
    QString newFolderParent;

    // Takes over a folder loaded for the editor. Its keys count as changed,
    // so that leaving the editor gives a folder without a key file its first
    // one.
    void open(const KeyFolderView &folder);
};

// The only writer of key files. While editor.keysChanged is set, writes the
// editor's keys into "<open folder>\quest.tst" with a fresh filler and fresh
// masks, keeps the filler and clears keysChanged. Shows no message: a file
// that cannot be written (or an empty folder, which would be the work folder
// itself) is left as it was, keysChanged stays set and false comes back with
// the reason in *error. True when the keys are written or nothing was due.
bool saveKeyFile(KeyEditorState &editor, QString *error = nullptr);
