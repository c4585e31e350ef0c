/*
 * Builds the script-side members of the map control family: the map itself, its marker, polyline,
 * polygon, path and elevation lists, single markers, shape items and labels, plus bounds objects
 * and the two geocoding services. Each registration function binds a Pascal-style signature to a
 * handler that takes an ApiCall. A handler first casts the call's object to the class it expects,
 * and when the cast fails it either leaves the result unset or answers false. Objects are passed
 * in and out as handles in the shared HandleTable. Most map changes edit the map's model and then
 * call notify or changed so the drawn view follows; var parameters are written back through
 * c.params.
 */
#include "script/api/MapMembers.h"

#include "controls/map/MapItems.h"
#include "controls/map/MapShapes.h"
#include "controls/map/TWebGMapsGeocoding.h"
#include "controls/map/TdbMap.h"
#include "platform/graphics/Graphic.h"
#include "platform/map/GeoFiles.h"
#include "platform/pascal/Engine.h"
#include "script/api/Members.h"
#include "script/api/files/ScriptPath.h"

#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace kestro::api {

namespace {

using kestro::map::LatLng;
using kestro::map::MapModel;

// A null object becomes handle 0, which a script sees as nil; any other object is registered with
// the handle table through add.
Variant handleOf(QObject* o) { return Variant::object(o ? HandleTable::instance().add(o) : 0); }

// Null when the call's object is not a TdbMap; every map handler tests this before touching the
// model.
TdbMap* mapOf(ApiCall& c) { return qobject_cast<TdbMap*>(c.object); }

// The same cast as mapOf, for any list or item class a handler is bound to.
template <class T>
T* as(ApiCall& c) { return qobject_cast<T*>(c.object); }

template <class T>
T* objectArg(ApiCall& c, int i)
{
    // Argument i arrives as a handle; the looked-up object is cast to T, so an object of the wrong
    // class comes back as null.
    return qobject_cast<T*>(HandleTable::instance().object(c.arg(i).toHandle()));
}

// An Id of the map's members is the marker's place in the list.
bool markerAt(TdbMap* m, int id) { return m && id >= 0 && id < m->markerCount(); }

// "55.75", "-37.5", "55°45'20.9\"N", "37 37 6 E": degrees, minutes and
// seconds with an optional hemisphere; false when no number is there.
bool degrees(const QString& text, double& out)
{
    // An optional sign, digits, and an optional fraction after a point or a comma; static so the
    // pattern is compiled once.
    static const QRegularExpression numbers(QStringLiteral("[-+]?\\d+(?:[.,]\\d+)?"));
    // Degrees, minutes and seconds in that order; parts the text does not have stay 0.
    double parts[3] = {0, 0, 0};
    int n = 0;
    // Numbers after the third are ignored.
    for (auto it = numbers.globalMatch(text); it.hasNext() && n < 3;) {
        QString t = it.next().captured();
        parts[n++] = t.replace(u',', u'.').toDouble();
    }
    if (n == 0) return false;
    // A sign on the first number or a trailing S or W (spaces after it allowed) makes the result
    // negative; a trailing N or E leaves it positive.
    const bool negative = parts[0] < 0 || text.contains(QRegularExpression(QStringLiteral("[SsWw]\\s*$")));
    // The sign is taken off the degrees and put back once at the end, so minutes add to the
    // magnitude: "37 37 6 W" gives 37 + 37/60 + 6/3600 = 37.6183, then -37.6183.
    out = std::abs(parts[0]) + parts[1] / 60 + parts[2] / 3600;
    if (negative) out = -out;
    return true;
}

// --- TdbMap ------------------------------------------------------------------

void degreesToLonLat(ApiCall& c)
{
    double lon = c.arg(2).toDouble(), lat = c.arg(3).toDouble();
    // The single & makes both strings get parsed even when the first one fails.
    const bool ok = degrees(c.arg(0).toString(), lon) & degrees(c.arg(1).toString(), lat);
    // When either string fails, both var outputs are set to 0 rather than left as they were
    // passed.
    c.params[2] = Variant(ok ? lon : 0.0);
    c.params[3] = Variant(ok ? lat : 0.0);
    c.result = Variant(ok);
}

void deleteMapMarker(ApiCall& c)
{
    // The Id is checked against the marker count before the model is touched, so an out-of-range
    // Id or a non-map object just answers false.
    TdbMap* m = mapOf(c);
    const bool ok = markerAt(m, c.arg(0).toInt());
    if (ok) m->model().deleteMarker(c.arg(0).toInt());
    c.result = Variant(ok);
}

void openInfo(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    const bool ok = markerAt(m, c.arg(0).toInt());
    if (ok) {
        // The HTML is stored on the marker and the window is marked open; notify then tells the
        // model's listeners that the markers changed.
        map::Marker& marker = m->model().marker(c.arg(0).toInt());
        marker.infoHtml = c.arg(1).toString();
        marker.infoOpen = true;
        m->model().notify(MapModel::Part::Markers);
    }
    c.result = Variant(ok);
}

void closeInfo(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    const bool ok = markerAt(m, c.arg(0).toInt());
    if (ok) {
        m->model().marker(c.arg(0).toInt()).infoOpen = false;
        m->model().notify(MapModel::Part::Markers);
    }
    c.result = Variant(ok);
}

void closeAllInfo(ApiCall& c)
{
    // Without a map this returns with no result; the procedure has none to give anyway.
    TdbMap* m = mapOf(c);
    if (!m) return;
    for (int i = 0; i < m->markerCount(); ++i) {
        VariantArray args{Variant(i)};
        // Each index is run through closeInfo as its own one-argument call, so every marker gets
        // the same check and its own notify; the inner results are dropped.
        ApiCall one{c.instance, c.object, args, {}};
        closeInfo(one);
    }
}

void panTo(ApiCall& c)
{
    // The arguments are latitude then longitude, the order LatLng is built in.
    if (TdbMap* m = mapOf(c)) m->model().panTo({c.arg(0).toDouble(), c.arg(1).toDouble()});
    // True whenever the object is a map, whatever the model did with the pan.
    c.result = Variant(mapOf(c) != nullptr);
}

void zoomTo(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    auto* b = objectArg<TBounds>(c, 0);
    // Both the map and the bounds argument must exist, and bounds whose valid flag is false are
    // refused.
    const bool ok = m && b && b->bounds().valid;
    if (ok) m->model().zoomTo(b->bounds());
    // Answers the integer 1 or 0 rather than a Boolean; MapZoomTo is also registered with
    // answerUnconverted below.
    c.result = Variant(ok ? 1 : 0);
}

void panBy(ApiCall& c)
{
    // X and Y are pixel offsets, converted to int.
    if (TdbMap* m = mapOf(c)) m->model().panBy(c.arg(0).toInt(), c.arg(1).toInt());
    c.result = Variant(mapOf(c) != nullptr);
}

void xyToLonLat(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    // Pixel coordinates go in as integers; without a map the default LatLng is written to both var
    // outputs.
    const LatLng p = m ? m->model().positionAt(QPointF(c.arg(0).toInt(), c.arg(1).toInt())) : LatLng{};
    // The longitude goes to Lon, the third parameter, and the latitude to Lat, the fourth.
    c.params[2] = Variant(p.lng);
    c.params[3] = Variant(p.lat);
    c.result = Variant(m != nullptr);
}

void lonLatToXY(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    // The script passes Lon first, but LatLng is built latitude first, so arguments 1 and 0 are
    // swapped here.
    const QPointF p = m ? m->model().pixelOf({c.arg(1).toDouble(), c.arg(0).toDouble()}) : QPointF();
    // Rounded to the nearest pixel, halves away from zero: 12.5 gives 13 and -12.5 gives -13.
    c.params[2] = Variant(int(std::lround(p.x())));
    c.params[3] = Variant(int(std::lround(p.y())));
    c.result = Variant(m != nullptr);
}

void distance(ApiCall& c)
{
    // Needs no map: the distance is computed from the two latitude/longitude pairs alone.
    c.result = Variant(map::distanceMeters({c.arg(0).toDouble(), c.arg(1).toDouble()}, {c.arg(2).toDouble(), c.arg(3).toDouble()}));
}

// Bound to SwitchToStreetView and SwitchToMap; no result is set.
void nothing(ApiCall&) {}
// Bound to GetMapBounds: answers true for any map without asking the model for anything.
void answersTrue(ApiCall& c) { c.result = Variant(mapOf(c) != nullptr); }

void updateMarkers(ApiCall& c)
{
    // Serves UpdateMapMarkers and UpdateMapMarker alike; the marker argument is not read, and all
    // markers are notified.
    if (TdbMap* m = mapOf(c)) m->model().notify(MapModel::Part::Markers);
    c.result = Variant(mapOf(c) != nullptr);
}

void launch(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    // True only when there is a map and makeView reports success.
    c.result = Variant(m && m->makeView());
}

void setFocus(ApiCall& c)
{
    if (TdbMap* m = mapOf(c)) m->setFocus();
}

// Markers from a point-of-interest file, without touching LastAddedMarker.
void loadPoi(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    QFile f(c.arg(0).toString());
    // With no map, or a file that cannot be opened, this returns silently.
    if (!m || !f.open(QIODevice::ReadOnly)) return;
    for (const map::Poi& p : map::readPoi(f.readAll())) {
        map::Marker& marker = m->model().addMarker(p.position, p.title);
        // Each marker from the file gets dbID 0, like markers added by Add.
        marker.dbID = 0;
    }
}

void savePoi(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    if (!m) return;
    QVector<map::Poi> points;
    // Only each marker's position and title are written.
    for (const map::Marker& marker : m->model().markers()) points.push_back({marker.position, marker.title});
    QFile f(c.arg(0).toString());
    // Truncate replaces any earlier file; a failed open writes nothing and reports nothing.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(map::writePoi(points));
}

MapShapeList* shapesOf(TdbMap* m, bool area)
{
    // The polygon list is cast up to the common MapShapeList so both branches have one type; m
    // must not be null.
    return area ? static_cast<MapShapeList*>(m->Polygons()) : m->Polylines();
}

template <bool Area>
void clearShapes(ApiCall& c)
{
    // Area true clears the polygons and false the polylines.
    if (TdbMap* m = mapOf(c)) shapesOf(m, Area)->clear();
    c.result = Variant(mapOf(c) != nullptr);
}

template <bool Area>
void deleteShape(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    // The answer is whatever remove reports for the given Id, and false without a map.
    c.result = Variant(m && shapesOf(m, Area)->remove(c.arg(0).toInt()));
}

// Create, update and read back a shape: the model is what the view draws,
// so each only has to know the shape is this map's and send it over.
template <class Shape>
void sendShape(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    auto* shape = objectArg<Shape>(c, 0);
    // A shape from another map, or one whose model entry no longer resolves, answers false and
    // nothing is sent.
    const bool ok = m && shape && shape->ref().map == m && shape->ref().shape();
    if (ok) shape->ref().changed();
    c.result = Variant(ok);
}

// Create, Update and GetModified for both kinds all come here.
void polygonArea(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    const int i = c.arg(0).toInt();
    // The argument is a position in the model's polygon list; out of range, or with no map, the
    // answer is an empty string rather than "0".
    if (!m || i < 0 || i >= m->model().polygons().size()) {
        c.result = Variant(QString());
        return;
    }
    // Two decimals: an area of 1234.567 becomes "1234.57".
    c.result = Variant(QString::number(m->model().polygons()[i].area(), 'f', 2));
}

// A file a script names, as a path here; empty when it names nothing here.
QString fileArg(ApiCall& c, int i) { return localPath(c.arg(i).toString()).value_or(QString()); }

void loadGpsRoute(ApiCall& c)
{
    // The path may be empty when the script's name resolves to nothing; it is passed on as is. The
    // result is set only with a map.
    if (TdbMap* m = mapOf(c))
        c.result = Variant(m->LoadGPSRoute(fileArg(c, 0), c.arg(1).toInt(), c.arg(2).toInt(), c.arg(3).toBool()));
}

void loadGeoJsonPolyline(ApiCall& c)
{
    if (TdbMap* m = mapOf(c))
        c.result = Variant(m->LoadGeoJSONPolyline(fileArg(c, 0), c.arg(1).toInt(), c.arg(2).toInt(), c.arg(3).toInt(),
                                                  c.arg(4).toBool(), c.arg(5).toInt()));
}

void loadGeoJsonPolygon(ApiCall& c)
{
    if (TdbMap* m = mapOf(c))
        c.result = Variant(m->LoadGeoJSONPolygon(fileArg(c, 0), c.arg(1).toInt(), c.arg(2).toInt(), c.arg(3).toInt(),
                                                 c.arg(4).toInt(), c.arg(5).toInt(), c.arg(6).toBool(),
                                                 c.arg(7).toInt(), c.arg(8).toInt()));
}

void addKmlLayer(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    const QString url = c.arg(0).toString();
    // web and file addresses as they are; anything else is a script's path
    const bool address = url.contains(QRegularExpression(QStringLiteral("^(https?|file)://"),
                                                         QRegularExpression::CaseInsensitiveOption));
    c.result = Variant(m && m->AddMapKMLLayer(address ? url : fileArg(c, 0), c.arg(1).toBool()));
}

void deleteKmlLayer(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    const int i = c.arg(0).toInt();
    // The Id is a position in the model's layer list and is range-checked before deleting.
    const bool ok = m && i >= 0 && i < m->model().layers().size();
    if (ok) m->model().deleteLayer(i);
    c.result = Variant(ok);
}

void deleteAllKmlLayers(ApiCall& c)
{
    if (TdbMap* m = mapOf(c)) m->model().clearLayers();
    c.result = Variant(mapOf(c) != nullptr);
}

void addGeoImage(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    if (!m) return;
    // The returned index is looked up in the marker list; a negative index gives a nil handle.
    const int i = m->AddGeoImage(fileArg(c, 0), c.arg(1).toString(), c.arg(2).toInt(), c.arg(3).toInt(),
                                 c.arg(4).toInt(), c.arg(5).toInt());
    c.result = handleOf(i >= 0 ? m->Markers()->item(i) : nullptr);
}

// The map as a picture of the kind asked for (itBitmap, itJpeg, itPng); the
// script owns it.
void screenShot(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    if (!m) return;
    graphics::RasterGraphic* g = nullptr;
    // 1 makes a JPEG and 2 a PNG; every other value, including 0, makes a bitmap.
    switch (c.arg(0).toInt()) {
    case 1: g = new graphics::TJpegImage(); break;
    case 2: g = new graphics::TPngImage(); break;
    default: g = new graphics::TBitmap(); break;
    }
    // The picture is created without a parent and handed out through a handle.
    g->setImage(m->screenShot());
    c.result = handleOf(g);
}

void getElevation(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    // One point, latitude then longitude; the answer is whatever GetElevations reports.
    c.result = Variant(m && m->GetElevations({{c.arg(0).toDouble(), c.arg(1).toDouble()}}));
}

void getElevationAlongPath(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    auto* path = objectArg<TPath>(c, 0);
    // The path's points are sampled down to ResultCount positions (2 by default) before the
    // request.
    c.result = Variant(m && path && m->GetElevations(TdbMap::samplePath(path->points(), c.arg(1).toInt())));
}

void getCurrentLocation(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    c.result = Variant(m && m->GetCurrentLocation());
}

// Handles to objects the map itself holds.
void elevations(ApiCall& c) { if (TdbMap* m = mapOf(c)) c.result = handleOf(m->Elevations()); }
void currentLocation(ApiCall& c) { if (TdbMap* m = mapOf(c)) c.result = handleOf(m->CurrentLocation()); }
void setCurrentLocation(ApiCall& c) { if (TdbMap* m = mapOf(c)) m->setCurrentLocation(objectArg<TLocation>(c, 0)); }

// The pointer-to-member parameter lets one getter and one setter serve all four API string
// settings.
template <QString TdbMap::*Field>
void getApiSetting(ApiCall& c) { if (TdbMap* m = mapOf(c)) c.result = Variant(m->*Field); }
template <QString TdbMap::*Field>
void setApiSetting(ApiCall& c) { if (TdbMap* m = mapOf(c)) m->*Field = c.arg(0).toString(); }

// isVisibleTo the parent reports the map's own Visible setting, whether or not the parent is
// showing.
void getVisible(ApiCall& c) { if (TdbMap* m = mapOf(c)) c.result = Variant(m->isVisibleTo(m->parentWidget())); }
void setVisible(ApiCall& c) { if (TdbMap* m = mapOf(c)) m->setVisible(c.arg(0).toBool()); }
void getFormMarker(ApiCall& c) { if (TdbMap* m = mapOf(c)) c.result = Variant(m->FormMarker()); }
void setFormMarker(ApiCall& c) { if (TdbMap* m = mapOf(c)) m->setFormMarker(c.arg(0).toString()); }

// --- markers ------------------------------------------------------------------

TMarkers* markersOf(ApiCall& c) { return qobject_cast<TMarkers*>(c.object); }
// A marker list's QObject parent must be the map; any other parent makes the list handlers return
// without a result.
TdbMap* ownerMap(TMarkers* l) { return l ? qobject_cast<TdbMap*>(l->parent()) : nullptr; }

void markersAdd(ApiCall& c)
{
    TdbMap* m = ownerMap(markersOf(c));
    if (!m) return;
    map::Marker& marker = m->model().addMarker({c.arg(0).toDouble(), c.arg(1).toDouble()});
    marker.dbID = 0;
    // The new marker becomes LastAddedMarker, and that is the marker whose handle the script gets
    // back.
    m->setLastAddedMarker(marker.id);
    c.result = handleOf(m->LastAddedMarker());
}

void markersBounds(ApiCall& c)
{
    TdbMap* m = ownerMap(markersOf(c));
    // Bounds are computed over all markers in the model and wrapped in a new TBounds handed out as
    // a handle.
    if (m) c.result = handleOf(new TBounds(m->model().markerBounds(), m));
}

// The item at the index of a list object; an index outside the list is the script's error.
template <class List>
void listItem(ApiCall& c)
{
    auto* l = as<List>(c);
    if (!l) return;
    // The list's item lookup decides the range; a null item is reported to the script through
    // listIndexError.
    QObject* item = l->item(c.arg(0).toInt());
    if (!item) listIndexError(c.arg(0).toInt());
    c.result = handleOf(item);
}

void markersDelete(ApiCall& c)
{
    TdbMap* m = ownerMap(markersOf(c));
    if (!m) return;
    const int i = c.arg(0).toInt();
    // The index is checked against the map's marker count, not the list object's own count.
    if (!markerAt(m, i)) listIndexError(i);
    m->model().deleteMarker(i);
}

void markersCount(ApiCall& c) { if (TMarkers* l = markersOf(c)) c.result = Variant(l->count()); }


// Copies the given marker's settings into the marker at the index.
void markersSetItem(ApiCall& c)
{
    TMarkers* l = markersOf(c);
    if (!l) return;
    // A missing target is reported as an index error; a missing source, or a source that is the
    // target, changes nothing.
    TMarker* to = l->item(c.arg(0).toInt());
    auto* from = objectArg<TMarker>(c, 1);
    if (!to) listIndexError(c.arg(0).toInt());
    if (!from || from == to) return;
    // The seven settings are copied by Qt property name, so each must exist on TMarker for the
    // copy to take.
    for (const char* p : {"Latitude", "Longitude", "Title", "Icon", "Data", "Visible", "Draggable"})
        to->setProperty(p, from->property(p));
}

TMarker* markerOf(ApiCall& c) { return qobject_cast<TMarker*>(c.object); }

void markerIndex(ApiCall& c) { if (TMarker* m = markerOf(c)) c.result = Variant(m->index()); }
void markerId(ApiCall& c) { if (TMarker* m = markerOf(c)) c.result = Variant(m->markerId()); }

void markerSetIndex(ApiCall& c)
{
    TMarker* m = markerOf(c);
    // The map is the marker's grandparent: marker, then its list, then the map.
    auto* map = m ? qobject_cast<TdbMap*>(m->parent() ? m->parent()->parent() : nullptr) : nullptr;
    // A marker without a place in the list (negative index) is left where it is.
    if (map && m->index() >= 0) map->model().moveMarker(m->index(), c.arg(0).toInt());
}

// --- polylines, polygons, paths, labels, elevations ---------------------------------

template <bool Area>
void shapesAdd(ApiCall& c)
{
    auto* l = as<MapShapeList>(c);
    // The list's parent must be the map; otherwise nothing is added and no result is set.
    auto* m = l ? qobject_cast<TdbMap*>(l->parent()) : nullptr;
    if (!m) return;
    MapShapeItem* item = l->add();
    // Area tells the map whether the new item is its last added polygon or its last added
    // polyline.
    m->setLastAddedShape(Area, item->shapeId());
    c.result = handleOf(item);
}

void shapesBounds(ApiCall& c)
{
    if (auto* l = as<MapShapeList>(c)) c.result = handleOf(new TBounds(l->bounds(), l->parent()));
}

void shapesDelete(ApiCall& c)
{
    auto* l = as<MapShapeList>(c);
    // A remove that finds nothing at the index becomes an index error for the script.
    if (l && !l->remove(c.arg(0).toInt())) listIndexError(c.arg(0).toInt());
}

void shapesClear(ApiCall& c) { if (auto* l = as<MapShapeList>(c)) l->clear(); }
void shapesCount(ApiCall& c) { if (auto* l = as<MapShapeList>(c)) c.result = Variant(l->count()); }


// Copies the given item's shape (everything but its id) into the one at the index.
void shapesSetItem(ApiCall& c)
{
    auto* l = as<MapShapeList>(c);
    if (!l) return;
    MapShapeItem* to = l->item(c.arg(0).toInt());
    auto* from = objectArg<MapShapeItem>(c, 1);
    if (!to) listIndexError(c.arg(0).toInt());
    if (!from || from == to) return;
    // Both references are taken first so each can resolve its model shape; a shape that no longer
    // resolves ends the copy.
    const ShapeRef target = to->ref(), source = from->ref();
    map::Shape* a = target.shape();
    const map::Shape* b = source.shape();
    if (!a || !b) return;
    // The whole shape is overwritten and the target's id put back: copying id 3 into id 7 gives
    // shape 7 the points and style of shape 3.
    const int id = a->id;
    *a = *b;
    a->id = id;
    // changed() then passes the overwritten shape on, as sendShape does.
    target.changed();
}

void shapeItemIndex(ApiCall& c) { if (auto* i = as<MapShapeItem>(c)) c.result = Variant(i->index()); }
void shapeItemSetIndex(ApiCall& c) { if (auto* i = as<MapShapeItem>(c)) i->setIndex(c.arg(0).toInt()); }

void polylinePathBounds(ApiCall& c)
{
    if (auto* p = as<TPolyline>(c)) {
        const map::Shape* s = p->ref().shape();
        // A polyline whose shape no longer resolves gets default, empty bounds.
        c.result = handleOf(new TBounds(s ? s->bounds() : map::Bounds{}, p));
    }
}

void pathAdd(ApiCall& c)
{
    // Latitude then longitude; the new path item comes back as a handle.
    if (auto* p = as<TPath>(c)) c.result = handleOf(p->add({c.arg(0).toDouble(), c.arg(1).toDouble()}));
}

void pathDelete(ApiCall& c)
{
    auto* p = as<TPath>(c);
    if (p && !p->remove(c.arg(0).toInt())) listIndexError(c.arg(0).toInt());
}

void pathCount(ApiCall& c) { if (auto* p = as<TPath>(c)) c.result = Variant(p->count()); }


void pathSetItem(ApiCall& c)
{
    auto* p = as<TPath>(c);
    if (!p) return;
    TPathItem* to = p->item(c.arg(0).toInt());
    auto* from = objectArg<TPathItem>(c, 1);
    if (!to) listIndexError(c.arg(0).toInt());
    if (!from || from == to) return;
    // Only the two coordinates are copied from the source point.
    to->setLatitude(from->Latitude());
    to->setLongitude(from->Longitude());
}

void labelOffsetLeft(ApiCall& c) { if (auto* l = as<TMapLabel>(c)) c.result = Variant(l->OffsetLeft()); }
void labelOffsetTop(ApiCall& c) { if (auto* l = as<TMapLabel>(c)) c.result = Variant(l->OffsetTop()); }
void labelSetOffsetLeft(ApiCall& c) { if (auto* l = as<TMapLabel>(c)) l->setOffsetLeft(c.arg(0).toInt()); }
void labelSetOffsetTop(ApiCall& c) { if (auto* l = as<TMapLabel>(c)) l->setOffsetTop(c.arg(0).toInt()); }
// a label has no visibility of its own: it shows with its shape
void labelVisible(ApiCall& c) { c.result = Variant(0); }


void elevationsSetItem(ApiCall& c)
{
    auto* l = as<TElevations>(c);
    auto* from = objectArg<TElevationItem>(c, 1);
    // A missing target index is an error, but nothing is written unless the source item resolved
    // too.
    if (!l) return;
    if (!l->item(c.arg(0).toInt())) listIndexError(c.arg(0).toInt());
    if (from) l->set(c.arg(0).toInt(), *from);
}


// --- bounds and geocoding ---------------------------------------------------------

void boundsCreate(ApiCall& c) { c.result = handleOf(new TBounds(nullptr)); }

void release(ApiCall& c)
{
    // The pointer is kept before the handle is released so the object can still be deleted
    // afterwards.
    QObject* o = c.object;
    HandleTable::instance().release(c.instance);
    delete o;
}

template <class Service>
void serviceCreate(ApiCall& c)
{
    // The owner argument is looked up from its handle; the new service gets whatever object that
    // gives, null included.
    auto* service = new Service(HandleTable::instance().object(c.arg(0).toHandle()));
    c.result = handleOf(service);
}

void launchGeocoding(ApiCall& c)
{
    // The result is set only when the object is a forward-geocoding service.
    if (auto* g = qobject_cast<TWebGMapsGeocoding*>(c.object)) c.result = Variant(g->LaunchGeocoding());
}

void launchReverse(ApiCall& c)
{
    // The same for the reverse service.
    if (auto* g = qobject_cast<TWebGMapsReverseGeocoding*>(c.object)) c.result = Variant(g->LaunchReverseGeocoding());
}

} // namespace

