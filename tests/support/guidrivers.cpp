/*
 * Turns test actions into Qt input events on grids, buttons and line edits, and reads grid names
 * back through textMatrix. Rows are counted as data rows from 1: cellCentre maps row r to model
 * row r - 1, and the readers scan textMatrix rows 1 to rows() - 1.
 */
#include "tests/support/guidrivers.h"

#include "platform/gui/flexgrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

QPoint cellCentre(FlexGrid *grid, int row, int column)
{
    // Row 3 becomes model row 2. Scrolling comes before visualRect so the point lies inside the
    // viewport when it is clicked.
    const QModelIndex cell = grid->model()->index(row - 1, column);
    grid->scrollTo(cell);
    return grid->visualRect(cell).center();
}

void clickRow(FlexGrid *grid, int row, int column)
{
    // Mouse events go to the viewport, where an item view takes its clicks.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, row, column));
}

void doubleClickRow(FlexGrid *grid, int row, int column)
{
    const QPoint at = cellCentre(grid, row, column);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
}

void moveOver(QWidget *widget, QPoint at)
{
    // sendEvent delivers the event at once, so the widget's move handling has run when moveOver
    // returns.
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// QTest::keyClicks sends Latin-1 only; the boxes are typed in Russian.
void typeInto(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->clear();
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

void clickButton(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

int rowNamed(const FlexGrid *list, const QString &name)
{
    // When names repeat, the first matching row is returned.
    for (int r = 1; r < list->rows(); ++r)
        if (list->textMatrix(r, 1) == name)
            return r;
    return 0;
}

QStringList namesIn(const FlexGrid *list)
{
    QStringList out = listed(list);
    out.sort();
    return out;
}

QStringList listed(const FlexGrid *list)
{
    QStringList out;
    for (int r = 1; r < list->rows(); ++r)
        out << list->textMatrix(r, 1);
    return out;
}
