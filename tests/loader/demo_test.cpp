#include "LoaderTestSupport.h"
#include "WidgetDump.h"

#include "loader/FormsLoader.h"

#include "controls/TAForm.h"

#include <gtest/gtest.h>

#include <QWidget>

using namespace kestro::loader;

TEST(Demo, ProjectFormsLoad)
{
    TAForm main;
    LoadOptions options;
    options.screenDpi = 96;
    const LoadResult r = loadFormsXml(&main, QStringLiteral(KESTRO_SOURCE_DIR "/demo/forms.xml"), options);
    ASSERT_TRUE(r.ok) << qPrintable(r.error.text());
    ASSERT_EQ(r.forms.size(), 2);
    EXPECT_EQ(main.objectName(), "frmMain");
    EXPECT_EQ(r.forms[1]->objectName(), "frmOrder");
    EXPECT_TRUE(r.settings.ScriptEnabled);
    QStringList names;
    for (QWidget* w : loadedControls(&main))
        names << w->objectName();
    EXPECT_EQ(names, QStringList({"lblCustomer", "cmbCustomer", "lblNote", "edtNote", "btnSearch", "btnNew",
                                  "gridOrders", "btnShow", "btnDelete"}));
    EXPECT_EQ(loadedControls(r.forms[1]).size(), 16);
    EXPECT_EQ(tabChain(&main), QStringList({"cmbCustomer", "edtNote", "btnSearch", "btnNew", "gridOrders", "btnShow",
                                            "btnDelete"}));
    EXPECT_EQ(tabChain(r.forms[1]), QStringList({"cmbCustomer", "cmbProduct", "dtpDate", "edtQty", "edtAmount",
                                                 "chkPaid", "memNote", "btnSave"}));
    const QStringList diffs = compareProps(&main, {
        {"", "Caption", "Kestro demo: orders"}, {"", "ClientWidth", "820"}, {"", "ClientHeight", "520"},
        {"", "BorderStyle", "bsSizeable"}, {"", "dbOnShow", "frmMainShow"},
        {"gridOrders", "Anchors", "[akLeft,akTop,akRight,akBottom]"}, {"gridOrders", "dbAutoExecute", "True"},
        {"gridOrders", "dbGeneralTable", "orders"}, {"btnShow", "Anchors", "[akLeft,akBottom]"},
        {"btnShow", "dbActionType", "adbShowRecord"}, {"btnShow", "dbFormName", "frmOrder"},
        {"cmbCustomer", "dbForeignKey", "customers"}, {"cmbCustomer", "FirstEmptyItem", "True"},
    });
    EXPECT_TRUE(diffs.isEmpty()) << qPrintable(diffs.join(u'\n'));
    const QStringList order = compareProps(r.forms[1], {
        {"btnSave", "dbActionType", "adbSaveRecord"}, {"btnSave", "dbGeneralTableId", "-1"},
        {"edtAmount", "dbCurrency", "True"}, {"edtQty", "NumbersOnly", "True"}, {"edtNo", "ReadOnly", "True"},
        {"", "Scaled", "False"}, {"", "Position", "poScreenCenter"},
    });
    EXPECT_TRUE(order.isEmpty()) << qPrintable(order.join(u'\n'));
    qDeleteAll(r.forms.mid(1));
}
