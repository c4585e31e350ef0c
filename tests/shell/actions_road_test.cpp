// A user's day through the project's own buttons, on SQLite and MariaDB:
// new record, save, search, show and edit, a failed save, SQL action,
// delete. Each step is checked in the database, on the forms and in the
// box log.
#include "ShellFixture.h"

#include "controls/TdbButton.h"
#include "controls/TdbCheckBox.h"
#include "controls/TdbComboBox.h"
#include "controls/TdbDateTimePicker.h"
#include "controls/TdbEdit.h"
#include "controls/TdbEditCount.h"
#include "controls/TdbFileToDatabase.h"
#include "controls/TdbMemo.h"
#include "controls/grid/TdbStringGridEx.h"
#include "database/Globals.h"
#include "database/Settings.h"
#include "controls/FormComponents.h"
#include "mysql/MySqlTestServer.h"
#include "platform/sql/Connection.h"
#include "platform/sql/ResultSet.h"
#include "shell/TfrmMainKestro.h"
#include "shell/ShellGlobals.h"
#include "shell/actions/Actions.h"

#include <QAbstractItemView>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kestro;
using namespace kestro::test;

namespace {

// Drives the project's action buttons end to end, on SQLite or on a fresh MariaDB database chosen
// by the boolean test parameter. Each test starts from the tables and forms below, written into a
// project folder, with two customers inserted before the body runs. Clicks on main-form buttons
// open the order form modally; clickWithForm queues the work for that form so it runs inside the
// modal loop, then closes the form if it is still open. Results are read back through SQL on the
// current connection, from the widgets, and from the boxes the fixture records.
const char* kRoadTables = R"([customers]
-name=TEXT
_city=TEXT
isdictionary=1

[orders]
*record_count=1000
+id_customers=customers
-order_date=DATE
_quantity=INTEGER
_price=REAL
_note=TEXT
_doc=FILE

[order_lines]
+id_orders=orders
_qty=INTEGER
)";

// The main form searches, opens, deletes and runs SQL against gridOrders, and frmOrder edits one
// orders row. btnSql puts the text of edtFind into its statement through {edtFind}, which the SQL
// test feeds with quotes. btnSaveNothing lists edtQtty and memNotte, which name no control on
// frmOrder, so a save through it has no field to write.
const char* kRoadForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Orders" Width="600" Height="400">
    <TdbEdit Name="edtFind" dbTable="orders" dbField="note" dbFilter="=" Left="10" Top="10" Width="100" Height="23"/>
    <TdbButton Name="btnSearch" Caption="Search" dbActionType="adbSearch" dbResultControl="gridOrders" dbGeneralTable="orders" dbListFields="orders.note,orders.quantity" dbListFieldsNames="Note,Qty" dbListControls="edtFind" Left="120" Top="10" Width="80" Height="25"/>
    <TdbButton Name="btnNew" Caption="New" dbActionType="adbNewRecord" dbFormName="frmOrder" Left="210" Top="10" Width="80" Height="25"/>
    <TdbButton Name="btnShow" Caption="Open" dbActionType="adbShowRecord" dbResultControl="gridOrders" dbFormName="frmOrder" Left="300" Top="10" Width="80" Height="25"/>
    <TdbButton Name="btnDelete" Caption="Delete" dbActionType="adbDelete" dbResultControl="gridOrders" Left="390" Top="10" Width="80" Height="25"/>
    <TdbButton Name="btnSql" Caption="More" dbActionType="adbSQL" dbSQL="UPDATE orders SET quantity=quantity+1 WHERE note='{edtFind}'" Left="480" Top="10" Width="80" Height="25"/>
    <TdbStringGrid Name="gridOrders" dbGeneralTable="orders" dbListFields="orders.note,orders.quantity" dbListFieldsNames="Note,Qty" dbAutoExecute="True" Left="10" Top="40" Width="580" Height="300"/>
  </frmMain>
  <frmOrder Caption="Order" Width="420" Height="300">
    <TdbEditCount Name="edtNo" dbTable="orders" dbBeginValue="1000" ReadOnly="True" Left="110" Top="10" Width="100" Height="23"/>
    <TdbComboBox Name="cmbCustomer" dbForeignKey="orders.id_customers" dbField="name" Left="110" Top="40" Width="290" Height="23"/>
    <TdbDateTimePicker Name="dtpDate" dbTable="orders" dbField="order_date" ShowCheckbox="True" Left="110" Top="70" Width="140" Height="23"/>
    <TdbEdit Name="edtQty" dbTable="orders" dbField="quantity" Left="110" Top="100" Width="100" Height="23"/>
    <TdbEdit Name="edtPrice" dbTable="orders" dbField="price" Left="110" Top="130" Width="100" Height="23"/>
    <TdbMemo Name="memNote" dbTable="orders" dbField="note" Left="110" Top="160" Width="290" Height="40"/>
    <TdbFileToDatabase Name="fileDoc" dbTable="orders" dbField="doc" dbType="tflStore" Left="110" Top="205" Width="290" Height="23"/>
    <TdbButton Name="btnSave" Caption="Save" dbActionType="adbSaveRecord" dbGeneralTable="orders" dbListControls="edtNo,cmbCustomer,dtpDate,edtQty,edtPrice,memNote,fileDoc" Left="300" Top="254" Width="100" Height="27"/>
    <TdbButton Name="btnSaveNothing" Caption="Save" dbActionType="adbSaveRecord" dbGeneralTable="orders" dbListControls="edtQtty,memNotte" Left="190" Top="254" Width="100" Height="27"/>
  </frmOrder>
