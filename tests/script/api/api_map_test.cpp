// The map's script API as a project script meets it: markers added through
// the collection (and the map's last added marker), the var outputs written
// back whatever the result, MapZoomTo answering 1 or 0, information windows
// by position, a marker's ID against its dbID, geocoding services, polylines
// and polygons with their paths and labels, files loaded onto the map, the
// map's picture, elevations and the current location.

#include "../HostFixture.h"

#include "controls/map/MapShapes.h"
#include "controls/map/TdbMap.h"
#include "controls/FormComponents.h"
#include "database/Globals.h"
#include "support/MapServices.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::test;

namespace {

// One 400 by 300 form holding a single map of the same size. The map's centre is then at pixel
// 200,150, which is the answer Outputs expects from LonLatToXY after panning to 0,0.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main><frmMain Caption="Test" Width="400" Height="300" ScriptEnabled="True">
  <TdbMap Name="map" Width="400" Height="300"/>
</frmMain></main>
)";

// Each procedure reports through Note, and the tests compare the notes joined by newlines. The
// main block is empty, so nothing runs until a test calls a procedure by name.
const char* kScript = R"(
procedure Markers;
var M: TMarker; B: TBounds;
begin
  Note(IntToStr(frmMain.map.Markers.Count));
  M := frmMain.map.Markers.Add(10, 20);
  frmMain.map.Markers.Add(30, 40);
  Note(IntToStr(frmMain.map.Markers.Count) + ' ' + FloatToStr(M.Latitude));
  if frmMain.map.LastAddedMarker = frmMain.map.Markers[1] then Note('last is the second');
  Note(IntToStr(M.dbID) + ' ' + IntToStr(frmMain.map.Markers[1].ID) + ' ' + IntToStr(frmMain.map.Markers[1].Index));
  M.dbID := 42;
  B := frmMain.map.Markers.Bounds;
  Note(FloatToStr(B.NorthEast.Latitude) + ' ' + FloatToStr(B.SouthWest.Longitude));
  Note(IntToStr(frmMain.map.MapZoomTo(B)) + ' ' + BoolToStr(frmMain.map.MapPanTo(1, 2), True));
  frmMain.map.Markers.Delete(0);
  Note(IntToStr(frmMain.map.Markers.Count) + ' ' + FloatToStr(frmMain.map.Markers[0].Latitude));
end;

// What scripts see of answers whose registration declares another type.
procedure Kinds(Jpeg, Resized: string);
var V: Variant;
begin
  frmMain.map.Markers.Add(10, 20);
  V := frmMain.map.MapZoomTo(frmMain.map.Markers.Bounds);
  Note('zoom ' + VarToStr(V));
  V := frmMain.map.MapPanTo(1, 2);
  Note('pan ' + VarToStr(V));
  V := PostMessage(frmMain.Handle, 0, 0, 0);
  Note('post ' + VarToStr(V));
  V := JpegResize(Jpeg, Resized, 10);
  Note('jpeg ' + VarToStr(V));
  V := PictureResizeToJpg(Jpeg, Resized, 10);
  Note('picture ' + VarToStr(V));
end;

procedure Outputs;
var Lon, Lat: Double; X, Y: Integer;
begin
  Lon := 5; Lat := 5;
  Note(BoolToStr(frmMain.map.DegreesToLonLat('37 37 6 E', '55°45''36"S', Lon, Lat), True) + ' ' + FloatToStr(Lon) + ' ' + FloatToStr(Lat));
  Lon := 5; Lat := 5;
  Note(BoolToStr(frmMain.map.DegreesToLonLat('east', 'north', Lon, Lat), True) + ' ' + FloatToStr(Lon) + ' ' + FloatToStr(Lat));
  frmMain.map.MapPanTo(0, 0);
  frmMain.map.LonLatToXY(0, 0, X, Y);
  Note(IntToStr(X) + ',' + IntToStr(Y));
  frmMain.map.XYToLonLat(X, Y, Lon, Lat);
  Note(FloatToStr(Round(Lon * 1000) / 1000) + ',' + FloatToStr(Round(Lat * 1000) / 1000));
  Note(IntToStr(Round(frmMain.map.Distance(55.7558, 37.6173, 59.9343, 30.3351) / 1000)));
