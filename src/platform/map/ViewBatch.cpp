#include "platform/map/ViewBatch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kestro::map {

namespace {

// A byte array written through a pointer: room() makes space for what
// comes next, done() says where the writing ended. A text or a number goes
// in with one check for room rather than one per piece.
class ByteWriter {
public:
    explicit ByteWriter(qsizetype expected) { bytes_.resize(std::max<qsizetype>(expected, 64)); }
    // Writes over `reuse` when nothing else holds it and it is not far
    // larger than what comes.
    ByteWriter(QByteArray&& reuse, qsizetype expected)
    {
        expected = std::max<qsizetype>(expected, 64);
        if (reuse.isDetached() && reuse.capacity() <= 4 * expected) bytes_ = std::move(reuse);
        bytes_.resize(expected);
    }
    char* room(qsizetype n)
    {
        if (bytes_.size() - used_ < n) bytes_.resize(std::max(bytes_.size() * 2, used_ + n));
        return bytes_.data() + used_;
    }
    void done(const char* end) { used_ = end - bytes_.constData(); }
    void append(const char* s, qsizetype n)
    {
        char* p = room(n);
        std::memcpy(p, s, size_t(n));
        done(p + n);
    }
    template <std::size_t N>
    void append(const char (&s)[N])
    {
        append(s, N - 1);
    }
    void append(char c)
    {
        char* p = room(1);
        *p = c;
        done(p + 1);
    }
    QByteArray take()
    {
        bytes_.resize(used_);
        return std::move(bytes_);
    }

private:
    QByteArray bytes_;
    qsizetype used_ = 0;
};

template <std::size_t N>
char* put(char* p, const char (&s)[N])
{
    std::memcpy(p, s, N - 1);
    return p + N - 1;
}

// A JSON string: quotes, backslashes and control characters escaped, the
// rest as UTF-8. Plain ASCII goes byte by byte without a copy of the text.
void appendJsonString(ByteWriter& out, const QString& s)
{
    const char16_t* in = reinterpret_cast<const char16_t*>(s.utf16());
    const qsizetype n = s.size();
    // at most six bytes a character (an escaped control character; UTF-8 needs three)
    char* p = out.room(6 * n + 2);
    *p++ = '"';
    for (qsizetype i = 0; i < n;) {
        const char16_t c = in[i];
        if (c >= 0x80) {
            // only ASCII needs escapes; a run of the rest (surrogate pairs
            // whole) goes through the encoder
            qsizetype end = i + 1;
            while (end < n && in[end] >= 0x80) ++end;
            const QByteArray utf8 = QStringView(in + i, end - i).toUtf8();
            std::memcpy(p, utf8.constData(), size_t(utf8.size()));
            p += utf8.size();
            i = end;
            continue;
        }
        switch (c) {
        case u'"': p = put(p, "\\\""); break;
        case u'\\': p = put(p, "\\\\"); break;
        case u'\n': p = put(p, "\\n"); break;
        case u'\r': p = put(p, "\\r"); break;
        case u'\t': p = put(p, "\\t"); break;
        default:
            if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                p = put(p, "\\u00");
                *p++ = hex[c >> 4];
                *p++ = hex[c & 15];
            } else {
                *p++ = char(c);
            }
        }
        ++i;
    }
    *p++ = '"';
    out.done(p);
}

// At most 20 characters.
char* writeInteger(char* p, long long v) { return std::to_chars(p, p + 24, v).ptr; }

// "00" to "99".
constexpr auto kDigitPairs = [] {
    std::array<std::array<char, 2>, 100> pairs{};
    for (int i = 0; i < 100; ++i) pairs[i] = {char('0' + i / 10), char('0' + i % 10)};
    return pairs;
}();