</main>
)";

class ActionRoad : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        p.write("tables.ini", kRoadTables);
        p.write("forms.xml", kRoadForms);
        // The explicit length keeps the zero byte and everything after it; the new-record test
        // compares the stored doc against these same 31 bytes.
        p.write("order.txt", QByteArray("order document\0with a zero byte", 31));
        // With true, a fresh MariaDB database is created and settings.ini gets its host, port,
        // user and database name; with false no settings.ini is written here.
        if (GetParam()) {
            db = std::make_unique<FreshMySqlDatabase>();
            const sql::MySqlConnectParams params = db->params();
            p.write("settings.ini", QStringLiteral("[Options]\nDBMS=mysql\n[mysql]\nhost=%1\nport=%2\nusername=%3\n"
                                                   "database=%4\nsavepassword=1\n")
                                        .arg(params.host)
                                        .arg(params.port)
                                        .arg(params.user, db->name())
                                        .toUtf8());
            ProjectDir = p.dir;
            SettingsDir = p.dir;
            ScrambleMySQLPassword(mysqlParams().password, false);
        }
        installActions();
        Startup& s = p.start({"no", "no", "no", "no"});
        // A failed ASSERT ends SetUp early, and gtest then skips the test body.
        ASSERT_EQ(s.end(), InitEnd::Completed);
        main = s.mainWindow();
        main->show();
        // The tests rely on Ann getting id 1 and Bob id 2: fillNewOrder picks 2, and the show test
        // expects 1 in the combo box.
        conn()->execute("INSERT INTO customers (name, city) VALUES ('Ann', 'Oslo')");
        conn()->execute("INSERT INTO customers (name, city) VALUES ('Bob', 'Rome')");
        // Called after the two inserts, so the dictionary data includes both customers.
        FillDictionaries(QString(), -1);
        order = qobject_cast<TAForm*>(FindFormByName("frmOrder"));
        ASSERT_NE(order, nullptr);
    }
    void TearDown() override
    {
        // A failing step can leave the order form shown, so it is hidden before the fixture goes
        // away.
        if (order)
            order->hide();
    }

    sql::Connection* conn() { return currentConnection(); }
    // findChild returns null when no child of that type has that name.
    template <class T> T* on(QWidget* form, const char* name) { return form->findChild<T*>(name); }
    TdbButton* button(QWidget* form, const char* name) { return on<TdbButton>(form, name); }
    TdbStringGridEx* grid() { return on<TdbStringGridEx>(main, "gridOrders"); }

    // Clicks `b`; `onForm` runs once the order form is shown modally.
    void clickWithForm(TdbButton* b, std::function<void()> onForm)
    {
        bool ran = false;
        QObject guard; // a form that never shows leaves no timer behind
        // A zero-delay timer fires only when an event loop runs. Here that loop is the modal loop
        // the click starts, so onForm sees the form already shown.
        QTimer::singleShot(0, &guard, [&] {
            ran = true;
            onForm();
            // A step that leaves the form open closes it here.
            if (order->isVisible())
                order->close();
        });
        b->click();
        // ran stays false when the click opened no modal form, because the pending timer is
        // destroyed together with guard.
        EXPECT_TRUE(ran);
    }

    QStringList row(const QString& sql) { return kestro::test::firstRow(conn(), sql); }
    // The table name is pasted into the SQL unchanged, so it must be a plain table name.
    int count(const QString& table) { return row("SELECT COUNT(*) FROM " + table).value(0).toInt(); }

    void fillNewOrder(const QString& qty, const QString& note)
    {
        on<TdbComboBox>(order, "cmbCustomer")->setdbItemID(2);
        on<TdbEdit>(order, "edtQty")->setText(qty);
        on<TdbEdit>(order, "edtPrice")->setText("2.5");
        on<TdbMemo>(order, "memNote")->setText(note);
        // fileDoc is tflStore, so the file's bytes go into doc and its full path goes into
        // doc_filename.
        on<TdbFileToDatabase>(order, "fileDoc")->setdbFileName(p.dir + "order.txt");
        // A checked picker gives order_date a value. Left unchecked it writes NULL, which the
        // failed-save test relies on.
        on<TdbDateTimePicker>(order, "dtpDate")->setChecked(true);
    }

    ProjectFolder p;
    std::unique_ptr<FreshMySqlDatabase> db;
    TfrmMainKestro* main = nullptr;
    TAForm* order = nullptr;
};

