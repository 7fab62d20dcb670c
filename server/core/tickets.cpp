#include "server/core/tickets.h"

#include "platform/core/workfolder.h"
#include "platform/office/officeteam.h"
#include "platform/office/wordapp.h"
#include "platform/office/wordsteps.h"

#include <QDir>
#include <QFile>

namespace {

QString documentFolderName(const QString &folder)
{
    QString name = folder;
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name.trimmed();
}

QString scratchQuestion(int q)
{
    return WorkFolder::path(QStringLiteral("Temp/") + QString::number(q) + QStringLiteral(".doc"));
}

// Leaves a table from the last cell of its last row: to the row's end, then
// to the paragraph below, where new rows are inserted at the table's bottom.
void leaveTable(WordApp::Selection &s)
{
    s.moveRight(Word::Character, 1);
    s.moveRight(Word::Character, 1);
}

} // namespace

SqlSource ticketExamsSource()
{
    return {QStringLiteral("SELECT ekzameny.id, ekzameny.ekzamen, disciplines.disciplina, disciplines.papka, "
                           "disciplines.obkolvop, ekzameny.kolvop, sessions.session\r\n"
                           "FROM sessions INNER JOIN (disciplines INNER JOIN ekzameny ON disciplines.id = "
                           "ekzameny.disciplina) ON sessions.id = ekzameny.session"),
            {}};
}

std::optional<int> ticketCount(QString &text, int low, int high)
{
    if (valuetext::trimBlanks(text).isEmpty())
        return std::nullopt;
    const double value = valuetext::numberOrZero(text);
    if (value > high)
        text = QString::number(high);
    else if (value < low)
        text = QString::number(low);
    return static_cast<int>(qBound(qint64(low), valuetext::roundHalfEven(valuetext::numberOrZero(text)), qint64(high)));
}

QList<int> drawTicket(int pool, int perTicket, const std::function<double()> &rnd)
{
    QList<int> drawn;
    if (perTicket < 1 || pool < perTicket)
        return drawn;
    QList<bool> taken(pool + 1, false);
    while (drawn.size() < perTicket) {
        const int q = qBound(1, static_cast<int>(pool * rnd()) + 1, pool);
        if (taken[q])
            continue;
        taken[q] = true;
        drawn << q;
    }
    return drawn;
}

std::optional<TicketPlan> planTickets(const QString &folder, int pool, int tickets, int perTicket,
                                      const KeyArray &keys, const std::function<double()> &rnd)
{
    // The key file holds no question beyond its 500.
    pool = qMin(pool, QuestionKeys::Questions);
    if (tickets < 1 || perTicket < 1 || pool < perTicket)
        return std::nullopt;
    TicketPlan plan;
    plan.folder = folder;
    plan.pool = pool;
    plan.perTicket = perTicket;
    plan.keys = keys;
    for (int t = 1; t <= tickets; ++t)
        plan.questions << drawTicket(pool, perTicket, rnd);
    return plan;
}

QString ticketPath(int ticket, const QString &folder)
{
    return WorkFolder::path(QStringLiteral("Документы/Билет_") + QString::number(ticket) + QLatin1Char('_')
                            + documentFolderName(folder) + QStringLiteral(".doc"));
}

QString ticketKeyTablePath(const QString &folder)
{
    return WorkFolder::path(QStringLiteral("Документы/Ключи к билетам_") + documentFolderName(folder)
                            + QStringLiteral(".doc"));
}

QList<QStringList> ticketKeyTableRows(const TicketPlan &plan)
{
    QList<QStringList> rows;
    QStringList header{QStringLiteral("Вопрос")};
    for (int t = 1; t <= plan.tickets(); ++t)
        header << QStringLiteral("Билет ") + QString::number(t);
    rows << header;
    for (int i = 1; i <= plan.perTicket; ++i) {
        QStringList row{QString::number(i)};
        for (int t = 1; t <= plan.tickets(); ++t)
            row << QString::number(plan.key(t, i));
        rows << row;
    }
    return rows;
}

Result<> copyQuestionsToScratch(const TicketPlan &plan)
{
    for (int q = 1; q <= plan.pool; ++q) {
        const QString from = WordSteps::questionPath(plan.folder, q);
        const QString to = scratchQuestion(q);
        // A copy left by an earlier run that failed is replaced.
        QFile::remove(to);
        if (!QFile::copy(from, to))
            return Failure{QStringLiteral("Не могу скопировать файл ") + from};
    }
    return {};
}

void clearScratchDocuments()
{
    QDir scratch(WorkFolder::path(QStringLiteral("Temp")));
    for (const QString &name : scratch.entryList({QStringLiteral("*.doc")}, QDir::Files))
        scratch.remove(name);
}

