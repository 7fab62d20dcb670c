#include "server/results/gradesheetdocument.h"

#include "platform/core/result.h"
#include "platform/office/wordapp.h"
#include "platform/office/wordbuild.h"
#include "platform/office/wordsteps.h"

namespace GradeSheetDocument {

namespace {

const QString MonospacedFont = QStringLiteral("Courier New");

QString spaces(int n)
{
    return QString(n, QLatin1Char(' '));
}

// A header cell: its width, centred both ways, its text; then on to the
// next column.
void headerCell(WordApp::Selection &s, double widthCm, const QStringList &lines, bool last = false)
{
    s.setCellWidth(WordApp::centimetersToPoints(widthCm));
    s.setAlignment(Word::AlignParagraphCenter);
    s.setCellVerticalAlignment(Word::CellAlignVerticalCenter);
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            s.typeParagraph();
        s.typeText(lines[i]);
    }
    if (!last)
        s.moveRight(Word::Character, 1);
}

// One cell of a row: its text (nothing for an empty one), then on to the
// next cell.
void cell(WordApp::Selection &s, const QString &text)
{
    if (!text.isEmpty())
        s.typeText(text);
    s.moveRight(Word::Character, 1);
}

// A count of the totals: one blank before the number.
QString countText(int n)
{
    return QLatin1Char(' ') + QString::number(n);
}

} // namespace

QString shortDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

void writeHead(WordApp &wordApp, const SheetHeader &header, const QString &groupName, const QString &examName,
               const QDate &today)
{
    WordApp::Selection &s = wordApp.selection();
    s.setFontSize(14);
    // Titles 1 and 2 always end their paragraph, 3 and 4 only when given.
    if (!header.title(1).isEmpty())
        s.typeText(header.title(1));
    s.setAlignment(Word::AlignParagraphCenter);
    s.typeParagraph();
    if (!header.title(2).isEmpty())
        s.typeText(header.title(2));
    s.typeParagraph();
    for (int n : {3, 4}) {
        if (!header.title(n).isEmpty()) {
            s.typeText(header.title(n));
            s.typeParagraph();
        }
    }
    s.typeText(QStringLiteral("Экзаменационная ведомость №"));
    for (int i = 0; i < 3; ++i)
        s.typeParagraph();

    s.setFontSize(12);
    if (!header.subtitle(1).isEmpty())
        s.typeText(header.subtitle(1) + spaces(12) + QStringLiteral("Специальность"));
    s.setAlignment(Word::AlignParagraphLeft);
    s.typeParagraph();
    if (!header.subtitle(2).isEmpty()) {
        s.typeText(header.subtitle(2));
        s.typeParagraph();
    }
    s.typeText(QStringLiteral("Семестр ___") + spaces(25) + QStringLiteral("года") + spaces(24) + QStringLiteral("Курс")
               + spaces(28) + QStringLiteral("Группа") + spaces(3) + groupName);
    s.typeParagraph();
    s.typeParagraph();
    s.typeText(QStringLiteral("Экзаменатор") + spaces(56) + QStringLiteral("Дата проведения экзамена") + spaces(4)
               + shortDate(today));
    s.typeParagraph();
    s.typeParagraph();
    s.typeText(QStringLiteral("Дисциплина  ") + examName);
    s.typeParagraph();
    s.typeParagraph();
    s.setFontSize(10);
}

void writeTableHeader(WordApp &wordApp, bool modular)
{
    WordApp::Selection &s = wordApp.selection();
    wordApp.activeDocument().tablesAdd(1, modular ? 9 : 7);
    s.autoFormatTable(Word::TableFormatGrid1);
    headerCell(s, 0.9, {QStringLiteral("№")});
    headerCell(s, 5.3, {QStringLiteral("Ф.И.О.студента")});
    headerCell(s, 2.11, {QStringLiteral("№"), QStringLiteral("зачетной книжки")});
    if (modular) {
        headerCell(s, 1.5, {QStringLiteral("Оценка по баллам")});
        headerCell(s, 1.5, {QStringLiteral("Общий рейтинговый балл")});
    }
    headerCell(s, 1.54, {QStringLiteral("Кол-во прав. ответов/процент")});
    headerCell(s, 1.25, {QStringLiteral("Оценка тестирования")});
    headerCell(s, 1.14, {QStringLiteral("Итоговая оценка")});
    headerCell(s, 1.92, {QStringLiteral("Подпись преподавателя")}, true);
    s.moveDown(Word::Paragraph, 1);
}

void writeRows(WordApp &wordApp, const QList<GradeSheet::Row> &rows, bool modular)
{
    WordApp::Selection &s = wordApp.selection();
    for (int i = 0; i < rows.size(); ++i) {
        const GradeSheet::Row &row = rows[i];
        // A no-show's cells stay empty: nothing is shown as 0.
        const bool tested = row.testGrade != 0;
        s.insertRows(1);
        cell(s, QString::number(i + 1));
        s.typeText(row.name);
        s.setAlignment(Word::AlignParagraphLeft);
        s.moveRight(Word::Character, 1);
        cell(s, row.recordBookNo);
        if (modular) {
            cell(s, row.pointsGrade != 0 || tested ? QString::number(row.pointsGrade) : QString());
            cell(s, row.rating != 0 || tested ? QString::number(row.rating) : QString());
        }
        cell(s, row.correct != 0 || tested ? QString::number(row.correct) + QLatin1Char('/')
                                                 + QString::number(row.percent)
                                           : QString());
        cell(s, tested ? QString::number(row.testGrade) : QString());
        // The final grade as stored in its four characters.
        cell(s, row.finalGrade.leftJustified(4));
        s.moveDown(Word::Paragraph, 1);
    }
}