end;

procedure Windows;
begin
  frmMain.map.CloseAllMarkersInfoWindow;
  frmMain.map.Markers.Add(1, 1);
  frmMain.map.Markers.Add(2, 2);
  Note(BoolToStr(frmMain.map.OpenMarkerInfoWindowHtml(1, '<b>two</b>'), True) + ' ' +
       BoolToStr(frmMain.map.OpenMarkerInfoWindowHtml(2, 'none'), True));
end;

procedure CloseWindows;
begin
  frmMain.map.CloseAllMarkersInfoWindow;
end;

procedure Geocode(const Url: string);
var G: TWebGMapsGeocoding;
begin
  G := TWebGMapsGeocoding.Create(frmMain);
  G.Address := 'ok Red Square';
  Note(IntToStr(G.LaunchGeocoding) + ' ' + FloatToStr(G.ResultLatitude));
  G.Address := 'limit';
  Note(IntToStr(G.LaunchGeocoding));
  G.Free;
end;

procedure Shapes;
var L: TPolylineItem; G: TPolygonItem; B: TBounds;
begin
  L := frmMain.map.Polylines.Add;
  L.Polyline.Path.Add(10, 20);
  L.Polyline.Path.Add(12, 24);
  L.Polyline.Path[1].Longitude := 25;
  L.Polyline.Color := clRed;
  if frmMain.map.LastAddedPolyline = L then Note('last polyline');
  B := L.Polyline.PathBounds;
  Note(FloatToStr(B.NorthEast.Longitude) + ' ' + FloatToStr(B.SouthWest.Latitude) + ' ' + IntToStr(L.Polyline.Path.Count));
  Note(BoolToStr(frmMain.map.CreateMapPolyline(L.Polyline), True));
  G := frmMain.map.Polygons.Add;
  G.Polygon.PolygonType := ptCircle;
  G.Polygon.Center.Latitude := 1;
  G.Polygon.Radius := 1000;
  G.Polygon.MapLabel.Text := 'Lake';
  G.Polygon.MapLabel.OffsetLeft := 5;
  Note(IntToStr(G.Polygon.MapLabel.OffsetLeft) + ' ' + IntToStr(G.Polygon.MapLabel.Visible));
  Note(frmMain.map.GetPolygonAreaSqMeters(0) + '|' + frmMain.map.GetPolygonAreaSqMeters(1) + '|');
  frmMain.map.Polygons.Add;
  frmMain.map.Polygons[1].Index := 0;
  Note(IntToStr(G.Index) + ' ' + IntToStr(frmMain.map.Polygons.Count));
  frmMain.map.Polylines.Delete(0);
  Note(IntToStr(frmMain.map.Polylines.Count) + ' ' + IntToStr(L.Polyline.Path.Count) + ' ' +
       BoolToStr(frmMain.map.CreateMapPolyline(L.Polyline), True));
  if frmMain.map.LastAddedPolyline = nil then Note('no last polyline');
end;

