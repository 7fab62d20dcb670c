// Splits a set of question documents of our own making (bench/questionset.h:
// tracked changes, embedded objects, tables over pages, blank-looking pages,
// headers and footers, pictures, frames, page sizes and orientations mixed
// into documents of 2 to 10 pages), each through docprep's split as the
// window runs it, asked for as many questions as the document has pages.
// For each it prints:
//   files    files written, of the questions the document holds;
//   text     whether every word of the source is found in the files, in
//            order (headers and footers aside), else how far it got;
//   long     files longer than one page, of those whose question runs over;
//   headers  files whose first page shows the header of the source's page,
//            and those that do not;
//   blank    blank-looking pages named as blank, of those the document has.
// The documents and their files are turned into PDF by one office, and
// their words read from there.
//   bench_split_documents [--short] [count] [folder]
// --short splits three documents. With a folder, the documents and their
// files stay there. It fails only when a document cannot be made or read.
#include "bench/benchkit.h"
#include "bench/questionset.h"
#include "docprep/core/documentoperations.h"
#include "docprep/core/questionfiles.h"
#include "platform/office/office.h"

#include <poppler-qt6.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

using QuestionSet::Document;

// The words of each page of a PDF: lower case, numbers left out (page
// numbers and the like).
std::vector<QStringList> pageWords(const QString &pdf)
{
    const std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdf);
    if (!doc)
        throw bench::NotMeasured(QStringLiteral("cannot read ") + pdf);
    static const QRegularExpression word(QStringLiteral("\\w+"), QRegularExpression::UseUnicodePropertiesOption);
    std::vector<QStringList> pages;
    for (int i = 0; i < doc->numPages(); ++i) {
        QStringList words;
        const std::unique_ptr<Poppler::Page> page = doc->page(i);
        for (const auto &m : word.globalMatch(page->text(QRectF()).toLower())) {
            bool number = false;
            m.captured().toInt(&number);
            if (!number)
                words << m.captured();
        }
        pages.push_back(words);
    }
    return pages;
}

QStringList without(const std::vector<QStringList> &pages, const QStringList &running)
{
    QStringList all;
    for (const QStringList &page : pages)
        for (const QString &w : page)
            if (!running.contains(w))
                all << w;
    return all;
}

QString numbers(const std::vector<int> &list)
{
    QStringList s;
    for (int n : list)
        s << QString::number(n);
    return s.isEmpty() ? QStringLiteral("-") : s.join(QLatin1Char(','));
}

struct Row
{
    QString files, text, longer, headers, blank, outcome;
};

// The split of a document judged against the words of the source's pages.
Row judge(Office &office, const Document &d, const QString &source, const std::vector<QStringList> &sourcePages,
          const DocumentOperations::Outcome &out, double seconds)
{
    Row row;
    const QDir folder = QFileInfo(source).absoluteDir();
    const QStringList running = d.runningWords();
    const QStringList wanted = without(sourcePages, running);

    QStringList found;
    std::vector<int> longer;
    int headed = 0;
    std::vector<int> unheaded;
    int files = 0;
    for (int i = 1; QFileInfo::exists(folder.filePath(QuestionFiles::questionName(i))); ++i) {
        files = i;
        const QString pdf = folder.filePath(QStringLiteral("file-%1.pdf").arg(i));
        office.exportPdf(folder.filePath(QuestionFiles::questionName(i)), pdf);
        const std::vector<QStringList> pages = pageWords(pdf);
        if (pages.size() > 1)
            longer.push_back(i);
        const QStringList header = d.headerOf(i).toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!header.isEmpty() && !pages.empty() && pages.front().mid(0, header.size()) == header)
            ++headed;
        else if (!header.isEmpty())
            unheaded.push_back(i);
        found << without(pages, running);
    }
    // Every word of the source in order in the files.
    qsizetype at = 0;
    qsizetype kept = 0;
    for (; kept < wanted.size(); ++kept) {
        at = found.indexOf(wanted[kept], at);
        if (at < 0)
            break;
        ++at;
    }
    row.files = QStringLiteral("%1/%2").arg(files).arg(d.questions());
    row.text = kept == wanted.size() ? QStringLiteral("yes")
                                     : QStringLiteral("no %1/%2 \"%3\"").arg(kept).arg(wanted.size()).arg(wanted[kept]);
    row.longer = QStringLiteral("%1 of %2").arg(numbers(longer), numbers(d.longQuestions()));
    const bool headers = !d.headerOf(1).isEmpty() || !d.headerOf(2).isEmpty();
    row.headers = !headers ? QStringLiteral("none")
        : unheaded.empty() ? QStringLiteral("%1/%2").arg(headed).arg(files)
                           : QStringLiteral("%1/%2 not %3").arg(headed).arg(files).arg(numbers(unheaded));
    row.blank = QStringLiteral("%1 of %2").arg(numbers(out.blankPages), numbers(d.blankPages()));
    row.outcome = out.kind == DocumentOperations::Outcome::Done
        ? QStringLiteral("done %1 s").arg(seconds, 0, 'f', 1)
        : (out.kind == DocumentOperations::Outcome::Failed ? QStringLiteral("FAILED %1 s: ").arg(seconds, 0, 'f', 1)
                                                                 + out.error.simplified().left(90)
                                                           : QStringLiteral("stopped"));
    return row;
}