void mapLabelMembers(Members& c)
{
    // OffsetLeft and OffsetTop are plain integer pass-throughs to the label.
    c.property("OffsetLeft", "Integer", labelOffsetLeft, labelSetOffsetLeft);
    c.property("OffsetTop", "Integer", labelOffsetTop, labelSetOffsetTop);
    // Read-only: no setter is given, and the getter answers 0 for every label.
    c.property("Visible", "Integer", labelVisible);
}

// Polyline and polygon items share the handlers, since both are MapShapeItem.
void polylineItemMembers(Members& c) { c.property("Index", "Integer", shapeItemIndex, shapeItemSetIndex); }
void polygonItemMembers(Members& c) { c.property("Index", "Integer", shapeItemIndex, shapeItemSetIndex); }

void polylinesMembers(Members& c)
{
    c.method("function Add: TPolylineItem", shapesAdd<false>);
    c.method("function Bounds: TBounds", shapesBounds);
    c.method("procedure Delete(Index: Integer)", shapesDelete);
    c.method("procedure Clear", shapesClear);
    // Items is the default property, so List[i] reads through listItem and writes through
    // shapesSetItem.
    c.defaultProperty("Items", "Integer", "TPolylineItem", listItem<MapShapeList>, shapesSetItem);
    c.readOnly("Count", "Integer", shapesCount);
}