procedure Files(const Dir: string);
var M: TMarker;
begin
  Note('[' + frmMain.map.LoadGPSRoute(Dir + 'walk.gpx') + ']');
  Note(IntToStr(frmMain.map.Polylines.Count) + ' ' + IntToStr(frmMain.map.Polylines[0].Polyline.Width) + ' ' +
       IntToStr(frmMain.map.Polylines[0].Polyline.Color));
  if frmMain.map.LastAddedPolyline = nil then Note('no last polyline');
  Note('[' + frmMain.map.LoadGeoJSONPolygon(Dir + 'area.json') + ']');
  Note(IntToStr(frmMain.map.Polygons.Count) + ' ' + IntToStr(frmMain.map.Polygons[0].Polygon.BackgroundColor));
  Note(BoolToStr(frmMain.map.LoadGeoJSONPolyline(Dir + 'missing.json') <> '', True));
  Note(BoolToStr(frmMain.map.AddMapKMLLayer(Dir + 'layer.kml', False), True) + ' ' +
       BoolToStr(frmMain.map.AddMapKMLLayer(Dir + 'missing.kml', False), True));
  Note(BoolToStr(frmMain.map.DeleteMapKMLLayer(1), True) + ' ' + BoolToStr(frmMain.map.DeleteMapKMLLayer(0), True));
  M := frmMain.map.Markers.Add(1, 1);
  M := frmMain.map.AddGeoImage(Dir + 'photo.png', 'Photo', 40);
  Note(M.Title + ' ' + IntToStr(M.dbID));
  if frmMain.map.LastAddedMarker <> M then Note('last marker kept');
  if frmMain.map.AddGeoImage(Dir + 'area.json') = nil then Note('no picture');
end;

procedure KmlFrom(const Url: string);
begin
  Note(BoolToStr(frmMain.map.AddMapKMLLayer(Url, True), True));
end;

procedure Shot(const FileName: string);
var G: TGraphic;
begin
  G := frmMain.map.ScreenShot(itPng);
  G.SaveToFile(FileName);
  G.Free;
end;

procedure Heights;
var L: TPolylineItem;
begin
  Note(BoolToStr(frmMain.map.GetElevation(55.75, 37.62), True) + ' ' + IntToStr(frmMain.map.Elevations.Count) + ' ' +
       FloatToStr(frmMain.map.Elevations[0].Elevation));
  L := frmMain.map.Polylines.Add;
  L.Polyline.Path.Add(0, 0);
  L.Polyline.Path.Add(0, 10);
  Note(BoolToStr(frmMain.map.GetElevation2(L.Polyline.Path, 3), True) + ' ' + IntToStr(frmMain.map.Elevations.Count) + ' ' +
       FloatToStr(frmMain.map.Elevations[1].Longitude));
  frmMain.map.APIKey := 'wrong';
  Note(BoolToStr(frmMain.map.GetElevation(1, 2), True) + ' ' + IntToStr(frmMain.map.Elevations.Count));
end;

procedure Location;
begin
  Note(BoolToStr(frmMain.map.GetCurrentLocation, True) + ' ' + FloatToStr(frmMain.map.CurrentLocation.Latitude));
end;

begin
end.
)";

class MapApi : public ScriptApiTest {
protected:
    // Every test here starts from the same form with an empty map and the script above.
    MapApi() : ScriptApiTest(kForms, kScript) {}
};

} // namespace

TEST_F(MapApi, MarkersThroughTheCollection)
{
    // Markers traced: count 0; two adds give 2, and M keeps latitude 10; the second marker is the
    // last added; M's dbID 0, second ID 1, index 1; the bounds of (10,20) and (30,40) give
    // north-east latitude 30 and south-west longitude 20; MapZoomTo answers 1 and MapPanTo True;
    // deleting index 0 leaves one marker at latitude 30.
    EXPECT_EQ(call("Markers"), QStringLiteral("0\n2 10\nlast is the second\n0 1 1\n30 20\n1 True\n1 30"));
    auto* map = child<TdbMap>("map");
    ASSERT_EQ(map->markerCount(), 1);
    // Delete(0) removed M, the marker whose dbID the script set to 42, so the survivor still shows
    // 0.
    EXPECT_EQ(map->model().marker(0).dbID, 0);   // the deleted one had 42
}

