#pragma once
#include <QObject>
#include <QString>
#include <QVector>

class FlexGrid;
class QAbstractButton;
class QLineEdit;
class RecordSet;
class RowMarker;

// The quick find of the catalogue windows ("Найти"): the list's records are
// read from the first on and the first whose field equals the box text
// exactly, letter case and blanks included, becomes the current row, with the
// row marker beside it.
class QuickFind : public QObject
{
    Q_OBJECT
public:
    // A box and the field (a column of the list's data control) it is
    // compared with.
    struct Key
    {
        QLineEdit *box{};
        int field{};
    };

    struct Config
    {
        FlexGrid *list = nullptr;
        RecordSet *data = nullptr; // the list's data control
        RowMarker *marker = nullptr;
        QVector<Key> keys{};       // the first key whose box holds text is searched
        QString emptyMessage{};    // every box empty (exclamation icon, "Ошибка")
        QString notFoundMessage{}; // no equal record (information icon, "Результат поиска")
        QAbstractButton *findButton = nullptr; // "Найти"
    };

    explicit QuickFind(const Config &config, QObject *parent = nullptr);

    // The find; true on a hit.
    bool run();

private:
    Config m_config;
};
