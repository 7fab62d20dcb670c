/*
 * Shows a RecordSet, or texts written into cells, as a table whose grid rows are 1-based, with row
 * 0 the column header; grid row r is model row r-1 of Cells. FlexGrid keeps its own current row
 * and column and turns view signals into click, dblClick, rowColChange and scroll. m_updating is
 * set around every change the grid makes itself, so those changes raise no rowColChange or scroll.
 * bind() connects a set's refreshed() to reload(), which refills Cells, resets the selection and
 * reapplies the stored column layout.
 */
#include "platform/gui/flexgrid.h"

#include "platform/core/recordset.h"
#include "platform/gui/windowbase.h"

#include <QDate>
#include <QAbstractTableModel>
#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>

namespace {

Qt::Alignment toQt(int a)
{
    // Thirds of a pick the horizontal side and the remainder picks the vertical: 4 gives centred
    // both ways, 7 gives right and vertically centred.
    Qt::Alignment h = a >= 6 ? Qt::AlignRight : a >= 3 ? Qt::AlignHCenter : Qt::AlignLeft;
    Qt::Alignment v = (a % 3 == 0) ? Qt::AlignTop : (a % 3 == 1) ? Qt::AlignVCenter : Qt::AlignBottom;
    return h | v;
}

} // namespace

// The grid's cells: the bound record set's records, read as they are asked
// for, with the texts written into cells (and rows and columns added) on top.
// Rows and columns are only ever added or taken at the end.
class FlexGrid::Cells : public QAbstractTableModel
{
public:
    explicit Cells(QObject *parent)
        : QAbstractTableModel(parent)
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return text(index.row(), index.column());
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(toQt(alignment(index.column())));
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
            return m_headers[section];
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    QString text(int r, int c) const
    {
        // A written text wins over the record set. Rows from m_sourceRows on, columns past the
        // set's fields, and every cell once the set is destroyed are empty.
        const auto written = m_written.constFind(key(r, c));
        if (written != m_written.cend())
            return *written;
        if (m_source && r < m_sourceRows && c < m_source->fieldCount())
            return FlexGrid::displayText(m_source->value(r, c));
        return {};
    }
    void setText(int r, int c, const QString &text)
    {
        m_written.insert(key(r, c), text);
        const QModelIndex i = index(r, c);
        Q_EMIT dataChanged(i, i);
    }
    QString header(int c) const { return m_headers.value(c); }
    void setHeader(int c, const QString &text)
    {
        // c is indexed without a check, so it must be below columnCount().
        m_headers[c] = text;
        Q_EMIT headerDataChanged(Qt::Horizontal, c, c);
    }
    int alignment(int c) const { return m_align.value(c, LeftCenter); }
    void setAlignment(int c, int a)
    {
        m_align[c] = a;
        if (m_rows > 0)
            Q_EMIT dataChanged(index(0, c), index(m_rows - 1, c), {Qt::TextAlignmentRole});
    }

    void setRowCount(int n)
    {
        n = qMax(0, n);
        if (n > m_rows) {
            // Added rows have no record behind them, because m_sourceRows is not raised here.
            beginInsertRows({}, m_rows, n - 1);
            m_rows = n;
            endInsertRows();
        } else if (n < m_rows) {
            beginRemoveRows({}, n, m_rows - 1);
            m_rows = n;
            m_sourceRows = qMin(m_sourceRows, n);
            // Written texts of removed rows are dropped, found by the row in the key's high 32
            // bits, so a row that grows back starts empty.
            m_written.removeIf([n](const auto &cell) { return cell.key() >> 32 >= quint64(n); });
            endRemoveRows();
        }
    }
    void setColumnCount(int n)
    {
        n = qMax(0, n);
        const int had = columnCount();
        if (n > had) {
            beginInsertColumns({}, had, n - 1);
            m_headers.resize(n);
            // New columns start as LeftCenter; the alignments of the remaining columns are kept.
            m_align.resize(n, LeftCenter);
            endInsertColumns();
        } else if (n < had) {
            beginRemoveColumns({}, n, had - 1);
            m_headers.resize(n);
            m_align.resize(n);
            m_written.removeIf([n](const auto &cell) { return (cell.key() & 0xffffffffu) >= quint64(n); });
            endRemoveColumns();
        }
    }

