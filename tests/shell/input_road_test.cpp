// A new order typed in as a user types it: mouse clicks and keys into the
// real controls of a started project, the save button clicked, the row
// read back from the database. Also where forms open, how their controls
// follow a resize, and where the "required" hint goes.
#include "ShellFixture.h"

#include "controls/TdbButton.h"
#include "controls/TdbComboBox.h"
#include "controls/TdbDateTimePicker.h"
#include "controls/TdbEdit.h"
#include "controls/TdbPageControl.h"
#include "controls/TdbPanel.h"
#include "controls/grid/TdbStringGridEx.h"
#include "controls/TdbTabSheet.h"
#include "platform/ui/BalloonHint.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "controls/FormComponents.h"
#include "platform/sql/Connection.h"
#include "platform/sql/ResultSet.h"
#include "shell/TfrmMainKestro.h"
#include "shell/actions/Actions.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace kestro;
using namespace kestro::test;

namespace {

// orders.id_customers refers to the customers dictionary; the tests below show that an order needs
// a customer and a ticked date before it saves.
const char* kTables = R"([customers]
-name=TEXT
isdictionary=1

[orders]
+id_customers=customers
-order_date=DATE
_quantity=INTEGER
_amount=CURRENCY
@3amount=2
_note=TEXT
)";

// The anchoring tests show what the dbAnchors values do: "2222" grows both ways, "2220" stretches
// across, "0022" keeps the bottom-right corner. btnSave checks only the controls in its
// dbListControls.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Orders" Width="600" Height="400" Position="poScreenCenter" Sizeable="True">
    <TdbButton Name="btnNew" Caption="New" dbActionType="adbNewRecord" dbFormName="frmOrder" Left="10" Top="10" Width="80" Height="25"/>
    <TdbEdit Name="edtFind" dbTable="orders" dbField="note" Left="100" Top="10" Width="200" Height="23" dbAnchors="2220"/>
    <TdbStringGrid Name="gridOrders" dbGeneralTable="orders" dbListFields="orders.note,orders.amount" dbListFieldsNames="Note,Amount" Left="10" Top="40" Width="580" Height="310" dbAnchors="2222"/>
    <TdbButton Name="btnDelete" Caption="Delete" dbActionType="adbDelete" dbResultControl="gridOrders" Left="510" Top="360" Width="80" Height="27" dbAnchors="0022"/>
  </frmMain>
  <frmOrder Caption="Order" Width="420" Height="300" Position="poMainFormCenter">
    <TdbComboBox Name="cmbCustomer" dbForeignKey="orders.id_customers" dbField="name" Left="110" Top="10" Width="290" Height="23" TabOrder="0" TabStop="True"/>
    <TdbDateTimePicker Name="dtpDate" dbTable="orders" dbField="order_date" Left="110" Top="40" Width="140" Height="23" TabOrder="1" TabStop="True"/>
    <TdbEdit Name="edtQty" dbTable="orders" dbField="quantity" NumbersOnly="True" Left="110" Top="70" Width="100" Height="23" TabOrder="2" TabStop="True"/>
    <TdbEdit Name="edtAmount" dbTable="orders" dbField="amount" dbCurrency="True" dbAccuracy="2" Left="110" Top="100" Width="100" Height="23" TabOrder="3" TabStop="True"/>
    <TdbEdit Name="edtNote" dbTable="orders" dbField="note" Left="110" Top="130" Width="290" Height="23" TabOrder="4" TabStop="True"/>
    <TdbButton Name="btnSave" Caption="Save" dbActionType="adbSaveRecord" dbGeneralTable="orders" dbCheckNotNull="True" dbListControls="cmbCustomer,dtpDate,edtQty,edtAmount,edtNote" Left="300" Top="254" Width="100" Height="27"/>
  </frmOrder>
  <frmLayout Caption="Layout" Width="400" Height="300" Position="poDesigned" Sizeable="True">
    <TdbPanel Name="pnl" Left="10" Top="10" Width="380" Height="120" dbAnchors="2220">
      <TdbButton Name="btnPanel" Caption="Right" Left="290" Top="80" Width="80" Height="27" dbAnchors="0022"/>
    </TdbPanel>
    <TdbGroupBox Name="grp" Caption="Group" Left="10" Top="140" Width="180" Height="150" dbAnchors="2202">
      <TdbEdit Name="edtGroup" Left="10" Top="20" Width="160" Height="23" dbAnchors="2220"/>
    </TdbGroupBox>
    <TdbPageControl Name="pages" Left="200" Top="140" Width="190" Height="150" dbAnchors="2222">
      <TdbTabSheet Name="sheet1" Caption="One">
        <TdbEdit Name="edtSheet" Left="10" Top="10" Width="150" Height="23" dbAnchors="2220"/>
      </TdbTabSheet>
      <TdbTabSheet Name="sheet2" Caption="Two">
        <TdbButton Name="btnSheet" Caption="Corner" Left="90" Top="70" Width="80" Height="27" dbAnchors="0022"/>
      </TdbTabSheet>
    </TdbPageControl>
  </frmLayout>
