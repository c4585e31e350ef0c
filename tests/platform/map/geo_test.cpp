// Positions, the Web Mercator tile world and the view's pixels.

#include "platform/map/Geo.h"
#include "platform/map/MapModel.h"

#include <gtest/gtest.h>

using namespace kestro::map;

TEST(Geo, TileWorldAtKnownPoints)
{
    // The world is 256·2^zoom pixels square; x runs east from lng -180, and y runs down from the
    // top edge. For example, (0,0) at zoom 0 is the centre (128,128), and lng -180 at zoom 1 is x
    // 0, y 256 of 512.
    struct Case { LatLng p; double zoom; double x, y; };
    const Case cases[] = {
        {{0, 0}, 0, 128, 128},
        {{0, -180}, 1, 0, 256},
        {{kMaxLatitude, 180}, 2, 1024, 0},
        {{-kMaxLatitude, 0}, 0, 128, 256},
        {{89.9, 0}, 0, 128, 0},  // beyond the projection's limit: the edge
    };
    for (const Case& c : cases) {
        const QPointF w = toWorld(c.p, c.zoom);
        EXPECT_NEAR(w.x(), c.x, 1e-6) << c.p.lat << "," << c.p.lng;
        EXPECT_NEAR(w.y(), c.y, 1e-6) << c.p.lat << "," << c.p.lng;
    }
    const LatLng moscow{55.7558, 37.6173};
    // fromWorld inverts toWorld to within 1e-9 degrees at zoom 13.
    const LatLng back = fromWorld(toWorld(moscow, 13), 13);
    EXPECT_NEAR(back.lat, moscow.lat, 1e-9);
    EXPECT_NEAR(back.lng, moscow.lng, 1e-9);
}

TEST(Geo, DistanceInMetres)
{
    EXPECT_NEAR(distanceMeters({51.5074, -0.1278}, {48.8566, 2.3522}), 343.5e3, 1.5e3);   // London - Paris
    // Half the equator on a sphere of radius about 6371 km is π·6371 ≈ 20015 km.
    EXPECT_NEAR(distanceMeters({0, 0}, {0, 180}), 20015e3, 10e3);                         // half the equator
    EXPECT_DOUBLE_EQ(distanceMeters({55.75, 37.62}, {55.75, 37.62}), 0);
}

TEST(Geo, BoundsAndZoomToFit)
{
    Bounds b;
    EXPECT_FALSE(b.valid);
    // An empty, invalid box falls back to the minimum zoom.
    EXPECT_EQ(zoomToFit(b, {800, 600}), kMinZoom);
    b.extend({55.7, 37.5});
    // A single point has zero extent and gets the maximum zoom.
    EXPECT_EQ(zoomToFit(b, {800, 600}), kMaxZoom);
    b.extend({55.75, 37.62});
    EXPECT_TRUE(b.contains({55.72, 37.6}));
    EXPECT_FALSE(b.contains({55.8, 37.6}));
    const int z = zoomToFit(b, {800, 600});
    // the box fits at z and not at z + 1
    auto fits = [&](int zoom) {
        const QPointF sw = toWorld(b.southWest, zoom), ne = toWorld(b.northEast, zoom);
        return ne.x() - sw.x() <= 800 && sw.y() - ne.y() <= 600;
    };
    EXPECT_TRUE(fits(z));
    EXPECT_FALSE(fits(z + 1));
    // A zero-sized view also falls back to the minimum zoom.
    EXPECT_EQ(zoomToFit(b, {0, 0}), kMinZoom);
}

TEST(MapView, PixelsAndPositionsOfTheView)
{
    MapModel m;
    m.setSize({800, 600});
    m.panTo({55.75, 37.62});
    m.setZoom(12);
    // The centre of the view maps to the middle pixel of 800×600.
    const QPointF centre = m.pixelOf({55.75, 37.62});
    EXPECT_NEAR(centre.x(), 400, 1e-6);
    EXPECT_NEAR(centre.y(), 300, 1e-6);
    // positionAt and pixelOf invert each other.
    const LatLng at = m.positionAt({123, 456});
    const QPointF px = m.pixelOf(at);
    EXPECT_NEAR(px.x(), 123, 1e-6);
    EXPECT_NEAR(px.y(), 456, 1e-6);
    // panning right by a pixel moves the centre east
    m.panBy(100, 0);
    EXPECT_GT(m.view().centre.lng, 37.62);
    EXPECT_NEAR(m.view().centre.lat, 55.75, 1e-9);
    // The zoom is clamped to kMaxZoom.
    m.setZoom(99);
    EXPECT_EQ(m.view().zoom, kMaxZoom);
}

TEST(MapView, ZoomToTheVisibleMarkers)
{
    MapModel m;
    m.setSize({800, 600});
    int changes = 0;
    m.changed = [&](MapModel::Part) { ++changes; };
    m.addMarker({55.7, 37.5});
    m.addMarker({55.75, 37.62});
    // addMarker returns a reference; the hidden marker is left out of markerBounds.
    m.addMarker({10, 10}).visible = false;
    const Bounds b = m.markerBounds();
    EXPECT_DOUBLE_EQ(b.southWest.lat, 55.7);
    EXPECT_DOUBLE_EQ(b.northEast.lng, 37.62);
    m.zoomTo(b);
    for (int i = 0; i < 2; ++i) {
        const QPointF p = m.pixelOf(m.marker(i).position);
        EXPECT_GE(p.x(), 0);
        EXPECT_LE(p.x(), 800);
        EXPECT_GE(p.y(), 0);
        EXPECT_LE(p.y(), 600);
    }
    // changed fires for each addMarker and again for the zoom, so more than three times.
    EXPECT_GT(changes, 3);
}

TEST(MapModelTest, MarkerIdsAreNeverReusedAndMovesKeepThem)
{
    MapModel m;
    m.addMarker({1, 1});
    m.addMarker({2, 2});
    m.deleteMarker(0);
    // The first two markers got ids 0 and 1; after the delete the counter still goes on to 2.
    EXPECT_EQ(m.addMarker({3, 3}).id, 2);
    // Order goes from [1, 2] to [2, 1], and the ids travel with their markers.
    m.moveMarker(1, 0);
    EXPECT_EQ(m.marker(0).id, 2);
    EXPECT_EQ(m.marker(1).id, 1);
    // An index past the end moves the marker to the last place, giving [1, 2] again.
    m.moveMarker(0, 99);
    EXPECT_EQ(m.marker(1).id, 2);
    // Deleting an index that does not exist changes nothing.
    m.deleteMarker(7);
    EXPECT_EQ(m.markerCount(), 2);
    m.clearMarkers();
    EXPECT_EQ(m.markerCount(), 0);
}
