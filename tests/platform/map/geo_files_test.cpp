// Routes, shapes and points of interest read from files: what is read, what
// is skipped, and damaged files.

#include "platform/map/GeoFiles.h"

#include <gtest/gtest.h>

using namespace kestro::map;

TEST(GeoFiles, GpxTracksRoutesAndWaypoints)
{
    // Expected: the waypoint Camp, each of the two track segments, and the route, which makes four
    // shapes; the empty segment makes none.
    const QByteArray gpx = R"(<?xml version="1.0"?>
<gpx version="1.1" xmlns="http://www.topografix.com/GPX/1/1">
 <wpt lat="55.1" lon="37.1"><name>Camp</name></wpt>
 <trk><trkseg><trkpt lat="55.0" lon="37.0"/><trkpt lat="55.5" lon="37.5"/><trkpt lat="999" lon="1"/></trkseg>
      <trkseg><trkpt lat="56" lon="38"/></trkseg></trk>
 <rte><rtept lat="-33.9" lon="151.2"/><rtept lat="x" lon="1"/></rte>
 <trk><trkseg></trkseg></trk>
</gpx>)";
    const GeoData d = readGpx(gpx);
    EXPECT_TRUE(d.error.isEmpty()) << d.error.toStdString();
    ASSERT_EQ(d.shapes.size(), 4);
    EXPECT_EQ(d.shapes[0].kind, GeoShape::Point);
    // The lat="999" point is dropped as out of range, and the two segments of one trk come out as
    // separate shapes.
    EXPECT_EQ(d.shapes[1].path, (QVector<LatLng>{{55.0, 37.0}, {55.5, 37.5}}));
    EXPECT_EQ(d.shapes[2].path, (QVector<LatLng>{{56, 38}}));
    // The rtept with lat "x" is skipped; negative latitudes and longitudes above 100 are kept.
    EXPECT_EQ(d.shapes[3].path, (QVector<LatLng>{{-33.9, 151.2}}));
}

TEST(GeoFiles, DamagedXmlKeepsWhatWasReadAndSaysWhere)
{
    // The input breaks off inside an attribute; the point already read is kept as a one-point
    // shape and the error is set.
    const GeoData d = readGpx("<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"/><trkpt lat=");
    ASSERT_EQ(d.shapes.size(), 1);
    EXPECT_FALSE(d.error.isEmpty());
    EXPECT_FALSE(readKml("<kml><<<").error.isEmpty());
    // A long run of '<' characters yields no shapes.
    EXPECT_TRUE(readGpx(QByteArray(100000, '<')).shapes.isEmpty());
}

TEST(GeoFiles, KmlPlacemarksWithoutInnerRings)
{
    // KML writes lng,lat[,alt], so 37.62,55.75 is read as lat 55.75, lng 37.62.
    const QByteArray kml = R"(<kml xmlns="http://www.opengis.net/kml/2.2"><Document>
<Placemark><name>Office</name><Point><coordinates>37.62,55.75,0</coordinates></Point></Placemark>
<Placemark><name>Road</name><LineString><coordinates>
  37.0,55.0 37.5,55.5,120
  bad 38,56
</coordinates></LineString></Placemark>
<Placemark><name>Park</name><Polygon>
 <outerBoundaryIs><LinearRing><coordinates>0,0 1,0 1,1 0,0</coordinates></LinearRing></outerBoundaryIs>
 <innerBoundaryIs><LinearRing><coordinates>0.2,0.2 0.3,0.2 0.2,0.2</coordinates></LinearRing></innerBoundaryIs>
</Polygon></Placemark></Document></kml>)";
    const GeoData d = readKml(kml);
    EXPECT_TRUE(d.error.isEmpty()) << d.error.toStdString();
    ASSERT_EQ(d.shapes.size(), 3);
    EXPECT_EQ(d.shapes[0].kind, GeoShape::Point);
    EXPECT_EQ(d.shapes[0].name, QStringLiteral("Office"));
    EXPECT_EQ(d.shapes[0].path, (QVector<LatLng>{{55.75, 37.62}}));
    // The altitude 120 is ignored and the token "bad" is skipped, but 38,56 after it is still
    // read.
    EXPECT_EQ(d.shapes[1].path, (QVector<LatLng>{{55.0, 37.0}, {55.5, 37.5}, {56, 38}}));
    EXPECT_EQ(d.shapes[2].kind, GeoShape::Area);
    // Only the outer ring's four points are kept; the inner ring is dropped.
    EXPECT_EQ(d.shapes[2].path.size(), 4);
}

