#include "server/ui/criteriasearch.h"

#include "server/ui/operatorbuttons.h"
#include "server/ui/cataloguetexts.h"
#include "platform/core/database.h"
#include "platform/core/vb.h"
#include "platform/gui/messageservice.h"

#include <QAbstractButton>
#include <QDate>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

// A number as a person types it: digits, an optional sign, an optional
// fraction after "." or ",". Nothing for anything else.
std::optional<QVariant> readNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?\\d+([.,]\\d+)?$"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char(','))) {
        const qlonglong whole = t.toLongLong(&ok);
        if (ok)
            return QVariant(whole);
    }
    QString dotted = t;
    dotted.replace(QLatin1Char(','), QLatin1Char('.'));
    const double d = dotted.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return QVariant(d);
}

// A date as the lists show it, day first; the stored form is also taken.
std::optional<QVariant> readDate(const QString &text)
{
    const QString t = text.trimmed();
    for (const QString &format : {QStringLiteral("d.M.yyyy"), QStringLiteral("yyyy-MM-dd")}) {
        const QDate d = QDate::fromString(t, format);
        if (d.isValid())
            return QVariant(vb::isoDate(d));
    }
    return std::nullopt;
}

} // namespace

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
    Criterion c = number(box, field, signs, signButtonIndex);
    c.kind = Date;
    return c;
}

CriteriaSearch::CriteriaSearch(const Config &config, QObject *parent)
    : QObject(parent ? parent : config.data)
    , m_config(config)
{
    if (m_config.findButton)
        connect(m_config.findButton, &QAbstractButton::clicked, this, &CriteriaSearch::run);
}

std::optional<SqlSource> CriteriaSearch::build() const
{
    QStringList conditions;
    QVariantList binds = m_config.base.binds;
    const QString star = QStringLiteral("*");
    for (const Criterion &c : m_config.criteria) {
        const QString text = c.box->text();
        if (text.isEmpty())
            continue;
        switch (c.kind) {
        case Criterion::Text:
            conditions << (text.contains(star) ? Db::maskCondition(c.field) : c.field + QStringLiteral("=?"));
            binds << text;
            break;
        case Criterion::TextOrPicked:
            if (text.contains(star)) {
                conditions << Db::maskedIds(c.idField, c.nameTable, c.nameColumn);
                binds << text;
            } else {
                conditions << c.idField + QStringLiteral("=?");
                binds << QVariant(c.id ? c.id() : 0);
            }
            break;
        case Criterion::Picked:
            conditions << c.idField + QStringLiteral("=?");
            binds << QVariant(c.id ? c.id() : 0);
            break;
        case Criterion::Number:
        case Criterion::Date: {
            const auto value = c.kind == Criterion::Date ? readDate(text) : readNumber(text);
            if (!value)
                return std::nullopt;
            // The sign comes from the fixed set, never from a caption.
            const QString sign = c.signs ? c.signs->sign(c.signButtonIndex) : QStringLiteral("=");
            conditions << c.field + sign + QStringLiteral("?");
            binds << *value;
            break;
        }
        }
    }
    return SqlSource{m_config.base.sql + QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND ")),
                     binds};
}

bool CriteriaSearch::run()
{
    bool anything = false;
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
    const SqlSource previous = m_config.data->recordSource();
    m_config.data->setRecordSource(*query);
    if (!m_config.data->refresh()) {
        m_config.data->setRecordSource(previous);
        return failed();
    }
    return true;
}
