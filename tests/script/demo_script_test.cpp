// The demo project's script at work: the unpaid orders counted under the
// list, a new order that asks for a customer first when there is none, and
// the orders exported to a PDF file through the report.

#include "HostFixture.h"

#include "controls/TdbButton.h"
#include "controls/TdbEdit.h"
#include "controls/TdbLabel.h"
#include "controls/grid/TdbStringGridEx.h"
#include "controls/FormComponents.h"
#include "platform/grid/GridModel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

using namespace kestro;
using namespace kestro::test;

TEST(DemoScript, NewOrderAsksForACustomerFirstAndUnpaidOrdersAreCounted)
{
    ScriptProject p;
    copyDemoProject(p);
    if (::testing::Test::HasFatalFailure()) return;
    installActions();
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed) << p.boxDump();
    QWidget* main = s.mainWindow();
    main->show();
    auto* unpaid = main->findChild<TdbLabel*>("lblUnpaid");
    ASSERT_NE(unpaid, nullptr);
    EXPECT_EQ(unpaid->text(), "Unpaid: 0 orders, 0.00 EUR");

    QWidget* customer = FindFormByName("frmCustomer");
    QWidget* order = FindFormByName("frmOrder");
    ASSERT_TRUE(customer && order);
    auto* newOrder = main->findChild<TdbButton*>("btnNew");
    QObject guard;

    // closing the customer form without saving opens no order
    bool orderShown = false;
    QTimer::singleShot(0, &guard, [&] {
        EXPECT_TRUE(customer->isVisible());
        customer->close();
    });
    QTest::mouseClick(newOrder, Qt::LeftButton);
    EXPECT_FALSE(order->isVisible());

    // a saved customer: the order form follows
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &guard, [&] {
        if (!order->isVisible()) return;
        orderShown = true;
        order->close();
    });
    watch.start(10);
    QTimer::singleShot(0, &guard, [&] {
        QTest::keyClicks(customer->findChild<TdbEdit*>("edtName"), "Ada");
        QTest::mouseClick(customer->findChild<TdbButton*>("btnSave"), Qt::LeftButton);
    });
    QTest::mouseClick(newOrder, Qt::LeftButton);
    watch.stop();
    EXPECT_TRUE(orderShown);
    EXPECT_EQ(firstRow(SQLConnection, "SELECT group_concat(name) FROM customers"), QStringList{"Ada"});

    // the count follows the orders shown in the list
    SQLConnection->execute(QStringLiteral("INSERT INTO orders (record_count, id_customers, order_date, amount, paid) VALUES "
                                          "(1, 1, '2024-01-01', 12.5, 0), (2, 1, '2024-01-02', 7, 0), (3, 1, '2024-01-03', 99, 1)"));
    QTest::mouseClick(main->findChild<TdbButton*>("btnSearch"), Qt::LeftButton);
    EXPECT_EQ(unpaid->text(), "Unpaid: 2 orders, 19.50 EUR");
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

// The script's own export: the save dialog's name, the order list report over
// the script's query, the PDF read back by another program; a cancelled
// dialog writes nothing.
TEST(DemoScript, OrdersGoToThePdfFileTheUserNames)
{
    ScriptProject p;
    copyDemoWithSeed(p);
    if (::testing::Test::HasFatalFailure()) return;
    QDir(p.dir).mkpath("Report");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KESTRO_SOURCE_DIR "/demo/Report/Orders.fr3"), p.dir + "Report/Orders.fr3"));
    QDir(p.dir).mkpath("exports");
    const QString chosen = p.dir + "exports/orders";
    installActions();
    Startup& s = p.start({chosen, "ok", "cancel"});
    ASSERT_EQ(s.end(), InitEnd::Completed) << p.boxDump();
    QWidget* main = s.mainWindow();
    main->show();
    auto* exportButton = main->findChild<TdbButton*>("btnOrdersPdf");
    ASSERT_NE(exportButton, nullptr);

    QTest::mouseClick(exportButton, Qt::LeftButton);
    const QString pdf = chosen + ".pdf";
    // the save dialog, then the script's message
    ASSERT_EQ(p.boxes().size(), 2) << p.boxDump();
    EXPECT_EQ(p.boxes().last().text, "The orders are in " + pdf + ".");
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* expected : {"Orders", "1000", "Alma Berg", "Green tea, 100 g", "13.00", "1004", "Dev Patel", "74.70"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(expected))) << expected << "\n" << out.toStdString();
    // one line an order, in their order
    EXPECT_LT(out.indexOf("1000"), out.indexOf("1001"));
    EXPECT_LT(out.indexOf("1003"), out.indexOf("1004"));

    QFile::remove(pdf);
    QTest::mouseClick(exportButton, Qt::LeftButton);
    EXPECT_EQ(p.boxes().size(), 3) << p.boxDump();   // the dialog alone
    EXPECT_TRUE(QDir(p.dir + "exports").entryList(QDir::Files).isEmpty());
}

// Money is shown as money: the calculated total with two decimals, as the
// amount beside it; the invoice exports are named by the script.
TEST(DemoScript, TheTotalWithTaxShowsTwoDecimals)
{
    ScriptProject p;
    copyDemoWithSeed(p);
    if (::testing::Test::HasFatalFailure()) return;
    installActions();
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed) << p.boxDump();
    QWidget* main = s.mainWindow();
    main->show();
    auto* grid = main->findChild<TdbStringGridEx*>("gridOrders");
    ASSERT_NE(grid, nullptr);
    kestro::grid::GridModel* m = grid->grid();
    int total = -1, amount = -1;
    for (int c = 0; c < m->ColumnCount(); ++c) {
        if (m->column(c).FieldName == u"total_with_tax") total = c;
        if (m->column(c).FieldName == u"amount") amount = c;
    }
    ASSERT_GE(total, 0);
    ASSERT_GE(amount, 0);
    QStringList totals, amounts;
    for (int r = 0; r < m->RowCount(); ++r) {
        totals << m->cellText(total, r);
        amounts << m->cellText(amount, r);
    }
    totals.sort();
    amounts.sort();
    EXPECT_EQ(amounts, (QStringList{"13.00", "24.90", "48.00", "49.90", "74.70"}));
    EXPECT_EQ(totals, (QStringList{"15.60", "29.88", "57.60", "59.88", "89.64"}));
    EXPECT_EQ(m->column(total).alignment, Qt::AlignRight);
    EXPECT_EQ(main->findChild<TdbButton*>("btnInvPdf")->dbReportResultFile(), "Invoice");
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}