</main>
)";

// Each test starts the project anew from kTables and kForms, shows the main window, adds the
// customer Ann and finds the order form.
class InputRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        p.write("tables.ini", kTables);
        p.write("forms.xml", kForms);
        installActions();
        Startup& s = p.start();
        ASSERT_EQ(s.end(), InitEnd::Completed);
        main = s.mainWindow();
        main->show();
        // Ann is added after startup, and FillDictionaries then runs, so a single Down key in the
        // lookup reaches her.
        currentConnection()->execute("INSERT INTO customers (name) VALUES ('Ann')");
        FillDictionaries(QString(), -1);
        order = qobject_cast<TAForm*>(FindFormByName("frmOrder"));
        ASSERT_NE(order, nullptr);
    }
    void TearDown() override
    {
        // order stays null if SetUp failed before finding the form.
        if (order)
            order->hide();
    }

    template <class T> T* on(QWidget* form, const char* name) { return form->findChild<T*>(name); }

    // Clicks the new-record button; `onForm` runs once the order form is
    // shown and active, as the user meets it.
    void newOrder(const std::function<void()>& onForm)
    {
        bool ran = false;
        QObject guard;
        // The zero-delay timer fires only inside an event loop that the click runs while the form
        // is open, so ran is true only if opening it ran one. guard cancels the timer if it never
        // fired, so it cannot later use this frame's references.
        QTimer::singleShot(0, &guard, [&] {
            ran = true;
            QApplication::setActiveWindow(order);
            onForm();
            // Closes the form if the callback left it open, so click() can return.
            if (order->isVisible())
                order->close();
        });
        on<TdbButton>(main, "btnNew")->click();
        EXPECT_TRUE(ran);
    }

    // Gives the first row of a query as strings, or an empty list when there is no row.
    QStringList row(const QString& sql) { return kestro::test::firstRow(currentConnection(), sql); }

    // A click at the end of an edit's text, where a user puts the caret.
    static void clickAtEnd(QLineEdit* e)
    {
        // Four pixels in from the right edge, at middle height.
        QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(e->width() - 4, e->height() / 2));
    }
    static void clickAtStart(QLineEdit* e)
    {
        QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(3, e->height() / 2));
    }
    // Selects the customer with the keyboard, the list never opened.
    void chooseCustomer()
    {
        auto* combo = on<TdbComboBox>(order, "cmbCustomer");
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);
        // ASSERT inside a helper only leaves the helper; the test body carries on.
        ASSERT_EQ(combo->currentText(), "Ann");
    }
    // Ticks the date picker and types a day into its first part.
    void typeDate(const QString& day)
    {
        auto* picker = on<TdbDateTimePicker>(order, "dtpDate");
        QLineEdit* text = picker->findChild<QLineEdit*>();
        // Putting the caret at 1 and clicking on its rectangle lands the click in the first
        // section, the day.
        text->setCursorPosition(1);
        QTest::mouseClick(text, Qt::LeftButton, {}, text->inputMethodQuery(Qt::ImCursorRectangle).toRect().center());
        QTest::keyClicks(picker, day); // keys reach the focused picker
    }
    void clickSave() { QTest::mouseClick(on<TdbButton>(order, "btnSave"), Qt::LeftButton); }

    ProjectFolder p;
    // main and order point to widgets the project owns.
    TfrmMainKestro* main = nullptr;
    TAForm* order = nullptr;
};

