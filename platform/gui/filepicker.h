#pragma once
#include <QList>
#include <QString>
#include <optional>

// The common open dialog of a program. Like message boxes, it goes through
// one service that tests replace, so that no test waits on a dialog.
class FilePicker
{
public:
    virtual ~FilePicker() = default;
    // Shows the dialog with its title, starting in folder, listing the files
    // that filter allows ("description|pattern;pattern", as the windows give
    // it). The chosen file's full path; nothing when cancelled.
    virtual std::optional<QString> openFile(const QString &title, const QString &filter, const QString &folder) = 0;
};

// The picker in use: the real dialog unless a test installed its own.
FilePicker &filePicker();
// Installs a picker (not owned); nullptr restores the real dialog.
void installFilePicker(FilePicker *picker);

// "Описание (*.doc;*.rtf)|1.doc;1.rtf" as Qt's dialogs take it:
// "Описание (*.doc;*.rtf) (1.doc 1.rtf)".
QString qtFileFilter(const QString &filter);

// A picker for tests: answers from a queue (nothing, as a cancel, when it is
// empty) and records what each dialog was shown with.
class ScriptedFilePicker : public FilePicker
{
public:
    struct Shown
    {
        QString title;
        QString filter;
        QString folder;
    };

    ScriptedFilePicker();
    ~ScriptedFilePicker() override;

    std::optional<QString> openFile(const QString &title, const QString &filter, const QString &folder) override;

    void answer(const std::optional<QString> &path) { m_answers.append(path); }
    const QList<Shown> &shown() const { return m_shown; }

private:
    QList<std::optional<QString>> m_answers;
    QList<Shown> m_shown;
};
