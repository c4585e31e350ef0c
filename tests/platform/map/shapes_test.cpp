// Polylines, polygons and layers in the map model and in the batches the
// view draws; the padding of a fit; where a photo says it was taken.

#include "platform/map/GeoFiles.h"
#include "platform/map/MapModel.h"
#include "platform/map/ViewBatch.h"

#include <QBuffer>
#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

using namespace kestro::map;

TEST(MapShapes, BoundsAndAreaByShapeType)
{
    Shape circle;
    circle.type = Shape::Circle;
    circle.centre = {0, 0};
    circle.radius = 1000;
    EXPECT_NEAR(circle.area(), M_PI * 1e6, 1);
    EXPECT_NEAR(circle.bounds().northEast.lat, 1000 / 111320.0, 1e-6);
    EXPECT_NEAR(circle.bounds().southWest.lng, -1000 / 111320.0, 1e-6);

    // one degree square at the equator, as a path and as a rectangle
    Shape square;
    // This shape has no type set, so it is measured by its path. A degree is about 111.2 km at the
    // equator, so the square is about 111.2² ≈ 12364 km², and the test allows 60 km² either way.
    square.path = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    Shape rectangle;
    rectangle.type = Shape::Rectangle;
    rectangle.rectangle.extend({0, 0});
    rectangle.rectangle.extend({1, 1});
    EXPECT_NEAR(square.area() / 1e6, 12364, 60);
    // A rectangle given by its two corners must measure the same as the same square given as a
    // four-point path, to within one square metre.
    EXPECT_NEAR(rectangle.area(), square.area(), 1);
    // the winding does not make an area negative
    Shape reversed = square;
    std::reverse(reversed.path.begin(), reversed.path.end());
    EXPECT_NEAR(reversed.area(), square.area(), 1e-6);

    Shape line;
    line.path = {{0, 0}, {1, 1}};
    // Two points enclose nothing, so the area is exactly 0. A default Shape has no points, so its
    // bounds stay invalid.
    EXPECT_EQ(line.area(), 0);
    EXPECT_FALSE(Shape().bounds().valid);
}

// Checks that a shape keeps its id when it moves to another place in its list. Each change is
// reported through `changed`, naming the part of the model it touched.
TEST(MapShapes, ShapesKeepTheirIdsWhileTheListChanges)
{
    MapModel m;
    QVector<MapModel::Part> told;
    m.changed = [&](MapModel::Part p) { told << p; };
    const int a = m.addPolygon().id, b = m.addPolygon().id, c = m.addPolyline().id;
    EXPECT_NE(a, b);
    // There are only two polygons, so index 5 lands on index 1. Polygon a ends up after b.
    m.moveShape(MapModel::Part::Polygons, 0, 5);   // past the end: to the last place
    EXPECT_EQ(m.polygons()[1].id, a);
    ASSERT_NE(m.polygon(a), nullptr);
    // Lookups are by kind, so a polygon's id finds nothing among the polylines.
    EXPECT_EQ(m.polyline(a), nullptr);
    EXPECT_NE(m.polyline(c), nullptr);
    EXPECT_EQ(told.back(), MapModel::Part::Polygons);

    told.clear();
    // The layer holds one Line GeoShape with two points, named "road".
    m.addLayer({{GeoShape::Line, {{1, 2}, {3, 4}}, QStringLiteral("road")}});
    m.addLayer({});
    m.deleteLayer(0);
    m.deleteLayer(7);   // no such layer: nothing told
    // Two adds and one real delete give three Layers reports. The delete of index 7 adds none.
    EXPECT_EQ(told, (QVector<MapModel::Part>{MapModel::Part::Layers, MapModel::Part::Layers, MapModel::Part::Layers}));
    ASSERT_EQ(m.layers().size(), 1);
    // Deleting index 0 leaves the layer added second, and its id is still 1, not its new index.
    EXPECT_EQ(m.layers()[0].id, 1);
}