DocumentOperations::Outcome split(const QString &source, int asked)
{
    DocumentOperations::SplitEvents events;
    events.stopRequested = [] { return false; };
    events.progress = [](int) {};
    events.previewWanted = [] { return false; };
    events.written = [](int, const QString &, const QString &) {};
    return DocumentOperations::split(source, asked, QString(), events);
}

const char *sizeName(const Document &d)
{
    return d.landscape ? "L" : "P";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::options();
    const int count = options.args.size() > 0 ? std::max(1, options.args[0].toInt()) : options.quick ? 3 : 32;
    QTemporaryDir scratch;
    const QString root = options.args.size() > 1 ? options.args[1] : scratch.path();
    const std::vector<Document> set = QuestionSet::documents(count);
    std::printf("pages: p plain, t answer table, i picture, f frame, r tracked changes, o text object, "
                "g chart, L table over 3 pages with a repeated heading row, Q question over 2 pages, "
                "b question in a one-cell box, n no-break spaces, c empty one-cell tables, e empty paragraphs\n");
    std::printf("%-11s %-11s %-5s %-3s %-13s %-6s %-28s %-14s %-8s %-13s %s\n", "document", "page", "head", "rec",
                "pages", "files", "text kept", "longer than 1", "headers", "blank named", "split");
    try {
        Office office;
        int whole = 0;
        for (const Document &d : set) {
            const QString folder = QDir(root).filePath(d.name);
            QDir().mkpath(folder);
            const QString source = QDir(folder).filePath(d.name + QStringLiteral(".doc"));
            QuestionSet::make(office, d, source);
            const QString sourcePdf = QDir(folder).filePath(QStringLiteral("source.pdf"));
            office.exportPdf(source, sourcePdf);
            const std::vector<QStringList> sourcePages = pageWords(sourcePdf);
            const int pages = static_cast<int>(sourcePages.size());
            QElapsedTimer clock;
            clock.start();
            const DocumentOperations::Outcome out = split(source, pages);
            const Row row = judge(office, d, source, sourcePages, out, clock.nsecsElapsed() / 1e9);
            if (row.text == QLatin1String("yes") && out.kind == DocumentOperations::Outcome::Done)
                ++whole;
            static const char *const heads[] = {"-", "h+f", "1st", "f"};
            std::printf("%-11s %-6s %-4s %-5s %-3s %-13s %-6s %-28s %-14s %-8s %-13s %s\n", qPrintable(d.name),
                        d.size.name, sizeName(d), heads[static_cast<int>(d.headers)], d.recording ? "on" : "-",
                        qPrintable(d.shape() + (pages == d.laidOutPages() ? QString() : QStringLiteral("(%1)").arg(pages))),
                        qPrintable(row.files), qPrintable(row.text), qPrintable(row.longer), qPrintable(row.headers),
                        qPrintable(row.blank), qPrintable(row.outcome));
            std::fflush(stdout);
        }
        std::printf("split done with every word kept: %d of %zu documents\n", whole, set.size());
        office.end();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", failureOf(e).reason.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
