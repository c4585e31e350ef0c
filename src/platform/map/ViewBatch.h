#pragma once
// The JSON a map's view page reads and writes. A batch replaces one part of
// what the page shows (all markers, all shapes, the view, the settings); an
// event is one thing the user did. Kept apart from the view so the program
// builds and reads them without a web engine.

#include "platform/map/MapModel.h"

#include <QByteArray>
#include <QPoint>

namespace kestro::map {

struct ViewOptions {
    bool dragging = true;
    bool scrollWheel = true;
    bool doubleClickZoom = true;
    bool keyboard = true;
};

QByteArray markersBatch(const QVector<Marker>& markers);
QByteArray shapesBatch(const QVector<Shape>& polylines, const QVector<Shape>& polygons);
QByteArray layersBatch(const QVector<Layer>& layers);
QByteArray viewBatch(const ViewState& view);
QByteArray optionsBatch(const ViewOptions& options);

struct ViewEvent {
    enum Kind {
        None,
        Loaded,
        MapClick, MapDblClick, MapMouseMove, MapMouseEnter, MapMouseExit,
        MapMoveStart, MapMove, MapMoveEnd, MapZoomChange, MapTypeChange,
        MarkerClick, MarkerDblClick, MarkerDragStart, MarkerDrag, MarkerDragEnd,
        MarkerMouseDown, MarkerMouseUp, MarkerMouseEnter, MarkerMouseExit, MarkerInfoWindowClose,
        PolylineClick, PolylineDblClick, PolygonClick, PolygonDblClick,
    };
    Kind kind = None;
    int id = -1;             // the marker's or shape's own id
    LatLng position;         // where the user clicked or dropped
    QPoint pixel;            // in the view
    int button = 0;          // 0 left, 1 right, 2 middle
    int zoom = 0;
    LatLng centre;           // the view after a move or zoom
    QSize size;              // the view's size in pixels
};

// An event of the page; kind None when the text is not one.
ViewEvent parseViewEvent(const QByteArray& json);

} // namespace kestro::map
