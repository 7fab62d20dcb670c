/*
 * Tests the GUI layer: FlexGrid as a grid whose row 0 is the header, alone and bound to a
 * RecordSet; WindowBase forms, with their activation count, closing veto, single instance and
 * accessibility roles; HintLine writing control hints into a label as the pointer moves; and the
 * message service, scripted or with real boxes. Forms are shown, clicked and passed over with
 * events sent straight to their widgets, so each test drives the widgets itself and checks what
 * they then report.
 */
#include "platform/core/database.h"
#include "platform/core/recordset.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/hintline.h"
#include "platform/gui/messageservice.h"
#include "platform/gui/windowbase.h"
#include "tests/support/scratchfolder.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A form that counts its activations and can be told to refuse closing, for the WindowBase tests.
class CountingForm : public WindowBase
{
public:
    int activations = 0;
    bool refuseClose = false;

protected:
    // Called by WindowBase each time this form becomes the active form; the tests compare the
    // count.
    void onActivated() override { ++activations; }
    // Asked before the form closes; false keeps it open.
    bool mayClose() override { return !refuseClose; }
};

// Sends a move with no buttons held straight to the widget, the point in its own coordinates and
// the global point derived from it, so HintLine sees the pointer over that widget.
void moveOver(QWidget *w, QPoint at = QPoint(2, 2))
{
    QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(FlexGrid, RowZeroIsTheHeaderRow)
{
    FlexGrid g;
    g.setCols(2);
    g.setRows(3);
    EXPECT_EQ(g.rows(), 3);
    // Row 0 takes header text like any other row; a row past the end reads back as an empty
    // string.
    g.setTextMatrix(0, 1, QStringLiteral("Имя"));
    g.setTextMatrix(2, 1, QStringLiteral("Петров"));
    EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("Имя"));
    EXPECT_EQ(g.textMatrix(2, 1), QStringLiteral("Петров"));
    EXPECT_EQ(g.textMatrix(5, 1), QString());
    // A width of 0 hides the column; a width other than 0 reads back as set.
    g.setColWidth(0, 0);
    EXPECT_TRUE(g.isColumnHidden(0));
    g.setColWidth(1, 1500);
    EXPECT_EQ(g.colWidth(1), 1500);
}

TEST(FlexGrid, ABoundGridShowsItsRecordsAndKeepsItsLayoutAfterARefresh)
{
    ScratchFolder folder;
    QString error;
    auto db = Db::open(folder.path(QStringLiteral("bdtester.mdb")), QStringLiteral("grid"), &error);
    ASSERT_TRUE(db);
    {
        RecordSet rs(*db);
        rs.setRecordSource(SqlSource::table(QStringLiteral("tipyocenok")));
        FlexGrid g;
        g.bind(&rs);
        // The layout names the header cells and sets each column's width and alignment, the id
        // column hidden by its width of 0.
        g.setColumnLayout({{QStringLiteral("id"), 0, FlexGrid::LeftCenter},
                           {QStringLiteral("Тип оценки"), 2000, FlexGrid::CenterTop}});
        ASSERT_TRUE(rs.refresh());
        // Five rows: the header row and the table's four records.
        EXPECT_EQ(g.rows(), 5);
        EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("Тип оценки"));
        EXPECT_EQ(g.textMatrix(2, 1), QStringLiteral("Экзамен"));
        EXPECT_TRUE(g.isColumnHidden(0));
        EXPECT_EQ(g.colAlignment(1), FlexGrid::CenterTop);

        // Nothing is selected after a refresh; a click selects a whole row.
        EXPECT_EQ(g.colSel(), 0);
        g.show();
        QSignalSpy clicks(&g, &FlexGrid::click);
        // The model's rows start after the header, so model row 2 is grid row 3, the row the click
        // selects.
        const QRect cell = g.visualRect(g.model()->index(2, 1));
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(clicks.count(), 1);
        EXPECT_EQ(g.row(), 3);
        EXPECT_EQ(g.rowSel(), 3);
        EXPECT_EQ(g.colSel(), 1);
        // The clicked cell lies below the header, so its top is past 0.
        EXPECT_GT(g.cellTop(), 0);

        // A second refresh clears the selection again and keeps the header text the layout gave.
        ASSERT_TRUE(rs.refresh());
        EXPECT_EQ(g.colSel(), 0);
        EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("Тип оценки"));
    }
    // The record set and grid are gone at the closing brace; the handle is dropped next, before
    // the connection is closed.
    db = std::nullopt;
    Db::close(QStringLiteral("grid"));
}

TEST(FlexGrid, StoredDatesAreShownDayFirst)
{
    // Only a full yyyy-mm-dd text turns into dd.mm.yyyy; '2026-1-13', with a one-digit month,
    // stays as it is, a null value gives empty text and a number its digits.
    EXPECT_EQ(FlexGrid::displayText(QStringLiteral("2026-12-13")), QStringLiteral("13.12.2026"));
    EXPECT_EQ(FlexGrid::displayText(QStringLiteral("2026-1-13")), QStringLiteral("2026-1-13"));
    EXPECT_EQ(FlexGrid::displayText(QVariant()), QString());
    EXPECT_EQ(FlexGrid::displayText(85), QStringLiteral("85"));
}

