/*
 * Loads the demo project's forms file into a fresh main form and checks the whole result: which
 * forms are created and in what order, a project setting, the main form's controls in order, each
 * form's tab chain and a chosen set of stored properties. loadFormsXml fills the given main form
 * and returns every form in r.forms, the first named frmMain, together with the settings and any
 * error. The tests index r.forms by position, so the order listed in the first assertion is relied
 * on throughout.
 */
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
    // The screen DPI is fixed so stored sizes such as ClientWidth read back the same on any
    // machine.
    options.screenDpi = 96;
    // KESTRO_SOURCE_DIR is a string literal joined at compile time with the relative path to the
    // demo file.
    const LoadResult r = loadFormsXml(&main, QStringLiteral(KESTRO_SOURCE_DIR "/demo/forms.xml"), options);
    // On failure the error text is printed and the test stops, since every later check indexes
    // r.forms.
    ASSERT_TRUE(r.ok) << qPrintable(r.error.text());
    QStringList formNames;
    for (QWidget* f : r.forms)
        formNames << f->objectName();
    ASSERT_EQ(formNames, QStringList({"frmMain", "frmOrder", "frmCustomers", "frmCustomer", "frmProducts",
                                      "frmProduct", "frmDelivery"}));
    EXPECT_TRUE(r.settings.ScriptEnabled);
    QStringList names;
    // loadedControls gives the controls in the file's order, which differs from the tab chain
    // below, where btnCustomers comes before btnInvoice and the labels and image do not appear.
    for (QWidget* w : loadedControls(&main))
        names << w->objectName();
    EXPECT_EQ(names, QStringList({"lblCustomer", "cmbCustomer", "lblNote", "edtNote", "btnSearch", "btnNew",
                                  "gridOrders", "btnShow", "btnDelete", "btnOrdersPdf", "imgLogo", "btnInvoice",
                                  "lblUnpaid", "btnInvPrint", "btnInvQuick", "btnInvPdf", "btnInvWord", "btnInvExcel",
                                  "btnInvHtml", "btnInvOdt", "btnInvOds", "btnInvJpeg", "btnInvTiff", "btnInvDesign",
                                  "btnCustomers", "btnProducts"}));
    // The order form, second in the list, holds 17 controls, more than its tab chain of 9.
    EXPECT_EQ(loadedControls(r.forms[1]).size(), 17);
    EXPECT_EQ(tabChain(&main), QStringList({"cmbCustomer", "edtNote", "btnSearch", "btnNew", "gridOrders", "btnShow",
                                            "btnDelete", "btnCustomers", "btnProducts", "btnInvoice", "btnInvPrint",
                                            "btnInvQuick", "btnInvPdf", "btnInvWord", "btnInvExcel", "btnInvHtml",
                                            "btnInvOdt", "btnInvOds", "btnInvJpeg", "btnInvTiff", "btnInvDesign",
                                            "btnOrdersPdf"}));
    EXPECT_EQ(tabChain(r.forms[1]), QStringList({"cmbCustomer", "cmbProduct", "dtpDate", "edtQty", "edtAmount",
                                                 "chkPaid", "memNote", "btnSave", "btnCancel"}));
    // Each list form: search fields, search, new, the list, open, delete, close.
    EXPECT_EQ(tabChain(r.forms[2]), QStringList({"edtName", "edtCity", "btnSearch", "btnNew", "gridCustomers",
                                                 "btnOpen", "btnDelete", "btnClose"}));
    EXPECT_EQ(tabChain(r.forms[3]), QStringList({"edtName", "edtPhone", "edtEmail", "edtCity", "dtpSince", "btnSave",
                                                 "btnCancel"}));
    EXPECT_EQ(tabChain(r.forms[4]), QStringList({"edtTitle", "btnSearch", "btnNew", "gridProducts", "btnOpen",
                                                 "btnDelete", "btnClose"}));
    EXPECT_EQ(tabChain(r.forms[5]),
              QStringList({"edtTitle", "edtPrice", "chkInStock", "fileManual", "btnSave", "btnCancel"}));
    // An empty control name refers to the form itself, so these first rows check the main form's
    // own caption, size and border.
    const QStringList diffs = compareProps(&main, {
        {"", "Caption", "Kestro demo: orders"}, {"", "ClientWidth", "820"}, {"", "ClientHeight", "556"},
        {"", "BorderStyle", "bsSizeable"}, {"", "dbOnShow", "frmMainShow"},
        {"gridOrders", "Anchors", "[akLeft,akTop,akRight,akBottom]"}, {"gridOrders", "dbAutoExecute", "True"},
        {"gridOrders", "dbGeneralTable", "orders"}, {"btnShow", "Anchors", "[akLeft,akBottom]"},
        {"btnShow", "dbActionType", "adbShowRecord"}, {"btnShow", "dbFormName", "frmOrder"},
        {"btnNew", "Anchors", "[akTop,akRight]"}, {"btnDelete", "dbConfirmDelete", "True"},
        {"btnCustomers", "Anchors", "[akRight,akBottom]"}, {"btnCustomers", "dbActionType", "adbShowForm"},
        {"btnProducts", "dbFormName", "frmProducts"},
        {"cmbCustomer", "dbForeignKey", "customers"}, {"cmbCustomer", "FirstEmptyItem", "True"},
        // the invoice reaches every output through a button of its own
        {"btnInvoice", "dbReportOpenIn", "rpoPreview"}, {"btnInvPrint", "dbReportOpenIn", "rpoPrint"},
        {"btnInvQuick", "dbReportOpenIn", "rpoPrintQuick"}, {"btnInvPdf", "dbReportOpenIn", "rpoPDF"},
        {"btnInvWord", "dbReportOpenIn", "rpoWord"}, {"btnInvExcel", "dbReportOpenIn", "rpoExcel"},
        {"btnInvHtml", "dbReportOpenIn", "rpoHTML"}, {"btnInvOdt", "dbReportOpenIn", "rpoODT"},
        {"btnInvOds", "dbReportOpenIn", "rpoODS"}, {"btnInvJpeg", "dbReportOpenIn", "rpoJPEG"},
        {"btnInvTiff", "dbReportOpenIn", "rpoTIFF"}, {"btnInvDesign", "dbReportOpenIn", "rpoDesigner"},
        {"btnInvDesign", "dbReportFile", "Invoice.fr3"}, {"btnInvTiff", "Anchors", "[akLeft,akBottom]"},
    });
    EXPECT_TRUE(diffs.isEmpty()) << qPrintable(diffs.join(u'\n'));
    const QStringList customers = compareProps(r.forms[2], {
        {"", "BorderStyle", "bsSizeable"}, {"gridCustomers", "Anchors", "[akLeft,akTop,akRight,akBottom]"},
        {"btnDelete", "dbActionType", "adbDelete"}, {"btnDelete", "dbConfirmDelete", "True"},
        {"btnClose", "Anchors", "[akRight,akBottom]"}, {"btnNew", "dbFormName", "frmCustomer"},
    });
    EXPECT_TRUE(customers.isEmpty()) << qPrintable(customers.join(u'\n'));
    const QStringList product = compareProps(r.forms[5], {
        {"btnSave", "dbActionType", "adbSaveRecord"}, {"btnSave", "dbGeneralTable", "products"},
        {"edtPrice", "dbCurrency", "True"}, {"btnSave", "Anchors", "[akRight,akBottom]"},
    });
    EXPECT_TRUE(product.isEmpty()) << qPrintable(product.join(u'\n'));
    const QStringList order = compareProps(r.forms[1], {
        {"btnSave", "dbActionType", "adbSaveRecord"}, {"btnSave", "dbGeneralTableId", "-1"},
        {"edtAmount", "dbCurrency", "True"}, {"edtQty", "NumbersOnly", "True"}, {"edtNo", "ReadOnly", "True"},
        {"", "Scaled", "False"}, {"", "Position", "poScreenCenter"},
    });
    EXPECT_TRUE(order.isEmpty()) << qPrintable(order.join(u'\n'));
    // All forms but the first, frmMain, are deleted here; that first one is left for main, which
    // lives on the test's stack.
    qDeleteAll(r.forms.mid(1));
}