TEST_P(ActionRoad, NewRecordIsSavedAndListed)
{
    clickWithForm(button(main, "btnNew"), [&] {
        EXPECT_EQ(order->dbAction(), "NewRecord");
        fillNewOrder("3", "O'Brien");
        button(order, "btnSave")->click();
        // A save closes the form by default.
        EXPECT_FALSE(order->isVisible());
    });
    EXPECT_EQ(order->Hint(), "orders");
    EXPECT_EQ(order->dbAction(), "SaveRecord");
    // record_count comes from edtNo's dbBeginValue of 1000 for the first row. The apostrophe in
    // the note checks that typed text is quoted on insert.
    EXPECT_EQ(row("SELECT record_count, id_customers, quantity, price, note, doc_filename FROM orders"),
              QStringList({"1000", "2", "3", "2.5", "O'Brien", p.dir + "order.txt"}));
    // The stored bytes include the zero byte and what follows it, so the file was not cut short
    // there.
    EXPECT_EQ(row("SELECT doc FROM orders").value(0).toUtf8(), QByteArray("order document\0with a zero byte", 31));
    // The save button's id went back to -1 for the next new record.
    EXPECT_EQ(button(order, "btnSave")->dbGeneralTableId(), -1);
    EXPECT_EQ(LastInsertTable, "orders");
    // The form keeps the id of the row it inserted, and it matches the global LastInsertId.
    EXPECT_EQ(order->dbIdAfterNewRecord(), LastInsertId);
    // The main window's grid lists the new row.
    EXPECT_EQ(grid()->grid()->RowCount(), 1);
    // The grid's current item is the row just inserted.
    EXPECT_EQ(grid()->dbItemID(), LastInsertId);
    EXPECT_TRUE(p.boxes().isEmpty());

    // The counter is taken at the moment of the second INSERT.
    clickWithForm(button(main, "btnNew"), [&] {
        fillNewOrder("4", "second");
        button(order, "btnSave")->click();
    });
    // 1000 is already taken by the first row, so the second row gets 1001.
    EXPECT_EQ(row("SELECT record_count FROM orders WHERE note='second'").value(0), "1001");
    EXPECT_EQ(grid()->grid()->RowCount(), 2);
}