TEST_F(InputRoad, TypedAmountsAreShownAndSavedAsTyped)
{
    struct Case {
        const char* name;
        std::function<void(QLineEdit*)> place; // where the user puts the caret
        const char* typed;
        const char* shown; // after leaving the field
        const char* saved;
    };
    // Wherever the caret is, the shown zero never joins the typed digits: "7" typed at the start
    // reads 7.00, not 70.00. The saved value drops trailing zeros, so 49.90 is stored as 49.9.
    const Case cases[] = {
        {"click at the end of the zero", clickAtEnd, "49.90", "49.90", "49.9"},
        {"click at the start of the zero", clickAtStart, "7", "7.00", "7"},
        {"select all", [](QLineEdit* e) { clickAtEnd(e); QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier); },
         "-12.5", "-12.50", "-12.5"},
        {"minus first on the zero", clickAtEnd, "-3", "-3.00", "-3"},
        {"the zero kept", clickAtEnd, "", "0.00", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears earlier rows so row() reads only this case's order.
        currentConnection()->execute("DELETE FROM orders");
        newOrder([&] {
            auto* amount = on<TdbEdit>(order, "edtAmount");
            EXPECT_EQ(amount->text(), "0.00");
            chooseCustomer();
            typeDate("13");
            c.place(amount);
            QTest::keyClicks(amount, QString::fromLatin1(c.typed));
            // Leaving the field with Tab is what formats the text to two decimals.
            QTest::keyClick(amount, Qt::Key_Tab);
            EXPECT_EQ(amount->text(), QString::fromLatin1(c.shown));
            clickSave();
            // A successful save closes the form; a refused one leaves it open.
            EXPECT_FALSE(order->isVisible());
        });
        EXPECT_EQ(row("SELECT amount FROM orders"), QStringList{QString::fromLatin1(c.saved)});
    }
}

TEST_F(InputRoad, TypedDateIsSavedAndAnUntickedDateIsRequired)
{
    newOrder([&] {
        auto* picker = on<TdbDateTimePicker>(order, "dtpDate");
        // A new record's date shows today but is not yet a value.
        EXPECT_TRUE(picker->ShowCheckbox());
        EXPECT_FALSE(picker->Checked());
        chooseCustomer();
        // Saving with the date box unticked must fail and show the required hint.
        clickSave();
        EXPECT_TRUE(order->isVisible());
        ASSERT_NE(shownBalloon(), nullptr);
        EXPECT_EQ(qobject_cast<QLabel*>(shownBalloon())->text(), Lang.This_Field_is_required);
        // Clicking the day selects it, typing sets it and ticks the box.
        typeDate("07");
        EXPECT_TRUE(picker->Checked());
        EXPECT_EQ(picker->date().day(), 7);
        clickSave();
        EXPECT_FALSE(order->isVisible());
    });
    const QDate today = QDate::currentDate();
    // Only the first ten characters, the date part, are compared; the year and month come from
    // today, because only the day was typed.
    EXPECT_EQ(row("SELECT order_date FROM orders").value(0).left(10),
              QDate(today.year(), today.month(), 7).toString("yyyy-MM-dd"));
}

