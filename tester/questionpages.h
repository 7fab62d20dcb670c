#pragma once
#include <QString>
#include <QStringList>

// The downloaded question documents of a test and their pages: each
// "Temp/<n>.doc" is turned into "Temp/<n>.pdf" once, right after the
// download, by one office for the whole test, so that the test window shows
// a question without waiting for the office.
namespace QuestionPages {

// Converts the documents; those that cannot be converted are left without
// pages (the test window says so when it comes to them).
void prepare(const QStringList &documents);
// The pages of a document: its ".pdf" beside it, or the document itself when
// it has none.
QString pagesOf(const QString &document);
// Deletes every downloaded document and its pages from "Temp".
void removeAll();

} // namespace QuestionPages
