// The JSON between the map and its page: what a batch carries and how the
// page's events are read, including events that are not ours.

#include "platform/map/ViewBatch.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

using namespace kestro::map;

TEST(ViewBatch, MarkersCarryWhatThePageDraws)
{
    MapModel model;
    // Changes made through the returned reference show up in the batch.
    Marker& a = model.addMarker({1.5, 2.5}, QStringLiteral("A"));
    a.draggable = true;
    a.infoHtml = QStringLiteral("<b>x</b>");
    a.infoOpen = true;
    Marker& b = model.addMarker({3, 4});
    b.visible = false;
    b.infoHtml = QStringLiteral("closed");
    const QJsonArray list = QJsonDocument::fromJson(markersBatch(model.markers())).object().value("markers").toArray();
    ASSERT_EQ(list.size(), 2);
    // An info window is sent only when it is open. `b` has text but is closed.
    EXPECT_EQ(list[0].toObject().value("info").toString(), QStringLiteral("<b>x</b>"));
    EXPECT_TRUE(list[0].toObject().value("drag").toBool());
    EXPECT_EQ(list[0].toObject().value("lat").toDouble(), 1.5);
    EXPECT_TRUE(list[1].toObject().value("hidden").toBool());
    EXPECT_FALSE(list[1].toObject().contains("info"));   // a closed window is not sent
    EXPECT_NE(list[0].toObject().value("id").toInt(), list[1].toObject().value("id").toInt());
}