void writeTotals(WordApp &wordApp, int rowCount, const GradeSheet::Counts &counts)
{
    WordApp::Selection &s = wordApp.selection();
    s.moveDown(Word::Paragraph, 1);
    s.typeParagraph();
    s.setFontName(MonospacedFont);
    s.typeParagraph();
    // Labels of one length each side, so that in the monospaced font the
    // numbers stand in two columns.
    const auto left = [](const QString &label) { return label.leftJustified(31); };
    const auto right = [](const QString &label) { return (spaces(19) + label).leftJustified(41); };
    const QList<std::pair<QString, int>> lefts = {
        {left(QStringLiteral("Число студентов")), rowCount},
        {left(QStringLiteral("из них:   сдали экзамен")), counts.passed},
        {left(spaces(10) + QStringLiteral("не сдали экзамен")), counts.failed},
        {left(spaces(10) + QStringLiteral("не явились на экзамен")), counts.absent},
    };
    const QList<std::pair<QString, int>> rights = {
        {right(QStringLiteral("отлично")), counts.excellent},
        {right(QStringLiteral("хорошо")), counts.good},
        {right(QStringLiteral("удовлетворительно")), counts.satisfactory},
        {right(QStringLiteral("неудовлетворительно")), counts.unsatisfactory},
    };
    for (int line = 0; line < 4; ++line) {
        s.typeText(lefts[line].first + countText(lefts[line].second) + rights[line].first
                   + countText(rights[line].second));
        s.typeParagraph();
        s.typeParagraph();
    }
    // The average and the pass rate are the examiner's to fill in by hand.
    s.typeText(spaces(10) + QStringLiteral("Средний балл ___") + spaces(26) + QStringLiteral("Процент успеваемости _______ "));
    for (int i = 0; i < 4; ++i)
        s.typeParagraph();
}

void writeSignatures(WordApp &wordApp, const SheetHeader &header)
{
    WordApp::Selection &s = wordApp.selection();
    for (int n = 1; n <= 3; ++n) {
        if (const QString position = header.signerPosition(n); !position.isEmpty()) {
            QString line = position + QLatin1Char(' ') + QString(25, QLatin1Char('_'));
            if (!header.signerName(n).isEmpty())
                line += spaces(2) + header.signerName(n);
            s.typeText(line);
        }
        for (int i = 0; i < 3; ++i)
            s.typeParagraph();
    }
}

namespace {

// The rows of the sheet, read and the derived grades stored where the
// database lives; false when the build is to stop (no conversion table, or
// the examiner said no).
Result<bool> gatherRows(const Job &job, QList<GradeSheet::Row> &rows)
{
    QString error;
    std::optional<QList<ModularRule>> rules;
    if (job.moduleCount) {
        const auto table = ModularTables::tableForModuleCount(job.db, *job.moduleCount, &error);
        if (!table) {
            if (!error.isEmpty())
                return Failure{error};
            job.noConversionTable();
            return false;
        }
        rules = table->rules;
    }
    QStringList missingRatings;
    auto listed = GradeSheet::listedRows(job.db, job.results, rules, &missingRatings, &error);
    if (!listed)
        return Failure{error};
    const auto noShows = GradeSheet::noShowRows(job.db, job.groupId, job.results, &error);
    if (!noShows)
        return Failure{error};
    rows = *listed + *noShows;
    // The rows are all known before anything is stored: a sheet that
    // cannot be built stores nothing.
    if (rows.size() > GradeSheet::MaxRows)
        return Failure{QStringLiteral("В ведомости больше %1 строк").arg(GradeSheet::MaxRows)};
    QSqlDatabase db = job.db;
    if (job.writeBack && !GradeSheet::writeBack(db, rows, job.today, job.now, &error))
        return Failure{error};
    return missingRatings.isEmpty() || job.goOnWithoutRatings(missingRatings);
}

} // namespace

bool run(WordBuild &build, const Job &job)
{
    const bool modular = job.moduleCount.has_value();
    // Whatever fails from the start on, office included, is the build's
    // failure, with its message.
    build.armFailure();
    const QString path = GradeSheet::sheetPath(job.groupName, job.examName);
    if (path.isEmpty())
        return build.fail({QStringLiteral("Название группы или экзамена не годится для имени файла")});

    WordApp &wordApp = build.wordApp();
    wordApp.documents().add();
    writeHead(wordApp, job.header, job.groupName, job.examName, job.today);
    writeTableHeader(wordApp, modular);
    job.progress(30);

    // The rows come from the database and the questions from the examiner:
    // both belong to the window's thread, while the office may work in
    // another.
    QList<GradeSheet::Row> rows;
    std::optional<Result<bool>> gathered;
    job.onWindowThread([&] { gathered = gatherRows(job, rows); });
    if (!*gathered)
        return build.fail(gathered->failure());
    if (!gathered->value())
        return false;
    job.progress(50);

    const GradeSheet::Counts counts = GradeSheet::count(rows);
    job.progress(70);
    writeRows(wordApp, rows, modular);
    job.progress(90);
    writeTotals(wordApp, static_cast<int>(rows.size()), counts);
    writeSignatures(wordApp, job.header);
    job.progress(100);

    WordSteps::pageSetup(wordApp);
    // Saved beside the sheet first, then put in its place: a build that
    // fails while saving leaves the earlier sheet as it was.
    WordSteps::putInPlace(WordSteps::saveAside(wordApp, build.workPath(), path), path);
    wordApp.quit();
    return true;
}

} // namespace GradeSheetDocument
