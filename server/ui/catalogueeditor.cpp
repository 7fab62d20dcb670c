/*
 * Wires a catalogue window's buttons and the list's double-click to add, change, delete, clear and
 * show-all over one table. Add and change run the same steps in turn: the window's checks, the
 * values for the duplicate query, the query itself, the after-duplicate checks, then the values
 * written. Each step stops at the first refusal, which shows its own message. Add inserts inside a
 * transaction so that an id above maxId can be rolled back, while change updates a record fixed
 * before any message is shown. m_loadedId is set by a double-click and zeroed by clearFields, and
 * it tells change which record to update.
 */
#include "server/ui/catalogueeditor.h"

#include "server/ui/cataloguetexts.h"
#include "server/ui/controls.h"
#include "server/core/names.h"
#include "platform/core/valuetext.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/messageservice.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

// An empty box is stored as an empty text, not as NULL, so that the
// duplicate query's "=" finds it again.
QString boxText(const QLineEdit *box)
{
    const QString t = box->text();
    return t.isNull() ? QString::fromLatin1("") : t;
}

// Used when a query or a store fails, as opposed to a refused input, so it always shows the
// critical icon under the "Ошибка" title.
void failure(const QString &text)
{
    msgBox(text, Msg::Critical, CatalogueTexts::error());
}

} // namespace

// Wraps the box in a one-element vector so both overloads share one test.
Check Check::required(QLineEdit *box, const QString &message, const QString &title)
{
    return required(QVector<QLineEdit *>{box}, message, title);
}

Check Check::required(const QVector<QLineEdit *> &boxes, const QString &message, const QString &title)
{
    // The vector is captured by value, and the boxes are read each time the check runs, not when
    // it is made. A box holding only "  " trims to empty and fails.
    return {[boxes] {
                for (const QLineEdit *b : boxes)
                    if (b->text().trimmed().isEmpty())
                        return false;
                return true;
            },
            message, title};
}

Check Check::name(QLineEdit *box, const QString &prefix)
{
    // The box is read when the operation runs; the message is the prefix followed by
    // forbiddenNameChars().
    return {[box] { return isValidName(box->text()); }, prefix + forbiddenNameChars()};
}

Check Check::path(QLineEdit *box, const QString &prefix)
{
    // The && stops early, so staysInWorkFolder is asked only of a text that isValidPath accepted.
    return {[box] { return isValidPath(box->text()) && staysInWorkFolder(box->text()); },
            prefix + forbiddenPathChars()};
}

Check Check::rule(std::function<bool()> passes, const QString &message, const QString &title)
{
    return {std::move(passes), message, title};
}

Check Check::storable(std::function<bool()> passes, const QString &failure)
{
    // Takes the critical icon and the error title so the refusal looks like a failed store.
    return {std::move(passes), failure, CatalogueTexts::error(), Msg::Critical};
}

Field Field::text(const QString &column, QLineEdit *box)
{
    // Never refuses: a value is always produced, so the refusal text stays empty.
    return {column, [box]() -> std::optional<QVariant> { return QVariant(boxText(box)); }, QString()};
}

Field Field::wholeNumber(const QString &column, QLineEdit *box, const QString &refusal)
{
    return {column,
            [box]() -> std::optional<QVariant> {
                // A text such as "3a" gives nothing, which values() turns into `refusal` and the
                // operation stops.
                const auto n = wholeNumberIn(box);
                if (!n)
                    return std::nullopt;
                return QVariant(*n);
            },
            refusal};
}

Field Field::numberAsTyped(const QString &column, QLineEdit *box)
{
    return {column,
            [box]() -> std::optional<QVariant> {
                // Never refuses: for "3a" the text "3a" itself is compared, for " 7 " the number
                // 7.
                if (const auto n = wholeNumberIn(box))
                    return QVariant(*n);
                return QVariant(boxText(box));
            },
            QString()};
}

Field Field::leadingNumber(const QString &column, QLineEdit *box)
{
    return {column,
            [box]() -> std::optional<QVariant> {
                // The bounds lie inside the qlonglong range, so the cast below cannot overflow. A
                // NaN fails both comparisons and is refused too. With halves to even, 2.5 is
                // stored as 2 and 3.5 as 4.
                const double v = valuetext::numberOrZero(box->text());
                // A whole-number column takes the number rounded as the
                // database rounds (halves to even); a number too long for it
                // is refused rather than cut.
                if (!(v > -9.0e18 && v < 9.0e18))
                    return std::nullopt;
                return QVariant(qlonglong(valuetext::roundHalfEven(v)));
            },
            QStringLiteral("Слишком большое число! Исправьте и повторите операцию.")};
}

Field Field::computed(const QString &column, std::function<QVariant()> value)
{
    // Never refuses; the window's function is moved into the lambda.
    return {column, [value = std::move(value)]() -> std::optional<QVariant> { return value(); }, QString()};
}

