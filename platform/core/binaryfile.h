#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

// Whole-file access for the system's binary record files. Failures come back
// as text for the window to show; nothing here opens a message box.
namespace binfile {

// The whole file, or nothing when it cannot be read (the reason in *error).
std::optional<QByteArray> readAll(const QString &path, QString *error = nullptr);

// What a window tells when a file of one fixed-size record cannot be taken,
// one text for each way it can fail.
struct RecordFileMessages
{
    QString missing;    // no file of exactly this name
    QString unreadable; // the system's reason follows it
    QString tooShort;   // shorter than its record
};

// The record of a file that holds one record of `size` bytes (what follows
// it is left out), or nothing and in *message the text of `messages` that
// says why.
std::optional<QByteArray> readRecordFile(const QString &path, qsizetype size, const RecordFileMessages &messages,
                                         QString *message);

// Writes the file afresh: afterwards it holds exactly `data`. The bytes go to a
// temporary file first, so a failed write never leaves a half-written record.
// A link in the file's place is replaced by the file; its target is left as
// it was.
bool writeAfresh(const QString &path, QByteArrayView data, QString *error = nullptr);

// Writes `data` at `offset` of an existing file (or a new one), keeping every
// other byte: the binary access without truncation of the settings files. A
// file marked read-only is refused, and so is a link in the file's place.
bool writeAt(const QString &path, qint64 offset, QByteArrayView data, QString *error = nullptr);

// Opens `file` (its name set) to add to its end, creating it when missing:
// the text files the programs keep adding entries to. A link in the file's
// place is refused, so nothing is added to whatever file it points at.
bool openToAppend(QFile &file, QString *error = nullptr);

} // namespace binfile
