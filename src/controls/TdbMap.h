/*
 * Holds a map control's stored settings and the TMapOptions object that scripts reach through the
 * MapOptions property. TMapOptions is a plain set of MEMBER properties with defaults. TdbMap
 * creates it as its Qt child, so it is deleted together with the control. As a DbControl, the map
 * loads the latitude and longitude fields of its table. Whether the record needs a value depends
 * on ManyMarkers and markerCount.
 */
#pragma once
// Map with markers: its published settings, its options object and its
// events; it draws no map view of its own. The map raises its events through raise() by their names
// ("OnMapClick", "OnMarkerDragEnd", ...).

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"

#include <QObject>
#include <QWidget>

// The map's options object (MapOptions).
class TMapOptions : public QObject {
    Q_OBJECT
    Q_PROPERTY(double DefaultLatitude MEMBER DefaultLatitude)
    Q_PROPERTY(double DefaultLongitude MEMBER DefaultLongitude)
    Q_PROPERTY(bool DefaultToCurrentLocation MEMBER DefaultToCurrentLocation)
    Q_PROPERTY(bool DisableDoubleClickZoom MEMBER DisableDoubleClickZoom)
    Q_PROPERTY(bool DisablePOI MEMBER DisablePOI)
    Q_PROPERTY(bool Draggable MEMBER Draggable)
    Q_PROPERTY(bool EnableKeyboard MEMBER EnableKeyboard)
    Q_PROPERTY(ctl::TLanguageName Language MEMBER Language)
    Q_PROPERTY(ctl::TMapType MapType MEMBER MapType)
    Q_PROPERTY(bool ScrollWheel MEMBER ScrollWheel)
    Q_PROPERTY(bool ShowBicycling MEMBER ShowBicycling)
    Q_PROPERTY(bool ShowTraffic MEMBER ShowTraffic)
    Q_PROPERTY(int ZoomMap MEMBER ZoomMap)
public:
    using QObject::QObject;
    // The default coordinates both start at 0 until a form stores other values.
    double DefaultLatitude = 0, DefaultLongitude = 0;
    // DisableDoubleClickZoom starts true, while the other flags on this line start false.
    bool DefaultToCurrentLocation = false, DisableDoubleClickZoom = true, DisablePOI = false;
    bool Draggable = true, EnableKeyboard = true, ScrollWheel = true;
    bool ShowBicycling = false, ShowTraffic = false;
    ctl::TLanguageName Language = ctl::lnDefault;
    ctl::TMapType MapType = ctl::mtDefault;
    // The zoom level starts at 10.
    int ZoomMap = 10;
};

// The stored entries hold the field names, flags and marker settings a form keeps. The DBON list
// holds the event names that raise() may pass on.
class TdbMap : public QWidget, public kestro::DbControl {
    Q_OBJECT
    KESTRO_CONTROL_PROPERTIES
    KESTRO_TAB_PROPERTIES
    KESTRO_ROLE_STD
    KESTRO_DBON(MapClick) KESTRO_DBON(MapDblClick) KESTRO_DBON(MapMouseEnter) KESTRO_DBON(MapMouseExit)
    KESTRO_DBON(MapMouseMove) KESTRO_DBON(MapMove) KESTRO_DBON(MapMoveEnd) KESTRO_DBON(MapMoveStart)
    KESTRO_DBON(MapTypeChange) KESTRO_DBON(MapZoomChange) KESTRO_DBON(MarkerClick) KESTRO_DBON(MarkerDblClick)
    KESTRO_DBON(MarkerDrag) KESTRO_DBON(MarkerDragEnd) KESTRO_DBON(MarkerDragStart)
    KESTRO_DBON(MarkerInfoWindowCloseClick) KESTRO_DBON(MarkerMouseDown) KESTRO_DBON(MarkerMouseEnter)
    KESTRO_DBON(MarkerMouseExit) KESTRO_DBON(MarkerMouseUp) KESTRO_DBON(MarkerZoomIn) KESTRO_DBON(MarkerZoomOut)
    KESTRO_DBON(StreetViewChange) KESTRO_DBON(StreetViewMove) KESTRO_DBON(WebGMapsError)
    KESTRO_DBON(PolylineClick) KESTRO_DBON(PolylineDblClick) KESTRO_DBON(PolylineMouseDown)
    KESTRO_DBON(PolylineMouseEnter) KESTRO_DBON(PolylineMouseExit) KESTRO_DBON(PolylineMouseUp)
    KESTRO_DBON(PolylineChanged) KESTRO_DBON(PolygonClick) KESTRO_DBON(PolygonDblClick)
    KESTRO_DBON(PolygonMouseDown) KESTRO_DBON(PolygonMouseEnter) KESTRO_DBON(PolygonMouseExit)
    KESTRO_DBON(PolygonMouseUp) KESTRO_DBON(PolygonChanged) KESTRO_DBON(AfterAddMarker)
    KESTRO_DBON(BeforeDeleteMarker)
    Q_PROPERTY(TMapOptions* MapOptions READ MapOptions)
    KESTRO_DB_TABLE
    KESTRO_STORED(QString, dbFieldLatitude, {})
    KESTRO_STORED(QString, dbFieldLongitude, {})
    KESTRO_STORED(bool, dbVisible, true)
    KESTRO_STORED(bool, ManyMarkers, false)
    KESTRO_STORED(bool, DisableMenu, false)
    KESTRO_STORED(bool, MarkersDraggable, false)
    KESTRO_STORED(QString, FormMarker, {})
    KESTRO_STORED(QString, MarkerInfoHTML, {})
    KESTRO_STORED(QString, MarkerIcon, {})
    KESTRO_STORED(QString, APIKey, {})

public:
    // Creates the options object with this widget as its parent, so its lifetime follows the
    // map's.
    explicit TdbMap(QWidget* parent = nullptr) : QWidget(parent), DbControl(this, true), options_(new TMapOptions(this)) {}

    // The record the control shows (see DbControl).
    void prepareNewRecord(const kestro::NewRecord& record) override;
    // The result is Given when markers go to their own table or a marker exists. Otherwise it is
    // Missing only when the table marks the latitude or the longitude field NOT NULL.
    kestro::RequiredValue requiredValue() const override;
    // Asks the record load for two columns: latitude first, then longitude.
    QStringList loadFields() const override;

    // Returns the owned object; ownership stays with the map, so callers must not delete it.
    TMapOptions* MapOptions() const { return options_; }
    // The markers shown: with no map view drawn, none.
    int markerCount() const { return 0; }

    // Raises one of the map's events with the map pack's arguments.
    bool raise(const QString& event, kestro::VariantArray& args) { return fire(event, args); }

private:
    // Set once in the constructor with this as its parent and never reassigned.
    TMapOptions* options_;
};