TEST(WindowBase, ActivationRunsWhenAnotherFormGivesWayNotWhenAnyOtherWindowDoes)
{
    CountingForm owner;
    owner.showModeless();
    // Showing the owner counts as its first activation.
    EXPECT_EQ(owner.activations, 1);

    // A window that is not one of the forms (a message box) coming and going
    // does not count as an activation.
    {
        // A bare QWidget is not a WindowBase, so its coming, activating and going must add
        // nothing.
        QWidget box;
        box.show();
        box.activateWindow();
        QApplication::processEvents();
    }
    // Coming back from the plain box adds no activation: only another form giving way counts.
    owner.activate();
    EXPECT_EQ(owner.activations, 1);

    // Deleted on close, the child needs no other owner; showModal returns while the child stays
    // open, as the lines after it show.
    auto *child = new CountingForm;
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->showModal();
    EXPECT_EQ(child->activations, 1);
    EXPECT_EQ(WindowBase::activeWindow(), child);
    // Closing the child gives activation back to the owner, its second.
    child->close();
    EXPECT_EQ(owner.activations, 2);
    EXPECT_EQ(WindowBase::activeWindow(), &owner);
}

TEST(WindowBase, MayCloseCanKeepAWindowOpen)
{
    CountingForm f;
    f.refuseClose = true;
    f.showModeless();
    // close reports false while mayClose refuses, and the form stays visible; once allowed, the
    // same call closes it.
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    f.refuseClose = false;
    EXPECT_TRUE(f.close());
}

TEST(WindowBase, SingleWindowMakesOneWindowAndAFreshOneAfterClosing)
{
    SingleWindow<CountingForm> instance;
    // get makes the form on its first call and returns the same one after.
    CountingForm *a = instance.get();
    EXPECT_EQ(instance.get(), a);
    a->showModeless();
    a->close();
    // Running the deferred deletes destroys the closed form; existing then reports none and get
    // makes a fresh one.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(instance.existing(), nullptr);
    EXPECT_NE(instance.get(), nullptr);
    // existing now returns the fresh form, which the test frees itself.
    delete instance.existing();
}

// Screen readers (AT-SPI) hear a form as a frame named by its caption, a
// modal one as a dialog, and its controls as what they are.
TEST(WindowBase, AnnouncesItselfToAccessibilityAsAWindowNamedByItsCaption)
{
    // As when a screen reader listens: every change is announced as well.
    QAccessible::setActive(true);
    CountingForm form;
    form.setWindowTitle(QStringLiteral("Экзамены"));
    auto *button = new QPushButton(QStringLiteral("Выход"), &form);
    form.showModeless();

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&form);
    ASSERT_NE(iface, nullptr);
    // Shown modeless, the form is a Window to accessibility, named by its title, and the name
    // follows a title change.
    EXPECT_EQ(iface->role(), QAccessible::Window);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Экзамены"));
    form.setWindowTitle(QStringLiteral("Сессии"));
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Сессии"));

    QAccessibleInterface *control = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->role(), QAccessible::Button);
    // The button's accessible parent is the form's own interface.
    EXPECT_EQ(control->parent(), iface);

    CountingForm dialog;
    dialog.setWindowTitle(QStringLiteral("Смена пароля"));
    dialog.showModal();
    QAccessibleInterface *modal = QAccessible::queryAccessibleInterface(&dialog);
    ASSERT_NE(modal, nullptr);
    // Shown modal, a form of the same class is a Dialog instead.
    EXPECT_EQ(modal->role(), QAccessible::Dialog);
    EXPECT_EQ(modal->text(QAccessible::Name), QStringLiteral("Смена пароля"));
    dialog.close();
    // Accessibility is switched off again so the tests after this one run as without a screen
    // reader.
    QAccessible::setActive(false);
}

namespace {

// A window with its hint line at the bottom and a button A at the top left.
struct HintForm
{
    // Fixed geometry lets the tests point at known places: the label sovet across the bottom at y
    // 150 to 180, button a at the top left, and the bare window elsewhere, as at (350, 100).
    HintForm()
    {
        form.resize(400, 200);
        sovet = new QLabel(&form);
        sovet->setGeometry(0, 150, 400, 30);
        a = new QPushButton(QStringLiteral("A"), &form);
        a->setGeometry(0, 0, 100, 30);
    }
    QWidget form;
    QLabel *sovet;
    QPushButton *a;
};

} // namespace