TEST(ViewBatch, MarkerTextsComeBackAsTheyWere)
{
    MapModel model;
    const QString texts[] = {QStringLiteral("quote \" back\\slash"), QStringLiteral("line\r\nbreak\ttab\x01\x1f"),
                             QStringLiteral("Страна 日本 🌍"), QStringLiteral("</script><b>x</b>"), QString()};
    for (const QString& t : texts) {
        // These coordinates need many digits to be written exactly.
        Marker& m = model.addMarker({-0.000001, 179.99999999}, t);
        m.infoHtml = t;
        m.infoOpen = true;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(markersBatch(model.markers()), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonArray list = doc.object().value("markers").toArray();
    ASSERT_EQ(list.size(), int(std::size(texts)));
    for (int i = 0; i < list.size(); ++i) {
        // The null QString comes back as an empty string, which QString treats as equal to null.
        EXPECT_EQ(list[i].toObject().value("title").toString(), texts[i]);
        EXPECT_EQ(list[i].toObject().value("info").toString(), texts[i]);
        EXPECT_EQ(list[i].toObject().value("lat").toDouble(), -0.000001);
        EXPECT_EQ(list[i].toObject().value("lng").toDouble(), 179.99999999);
    }
    // An empty list still gives a valid document with an empty "markers" array.
    EXPECT_EQ(QJsonDocument::fromJson(markersBatch({})).object().value("markers").toArray().size(), 0);
}

TEST(ViewBatch, ABatchHeldStaysAsWrittenWhileTheNextIsWritten)
{
    // one load's batch still queued for the page while the next load's is
    // written, then a smaller one over a batch nobody holds any more
    MapModel model;
    for (int i = 0; i < 500; ++i) model.addMarker({i * 0.001, 2}, QStringLiteral("first %1").arg(i));
    const QByteArray held = markersBatch(model.markers());
    // Built from a pointer and a size, so it is a separate copy of the bytes, not shared data.
    const QByteArray heldCopy(held.constData(), held.size());
    model.clearMarkers();
    for (int i = 0; i < 600; ++i) model.addMarker({3, i * 0.001}, QStringLiteral("second %1").arg(i));
    QByteArray next = markersBatch(model.markers());
    // Writing the 600-marker batch must not change the bytes of the batch still held.
    EXPECT_EQ(held, heldCopy);
    EXPECT_EQ(QJsonDocument::fromJson(next).object().value("markers").toArray().size(), 600);

    // Dropping the second batch means the third one is written while nobody holds the previous
    // one.
    next.clear();
    model.clearMarkers();
    for (int i = 0; i < 300; ++i) model.addMarker({5, 6}, QStringLiteral("third %1").arg(i));
    const QJsonArray list = QJsonDocument::fromJson(markersBatch(model.markers())).object().value("markers").toArray();
    ASSERT_EQ(list.size(), 300);
    EXPECT_EQ(list[0].toObject().value("title").toString(), QStringLiteral("third 0"));
    EXPECT_EQ(list[299].toObject().value("title").toString(), QStringLiteral("third 299"));
    EXPECT_EQ(held, heldCopy);
    EXPECT_EQ(QJsonDocument::fromJson(markersBatch({})).object().value("markers").toArray().size(), 0);
}

TEST(ViewBatch, MarkerPositionsReadBackAsTheSameNumber)
{
    // JSON has no NaN or infinity: those go as 0, so the page still reads the batch
    const struct {
        double given, read;
    } cases[] = {
        {0, 0}, {-0.000001, -0.000001}, {1e-7, 1e-7}, {55.75, 55.75}, {-33.868821, -33.868821}, {0.1, 0.1},
        {999999999.999999, 999999999.999999}, {0.0000005, 0.0000005}, {51.123456789012345, 51.123456789012345},
        {-179.99999999, -179.99999999}, {1e21, 1e21}, {123456789.125, 123456789.125}, {12.00005, 12.00005},
        {3.010203, 3.010203},
        {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::denorm_min()},
        {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
    };
    MapModel model;
    // Longitude is the negated latitude. Each marker also gets a 12×40 icon, sent as "size".
    for (const auto& c : cases) model.addMarker({c.given, -c.given}).iconSize = QSize(12, 40);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(markersBatch(model.markers()), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonArray list = doc.object().value("markers").toArray();
    ASSERT_EQ(list.size(), int(std::size(cases)));
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject m = list[i].toObject();
        // The markers come back in model order, each with the id the model gave it.
        EXPECT_EQ(m.value("id").toInt(), model.marker(i).id);
        // The values are compared exactly, so the writer must give enough digits to rebuild each
        // double, such as 51.123456789012345 or denorm_min.
        EXPECT_EQ(m.value("lat").toDouble(), cases[i].read) << cases[i].given;
        EXPECT_EQ(m.value("lng").toDouble(), -cases[i].read) << cases[i].given;
        EXPECT_EQ(m.value("size").toArray(), (QJsonArray{12, 40}));
    }
}

TEST(ViewBatch, PageEvents)
{
    // A map click has no id, so it reads -1. A drag end with no button reads 0. Button 99 reads as
    // 2. "eval" and text that is not JSON give None.
    const struct {
        const char* json;
        ViewEvent::Kind kind;
        int id, button;
    } cases[] = {
        {R"({"event":"click","lat":1,"lng":2,"x":3,"y":4,"button":1})", ViewEvent::MapClick, -1, 1},
        {R"({"event":"markerclick","id":7,"button":0})", ViewEvent::MarkerClick, 7, 0},
        {R"({"event":"markerdragend","id":2})", ViewEvent::MarkerDragEnd, 2, 0},
        {R"({"event":"polygonclick","id":3,"button":2})", ViewEvent::PolygonClick, 3, 2},
        {R"({"event":"markerclick","id":1,"button":99})", ViewEvent::MarkerClick, 1, 2},
        {R"({"event":"eval"})", ViewEvent::None, -1, 0},
        {R"(not json)", ViewEvent::None, -1, 0},
    };
    for (const auto& c : cases) {
        const ViewEvent e = parseViewEvent(c.json);
        EXPECT_EQ(e.kind, c.kind) << c.json;
        // A None event carries nothing else to check.
        if (e.kind == ViewEvent::None) continue;
        EXPECT_EQ(e.id, c.id) << c.json;
        EXPECT_EQ(e.button, c.button) << c.json;
    }
    // A moveend event carries the zoom, the centre and the view size in pixels.
    const ViewEvent moved = parseViewEvent(R"({"event":"moveend","zoom":5,"centreLat":10,"centreLng":20,"width":300,"height":200})");
    EXPECT_EQ(moved.zoom, 5);
    EXPECT_EQ(moved.centre, (LatLng{10, 20}));
    EXPECT_EQ(moved.size, QSize(300, 200));
}