// Without a parent the editor becomes a child of the list, so config.list must be set; it is also
// always connected for double-clicks below. Buttons left null are simply not connected.
CatalogueEditor::CatalogueEditor(const Config &config, QObject *parent)
    : QObject(parent ? parent : config.list)
    , m_config(config)
{
    const Buttons &b = m_config.buttons;
    if (b.add)
        connect(b.add, &QAbstractButton::clicked, this, &CatalogueEditor::add);
    if (b.change)
        connect(b.change, &QAbstractButton::clicked, this, &CatalogueEditor::change);
    if (b.remove)
        connect(b.remove, &QAbstractButton::clicked, this, &CatalogueEditor::remove);
    if (b.clear)
        connect(b.clear, &QAbstractButton::clicked, this, &CatalogueEditor::clearFields);
    if (b.showAll)
        connect(b.showAll, &QAbstractButton::clicked, this, &CatalogueEditor::showAll);
    connect(m_config.list, &FlexGrid::dblClick, this, &CatalogueEditor::loadSelected);
}

// Runs the checks in order; only the first failing one shows its message.
bool CatalogueEditor::passes(const QVector<Check> &checks) const
{
    for (const Check &c : checks) {
        if (!c.passes()) {
            msgBox(c.message, c.icon, c.title);
            return false;
        }
    }
    return true;
}

// Builds the column/value pairs in field order. The first field with no value shows its refusal,
// and all pairs gathered so far are dropped.
std::optional<Db::Fields> CatalogueEditor::values(const QVector<Field> &fields) const
{
    Db::Fields out;
    for (const Field &f : fields) {
        const auto v = f.value();
        if (!v) {
            msgBox(f.refusal, Msg::Exclamation, CatalogueTexts::warning());
            return std::nullopt;
        }
        out.append({f.column, *v});
    }
    return out;
}

std::optional<bool> CatalogueEditor::duplicateQuery(const Db::Fields &values)
{
    // The reason text is discarded; only whether the query succeeded and what it found are
    // returned.
    QString why;
    return Db::hasRecord(m_config.db, m_config.table, values, &why);
}

// True when the operation must stop: a duplicate was found (its message
// shown), or the query failed (`failure` shown).
bool CatalogueEditor::refuseDuplicate(const Db::Fields &values, const QString &failureText)
{
    // An empty duplicate list means no query is run and nothing is refused.
    if (values.isEmpty())
        return false;
    const auto found = duplicateQuery(values);
    if (!found) {
        failure(failureText);
        return true;
    }
    if (*found) {
        msgBox(m_config.duplicateMessage, Msg::Exclamation, CatalogueTexts::inputError());
        return true;
    }
    return false;
}

bool CatalogueEditor::refreshAll()
{
    // Refreshes every set even after one fails, because refresh() is called before `&& ok`. The
    // result is true only if all refreshes succeeded.
    bool ok = m_config.data->refresh();
    for (RecordSet *rs : m_config.alsoRefresh)
        ok = rs->refresh() && ok;
    return ok;
}

bool CatalogueEditor::saveAndRefresh(const std::function<bool(QString *why)> &store)
{
    QString why;
    // Short-circuit: nothing is refreshed when the store fails, and one message covers both
    // failures.
    if (!store(&why) || !refreshAll()) {
        msgBox(CatalogueTexts::updateFailed(), Msg::Critical, CatalogueTexts::error());
        return false;
    }
    return true;
}

CatalogueEditor::Stored CatalogueEditor::insertRow(const Db::Fields &row)
{
    // AUTOINCREMENT ids only grow: the new id is known only once the row is
    // in, so the row goes in inside a transaction and is taken back when its
    // id would not fit where the id travels.
    if (!m_config.db.transaction())
        return Stored::Failed;
    QString why;
    const auto id = Db::insert(m_config.db, m_config.table, row, &why);
    if (!id) {
        m_config.db.rollback();
        return Stored::Failed;
    }
    // maxId 0 means no limit. With maxId 32767, an insert that receives id 32768 is rolled back
    // and reported as OverLimit.
    if (m_config.maxId > 0 && *id > m_config.maxId) {
        m_config.db.rollback();
        return Stored::OverLimit;
    }
    // A failed commit is rolled back too, so the row is never left half-stored.
    if (!m_config.db.commit()) {
        m_config.db.rollback();
        return Stored::Failed;
    }
    return Stored::Ok;
}

