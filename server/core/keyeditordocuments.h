#pragma once
#include "platform/core/result.h"
#include "server/core/questionkeys.h"

#include <QString>
#include <QStringList>
#include <optional>

class WordApp;

// The documents the answer-key editor writes: the table of a folder's answer
// keys and an empty question document. The writers drive the build's Word
// and throw OfficeError when the office fails; they show nothing.

// The questions the key table holds: 1 to 300, sixty to a column pair.
namespace KeyTable {
constexpr int Rows = 60;
constexpr int Pairs = 5;
constexpr int Questions = Rows * Pairs;
} // namespace KeyTable

// A key cell of the table: the key and its letter, "2 (b)"; a key not set is
// "0 " (the digit and a blank).
QString keyTableCell(int key);

// The table as it reads: the header row ("Вопрос", "Ответ" five times), then
// row j = 1..60 with the pairs (j, key), (j + 60, key), ... (j + 240, key).
QList<QStringList> keyTableRows(const KeyArray &keys);

// "<work folder>/Документы/Ключи к вопросам по дисциплине_<folder>.doc", the
// folder's "\" turned into "_".
QString keyTablePath(const QString &folder);

// Builds the key table in a new document of wordApp, saves it, closes it and
// quits Word. The path saved to ends in workPath.
void writeKeyTable(WordApp &wordApp, QString &workPath, const QString &folder, const KeyArray &keys);

// A file of the folder whose name is n + ".doc" in some letter case; its
// name, or nothing when there is none.
std::optional<QString> questionFileInAnyCase(const QString &folder, int n);

// Saves a new, empty question document n + ".doc" in the folder (page set-up
// and compatibility as every question document), closes it and quits Word.
// A file of that name in any letter case is never written over: that, and a
// folder outside the work folder, is a failure.
Result<> writeEmptyQuestion(WordApp &wordApp, QString &workPath, const QString &folder, int n);
