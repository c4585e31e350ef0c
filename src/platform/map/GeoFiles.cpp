/*
 * Reads GPX and KML through a streaming XML reader and GeoJSON through Qt's JSON document, turning
 * each into GeoShape lists, and reads and writes the one-line-per-point POI format. It also finds
 * a photo's position by walking the JPEG's segments to the EXIF block and reading its GPS tags
 * through the bounds-checked Tiff class. Every reader filters positions through inRange, and the
 * XML readers keep the shapes parsed before an error alongside a "Line n: ..." text.
 */
#include "platform/map/GeoFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>

namespace kestro::map {

namespace {

bool inRange(LatLng p)
{
    // Rejects NaN and infinity as well as out-of-range degrees, since a file can spell either as a
    // number.
    return std::isfinite(p.lat) && std::isfinite(p.lng) && std::abs(p.lat) <= 90 && std::abs(p.lng) <= 180;
}

// "lat"/"lon" attributes of a GPX point element.
bool gpxPoint(const QXmlStreamAttributes& a, LatLng& p)
{
    bool okLat = false, okLon = false;
    // A missing attribute reads as an empty value, whose conversion fails and leaves its ok flag
    // false.
    p.lat = a.value(QLatin1String("lat")).toDouble(&okLat);
    p.lng = a.value(QLatin1String("lon")).toDouble(&okLon);
    return okLat && okLon && inRange(p);
}

// KML's "lon,lat[,alt]" tuples separated by blanks.
QVector<LatLng> kmlCoordinates(const QString& text)
{
    QVector<LatLng> path;
    // Tuples are split on any run of whitespace, and SkipEmptyParts drops the empty pieces from
    // leading or trailing blanks. For example, "10.5,52.1,30 11,52" gives {52.1, 10.5} and {52,
    // 11}, and the altitude is ignored.
    for (const QString& tuple : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        const QStringList parts = tuple.split(u',');
        if (parts.size() < 2) continue;
        bool okLon = false, okLat = false;
        // KML puts longitude first, so the second element is the latitude.
        LatLng p{parts[1].toDouble(&okLat), parts[0].toDouble(&okLon)};
        if (okLon && okLat && inRange(p)) path.push_back(p);
    }
    return path;
}

QString xmlError(const QXmlStreamReader& r)
{
    // An empty string when the reader met no error, which is GeoData's sign that the whole file
    // was read.
    return r.hasError() ? QStringLiteral("Line %1: %2").arg(r.lineNumber()).arg(r.errorString()) : QString();
}

// GeoJSON positions are [longitude, latitude, ...].
QVector<LatLng> jsonPath(const QJsonArray& positions)
{
    QVector<LatLng> path;
    for (const QJsonValue& v : positions) {
        const QJsonArray a = v.toArray();
        // Only JSON numbers count: a position written as strings, or one with fewer than two
        // members, is skipped.
        if (a.size() < 2 || !a[0].isDouble() || !a[1].isDouble()) continue;
        LatLng p{a[1].toDouble(), a[0].toDouble()};
        if (inRange(p)) path.push_back(p);
    }
    return path;
}

void jsonGeometry(const QJsonObject& g, const QString& name, QVector<GeoShape>& out, int depth)
{
    // The depth cap bounds the recursion through GeometryCollection, Feature and FeatureCollection
    // nesting.
    if (depth > 32) return;  // nested collections: a damaged or hostile file
    const QString type = g.value(QLatin1String("type")).toString();
    const QJsonArray c = g.value(QLatin1String("coordinates")).toArray();
    // Geometries with no readable position add nothing, so a shape in the output always has a
    // path.
    auto add = [&](GeoShape::Kind kind, QVector<LatLng> path) {
        if (!path.isEmpty()) out.push_back(GeoShape{kind, std::move(path), name});
    };
    // A Point's "coordinates" is one position, so it is wrapped in an array to reuse jsonPath.
    // MultiPoint wraps each member the same way and gives one shape per point. Polygons keep only
    // their first ring, the outer one, so holes are dropped.
    if (type == QLatin1String("Point")) add(GeoShape::Point, jsonPath(QJsonArray{c}));
    else if (type == QLatin1String("MultiPoint")) for (const QJsonValue& p : c) add(GeoShape::Point, jsonPath(QJsonArray{p}));
    else if (type == QLatin1String("LineString")) add(GeoShape::Line, jsonPath(c));
    else if (type == QLatin1String("MultiLineString")) for (const QJsonValue& l : c) add(GeoShape::Line, jsonPath(l.toArray()));
    else if (type == QLatin1String("Polygon")) add(GeoShape::Area, jsonPath(c.at(0).toArray()));
    else if (type == QLatin1String("MultiPolygon")) for (const QJsonValue& p : c) add(GeoShape::Area, jsonPath(p.toArray().at(0).toArray()));
    else if (type == QLatin1String("GeometryCollection"))
        for (const QJsonValue& sub : g.value(QLatin1String("geometries")).toArray()) jsonGeometry(sub.toObject(), name, out, depth + 1);
    else if (type == QLatin1String("Feature")) {
        const QJsonObject props = g.value(QLatin1String("properties")).toObject();
        // A Feature's name comes from properties.name and is handed down to the geometries beneath
        // it, replacing any name passed in from an enclosing collection.
        jsonGeometry(g.value(QLatin1String("geometry")).toObject(), props.value(QLatin1String("name")).toString(), out, depth + 1);
    } else if (type == QLatin1String("FeatureCollection"))
        for (const QJsonValue& f : g.value(QLatin1String("features")).toArray()) jsonGeometry(f.toObject(), name, out, depth + 1);
}

} // namespace

GeoData readGpx(const QByteArray& bytes)
{
    GeoData d;
    QXmlStreamReader r(bytes);
    // Points to the open track segment or route, or is null outside one; trkpt and rtept elements
    // outside such an element are ignored.
    GeoShape* current = nullptr;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const auto n = r.name();
            if (n == QLatin1String("trkseg") || n == QLatin1String("rte")) {
                d.shapes.push_back(GeoShape{GeoShape::Line, {}, {}});
                current = &d.shapes.back();
            } else if (n == QLatin1String("trkpt") || n == QLatin1String("rtept")) {
                LatLng p;
                if (current && gpxPoint(r.attributes(), p)) current->path.push_back(p);
            } else if (n == QLatin1String("wpt")) {
                LatLng p;
                // A waypoint becomes a one-point shape of its own and does not touch the open
                // segment.
                if (gpxPoint(r.attributes(), p)) d.shapes.push_back(GeoShape{GeoShape::Point, {p}, {}});
            }
        } else if (r.isEndElement() && (r.name() == QLatin1String("trkseg") || r.name() == QLatin1String("rte"))) {
            current = nullptr;
        }
    }
    d.error = xmlError(r);
    // Runs after parsing and drops segments or routes in which no point could be read.
    d.shapes.removeIf([](const GeoShape& s) { return s.path.isEmpty(); });
    return d;
}

