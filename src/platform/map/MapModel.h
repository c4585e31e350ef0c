#pragma once
// What a map shows, without drawing it: markers, polylines, polygons and the
// view (centre, zoom, size). A view draws the model and reports the user's
// clicks and drags back; everything a script or the record logic does goes
// through here, so it can be tested without a window.

#include "platform/map/Geo.h"
#include "platform/map/GeoFiles.h"
#include "platform/map/MarkerValues.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace kestro::map {

// The small members side by side: a record's markers come by the ten
// thousand, and every load writes and every batch reads all of them.
struct Marker {
    int id = 0;               // the collection's own numbering, never reused
    // The record kept with the marker.
    int dbID = -1;            // -1 new, 0 the shown record's own position, above 0 stored
    LatLng position;
    QSize iconSize;           // empty: the icon's natural size
    QSize zoomIconSize;       // the icon's size while the user has it clicked open; empty: none
    bool draggable = false;
    bool visible = true;
    bool infoOpen = false;
    bool posChanged = false;
    bool dataChanged = false;
    QString title;
    QString icon;             // URL; empty = the standard marker
    QString data;             // "delete": a stored marker removed by the user
    QString infoHtml;         // the open information window's text
    QStringList arrayFields;
    MarkerValues arrayValues; // Empty = no value at all
};

// A text shown on a shape, moved from the shape's centre by its offsets.
struct ShapeLabel {
    QString text;             // empty: no label
    QColor color = Qt::white;
    QColor fontColor = Qt::black;
    int fontSize = 10;
    int offsetLeft = 0, offsetTop = 0;
};

struct Shape {
    enum Type { Path, Circle, Rectangle };  // as scripts number them
    int id = 0;
    Type type = Path;
    QVector<LatLng> path;
    LatLng centre;                // circles
    double radius = 0;            // circles, metres
    Bounds rectangle;             // rectangles
    QColor color = Qt::blue;      // line or border
    int width = 2;
    int opacity = 255;
    QColor fillColor = Qt::blue;  // polygons
    int fillOpacity = 100;
    QColor hoverColor = Qt::blue;
    QColor hoverFillColor = Qt::blue;
    bool visible = true;
    bool editable = false;
    bool clickable = true;
    ShapeLabel label;
    Bounds bounds() const;
    // Square metres inside an area (circle, rectangle or closed path).
    double area() const;
};

// Shapes read from a file and shown together; scripts reach them only as a
// whole, by their place in the list.
struct Layer {
    int id = 0;
    QVector<GeoShape> shapes;
};

// One answer of the elevation service.
struct Elevation {
    LatLng position;
    double meters = 0;
};

} // namespace kestro::map

// Moved as bytes when a list grows: every member is.
Q_DECLARE_TYPEINFO(kestro::map::Marker, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(kestro::map::Shape, Q_RELOCATABLE_TYPE);

namespace kestro::map {

struct ViewState {
    LatLng centre;
    int zoom = 10;
    QSize size{400, 300};
};

class MapModel {
public:
    enum class Part { Markers, Polylines, Polygons, View, Layers };
    // Called after each change with the part changed; the view batches them.
    std::function<void(Part)> changed;

    // --- markers
    int markerCount() const { return int(markers_.size()); }
    const QVector<Marker>& markers() const { return markers_; }
    Marker& marker(int index) { return markers_[index]; }
    const Marker& marker(int index) const { return markers_[index]; }
    Marker& addMarker(LatLng position, const QString& title = {});
    // A load that replaces every marker writes over the ones there rather
    // than freeing them and making as many again: startRefill drops their
    // values (so a table they shared can take the new ones), refillMarker(i)
    // gives marker i as a new one (a new id) at `position` naming `fields`,
    // for i = 0, 1, 2, ..., and endRefill(count) drops the rest and reports
    // the change once.
    void startRefill();
    Marker& refillMarker(int index, LatLng position, const QStringList& fields);
    void endRefill(int count);
    void deleteMarker(int index);
    void clearMarkers();
    // Moves the marker at `from` to position `to` in the list.
    void moveMarker(int from, int to);
    Bounds markerBounds() const;       // visible markers only
    void notify(Part p) const;

    // --- polylines and polygons
    QVector<Shape>& polylines() { return polylines_; }
    QVector<Shape>& polygons() { return polygons_; }
    const QVector<Shape>& polylines() const { return polylines_; }
    const QVector<Shape>& polygons() const { return polygons_; }
    Shape& addPolyline();
    Shape& addPolygon();
    // The polyline or polygon with the collection's own id; null when gone.
    Shape* polyline(int id);
    Shape* polygon(int id);
    const Shape* polyline(int id) const { return const_cast<MapModel*>(this)->polyline(id); }
    const Shape* polygon(int id) const { return const_cast<MapModel*>(this)->polygon(id); }
    // Moves a shape within its list (polylines or polygons).
    void moveShape(Part part, int from, int to);
    static Bounds bounds(const QVector<Shape>& shapes);

    // --- layers read from files
    const QVector<Layer>& layers() const { return layers_; }
    Layer& addLayer(QVector<GeoShape> shapes);
    void deleteLayer(int index);
    void clearLayers();

    // --- answers of the elevation service (not drawn)
    QVector<Elevation>& elevations() { return elevations_; }

    // --- view
    const ViewState& view() const { return view_; }
    void setSize(QSize size);
    void panTo(LatLng centre);
    void setZoom(int zoom);
    // Pans by pixels of the view (right and down positive).
    void panBy(int dx, int dy);
    // Centre and largest zoom showing the whole box, at least `padding`
    // pixels inside every edge where the view is large enough.
    void zoomTo(const Bounds& b, int padding = 0);
    // What the user's view shows after a move or zoom; no change is reported,
    // as the view already shows it.
    void viewMovedByUser(LatLng centre, int zoom, QSize size);
    // A pixel of the view and the position under it.
    LatLng positionAt(QPointF viewPixel) const;
    QPointF pixelOf(LatLng p) const;

private:
    QVector<Marker> markers_;
    QVector<Shape> polylines_, polygons_;
    QVector<Layer> layers_;
    QVector<Elevation> elevations_;
    ViewState view_;
    int nextMarkerId_ = 0, nextShapeId_ = 0, nextLayerId_ = 0;
};

} // namespace kestro::map