    // The records of the set become the data rows, the written texts go.
    void show(const RecordSet *source)
    {
        m_written.clear();
        m_source = source;
        // Held at 0 while rows and columns change, so no record cell shows until the new row count
        // is in place.
        m_sourceRows = 0;
        setColumnCount(source->fieldCount());
        setRowCount(source->recordCount());
        m_sourceRows = source->recordCount();
        for (int c = 0; c < source->fieldCount(); ++c)
            m_headers[c] = source->fieldNames().at(c);
        // Rows that stayed in place now show other records, and the counts may not have changed at
        // all, so every cell is reported changed.
        if (m_rows > 0 && columnCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
        if (columnCount() > 0)
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    }

private:
    // The row goes in the high 32 bits and the column in the low: (2, 3) gives 0x0000000200000003.
    static quint64 key(int r, int c) { return (quint64(quint32(r)) << 32) | quint32(c); }

    QPointer<const RecordSet> m_source;
    int m_sourceRows = 0;
    int m_rows = 0;
    QVector<QString> m_headers;
    QVector<int> m_align;
    QHash<quint64, QString> m_written;
};

FlexGrid::FlexGrid(QWidget *parent)
    : QTableView(parent)
    , m_cells(new Cells(this))
{
    // The model is a child of the grid and is deleted with it.
    setModel(m_cells);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Read-only, and a click selects exactly one whole row.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(px(240));
    verticalHeader()->setMinimumSectionSize(px(240));
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setWordWrap(false);
    // Cells are clipped, not shortened with an ellipsis: fixed-width texts
    // carry trailing blanks that would otherwise always end in one.
    setTextElideMode(Qt::ElideNone);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { onCurrentChanged(current.row(), current.column()); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        const int r = index.row();
        const int c = index.column();
        // Grid rows count the header as row 0, hence r + 1. A click selects the whole row, so the
        // selection ends at the last column.
        m_mouseRow = r + 1;
        m_row = m_rowSel = r + 1;
        m_col = c;
        m_colSel = cols() - 1;
        Q_EMIT click();
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        m_mouseRow = index.row() + 1;
        Q_EMIT dblClick();
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int) {
        // Row 0 tells the click handlers that the header was clicked.
        m_mouseRow = 0;
        Q_EMIT click();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int) {
        if (!m_updating)
            Q_EMIT scroll();
    });
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    const QPoint at = e->position().toPoint();
    // Decided before the base handler runs, because that handler emits doubleClicked only over a
    // cell.
    const bool onCell = indexAt(at).isValid();
    QTableView::mouseDoubleClickEvent(e); // on a cell: doubleClicked, hence dblClick()
    if (!onCell) {
        // Below the last row, rowAt gives -1, so m_mouseRow becomes 0.
        m_mouseRow = rowAt(at.y()) + 1;
        Q_EMIT dblClick();
    }
}

void FlexGrid::onCurrentChanged(int r, int c)
{
    // r < 0 is the cleared current index that resetSelection sets.
    if (m_updating || r < 0)
        return;
    // Computed before the fields change, so rowColChange fires only on a real move.
    const bool changed = (r + 1 != m_row) || (c != m_col);
    m_row = m_rowSel = r + 1;
    m_col = c < 0 ? 0 : c;
    m_colSel = cols() - 1;
    if (changed)
        Q_EMIT rowColChange();
}

void FlexGrid::resetSelection()
{
    m_updating = true;
    clearSelection();
    setCurrentCell(-1, -1);
    m_updating = false;
    // Row 1 when at least one data row exists, otherwise the header row 0; no rowColChange is
    // emitted.
    m_row = m_rowSel = rows() > 1 ? 1 : 0;
    m_col = m_colSel = 0;
}

void FlexGrid::setCurrentCell(int r, int c)
{
    setCurrentIndex(m_cells->index(r, c));
}

int FlexGrid::rows() const
{
    // Data rows plus the header row, so never below 1.
    return m_cells->rowCount() + 1;
}

int FlexGrid::cols() const
{
    return m_cells->columnCount();
}

void FlexGrid::setRows(int n)
{
    m_updating = true;
    // n counts the header row: setRows(1) leaves only the header, and n below 1 also leaves no
    // data rows.
    m_cells->setRowCount(n - 1);
    m_updating = false;
    // A current row past the new end is moved back to row 1 or 0.
    if (m_row >= rows())
        resetSelection();
}

