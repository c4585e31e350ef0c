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
    qDeleteAll(r.forms.mid(1));
}