TEST(HintLine, EveryMoveShowsTheControlsTextAndTheBareWindowItsOwn)
{
    bool on = true;
    HintForm f;
    QWidget &form = f.form;
    QLabel *sovet = f.sovet;
    QPushButton *a = f.a;
    auto *box = new QLabel(QStringLiteral("label"), &form);
    box->setGeometry(200, 0, 100, 30);
    // The line writes into sovet, watches form, changes on every move while the callback returns
    // true, and shows 'окно' over the bare window.
    HintLine hints(sovet, &form, HintLine::EveryMove, [&] { return on; }, QStringLiteral("окно"));
    hints.addControl(a, QStringLiteral("кнопка A"));

    moveOver(a);
    EXPECT_EQ(sovet->text(), QStringLiteral("кнопка A"));
    moveOver(box); // no hint of its own: the line keeps its text
    EXPECT_EQ(sovet->text(), QStringLiteral("кнопка A"));
    moveOver(&form, QPoint(350, 100));
    EXPECT_EQ(sovet->text(), QStringLiteral("окно"));
    // With the callback returning false, moving over a leaves the line as it was.
    on = false;
    moveOver(a);
    EXPECT_EQ(sovet->text(), QStringLiteral("окно"));
}

TEST(HintLine, OncePerCrossingKeepsTheFirstHintUntilTheBareWindowIsCrossed)
{
    HintForm f;
    QWidget &form = f.form;
    QLabel *sovet = f.sovet;
    QPushButton *a = f.a;
    auto *b = new QPushButton(QStringLiteral("B"), &form);
    b->setGeometry(100, 0, 100, 30);
    // Once per crossing, and with no text of its own for the bare window.
    HintLine hints(sovet, &form, HintLine::OncePerCrossing, [] { return true; });
    hints.addControl(a, QStringLiteral("A hint"));
    hints.addControl(b, QStringLiteral("B hint"));

    moveOver(a);
    moveOver(b);
    // Moving from a straight to b keeps a's hint: one hint until the bare window is crossed.
    EXPECT_EQ(sovet->text(), QStringLiteral("A hint"));
    EXPECT_TRUE(hints.hintShown());
    // Crossing the bare window clears the line and the shown flag, so b's hint can show next.
    moveOver(&form, QPoint(350, 100));
    EXPECT_FALSE(hints.hintShown());
    EXPECT_EQ(sovet->text(), QString());
    moveOver(b);
    EXPECT_EQ(sovet->text(), QStringLiteral("B hint"));
}

TEST(MessageService, ScriptedBoxesAreRecordedAndAnswered)
{
    // While this object lives msgBox goes to it: each box is recorded, answer(Msg::No) is taken by
    // the first box, and the boxes after it get Ok and Yes.
    ScriptedMessages boxes;
    boxes.answer(Msg::No);
    EXPECT_EQ(msgBox(QStringLiteral("Удалить?"), Msg::YesNo, QStringLiteral("Удаление")), Msg::No);
    EXPECT_EQ(msgBox(QStringLiteral("Готово"), Msg::OkOnly, QStringLiteral("Ключи")), Msg::Ok);
    EXPECT_EQ(msgBox(QStringLiteral("Выйти?"), Msg::YesNo | Msg::Question, QStringLiteral("Выход")), Msg::Yes);
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Удаление"));
    // style keeps the icon flag together with the buttons.
    EXPECT_EQ(boxes.last().style, Msg::YesNo | Msg::Question);
}

TEST(MessageService, ARealNoticeWaitsForNobodyAndStaysOneBox)
{
    // No scripted service: the program's own boxes.
    const auto notices = [] {
        // Lists the message boxes among the top-level widgets that are visible now.
        QList<QMessageBox *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                out << box;
        return out;
    };
    int closed = 0;
    // Two notices under the same key k make one box, showing the second's text; only one of the
    // two close callbacks runs.
    messages().notice(QStringLiteral("k"), QStringLiteral("первый"), Msg::Exclamation, QStringLiteral("Заголовок"),
                      [&] { ++closed; });
    messages().notice(QStringLiteral("k"), QStringLiteral("второй"), Msg::Exclamation, QStringLiteral("Заголовок"),
                      [&] { ++closed; });
    ASSERT_EQ(notices().size(), 1);
    QMessageBox *box = notices().first();
    // The notice is modeless, so notice returns at once; its accessible name is its title, and
    // Exclamation shows as the warning icon.
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->text(), QStringLiteral("второй"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Заголовок"));
    EXPECT_EQ(box->accessibleName(), QStringLiteral("Заголовок"));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    EXPECT_EQ(closed, 1);
    // The box goes once its close has been processed, so the test waits for that.
    EXPECT_TRUE(QTest::qWaitFor([&] { return notices().isEmpty(); }));

    // Closed, the next one is a box of its own.
    messages().notice(QStringLiteral("k"), QStringLiteral("третий"), Msg::Information, QStringLiteral("Заголовок"), {});
    // Once the first box has gone, the same key opens a new box.
    ASSERT_EQ(notices().size(), 1);
    EXPECT_EQ(notices().first()->text(), QStringLiteral("третий"));
    notices().first()->close();
    // The last box is closed and its deferred deletion run, so no box is left for later tests.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