void polygonsMembers(Members& c)
{
    // Add with Area true, so the new item is recorded as the last added polygon.
    c.method("function Add: TPolygonItem", shapesAdd<true>);
    c.method("function Bounds: TBounds", shapesBounds);
    c.method("procedure Delete(Index: Integer)", shapesDelete);
    c.method("procedure Clear", shapesClear);
    c.defaultProperty("Items", "Integer", "TPolygonItem", listItem<MapShapeList>, shapesSetItem);
    c.readOnly("Count", "Integer", shapesCount);
}

void polylineMembers(Members& c) { c.method("function PathBounds: TBounds", polylinePathBounds); }

void pathMembers(Members& c)
{
    c.method("function Add(Latitude, Longitude: Double): TPathItem", pathAdd);
    c.method("procedure Delete(Index: Integer)", pathDelete);
    // Writing an item copies only its coordinates into the existing point.
    c.defaultProperty("Items", "Integer", "TPathItem", listItem<TPath>, pathSetItem);
    c.readOnly("Count", "Integer", pathCount);
}

void elevationsMembers(Members& c)
{
    // Only Items is registered here; writing copies a whole elevation item into the list.
    c.defaultProperty("Items", "Integer", "TElevationItem", listItem<TElevations>, elevationsSetItem);
}

