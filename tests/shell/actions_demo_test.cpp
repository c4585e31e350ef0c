// The demo project's own buttons: new order, save, search, open, delete.
#include "ShellFixture.h"

#include "controls/TdbButton.h"
#include "controls/TdbComboBox.h"
#include "controls/TdbDateTimePicker.h"
#include "controls/TdbEdit.h"
#include "controls/TdbMemo.h"
#include "controls/TdbStringGridEx.h"
#include "database/Globals.h"
#include "database/SystemUtils.h"
#include "platform/sql/Connection.h"
#include "platform/sql/ResultSet.h"
#include "shell/TfrmMainKestro.h"
#include "shell/actions/Actions.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::test;

namespace {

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
    FillDictionaries(QString(), -1);
    auto* order = qobject_cast<TAForm*>(FindFormByName("frmOrder"));
    ASSERT_NE(order, nullptr);
    auto* grid = main->findChild<TdbStringGridEx*>("gridOrders");
    const auto button = [](QWidget* f, const char* n) { return f->findChild<TdbButton*>(n); };

    QObject guard;
    QTimer::singleShot(0, &guard, [&] {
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
    EXPECT_EQ(column("SELECT id_customers || '/' || id_products || '/' || quantity FROM orders"),
              QStringList({"1/1/2"}));
    EXPECT_EQ(grid->grid()->RowCount(), 1);
    EXPECT_TRUE(p.boxes().isEmpty());

    main->findChild<TdbEdit*>("edtNote")->setText("first order");
    button(main, "btnSearch")->click();
    EXPECT_EQ(grid->grid()->RowCount(), 1);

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
    EXPECT_TRUE(p.boxes().isEmpty());
    order->hide();
    // A focused control that is destroyed still raises its exit event on a
    // half-destroyed source (controls layer); leave no focus behind.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
}
