/*
 * Implements the script objects for map bounds and markers. TBounds keeps two child TLocation
 * corners and converts them to and from the model's Bounds. TMarker holds only a map pointer and a
 * marker id, and finds the marker's current index on every read or write. After each write it
 * tells the model that its marker part changed. TMarkers hands out one cached TMarker per id,
 * creating it on first request, so asking twice for the same marker gives the same object while
 * that object lives.
 */
#include "controls/map/MapItems.h"

#include "controls/map/TdbMap.h"

using kestro::map::Marker;
using kestro::map::MapModel;

TBounds::TBounds(const kestro::map::Bounds& b, QObject* parent) : QObject(parent) { take(b); }

void TBounds::take(const kestro::map::Bounds& b)
{
    ne_->take(b.northEast);
    sw_->take(b.southWest);
}

kestro::map::Bounds TBounds::bounds() const
{
    kestro::map::Bounds b;
    // The result is rebuilt by extending an empty Bounds with both corners rather than by
    // assigning them, so it is whatever Bounds makes of the two points the script last wrote.
    b.extend({sw_->Latitude, sw_->Longitude});
    b.extend({ne_->Latitude, ne_->Longitude});
    return b;
}

// map_ is a QPointer, so a destroyed map yields -1 here instead of a call through a dangling
// pointer.
int TMarker::index() const { return map_ ? map_->markerIndexOf(id_) : -1; }

namespace {

// Gives null for a destroyed map or a negative index, so the -1 that index() returns for a removed
// marker ends here and the getters fall back to their defaults.
const Marker* markerOf(const QPointer<TdbMap>& map, int index)
{
    return map && index >= 0 ? &map->model().marker(index) : nullptr;
}

} // namespace

// Edits the marker in place and then notifies the Markers part. When the marker or map is gone,
// index() is -1 and the write is silently dropped with no notification.
template <class F>
void TMarker::change(F&& f)
{
    const int i = index();
    if (i < 0) return;
    f(map_->model().marker(i));
    map_->model().notify(MapModel::Part::Markers);
}

// Each getter resolves the index afresh and returns Default when the marker is gone; for example,
// Latitude of a removed marker reads 0 and Title reads an empty string.
#define KESTRO_MARKER_FIELD(Type, Name, expr, Default)                                  \
    Type TMarker::Name() const                                                          \
    {                                                                                   \
        const Marker* m = markerOf(map_, index());                                      \
        return m ? Type(m->expr) : Default;                                             \
    }
KESTRO_MARKER_FIELD(double, Latitude, position.lat, 0)
KESTRO_MARKER_FIELD(double, Longitude, position.lng, 0)
KESTRO_MARKER_FIELD(QString, Title, title, QString())
KESTRO_MARKER_FIELD(QString, Icon, icon, QString())
KESTRO_MARKER_FIELD(QString, Data, data, QString())
KESTRO_MARKER_FIELD(bool, Visible, visible, false)
KESTRO_MARKER_FIELD(bool, Draggable, draggable, false)
KESTRO_MARKER_FIELD(int, dbID, dbID, 0)
KESTRO_MARKER_FIELD(bool, PosChanged, posChanged, false)
KESTRO_MARKER_FIELD(bool, DataChanged, dataChanged, false)
#undef KESTRO_MARKER_FIELD

void TMarker::setLatitude(double v) { change([v](Marker& m) { m.position.lat = v; }); }
void TMarker::setLongitude(double v) { change([v](Marker& m) { m.position.lng = v; }); }
// Capturing the string by reference is enough because change calls the lambda before it returns.
void TMarker::setTitle(const QString& v) { change([&v](Marker& m) { m.title = v; }); }
void TMarker::setIcon(const QString& v) { change([&v](Marker& m) { m.icon = v; }); }
void TMarker::setData(const QString& v) { change([&v](Marker& m) { m.data = v; }); }
void TMarker::setVisible(bool v) { change([v](Marker& m) { m.visible = v; }); }
void TMarker::setDraggable(bool v) { change([v](Marker& m) { m.draggable = v; }); }
void TMarker::setdbID(int v) { change([v](Marker& m) { m.dbID = v; }); }
void TMarker::setPosChanged(bool v) { change([v](Marker& m) { m.posChanged = v; }); }
void TMarker::setDataChanged(bool v) { change([v](Marker& m) { m.dataChanged = v; }); }

TMarkers::TMarkers(TdbMap* map) : QObject(map), map_(map) {}

int TMarkers::count() const { return map_->markerCount(); }

TMarker* TMarkers::item(int index)
{
    // The range check is needed because model().marker(index) is indexed directly.
    if (index < 0 || index >= map_->markerCount()) return nullptr;
    // The lookup goes through the id, so a marker keeps the same TMarker even after its index
    // shifts.
    return itemById(map_->model().marker(index).id);
}

TMarker* TMarkers::itemById(int id)
{
    // operator[] inserts an empty QPointer for an id not seen before. A QPointer also turns null
    // once its TMarker is deleted, and in both cases a fresh object is made, owned by this
    // collection.
    QPointer<TMarker>& p = items_[id];
    if (!p) p = new TMarker(map_, id, this);
    return p;
}
