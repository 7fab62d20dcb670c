#pragma once
#include "server/ui/cataloguetexts.h"
#include "server/ui/gridlayout.h"
#include "platform/core/database.h"
#include "platform/core/recordset.h"
#include "platform/gui/messageservice.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

class QAbstractButton;
class QLineEdit;

// An input check of an add or a change. When it does not pass, its message is
// shown (its icon, as a rule the exclamation, and its title) and the
// operation stops before the database is touched; the boxes keep their texts.
struct Check
{
    std::function<bool()> passes{};
    QString message{};
    QString title = CatalogueTexts::warning();
    Msg::Icon icon = Msg::Exclamation;

    // Each box, trimmed of blanks, holds something.
    static Check required(QLineEdit *box, const QString &message,
                          const QString &title = CatalogueTexts::warning());
    static Check required(const QVector<QLineEdit *> &boxes, const QString &message,
                          const QString &title = CatalogueTexts::warning());
    // The box passes isValidName; the message is prefix + the nine forbidden characters.
    static Check name(QLineEdit *box, const QString &prefix);
    // The box passes isValidPath and names a folder inside the work folder;
    // the message is prefix + the eight characters.
    static Check path(QLineEdit *box, const QString &prefix);
    // Any other rule of the window.
    static Check rule(std::function<bool()> passes, const QString &message,
                      const QString &title = CatalogueTexts::warning());
    // A value the database could not store, found before it is asked to:
    // reported as the failed store would be (critical icon, "Ошибка").
    static Check storable(std::function<bool()> passes, const QString &failure);
};

// A column that an add or a change writes or that the duplicate query
// compares, with where its value comes from. A value that cannot be had
// (a number box holding letters) refuses the operation with `refusal`
// (exclamation icon, "Предупреждение") before anything is asked of the database.
struct Field
{
    QString column{};
    std::function<std::optional<QVariant>()> value{};
    QString refusal{};

    // The box text exactly as typed.
    static Field text(const QString &column, QLineEdit *box);
    // The box holds a whole number (blanks around it allowed).
    static Field wholeNumber(const QString &column, QLineEdit *box, const QString &refusal);
    // The box's whole number, or the text as typed when it holds none (a
    // text no stored number equals): for a duplicate query that runs before
    // the number is checked.
    static Field numberAsTyped(const QString &column, QLineEdit *box);
    // The number at the start of the box text, 0 when there is none.
    static Field leadingNumber(const QString &column, QLineEdit *box);
    // A value of the window: a picked id, a constant, today's date.
    static Field computed(const QString &column, std::function<QVariant()> value);
};

// The editor of a catalogue window that keeps one table: add, change (or
// rename), delete, "Очистить поля", "Показать все записи" and the list's
// double-click. The window gives its texts, boxes, fields and checks; the
// editor does every step and shows every message. Records are reached by
// their id (column 0 of the list), and every value is bound.
class CatalogueEditor : public QObject
{
    Q_OBJECT
public:
    struct Operation
    {
        QVector<Check> checks{};    // in the window's order
        QVector<Field> writes{};    // the columns written
        QVector<Field> duplicate{}; // compared by the duplicate query; empty = none
        QVector<Check> afterDuplicate{}; // checks the window runs after the duplicate query
    };

    enum class AfterAdd { LastRow, FirstRow };

    struct Buttons
    {
        QAbstractButton *add = nullptr;     // "Добавить"
        QAbstractButton *change = nullptr;  // "Изменить" / "Переименовать"
        QAbstractButton *remove = nullptr;  // "Удалить"
        QAbstractButton *clear = nullptr;   // "Очистить поля"
        QAbstractButton *showAll = nullptr; // "Показать все записи"
    };

    struct Config
    {
        QSqlDatabase db{};
        QString table{};                       // the table written
        FlexGrid *list = nullptr;              // the list, bound to `data`
        RecordSet *data = nullptr;             // the list's data control
        SqlSource allRecords{};                // the list's full record source
        QVector<RecordSet *> alsoRefresh{};    // other data controls a save refreshes
        QVector<QLineEdit *> boxes{};          // emptied by "Очистить поля" and after add, change, delete
        QVector<CellToBox> load{};             // what the list's double-click copies
        std::function<void(int row)> loaded{}; // more the window takes from a double-clicked row
        // A change acts only on a record loaded by the list's double-click;
        // without one it fails ("Ошибка изменения записи") after its checks.
        bool changeNeedsLoaded = false;
        Operation add{};
        Operation change{};
        QString duplicateMessage{}; // "Ошибка ввода"
        AfterAdd afterAdd = AfterAdd::LastRow;
        // Ids above this cannot be added (0: no limit). Ids that travel as
        // 16-bit integers stop at 32767.
        qint64 maxId = 0;
        QString deleteQuestion{}; // followed by the name and "?"
        int deleteNameColumn = 1;
        // False: the question names no record and is shown as it is.
        bool deleteQuestionNamesRecord = true;
        QString deleteRefusal{}; // "Ошибка удаления"
        Buttons buttons{};
    };

    explicit CatalogueEditor(const Config &config, QObject *parent = nullptr);

    void add();
    void change();
    // True when a record was deleted.
    bool remove();
    void clearFields();
    void showAll();
    // The list's double-click.
    void loadSelected();

    // The record that the boxes were loaded from; 0 when they were not, or
    // were emptied since.
    qint64 loadedId() const { return m_loadedId; }

    // Looks for a record of the table whose fields equal the values, as the
    // database compares them. Nothing when the query failed.
    std::optional<bool> duplicateQuery(const Db::Fields &values);

    // Stores a pending write, then refreshes the list (which lays itself out
    // again). A failure shows "Ошибка обновления данных" and returns false;
    // the caller carries on with its own remaining steps.
    bool saveAndRefresh(const std::function<bool(QString *why)> &store);

private:
    enum class Stored { Ok, Failed, OverLimit };

    bool passes(const QVector<Check> &checks) const;
    std::optional<Db::Fields> values(const QVector<Field> &fields) const;
    bool refuseDuplicate(const Db::Fields &values, const QString &failure);
    Stored insertRow(const Db::Fields &row);
    bool refreshAll();

    Config m_config;
    qint64 m_loadedId = 0;
};