void FlexGrid::setCols(int n)
{
    m_cells->setColumnCount(n);
}

void FlexGrid::setRow(int r)
{
    // Row 0, the header, and rows past the end are ignored.
    if (r < 1 || r >= rows())
        return;
    const bool changed = r != m_row;
    m_updating = true;
    setCurrentCell(r - 1, qMax(0, m_col));
    selectRow(r - 1);
    m_updating = false;
    m_row = m_rowSel = r;
    m_colSel = cols() - 1;
    if (changed)
        Q_EMIT rowColChange();
}

QString FlexGrid::textMatrix(int r, int c) const
{
    if (r < 0 || r >= rows() || c < 0 || c >= cols())
        return {};
    return r == 0 ? m_cells->header(c) : m_cells->text(r - 1, c);
}

void FlexGrid::setTextMatrix(int r, int c, const QString &text)
{
    if (r < 0 || r >= rows() || c < 0 || c >= cols())
        return;
    if (r == 0)
        m_cells->setHeader(c, text);
    else
        m_cells->setText(r - 1, c, text);
}

void FlexGrid::setColWidth(int c, int w)
{
    if (c < 0 || c >= cols())
        return;
    // A width of 0 or less hides the column; colWidth() then reports 0.
    if (w <= 0) {
        setColumnHidden(c, true);
    } else {
        setColumnHidden(c, false);
        setColumnWidth(c, px(w));
    }
}

int FlexGrid::colWidth(int c) const
{
    return isColumnHidden(c) ? 0 : layoutUnits(columnWidth(c));
}

void FlexGrid::setColAlignment(int c, int alignment)
{
    if (c < 0 || c >= cols())
        return;
    m_cells->setAlignment(c, alignment);
}

int FlexGrid::colAlignment(int c) const
{
    return m_cells->alignment(c);
}

void FlexGrid::fitRowsToHeight()
{
    // Splits the inner height equally over all rows, header included: height 200 with a 1-pixel
    // frame and 10 rows gives 19 per row.
    const int h = qMax(1, (height() - 2 * frameWidth()) / qMax(1, rows()));
    // The minimum is lowered first, so an h below the constructor's minimum takes effect.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(h);
    horizontalHeader()->setFixedHeight(h);
}

int FlexGrid::cellTop() const
{
    if (m_row < 1)
        return 0;
    // Measured from the grid's outer top: frame, then header, then the row's place in the
    // viewport, which moves with scrolling.
    return layoutUnits(frameWidth() + horizontalHeader()->height() + rowViewportPosition(m_row - 1));
}

void FlexGrid::setColumnLayout(const QVector<Column> &columns)
{
    // Kept so that reload() can reapply it after show() has replaced the headers with field names.
    m_layout = columns;
    applyLayout();
}

void FlexGrid::applyLayout()
{
    // Entries past the current column count are skipped.
    for (int c = 0; c < m_layout.size() && c < cols(); ++c) {
        setColAlignment(c, m_layout[c].alignment);
        setColWidth(c, m_layout[c].width);
        setTextMatrix(0, c, m_layout[c].header);
    }
}

void FlexGrid::bind(RecordSet *rs)
{
    // Only the previous set's connections to this grid are cut.
    if (m_rs)
        disconnect(m_rs, nullptr, this, nullptr);
    m_rs = rs;
    // Nothing is loaded now; the grid fills at the set's next refreshed().
    if (m_rs)
        connect(m_rs, &RecordSet::refreshed, this, &FlexGrid::reload);
}

QString FlexGrid::displayText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    // Doubles get up to 15 significant digits, so 0.1 shows as 0.1 and 1e20 as 1e+20.
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        return QString::number(d, 'g', 15);
    }
    const QString s = v.toString();
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // Stored ISO dates show day first, so "2001-01-31" becomes "31.01.2001". An impossible date
    // such as "2001-02-30" stays as it is.
    if (s.size() == 10 && iso.match(s).hasMatch()) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        if (d.isValid())
            return d.toString(QStringLiteral("dd.MM.yyyy"));
    }
    return s;
}

void FlexGrid::reload()
{
    if (!m_rs)
        return;
    // m_updating hides the current-index and scroll changes caused by the refill.
    m_updating = true;
    m_cells->show(m_rs);
    m_updating = false;
    resetSelection();
    // Applied last, so the stored headers, widths and alignments win over what show() set.
    applyLayout();
}