void CatalogueEditor::add()
{
    if (!passes(m_config.add.checks))
        return;
    const auto compared = values(m_config.add.duplicate);
    if (!compared)
        return;
    if (refuseDuplicate(*compared, QStringLiteral("Ошибка добавления записи")))
        return;
    if (!passes(m_config.add.afterDuplicate))
        return;
    const auto row = values(m_config.add.writes);
    if (!row)
        return;

    // OverLimit returns at once, leaving the selection and the boxes' texts as they were. Failed
    // and Ok both go on to move the selection and clear the boxes.
    switch (insertRow(*row)) {
    case Stored::OverLimit:
        msgBox(QStringLiteral("Невозможно добавить запись: коды записей этой таблицы не могут превышать %1.")
                   .arg(m_config.maxId),
               Msg::Exclamation, CatalogueTexts::warning());
        return;
    case Stored::Failed:
        msgBox(CatalogueTexts::updateFailed(), Msg::Critical, CatalogueTexts::error());
        break;
    case Stored::Ok:
        if (!refreshAll())
            msgBox(CatalogueTexts::updateFailed(), Msg::Critical, CatalogueTexts::error());
        break;
    }
    // FirstRow selects row 1, and LastRow the list's last row, rows() - 1.
    m_config.list->setRow(m_config.afterAdd == AfterAdd::FirstRow ? 1 : m_config.list->rows() - 1);
    clearFields();
}

void CatalogueEditor::change()
{
    // A list of one row or none has nothing to change, and no message is shown.
    if (m_config.list->rows() <= 1)
        return;
    // The record meant is fixed now: the one loaded into the boxes, else the
    // selected row's. Messages shown from here on cannot redirect the change.
    const int rowSel = m_config.list->rowSel();
    // A loaded id wins. Otherwise, when changeNeedsLoaded is set, the target is 0 and the change
    // fails below only after its checks; else the selected row's id is used.
    const qint64 target =
        m_loadedId > 0 ? m_loadedId : (m_config.changeNeedsLoaded ? 0 : rowId(m_config.list, rowSel));

    if (!passes(m_config.change.checks))
        return;
    const auto compared = values(m_config.change.duplicate);
    if (!compared)
        return;
    if (refuseDuplicate(*compared, QStringLiteral("Ошибка изменения записи")))
        return;
    if (!passes(m_config.change.afterDuplicate))
        return;
    const auto row = values(m_config.change.writes);
    if (!row)
        return;
    // Tested after every check, so input messages come before this failure.
    if (target <= 0) {
        failure(QStringLiteral("Ошибка изменения записи"));
        return;
    }

    // The result is not needed: the row is reselected and the boxes cleared whether or not the
    // store succeeded.
    saveAndRefresh([&](QString *why) { return Db::update(m_config.db, m_config.table, target, *row, why); });
    m_config.list->setRow(rowSel);
    clearFields();
}

bool CatalogueEditor::remove()
{
    if (listEmpty(m_config.list)) {
        msgBox(CatalogueTexts::emptyList(), Msg::Exclamation, CatalogueTexts::warning());
        return false;
    }
    if (!selectionUsable(m_config.list))
        return false;
    // The id and the name are taken together before the question, so the
    // record deleted is the one the question names.
    const int r = m_config.list->row();
    const qint64 id = rowId(m_config.list, r);
    const QString question = m_config.deleteQuestionNamesRecord
                                 ? m_config.deleteQuestion + m_config.list->textMatrix(r, m_config.deleteNameColumn)
                                       + QStringLiteral("?")
                                 : m_config.deleteQuestion;
    if (msgBox(question, Msg::YesNo, CatalogueTexts::deleting()) == Msg::No)
        return false;

    // Clears the boxes and zeroes m_loadedId once the answer is Yes, before the delete runs, even
    // if the delete then fails.
    clearFields();
    QString why;
    // A row without a positive id is reported as a refused delete without asking the database.
    if (id <= 0 || !Db::remove(m_config.db, m_config.table, id, &why)) {
        msgBox(m_config.deleteRefusal, Msg::Critical, CatalogueTexts::deleteError());
        return false;
    }
    if (!refreshAll())
        msgBox(CatalogueTexts::updateFailed(), Msg::Critical, CatalogueTexts::error());
    // After a delete the selection moves to the last row.
    m_config.list->setRow(m_config.list->rows() - 1);
    return true;
}

void CatalogueEditor::clearFields()
{
    for (QLineEdit *b : m_config.boxes)
        b->clear();
    m_loadedId = 0;
}

void CatalogueEditor::showAll()
{
    // The full source replaces the list's current one before the refresh and stays in place even
    // when the refresh fails.
    m_config.data->setRecordSource(m_config.allRecords);
    if (!m_config.data->refresh())
        msgBox(CatalogueTexts::updateFailed(), Msg::Critical, CatalogueTexts::error());
}

void CatalogueEditor::loadSelected()
{
    // A returned row below 1 means nothing was copied, so m_loadedId and the window's hook are
    // left alone.
    const int r = copySelectedRow(m_config.list, m_config.load);
    if (r < 1)
        return;
    m_loadedId = rowId(m_config.list, r);
    if (m_config.loaded)
        m_config.loaded(r);
}
