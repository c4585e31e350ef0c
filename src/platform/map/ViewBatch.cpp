#include "platform/map/ViewBatch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace kestro::map {

namespace {

// A JSON string: quotes, backslashes and control characters escaped, the
// rest as UTF-8. Plain ASCII goes byte by byte without a copy of the text.
void appendJsonString(std::string& out, const QString& s)
{
    out += '"';
    const char16_t* p = reinterpret_cast<const char16_t*>(s.utf16());
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t c = p[i];
        if (c >= 0x80) {
            // only ASCII needs escapes; a run of the rest (surrogate pairs
            // whole) goes through the encoder
            qsizetype end = i + 1;
            while (end < n && p[end] >= 0x80) ++end;
            const QByteArray utf8 = QStringView(p + i, end - i).toUtf8();
            out.append(utf8.constData(), size_t(utf8.size()));
            i = end;
            continue;
        }
        switch (c) {
        case u'"': out += "\\\""; break;
        case u'\\': out += "\\\\"; break;
        case u'\n': out += "\\n"; break;
        case u'\r': out += "\\r"; break;
        case u'\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
                out += buf;
            } else {
                out += char(c);
            }
        }
        ++i;
    }
    out += '"';
}

void appendNumber(std::string& out, long long v)
{
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// A text that reads back as the same number. Positions mostly have at most
// six decimals: such a number is written from its integer of millionths
// (exact, and it reads back the same since the division rounds as reading
// does); any other goes through the general shortest form. JSON has no NaN
// or infinity, so those are 0.
void appendNumber(std::string& out, double v)
{
    if (!std::isfinite(v)) {
        out += '0';
        return;
    }
    const double millionths = std::round(v * 1e6);
    if (std::fabs(v) < 1e9 && millionths / 1e6 == v && millionths != 0) {
        auto k = static_cast<long long>(millionths);
        if (k < 0) {
            out += '-';
            k = -k;
        }
        appendNumber(out, k / 1000000);
        if (long long fraction = k % 1000000) {
            char digits[7] = {'.'};
            int last = 6;
            for (int i = 6; i >= 1; --i, fraction /= 10) digits[i] = char('0' + fraction % 10);
            while (digits[last] == '0') --last;
            out.append(digits, size_t(last + 1));
        }
        return;
    }
    char buf[32];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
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
    std::string out;
    out.reserve(32 + size_t(markers.size()) * 64);
    out += "{\"markers\":[";
    const auto text = [&out](const char* key, const QString& v) {
        out += key;
        appendJsonString(out, v);
    };
    const auto size = [&out](const char* key, QSize v) {
        out += key;
        out += '[';
        appendNumber(out, (long long)v.width());
        out += ',';
        appendNumber(out, (long long)v.height());
        out += ']';
    };
    for (int i = 0; i < markers.size(); ++i) {
        const Marker& m = markers[i];
        out += i ? ",{\"id\":" : "{\"id\":";
        appendNumber(out, (long long)m.id);
        out += ",\"lat\":";
        appendNumber(out, m.position.lat);
        out += ",\"lng\":";
        appendNumber(out, m.position.lng);
        if (!m.title.isEmpty()) text(",\"title\":", m.title);
        if (!m.icon.isEmpty()) text(",\"icon\":", m.icon);
        if (!m.iconSize.isEmpty()) size(",\"size\":", m.iconSize);
        if (!m.zoomIconSize.isEmpty()) size(",\"zoomSize\":", m.zoomIconSize);
        if (m.draggable) out += ",\"drag\":true";
        if (!m.visible) out += ",\"hidden\":true";
        if (m.infoOpen) text(",\"info\":", m.infoHtml);
        out += '}';
    }
    out += "]}";
    return QByteArray(out.data(), qsizetype(out.size()));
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