TEST(MapShapes, FitWithPaddingKeepsEveryPointInsideTheMargin)
{
    MapModel m;
    m.setSize({400, 300});
    Bounds b;
    // The box spans latitudes 55.0–55.9 and longitudes 37.0–38.2.
    for (LatLng p : {LatLng{55.0, 37.0}, LatLng{55.9, 38.2}, LatLng{55.3, 37.6}}) b.extend(p);

    m.zoomTo(b);
    // Gives the smallest pixel distance from either corner of the box to any side of the 400×300
    // view.
    const auto nearestEdge = [&] {
        double d = 1e9;
        for (LatLng p : {b.southWest, b.northEast}) {
            const QPointF px = m.pixelOf(p);
            d = std::min({d, px.x(), px.y(), 400 - px.x(), 300 - px.y()});
        }
        return d;
    };
    const int unpadded = m.view().zoom;
    m.zoomTo(b, 60);
    // With a 60 px margin both corners sit at least 59.5 px inside. The half pixel allows for
    // rounding.
    EXPECT_GE(nearestEdge(), 59.5);
    // Padding leaves less room for the box, so the zoom can only stay the same or go lower.
    EXPECT_LE(m.view().zoom, unpadded);

    // a view too small for the margin still shows the box
    m.setSize({100, 80});
    // Two 60 px margins need 120 px, more than the 100×80 view has. The test only asks that the
    // box stays inside the view.
    m.zoomTo(b, 60);
    EXPECT_GE(nearestEdge(), 0);
}

TEST(MapShapes, BatchesCarryWhatTheViewDraws)
{
    Shape circle;
    circle.id = 3;
    circle.type = Shape::Circle;
    circle.centre = {10, 20};
    circle.radius = 500;
    circle.label.text = QStringLiteral("<b>Lake</b>");
    circle.label.offsetLeft = 4;
    Shape line;
    line.path = {{1, 2}};
    line.clickable = false;
    // shapesBatch takes polylines first and polygons second. The line goes under "polylines" and
    // the circle under "polygons".
    const QJsonObject shapes = QJsonDocument::fromJson(shapesBatch({line}, {circle})).object().value("shapes").toObject();
    const QJsonObject area = shapes.value("polygons").toArray().at(0).toObject();
    EXPECT_EQ(area.value("centre").toArray(), (QJsonArray{10, 20}));
    EXPECT_EQ(area.value("radius").toDouble(), 500);
    EXPECT_EQ(area.value("label").toObject().value("text").toString(), QStringLiteral("<b>Lake</b>"));
    // The offset goes as a [left, top] pair. Top was never set, so it reads 0.
    EXPECT_EQ(area.value("label").toObject().value("offset").toArray(), (QJsonArray{4, 0}));
    const QJsonObject polyline = shapes.value("polylines").toArray().at(0).toObject();
    // The fallback is true, so this passes only if "clickable" is present and false.
    EXPECT_FALSE(polyline.value("clickable").toBool(true));
    // A shape with no label text gets no "label" key at all.
    EXPECT_FALSE(polyline.contains("label"));

    // Layer 7 holds a point named "Camp" and an unnamed three-point area. The kinds go to the page
    // as lower-case words.
    Layer layer{7, {{GeoShape::Point, {{1, 2}}, QStringLiteral("Camp")}, {GeoShape::Area, {{0, 0}, {0, 1}, {1, 1}}, {}}}};
    const QJsonArray layers = QJsonDocument::fromJson(layersBatch({layer})).object().value("layers").toArray();
    ASSERT_EQ(layers.size(), 1);
    const QJsonArray drawn = layers[0].toObject().value("shapes").toArray();
    EXPECT_EQ(drawn[0].toObject().value("kind").toString(), QStringLiteral("point"));
    EXPECT_EQ(drawn[0].toObject().value("name").toString(), QStringLiteral("Camp"));
    EXPECT_EQ(drawn[1].toObject().value("kind").toString(), QStringLiteral("area"));

    Marker photo;
    photo.icon = QStringLiteral("file:///p.jpg");
    photo.iconSize = {64, 48};
    const QJsonObject marker = QJsonDocument::fromJson(markersBatch({photo})).object().value("markers").toArray()[0].toObject();
    // A photo marker sends its icon size as [width, height]. It has no "zoomSize" key when none
    // was set.
    EXPECT_EQ(marker.value("size").toArray(), (QJsonArray{64, 48}));
    EXPECT_FALSE(marker.contains("zoomSize"));
}

