// A map on a project's form, the way a user meets it: a right click on the
// map (as its page reports it), "Set marker", the marker form typed into
// and confirmed, the record saved with the save button, and the record
// shown again; and a record whose own position is its single marker.
#include "ShellFixture.h"

#include "controls/TAForm.h"
#include "controls/TdbButton.h"
#include "controls/TdbEdit.h"
#include "controls/map/TdbMap.h"
#include "database/Globals.h"
#include "controls/FormComponents.h"
#include "shell/TfrmMainKestro.h"
#include "shell/actions/Actions.h"
#include "platform/core/ScriptCalls.h"
#include "support/MapServices.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::test;

namespace {

const char* kRouteTables = R"([routes]
-name=TEXT
_lat=REAL
_lng=REAL

[stops]
+id_routes=routes
_lat=REAL
_lng=REAL
_note=TEXT
)";

// frmMain: a route with its stops (many markers) and its own position (single marker).
const char* kRouteForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Route" Width="600" Height="400">
    <TdbEdit Name="edtName" dbTable="routes" dbField="name" Width="100"/>
    <TdbMap Name="mapStops" dbTable="stops" dbFieldLatitude="lat" dbFieldLongitude="lng" FormMarker="frmStop" Top="30" Width="200" Height="150"/>
    <TdbMap Name="mapStart" dbTable="routes" dbFieldLatitude="lat" dbFieldLongitude="lng" Left="220" Top="30" Width="200" Height="150"/>
    <TdbButton Name="btnSave" dbActionType="adbSaveRecord" dbGeneralTable="routes" dbListControls="edtName,mapStops,mapStart" dbCloseFormAfterSave="False" Top="200" Width="80" Height="25"/>
  </frmMain>
  <frmStop Caption="Stop" Width="300" Height="200">
    <TdbEdit Name="edtNote" dbTable="stops" dbField="note" Width="100"/>
    <TdbButton Name="btnOk" dbActionType="adbSaveRecord" dbGeneralTable="stops" dbListControls="edtNote" Top="40" Width="80" Height="25"/>
  </frmStop>
</main>
)";

// What the map's page reports for a right click at a position.
void rightClick(TdbMap* map, double lat, double lng)
{
    map::ViewEvent e;
    e.kind = map::ViewEvent::MapClick;
    e.position = {lat, lng};
    e.button = TdbMap::mbRight;
    map->handleViewEvent(e);
}

} // namespace

TEST(MapRoad, SetMarkerFillTheMarkerFormSaveAndShowAgain)
{
    ProjectFolder p;
    p.write("tables.ini", kRouteTables);
    p.write("forms.xml", kRouteForms);
    installActions();
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed);
    TfrmMainKestro* main = s.mainWindow();
    main->show();
    auto* stops = main->findChild<TdbMap*>("mapStops");
    auto* start = main->findChild<TdbMap*>("mapStart");
    auto* name = main->findChild<TdbEdit*>("edtName");
    ASSERT_TRUE(stops && start && name);
    static_cast<TAForm*>(main)->NewRecordPrepare(QString(), -1);
    EXPECT_TRUE(stops->ManyMarkers());    // stops link to routes
    EXPECT_FALSE(start->ManyMarkers());

    QTest::keyClicks(name, QStringLiteral("Ring"));

    // the route's start: "Set marker" on the single-marker map
    rightClick(start, 55.75, 37.61);
    ASSERT_TRUE(start->menu()->actions()[0]->isVisible());
    start->menu()->hide();
    start->menu()->actions()[0]->trigger();
    ASSERT_EQ(start->markerCount(), 1);

    // a stop: "Set marker", then the marker form is typed into and confirmed
    rightClick(stops, 55.7512345678, 37.6187654321);
    stops->menu()->hide();
    auto* stopForm = qobject_cast<TAForm*>(FindFormByName("frmStop"));
    ASSERT_TRUE(stopForm);
    bool filled = false;
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        if (!stopForm->isVisible() || filled) return;
        filled = true;
        QTest::keyClicks(stopForm->findChild<TdbEdit*>("edtNote"), QStringLiteral("Kremlin's gate"));
        QTest::mouseClick(stopForm->findChild<TdbButton*>("btnOk"), Qt::LeftButton);
        stopForm->hide();   // a click the offscreen window missed must not hang the test
    });
    typing.start(20);
    stops->menu()->actions()[0]->trigger();
    ASSERT_TRUE(filled);
    ASSERT_EQ(stops->markerCount(), 1);
    EXPECT_EQ(stops->model().marker(0).dbID, -1);

    QTest::mouseClick(main->findChild<TdbButton*>("btnSave"), Qt::LeftButton);
    sql::Connection* c = currentConnection();
    const QStringList route = firstRow(c, QStringLiteral("SELECT id, name, lat, lng FROM routes"));
    ASSERT_EQ(route.size(), 4);
    EXPECT_EQ(route[1], QStringLiteral("Ring"));
    EXPECT_DOUBLE_EQ(route[2].toDouble(), 55.75);
    EXPECT_EQ(firstRow(c, QStringLiteral("SELECT id_routes, lat, lng, note FROM stops")),
              QStringList({route[0], QStringLiteral("55.751235"), QStringLiteral("37.618765"), QStringLiteral("Kremlin's gate")}));
    // saved again: the stop is not inserted a second time
    QTest::mouseClick(main->findChild<TdbButton*>("btnSave"), Qt::LeftButton);
    EXPECT_EQ(firstRow(c, QStringLiteral("SELECT COUNT(*) FROM stops")), QStringList({"1"}));

    // the record shown again: its stop with its note, its own position
    static_cast<TAForm*>(main)->NewRecordPrepare(QString(), -1);
    EXPECT_EQ(stops->markerCount(), 0);
    EXPECT_EQ(start->markerCount(), 0);
    ShowRecordOnForm(main, QStringLiteral("routes"), route[0].toInt());
    ASSERT_EQ(stops->markerCount(), 1);
    EXPECT_GT(stops->model().marker(0).dbID, 0);
    EXPECT_NEAR(stops->model().marker(0).position.lat, 55.751235, 1e-9);
    ASSERT_EQ(stops->model().marker(0).arrayValues.size(), 1);
    EXPECT_EQ(stops->model().marker(0).arrayValues[0].toString(), QStringLiteral("Kremlin's gate"));
    ASSERT_EQ(start->markerCount(), 1);
    EXPECT_EQ(start->model().marker(0).dbID, 0);
    EXPECT_NEAR(start->model().marker(0).position.lng, 37.61, 1e-9);
    EXPECT_TRUE(p.boxes().isEmpty());
}

