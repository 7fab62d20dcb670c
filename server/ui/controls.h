#pragma once
#include <QAnyStringView>
#include <QString>
#include <QStyle>
#include <QtGlobal>

#include <optional>

class FlexGrid;
class QSqlDatabase;
class RecordSet;
struct SqlSource;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The controls of a window, each made in one step so that a window's
// constructor reads as the description of the window: the control gets its
// object name (the window's member name for it, by which tests find it), its
// place on the form in layout units and, where it says nothing by itself, the name
// assistive tools read out. Works for any form (a WindowBase or a plain widget).

// The usual heights in layout units of a one-line control.
constexpr int LabelHeight = 255;
constexpr int ButtonHeight = 375;
constexpr int BoxHeight = 315;

QLabel *makeLabel(QWidget *form, QAnyStringView name, const QString &text, int left, int top, int width,
                  int height = LabelHeight);
QPushButton *makeButton(QWidget *form, QAnyStringView name, const QString &caption, int left, int top, int width,
                        int height = ButtonHeight);
// A button showing one of the style's standard pictures instead of a
// caption; its tip names it.
QPushButton *makePictureButton(QWidget *form, QAnyStringView name, QStyle::StandardPixmap picture, const QString &tip,
                               int left, int top, int width = 495, int height = 495);
// A one-line box; `caption` is the text of the label that names it (empty
// when it has none: its tip then names it, see setTip).
QLineEdit *makeBox(QWidget *form, QAnyStringView name, const QString &caption, int left, int top, int width,
                   int height = BoxHeight);
// A list; `caption` is the text that names it, as for a box.
FlexGrid *makeGrid(QWidget *form, QAnyStringView name, const QString &caption, int left, int top, int width,
                   int height);
// A list showing a record set of its own (made in `records`, owned by the
// form), read by `db` from `source` when the set is refreshed.
FlexGrid *makeBoundGrid(QWidget *form, const QSqlDatabase &db, RecordSet *&records, const SqlSource &source,
                        QAnyStringView name, const QString &caption, int left, int top, int width, int height);

// The control's tooltip. A control that has no name for assistive tools yet
// (a box without a label, a button showing no word, only a sign or nothing)
// is named by its tip too.
void setTip(QWidget *control, const QString &tip);

// The whole number a box holds (blanks around it allowed); nothing for
// anything else, such as "3a", which must never reach a number column.
std::optional<qint64> wholeNumberIn(const QLineEdit *box);
