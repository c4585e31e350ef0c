/*
 * Implements the script objects for polylines, polygons, their paths and labels, and elevation
 * answers. Every shape-facing object carries a ShapeRef holding the map, the polygon-or-polyline
 * flag and the shape id, and looks up the live Shape through it on each access. Reads therefore
 * fall back to defaults and writes are dropped once the shape or map is gone, while each
 * successful write ends with ShapeRef::changed notifying the model part for that list.
 * MapShapeList caches one item per shape id, and each item owns a TPolyline or TMapPolygon, which
 * in turn owns a TPath and a TMapLabel. TPath and TElevations cache their children by position
 * instead.
 */
#include "controls/map/MapShapes.h"

#include "controls/map/MapItems.h"
#include "controls/map/TdbMap.h"

#include <algorithm>

using kestro::map::LatLng;
using kestro::map::MapModel;
using kestro::map::Shape;

namespace {

// Picks the model part to notify for the list an area flag belongs to.
MapModel::Part partOf(bool area) { return area ? MapModel::Part::Polygons : MapModel::Part::Polylines; }

} // namespace

// Red sits in the low byte and blue in bits 16 to 23. For example, 0x0000FF becomes
// QColor(255,0,0), and scriptColor maps that back to 0xFF. Bits above 23 are masked away.
QColor colorFromScript(int c) { return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }
int scriptColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

Shape* ShapeRef::shape() const
{
    if (!map) return nullptr;
    // Callers treat a null result as the shape being gone.
    return area ? map->model().polygon(id) : map->model().polyline(id);
}

// Searches the list linearly by id on each call and returns -1 when no entry matches.
int ShapeRef::index() const
{
    if (!map) return -1;
    const auto& list = area ? map->model().polygons() : map->model().polylines();
    for (int i = 0; i < list.size(); ++i)
        if (list[i].id == id) return i;
    return -1;
}

void ShapeRef::changed() const
{
    // The notification is skipped once the map has been destroyed.
    if (map) map->model().notify(partOf(area));
}

// --- label -------------------------------------------------------------------

#define KESTRO_LABEL_FIELD(Type, Name, Setter, get, set)                          \
    Type TMapLabel::Name() const                                                  \
    {                                                                             \
        const Shape* s = ref_.shape();                                            \
        return s ? get : Type();                                                  \
    }                                                                             \
    void TMapLabel::Setter(Type v)                                                \
    {                                                                             \
        if (Shape* s = ref_.shape()) {                                            \
            set;                                                                  \
            ref_.changed();                                                       \
        }                                                                         \
    }
// Getters return Type(), which is 0 for these ints, when the shape is gone. FontSize is clamped to
// at least 1, so writing 0 or -5 stores 1.
KESTRO_LABEL_FIELD(int, Color, setColor, scriptColor(s->label.color), s->label.color = colorFromScript(v))
KESTRO_LABEL_FIELD(int, FontColor, setFontColor, scriptColor(s->label.fontColor), s->label.fontColor = colorFromScript(v))
KESTRO_LABEL_FIELD(int, FontSize, setFontSize, s->label.fontSize, s->label.fontSize = std::max(1, v))
KESTRO_LABEL_FIELD(int, OffsetLeft, setOffsetLeft, s->label.offsetLeft, s->label.offsetLeft = v)
KESTRO_LABEL_FIELD(int, OffsetTop, setOffsetTop, s->label.offsetTop, s->label.offsetTop = v)
#undef KESTRO_LABEL_FIELD

QString TMapLabel::Text() const
{
    // Text is written out by hand because the macro's setter takes a plain Type, while this
    // property's setter takes const QString&.
    const Shape* s = ref_.shape();
    return s ? s->label.text : QString();
}

void TMapLabel::setText(const QString& v)
{
    if (Shape* s = ref_.shape()) {
        s->label.text = v;
        ref_.changed();
    }
}

// --- path --------------------------------------------------------------------

LatLng* TPathItem::point() const
{
    Shape* s = ref_.shape();
    // A path item holds a position, not an id. For example, with three points and an item for
    // index 2, remove(0) leaves only two points, so this returns null and the item reads 0.
    return s && index_ < s->path.size() ? &s->path[index_] : nullptr;
}

double TPathItem::Latitude() const { return point() ? point()->lat : 0; }
double TPathItem::Longitude() const { return point() ? point()->lng : 0; }

void TPathItem::setLatitude(double v)
{
    if (LatLng* p = point()) {
        p->lat = v;
        ref_.changed();
    }
}

void TPathItem::setLongitude(double v)
{
    if (LatLng* p = point()) {
        p->lng = v;
        ref_.changed();
    }
}

int TPath::count() const
{
    const Shape* s = ref_.shape();
    return s ? int(s->path.size()) : 0;
}

