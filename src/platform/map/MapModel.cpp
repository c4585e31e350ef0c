/*
 * Holds what a map shows: markers, polylines, polygons, imported GeoShape layers and the view
 * (centre, zoom and pixel size). Each change goes through notify, which reports the changed Part
 * to the optional changed callback; viewMovedByUser alone stays silent. Ids come from per-kind
 * counters that only grow, so deleting never frees an id. Pixel conversions go through the view's
 * centre, zoom and size.
 */
#include "platform/map/MapModel.h"

#include <algorithm>
#include <cmath>

namespace kestro::map {

namespace {
constexpr double kMetresPerDegree = 111320;  // of latitude, and of longitude at the equator
}

Bounds Shape::bounds() const
{
    Bounds b;
    switch (type) {
    case Circle: {
        const double dLat = radius / kMetresPerDegree;
        // A degree of longitude shrinks with the cosine of the latitude, and the 0.01 floor keeps
        // the box finite near the poles. For example, a 1113.2 m radius at latitude 60 gives dLat
        // 0.01 and dLng 0.02.
        const double dLng = radius / (kMetresPerDegree * std::max(0.01, std::cos(centre.lat * M_PI / 180)));
        b.extend({centre.lat - dLat, centre.lng - dLng});
        b.extend({centre.lat + dLat, centre.lng + dLng});
        return b;
    }
    case Rectangle: return rectangle;
    case Path: break;
    }
    for (LatLng p : path) b.extend(p);
    return b;
}

double Shape::area() const
{
    switch (type) {
    // The area of a flat disc, in square metres when the radius is in metres.
    case Circle: return M_PI * radius * radius;
    case Rectangle: {
        if (!rectangle.valid) return 0;
        const LatLng sw = rectangle.southWest, ne = rectangle.northEast;
        // The box becomes a four-corner ring for the spherical area formula.
        return areaSquareMeters({sw, {sw.lat, ne.lng}, ne, {ne.lat, sw.lng}});
    }
    case Path: break;
    }
    return areaSquareMeters(path);
}

void MapModel::notify(Part p) const
{
    if (changed) changed(p);
}

Marker& MapModel::addMarker(LatLng position, const QString& title)
{
    // made in its place: a record's markers come by the ten thousand
    Marker& m = markers_.emplaceBack();
    // Each marker gets a new id from the counter.
    m.id = nextMarkerId_++;
    m.position = position;
    m.title = title;
    notify(Part::Markers);
    return m;
}

void MapModel::startRefill()
{
    // A refill runs startRefill, then refillMarker for indexes 0 to count-1, then
    // endRefill(count).
    for (Marker& m : markers_) m.arrayValues.clear();
}

Marker& MapModel::refillMarker(int index, LatLng position, const QStringList& fields)
{
    Marker* m = nullptr;
    if (index < markers_.size()) {
        m = &markers_[index];
        // the same list as last time mostly: kept without touching its count
        QStringList kept = std::move(m->arrayFields);
        *m = Marker();
        m->arrayFields = std::move(kept);
    } else {
        m = &markers_.emplaceBack();
    }
    if (!m->arrayFields.isSharedWith(fields)) m->arrayFields = fields;
    // A refilled marker gets a new id even when it stays at the same index.
    m->id = nextMarkerId_++;
    m->position = position;
    return *m;
}

void MapModel::endRefill(int count)
{
    // Markers past the refilled count are dropped. The refill is reported once here, not once per
    // marker.
    if (count < markers_.size()) markers_.resize(count);
    notify(Part::Markers);
}

void MapModel::deleteMarker(int index)
{
    if (index < 0 || index >= markers_.size()) return;
    markers_.removeAt(index);
    notify(Part::Markers);
}

void MapModel::clearMarkers()
{
    if (markers_.isEmpty()) return;
    markers_.clear();
    notify(Part::Markers);
}

void MapModel::moveMarker(int from, int to)
{
    if (from < 0 || from >= markers_.size()) return;
    // The target is clamped into the list; for example, with 5 markers, moving index 1 to 99 moves
    // it to 4.
    to = std::clamp(to, 0, int(markers_.size()) - 1);
    if (from == to) return;
    markers_.move(from, to);
    notify(Part::Markers);
}

Bounds MapModel::markerBounds() const
{
    Bounds b;
    for (const Marker& m : markers_)
        if (m.visible) b.extend(m.position);
    return b;
}

Shape& MapModel::addPolyline()
{
    Shape s;
    s.id = nextShapeId_++;
    // The returned reference is valid only until the list changes again.
    polylines_.push_back(s);
    notify(Part::Polylines);
    return polylines_.back();
}

Shape& MapModel::addPolygon()
{
    Shape s;
    s.id = nextShapeId_++;
    polygons_.push_back(s);
    notify(Part::Polygons);
    return polygons_.back();
}

namespace {

Shape* shapeById(QVector<Shape>& shapes, int id)
{
    for (Shape& s : shapes)
        if (s.id == id) return &s;
    return nullptr;
}

} // namespace

Shape* MapModel::polyline(int id) { return shapeById(polylines_, id); }
Shape* MapModel::polygon(int id) { return shapeById(polygons_, id); }

void MapModel::moveShape(Part part, int from, int to)
{
    // Any part other than Polygons moves polylines.
    QVector<Shape>& list = part == Part::Polygons ? polygons_ : polylines_;
    if (from < 0 || from >= list.size()) return;
    to = std::clamp(to, 0, int(list.size()) - 1);
    if (from == to) return;
    list.move(from, to);
    notify(part);
}

Bounds MapModel::bounds(const QVector<Shape>& shapes)
{
    Bounds b;
    for (const Shape& s : shapes) {
        const Bounds one = s.bounds();
        // Shapes with no extent are skipped instead of widening the box with zeros.
        if (one.valid) {
            b.extend(one.southWest);
            b.extend(one.northEast);
        }
    }
    return b;
}

Layer& MapModel::addLayer(QVector<GeoShape> shapes)
{
    layers_.push_back({nextLayerId_++, std::move(shapes)});
    notify(Part::Layers);
    return layers_.back();
}

void MapModel::deleteLayer(int index)
{
    if (index < 0 || index >= layers_.size()) return;
    layers_.removeAt(index);
    notify(Part::Layers);
}

void MapModel::clearLayers()
{
    if (layers_.isEmpty()) return;
    layers_.clear();
    notify(Part::Layers);
}

void MapModel::setSize(QSize size)
{
    view_.size = size;
    notify(Part::View);
}

void MapModel::panTo(LatLng centre)
{
    view_.centre = centre;
    notify(Part::View);
}

void MapModel::setZoom(int zoom)
{
    view_.zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    notify(Part::View);
}

void MapModel::panBy(int dx, int dy)
{
    // Positive dx moves the centre east and positive dy south, by pixels at the current zoom.
    const QPointF c = toWorld(view_.centre, view_.zoom) + QPointF(dx, dy);
    view_.centre = fromWorld(c, view_.zoom);
    notify(Part::View);
}

void MapModel::zoomTo(const Bounds& b, int padding)
{
    if (!b.valid) return;
    // a small view keeps at least half of itself for the box
    padding = std::min(padding, std::min(view_.size.width(), view_.size.height()) / 4);
    view_.zoom = zoomToFit(b, view_.size, std::max(0, padding));
    // the centre of the box as drawn, not of its degrees: Mercator stretches the north
    const QPointF sw = toWorld(b.southWest, view_.zoom), ne = toWorld(b.northEast, view_.zoom);
    view_.centre = fromWorld((sw + ne) / 2, view_.zoom);
    notify(Part::View);
}

void MapModel::viewMovedByUser(LatLng centre, int zoom, QSize size)
{
    view_.centre = centre;
    view_.zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // The view already shows this state, so nothing is notified; an empty size keeps the previous
    // one.
    if (!size.isEmpty()) view_.size = size;
}

LatLng MapModel::positionAt(QPointF viewPixel) const
{
    // The world pixel at the view's top-left corner. For example, an 800×600 view centred on (0,
    // 0) at zoom 0 has its corner at (-272, -172), and view pixel (400, 300) maps back to the
    // centre.
    const QPointF topLeft = toWorld(view_.centre, view_.zoom)
        - QPointF(view_.size.width() / 2.0, view_.size.height() / 2.0);
    return fromWorld(topLeft + viewPixel, view_.zoom);
}

QPointF MapModel::pixelOf(LatLng p) const
{
    const QPointF topLeft = toWorld(view_.centre, view_.zoom)
        - QPointF(view_.size.width() / 2.0, view_.size.height() / 2.0);
    // The inverse of positionAt: the world pixel minus the same top-left corner.
    return toWorld(p, view_.zoom) - topLeft;
}

} // namespace kestro::map
