#pragma once
#include <QObject>
#include <QString>

class FlexGrid;
class QLabel;

// The arrow that marks the current row of a list (its label named
// `rowMarkerLabel`; a window with more lists names the others' labels).
// Placed beside the current row on the list's click and row change, and by a
// find that hits; hidden above the window when the list scrolls and when a
// pick list takes the list's place.
class RowMarker : public QObject
{
    Q_OBJECT
public:
    // When the list's click marks the row: always, or only while the list has
    // a data row (a click on an empty list then leaves the arrow alone).
    enum ClickMark { Always, WhenRows };

    RowMarker(FlexGrid *list, ClickMark click = Always, const QString &labelName = QStringLiteral("rowMarkerLabel"),
              int left = 120);

    // Top = the list's top + the current cell's top + 10 layout units.
    void mark();
    // Top = -250 layout units: out of sight above the window.
    void hide();

    QLabel *label() const { return m_label; }
    // The top last given, in layout units.
    int top() const { return m_top; }

    static constexpr int HiddenTop = -250;

private:
    void place(int top);

    FlexGrid *m_list;
    QLabel *m_label;
    ClickMark m_clickMarks;
    int m_left;
    int m_top = HiddenTop;
};