// answered by the item's published Elevation
void elevationItemMembers(Members& c) { c.readOnly("Elevation", "Double"); }

void boundsMembers(Members& c)
{
    // Scripts create bounds themselves and must call Free, which releases the handle and deletes
    // the object.
    c.constructor("constructor Create", boundsCreate);
    c.method("procedure Free", release);
}

void markerMembers(Members& c)
{
    // Setting Index moves the marker inside the model's list.
    c.property("Index", "Integer", markerIndex, markerSetIndex);
    c.readOnly("ID", "Integer", markerId);
}

void markersMembers(Members& c)
{
    c.method("function Add(Latitude, Longitude: Double): TMarker", markersAdd);
    c.method("function Bounds: TBounds", markersBounds);
    c.method("procedure Delete(Index: Integer)", markersDelete);
    c.defaultProperty("Items", "Integer", "TMarker", listItem<TMarkers>, markersSetItem);
    // Count is served for reads only, under the name COUNT.
    c.serves(Access::Get, "COUNT", markersCount);
}

void dbMapMembers(Members& c)
{
    // icDefault by its ordinal: the class pin's engine knows no enumerations
    c.method("function DegreesToLonLat (StrLon, StrLat: String; var Lon, Lat: Double): Boolean", degreesToLonLat);
    // Ids here are positions in the marker list, as markerAt checks.
    c.method("function DeleteMapMarker(Id: Integer): Boolean", deleteMapMarker);
    c.method("function DeleteMapPolyline(Id: Integer): Boolean", deleteShape<false>);
    c.method("function DeleteMapPolygon(Id: Integer): Boolean", deleteShape<true>);
    // ImgType picks the picture class by its number, as screenShot switches on it.
    c.method("function ScreenShot(ImgType: TImgType): TGraphic", screenShot);
    c.method("function AddGeoImage(FileName: string; Title: string = ''; Width: integer = -1; Height: integer = -1; "
             "ZoomWidth: integer = -1; ZoomHeight: integer = -1): TMarker",
             addGeoImage);
    c.method("function OpenMarkerInfoWindowHtml(Id: Integer; HtmlText: String): Boolean", openInfo);
    c.method("function CloseMarkerInfoWindowHtml(Id: Integer): Boolean", closeInfo);
    // Closes every open marker info window, each through the CloseMarkerInfoWindowHtml handler.
    c.method("procedure CloseAllMarkersInfoWindow", closeAllInfo);
    c.method("function MapPanTo(Latitude, Longitude: Double): Boolean", panTo);
    c.method("function MapZoomTo(Bounds: TBounds): Boolean", zoomTo);
    // Goes with zoomTo answering the integer 1 or 0.
    c.answerUnconverted("MapZoomTo");
    c.method("function MapPanBy(X, Y: Integer): Boolean", panBy);
    c.method("function XYToLonLat(X, Y: Integer; var Lon, Lat: Double): Boolean", xyToLonLat);
    c.method("function LonLatToXY(Lon, Lat: Double; var X, Y: Integer): Boolean", lonLatToXY);
    // No-ops: the map keeps the view it has.
    c.method("procedure SwitchToStreetView", nothing);
    c.method("procedure SwitchToMap", nothing);
    c.method("function Distance(la1, lo1, la2, lo2: double): Double", distance);
    c.method("function GetCurrentLocation: Boolean", getCurrentLocation);
    // Url is either an http(s) or file address or a script path, resolved in addKmlLayer.
    c.method("function AddMapKMLLayer(Url: string; ZoomToBounds: boolean): boolean", addKmlLayer);
    c.method("function DeleteMapKMLLayer(Id: integer): boolean", deleteKmlLayer);
    c.method("function DeleteAllMapKMLLayer: boolean", deleteAllKmlLayers);
    c.method("function LoadGPSRoute(Filename: string; AColor: TColor = clRed; AWidth: integer = 2; ZoomToRoute: boolean = false): string",
             loadGpsRoute);
    c.method("function LoadGeoJSONPolyline(AFilename: string; AColor: TColor = clBlue; Opacity: integer = 255; AWidth: integer = 2; "
             "Zoom: boolean = true; HoverColor: TColor = clBlue): string",
             loadGeoJsonPolyline);
    c.method("function LoadGeoJSONPolygon(AFilename: string; BorderColor: TColor = clBlue; Opacity: integer = 255; "
             "BackgroundColor: TColor = clBlue; BackgroundOpacity: integer = 100; AWidth: integer = 2; Zoom: boolean = true; "
             "HoverBorderColor: TColor = clBlue; HoverBackgroundColor: TColor = clBlue): string",
             loadGeoJsonPolygon);
    // The MarkerColor argument is accepted as part of the signature.
    c.method("procedure LoadMarkersFromPoi(PoiFile: string; MarkerColor: TMarkerIconColor = 1)", loadPoi);
    c.method("procedure SaveMarkersToPoi(PoiFile: string)", savePoi);
    c.method("procedure SetFocus", setFocus);
    c.method("function Launch: Boolean", launch);
    // Create, Update and GetModified share one handler per shape kind; each checks that the shape
    // is this map's and sends it.
    c.method("function CreateMapPolygon(Polygon: TMapPolygon): Boolean", sendShape<TMapPolygon>);
    c.method("function UpdateMapPolygon(Polygon: TMapPolygon): Boolean", sendShape<TMapPolygon>);
    c.method("function ClearPolygons: Boolean", clearShapes<true>);
    c.method("function CreateMapPolyline(Polyline: TPolyline): Boolean", sendShape<TPolyline>);
    c.method("function UpdateMapPolyline(Polyline: TPolyline): Boolean", sendShape<TPolyline>);
    c.method("function ClearPolylines: Boolean", clearShapes<false>);
    c.method("function GetModifiedMapPolyline(Polyline: TPolyline):Boolean", sendShape<TPolyline>);
    c.method("function GetModifiedMapPolygon(Polygon: TMapPolygon):Boolean", sendShape<TMapPolygon>);
    c.method("function GetPolygonAreaSqMeters(APolygonId: Integer): string", polygonArea);
    // Answers true for any map without retrieving anything.
    c.method("function GetMapBounds: Boolean", answersTrue);
    c.method("function GetElevation(Latitude, Longitude: double): Boolean", getElevation);
    c.method("function GetElevation2(Path: TPath; ResultCount: integer = 2): Boolean", getElevationAlongPath);
    c.method("function UpdateMapMarkers: Boolean", updateMarkers);
    // Same handler as UpdateMapMarkers, so all markers are refreshed.
    c.method("function UpdateMapMarker(Marker: TMarker):Boolean", updateMarkers);
    c.readOnly("Elevations", "TElevations", elevations);
    c.property("CurrentLocation", "TLocation", currentLocation, setCurrentLocation);
    // Each API setting is a QString field of TdbMap read and written through the pointer-to-member
    // templates.
    c.property("APIChannel", "string", getApiSetting<&TdbMap::APIChannel>, setApiSetting<&TdbMap::APIChannel>);
    c.property("APIClientID", "string", getApiSetting<&TdbMap::APIClientID>, setApiSetting<&TdbMap::APIClientID>);
    c.property("APISignature", "string", getApiSetting<&TdbMap::APISignature>, setApiSetting<&TdbMap::APISignature>);
    c.property("APIClientAuthURL", "string", getApiSetting<&TdbMap::APIClientAuthURL>,
               setApiSetting<&TdbMap::APIClientAuthURL>);
    // Reading reports the map's own flag relative to its parent; writing calls setVisible.
    c.property("Visible", "Boolean", getVisible, setVisible);
    c.property("FormMarker", "string", getFormMarker, setFormMarker);
    c.event("OnBoundsRetrieved", "TfsdbMapOnBoundsRetrieved");
}

void geocodingMembers(Members& c)
{
    // The owner is passed as a handle and resolved when the service is created.
    c.constructor("constructor Create(AOwner:TComponent)", serviceCreate<TWebGMapsGeocoding>);
    c.method("procedure Free", release);
    c.method("function LaunchGeocoding: TGeocodingResult", launchGeocoding);
}

void reverseGeocodingMembers(Members& c)
{
    // Built the same way as the forward service, with its own launch method.
    c.constructor("constructor Create(AOwner:TComponent)", serviceCreate<TWebGMapsReverseGeocoding>);
    c.method("procedure Free", release);
    c.method("function LaunchReverseGeocoding: TGeocodingResult", launchReverse);
}

} // namespace kestro::api
