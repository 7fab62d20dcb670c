#pragma once
#include <QApplication>
#include <QPoint>
#include <QString>
#include <QStringList>

class FlexGrid;
class QAbstractButton;
class QLineEdit;
class QWidget;

// What a test's user does to a window, as real input events, so that the
// window's own handlers run as they would for a person at the keyboard.

// The centre of a cell of a grid's data row (row 1 is the first data row),
// scrolled into view first. Catalogue lists hide column 0 (the id), so the
// row is reached through column 1 unless told otherwise.
QPoint cellCentre(FlexGrid *grid, int row, int column = 1);
void clickRow(FlexGrid *grid, int row, int column = 1);
// A click, then a double-click, on the row: the grid selects the row before
// its double-click handler runs, as with a person's double-click.
void doubleClickRow(FlexGrid *grid, int row, int column = 1);

// The mouse moves over the widget, at `at` in its own coordinates.
void moveOver(QWidget *widget, QPoint at = QPoint(2, 2));

// Empties the box and types the text into it key by key (Cyrillic too).
void typeInto(QLineEdit *box, const QString &text);

// A left click on the button.
void clickButton(QAbstractButton *button);

// What a test reads off a catalogue list.

// The data row whose name (column 1) is `name`; 0 when none is.
int rowNamed(const FlexGrid *list, const QString &name);
// The names (column 1) of the data rows, sorted.
QStringList namesIn(const FlexGrid *list);
// The names (column 1) of the data rows, in the list's order.
QStringList listed(const FlexGrid *list);

// The program's top-level window of type T that is on the screen now, or
// nullptr: how a test finds a window another window opened.
template <class T>
T *shownWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<T *>(w); found && found->isVisible())
            return found;
    return nullptr;
}
