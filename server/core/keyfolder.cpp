#include "server/core/keyfolder.h"

#include "platform/core/binaryfile.h"

KeyFolderView KeyFolderView::unset(const QString &folder)
{
    return of(folder, KeyArray{});
}

KeyFolderView KeyFolderView::of(const QString &folder, const KeyArray &keys)
{
    KeyFolderView v;
    v.folder = folder;
    v.keys = keys;
    v.keys[0] = 0;
    v.lines.reserve(QuestionKeys::Questions);
    for (int q = 1; q <= QuestionKeys::Questions; ++q)
        v.lines << keyLine(q, v.keys[q]);
    v.caption = keyEditorCaption(folder);
    return v;
}

QString keyLine(int q, int key)
{
    // Latin letters, as on the classroom computers' answer buttons.
    static const char letters[] = "#abcde";
    const QChar letter = key >= 0 && key <= 5 ? QLatin1Char(letters[key]) : QLatin1Char('#');
    return QString::number(q) + QStringLiteral(" вопрос - ") + letter;
}

QString keyEditorCaption(const QString &folder)
{
    return QStringLiteral("Настройка ключей к вопросам по дисциплине ") + QLatin1Char('"') + folder
           + QLatin1Char('"');
}

std::optional<KeyFolderView> loadKeyFolder(const QString &folder)
{
    if (!KeyFile::exists(folder))
        return KeyFolderView::unset(folder);
    const auto file = KeyFile::read(folder);
    if (!file)
        return std::nullopt;
    auto keys = file->plain();
    if (!keys)
        return std::nullopt;
    // Such a key could never be matched by an answer; showing it as unset
    // lets the examiner set it, and keeps the next save from overflowing a
    // byte with key plus mask.
    for (quint8 &k : *keys)
        if (k > 5)
            k = 0;
    return KeyFolderView::of(folder, *keys);
}

void KeyEditorState::open(const KeyFolderView &folder)
{
    openFolder = folder.folder;
    keys = folder.keys;
    keysChanged = true;
}

bool saveKeyFile(KeyEditorState &editor, QString *error)
{
    if (!editor.keysChanged)
        return true;
    const QString folder = editor.openFolder.trimmed();
    const auto path = folder.isEmpty() ? std::nullopt : KeyFile::path(folder);
    if (!path) {
        if (error)
            *error = QStringLiteral("недопустимый путь к папке");
        return false;
    }
    KeyArray plain = editor.keys;
    plain[0] = 0;
    const QuestionKeys file = QuestionKeys::fromPlain(plain);
    // Written afresh: a failed write leaves the old file whole rather than
    // half old keys and half new masks.
    if (!binfile::writeAfresh(*path, file.encode(), error))
        return false;
    editor.filler = file.filler;
    editor.keysChanged = false;
    return true;
}
