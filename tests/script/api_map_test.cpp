// The map's script API as a project script meets it: markers added through
// the collection (and the map's last added marker), the var outputs written
// back whatever the result, MapZoomTo answering 1 or 0, information windows
// by position, a marker's ID against its dbID, and geocoding services.

#include "HostFixture.h"

#include "controls/TdbMap.h"
#include "support/MapServices.h"

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::test;

namespace {

// The project's forms: one script-enabled main form holding a single 400 by 300 map control, which
// every procedure below reaches as frmMain.map.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main><frmMain Caption="Test" Width="400" Height="300" ScriptEnabled="True">
  <TdbMap Name="map" Width="400" Height="300"/>
</frmMain></main>
)";

// Procedures the tests call by name; the script's main block is empty, so nothing runs until a
// test calls one and collects its notes.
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

begin
end.
)";

// Each test builds a fresh project from these forms and this script, so markers added in one test
// never reach another.
class MapApi : public ScriptApiTest {
protected:
    MapApi() : ScriptApiTest(kForms, kScript) {}
};

} // namespace

TEST_F(MapApi, MarkersThroughTheCollection)
{
    // Trace: the count starts at 0; after two adds it is 2 and the first marker's latitude is 10;
    // its dbID is 0 while the second's ID and Index are both 1; bounds over (10,20) and (30,40)
    // give north-east latitude 30 and south-west longitude 20; MapZoomTo answers 1 and MapPanTo
    // True; deleting position 0 leaves one marker, at latitude 30.
    EXPECT_EQ(call("Markers"), QStringLiteral("0\n2 10\nlast is the second\n0 1 1\n30 20\n1 True\n1 30"));
    auto* map = child<TdbMap>("map");
    ASSERT_EQ(map->markerCount(), 1);
    // The survivor is the marker added second, so its dbID is still 0, not the 42 written to the
    // first.
    EXPECT_EQ(map->model().marker(0).dbID, 0);   // the deleted one had 42
}

TEST_F(MapApi, VarOutputsAreWrittenBackWhateverTheResult)
{
    // 37 + 37/60 + 6/3600 gives 37.6183333333333, and 55 + 45/60 + 36/3600 gives 55.76, negative
    // for S. The text "east"/"north" does not parse, so the call answers False yet still
    // overwrites both 5s with 0. Panning to 0,0 puts that point at 200,150, the centre of the map,
    // and converting back gives 0,0. The distance divided by 1000 rounds to 633.
    EXPECT_EQ(call("Outputs"), QStringLiteral("True 37.6183333333333 -55.76\nFalse 0 0\n200,150\n0,0\n633"));
}

TEST_F(MapApi, InformationWindowsByPosition)
{
    // Positions count from 0: position 1 is the second marker and opens with its HTML, while
    // position 2 has no marker and answers False.
    EXPECT_EQ(call("Windows"), QStringLiteral("True False"));
    auto* map = child<TdbMap>("map");
    EXPECT_TRUE(map->model().marker(1).infoOpen);
    EXPECT_EQ(map->model().marker(1).infoHtml, QStringLiteral("<b>two</b>"));
    run(QStringLiteral("CloseWindows"));
    // Closing every window clears the open flag that the call at position 1 set.
    EXPECT_FALSE(map->model().marker(1).infoOpen);
}

TEST_F(MapApi, GeocodingServiceAnswersItsResultOrdinal)
{
    MapServiceServer services;
    ASSERT_TRUE(services.running());
    // settings.ini names the geocoder URL, pointing at the local service with {address} in its
    // query.
    p.write("settings.ini", QStringLiteral("[Options]\n[Map]\nGeocoderUrl=%1\n")
                                .arg(services.url(QStringLiteral("/geocode?address={address}")))
                                .toUtf8());
    // The address beginning "ok" answers ordinal 0 with latitude 55.7558; "limit" answers 2 and no
    // latitude is read.
    EXPECT_EQ(call("Geocode"), QStringLiteral("0 55.7558\n2"));
}