TEST_P(ActionRoad, SearchShowEditAndFailedSave)
{
    conn()->execute("INSERT INTO orders (record_count, id_customers, order_date, quantity, price, note) "
                    "VALUES (7, 1, '2024-05-06 00:00:00.000', 3, 1.5, 'first')");
    conn()->execute("INSERT INTO orders (record_count, id_customers, order_date, quantity, price, note) "
                    "VALUES (8, 2, '2024-05-07 00:00:00.000', 9, 1.5, 'other')");
    // The id is read back rather than assumed.
    const int id = row("SELECT id FROM orders WHERE note='first'").value(0).toInt();

    on<TdbEdit>(main, "edtFind")->setText("first");
    // edtFind filters orders.note with "=", so the search lists only the 'first' row.
    button(main, "btnSearch")->click();
    ASSERT_EQ(grid()->grid()->RowCount(), 1);
    EXPECT_FALSE(button(main, "btnSearch")->dbGetSqlStatement().isEmpty());

    // The grid's item id selects the record that btnShow opens.
    grid()->setdbItemID(id);
    clickWithForm(button(main, "btnShow"), [&] {
        EXPECT_EQ(order->dbAction(), "ShowRecord");
        EXPECT_EQ(on<TdbEdit>(order, "edtQty")->text(), "3");
        EXPECT_EQ(on<TdbMemo>(order, "memNote")->Text(), "first");
        EXPECT_EQ(on<TdbComboBox>(order, "cmbCustomer")->dbItemID(), 1);
        // edtNo shows the stored record_count of 7, not a new counter value.
        EXPECT_EQ(on<TdbEditCount>(order, "edtNo")->text(), "7");
        EXPECT_TRUE(on<TdbDateTimePicker>(order, "dtpDate")->Checked());
        // The save button carries the row id, so its click updates that row instead of inserting a
        // new one.
        EXPECT_EQ(button(order, "btnSave")->dbGeneralTableId(), id);
        on<TdbEdit>(order, "edtQty")->setText("5");
        button(order, "btnSave")->click();
    });
    EXPECT_EQ(row("SELECT quantity, note FROM orders WHERE id=" + QString::number(id)), QStringList({"5", "first"}));
    EXPECT_EQ(grid()->grid()->RowCount(), 1); // the search grid was re-run

    // A failed UPDATE ends the click: the form stays open with what the
    // user typed, and the record is still the one being edited.
    clickWithForm(button(main, "btnShow"), [&] {
        on<TdbEdit>(order, "edtQty")->setText("6");
        // NULL into a NOT NULL column, with the form's own check off.
        on<TdbDateTimePicker>(order, "dtpDate")->setChecked(false);
        button(order, "btnSave")->setdbCheckNotNull(false);
        button(order, "btnSave")->click();
        EXPECT_TRUE(order->isVisible());
        EXPECT_EQ(on<TdbEdit>(order, "edtQty")->text(), "6");
        EXPECT_EQ(button(order, "btnSave")->dbGeneralTableId(), id);
        // Hint stays empty when the save did not complete, unlike the "orders" left after a
        // successful save.
        EXPECT_EQ(order->Hint(), "");
    });
    // The row keeps the 5 from the earlier, successful save.
    EXPECT_EQ(row("SELECT quantity FROM orders WHERE id=" + QString::number(id)).value(0), "5");
    const QList<Box> boxes = p.boxes();
    ASSERT_FALSE(boxes.isEmpty());
    // The database error reaches the user as a box captioned Error.
    EXPECT_EQ(boxes[0].caption, "Error");
}

TEST_P(ActionRoad, SqlActionEscapesTypedText)
{
    conn()->execute("INSERT INTO orders (id_customers, order_date, quantity, note) VALUES (1, '2024-05-06 00:00:00.000', 1, 'O''Brien')");
    conn()->execute("INSERT INTO orders (id_customers, order_date, quantity, note) VALUES (1, '2024-05-06 00:00:00.000', 1, 'x')");
    // Quantities accumulate across the cases, as "O'Brien,x" counts. O'Brien goes from 1 to 2,
    // giving "2,1". The injection text matches no note, so it stays "2,1". Then x goes to 2,
    // giving "2,2".
    const struct { const char* typed; const char* quantities; } cases[] = {
        {"O'Brien", "2,1"},
        {"x' OR '1'='1", "2,1"}, // no row has that note: nothing changes
        {"x", "2,2"},
    };
    for (const auto& c : cases) {
        on<TdbEdit>(main, "edtFind")->setText(c.typed);
        button(main, "btnSql")->click();
        // Each row's current quantity, O'Brien first, joined by a comma.
        const QString q = row("SELECT quantity FROM orders WHERE note='O''Brien'").value(0) + ","
            + row("SELECT quantity FROM orders WHERE note='x'").value(0);
        EXPECT_EQ(q, QString(c.quantities)) << c.typed;
    }
    EXPECT_TRUE(p.boxes().isEmpty());
}