namespace {

class MapClickScript : public ScriptCalls {
public:
    QList<VariantArray> calls;
    Variant callFunction(const QString&, const VariantArray& args) override
    {
        calls << args;
        return Variant::null();
    }
    Variant callFunction1(const QString&, VariantArray& args) override
    {
        calls << args;
        return Variant::null();
    }
};

} // namespace

// The map's procedure gets the button as Left, Right, Middle; then the map
// opens its menu. "Set marker at address" asks the configured geocoder.
TEST(MapRoad, RightClickReachesTheProcedureThenTheMenuAndAnAddressSetsAMarker)
{
    MapServiceServer services;
    ASSERT_TRUE(services.running());
    ProjectFolder p;
    p.write("tables.ini", kRouteTables);
    p.write("forms.xml", QByteArray(kRouteForms).replace("FormMarker=\"frmStop\"", "FormMarker=\"frmStop\" dbOnMapClick=\"MapClicked\""));
    p.write("settings.ini", QStringLiteral("[Options]\n[Map]\nGeocoderUrl=%1\n")
                                .arg(services.url(QStringLiteral("/geocode?q={address}&address={address}")))
                                .toUtf8());
    installActions();
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed);
    TfrmMainKestro* main = s.mainWindow();
    main->show();
    MapClickScript script;
    setScriptCalls(&script);
    auto* stops = main->findChild<TdbMap*>("mapStops");
    static_cast<TAForm*>(main)->NewRecordPrepare(QString(), -1);

    rightClick(stops, 10, 20);
    setScriptCalls(nullptr);
    ASSERT_EQ(script.calls.size(), 1);
    const VariantArray& a = script.calls[0];
    ASSERT_EQ(a.size(), 8);   // Sender, Latitude, Longitude, X, Y, Left, Right, Middle
    EXPECT_DOUBLE_EQ(a[1].toDouble(), 10);
    EXPECT_EQ(a[5].toBool(), false);
    EXPECT_EQ(a[6].toBool(), true);
    EXPECT_EQ(a[7].toBool(), false);
    EXPECT_TRUE(stops->menu()->isVisible());
    EXPECT_TRUE(stops->menu()->actions()[1]->isVisible());
    stops->menu()->hide();

    Ui::setLogForTests(p.log, {"ok Red Square", "none", "ok"});
    stops->menu()->actions()[1]->trigger();
    ASSERT_EQ(stops->markerCount(), 1);
    EXPECT_DOUBLE_EQ(stops->model().marker(0).position.lat, 55.7558);
    EXPECT_EQ(stops->model().marker(0).dbID, -1);
    EXPECT_EQ(stops->model().view().centre, (map::LatLng{55.7558, 37.6173}));
    stops->menu()->actions()[1]->trigger();
    EXPECT_EQ(stops->markerCount(), 1);
    const QList<Box> boxes = p.boxes();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last().text, QStringLiteral("Problem with the geocoding of the address.\rCode: erZeroResults"));
}

// The demo's customer form shows a customer's home and deliveries offline.
TEST(MapRoad, DemoCustomerShowsHomeAndDeliveries)
{
    ProjectFolder p;
    copyDemoWithSeed(p);
    installActions();
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed);
    auto* form = qobject_cast<TAForm*>(FindFormByName("frmCustomer"));
    ASSERT_TRUE(form);
    form->show();
    ShowRecordOnForm(form, QStringLiteral("customers"), 1);
    auto* home = form->findChild<TdbMap*>("mapHome");
    auto* deliveries = form->findChild<TdbMap*>("mapDeliveries");
    ASSERT_TRUE(home && deliveries);
    ASSERT_EQ(home->markerCount(), 1);
    EXPECT_NEAR(home->model().marker(0).position.lat, 59.913869, 1e-9);
    EXPECT_TRUE(deliveries->ManyMarkers());
    ASSERT_EQ(deliveries->markerCount(), 3);
    deliveries->OnGoogleMarkerClick(QString(), 1, 0, 0, TdbMap::mbLeft);
    EXPECT_EQ(deliveries->model().marker(1).infoHtml, QStringLiteral("Warehouse gate"));
    form->hide();
    EXPECT_TRUE(p.boxes().isEmpty());
}
