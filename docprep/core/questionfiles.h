#pragma once
#include <QString>
#include <optional>

// The names docprep gives the files it writes, the count an examiner types,
// and the checks made before an office is started.
namespace QuestionFiles {

// The most files one operation merges or writes: the count is kept in a
// 16-bit number.
constexpr int MaxCount = 32767;

// "Тесты_<count>.doc": the merged document.
QString mergedName(int count);
// "<n>.doc": question document n.
QString questionName(int n);
// "Без разделителей_<fileName>": the default name of a document whose page
// breaks were removed.
QString withoutBreaksName(const QString &fileName);

// The count typed into an input box: its leading number, halves rounded to
// the even neighbour, at most MaxCount; 0 when it is below 1 (the operation
// then ends without a word).
int typedCount(const QString &typed);

// The first of "1.doc" .. "<count>.doc" that is not in the folder under
// exactly that name (letter case included); 0 when all are.
int firstMissing(const QString &folder, int count);

// The percentage shown after one more part: done + step, rounded as the
// window's whole-number percentage is (halves to the even neighbour).
int nextPercent(int done, double step);

// Where the document without page breaks is saved: the typed name in the
// picked file's folder, or the default name when the typed one is blank. A
// name without an extension gets ".doc", as a save in Word does. Nothing when
// the name would lead out of the folder ("/", "\", "." or "..").
std::optional<QString> withoutBreaksPath(const QString &folder, const QString &fileName, const QString &typed);

// The split would write over its own source: the picked document is one of
// "1.doc" .. "<count>.doc" of its folder.
bool splitOverwritesSource(const QString &fileName, int count);

} // namespace QuestionFiles
