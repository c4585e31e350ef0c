#pragma once
// Positions on the earth and their place on a Web Mercator map: the tile
// world of zoom z is 256·2^z pixels square, north-west corner at (0, 0).

#include <QPointF>
#include <QSize>
#include <QVector>

namespace kestro::map {

struct LatLng {
    double lat = 0;
    double lng = 0;
    bool operator==(const LatLng&) const = default;
};

// The smallest box holding the positions given to it; invalid until the first.
struct Bounds {
    LatLng southWest, northEast;
    bool valid = false;

    void extend(LatLng p);
    LatLng centre() const;
    bool contains(LatLng p) const;
};

constexpr int kTileSize = 256;
constexpr int kMinZoom = 0;
constexpr int kMaxZoom = 21;
// The projection's limit: beyond it a map has no square world.
constexpr double kMaxLatitude = 85.0511287798066;

// Pixel of the tile world at zoom (fractional zooms allowed).
QPointF toWorld(LatLng p, double zoom);
LatLng fromWorld(QPointF world, double zoom);

// Great-circle distance in metres (haversine on the mean earth radius).
double distanceMeters(LatLng a, LatLng b);

// Area enclosed by a ring of positions in square metres (on the sphere of
// the mean earth radius); the ring need not repeat its first point.
double areaSquareMeters(const QVector<LatLng>& ring);

// The largest whole zoom at which the bounds fit into a view of `size`
// pixels, less `padding` pixels on every side; kMaxZoom for a single point.
int zoomToFit(const Bounds& b, QSize size, int padding = 0);

} // namespace kestro::map
