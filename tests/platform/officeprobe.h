#pragma once
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <QStringList>
#include <vector>

class Office;

// A document as LibreOffice reads it back from its file: what the tests of
// the office layer check built documents against.
struct ProbedParagraph
{
    QString text;
    double size = 0; // points, of the paragraph's first character (or its mark)
    QList<double> sizes; // of every character
    bool centred = false;
    QString fontName; // of the paragraph's first character (or its mark)
};

struct ProbedTable
{
    int rows = 0;
    int columns = 0;
    QList<QStringList> cells; // [row][column]
    QList<QList<double>> sizes; // point size of each cell's text
    QList<QList<bool>> centred;
    QList<int> columnWidths; // 1/100 mm, from the table's width and its column borders
};

struct ProbedDocument
{
    QString filter; // the import filter that read the file
    QStringList order; // "P" or "T" for each paragraph or table of the body
    std::vector<ProbedParagraph> paragraphs;
    std::vector<ProbedTable> tables;
    int topMargin = 0; // 1/100 mm
    int bottomMargin = 0;
    int leftMargin = 0;
    int rightMargin = 0;
    int pageWidth = 0; // 1/100 mm
    int pageHeight = 0;
    bool landscape = false;
    int frames = 0; // text frames
    int pictures = 0; // pictures
    bool printerMetrics = false;
    int pages = 0;
    QString header; // text of the header and footer the first page shows, empty when off
    QString footer;
    // Where each frame, picture and drawing stands, from its anchor (1/100 mm).
    std::vector<std::pair<int, int>> placed;
};

// Reads the document at path through office. Throws OfficeError.
ProbedDocument probeDocument(Office &office, const QString &path);

// soffice.bin processes that are children of this program.
QList<qint64> officeChildren();

// The one office that reads documents back for the whole test program,
// shared with its document views; it ends before the program does.
Office &probeOffice();

// soffice.bin children other than the probing office and those besides (an
// office kept for previews, found running before the build): those a build
// started.
QList<qint64> buildOffices(const QList<qint64> &besides = {});
