/*
 * Creates a window's labels, buttons, boxes and lists in one call each: the control is made on the
 * form, given its object name and placed in layout units through WindowBase::place. Boxes and
 * lists take their caption as their accessible name. setTip falls back to the tooltip for a
 * control still lacking one. makeBoundGrid also creates a record set owned by the form and binds
 * the grid to it. wholeNumberIn reads a box as a 64-bit whole number.
 */
#include "server/ui/controls.h"

#include "platform/core/recordset.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/windowbase.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

template <class Control>
Control *placed(Control *control, QAnyStringView name, int left, int top, int width, int height)
{
    control->setObjectName(name);
    WindowBase::place(control, left, top, width, height);
    return control;
}

} // namespace

QLabel *makeLabel(QWidget *form, QAnyStringView name, const QString &text, int left, int top, int width, int height)
{
    return placed(new QLabel(text, form), name, left, top, width, height);
}

QPushButton *makeButton(QWidget *form, QAnyStringView name, const QString &caption, int left, int top, int width,
                        int height)
{
    return placed(new QPushButton(caption, form), name, left, top, width, height);
}

QPushButton *makePictureButton(QWidget *form, QAnyStringView name, QStyle::StandardPixmap picture, const QString &tip,
                               int left, int top, int width, int height)
{
    // The empty caption holds no letter, so setTip below also makes the tip its accessible name.
    QPushButton *b = makeButton(form, name, QString(), left, top, width, height);
    b->setIcon(QApplication::style()->standardIcon(picture));
    setTip(b, tip);
    return b;
}

QLineEdit *makeBox(QWidget *form, QAnyStringView name, const QString &caption, int left, int top, int width,
                   int height)
{
    auto *box = placed(new QLineEdit(form), name, left, top, width, height);
    // An empty caption leaves the accessible name empty, so a later setTip can fill it from the
    // tip.
    box->setAccessibleName(caption);
    return box;
}

FlexGrid *makeGrid(QWidget *form, QAnyStringView name, const QString &caption, int left, int top, int width,
                   int height)
{
    auto *grid = placed(new FlexGrid(form), name, left, top, width, height);
    grid->setAccessibleName(caption);
    return grid;
}

FlexGrid *makeBoundGrid(QWidget *form, const QSqlDatabase &db, RecordSet *&records, const SqlSource &source,
                        QAnyStringView name, const QString &caption, int left, int top, int width, int height)
{
    FlexGrid *grid = makeGrid(form, name, caption, left, top, width, height);
    // The form owns the new set; the caller's pointer is filled through the reference.
    records = new RecordSet(db, form);
    records->setRecordSource(source);
    grid->bind(records);
    return grid;
}

void setTip(QWidget *control, const QString &tip)
{
    control->setToolTip(tip);
    // A caption in words names a button well enough; a sign ("=", "<>") does not.
    const auto *button = qobject_cast<const QPushButton *>(control);
    // True only for a push button whose text has at least one letter; "=" or "<>" has none.
    const bool captionInWords = button && std::any_of(button->text().cbegin(), button->text().cend(),
                                                      [](QChar c) { return c.isLetter(); });
    // An existing accessible name is never overwritten.
    if (control->accessibleName().isEmpty() && !captionInWords)
        control->setAccessibleName(tip);
}

std::optional<qint64> wholeNumberIn(const QLineEdit *box)
{
    bool ok = false;
    // " 42 " gives 42, while "3a", an empty box or a number beyond the qint64 range leaves ok
    // false.
    const qint64 n = box->text().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}
