#include "platform/map/ViewBatch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QLocale>

#include <array>
#include <cmath>
#include <cstdio>

namespace kestro::map {

namespace {

// A JSON string: quotes, backslashes and control characters escaped, the
// rest as UTF-8.
void appendJsonString(QByteArray& out, const QString& s)
{
    out += '"';
    const QByteArray utf8 = s.toUtf8();
    for (char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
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
    QByteArray out;
    out.reserve(32 + markers.size() * 64);
    out += "{\"markers\":[";
    const auto number = [&out](double v) {
        // JSON has no NaN or infinity
        out += std::isfinite(v) ? QByteArray::number(v, 'g', QLocale::FloatingPointShortest) : QByteArray("0");
    };
    const auto text = [&out](const char* key, const QString& v) {
        out += ",\"";
        out += key;
        out += "\":";
        appendJsonString(out, v);
    };
    const auto size = [&out](const char* key, QSize v) {
        out += ",\"";
        out += key;
        out += "\":[" + QByteArray::number(v.width()) + ',' + QByteArray::number(v.height()) + ']';
    };
    for (int i = 0; i < markers.size(); ++i) {
        const Marker& m = markers[i];
        if (i) out += ',';
        out += "{\"id\":" + QByteArray::number(m.id) + ",\"lat\":";
        number(m.position.lat);
        out += ",\"lng\":";
        number(m.position.lng);
        if (!m.title.isEmpty()) text("title", m.title);
        if (!m.icon.isEmpty()) text("icon", m.icon);
        if (!m.iconSize.isEmpty()) size("size", m.iconSize);
        if (!m.zoomIconSize.isEmpty()) size("zoomSize", m.zoomIconSize);
        if (m.draggable) out += ",\"drag\":true";
        if (!m.visible) out += ",\"hidden\":true";
        if (m.infoOpen) text("info", m.infoHtml);
        out += '}';
    }
    out += "]}";
    return out;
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