// A text that reads back as the same number, at most 32 characters.
// Positions mostly have at most six decimals: such a number is written from
// its integer of millionths (exact, and it reads back the same since the
// division rounds as reading does); any other goes through the general
// shortest form. JSON has no NaN or infinity, so those are 0.
char* writeNumber(char* p, double v)
{
    if (!std::isfinite(v)) {
        *p++ = '0';
        return p;
    }
    if (std::fabs(v) < 1e9) {
        // half away from zero, as std::round; exact below 2^53
        const double scaled = v * 1e6;
        const auto k = static_cast<long long>(scaled + (scaled < 0 ? -0.5 : 0.5));
        if (k != 0 && double(k) / 1e6 == v) {
            unsigned long long u = k < 0 ? 0ull - static_cast<unsigned long long>(k) : static_cast<unsigned long long>(k);
            if (k < 0) *p++ = '-';
            p = std::to_chars(p, p + 24, u / 1000000).ptr;
            if (const unsigned fraction = unsigned(u % 1000000)) {
                // all six digits two at a time, then back over the trailing zeros
                *p = '.';
                std::memcpy(p + 1, kDigitPairs[fraction / 10000].data(), 2);
                std::memcpy(p + 3, kDigitPairs[fraction / 100 % 100].data(), 2);
                std::memcpy(p + 5, kDigitPairs[fraction % 100].data(), 2);
                int last = 6;
                while (p[last] == '0') --last;
                p += last + 1;
            }
            return p;
        }
    }
    return std::to_chars(p, p + 32, v).ptr;
}

QByteArray batch(const char* part, const QJsonValue& value)
{
    return QJsonDocument(QJsonObject{{QLatin1String(part), value}}).toJson(QJsonDocument::Compact);
}

QJsonArray pathOf(const Shape& s)
{
    QJsonArray path;
    for (LatLng p : s.path) path.append(QJsonArray{p.lat, p.lng});
    return path;
}

QJsonArray pointOf(LatLng p) { return QJsonArray{p.lat, p.lng}; }

QJsonObject shapeOf(const Shape& s, bool area)
{
    QJsonObject o{{"id", s.id},
                  {"path", pathOf(s)},
                  {"color", s.color.name()},
                  {"width", s.width},
                  {"opacity", s.opacity / 255.0},
                  {"hoverColor", s.hoverColor.name()},
                  {"visible", s.visible},
                  {"clickable", s.clickable}};
    if (area) {
        o.insert("fill", s.fillColor.name());
        o.insert("fillOpacity", s.fillOpacity / 255.0);
        o.insert("hoverFill", s.hoverFillColor.name());
        if (s.type == Shape::Circle) {
            o.insert("centre", pointOf(s.centre));
            o.insert("radius", s.radius);
        } else if (s.type == Shape::Rectangle && s.rectangle.valid) {
            o.insert("rectangle", QJsonArray{pointOf(s.rectangle.southWest), pointOf(s.rectangle.northEast)});
        }
    }
    if (!s.label.text.isEmpty())
        o.insert("label", QJsonObject{{"text", s.label.text},
                                      {"color", s.label.color.name()},
                                      {"fontColor", s.label.fontColor.name()},
                                      {"fontSize", s.label.fontSize},
                                      {"offset", QJsonArray{s.label.offsetLeft, s.label.offsetTop}}});
    return o;
}

} // namespace

// Written directly rather than through QJsonObject: a record's markers come
// by the ten thousand, and the page gets them all at once.
QByteArray markersBatch(const QVector<Marker>& markers)
{
    // the fixed part of a marker at its longest: {"id":<20>,"lat":<32>,"lng":<32>,
    // "size":[<20>,<20>],"zoomSize":[<20>,<20>],"drag":true,"hidden":true}
    constexpr qsizetype FixedRoom = 256;
    // The last batch's bytes, written over by the next once the page has
    // read them: ten thousand markers make a megabyte, which taken fresh
    // every load costs as many fresh pages (and the allocator moves such a
    // block between mapped memory and the heap).
    thread_local QByteArray last;
    ByteWriter out(std::move(last), 32 + markers.size() * 48);
    out.append("{\"markers\":[");
    const auto size = [](char* p, QSize v) {
        *p++ = '[';
        p = writeInteger(p, v.width());
        *p++ = ',';
        p = writeInteger(p, v.height());
        *p++ = ']';
        return p;
    };
    for (int i = 0; i < markers.size(); ++i) {
        const Marker& m = markers[i];
        char* p = out.room(FixedRoom);
        p = i ? put(p, ",{\"id\":") : put(p, "{\"id\":");
        p = writeInteger(p, m.id);
        p = writeNumber(put(p, ",\"lat\":"), m.position.lat);
        p = writeNumber(put(p, ",\"lng\":"), m.position.lng);
        if (!m.iconSize.isEmpty()) p = size(put(p, ",\"size\":"), m.iconSize);
        if (!m.zoomIconSize.isEmpty()) p = size(put(p, ",\"zoomSize\":"), m.zoomIconSize);
        if (m.draggable) p = put(p, ",\"drag\":true");
        if (!m.visible) p = put(p, ",\"hidden\":true");
        out.done(p);
        if (!m.title.isEmpty()) {
            out.append(",\"title\":");
            appendJsonString(out, m.title);
        }
        if (!m.icon.isEmpty()) {
            out.append(",\"icon\":");
            appendJsonString(out, m.icon);
        }
        if (m.infoOpen) {
            out.append(",\"info\":");
            appendJsonString(out, m.infoHtml);
        }
        out.append('}');
    }
    out.append("]}");
    last = out.take();
    return last;
}

