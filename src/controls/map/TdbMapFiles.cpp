// What scripts load onto the map from files (routes, shapes, KML layers,
// photos), the picture of the map, and the map's two outside services:
// elevations and the computer's position. Files are read as data only.

#include "controls/map/MapItems.h"
#include "controls/map/MapShapes.h"
#include "controls/map/TdbMap.h"

#include "database/Settings.h"
#include "platform/lazy/Module.h"
#include "platform/map/GeoFiles.h"
#include "platform/map/Geocoder.h"
#include "platform/map/Position.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <functional>

using kestro::map::GeoData;
using kestro::map::GeoShape;
using kestro::map::LatLng;
using kestro::map::Shape;

namespace {

// How long, in milliseconds, an http(s) KML download may take.
constexpr int kFetchTimeoutMs = 15000;
// How long, in milliseconds, the position module may take to answer.
constexpr int kPositionTimeoutMs = 5000;

// Reads the whole file and hands it to the parser. If the file cannot be opened, the result has no
// shapes and only the error text, so callers add nothing and return that text.
GeoData readFile(const QString& fileName, GeoData (*parse)(const QByteArray&))
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return {{}, QStringLiteral("Cannot open %1: %2").arg(fileName, f.errorString())};
    return parse(f.readAll());
}

// Adds every shape of the kind to the list with the look `style` gives it;
// the bounds of what was added.
kestro::map::Bounds addShapes(kestro::map::MapModel& model, const GeoData& data, GeoShape::Kind kind,
                              const std::function<void(Shape&)>& style)
{
    kestro::map::Bounds b;
    for (const GeoShape& g : data.shapes) {
        // Shapes of the other kind and shapes with empty paths are skipped. If nothing matches,
        // the returned bounds were never extended.
        if (g.kind != kind || g.path.isEmpty()) continue;
        Shape& s = kind == GeoShape::Area ? model.addPolygon() : model.addPolyline();
        s.path = g.path;
        style(s);
        for (LatLng p : g.path) b.extend(p);
    }
    return b;
}

} // namespace

// A GPX route uses AColor for its hover colour as well, so hovering does not change its look.
QString TdbMap::LoadGPSRoute(const QString& Filename, int AColor, int AWidth, bool ZoomToRoute)
{
    const GeoData data = readFile(Filename, kestro::map::readGpx);
    const auto b = addShapes(model_, data, GeoShape::Line, [&](Shape& s) {
        s.color = s.hoverColor = colorFromScript(AColor);
        s.width = AWidth;
    });
    // One notification covers all the shapes just added, not one per shape.
    model_.notify(kestro::map::MapModel::Part::Polylines);
    if (ZoomToRoute) model_.zoomTo(b);
    return data.error;
}

QString TdbMap::LoadGeoJSONPolyline(const QString& AFilename, int AColor, int Opacity, int AWidth, bool Zoom,
                                    int HoverColor)
{
    const GeoData data = readFile(AFilename, kestro::map::readGeoJson);
    const auto b = addShapes(model_, data, GeoShape::Line, [&](Shape& s) {
        s.color = colorFromScript(AColor);
        // Opacity is kept in 0..255, so 300 becomes 255 and -5 becomes 0.
        s.opacity = std::clamp(Opacity, 0, 255);
        s.width = AWidth;
        s.hoverColor = colorFromScript(HoverColor);
    });
    model_.notify(kestro::map::MapModel::Part::Polylines);
    if (Zoom) model_.zoomTo(b);
    return data.error;
}

QString TdbMap::LoadGeoJSONPolygon(const QString& AFilename, int BorderColor, int Opacity, int BackgroundColor,
                                   int BackgroundOpacity, int AWidth, bool Zoom, int HoverBorderColor,
                                   int HoverBackgroundColor)
{
    const GeoData data = readFile(AFilename, kestro::map::readGeoJson);
    const auto b = addShapes(model_, data, GeoShape::Area, [&](Shape& s) {
        s.color = colorFromScript(BorderColor);
        s.opacity = std::clamp(Opacity, 0, 255);
        s.fillColor = colorFromScript(BackgroundColor);
        s.fillOpacity = std::clamp(BackgroundOpacity, 0, 255);
        s.width = AWidth;
        s.hoverColor = colorFromScript(HoverBorderColor);
        s.hoverFillColor = colorFromScript(HoverBackgroundColor);
    });
    model_.notify(kestro::map::MapModel::Part::Polygons);
    if (Zoom) model_.zoomTo(b);
    return data.error;
}

bool TdbMap::AddMapKMLLayer(const QString& Url, bool ZoomToBounds)
{
    QByteArray bytes;
    const QUrl url(Url);
    const QString scheme = url.scheme().toLower();
    // An http or https URL is downloaded; any status other than 200 fails the call and adds
    // nothing.
    if (scheme == u"http" || scheme == u"https") {
        if (kestro::map::httpGet(Url, kFetchTimeoutMs, &bytes) != 200) return false;
    } else {
        // A file URL becomes its local path; any other text is opened as a path as it stands.
        QFile f(url.isLocalFile() ? url.toLocalFile() : Url);
        if (!f.open(QIODevice::ReadOnly)) return false;
        bytes = f.readAll();
    }
    GeoData data = kestro::map::readKml(bytes);
    // A source without shapes counts as a failure and adds no layer.
    if (data.shapes.isEmpty()) return false;
    kestro::map::Bounds b;
    // The bounds are collected here because the shapes are moved into the layer on the next line.
    for (const GeoShape& g : data.shapes)
        for (LatLng p : g.path) b.extend(p);
    model_.addLayer(std::move(data.shapes));
    if (ZoomToBounds) model_.zoomTo(b);
    return true;
}

