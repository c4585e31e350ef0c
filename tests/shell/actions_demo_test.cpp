// The demo project's own buttons: new order, save, search, open, delete.
#include "ShellFixture.h"

#include "controls/TdbButton.h"
#include "controls/TdbComboBox.h"
#include "controls/TdbDateTimePicker.h"
#include "controls/TdbEdit.h"
#include "controls/TdbMemo.h"
#include "controls/grid/TdbStringGridEx.h"
#include "database/CreateTable.h"
#include "database/Globals.h"
#include "controls/FormComponents.h"
#include "platform/sql/Connection.h"
#include "platform/sql/ResultSet.h"
#include "shell/TfrmMainKestro.h"
#include "shell/actions/Actions.h"

#include <QApplication>
#include <QHeaderView>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::test;

namespace {

// Uses the connection of the current start, so it is only valid after p.start(); NULL cells read
// as "<null>".
QStringList column(const QString& sql)
{
    QStringList out;
    sql::ResultSet rs = currentConnection()->query(sql);
    while (rs.next())
        out << (rs.isNull(0) ? QStringLiteral("<null>") : rs.value(0).toString());
    return out;
}

} // namespace

TEST(DemoActions, NewSaveSearchOpenDelete)
{
    ProjectFolder p;
    const QString demo = QStringLiteral(KESTRO_SOURCE_DIR "/demo/");
    // Unlike copyDemoProject, no script file or seed is copied, so the tables start empty and the
    // rows inserted below are the only data.
    for (const char* f : {"forms.xml", "tables.ini", "settings.ini"}) {
        QFile::remove(p.dir + f);
        ASSERT_TRUE(QFile::copy(demo + f, p.dir + f)) << f;
    }
    installActions();
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed);
    TfrmMainKestro* main = s.mainWindow();
    main->show();
    currentConnection()->execute("INSERT INTO customers (name) VALUES ('Ann')");
    currentConnection()->execute("INSERT INTO products (title, price) VALUES ('Tea', 3.5)");
    // The lists are reloaded after the direct inserts, so the order form's combo boxes can be
    // given item id 1.
    FillDictionaries(QString(), -1);
    auto* order = qobject_cast<TAForm*>(FindFormByName("frmOrder"));
    ASSERT_NE(order, nullptr);
    auto* grid = main->findChild<TdbStringGridEx*>("gridOrders");
    const auto button = [](QWidget* f, const char* n) { return f->findChild<TdbButton*>(n); };

    QObject guard;
    // Fires while btnNew has frmOrder shown: it fills every field, saves, and closes the form only
    // if the save left it open.
    QTimer::singleShot(0, &guard, [&] {
        // The customer and the product are the first rows in empty tables, so each is expected to
        // have id 1.
        order->findChild<TdbComboBox*>("cmbCustomer")->setdbItemID(1);
        order->findChild<TdbComboBox*>("cmbProduct")->setdbItemID(1);
        order->findChild<TdbDateTimePicker*>("dtpDate")->setChecked(true);
        order->findChild<TdbEdit*>("edtQty")->setText("2");
        order->findChild<TdbEdit*>("edtAmount")->setText("7");
        order->findChild<TdbMemo*>("memNote")->setText("first order");
        button(order, "btnSave")->click();
        if (order->isVisible())
            order->close();
    });
    button(main, "btnNew")->click();
    ASSERT_EQ(column("SELECT note FROM orders"), QStringList({"first order"}));
    // Each row reads as customer id / product id / quantity, so "1/1/2" is Ann, Tea and a quantity
    // of 2.
    EXPECT_EQ(column("SELECT id_customers || '/' || id_products || '/' || quantity FROM orders"),
              QStringList({"1/1/2"}));
    EXPECT_EQ(grid->grid()->RowCount(), 1);
    EXPECT_TRUE(p.boxes().isEmpty());

    main->findChild<TdbEdit*>("edtNote")->setText("first order");
    button(main, "btnSearch")->click();
    // Searching by the note text still finds the one order.
    EXPECT_EQ(grid->grid()->RowCount(), 1);

    // Setting the grid's item to the order's id makes btnShow open that order; the timer checks
    // the note was loaded and changes the quantity to 4.
    grid->setdbItemID(column("SELECT id FROM orders").value(0).toInt());
    QTimer::singleShot(0, &guard, [&] {
        EXPECT_EQ(order->findChild<TdbMemo*>("memNote")->Text(), "first order");
        order->findChild<TdbEdit*>("edtQty")->setText("4");
        button(order, "btnSave")->click();
        if (order->isVisible())
            order->close();
    });
    button(main, "btnShow")->click();
    EXPECT_EQ(column("SELECT quantity FROM orders"), QStringList({"4"}));

    button(main, "btnDelete")->click();
    EXPECT_TRUE(column("SELECT id FROM orders").isEmpty());
    EXPECT_EQ(grid->grid()->RowCount(), 0);
    // The delete asked first (answered with its default, Yes).
    ASSERT_EQ(p.boxes().size(), 1);
    EXPECT_EQ(p.boxes()[0].caption, "Confirm");
    // The order form was last shown by btnShow and is hidden here so it does not outlive the test.
    order->hide();
    // A focused control that is destroyed still raises its exit event on a
    // half-destroyed source (controls layer); leave no focus behind.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
}


