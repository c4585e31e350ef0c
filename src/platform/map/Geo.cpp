/*
 * Converts between positions and pixels of the Web Mercator tile world, measures great-circle
 * distances and ring areas on a sphere of the mean earth radius, and picks a zoom that fits a box;
 * Bounds is the box the other helpers and the map code share.
 */
#include "platform/map/Geo.h"

#include <algorithm>
#include <cmath>

namespace kestro::map {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadius = 6371008.8; // mean radius, metres

// The world's edge length in pixels doubles with each zoom step: 256 at zoom 0, 512 at zoom 1, and
// fractional zooms fall in between.
double worldSize(double zoom) { return kTileSize * std::exp2(zoom); }

} // namespace

void Bounds::extend(LatLng p)
{
    // The first position both opens the box and is its only corner, so an invalid box never mixes
    // its zero-initialised corners into the result.
    if (!valid) {
        southWest = northEast = p;
        valid = true;
        return;
    }
    southWest.lat = std::min(southWest.lat, p.lat);
    southWest.lng = std::min(southWest.lng, p.lng);
    northEast.lat = std::max(northEast.lat, p.lat);
    northEast.lng = std::max(northEast.lng, p.lng);
}

LatLng Bounds::centre() const
{
    return {(southWest.lat + northEast.lat) / 2, (southWest.lng + northEast.lng) / 2};
}

bool Bounds::contains(LatLng p) const
{
    // An invalid box contains nothing, even the point it would start at.
    return valid && p.lat >= southWest.lat && p.lat <= northEast.lat && p.lng >= southWest.lng
        && p.lng <= northEast.lng;
}

QPointF toWorld(LatLng p, double zoom)
{
    const double size = worldSize(zoom);
    // Latitude is clamped to the projection limit first, because at ±90° tan and 1/cos grow
    // without bound and y would be infinite; for example, lat 0 and lng 0 at zoom 0 give (128,
    // 128), the middle of the world.
    const double lat = std::clamp(p.lat, -kMaxLatitude, kMaxLatitude) * kPi / 180;
    const double x = (p.lng + 180) / 360 * size;
    const double y = (1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / kPi) / 2 * size;
    return {x, y};
}

LatLng fromWorld(QPointF world, double zoom)
{
    const double size = worldSize(zoom);
    const double lng = world.x() / size * 360 - 180;
    const double n = kPi * (1 - 2 * world.y() / size);
    const double lat = std::atan(std::sinh(n)) * 180 / kPi;
    return {lat, lng};
}

double distanceMeters(LatLng a, LatLng b)
{
    const double rad = kPi / 180;
    const double dLat = (b.lat - a.lat) * rad;
    const double dLng = (b.lng - a.lng) * rad;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2)
        + std::cos(a.lat * rad) * std::cos(b.lat * rad) * std::sin(dLng / 2) * std::sin(dLng / 2);
    // The min keeps asin's argument at or below 1 when rounding pushes it over. For example, two
    // points one degree of latitude apart give about 111,195 m.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

double areaSquareMeters(const QVector<LatLng>& ring)
{
    // Fewer than three positions enclose nothing.
    if (ring.size() < 3) return 0;
    const double rad = kPi / 180;
    double sum = 0;
    for (int i = 0; i < ring.size(); ++i) {
        // The modulo closes the ring from the last point back to the first, so the ring need not
        // repeat its start.
        const LatLng a = ring[i], b = ring[(i + 1) % ring.size()];
        sum += (b.lng - a.lng) * rad * (2 + std::sin(a.lat * rad) + std::sin(b.lat * rad));
    }
    // The absolute value makes clockwise and counter-clockwise rings give the same area.
    return std::abs(sum) * kEarthRadius * kEarthRadius / 2;
}

int zoomToFit(const Bounds& b, QSize size, int padding)
{
    if (!b.valid)
        return kMinZoom;
    const double w = size.width() - 2.0 * padding, h = size.height() - 2.0 * padding;
    if (w <= 0 || h <= 0)
        return kMinZoom;
    // Zooms are tried from the largest down, so the first fit is the largest. A single point has
    // zero extent and fits at kMaxZoom. Zoom 0 is never tested, because kMinZoom is the answer
    // whether or not it fits.
    for (int z = kMaxZoom; z > kMinZoom; --z) {
        const QPointF sw = toWorld(b.southWest, z), ne = toWorld(b.northEast, z);
        if (ne.x() - sw.x() <= w && sw.y() - ne.y() <= h)
            return z;
    }
    return kMinZoom;
}

} // namespace kestro::map