TEST_F(InputRoad, IntegerOutOfRangeIsRefusedNeverWrapped)
{
    struct Case { const char* typed; const char* saved; };
    const Case cases[] = {
        {"12345678901234567890", nullptr},
        {"9223372036854775808", nullptr},
        {"9223372036854775807", "9223372036854775807"},
        {"-42", "-42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        currentConnection()->execute("DELETE FROM orders");
        // Removing the log keeps an earlier case's message boxes out of p.boxes().
        QFile::remove(p.log);
        newOrder([&] {
            chooseCustomer();
            typeDate("13");
            auto* qty = on<TdbEdit>(order, "edtQty");
            clickAtEnd(qty);
            QTest::keyClicks(qty, QString::fromLatin1(c.typed));
            clickSave();
            // The form stays open exactly when the value is refused.
            EXPECT_EQ(order->isVisible(), c.saved == nullptr);
        });
        if (c.saved) {
            EXPECT_EQ(row("SELECT quantity FROM orders"), QStringList{QString::fromLatin1(c.saved)});
            EXPECT_TRUE(p.boxes().isEmpty());
        } else {
            EXPECT_TRUE(row("SELECT quantity FROM orders").isEmpty());
            ASSERT_EQ(p.boxes().size(), 1);
            EXPECT_TRUE(p.boxes().at(0).text.startsWith(Lang.Not_a_number));
        }
    }
}

// The empty first item is no selection: keys step from it to the records
// and back, and the record chosen is the one saved.
TEST_F(InputRoad, LookupKeysChooseWithoutOpeningTheList)
{
    currentConnection()->execute("INSERT INTO customers (name) VALUES ('Bob')");
    FillDictionaries(QString(), -1);
    newOrder([&] {
        auto* combo = on<TdbComboBox>(order, "cmbCustomer");
        combo->setFocus();
        struct Step { Qt::Key key; const char* text; int id; };
        // Down from the empty item gives Ann (id 1), Up from Ann returns to the empty item (id
        // -1), End goes to the last record, Home to the empty item and PageDown to the first
        // record.
        const Step steps[] = {
            {Qt::Key_Down, "Ann", 1}, {Qt::Key_Down, "Bob", 2}, {Qt::Key_Up, "Ann", 1},
            {Qt::Key_Up, "", -1}, {Qt::Key_End, "Bob", 2}, {Qt::Key_Home, "", -1}, {Qt::Key_PageDown, "Ann", 1},
        };
        for (const Step& s : steps) {
            QTest::keyClick(combo, s.key);
            EXPECT_EQ(combo->currentText(), QString::fromLatin1(s.text));
            EXPECT_EQ(combo->dbItemID(), s.id);
        }
        EXPECT_FALSE(combo->view()->isVisible());
        // One more Down selects Bob, so the saved id must be 2.
        QTest::keyClick(combo, Qt::Key_Down);
        typeDate("13");
        clickSave();
    });
    EXPECT_EQ(row("SELECT id_customers FROM orders"), QStringList{"2"});
}

// Started over the data, the order form's lookup reads its list when the
// form first shows; the record picked in the open list with the mouse is
// the one saved.
TEST_F(InputRoad, LookupPickedWithTheMouseOnFirstShowIsSaved)
{
    currentConnection()->execute("INSERT INTO customers (name) VALUES ('Bob')");
    // The project starts again after Bob is inserted, with no FillDictionaries call, so the list
    // must be read when the form first shows.
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed);
    main = s.mainWindow();
    main->show();
    order = qobject_cast<TAForm*>(FindFormByName("frmOrder"));
    ASSERT_NE(order, nullptr);
    newOrder([&] {
        auto* combo = on<TdbComboBox>(order, "cmbCustomer");
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(list->isVisible());
        // Three rows: the empty item, Ann and Bob; row 2 is Bob.
        ASSERT_EQ(list->model()->rowCount(), 3);
        const QModelIndex bob = list->model()->index(2, 0);
        EXPECT_EQ(bob.data().toString(), "Bob");
        const QPoint at = list->visualRect(bob).center();
        QTest::mouseMove(list->viewport(), at);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        // Clicking the row closes the list and sets the choice.
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(combo->currentText(), "Bob");
        typeDate("13");
        clickSave();
        EXPECT_FALSE(order->isVisible());
    });
    EXPECT_EQ(row("SELECT id_customers FROM orders"), QStringList{"2"});
}

TEST_F(InputRoad, RequiredHintLeavesTheControlAndTheNextFieldFree)
{
    newOrder([&] {
        auto* combo = on<TdbComboBox>(order, "cmbCustomer");
        clickSave();
        QWidget* hint = shownBalloon();
        ASSERT_NE(hint, nullptr);
        const QRect at = hint->frameGeometry();
        // The hint may cover neither the control it is about nor the date picker after it.
        for (QWidget* w : {static_cast<QWidget*>(combo), static_cast<QWidget*>(on<TdbDateTimePicker>(order, "dtpDate"))})
            EXPECT_FALSE(at.intersects(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()))) << w->objectName().toStdString();
        // Next to the control it belongs to.
        const QRect control(combo->mapToGlobal(QPoint(0, 0)), combo->size());
        // Widening the hint by 8 pixels each way must reach the combo, so the hint sits within 8
        // pixels of it.
        EXPECT_TRUE(at.adjusted(-8, -8, 8, 8).intersects(control));
    });
}

