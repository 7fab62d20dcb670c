#pragma once
#include "platform/core/result.h"
#include "server/core/questionkeys.h"
#include "platform/core/recordset.h"
#include "platform/core/valuetext.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class WordApp;

// Paper exam tickets: each ticket a document of distinct random questions of
// one question folder, and one key table for all of them.
namespace Tickets {
constexpr int MaxTickets = 20;
constexpr int MinPerTicket = 5;
constexpr int MaxPerTicket = 50;
} // namespace Tickets

// The exams to build tickets for, with their discipline's folder and question
// count: id, exam, discipline, folder, question count, questions per test,
// session.
SqlSource ticketExamsSource();

// The count a box of the generator holds, clamped to low..high and rounded
// (halves to the even neighbour). A value outside the range is written back
// into the text as the bound it was clamped to; a blank text gives nothing.
std::optional<int> ticketCount(QString &text, int low, int high);

// The questions of one ticket: perTicket distinct numbers 1..pool in the
// order drawn. Nothing can be drawn when the pool is smaller than a ticket:
// the list is then empty. rnd gives uniform numbers in [0, 1); the program's
// generator is seeded once per run, so tickets drawn within one second differ.
QList<int> drawTicket(int pool, int perTicket, const std::function<double()> &rnd = valuetext::randomFraction);

// A run of the generator: what every ticket holds, drawn before any document
// is written.
struct TicketPlan
{
    QString folder; // relative to the work folder
    int pool = 0;
    int perTicket = 0;
    QList<QList<int>> questions; // [ticket - 1][position - 1]
    KeyArray keys{}; // plain keys of the folder's questions

    int tickets() const { return static_cast<int>(questions.size()); }
    // The key, 1 to 5, of the question at position i (from 1) of ticket t
    // (from 1).
    int key(int t, int i) const { return keys[size_t(questions[t - 1][i - 1])]; }
    // The progress bar's maximum for the run; it starts at 1 and each
    // question copied, each ticket's header cell and each key row adds one.
    int progressMaximum() const { return tickets() * perTicket + perTicket + tickets() + 2; }
};

// Draws every ticket; nothing when the pool is smaller than a ticket.
std::optional<TicketPlan> planTickets(const QString &folder, int pool, int tickets, int perTicket,
                                      const KeyArray &keys, const std::function<double()> &rnd = valuetext::randomFraction);

// "<work folder>/Документы/Билет_<t>_<folder>.doc" and
// "<work folder>/Документы/Ключи к билетам_<folder>.doc", the folder's "\"
// turned into "_".
QString ticketPath(int ticket, const QString &folder);
QString ticketKeyTablePath(const QString &folder);

// The key table as it reads: "Вопрос", "Билет 1", ... then one row per
// position with its number and the key digit in each ticket.
QList<QStringList> ticketKeyTableRows(const TicketPlan &plan);

// Copies the folder's question documents 1..pool into the scratch folder
// "Temp", where the tickets take them from. Fails naming the file that could
// not be copied.
Result<> copyQuestionsToScratch(const TicketPlan &plan);
// Deletes every "*.doc" of the scratch folder.
void clearScratchDocuments();

// Writes the tickets and their key table with the build's office, which
// office() starts when first called (one document each, saved and closed in
// turn), and quits it; step() follows each unit of progress, from any of the
// offices' threads: for every TicketsPerOffice tickets another office of its
// own (MaxTicketOffices in all) writes a share of them at the same time,
// started together with the build's one. The key table gets its name only
// once every ticket is saved. setInterrupt, when given, is told how to stop
// all of them at once while they work. The first failure of any office stops
// the others; tickets already saved stay.
constexpr int TicketsPerOffice = 6;
constexpr int MaxTicketOffices = 3;
Result<> writeTickets(const std::function<WordApp &()> &office, QString &workPath, const TicketPlan &plan,
                      const std::function<void()> &step,
                      const std::function<void(std::function<void()>)> &setInterrupt = {});