QVector<LatLng> TPath::points() const
{
    const Shape* s = ref_.shape();
    // Returns a copy of the points, so editing the vector does not change the shape.
    return s ? s->path : QVector<LatLng>();
}

TPathItem* TPath::item(int index)
{
    if (index < 0 || index >= count()) return nullptr;
    // The cache is keyed by position and is not shifted by remove, so after remove(1) the object
    // cached for 1 reads what used to be point 2.
    QPointer<TPathItem>& p = items_[index];
    if (!p) p = new TPathItem(ref_, index, this);
    return p;
}

TPathItem* TPath::add(LatLng p)
{
    Shape* s = ref_.shape();
    if (!s) return nullptr;
    s->path.push_back(p);
    ref_.changed();
    // The new point's object comes through item, so it is cached like any other.
    return item(int(s->path.size()) - 1);
}

bool TPath::remove(int index)
{
    Shape* s = ref_.shape();
    // Returns false both for an index out of range and for a shape that is gone.
    if (!s || index < 0 || index >= s->path.size()) return false;
    s->path.removeAt(index);
    ref_.changed();
    return true;
}

// --- shapes ------------------------------------------------------------------

MapShape::MapShape(ShapeRef ref, QObject* parent)
    : QObject(parent), ref_(ref), path_(new TPath(ref, this)), label_(new TMapLabel(ref, this))
{
}

template <class T, class F>
T MapShape::read(F&& f, T fallback) const
{
    const Shape* s = ref_.shape();
    // T(...) converts the extracted field to the property's type; fallback is used only when the
    // shape cannot be found.
    return s ? T(f(*s)) : fallback;
}

template <class F>
void MapShape::write(F&& f)
{
    // The notification is sent only when a shape was found and edited.
    if (Shape* s = ref_.shape()) {
        f(*s);
        ref_.changed();
    }
}

bool MapShape::Visible() const { return read([](const Shape& s) { return s.visible; }, false); }
bool MapShape::Editable() const { return read([](const Shape& s) { return s.editable; }, false); }
bool MapShape::Clickable() const { return read([](const Shape& s) { return s.clickable; }, false); }
void MapShape::setVisible(bool v) { write([v](Shape& s) { s.visible = v; }); }
void MapShape::setEditable(bool v) { write([v](Shape& s) { s.editable = v; }); }
void MapShape::setClickable(bool v) { write([v](Shape& s) { s.clickable = v; }); }

// Colour properties go through the script colour packing in both directions.
#define KESTRO_SHAPE_COLOR(Cls, Name, field)                                                         \
    int Cls::Name() const { return read([](const Shape& s) { return scriptColor(s.field); }, 0); }  \
    void Cls::set##Name(int v) { write([v](Shape& s) { s.field = colorFromScript(v); }); }
// Integer properties are stored exactly as given, with no clamping.
#define KESTRO_SHAPE_INT(Cls, Name, field)                                            \
    int Cls::Name() const { return read([](const Shape& s) { return s.field; }, 0); } \
    void Cls::set##Name(int v) { write([v](Shape& s) { s.field = v; }); }
KESTRO_SHAPE_COLOR(TPolyline, Color, color)
KESTRO_SHAPE_COLOR(TPolyline, HoverColor, hoverColor)
KESTRO_SHAPE_INT(TPolyline, Width, width)
KESTRO_SHAPE_INT(TPolyline, Opacity, opacity)
KESTRO_SHAPE_COLOR(TMapPolygon, BorderColor, color)
KESTRO_SHAPE_COLOR(TMapPolygon, BackgroundColor, fillColor)
KESTRO_SHAPE_COLOR(TMapPolygon, HoverBorderColor, hoverColor)
KESTRO_SHAPE_COLOR(TMapPolygon, HoverBackgroundColor, hoverFillColor)
KESTRO_SHAPE_INT(TMapPolygon, BorderWidth, width)
KESTRO_SHAPE_INT(TMapPolygon, BorderOpacity, opacity)
KESTRO_SHAPE_INT(TMapPolygon, BackgroundOpacity, fillOpacity)
#undef KESTRO_SHAPE_COLOR
#undef KESTRO_SHAPE_INT

TMapPolygon::TMapPolygon(ShapeRef ref, QObject* parent)
    : MapShape(std::move(ref), parent), centre_(new TLocation(this)), rectangle_(new TBounds(this))
{
    // a script writing the centre or a corner moves the shape
    connect(centre_, &TLocation::changed, this, [this] {
        // syncing_ is true while Center() and Bounds() copy the shape into these objects, and a
        // change seen during that copy is not written back.
        if (!syncing_) write([p = centre_->position()](Shape& s) { s.centre = p; });
    });
    for (TLocation* corner : {rectangle_->NorthEast(), rectangle_->SouthWest()})
        connect(corner, &TLocation::changed, this, [this] {
            // A change to either corner writes the whole rectangle, taken from both corners.
            if (!syncing_) write([b = rectangle_->bounds()](Shape& s) { s.rectangle = b; });
        });
}