TEST_F(MapApi, AnswersKeepTheKindTheirPartsGive)
{
    // A real JPEG on disk for JpegResize and PictureResizeToJpg to read, so that both can answer
    // True.
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(p.dir + "in.jpg", "JPEG"));
    // MapZoomTo's answer comes through a Variant as the number 1, while the other four calls come
    // through as True.
    EXPECT_EQ(call("Kinds", {Variant(p.dir + "in.jpg"), Variant(p.dir + "out.jpg")}),
              QStringLiteral("zoom 1\npan True\npost True\njpeg True\npicture True"));
}

TEST_F(MapApi, VarOutputsAreWrittenBackWhateverTheResult)
{
    // '37 37 6 E' is 37 + 37/60 + 6/3600 = 37.6183333, and '55°45''36"S' is -(55 + 0.75 + 0.01) =
    // -55.76. Unreadable text answers False but still overwrites the preset 5s with 0. The point
    // 0,0 maps to the centre 200,150 and back, and the distance rounds to 633 km.
    EXPECT_EQ(call("Outputs"), QStringLiteral("True 37.6183333333333 -55.76\nFalse 0 0\n200,150\n0,0\n633"));
}

TEST_F(MapApi, InformationWindowsByPosition)
{
    // Positions are zero-based, so 1 opens the second marker's window. Position 2 is past the two
    // markers and answers False.
    EXPECT_EQ(call("Windows"), QStringLiteral("True False"));
    auto* map = child<TdbMap>("map");
    EXPECT_TRUE(map->model().marker(1).infoOpen);
    EXPECT_EQ(map->model().marker(1).infoHtml, QStringLiteral("<b>two</b>"));
    // Closing every window is its own call, so the flag is seen set first and cleared afterwards.
    run(QStringLiteral("CloseWindows"));
    EXPECT_FALSE(map->model().marker(1).infoOpen);
}

TEST_F(MapApi, GeocodingServiceAnswersItsResultOrdinal)
{
    // A local service whose URL goes into settings.ini before the call. The address beginning 'ok'
    // resolves to latitude 55.7558 with result 0, and 'limit' answers 2.
    MapServiceServer services;
    ASSERT_TRUE(services.running());
    p.write("settings.ini", QStringLiteral("[Options]\n[Map]\nGeocoderUrl=%1\n")
                                .arg(services.url(QStringLiteral("/geocode?address={address}")))
                                .toUtf8());
    EXPECT_EQ(call("Geocode"), QStringLiteral("0 55.7558\n2"));
}

TEST_F(MapApi, PolylinesAndPolygonsThroughTheirCollections)
{
    // In order: path bounds with the edited longitude 25; the circle's label offset 5 and Visible
    // 0; the circle's area π·1000² = 3141592.65, and an empty string for the missing index 1.
    // Moving the new polygon to index 0 pushes G to 1. After its item is deleted, L reports an
    // empty path and can no longer be drawn.
    EXPECT_EQ(call("Shapes"), QStringLiteral("last polyline\n25 10 2\nTrue\n5 0\n3141592.65||\n1 2\n0 0 False\nno last polyline"));
    const auto& polygons = child<TdbMap>("map")->model().polygons();
    ASSERT_EQ(polygons.size(), 2);
    // The circle sits at index 1 because the script moved the later polygon in front of it.
    const kestro::map::Shape& circle = polygons[1];
    EXPECT_EQ(circle.type, kestro::map::Shape::Circle);
    EXPECT_EQ(circle.centre.lat, 1);
    EXPECT_EQ(circle.label.text, QStringLiteral("Lake"));
    EXPECT_TRUE(child<TdbMap>("map")->model().polylines().isEmpty());
}