GeoData readKml(const QByteArray& bytes)
{
    GeoData d;
    QXmlStreamReader r(bytes);
    QString placemark;
    // Kind and outerRing follow the most recent geometry elements, so the next coordinates element
    // is tagged with whatever geometry encloses it.
    GeoShape::Kind kind = GeoShape::Line;
    bool outerRing = true;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const auto n = r.name();
            // Clearing the name keeps an unnamed placemark from inheriting the previous
            // placemark's name.
            if (n == QLatin1String("Placemark")) placemark.clear();
            else if (n == QLatin1String("name")) placemark = r.readElementText(QXmlStreamReader::SkipChildElements);
            else if (n == QLatin1String("Point")) kind = GeoShape::Point;
            else if (n == QLatin1String("LineString")) kind = GeoShape::Line;
            else if (n == QLatin1String("Polygon")) { kind = GeoShape::Area; outerRing = true; }
            else if (n == QLatin1String("innerBoundaryIs")) outerRing = false;
            else if (n == QLatin1String("coordinates")) {
                // readElementText consumes the element up to its end tag, so its contents never
                // reach the loop as start elements.
                QVector<LatLng> path = kmlCoordinates(r.readElementText(QXmlStreamReader::SkipChildElements));
                // Inside a Polygon, only coordinates outside innerBoundaryIs are kept, so holes
                // are dropped and the outer ring becomes the area.
                if (!path.isEmpty() && (kind != GeoShape::Area || outerRing))
                    d.shapes.push_back(GeoShape{kind, std::move(path), placemark});
            }
        } else if (r.isEndElement() && r.name() == QLatin1String("innerBoundaryIs")) {
            outerRing = true;
        }
    }
    d.error = xmlError(r);
    return d;
}