TEST_F(InputRoad, CentredFormsOpenInTheMiddle)
{
    const QRect screen = main->screen()->availableGeometry();
    // Within the window frame, which is known only once the window shows.
    EXPECT_LE((main->frameGeometry().center() - screen.center()).manhattanLength(), 8);
    // The main window moves to the corner, so a centred order form shows it centres on the main
    // window and not on the screen.
    main->move(screen.topLeft());
    newOrder([&] {
        EXPECT_LE((order->frameGeometry().center() - main->frameGeometry().center()).manhattanLength(), 8);
    });
}

TEST_F(InputRoad, AnchoredControlsFollowTheMainWindow)
{
    auto* grid = on<TdbStringGridEx>(main, "gridOrders");
    auto* del = on<TdbButton>(main, "btnDelete");
    auto* find = on<TdbEdit>(main, "edtFind");
    const QRect grid0 = grid->geometry(), del0 = del->geometry(), find0 = find->geometry();
    const QSize size0 = main->size();
    for (QSize delta : {QSize(200, 120), QSize(-100, -60), QSize(0, 0)}) {
        SCOPED_TRACE(delta.width());
        // Each size is taken from the original, so a smaller window and a return to the original
        // size are also checked: grid grows both ways, btnDelete moves, edtFind only widens.
        main->resize(size0 + delta);
        EXPECT_EQ(grid->geometry(), grid0.adjusted(0, 0, delta.width(), delta.height()));
        EXPECT_EQ(del->geometry(), del0.translated(delta.width(), delta.height()));
        EXPECT_EQ(find->geometry(), find0.adjusted(0, 0, delta.width(), 0));
    }
    // Maximised, the grid fills the window and the button stays in its corner.
    main->showMaximized();
    // Gives the window manager time to apply the maximized size.
    QTest::qWait(50);
    // Gaps are compared instead of positions: the grid's right margin and the button's bottom
    // margin stay as at the start.
    EXPECT_EQ(main->width() - grid->geometry().right(), size0.width() - grid0.right());
    EXPECT_EQ(main->height() - del->geometry().bottom(), size0.height() - del0.bottom());
}

TEST_F(InputRoad, AnchoredControlsFollowPanelsGroupBoxesAndTabSheets)
{
    auto* form = qobject_cast<TAForm*>(FindFormByName("frmLayout"));
    ASSERT_NE(form, nullptr);
    form->show();
    auto* pages = on<TdbPageControl>(form, "pages");
    QWidget* watched[] = {on<TdbPanel>(form, "pnl"), on<TdbButton>(form, "btnPanel"), on<QGroupBox>(form, "grp"),
                          on<TdbEdit>(form, "edtGroup"), pages, on<TdbEdit>(form, "edtSheet"),
                          on<TdbButton>(form, "btnSheet")};
    QList<QRect> before;
    for (QWidget* w : watched)
        before << w->geometry();
    const int dx = 120, dy = 80;
    form->resize(form->size() + QSize(dx, dy));
    pages->setCurrentIndex(1); // the second sheet gets its size when shown
    const QList<QRect> expected = {
        before[0].adjusted(0, 0, dx, 0),   // panel: stretches across
        before[1].translated(dx, 0),       // its right-bottom button moves with the panel's width
        before[2].adjusted(0, 0, 0, dy),   // group box: grows down
        before[3],                         // its edit: the box kept its width
        before[4].adjusted(0, 0, dx, dy),  // page control: both ways
        before[5].adjusted(0, 0, dx, 0),   // the first sheet's edit stretches
        before[6].translated(dx, dy),      // the second sheet's button keeps its corner
    };
    for (int i = 0; i < int(std::size(watched)); ++i)
        EXPECT_EQ(watched[i]->geometry(), expected[i]) << watched[i]->objectName().toStdString();

    // A script that anchors a control later: it follows from where it is then.
    auto* edit = on<TdbEdit>(form, "edtGroup");
    const QRect placed = edit->geometry();
    // Anchored right and bottom after layout, the edit keeps its current place; the group box
    // grows 30 pixels down and keeps its width, so the edit moves down 30 and not sideways.
    edit->setAnchors(ctl::TAnchors(ctl::akRight | ctl::akBottom));
    form->resize(form->size() + QSize(0, 30));
    EXPECT_EQ(edit->geometry(), placed.translated(0, 30));
    // Hides the form so it stays out of later tests.
    form->hide();
}

} // namespace