TEST_F(MapApi, FilesLoadedOntoTheMap)
{
    // One track of two points and one separate waypoint. Only the track becomes the polyline.
    p.write("walk.gpx", R"(<gpx version="1.1"><trk><trkseg><trkpt lat="55.0" lon="37.0"/><trkpt lat="55.5" lon="37.5"/>
</trkseg></trk><wpt lat="55.1" lon="37.1"/></gpx>)");
    // The first feature is a four-point polygon ring spanning latitudes 50 to 51, and the second
    // is a line string that LoadGeoJSONPolygon does not add as a polygon.
    p.write("area.json", R"({"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {},
"geometry": {"type": "Polygon", "coordinates": [[[30, 50], [31, 50], [31, 51], [30, 50]]]}},
{"type": "Feature", "geometry": {"type": "LineString", "coordinates": [[1, 2], [3, 4]]}}]})");
    p.write("layer.kml", R"(<kml><Placemark><LineString><coordinates>37,55 38,56</coordinates></LineString></Placemark></kml>)");
    QImage photo(80, 40, QImage::Format_RGB32);
    photo.fill(Qt::red);
    ASSERT_TRUE(photo.save(p.dir + QStringLiteral("photo.png")));
    auto* map = child<TdbMap>("map");

    // Successful loads answer an empty string, and a missing file answers a non-empty one. A
    // loaded route is not reported as the last added polyline. KML layer index 1 does not exist,
    // so only 0 deletes. The geo-image marker carries the title 'Photo' and dbID 0 without
    // becoming the last added marker, and a non-picture file gives nil.
    EXPECT_EQ(call("Files", {Variant(p.dir)}),
              QStringLiteral("[]\n1 2 255\nno last polyline\n[]\n1 16711680\nTrue\nTrue False\nFalse True\nPhoto 0\n"
                             "last marker kept\nno picture"));
    ASSERT_EQ(map->model().polylines().size(), 1);
    EXPECT_EQ(map->model().polylines()[0].path.size(), 2);       // the waypoint is no line
    EXPECT_EQ(map->model().polygons()[0].path.size(), 4);
    EXPECT_EQ(map->model().polygons()[0].fillOpacity, 100);
    // The one KML layer that loaded was deleted again by DeleteMapKMLLayer(0).
    EXPECT_TRUE(map->model().layers().isEmpty());
    // the photo says nowhere: it goes where the map looks, at the width asked, in proportion
    const kestro::map::Marker& picture = map->model().marker(1);
    EXPECT_EQ(picture.position, map->model().view().centre);
    EXPECT_NEAR(picture.position.lat, 50.5, 0.01);   // the shapes' zoom moved the view there
    // Width 40 was asked for and the photo is 80 by 40, so the height in proportion is 20.
    EXPECT_EQ(picture.iconSize, QSize(40, 20));
    EXPECT_TRUE(picture.icon.startsWith(QStringLiteral("file:///")));
    EXPECT_TRUE(picture.zoomIconSize.isEmpty());
}

TEST_F(MapApi, KmlLayerFetchedFromTheWeb)
{
    MapServiceServer services;
    ASSERT_TRUE(services.running());
    // The first URL serves a layer and the second does not, so exactly one layer remains.
    EXPECT_EQ(call("KmlFrom", {Variant(services.url(QStringLiteral("/layer.kml")))}), QStringLiteral("True"));
    EXPECT_EQ(call("KmlFrom", {Variant(services.url(QStringLiteral("/nothing.kml")))}), QStringLiteral("False"));
    const auto& layers = child<TdbMap>("map")->model().layers();
    ASSERT_EQ(layers.size(), 1);
    ASSERT_EQ(layers[0].shapes.size(), 2);
    EXPECT_EQ(layers[0].shapes[0].name, QStringLiteral("Road"));
    // zoomed to the layer: both shapes in sight
    const auto& view = child<TdbMap>("map")->model().view();
    EXPECT_GT(view.centre.lat, 50);
    EXPECT_LT(view.centre.lat, 56);
}

TEST_F(MapApi, ScreenShotIsAPictureOfTheMap)
{
    auto* map = child<TdbMap>("map");
    // The shot has to follow the map's current size rather than the designed 400 by 300.
    map->resize(320, 200);
    run(QStringLiteral("Shot"), {Variant(p.dir + QStringLiteral("shot.png"))});
    const QImage shot(p.dir + QStringLiteral("shot.png"));
    ASSERT_FALSE(shot.isNull());
    // The picture is in device pixels: at a ratio of 2 the file is 640 by 400.
    EXPECT_EQ(shot.size(), QSize(320, 200) * map->devicePixelRatio());
}