GeoData readGeoJson(const QByteArray& bytes)
{
    GeoData d;
    QJsonParseError e{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &e);
    // On a parse error no shapes are returned, only the error's byte offset and text.
    if (e.error != QJsonParseError::NoError) {
        d.error = QStringLiteral("Offset %1: %2").arg(e.offset).arg(e.errorString());
        return d;
    }
    // Only a top-level object is walked; a document whose top level is an array yields no shapes
    // and no error.
    jsonGeometry(doc.object(), {}, d.shapes, 0);
    return d;
}

QVector<Poi> readPoi(const QByteArray& bytes)
{
    QVector<Poi> points;
    // Each line is trimmed, so CRLF endings and blank lines are handled. For example, `13.4, 52.5,
    // "Gate ""A"""` gives lng 13.4, lat 52.5 and the title `Gate "A"`, and a line with a single
    // comma gets an empty title.
    for (const QByteArray& raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const int c1 = line.indexOf(u',');
        const int c2 = c1 < 0 ? -1 : line.indexOf(u',', c1 + 1);
        bool okLon = false, okLat = false;
        Poi p;
        p.position.lng = line.left(c1).trimmed().toDouble(&okLon);
        p.position.lat = (c2 < 0 ? line.mid(c1 + 1) : line.mid(c1 + 1, c2 - c1 - 1)).trimmed().toDouble(&okLat);
        // The missing-comma check comes after the conversions, whose results are then discarded
        // for such a line.
        if (c1 < 0 || !okLon || !okLat || !inRange(p.position)) continue;
        QString title = c2 < 0 ? QString() : line.mid(c2 + 1).trimmed();
        // Surrounding quotes are removed and doubled quotes undone only when both ends are quotes;
        // otherwise the title is kept as written.
        if (title.size() >= 2 && title.startsWith(u'"') && title.endsWith(u'"'))
            title = title.mid(1, title.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        p.title = title;
        points.push_back(p);
    }
    return points;
}

QByteArray writePoi(const QVector<Poi>& points)
{
    QByteArray out;
    for (const Poi& p : points) {
        QString title = p.title;
        // Doubling quotes and turning line breaks into spaces keep each point on one line, in a
        // form readPoi reads back.
        title.replace(u'"', QLatin1String("\"\"")).replace(u'\n', u' ').remove(u'\r');
        // Fifteen significant digits keep the coordinates from losing precision in the text round
        // trip.
        out += QByteArray::number(p.position.lng, 'g', 15) + ',' + QByteArray::number(p.position.lat, 'g', 15)
            + ",\"" + title.toUtf8() + "\"\n";
    }
    return out;
}

namespace {

// The TIFF structure inside an EXIF block, read with bounds checks.
class Tiff {
public:
    // "MM" marks big-endian data and "II" little-endian, and the byte order applies to every read
    // after it.
    explicit Tiff(QByteArray data) : d_(std::move(data)) { big_ = d_.startsWith("MM"); }
    bool valid() const { return (d_.startsWith("II") || d_.startsWith("MM")) && u16(2) == 42; }
    quint32 u16(qint64 at) const
    {
        // An out-of-range read gives 0 instead of failing, so callers need no separate bounds
        // check for each field.
        if (at < 0 || at + 2 > d_.size()) return 0;
        const auto b = [&](int i) { return quint32(quint8(d_[at + i])); };
        // For example, the bytes 2A 00 read as 42 in little-endian order and as 10752 in
        // big-endian order.
        return big_ ? (b(0) << 8 | b(1)) : (b(1) << 8 | b(0));
    }
    quint32 u32(qint64 at) const
    {
        if (at < 0 || at + 4 > d_.size()) return 0;
        return big_ ? (u16(at) << 16 | u16(at + 2)) : (u16(at + 2) << 16 | u16(at));
    }
    // The offset of an IFD entry's value (inline when it fits in four bytes); -1 when absent.
    qint64 entry(quint32 ifd, quint32 tag, quint32* type = nullptr, quint32* count = nullptr) const
    {
        // An IFD is a 16-bit entry count followed by 12-byte entries: tag (2 bytes), type (2),
        // count (4), and value or offset (4). Offsets count from the start of the TIFF header,
        // which is where d_ begins.
        const quint32 n = u16(ifd);
        // At most 1000 entries are scanned, whatever count the file claims.
        for (quint32 i = 0; i < n && i < 1000; ++i) {
            const qint64 e = qint64(ifd) + 2 + 12 * qint64(i);
            if (e + 12 > d_.size()) return -1;
            if (u16(e) != tag) continue;
            const quint32 t = u16(e + 2), c = u32(e + 4);
            if (type) *type = t;
            if (count) *count = c;
            // The size of one value is 8 bytes for type 5, 2 for type 3, 4 for type 4 and 1
            // otherwise. For example, three rationals need 24 bytes, so the entry's last four
            // bytes hold an offset rather than the value.
            const quint32 unit = t == 5 ? 8 : (t == 3 ? 2 : (t == 4 ? 4 : 1));
            return quint64(unit) * c <= 4 ? e + 8 : qint64(u32(e + 8));
        }
        return -1;
    }
    // Degrees, minutes and seconds as three rationals.
    std::optional<double> degrees(quint32 ifd, quint32 tag) const
    {
        quint32 type = 0, count = 0;
        const qint64 at = entry(ifd, tag, &type, &count);
        if (at < 0 || type != 5 || count < 3 || at + 24 > d_.size()) return std::nullopt;
        double out = 0, scale = 1;
        // Each rational is divided by 1, 60 and 3600 in turn. For example, 52/1, 30/1 and 36/1
        // give 52 + 0.5 + 0.01 = 52.51.
        for (int i = 0; i < 3; ++i, scale *= 60) {
            const quint32 num = u32(at + 8 * i), den = u32(at + 8 * i + 4);
            if (den == 0) return std::nullopt;
            out += double(num) / den / scale;
        }
        return out;
    }
    char ref(quint32 ifd, quint32 tag) const
    {
        const qint64 at = entry(ifd, tag);
        // The first byte of the reference value, such as 'N' or 'W', which fits inline in the
        // entry; 0 when the tag is missing.
        return at >= 0 && at < d_.size() ? d_[at] : 0;
    }

private:
    QByteArray d_;
    bool big_ = false;
};

} // namespace

std::optional<LatLng> exifPosition(const QByteArray& jpeg)
{
    if (!jpeg.startsWith("\xFF\xD8")) return std::nullopt;
    qint64 at = 2;
    // Each segment is an FF marker byte, a marker code and a big-endian length that counts its own
    // two bytes but not the marker.
    while (at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xFF) {
        const int marker = quint8(jpeg[at + 1]);
        const qint64 length = quint8(jpeg[at + 2]) << 8 | quint8(jpeg[at + 3]);
        if (marker == 0xDA || length < 2) break;   // the picture itself: no more headers
        if (marker == 0xE1 && jpeg.mid(at + 4, 6) == QByteArray("Exif\0\0", 6)) {
            // The TIFF data starts after the marker (2 bytes), the length (2) and "Exif\0\0" (6).
            // The length already counts its own 2 bytes and the 6-byte identifier, which leaves
            // length - 8 bytes for the TIFF data.
            const Tiff tiff(jpeg.mid(at + 10, length - 8));
            if (!tiff.valid()) return std::nullopt;
            const quint32 ifd0 = tiff.u32(4);
            quint32 type = 0;
            // Tag 0x8825 in the first IFD points to the GPS IFD, where tags 1 to 4 are the
            // latitude reference, the latitude, the longitude reference and the longitude.
            const qint64 gpsAt = tiff.entry(ifd0, 0x8825, &type);
            if (gpsAt < 0) return std::nullopt;
            const quint32 gps = tiff.u32(gpsAt);
            const auto lat = tiff.degrees(gps, 2), lng = tiff.degrees(gps, 4);
            if (!lat || !lng) return std::nullopt;
            // South and west references negate the unsigned degrees.
            LatLng p{tiff.ref(gps, 1) == 'S' ? -*lat : *lat, tiff.ref(gps, 3) == 'W' ? -*lng : *lng};
            if (!inRange(p)) return std::nullopt;
            return p;
        }
        // Skips the two marker bytes plus the segment's length to reach the next segment.
        at += 2 + length;
    }
    return std::nullopt;
}

} // namespace kestro::map
