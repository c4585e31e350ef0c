// The demo project's script at work: the unpaid orders counted under the
// list, and a new order that asks for a customer first when there is none.

#include "HostFixture.h"

#include "controls/TdbButton.h"
#include "controls/TdbEdit.h"
#include "controls/TdbLabel.h"
#include "database/SystemUtils.h"

#include <gtest/gtest.h>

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