namespace {

// A JPEG header with an EXIF block holding GPS latitude and longitude.
QByteArray exifJpeg(QDataStream::ByteOrder order, char latRef, double lat, char lngRef, double lng,
                    quint32 gpsOffset = 26)
{
    // The TIFF header is the byte-order letters, the magic 42, and IFD0 at offset 8. IFD0 is a
    // 2-byte count plus one 12-byte entry plus a 4-byte link, 18 bytes in all, so the GPS IFD
    // starts at 26.
    QByteArray tiff;
    QDataStream out(&tiff, QIODevice::WriteOnly);
    out.setByteOrder(order);
    out.writeRawData(order == QDataStream::BigEndian ? "MM" : "II", 2);
    out << quint16(42) << quint32(8);
    // IFD0: only the GPS pointer
    out << quint16(1) << quint16(0x8825) << quint16(4) << quint32(1) << gpsOffset << quint32(0);
    // GPS IFD at 26: four entries, then the two rationals triples at 80 and 104
    out << quint16(4);
    // Writes an ASCII entry (type 2, count 2) whose value fits inline in 4 bytes: the letter, a
    // NUL and two bytes of padding.
    const auto ref = [&](quint16 tag, char r) {
        out << tag << quint16(2) << quint32(2);
        out.writeRawData(QByteArray(1, r).append('\0').append(2, '\0').constData(), 4);
    };
    ref(1, latRef);
    // Latitude, tag 2, is three RATIONALs (type 5) at 80. The GPS IFD is 2 + 4·12 + 4 = 54 bytes
    // long, so 26 + 54 = 80. The 24 bytes of latitude rationals then put longitude at 104.
    out << quint16(2) << quint16(5) << quint32(3) << quint32(80);
    ref(3, lngRef);
    out << quint16(4) << quint16(5) << quint32(3) << quint32(104);
    // A next-IFD link of 0 ends the chain.
    out << quint32(0);
    for (double v : {lat, lng}) {
        // Splits the degrees into whole degrees, minutes and seconds. For example, 55.7558 gives
        // 55°, then 0.7558·60 = 45.348 gives 45′, then 0.348·60 = 20.88″, stored as 20880/1000.
        const int deg = int(v), min = int((v - deg) * 60);
        const double sec = ((v - deg) * 60 - min) * 60;
        out << quint32(deg) << quint32(1) << quint32(min) << quint32(1) << quint32(std::lround(sec * 1000)) << quint32(1000);
    }
    // The SOI marker comes first, then an APP0 segment of length 4 (its own two length bytes plus
    // "ab"). The reader must skip this segment to find the APP1.
    QByteArray jpeg("\xFF\xD8\xFF\xE0\x00\x04" "ab", 8);   // an APP0 first, as cameras write
    // The APP1 length counts its own 2 length bytes, the 6 bytes of "Exif\0\0", and the whole TIFF
    // block.
    const int length = 2 + 6 + int(tiff.size());
    jpeg += QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xff) + QByteArray("Exif\0\0", 6) + tiff;
    // A start-of-scan marker ends the header.
    jpeg += QByteArray("\xFF\xDA\x00\x02", 4);
    return jpeg;
}

} // namespace

TEST(GeoImages, ExifPositionFromEitherByteOrder)
{
    struct Case {
        QDataStream::ByteOrder order;
        char latRef, lngRef;
        LatLng expected;
    };
    for (const Case& c : {Case{QDataStream::LittleEndian, 'N', 'E', {55.7558, 37.6173}},
                          Case{QDataStream::BigEndian, 'S', 'W', {-55.7558, -37.6173}}}) {
        // Seconds are kept to a thousandth. That is about 2.8·10⁻⁷ degrees, well inside the 1e-6
        // tolerance. 'S' and 'W' flip the sign.
        const auto p = exifPosition(exifJpeg(c.order, c.latRef, 55.7558, c.lngRef, 37.6173));
        ASSERT_TRUE(p.has_value());
        EXPECT_NEAR(p->lat, c.expected.lat, 1e-6);
        EXPECT_NEAR(p->lng, c.expected.lng, 1e-6);
    }
}

TEST(GeoImages, DamagedOrSilentPhotosGiveNoPosition)
{
    const QByteArray good = exifJpeg(QDataStream::LittleEndian, 'N', 1, 'E', 2);
    // The last 40 bytes are the 4-byte scan marker and 36 of the 48 rational bytes. Longitude's
    // triple is gone, and only 12 of latitude's 24 bytes are left.
    EXPECT_FALSE(exifPosition(good.left(good.size() - 40)).has_value());      // rationals cut off
    // The GPS pointer lies far past the end of the TIFF block.
    EXPECT_FALSE(exifPosition(exifJpeg(QDataStream::LittleEndian, 'N', 1, 'E', 2, 0xFFFFFFF0)).has_value());
    EXPECT_FALSE(exifPosition(QByteArray("\xFF\xD8\xFF\xDA\x00\x02", 6)).has_value());  // no EXIF at all
    EXPECT_FALSE(exifPosition("GIF89a").has_value());
    EXPECT_FALSE(exifPosition(QByteArray()).has_value());
    // A latitude of 95 degrees is out of range, so no position is given.
    EXPECT_FALSE(exifPosition(exifJpeg(QDataStream::LittleEndian, 'N', 95, 'E', 2)).has_value());  // no such latitude
}