QByteArray shapesBatch(const QVector<Shape>& polylines, const QVector<Shape>& polygons)
{
    QJsonArray lines, areas;
    for (const Shape& s : polylines) lines.append(shapeOf(s, false));
    for (const Shape& s : polygons) areas.append(shapeOf(s, true));
    return batch("shapes", QJsonObject{{"polylines", lines}, {"polygons", areas}});
}

QByteArray layersBatch(const QVector<Layer>& layers)
{
    static const char* const kinds[] = {"point", "line", "area"};
    QJsonArray list;
    for (const Layer& l : layers) {
        QJsonArray shapes;
        for (const GeoShape& g : l.shapes) {
            QJsonArray path;
            for (LatLng p : g.path) path.append(pointOf(p));
            QJsonObject o{{"kind", kinds[g.kind]}, {"path", path}};
            if (!g.name.isEmpty()) o.insert("name", g.name);
            shapes.append(o);
        }
        list.append(QJsonObject{{"id", l.id}, {"shapes", shapes}});
    }
    return batch("layers", list);
}

QByteArray viewBatch(const ViewState& view)
{
    return batch("view", QJsonObject{{"lat", view.centre.lat}, {"lng", view.centre.lng}, {"zoom", view.zoom}});
}

QByteArray optionsBatch(const ViewOptions& o)
{
    return batch("options", QJsonObject{{"dragging", o.dragging},
                                        {"scrollWheel", o.scrollWheel},
                                        {"doubleClickZoom", o.doubleClickZoom},
                                        {"keyboard", o.keyboard}});
}

ViewEvent parseViewEvent(const QByteArray& json)
{
    using K = ViewEvent::Kind;
    static const std::array<std::pair<const char*, K>, 25> kinds{{
        {"loaded", K::Loaded},
        {"click", K::MapClick}, {"dblclick", K::MapDblClick}, {"mousemove", K::MapMouseMove},
        {"mouseover", K::MapMouseEnter}, {"mouseout", K::MapMouseExit},
        {"movestart", K::MapMoveStart}, {"move", K::MapMove}, {"moveend", K::MapMoveEnd},
        {"zoomend", K::MapZoomChange}, {"maptype", K::MapTypeChange},
        {"markerclick", K::MarkerClick}, {"markerdblclick", K::MarkerDblClick},
        {"markerdragstart", K::MarkerDragStart}, {"markerdrag", K::MarkerDrag}, {"markerdragend", K::MarkerDragEnd},
        {"markermousedown", K::MarkerMouseDown}, {"markermouseup", K::MarkerMouseUp},
        {"markermouseover", K::MarkerMouseEnter}, {"markermouseout", K::MarkerMouseExit},
        {"popupclose", K::MarkerInfoWindowClose},
        {"polylineclick", K::PolylineClick}, {"polylinedblclick", K::PolylineDblClick},
        {"polygonclick", K::PolygonClick}, {"polygondblclick", K::PolygonDblClick},
    }};
    ViewEvent e;
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    const QString name = o.value("event").toString();
    for (const auto& [text, kind] : kinds)
        if (name == QLatin1String(text)) e.kind = kind;
    if (e.kind == K::None) return e;
    e.id = o.value("id").toInt(-1);
    e.position = {o.value("lat").toDouble(), o.value("lng").toDouble()};
    e.pixel = {o.value("x").toInt(), o.value("y").toInt()};
    e.button = std::clamp(o.value("button").toInt(), 0, 2);
    e.zoom = o.value("zoom").toInt();
    e.centre = {o.value("centreLat").toDouble(), o.value("centreLng").toDouble()};
    e.size = {o.value("width").toInt(), o.value("height").toInt()};
    return e;
}

} // namespace kestro::map