// The seed makes the tables exactly as the program makes them from
// tables.ini, so a seeded database is the one a first start would make.
TEST(DemoSeed, CreatesTheTablesOfTablesIniAndStartsWithItsRows)
{
    // Each CREATE TABLE line of seed.sql, less its final semicolon, is compared in order with
    // BuildCreateTableSql's output, so each statement must sit on one line of the seed.
    QFile seed(QStringLiteral(KESTRO_SOURCE_DIR "/demo/seed.sql"));
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    QStringList creates;
    for (const QString& line : QString::fromUtf8(seed.readAll()).split(u'\n'))
        if (line.startsWith("CREATE TABLE"))
            creates << line.chopped(line.endsWith(u';') ? 1 : 0);
    // IsMySQL is a global and is set before building, so the built SQL is in its SQLite form, like
    // the seed's.
    IsMySQL = false;
    QStringList built;
    for (QString sql : BuildCreateTableSql(QStringLiteral(KESTRO_SOURCE_DIR "/demo/tables.ini"))) {
        if (sql.endsWith(u';'))
            sql.chop(1);
        built << sql.trimmed();
    }
    EXPECT_EQ(creates, built);

    ProjectFolder p;
    // The seed is applied by the sqlite3 program, which must be installed; the start then finds
    // the seeded database.
    copyDemoWithSeed(p);
    installActions();
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed);
    EXPECT_TRUE(p.boxes().isEmpty());
    TfrmMainKestro* main = s.mainWindow();
    main->show();
    auto* grid = main->findChild<TdbStringGridEx*>("gridOrders");
    EXPECT_EQ(grid->grid()->RowCount(), 5);
    EXPECT_EQ(main->findChild<TdbComboBox*>("cmbCustomer")->itemCount(), 5); // the empty item first, counted as a script counts
    // Amounts in the column's format, right-aligned; the shipped widths.
    EXPECT_EQ(grid->grid()->cellText(5, 1), "24.90");
    EXPECT_EQ(grid->grid()->column(5).alignment, Qt::AlignRight);
    EXPECT_EQ(grid->header()->sectionSize(3), 95);
    main->hide();
}