int TdbMap::AddGeoImage(const QString& FileName, const QString& Title, int Width, int Height, int ZoomWidth,
                        int ZoomHeight)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = f.readAll();
    QSize natural;
    {
        // Only the picture's size is read here. A file that is not a readable picture gives an
        // empty size and -1, and no marker is added.
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        natural = reader.size();
    }
    if (natural.isEmpty()) return -1;
    // one side given: the other keeps the picture's proportions
    const auto sized = [natural](int w, int h) {
        // For a 400x300 picture with Width 200 and Height 0, h = round(200*300/400) = 150, giving
        // 200x150. If both sides are 0 or less, the result is an invalid QSize.
        if (w > 0 && h <= 0) h = int(std::lround(double(w) * natural.height() / natural.width()));
        if (h > 0 && w <= 0) w = int(std::lround(double(h) * natural.width() / natural.height()));
        return w > 0 && h > 0 ? QSize(w, h) : QSize();
    };
    // Without EXIF coordinates, the marker goes to the view's current centre.
    const LatLng at = kestro::map::exifPosition(bytes).value_or(model_.view().centre);
    kestro::map::Marker& m = model_.addMarker(at, Title);
    m.icon = QUrl::fromLocalFile(QFileInfo(FileName).absoluteFilePath()).toString();
    m.iconSize = sized(Width, Height);
    m.zoomIconSize = sized(ZoomWidth, ZoomHeight);
    m.dbID = 0;   // a picture, never a record to store
    model_.notify(kestro::map::MapModel::Part::Markers);
    // The returned index is markerCount()-1, which treats the new marker as the last one.
    return model_.markerCount() - 1;
}

QImage TdbMap::screenShot()
{
    // Uses the view page when it exists; otherwise the widget's own painting.
    if (view_) return view_->grab();
    return grab().toImage();
}

bool TdbMap::GetElevations(const QVector<LatLng>& points)
{
    const kestro::map::ServiceRequest service{kestro::MapServiceSettings().elevationUrl, APIKey()};
    QVector<kestro::map::Elevation> answers;
    // An empty point list starts as false, so it returns false and leaves the elevations empty.
    bool all = !points.isEmpty();
    for (LatLng p : points) {
        const kestro::map::GeocodeAnswer a = kestro::map::elevation(service, p);
        if (a.result != kestro::map::GeocodingResult::Ok) {
            all = false;
            continue;
        }
        answers.push_back({p, a.elevation});
    }
    // The elevations are replaced even when some points failed; only the points that got an answer
    // are kept.
    model_.elevations() = answers;
    return all;
}

QVector<LatLng> TdbMap::samplePath(const QVector<LatLng>& path, int count)
{
    if (path.isEmpty() || count <= 0) return {};
    // With a single point or count 1, every sample is the first point.
    if (path.size() == 1 || count == 1) return QVector<LatLng>(count == 1 ? 1 : count, path.first());
    QVector<double> at{0};   // distance from the start to each point
    for (int i = 1; i < path.size(); ++i) at << at.back() + kestro::map::distanceMeters(path[i - 1], path[i]);
    QVector<LatLng> out;
    int leg = 1;
    for (int k = 0; k < count; ++k) {
        // Worked example: at = {0,100,400} and count 3 give d = 0, 200 and 400. For 200 the loop
        // moves leg to 2 because 100 < 200, so t = (200-100)/300, a third of the way along the
        // second leg.
        const double d = at.back() * k / (count - 1);
        while (leg < path.size() - 1 && at[leg] < d) ++leg;
        const double span = at[leg] - at[leg - 1];
        // A leg of zero length, from repeated points, gives t = 0 and so no division by zero.
        const double t = span > 0 ? std::clamp((d - at[leg - 1]) / span, 0.0, 1.0) : 0;
        const LatLng a = path[leg - 1], b = path[leg];
        out.push_back({a.lat + (b.lat - a.lat) * t, a.lng + (b.lng - a.lng) * t});
    }
    return out;
}

bool TdbMap::GetCurrentLocation()
{
    // Looks the function up in the lazily loaded position module; it is null when the module is
    // not there.
    auto* current = kestro::moduleFunction<kestro::map::CurrentPosition>(kestro::map::kPositionModule,
                                                                        kestro::map::kCurrentPosition);
    double lat = 0, lng = 0;
    // The current location changes only when the module answers successfully within the timeout.
    if (!current || !current(kPositionTimeoutMs, &lat, &lng)) return false;
    currentLocation_->take({lat, lng});
    return true;
}