int TMapPolygon::PolygonType() const { return read([](const Shape& s) { return int(s.type); }, 0); }

void TMapPolygon::setPolygonType(int v)
{
    // Values outside Shape::Path through Shape::Rectangle are ignored and leave the type as it
    // was.
    if (v < Shape::Path || v > Shape::Rectangle) return;
    write([v](Shape& s) { s.type = Shape::Type(v); });
}

TLocation* TMapPolygon::Center() const
{
    // Property readers are const, yet refreshing the returned object sets syncing_. The same
    // object is returned each time, refreshed from the shape on every read.
    auto* self = const_cast<TMapPolygon*>(this);
    self->syncing_ = true;
    centre_->take(read([](const Shape& s) { return s.centre; }, LatLng{}));
    self->syncing_ = false;
    return centre_;
}

TBounds* TMapPolygon::Bounds() const
{
    auto* self = const_cast<TMapPolygon*>(this);
    self->syncing_ = true;
    rectangle_->take(read([](const Shape& s) { return s.rectangle; }, kestro::map::Bounds{}));
    self->syncing_ = false;
    return rectangle_;
}

double TMapPolygon::Radius() const { return read([](const Shape& s) { return s.radius; }, 0.0); }
// Negative radii are stored as 0, so -3 becomes 0.
void TMapPolygon::setRadius(double v) { write([v](Shape& s) { s.radius = std::max(0.0, v); }); }

void MapShapeItem::setIndex(int to)
{
    const int from = index();
    // Does nothing once the shape or map is gone; any range check on `to` is left to moveShape.
    if (from >= 0 && ref_.map) ref_.map->model().moveShape(partOf(ref_.area), from, to);
}

// --- collections ---------------------------------------------------------------

MapShapeList::MapShapeList(TdbMap* map, bool area) : QObject(map), map_(map), area_(area) {}

QVector<Shape>& MapShapeList::shapes() const
{
    // Returns a reference into the model, so remove and clear edit the model's own list.
    return area_ ? map_->model().polygons() : map_->model().polylines();
}

int MapShapeList::count() const { return int(shapes().size()); }

MapShapeItem* MapShapeList::item(int index)
{
    if (index < 0 || index >= count()) return nullptr;
    // The lookup goes through the id, so a shape keeps one item object however its position
    // changes.
    return itemById(shapes()[index].id);
}

MapShapeItem* MapShapeList::itemById(int id)
{
    QPointer<MapShapeItem>& p = items_[id];
    if (!p) {
        const ShapeRef ref{map_, area_, id};
        // The static_cast gives both branches of the conditional a common pointer type.
        p = area_ ? static_cast<MapShapeItem*>(new TPolygonItem(ref, this)) : new TPolylineItem(ref, this);
    }
    return p;
}

MapShapeItem* MapShapeList::add()
{
    // Only the new shape's id is kept from the returned reference.
    const Shape& s = area_ ? map_->model().addPolygon() : map_->model().addPolyline();
    return itemById(s.id);
}

bool MapShapeList::remove(int index)
{
    if (index < 0 || index >= count()) return false;
    // Any cached item for the removed id stays in items_, but its ShapeRef no longer finds the
    // shape and reads defaults.
    shapes().removeAt(index);
    map_->model().notify(partOf(area_));
    return true;
}

void MapShapeList::clear()
{
    // An empty list is left alone and sends no notification.
    if (shapes().isEmpty()) return;
    shapes().clear();
    map_->model().notify(partOf(area_));
}

kestro::map::Bounds MapShapeList::bounds() const { return MapModel::bounds(shapes()); }

// --- elevations ----------------------------------------------------------------

kestro::map::Elevation TElevationItem::value() const
{
    // item() never stores a negative index, so only the upper bound and a destroyed map need
    // checking. Either case yields a default Elevation.
    if (!map_ || index_ >= map_->model().elevations().size()) return {};
    return map_->model().elevations()[index_];
}

TElevations::TElevations(TdbMap* map) : QObject(map), map_(map) {}

int TElevations::count() const { return int(map_->model().elevations().size()); }

TElevationItem* TElevations::item(int index)
{
    if (index < 0 || index >= count()) return nullptr;
    // Cached by position, like path points.
    QPointer<TElevationItem>& p = items_[index];
    if (!p) p = new TElevationItem(map_, index, this);
    return p;
}

bool TElevations::set(int index, const TElevationItem& from)
{
    if (index < 0 || index >= count()) return false;
    // Copies whatever `from` reads, which is a default Elevation if `from` no longer has an
    // answer. Unlike shape writes, no model notification follows.
    map_->model().elevations()[index] = from.value();
    return true;
}
