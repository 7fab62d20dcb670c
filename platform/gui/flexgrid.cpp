#include "platform/gui/flexgrid.h"

#include "platform/core/recordset.h"
#include "platform/gui/vbform.h"

#include <QDate>
#include <QHeaderView>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>

namespace {

Qt::Alignment toQt(int a)
{
    Qt::Alignment h = a >= 6 ? Qt::AlignRight : a >= 3 ? Qt::AlignHCenter : Qt::AlignLeft;
    Qt::Alignment v = (a % 3 == 0) ? Qt::AlignTop : (a % 3 == 1) ? Qt::AlignVCenter : Qt::AlignBottom;
    return h | v;
}

} // namespace

FlexGrid::FlexGrid(QWidget *parent)
    : QTableWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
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

    connect(this, &QTableWidget::currentCellChanged, this,
            [this](int r, int c, int, int) { onCurrentChanged(r, c); });
    connect(this, &QTableWidget::cellClicked, this, [this](int r, int c) {
        m_mouseRow = r + 1;
        m_row = m_rowSel = r + 1;
        m_col = c;
        m_colSel = cols() - 1;
        Q_EMIT click();
    });
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int r, int) {
        m_mouseRow = r + 1;
        Q_EMIT dblClick();
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int) {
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
    const bool onCell = indexAt(at).isValid();
    QTableWidget::mouseDoubleClickEvent(e); // on a cell: cellDoubleClicked, hence dblClick()
    if (!onCell) {
        m_mouseRow = rowAt(at.y()) + 1;
        Q_EMIT dblClick();
    }
}

void FlexGrid::onCurrentChanged(int r, int c)
{
    if (m_updating || r < 0)
        return;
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
    m_row = m_rowSel = rows() > 1 ? 1 : 0;
    m_col = m_colSel = 0;
}

void FlexGrid::setRows(int n)
{
    m_updating = true;
    setRowCount(qMax(0, n - 1));
    m_updating = false;
    if (m_row >= rows())
        resetSelection();
}

void FlexGrid::setCols(int n)
{
    setColumnCount(qMax(0, n));
    m_align.resize(columnCount());
}

void FlexGrid::setRow(int r)
{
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

void FlexGrid::setCol(int c)
{
    if (c >= 0 && c < cols())
        m_col = c;
}

QTableWidgetItem *FlexGrid::itemAt(int r, int c)
{
    if (r == 0) {
        QTableWidgetItem *h = horizontalHeaderItem(c);
        if (!h) {
            h = new QTableWidgetItem;
            setHorizontalHeaderItem(c, h);
        }
        return h;
    }
    QTableWidgetItem *it = item(r - 1, c);
    if (!it) {
        it = new QTableWidgetItem;
        it->setTextAlignment(toQt(c < m_align.size() ? m_align[c] : LeftCenter));
        setItem(r - 1, c, it);
    }
    return it;
}

QString FlexGrid::textMatrix(int r, int c) const
{
    if (r < 0 || r >= rows() || c < 0 || c >= cols())
        return {};
    const QTableWidgetItem *it = r == 0 ? horizontalHeaderItem(c) : item(r - 1, c);
    return it ? it->text() : QString();
}

void FlexGrid::setTextMatrix(int r, int c, const QString &text)
{
    if (r < 0 || r >= rows() || c < 0 || c >= cols())
        return;
    itemAt(r, c)->setText(text);
}

void FlexGrid::setColWidthTwips(int c, int w)
{
    if (c < 0 || c >= cols())
        return;
    if (w <= 0) {
        setColumnHidden(c, true);
    } else {
        setColumnHidden(c, false);
        setColumnWidth(c, px(w));
    }
}

int FlexGrid::colWidthTwips(int c) const
{
    return isColumnHidden(c) ? 0 : twips(columnWidth(c));
}

void FlexGrid::setColAlignment(int c, int alignment)
{
    if (c < 0 || c >= cols())
        return;
    m_align.resize(cols());
    m_align[c] = alignment;
    for (int r = 0; r < rowCount(); ++r)
        if (QTableWidgetItem *it = item(r, c))
            it->setTextAlignment(toQt(alignment));
}

int FlexGrid::colAlignment(int c) const
{
    return c >= 0 && c < m_align.size() ? m_align[c] : LeftCenter;
}

void FlexGrid::fitRowsToHeight()
{
    const int h = qMax(1, (height() - 2 * frameWidth()) / qMax(1, rows()));
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(h);
    horizontalHeader()->setFixedHeight(h);
}

int FlexGrid::cellTopTwips() const
{
    if (m_row < 1)
        return 0;
    return twips(frameWidth() + horizontalHeader()->height() + rowViewportPosition(m_row - 1));
}

void FlexGrid::setColumnLayout(const QVector<Column> &columns)
{
    m_layout = columns;
    applyLayout();
}

void FlexGrid::applyLayout()
{
    for (int c = 0; c < m_layout.size() && c < cols(); ++c) {
        setColAlignment(c, m_layout[c].alignment);
        setColWidthTwips(c, m_layout[c].widthTwips);
        setTextMatrix(0, c, m_layout[c].header);
    }
}

void FlexGrid::bind(RecordSet *rs)
{
    if (m_rs)
        disconnect(m_rs, nullptr, this, nullptr);
    m_rs = rs;
    if (m_rs)
        connect(m_rs, &RecordSet::refreshed, this, &FlexGrid::reload);
}

QString FlexGrid::displayText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        return QString::number(d, 'g', 15);
    }
    const QString s = v.toString();
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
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
    m_updating = true;
    clearContents();
    setColumnCount(m_rs->fieldCount());
    m_align.resize(columnCount());
    setRowCount(m_rs->recordCount());
    for (int c = 0; c < m_rs->fieldCount(); ++c)
        itemAt(0, c)->setText(m_rs->fieldNames().at(c));
    for (int r = 0; r < m_rs->recordCount(); ++r)
        for (int c = 0; c < m_rs->fieldCount(); ++c)
            itemAt(r + 1, c)->setText(displayText(m_rs->value(r, c)));
    m_updating = false;
    resetSelection();
    applyLayout();
}
