/*
 * Connects script calls on the map, its marker list, its markers, bounds and the geocoding
 * services to the controls and their map model. Each handler receives an ApiCall, casts its object
 * to the type it serves, reads arguments by position, and writes the result and any var parameters
 * back into the call. Handlers that change the model then call notify for the part they changed,
 * so the view redraws that part. Objects returned to scripts travel as handles from HandleTable,
 * and the Members functions at the end bind Pascal signatures to these handlers.
 */
#include "script/api/ApiMap.h"

#include "controls/MapItems.h"
#include "controls/TWebGMapsGeocoding.h"
#include "controls/TdbMap.h"
#include "platform/map/GeoFiles.h"
#include "platform/pascal/Engine.h"
#include "script/api/Members.h"

#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace kestro::api {

namespace {

using kestro::map::LatLng;
using kestro::map::MapModel;

// A null object yields handle 0, and no table entry is made for it.
Variant handleOf(QObject* o) { return Variant::object(o ? HandleTable::instance().add(o) : 0); }

// Null when the call's object is not a TdbMap; the map handlers check this before they touch the
// model.
TdbMap* mapOf(ApiCall& c) { return qobject_cast<TdbMap*>(c.object); }

template <class T>
T* objectArg(ApiCall& c, int i)
{
    // Turns argument i from a handle back into its object; a handle to an object of another type
    // gives null.
    return qobject_cast<T*>(HandleTable::instance().object(c.arg(i).toHandle()));
}

// An Id of the map's members is the marker's place in the list.
bool markerAt(TdbMap* m, int id) { return m && id >= 0 && id < m->markerCount(); }

// "55.75", "-37.5", "55°45'20.9\"N", "37 37 6 E": degrees, minutes and
// seconds with an optional hemisphere; false when no number is there.
bool degrees(const QString& text, double& out)
{
    // The pattern takes a signed integer or decimal with a point or a comma. Only the first three
    // matches count, as degrees, minutes and seconds, so "55°45'20.9\"N" gives 55 + 45/60 +
    // 20.9/3600 ≈ 55.7558.
    static const QRegularExpression numbers(QStringLiteral("[-+]?\\d+(?:[.,]\\d+)?"));
    double parts[3] = {0, 0, 0};
    int n = 0;
    for (auto it = numbers.globalMatch(text); it.hasNext() && n < 3;) {
        QString t = it.next().captured();
        // A decimal comma becomes a point before conversion, so "37,5" reads as 37.5.
        parts[n++] = t.replace(u',', u'.').toDouble();
    }
    if (n == 0) return false;
    // South or west comes from a minus on the degrees or from an S or W at the end of the text,
    // with trailing spaces allowed; "37 37 6 W" gives −(37 + 37/60 + 6/3600) ≈ −37.6183.
    const bool negative = parts[0] < 0 || text.contains(QRegularExpression(QStringLiteral("[SsWw]\\s*$")));
    // The sign is applied after the parts are added, so "-37 30" gives −37.5, not −36.5.
    out = std::abs(parts[0]) + parts[1] / 60 + parts[2] / 3600;
    if (negative) out = -out;
    return true;
}

// --- TdbMap ------------------------------------------------------------------

void degreesToLonLat(ApiCall& c)
{
    double lon = c.arg(2).toDouble(), lat = c.arg(3).toDouble();
    // The bitwise & runs both parses even when the first fails; if either fails, both var
    // parameters are set to 0 and the result is false.
    const bool ok = degrees(c.arg(0).toString(), lon) & degrees(c.arg(1).toString(), lat);
    c.params[2] = Variant(ok ? lon : 0.0);
    c.params[3] = Variant(ok ? lat : 0.0);
    c.result = Variant(ok);
}

void deleteMapMarker(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    // An id outside 0..markerCount−1, or a call without a map, returns false instead of raising an
    // error.
    const bool ok = markerAt(m, c.arg(0).toInt());
    if (ok) m->model().deleteMarker(c.arg(0).toInt());
    c.result = Variant(ok);
}

void openInfo(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    const bool ok = markerAt(m, c.arg(0).toInt());
    if (ok) {
        // The HTML is stored on the marker and the window is marked open; the notify makes the
        // view show it.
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
    TdbMap* m = mapOf(c);
    if (!m) return;
    for (int i = 0; i < m->markerCount(); ++i) {
        VariantArray args{Variant(i)};
        // Each index gets its own one-argument call, so closeInfo's checks and notify run once per
        // marker. Those calls' results are discarded, and this procedure sets no result.
        ApiCall one{c.instance, c.object, args, {}};
        closeInfo(one);
    }
}

void panTo(ApiCall& c)
{
    // Arguments go into the point as latitude, then longitude; the result only says whether the
    // object was a map.
    if (TdbMap* m = mapOf(c)) m->model().panTo({c.arg(0).toDouble(), c.arg(1).toDouble()});
    c.result = Variant(mapOf(c) != nullptr);
}

void zoomTo(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    // The bounds come from a TBounds handle. A missing or wrong-type object, or invalid bounds,
    // leaves the view unchanged and returns 0.
    auto* b = objectArg<TBounds>(c, 0);
    const bool ok = m && b && b->bounds().valid;
    if (ok) m->model().zoomTo(b->bounds());
    c.result = Variant(ok ? 1 : 0);
}

void panBy(ApiCall& c)
{
    // X and Y are pixel offsets.
    if (TdbMap* m = mapOf(c)) m->model().panBy(c.arg(0).toInt(), c.arg(1).toInt());
    c.result = Variant(mapOf(c) != nullptr);
}

void xyToLonLat(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    // Without a map, the var parameters get a default-constructed LatLng's longitude and latitude.
    const LatLng p = m ? m->model().positionAt(QPointF(c.arg(0).toInt(), c.arg(1).toInt())) : LatLng{};
    c.params[2] = Variant(p.lng);
    c.params[3] = Variant(p.lat);
    c.result = Variant(m != nullptr);
}

void lonLatToXY(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    // The script passes longitude first, so the pair is built from argument 1, then argument 0,
    // matching the latitude-first order MapPanTo uses. The pixel is rounded half away from zero,
    // so 12.5 becomes 13 and −2.5 becomes −3.
    const QPointF p = m ? m->model().pixelOf({c.arg(1).toDouble(), c.arg(0).toDouble()}) : QPointF();
    c.params[2] = Variant(int(std::lround(p.x())));
    c.params[3] = Variant(int(std::lround(p.y())));
    c.result = Variant(m != nullptr);
}

void distance(ApiCall& c)
{
    // Needs no map: the arguments are la1, lo1, la2, lo2, and the result is in meters.
    c.result = Variant(map::distanceMeters({c.arg(0).toDouble(), c.arg(1).toDouble()}, {c.arg(2).toDouble(), c.arg(3).toDouble()}));
}

void nothing(ApiCall&) {}
// Reports only whether the call's object is a map.
void answersTrue(ApiCall& c) { c.result = Variant(mapOf(c) != nullptr); }
void answersFalse(ApiCall& c) { c.result = Variant(false); }

void updateMarkers(ApiCall& c)
{
    if (TdbMap* m = mapOf(c)) m->model().notify(MapModel::Part::Markers);
    c.result = Variant(mapOf(c) != nullptr);
}

void launch(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    // True only with a map whose makeView returns true.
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
    // With no map, or a file that cannot be opened, the call ends without a result or error.
    if (!m || !f.open(QIODevice::ReadOnly)) return;
    for (const map::Poi& p : map::readPoi(f.readAll())) {
        // Each point's position and title become a new marker with dbID 0; LastAddedMarker is left
        // as it was, unlike Markers.Add.
        map::Marker& marker = m->model().addMarker(p.position, p.title);
        marker.dbID = 0;
    }
}

void savePoi(ApiCall& c)
{
    TdbMap* m = mapOf(c);
    if (!m) return;
    QVector<map::Poi> points;
    // Each marker contributes only its position and title to the written points.
    for (const map::Marker& marker : m->model().markers()) points.push_back({marker.position, marker.title});
    QFile f(c.arg(0).toString());
    // Truncate replaces an existing file; a failed open writes nothing and reports nothing.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(map::writePoi(points));
}

void clearPolylines(ApiCall& c)
{
    if (TdbMap* m = mapOf(c)) {
        m->model().polylines().clear();
        m->model().notify(MapModel::Part::Polylines);
    }
    c.result = Variant(mapOf(c) != nullptr);
}

void clearPolygons(ApiCall& c)
{
    if (TdbMap* m = mapOf(c)) {
        m->model().polygons().clear();
        m->model().notify(MapModel::Part::Polygons);
    }
    c.result = Variant(mapOf(c) != nullptr);
}

void deleteShape(ApiCall& c, QVector<map::Shape>& shapes, MapModel::Part part, TdbMap* m)
{
    // m must be non-null, which both callers ensure. Ids are places in the vector, so removing one
    // shifts later shapes down: deleting id 1 of three leaves the former id 2 as id 1.
    const int id = c.arg(0).toInt();
    const bool ok = id >= 0 && id < shapes.size();
    if (ok) {
        shapes.removeAt(id);
        m->model().notify(part);
    }
    c.result = Variant(ok);
}

void deletePolyline(ApiCall& c)
{
    // Without a map, no result is set.
    if (TdbMap* m = mapOf(c)) deleteShape(c, m->model().polylines(), MapModel::Part::Polylines, m);
}

void deletePolygon(ApiCall& c)
{
    if (TdbMap* m = mapOf(c)) deleteShape(c, m->model().polygons(), MapModel::Part::Polygons, m);
}

// isVisibleTo against the parent reports visibility relative to that parent, so it can be true
// while the window itself is hidden.
void getVisible(ApiCall& c) { if (TdbMap* m = mapOf(c)) c.result = Variant(m->isVisibleTo(m->parentWidget())); }
void setVisible(ApiCall& c) { if (TdbMap* m = mapOf(c)) m->setVisible(c.arg(0).toBool()); }
void getFormMarker(ApiCall& c) { if (TdbMap* m = mapOf(c)) c.result = Variant(m->FormMarker()); }
void setFormMarker(ApiCall& c) { if (TdbMap* m = mapOf(c)) m->setFormMarker(c.arg(0).toString()); }

// --- markers ------------------------------------------------------------------

TMarkers* markersOf(ApiCall& c) { return qobject_cast<TMarkers*>(c.object); }
// The marker list's parent is the map, so the Markers handlers reach the model through it.
TdbMap* ownerMap(TMarkers* l) { return l ? qobject_cast<TdbMap*>(l->parent()) : nullptr; }

void markersAdd(ApiCall& c)
{
    TdbMap* m = ownerMap(markersOf(c));
    if (!m) return;
    map::Marker& marker = m->model().addMarker({c.arg(0).toDouble(), c.arg(1).toDouble()});
    marker.dbID = 0;
    // The new marker becomes LastAddedMarker, and the returned handle is for that object.
    m->setLastAddedMarker(marker.id);
    c.result = handleOf(m->LastAddedMarker());
}

void markersBounds(ApiCall& c)
{
    TdbMap* m = ownerMap(markersOf(c));
    // Each call makes a new TBounds from the markers' bounds and returns a fresh handle to it.
    if (m) c.result = handleOf(new TBounds(m->model().markerBounds(), m));
}

[[noreturn]] void outOfBounds(int i)
{
    // Raised as a script exception of class EListError; index 5 gives "List index out of bounds
    // (5)".
    throw pascal::ScriptError(QStringLiteral("EListError"), QStringLiteral("List index out of bounds (%1)").arg(i));
}

void markersDelete(ApiCall& c)
{
    TdbMap* m = ownerMap(markersOf(c));
    if (!m) return;
    const int i = c.arg(0).toInt();
    // Unlike DeleteMapMarker, a bad index here raises an error instead of returning false.
    if (!markerAt(m, i)) outOfBounds(i);
    m->model().deleteMarker(i);
}

void markersCount(ApiCall& c) { if (TMarkers* l = markersOf(c)) c.result = Variant(l->count()); }

void markersItem(ApiCall& c)
{
    TMarkers* l = markersOf(c);
    if (!l) return;
    TMarker* item = l->item(c.arg(0).toInt());
    if (!item) outOfBounds(c.arg(0).toInt());
    c.result = handleOf(item);
}

// Copies the given marker's settings into the marker at the index.
void markersSetItem(ApiCall& c)
{
    TMarkers* l = markersOf(c);
    if (!l) return;
    TMarker* to = l->item(c.arg(0).toInt());
    auto* from = objectArg<TMarker>(c, 1);
    // The target index is checked first, so a bad index raises even when the source is missing. A
    // missing source, or one equal to the target, then copies nothing.
    if (!to) outOfBounds(c.arg(0).toInt());
    if (!from || from == to) return;
    // Properties are copied by name through the Qt property system, one listed name at a time.
    for (const char* p : {"Latitude", "Longitude", "Title", "Icon", "Data", "Visible", "Draggable"})
        to->setProperty(p, from->property(p));
}

TMarker* markerOf(ApiCall& c) { return qobject_cast<TMarker*>(c.object); }

void markerIndex(ApiCall& c) { if (TMarker* m = markerOf(c)) c.result = Variant(m->index()); }
void markerId(ApiCall& c) { if (TMarker* m = markerOf(c)) c.result = Variant(m->markerId()); }

void markerSetIndex(ApiCall& c)
{
    TMarker* m = markerOf(c);
    // A marker's parent is the marker list, and that list's parent is the map. A marker outside a
    // map, or with a negative index, is not moved.
    auto* map = m ? qobject_cast<TdbMap*>(m->parent() ? m->parent()->parent() : nullptr) : nullptr;
    if (map && m->index() >= 0) map->model().moveMarker(m->index(), c.arg(0).toInt());
}

// --- bounds and geocoding ---------------------------------------------------------

void boundsCreate(ApiCall& c) { c.result = handleOf(new TBounds(nullptr)); }

void release(ApiCall& c)
{
    QObject* o = c.object;
    // o is read before the release, and the handle is freed before the object is deleted, so the
    // table never holds it while the object is being destroyed.
    HandleTable::instance().release(c.instance);
    delete o;
}

template <class Service>
void serviceCreate(ApiCall& c)
{
    // Argument 0 is the AOwner handle; its object is passed to the service's constructor.
    auto* service = new Service(HandleTable::instance().object(c.arg(0).toHandle()));
    c.result = handleOf(service);
}

void launchGeocoding(ApiCall& c)
{
    if (auto* g = qobject_cast<TWebGMapsGeocoding*>(c.object)) c.result = Variant(g->LaunchGeocoding());
}

void launchReverse(ApiCall& c)
{
    if (auto* g = qobject_cast<TWebGMapsReverseGeocoding*>(c.object)) c.result = Variant(g->LaunchReverseGeocoding());
}

} // namespace

void boundsMembers(Members& c)
{
    // Create makes a TBounds with no owner; Free releases its handle and deletes it.
    c.constructor("constructor Create", boundsCreate);
    c.method("procedure Free", release);
}

void markerMembers(Members& c)
{
    // Reading Index gives the marker's place in the list; writing it moves the marker to that
    // place in the map's list.
    c.property("Index", "Integer", markerIndex, markerSetIndex);
    c.readOnly("ID", "Integer", markerId);
}

void markersMembers(Members& c)
{
    c.method("function Add(Latitude, Longitude: Double): TMarker", markersAdd);
    c.method("function Bounds: TBounds", markersBounds);
    c.method("procedure Delete(Index: Integer)", markersDelete);
    // Items is the default property, so Markers[i] reads and assigns markers; assignment copies
    // settings instead of replacing the object.
    c.defaultProperty("Items", "Integer", "TMarker", markersItem, markersSetItem);
    // Count is served by name for reads through markersCount.
    c.serves(Access::Get, "COUNT", markersCount);
}

void dbMapMembers(Members& c)
{
    // defaults: clRed, clBlue and icDefault, by value (their names are not known here)
    c.method("function DegreesToLonLat (StrLon, StrLat: String; var Lon, Lat: Double): Boolean", degreesToLonLat);
    c.method("function DeleteMapMarker(Id: Integer): Boolean", deleteMapMarker);
    c.method("function DeleteMapPolyline(Id: Integer): Boolean", deletePolyline);
    c.method("function DeleteMapPolygon(Id: Integer): Boolean", deletePolygon);
    c.method("function ScreenShot(ImgType: TImgType): TGraphic");
    c.method("function AddGeoImage(FileName: string; Title: string = ''; Width: integer = -1; Height: integer = -1; "
             "ZoomWidth: integer = -1; ZoomHeight: integer = -1): TMarker");
    c.method("function OpenMarkerInfoWindowHtml(Id: Integer; HtmlText: String): Boolean", openInfo);
    c.method("function CloseMarkerInfoWindowHtml(Id: Integer): Boolean", closeInfo);
    c.method("procedure CloseAllMarkersInfoWindow", closeAllInfo);
    c.method("function MapPanTo(Latitude, Longitude: Double): Boolean", panTo);
    c.method("function MapZoomTo(Bounds: TBounds): Boolean", zoomTo);
    c.method("function MapPanBy(X, Y: Integer): Boolean", panBy);
    c.method("function XYToLonLat(X, Y: Integer; var Lon, Lat: Double): Boolean", xyToLonLat);
    c.method("function LonLatToXY(Lon, Lat: Double; var X, Y: Integer): Boolean", lonLatToXY);
    // Both switches accept the call and change nothing.
    c.method("procedure SwitchToStreetView", nothing);
    c.method("procedure SwitchToMap", nothing);
    c.method("function Distance(la1, lo1, la2, lo2: double): Double", distance);
    // These report false for any map; DeleteAllMapKMLLayer and GetMapBounds below report true
    // whenever the object is a map.
    c.method("function GetCurrentLocation: Boolean", answersFalse);
    c.method("function AddMapKMLLayer(Url: string; ZoomToBounds: boolean): boolean", answersFalse);
    c.method("function DeleteMapKMLLayer(Id: integer): boolean", answersFalse);
    c.method("function DeleteAllMapKMLLayer: boolean", answersTrue);
    c.method("function LoadGPSRoute(Filename: string; AColor: TColor = $0000FF; AWidth: integer = 2; ZoomToRoute: boolean = false): string");
    c.method("function LoadGeoJSONPolyline(AFilename: string; AColor: TColor = $FF0000; Opacity: integer = 255; AWidth: integer = 2; "
             "Zoom: boolean = true; HoverColor: TColor = $FF0000): string");
    c.method("function LoadGeoJSONPolygon(AFilename: string; BorderColor: TColor = $FF0000; Opacity: integer = 255; "
             "BackgroundColor: TColor = $FF0000; BackgroundOpacity: integer = 100; AWidth: integer = 2; Zoom: boolean = true; "
             "HoverBorderColor: TColor = $FF0000; HoverBackgroundColor: TColor = $FF0000): string");
    c.method("procedure LoadMarkersFromPoi(PoiFile: string; MarkerColor: TMarkerIconColor = 1)", loadPoi);
    c.method("procedure SaveMarkersToPoi(PoiFile: string)", savePoi);
    c.method("procedure SetFocus", setFocus);
    c.method("function Launch: Boolean", launch);
    c.method("function CreateMapPolygon(Polygon: TMapPolygon): Boolean");
    c.method("function UpdateMapPolygon(Polygon: TMapPolygon): Boolean");
    c.method("function ClearPolygons: Boolean", clearPolygons);
    c.method("function CreateMapPolyline(Polyline: TPolyline): Boolean");
    c.method("function UpdateMapPolyline(Polyline: TPolyline): Boolean");
    c.method("function ClearPolylines: Boolean", clearPolylines);
    c.method("function GetModifiedMapPolyline(Polyline: TPolyline):Boolean");
    c.method("function GetModifiedMapPolygon(Polygon: TMapPolygon):Boolean");
    c.method("function GetPolygonAreaSqMeters(APolygonId: Integer): string");
    c.method("function GetMapBounds: Boolean", answersTrue);
    c.method("function GetElevation(Latitude, Longitude: double): Boolean", answersFalse);
    c.method("function GetElevation2(Path: TPath; ResultCount: integer = 2): Boolean", answersFalse);
    // Both send one notify that redraws all markers, whichever marker is passed.
    c.method("function UpdateMapMarkers: Boolean", updateMarkers);
    c.method("function UpdateMapMarker(Marker: TMarker):Boolean", updateMarkers);
    c.readOnly("Elevations", "TElevations");
    c.property("CurrentLocation", "TLocation");
    c.property("APIChannel", "string");
    c.property("APIClientID", "string");
    c.property("APISignature", "string");
    c.property("APIClientAuthURL", "string");
    // The Visible getter reports visibility relative to the parent widget.
    c.property("Visible", "Boolean", getVisible, setVisible);
    c.property("FormMarker", "string", getFormMarker, setFormMarker);
    c.event("OnBoundsRetrieved", "TfsdbMapOnBoundsRetrieved");
}

void geocodingMembers(Members& c)
{
    // Each service takes its owner's handle on Create and returns its launch call's result as a
    // TGeocodingResult.
    c.constructor("constructor Create(AOwner:TComponent)", serviceCreate<TWebGMapsGeocoding>);
    c.method("procedure Free", release);
    c.method("function LaunchGeocoding: TGeocodingResult", launchGeocoding);
}

void reverseGeocodingMembers(Members& c)
{
    c.constructor("constructor Create(AOwner:TComponent)", serviceCreate<TWebGMapsReverseGeocoding>);
    c.method("procedure Free", release);
    c.method("function LaunchReverseGeocoding: TGeocodingResult", launchReverse);
}

} // namespace kestro::api