TEST(GeoFiles, GeoJsonGeometriesAndFeatures)
{
    // GeoJSON is also [lng, lat]; the polygon has a hole and the collection nests two geometries.
    const QByteArray json = R"({"type":"FeatureCollection","features":[
 {"type":"Feature","properties":{"name":"Route"},"geometry":{"type":"LineString","coordinates":[[37,55],[37.5,55.5],["x",1]]}},
 {"type":"Feature","properties":{},"geometry":{"type":"MultiPolygon","coordinates":[[[[0,0],[1,0],[1,1],[0,0]],[[0.2,0.2],[0.3,0.3],[0.2,0.2]]]]}},
 {"type":"Feature","geometry":{"type":"GeometryCollection","geometries":[{"type":"Point","coordinates":[10,20]},{"type":"MultiLineString","coordinates":[[[1,2],[3,4]],[[5,6]]]}]}}
]})";
    const GeoData d = readGeoJson(json);
    EXPECT_TRUE(d.error.isEmpty());
    // Five shapes: the LineString, the MultiPolygon's outer ring, the Point, and the two
    // MultiLineString lines.
    ASSERT_EQ(d.shapes.size(), 5);
    EXPECT_EQ(d.shapes[0].name, QStringLiteral("Route"));
    EXPECT_EQ(d.shapes[0].path, (QVector<LatLng>{{55, 37}, {55.5, 37.5}}));
    EXPECT_EQ(d.shapes[1].kind, GeoShape::Area);
    EXPECT_EQ(d.shapes[1].path.size(), 4);
    EXPECT_EQ(d.shapes[2].path, (QVector<LatLng>{{20, 10}}));
    // shapes[4] is the MultiLineString's second line, [[5,6]], read as lat 6, lng 5.
    EXPECT_EQ(d.shapes[4].path, (QVector<LatLng>{{6, 5}}));
    EXPECT_FALSE(readGeoJson("{\"type\":").error.isEmpty());
    // deep nesting is cut, not followed
    QByteArray deep;
    // 5000 nested, never-closed collections; the reader stops descending instead of following
    // them.
    for (int i = 0; i < 5000; ++i) deep += R"({"type":"GeometryCollection","geometries":[)";
    EXPECT_TRUE(readGeoJson(deep).shapes.isEmpty());
}

TEST(GeoFiles, PoiListsReadAndWritten)
{
    // Rows are lng,lat[,title], and a quote inside a quoted title is doubled. Spaces around fields
    // and CRLF are accepted; the non-numeric row, the blank line and longitude 200 are skipped,
    // and 10,20 gets an empty title.
    const QByteArray file = "37.62,55.75,\"Red \"\"Square\"\"\"\n"
                            "  30.31 , 59.94 , Hermitage\r\n"
                            "not,a,point\n"
                            "\n"
                            "10,20\n"
                            "200,10,\"out of range\"\n";
    const QVector<Poi> points = readPoi(file);
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points[0].position, (LatLng{55.75, 37.62}));
    EXPECT_EQ(points[0].title, QStringLiteral("Red \"Square\""));
    EXPECT_EQ(points[1].title, QStringLiteral("Hermitage"));
    EXPECT_EQ(points[2].title, QString());
    // Writing puts the title in quotes, doubles the inner quotes and ends the row with \n.
    EXPECT_EQ(writePoi({points[0]}), QByteArray("37.62,55.75,\"Red \"\"Square\"\"\"\n"));
    // Reading back what was written gives the same positions and titles.
    const QVector<Poi> again = readPoi(writePoi(points));
    ASSERT_EQ(again.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(again[i].position, points[i].position);
        EXPECT_EQ(again[i].title, points[i].title);
    }
}