// Customers and products are kept through their own forms: search, new,
// save, open, delete (asked first), close, by mouse and keyboard.
TEST(DemoActions, CustomersAndProductsThroughTheirForms)
{
    ProjectFolder p;
    copyDemoWithSeed(p);
    installActions();
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed);
    TfrmMainKestro* main = s.mainWindow();
    main->show();
    const auto button = [](QWidget* f, const char* n) { return f->findChild<TdbButton*>(n); };
    // Clicks go through QTest mouse events, as a user's would, rather than through click().
    const auto click = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); };
    QObject guard;

    int listed = -1, afterSave = -1, afterDelete = -1;
    // The first timer fires when btnCustomers shows the list form. The nested timer fills and
    // saves the frmCustomer that the list's btnNew opens. Its city, typed as "Bergen", is the only
    // one the later search for "Berg" should find.
    QTimer::singleShot(0, &guard, [&] {
        QWidget* list = FindFormByName("frmCustomers");
        ASSERT_TRUE(list && list->isVisible());
        auto* grid = list->findChild<TdbStringGridEx*>("gridCustomers");
        listed = grid->grid()->RowCount();
        QTimer::singleShot(0, &guard, [&] {
            QWidget* edit = FindFormByName("frmCustomer");
            ASSERT_TRUE(edit && edit->isVisible());
            QTest::keyClicks(edit->findChild<TdbEdit*>("edtName"), "Eva Lind");
            QTest::keyClicks(edit->findChild<TdbEdit*>("edtCity"), "Bergen");
            click(button(edit, "btnSave"));
            if (edit->isVisible())
                edit->close();
        });
        click(button(list, "btnNew"));
        afterSave = grid->grid()->RowCount();
        // Search by city, then delete the one found.
        QTest::keyClicks(list->findChild<TdbEdit*>("edtCity"), "Berg");
        click(button(list, "btnSearch"));
        EXPECT_EQ(grid->grid()->RowCount(), 1);
        grid->selectRow(0);
        click(button(list, "btnDelete"));
        afterDelete = grid->grid()->RowCount();
        click(button(list, "btnClose"));
    });
    click(button(main, "btnCustomers"));
    // The seed lists 4 customers and the save adds a fifth. The grid still holds the "Berg"
    // search, so it is empty after the delete, and the table is back to 4.
    EXPECT_EQ(listed, 4);
    EXPECT_EQ(afterSave, 5);
    EXPECT_EQ(afterDelete, 0);
    EXPECT_EQ(column("SELECT count(*) FROM customers WHERE name='Eva Lind'"), QStringList({"0"}));
    EXPECT_EQ(column("SELECT count(*) FROM customers"), QStringList({"4"}));
    // The only box is the confirmation the delete asked for.
    ASSERT_EQ(p.boxes().size(), 1);
    EXPECT_EQ(p.boxes()[0].caption, "Confirm");

    // A product: new, then opened again and changed.
    QTimer::singleShot(0, &guard, [&] {
        QWidget* list = FindFormByName("frmProducts");
        ASSERT_TRUE(list && list->isVisible());
        auto* grid = list->findChild<TdbStringGridEx*>("gridProducts");
        QTimer::singleShot(0, &guard, [&] {
            QWidget* edit = FindFormByName("frmProduct");
            QTest::keyClicks(edit->findChild<TdbEdit*>("edtTitle"), "Teapot");
            // Price is set as text and the in-stock box is ticked by a mouse click, which gives
            // in_stock 1 below.
            edit->findChild<TdbEdit*>("edtPrice")->setText("35.00");
            click(edit->findChild<QWidget*>("chkInStock"));
            click(button(edit, "btnSave"));
            if (edit->isVisible())
                edit->close();
        });
        click(button(list, "btnNew"));
        // The new product's id is set on the grid, so btnOpen opens that product again.
        const int id = column("SELECT id FROM products WHERE title='Teapot'").value(0).toInt();
        grid->setdbItemID(id);
        QTimer::singleShot(0, &guard, [&] {
            QWidget* edit = FindFormByName("frmProduct");
            auto* title = edit->findChild<TdbEdit*>("edtTitle");
            // Focus and End put the cursor after "Teapot", so ", white" is added to the end of the
            // title.
            title->setFocus();
            QTest::keyClick(title, Qt::Key_End);
            QTest::keyClicks(title, ", white");
            click(button(edit, "btnSave"));
            if (edit->isVisible())
                edit->close();
        });
        click(button(list, "btnOpen"));
        click(button(list, "btnClose"));
    });
    click(button(main, "btnProducts"));
    // The price typed as "35.00" reads back as 35.0, since the value is stored as a number and not
    // as the typed text.
    EXPECT_EQ(column("SELECT title || '|' || price || '|' || in_stock FROM products WHERE title LIKE 'Teapot%'"),
              QStringList({"Teapot, white|35.0|1"}));
    // The order form's product list knows the new product.
    auto* order = FindFormByName("frmOrder");
    // findText is at least 0 only if the order form's product list took in the renamed product.
    EXPECT_GE(order->findChild<TdbComboBox*>("cmbProduct")->findText("Teapot, white"), 0);
    main->hide();
    // As in the first demo test, no focus is left on a control that will be destroyed.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
}
