#pragma once
#include "platform/core/recordset.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class OperatorButtons;
class QAbstractButton;
class QLineEdit;

// The search by criteria ("Найти" of the windows that select rows by several
// boxes): each criterion whose box holds text narrows the list, the others are
// left out; the list's data control then shows the result until the next
// search or "Показать все записи". Every value is bound, never written into
// the query.
class CriteriaSearch : public QObject
{
    Q_OBJECT
public:
    struct Criterion
    {
        enum Kind { Text, Picked, TextOrPicked, Number, Date };
        Kind kind = Text;
        QLineEdit *box = nullptr;
        QString field{};   // compared with the text (Text, Number, Date)
        QString idField{}; // compared with the picked id (Picked, TextOrPicked)
        // TextOrPicked with "*": the table whose names the mask is matched
        // with, and its name column; its ids then select the rows.
        QString nameTable{};
        QString nameColumn{};
        std::function<qint64()> id{};
        // A Number criterion's sign: the one chosen on sign button
        // signButtonIndex of these operator buttons.
        const OperatorButtons *signs = nullptr;
        int signButtonIndex = 0;

        // Text with "*": a search mask (see TextMask); without: the whole
        // text, compared as the database compares texts.
        static Criterion text(QLineEdit *box, const QString &field);
        // A box filled from a pick list: its record's id is compared.
        static Criterion picked(QLineEdit *box, const QString &idField, std::function<qint64()> id);
        // A name box that may also be typed: with "*" the mask is matched
        // with the names of nameTable (few rows) and idField compared with
        // their ids, so that a long list is never matched row by row;
        // without "*" the id of the record picked last.
        static Criterion textOrPicked(QLineEdit *box, const QString &nameTable, const QString &nameColumn,
                                      const QString &idField, std::function<qint64()> id);
        // A number compared with the sign chosen on sign button
        // signButtonIndex; a box that does not hold a number fails the
        // search, as the database refused such a query.
        static Criterion number(QLineEdit *box, const QString &field, const OperatorButtons *signs,
                                int signButtonIndex);
        // A date, typed day first as the lists show it ("14.03.2026"),
        // compared with the chosen sign; a box that holds no date fails the
        // search in the same way.
        static Criterion date(QLineEdit *box, const QString &field, const OperatorButtons *signs,
                              int signButtonIndex);
    };

    struct Config
    {
        RecordSet *data = nullptr;             // the list's data control
        SqlSource base{};                      // the window's selection, without WHERE
        QVector<Criterion> criteria{};         // in the window's order
        QAbstractButton *findButton = nullptr; // "Найти"
    };

    explicit CriteriaSearch(const Config &config, QObject *parent = nullptr);

    // The search; false when it was refused or failed (the message is shown).
    bool run();

private:
    // The query of the filled boxes; nothing when a box cannot be part of it.
    std::optional<SqlSource> build() const;

    Config m_config;
};