TEST_F(MapApi, ElevationsFromTheServiceAlongAPath)
{
    MapServiceServer services;
    ASSERT_TRUE(services.running());
    // The URL template carries {lat}, {lon} and {key} placeholders, so the service sees the APIKey
    // the script sets.
    p.write("settings.ini", QStringLiteral("[Options]\n[Map]\nElevationUrl=%1\n")
                                .arg(services.url(QStringLiteral("/elevation?lat={lat}&lon={lon}&key={key}")))
                                .toUtf8());
    // One point gives one elevation of 151.5. Three samples along 0,0 to 0,10 replace the list
    // with 3 entries, the middle one at longitude 5. The wrong key answers False and leaves the
    // list empty.
    EXPECT_EQ(call("Heights"), QStringLiteral("True 1 151.5\nTrue 3 5\nFalse 0"));
}

TEST_F(MapApi, NoPositionSourceNoLocation)
{
    // With no position source, the call answers False and the current latitude stays 0.
    EXPECT_EQ(call("Location"), QStringLiteral("False 0"));
}

TEST_F(MapApi, FitToMarkersKeepsThemClearOfTheZoomButtons)
{
    auto* map = child<TdbMap>("map");
    map->resize(400, 300);
    // The markers go into the model directly, and the finished-download handler does the fitting
    // to them.
    for (kestro::map::LatLng p : {kestro::map::LatLng{55.0, 37.0}, {55.9, 38.2}, {55.3, 37.6}})
        map->model().addMarker(p);
    map->OnGoogleDownloadFinish();
    for (const kestro::map::Marker& m : map->model().markers()) {
        const QPointF at = map->model().pixelOf(m.position);
        // the buttons take the top left 50 by 80 pixels; a pin rises 41 above its point
        EXPECT_TRUE(at.x() > 50 + 12 || at.y() - 41 > 80) << at.x() << "," << at.y();
        // A pin's top, 41 pixels above its point, must not leave the map's top edge.
        EXPECT_GE(at.y(), 41);
    }
}

namespace {

// A marker form whose controls name the map's table in another case than
// tables.ini: its fields are read with the stops and written back.
const char* kStopTables = R"([routes]
-name=TEXT

[stops]
+id_routes=routes
_lat=REAL
_lng=REAL
_note=TEXT
_done=BOOLEAN
)";

// Both frmStop controls name the stops table as 'Stops' and 'STOPS', while tables.ini has 'stops'.
// They must still bind to the map's marker records, and btnSave writes the route together with
// mapStops.
const char* kStopForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Route" Width="600" Height="400" ScriptEnabled="True">
    <TdbEdit Name="edtName" dbTable="routes" dbField="name" Width="100"/>
    <TdbMap Name="mapStops" dbTable="stops" dbFieldLatitude="lat" dbFieldLongitude="lng" FormMarker="frmStop" Top="30" Width="300" Height="200"/>
    <TdbButton Name="btnSave" dbActionType="adbSaveRecord" dbGeneralTable="routes" dbListControls="edtName,mapStops" dbCloseFormAfterSave="False" Top="240" Width="80" Height="25"/>
  </frmMain>
  <frmStop Caption="Stop" Width="300" Height="200">
    <TdbEdit Name="edtNote" dbTable="Stops" dbField="note" Width="100"/>
    <TdbCheckBox Name="chkDone" dbTable="STOPS" dbField="done" Caption="Done" Top="30" Width="100" Height="20"/>
    <TdbButton Name="btnOk" dbActionType="adbSaveRecord" dbGeneralTable="stops" dbListControls="edtNote,chkDone" Top="60" Width="80" Height="25"/>
  </frmStop>
</main>
)";

