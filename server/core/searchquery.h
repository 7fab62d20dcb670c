#pragma once
#include "platform/core/recordset.h"

#include <QList>
#include <QString>
#include <optional>

// The search by criteria of the catalogue and grades windows as one query:
// the window's selection narrowed by each filled box, every value bound.
namespace SearchQuery {

// One filled box and what it is compared with.
struct Condition
{
    enum Kind {
        Text,     // typed with "*": a search mask (see TextMask); without: the whole text
        NameOrId, // typed with "*": the ids of nameTable's names the mask matches; without: id
        Id,       // the id of the record picked
        Number,   // a number, compared with the sign
        Date,     // a date typed day first ("14.03.2026") or as stored, compared with the sign
    };
    Kind kind = Text;
    QString typed{};
    QString field{};   // Text, Number, Date
    QString idField{}; // NameOrId, Id
    QString nameTable{};
    QString nameColumn{};
    qint64 id = 0;
    QString sign = QStringLiteral("="); // one of "=", ">", "<", "<>"
};

// `base` narrowed by every condition (all of them hold). Nothing when a
// number or a date box holds no number or date: such a query would be refused.
std::optional<SqlSource> narrowed(const SqlSource &base, const QList<Condition> &conditions);

} // namespace SearchQuery
