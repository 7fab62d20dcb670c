/*
 * Turns an answer-key array into a five-pair table and types it into a new Word document, and
 * saves a new, empty question document without ever writing over an existing one. keyTableRows
 * lays out the text of every cell; writeKeyTable then adds a document, makes a one-row table for
 * the header, inserts and types each data row, saves, closes and quits Word, in that order.
 * writeEmptyQuestion checks the folder, builds the page and looks for a clashing file name before
 * it saves.
 */
#include "server/core/keyeditordocuments.h"

#include "platform/core/workfolder.h"
#include "platform/office/wordapp.h"
#include "platform/office/wordsteps.h"

#include <QDir>

namespace {

// Backslashes become underscores so that the folder's parts fit into one file name: "Math\Part 1"
// gives "Math_Part 1".
QString keyTableFolderName(const QString &folder)
{
    QString name = folder;
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name.trimmed();
}

} // namespace

QString keyTableCell(int key)
{
    // Indexed by key - 1, so key 1 gives 'a' and key 5 gives 'e'; key 2 comes out as "2 (b)".
    static const char letters[] = "abcde";
    if (key >= 1 && key <= 5)
        return QString::number(key) + QStringLiteral(" (") + QLatin1Char(letters[key - 1]) + QLatin1Char(')');
    return QString::number(key) + QLatin1Char(' ');
}

QList<QStringList> keyTableRows(const KeyArray &keys)
{
    QList<QStringList> rows;
    QStringList header;
    for (int k = 0; k < KeyTable::Pairs; ++k)
        header << QStringLiteral("Вопрос") << QStringLiteral("Ответ");
    rows << header;
    for (int j = 1; j <= KeyTable::Rows; ++j) {
        QStringList row;
        for (int k = 0; k < KeyTable::Pairs; ++k) {
            // Question numbers run down each column pair first: with 60 rows, row j = 1 in pair k
            // = 2 holds question 121.
            const int q = j + KeyTable::Rows * k;
            row << QString::number(q) << keyTableCell(keys[size_t(q)]);
        }
        rows << row;
    }
    return rows;
}

QString keyTablePath(const QString &folder)
{
    return WorkFolder::path(QStringLiteral("Документы/Ключи к вопросам по дисциплине_") + keyTableFolderName(folder)
                            + QStringLiteral(".doc"));
}

void writeKeyTable(WordApp &wordApp, QString &workPath, const QString &folder, const KeyArray &keys)
{
    const QList<QStringList> rows = keyTableRows(keys);
    wordApp.documents().add();
    const QString path = keyTablePath(folder);
    WordApp::Selection &s = wordApp.selection();
    // The table starts with one row of ten cells, the header row; every data row is inserted after
    // it.
    wordApp.activeDocument().tablesAdd(1, KeyTable::Pairs * 2);
    // Each header cell centred as it is typed; the rows inserted below take
    // the header's format with them.
    for (const QString &header : rows.first()) {
        s.typeText(header);
        s.setAlignment(Word::AlignParagraphCenter);
        s.moveRight(Word::Character, 1);
    }
    s.moveRight(Word::Character, 2);
    // Each data row is inserted, then its ten cells are typed left to right, one cell step after
    // each.
    for (int j = 1; j < rows.size(); ++j) {
        s.insertRows(1);
        for (const QString &cell : rows[j]) {
            s.typeText(cell);
            s.moveRight(Word::Character, 1);
        }
        s.moveRight(Word::Character, 2);
    }
    // Word is quit only after the document is saved and closed.
    WordSteps::saveAndClose(wordApp, workPath, path);
    wordApp.quit();
}

std::optional<QString> questionFileInAnyCase(const QString &folder, int n)
{
    // A folder for which WorkFolder::inside gives nothing gets the same answer as no match.
    const std::optional<QString> dir = WorkFolder::inside(folder.trimmed());
    if (!dir)
        return std::nullopt;
    const QString wanted = QString::number(n) + QStringLiteral(".doc");
    // Hidden and system files count as well, and the name comes back as it is spelled on disk:
    // "7.DOC" matches the wanted "7.doc".
    const QStringList names = QDir(*dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    return std::nullopt;
}

Result<> writeEmptyQuestion(WordApp &wordApp, QString &workPath, const QString &folder, int n)
{
    // The folder is checked before Word is asked for any document.
    if (!WorkFolder::inside(folder.trimmed()))
        return Failure{QStringLiteral("Недопустимый путь к папке")};
    wordApp.documents().add();
    WordSteps::pageSetup(wordApp);
    // Looked for again right before the save: on a file system that ignores
    // letter case "7.doc" would land on "7.DOC", and an examiner's question
    // must never be replaced by an empty page.
    if (const auto existing = questionFileInAnyCase(folder, n))
        return Failure{QStringLiteral("Файл ") + *existing + QStringLiteral(" уже существует")};
    WordSteps::saveAndClose(wordApp, workPath, WordSteps::questionPath(folder, n));
    wordApp.quit();
    return {};
}
