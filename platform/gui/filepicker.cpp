/*
 * Keeps one current FilePicker, by default the QFileDialog-based one. ScriptedFilePicker installs
 * itself for its lifetime, and qtFileFilter converts the windows' filter strings into Qt's form.
 */
#include "platform/gui/filepicker.h"

#include <QApplication>
#include <QFileDialog>
#include <QList>

namespace {

class DialogPicker : public FilePicker
{
public:
    std::optional<QString> openFile(const QString &title, const QString &filter, const QString &folder) override
    {
        const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), title, folder,
                                                          qtFileFilter(filter));
        // An empty path from the dialog means it was cancelled.
        if (path.isEmpty())
            return std::nullopt;
        return path;
    }
};

DialogPicker dialogs;
FilePicker *current = &dialogs;

} // namespace

FilePicker &filePicker()
{
    return *current;
}

void installFilePicker(FilePicker *picker)
{
    current = picker ? picker : &dialogs;
}

QString qtFileFilter(const QString &filter)
{
    // Only the first bar splits: "A|*.a|B" gives "A (*.a|B)". Without a bar the filter passes
    // unchanged.
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return filter;
    QString patterns = filter.mid(bar + 1);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    return filter.left(bar) + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

ScriptedFilePicker::ScriptedFilePicker()
{
    installFilePicker(this);
}

ScriptedFilePicker::~ScriptedFilePicker()
{
    // This always restores the real dialog, whichever picker is current at that moment.
    installFilePicker(nullptr);
}

std::optional<QString> ScriptedFilePicker::openFile(const QString &title, const QString &filter,
                                                    const QString &folder)
{
    // The call is recorded before it is answered, and answers are used first in, first out.
    m_shown.append({title, filter, folder});
    return m_answers.isEmpty() ? std::nullopt : m_answers.takeFirst();
}
