/*
 * Turns a window's criterion boxes into a narrowed record source and shows it in the list's data
 * control when "Найти" is clicked. Each Criterion factory fills only the fields its kind uses.
 * build copies every non-empty box into a SearchQuery condition with its kind, sign and picked id,
 * and SearchQuery::narrowed joins them onto the base selection. run refuses when every box is
 * empty; when narrowing or the refresh fails, it shows one critical message and puts the previous
 * record source back.
 */
#include "server/ui/criteriasearch.h"

#include "server/ui/operatorbuttons.h"
#include "server/core/searchquery.h"
#include "server/ui/cataloguetexts.h"
#include "platform/gui/messageservice.h"

#include <QAbstractButton>
#include <QLineEdit>

CriteriaSearch::Criterion CriteriaSearch::Criterion::text(QLineEdit *box, const QString &field)
{
    Criterion c;
    c.kind = Text;
    c.box = box;
    c.field = field;
    return c;
}

CriteriaSearch::Criterion CriteriaSearch::Criterion::picked(QLineEdit *box, const QString &idField,
                                                           std::function<qint64()> id)
{
    Criterion c;
    c.kind = Picked;
    c.box = box;
    c.idField = idField;
    c.id = std::move(id);
    return c;
}

CriteriaSearch::Criterion CriteriaSearch::Criterion::textOrPicked(QLineEdit *box, const QString &nameTable,
                                                                 const QString &nameColumn, const QString &idField,
                                                                 std::function<qint64()> id)
{
    // Starts from picked so the box, idField and id are set the same way, then adds the name table
    // and column.
    Criterion c = picked(box, idField, std::move(id));
    c.kind = TextOrPicked;
    c.nameTable = nameTable;
    c.nameColumn = nameColumn;
    return c;
}

CriteriaSearch::Criterion CriteriaSearch::Criterion::number(QLineEdit *box, const QString &field,
                                                           const OperatorButtons *signs, int signButtonIndex)
{
    Criterion c;
    c.kind = Number;
    c.box = box;
    c.field = field;
    c.signs = signs;
    c.signButtonIndex = signButtonIndex;
    return c;
}

CriteriaSearch::Criterion CriteriaSearch::Criterion::date(QLineEdit *box, const QString &field,
                                                         const OperatorButtons *signs, int signButtonIndex)
{
    // Reuses the number setup; only the kind differs.
    Criterion c = number(box, field, signs, signButtonIndex);
    c.kind = Date;
    return c;
}

// Without a parent the search becomes a child of the data control, so config.data must be set.
CriteriaSearch::CriteriaSearch(const Config &config, QObject *parent)
    : QObject(parent ? parent : config.data)
    , m_config(config)
{
    if (m_config.findButton)
        connect(m_config.findButton, &QAbstractButton::clicked, this, &CriteriaSearch::run);
}

std::optional<SqlSource> CriteriaSearch::build() const
{
    using Condition = SearchQuery::Condition;
    QList<Condition> conditions;
    for (const Criterion &c : m_config.criteria) {
        // The text is not trimmed, so a box holding only spaces counts as filled and takes part.
        const QString text = c.box->text();
        if (text.isEmpty())
            continue;
        Condition k;
        k.typed = text;
        k.field = c.field;
        k.idField = c.idField;
        k.nameTable = c.nameTable;
        k.nameColumn = c.nameColumn;
        // The picked id is asked for only when a function was given, and is 0 otherwise.
        k.id = c.id ? c.id() : 0;
        // Without operator buttons the condition keeps its default sign.
        if (c.signs)
            k.sign = c.signs->sign(c.signButtonIndex);
        switch (c.kind) {
        case Criterion::Text:
            k.kind = Condition::Text;
            break;
        case Criterion::TextOrPicked:
            k.kind = Condition::NameOrId;
            break;
        case Criterion::Picked:
            k.kind = Condition::Id;
            break;
        case Criterion::Number:
            k.kind = Condition::Number;
            break;
        case Criterion::Date:
            k.kind = Condition::Date;
            break;
        }
        conditions << k;
    }
    // Gives nothing when a condition cannot be built, which run reports as a failed search.
    return SearchQuery::narrowed(m_config.base, conditions);
}

bool CriteriaSearch::run()
{
    bool anything = false;
    // Uses the same emptiness test as build, so build is reached with at least one condition.
    for (const Criterion &c : m_config.criteria)
        anything = anything || !c.box->text().isEmpty();
    if (!anything) {
        msgBox(QStringLiteral("Введите для поиска какие-нибудь данные"), Msg::Exclamation, CatalogueTexts::error());
        return false;
    }
    // A box the query cannot take fails the search as a refused query does:
    // the critical box, and the list keeps what it showed.
    const auto failed = [] {
        msgBox(QStringLiteral("Не могу сделать выборку по заданным критериям"), Msg::Critical,
               CatalogueTexts::error());
        return false;
    };
    const auto query = build();
    if (!query)
        return failed();
    // Saved so that a refused refresh can put the earlier selection back.
    const SqlSource previous = m_config.data->recordSource();
    m_config.data->setRecordSource(*query);
    if (!m_config.data->refresh()) {
        m_config.data->setRecordSource(previous);
        return failed();
    }
    return true;
}