namespace {

// Tickets first to last of the plan, each a document of wordApp, saved and
// closed in turn.
void writeTicketRange(WordApp &wordApp, QString &workPath, const TicketPlan &plan, int first, int last,
                      const std::function<void()> &step)
{
    for (int t = first; t <= last; ++t) {
        wordApp.documents().add();
        for (int i = 1; i <= plan.perTicket; ++i) {
            const int q = plan.questions[t - 1][i - 1];
            WordSteps::copyQuestion(wordApp, workPath, scratchQuestion(q), [i](WordApp::Selection &s) {
                s.typeText(QString::number(i) + QStringLiteral(". "));
            });
            step();
        }
        WordSteps::pageSetup(wordApp);
        WordSteps::saveAndClose(wordApp, workPath, ticketPath(t, plan.folder));
    }
}

// The key table in a new document of wordApp, left open.
void writeKeyTable(WordApp &wordApp, const TicketPlan &plan, const std::function<void()> &step)
{
    const QList<QStringList> rows = ticketKeyTableRows(plan);
    wordApp.documents().add();
    WordApp::Selection &s = wordApp.selection();
    wordApp.activeDocument().tablesAdd(1, plan.tickets() + 1);
    s.typeText(rows[0][0]);
    s.setAlignment(Word::AlignParagraphCenter);
    for (int t = 1; t <= plan.tickets(); ++t) {
        s.moveRight(Word::Character, 1);
        s.typeText(rows[0][t]);
        s.setAlignment(Word::AlignParagraphCenter);
        step();
    }
    leaveTable(s);
    for (int i = 1; i < rows.size(); ++i) {
        s.insertRows(1);
        s.typeText(rows[i][0]);
        for (int t = 1; t <= plan.tickets(); ++t) {
            s.moveRight(Word::Character, 1);
            s.typeText(rows[i][t]);
        }
        leaveTable(s);
        step();
    }
}

// The first ticket of each office's share. The key table costs about a
// ticket: the build's office (k = 0) takes as many tickets as any other, or
// one fewer.
int shareStart(const TicketPlan &plan, int offices, int k)
{
    const int own = plan.tickets() / offices;
    return k == 0 ? 1 : 1 + own + (plan.tickets() - own) * (k - 1) / (offices - 1);
}

} // namespace

Result<> writeTickets(const std::function<WordApp &()> &office, QString &workPath, const TicketPlan &plan,
                      const std::function<void()> &step, const std::function<void(std::function<void()>)> &setInterrupt)
{
    // Reading the questions into the tickets is the office's work on one
    // processor: more offices of their own take shares of the tickets at the
    // same time, which makes a run of twenty tickets two to three times as
    // quick. They all start together with the build's own office, which
    // writes the first share and the key table.
    OfficeTeam team(OfficeTeam::sizeFor(plan.tickets(), TicketsPerOffice, MaxTicketOffices, OfficeTeam::Processors::Any));
    const int offices = team.size();
    const auto stopAll = [&team] { team.stop(); };
    if (setInterrupt && offices > 1)
        setInterrupt(stopAll);
    const QString keyPath = ticketKeyTablePath(plan.folder);
    QString keyPart;
    WordApp *wordApp = nullptr;
    const Result<> written = team.run([&](OfficeTeam::Member &member) -> Result<> {
        const int k = member.index();
        if (k > 0) {
            QString path;
            writeTicketRange(member.office(), path, plan, shareStart(plan, offices, k),
                             shareStart(plan, offices, k + 1) - 1, step);
            return {};
        }
        wordApp = &office();
        member.lend(wordApp);
        // Starting the office told the build how to stop that one alone.
        if (setInterrupt && offices > 1)
            setInterrupt(stopAll);
        writeTicketRange(*wordApp, workPath, plan, 1, shareStart(plan, offices, 1) - 1, step);
        // The key table is built while the other offices finish, saved
        // aside, and this office ended: the key table takes its name once
        // every ticket is saved.
        writeKeyTable(*wordApp, plan, step);
        keyPart = WordSteps::saveAside(*wordApp, workPath, keyPath);
        member.lend(nullptr);
        wordApp->quit();
        return {};
    });
    // The others are done with: a stop concerns the build's office alone.
    if (setInterrupt && offices > 1)
        setInterrupt([wordApp] {
            if (wordApp)
                wordApp->interrupt();
        });
    if (!written) {
        if (!keyPart.isEmpty())
            QFile::remove(keyPart);
        return written;
    }
    WordSteps::putInPlace(keyPart, keyPath);
    return {};
}