// ShowRecord loads the route, and the map then counts that route's stops; the single inserted stop
// gives "1".
const char* kStopScript = R"(
procedure Open(Id: Integer);
begin
  ShowRecord(frmMain, 'routes', Id);
  Note(IntToStr(frmMain.mapStops.Markers.Count));
end;

begin
end.
)";

class MarkerFormInAnotherCase : public ScriptApiTest {
protected:
    // tables.ini must be in the project directory before the forms use it, so the constructor
    // writes it.
    MarkerFormInAnotherCase() : ScriptApiTest(kStopForms, kStopScript) { p.write("tables.ini", kStopTables); }
    void started() override
    {
        SQLConnection->execute(QStringLiteral("INSERT INTO routes (name) VALUES ('Ring')"));
        // The stop belongs to route 1 and starts with note 'gate' and done 1, the values the test
        // expects to survive.
        SQLConnection->execute(QStringLiteral("INSERT INTO stops (id_routes, lat, lng, note, done) VALUES (1, 55.75, 37.61, 'gate', 1)"));
    }
    // Double-clicks the stop; `onForm` sees the marker form as the user does
    // and ends with its OK button.
    void editStop(const std::function<void(QWidget* form)>& onForm)
    {
        auto* map = child<TdbMap>("mapStops");
        QWidget* form = FindFormByName(QStringLiteral("frmStop"));
        ASSERT_TRUE(map && form);
        // seen makes onForm run only once, even if the timer fires again before the form hides.
        bool seen = false;
        QTimer typing;
        QObject::connect(&typing, &QTimer::timeout, [&] {
            if (!form->isVisible() || seen) return;
            seen = true;
            onForm(form);
            QTest::mouseClick(form->findChild<QWidget*>("btnOk"), Qt::LeftButton);
            form->hide(); // a click the offscreen window missed must not hang the test
        });
        // The timer polls every 20 ms while handleViewEvent runs. The form is driven from inside
        // that call, which is why seen can be checked straight afterwards.
        typing.start(20);
        map::ViewEvent e;
        e.kind = map::ViewEvent::MarkerDblClick;
        // The double-click names marker 0's id, the single stop loaded by Open.
        e.id = map->model().marker(0).id;
        map->handleViewEvent(e);
        EXPECT_TRUE(seen);
    }
    // The stops table holds one row, so the first row is that stop's note and done.
    QStringList stop() { return firstRow(SQLConnection, QStringLiteral("SELECT note, done FROM stops")); }
};

} // namespace

TEST_F(MarkerFormInAnotherCase, ItsBooleanFieldIsShownKeptAndWrittenBack)
{
    ASSERT_EQ(call("Open", {Variant(1)}), "1");
    // The start value is neither Checked nor Unchecked, so a form that was never read cannot pass.
    Qt::CheckState shown = Qt::PartiallyChecked;
    editStop([&](QWidget* form) { shown = form->findChild<QCheckBox*>("chkDone")->checkState(); });
    EXPECT_EQ(shown, Qt::Checked);
    // OK only confirms the marker form, and the row reaches the table when the route is saved.
    QTest::mouseClick(child<QWidget>("btnSave"), Qt::LeftButton);
    // confirmed untouched: nothing lost
    EXPECT_EQ(stop(), QStringList({"gate", "1"}));

    editStop([&](QWidget* form) {
        // One click turns the checked box off, and the typed text is appended to 'gate', giving
        // "gate west" and 0.
        QTest::mouseClick(form->findChild<QCheckBox*>("chkDone"), Qt::LeftButton);
        QTest::keyClicks(form->findChild<QLineEdit*>("edtNote"), QStringLiteral(" west"));
    });
    QTest::mouseClick(child<QWidget>("btnSave"), Qt::LeftButton);
    EXPECT_EQ(stop(), QStringList({"gate west", "0"}));
    // No message box may have appeared during either edit, and boxDump shows any that did.
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}
