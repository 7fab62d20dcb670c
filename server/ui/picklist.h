#pragma once
#include <QObject>
#include <QVector>
#include <functional>

class FlexGrid;
class QAbstractButton;
class QLineEdit;
class QWidget;
class RowMarker;

// A pick list: opened by a "Выбрать..." button, it stands in the main list's
// place (the main list hidden, its row marker hidden, the window's other
// action buttons disabled) until a double-click on it, which takes the picked
// row over and closes it whether a row was taken or the list was empty,
// unless taking the row failed and the window keeps it open.
class PickList : public QObject
{
    Q_OBJECT
public:
    struct Config
    {
        FlexGrid *list = nullptr;                  // the pick list, hidden until opened
        FlexGrid *mainList = nullptr;              // the list it stands in for
        RowMarker *mainMarker = nullptr;           // the main list's row marker
        QVector<QWidget *> disabledWhileOpen{};    // the window's action buttons
        QAbstractButton *openButton = nullptr;     // "Выбрать..."
        std::function<bool()> mayOpen{};           // the window's condition for opening, if any
        QLineEdit *nameBox = nullptr;              // gets column 1 (the name) of the picked row
        qint64 *pickedId = nullptr;                // gets column 0 (the id) of the picked row
        std::function<void(int row)> picked{};     // anything more the window does with the row
    };

    explicit PickList(const Config &config, QObject *parent = nullptr);

    void open();
    void close();
    bool isOpen() const;
    // Called by `picked` when the row could not be taken: the list stays in
    // place, so that another double-click can try again.
    void keepOpen();

private:
    void take();

    Config m_config;
    bool m_keepOpen = false;
};
