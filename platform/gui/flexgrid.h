#pragma once
#include <QTableView>
#include <QVector>

class RecordSet;

// A grid with the meanings the windows were written for: row 0 is the header
// row, so Rows = records + 1; Row/Col are the current cell, RowSel/ColSel the
// far corner of the selection (a click selects a whole row, so ColSel reaches
// the last column; a refresh leaves nothing selected, ColSel 0); widths are
// in layout units, and width 0 hides a column. Bound to a RecordSet it shows the
// records in their order, column c being field c, and re-applies its layout
// after every refresh. A bound grid reads its cells from the record set as
// they are drawn or asked for, so a hundred thousand records cost no more
// than the record set itself.
class FlexGrid : public QTableView
{
    Q_OBJECT
public:
    enum Alignment {
        LeftTop = 0,
        LeftCenter = 1,
        LeftBottom = 2,
        CenterTop = 3,
        CenterCenter = 4,
        CenterBottom = 5,
        RightTop = 6,
        RightCenter = 7,
        RightBottom = 8,
    };

    struct Column
    {
        QString header;
        int width = 0;
        int alignment = LeftCenter;
    };

    explicit FlexGrid(QWidget *parent = nullptr);

    int rows() const;
    void setRows(int n);
    int cols() const;
    void setCols(int n);

    int row() const { return m_row; }
    // Makes row r current and selected, as a click on it would.
    void setRow(int r);
    int col() const { return m_col; }
    int rowSel() const { return m_rowSel; }
    int colSel() const { return m_colSel; }
    // The row under the mouse at the last click (0 = the header row).
    int mouseRow() const { return m_mouseRow; }

    QString textMatrix(int r, int c) const;
    void setTextMatrix(int r, int c, const QString &text);

    void setColWidth(int c, int w);
    int colWidth(int c) const;
    void setColAlignment(int c, int alignment);
    int colAlignment(int c) const;

    // Shares the grid's height evenly among the header and the rows it has,
    // for small grids that always show all their rows.
    void fitRowsToHeight();

    // Top of the current cell relative to the grid, in layout units.
    int cellTop() const;

    // The layout (headers, widths, alignments) applied now and after every
    // refresh of the bound record set. Columns beyond the list keep theirs.
    void setColumnLayout(const QVector<Column> &columns);
    void applyLayout();

    void bind(RecordSet *rs);
    RecordSet *recordSet() const { return m_rs; }
    // Redraws from the bound record set.
    void reload();

    // A cell value as the grid shows it: dates stored as yyyy-mm-dd are shown
    // day first, numbers without trailing zeros, NULL as an empty cell.
    static QString displayText(const QVariant &v);

Q_SIGNALS:
    void click();
    void dblClick();
    void rowColChange();
    void scroll();

protected:
    // A double-click anywhere on the grid is its DblClick, also where no cell
    // is (a list without data rows): windows answer it with their own message.
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    class Cells;

    void onCurrentChanged(int r, int c);
    void setCurrentCell(int r, int c);
    void resetSelection();

    Cells *m_cells;
    RecordSet *m_rs = nullptr;
    QVector<Column> m_layout;
    int m_row = 0;
    int m_col = 0;
    int m_rowSel = 0;
    int m_colSel = 0;
    int m_mouseRow = 0;
    bool m_updating = false;
};