TEST_P(ActionRoad, DeleteTheSelectedRows)
{
    for (const char* note : {"a", "b", "c"})
        conn()->execute(QStringLiteral("INSERT INTO orders (id_customers, order_date, quantity, note) "
                                       "VALUES (1, '2024-05-06 00:00:00.000', 1, '%1')").arg(note));
    // Re-runs the grid's query so it lists the three rows inserted directly into the table.
    grid()->dbExecute(-1);
    ASSERT_EQ(grid()->grid()->RowCount(), 3);

    // Nothing selected: the box, nothing deleted.
    grid()->setdbItemID(-1);
    button(main, "btnDelete")->click();
    EXPECT_EQ(count("orders"), 3);
    ASSERT_EQ(p.boxes().size(), 1);
    EXPECT_EQ(p.boxes()[0].text, "No record selected to delete.");

    const int id = row("SELECT id FROM orders WHERE note='b'").value(0).toInt();
    grid()->setdbItemID(id);
    button(main, "btnDelete")->click();
    EXPECT_EQ(count("orders"), 2);
    EXPECT_EQ(row("SELECT COUNT(*) FROM orders WHERE note='b'").value(0), "0");
    // After a delete, the button keeps the id of the row it deleted.
    EXPECT_EQ(button(main, "btnDelete")->dbGeneralTableId(), id);
    EXPECT_EQ(grid()->grid()->RowCount(), 2);

    // Declined confirmation: nothing deleted, the id stays on the button.
    const int a = row("SELECT id FROM orders WHERE note='a'").value(0).toInt();
    button(main, "btnDelete")->setdbConfirmDelete(true);
    grid()->setdbItemID(a);
    button(main, "btnDelete")->click();
    EXPECT_EQ(count("orders"), 2);
    EXPECT_EQ(button(main, "btnDelete")->dbGeneralTableId(), a);
    EXPECT_EQ(p.boxes().last().caption, "Confirm");

    // Several selected rows go in one statement.
    button(main, "btnDelete")->setdbConfirmDelete(false);
    grid()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid()->selectAll();
    // Rows a and c are all that remain.
    ASSERT_EQ(grid()->selectedRows().size(), 2);
    QStringList statements;
    {
        // TraceScope collects every statement the connection runs while it is alive; the inner
        // block ends it before the checks.
        sql::TraceScope trace([&](const sql::Connection&, const QString& sql) { statements << sql; });
        button(main, "btnDelete")->click();
    }
    EXPECT_EQ(count("orders"), 0);
    // Both ids appear in a single DELETE, joined with OR.
    EXPECT_TRUE(statements.filter("DELETE").value(0).contains(" OR id="));
}

TEST_P(ActionRoad, SaveWithNothingToWrite)
{
    // btnSaveNothing's controls match nothing on the form, so the click inserts nothing and
    // reports that there is no data.
    clickWithForm(button(main, "btnNew"), [&] { button(order, "btnSaveNothing")->click(); });
    EXPECT_EQ(count("orders"), 0);
    ASSERT_EQ(p.boxes().size(), 1);
    EXPECT_EQ(p.boxes()[0].text, "No data to add.");
    EXPECT_EQ(order->Hint(), "");
}

// false runs on SQLite and true on a fresh MariaDB database; the lambda turns each into the test
// name suffix.
INSTANTIATE_TEST_SUITE_P(Databases, ActionRoad, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "MariaDB" : "SQLite"; });

} // namespace
