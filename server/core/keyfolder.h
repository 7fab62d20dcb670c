#pragma once
#include "server/core/questionkeys.h"

#include <QString>
#include <QStringList>
#include <optional>

struct ServerContext;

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

// The only writer of key files. While m.keysChanged is set, writes the editor's
// keys into "<folder>\quest.tst" with a fresh filler and fresh masks, keeps
// the filler in m.keyFiller and clears m.keysChanged. Shows no message: a file
// that cannot be written (or an empty folder, which would be the work folder
// itself) is left as it was and m.keysChanged stays set.
void saveKeyFile(ServerContext &m, const QString &openFolder, const KeyArray &keys);
