#pragma once
// Map with markers: its published settings, its options object and its
// events, and the records its markers stand for (single marker: the shown
// record's position; many markers: the rows of a child table). What it shows
// lives in a map model; the view draws that model and reports clicks back.
// The map raises its events through raise() by their names ("OnMapClick",
// "OnMarkerDragEnd", ...).

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"
#include "platform/map/MapModel.h"
#include "platform/map/MapView.h"
#include "platform/map/ViewBatch.h"

#include <QObject>
#include <QWidget>

#include <memory>

class QMenu;
class TLocation;
class TMarker;
class TMarkers;
class TElevations;
class TPolygonItem;
class TPolygons;
class TPolylineItem;
class TPolylines;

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
    double DefaultLatitude = 0, DefaultLongitude = 0;
    bool DefaultToCurrentLocation = false, DisableDoubleClickZoom = true, DisablePOI = false;
    bool Draggable = true, EnableKeyboard = true, ScrollWheel = true;
    bool ShowBicycling = false, ShowTraffic = false;
    ctl::TLanguageName Language = ctl::lnDefault;
    ctl::TMapType MapType = ctl::mtDefault;
    int ZoomMap = 10;
};

class TdbMap : public QWidget, public kestro::DbControl, private kestro::map::MapViewListener {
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
    Q_PROPERTY(TMarkers* Markers READ Markers)
    Q_PROPERTY(TMarker* LastAddedMarker READ LastAddedMarker)
    Q_PROPERTY(TPolylines* Polylines READ Polylines)
    Q_PROPERTY(TPolygons* Polygons READ Polygons)
    Q_PROPERTY(TPolylineItem* LastAddedPolyline READ LastAddedPolyline)
    Q_PROPERTY(TPolygonItem* LastAddedPolygon READ LastAddedPolygon)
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
    explicit TdbMap(QWidget* parent = nullptr);
    ~TdbMap() override;

    // The record the control shows (see DbControl).
    void prepareNewRecord(const kestro::NewRecord& record) override;
    void clearRecord() override;
    kestro::RequiredValue requiredValue() const override;
    bool addToSave(kestro::RecordSave& save, QWidget* owner) override;
    QStringList loadFields() const override;
    void loadRecord(const kestro::RecordRow& row) override;

    TMapOptions* MapOptions() const { return options_; }
    TMarkers* Markers() const { return markers_; }
    // The marker a script added last through Markers.Add; null when none
    // (or when it is gone).
    TMarker* LastAddedMarker() const;
    void setLastAddedMarker(int markerId) { lastAddedMarker_ = markerId; }
    TPolylines* Polylines() const { return polylines_; }
    TPolygons* Polygons() const { return polygons_; }
    // The polyline or polygon a script added last through Add; null when none.
    TPolylineItem* LastAddedPolyline() const;
    TPolygonItem* LastAddedPolygon() const;
    void setLastAddedShape(bool area, int shapeId) { (area ? lastAddedPolygon_ : lastAddedPolyline_) = shapeId; }
    TElevations* Elevations() const { return elevations_; }
    // The position GetCurrentLocation found last, or the one a script set.
    TLocation* CurrentLocation() const { return currentLocation_; }
    void setCurrentLocation(const TLocation* location);
    kestro::map::MapModel& model() { return model_; }
    const kestro::map::MapModel& model() const { return model_; }
    int markerCount() const { return model_.markerCount(); }

    // Raises one of the map's events with the map pack's arguments.
    bool raise(const QString& event, kestro::VariantArray& args) { return fire(event, args); }

    // --- markers and their records (TdbMapRecords.cpp)
    // Adds a marker with the control's icon and drag setting, then calls the
    // map's dbOnAfterAddMarker procedure; answers its index.
    int AddMarker(double Latitude, double Longitude, int dbIdMarker, const QString& Title);
    // The marker icon's URL by the icon rule; empty for the standard marker.
    QString markerIconUrl() const;
    // Replaces the markers by the child rows of ParentID.
    void ShowChildMarkers(const QString& ForeignKey, int ParentID);
    // Writes new, deleted, moved and changed markers to dbTable; false when
    // a statement that stops the save failed.
    bool SaveChildMarkers(const QString& ForeignKey, int ParentID);
    // The information window's text of a marker from MarkerInfoHTML.
    QString markerInfoText(const kestro::map::Marker& marker) const;

    // --- files, pictures and services (TdbMapFiles.cpp)
    // The shapes of a file, added to the polylines or polygons as a script
    // gives their look; the text of what went wrong, empty when the whole
    // file was read. `zoom`: the view shows what was loaded.
    QString LoadGPSRoute(const QString& Filename, int AColor, int AWidth, bool ZoomToRoute);
    QString LoadGeoJSONPolyline(const QString& AFilename, int AColor, int Opacity, int AWidth, bool Zoom, int HoverColor);
    QString LoadGeoJSONPolygon(const QString& AFilename, int BorderColor, int Opacity, int BackgroundColor,
                               int BackgroundOpacity, int AWidth, bool Zoom, int HoverBorderColor,
                               int HoverBackgroundColor);
    // A KML file (a path, or an http(s) or file URL) shown as one layer.
    bool AddMapKMLLayer(const QString& Url, bool ZoomToBounds);
    // A picture file as a marker at the position its EXIF data gives (the
    // view's centre without it); the marker's index, -1 without a picture.
    int AddGeoImage(const QString& FileName, const QString& Title, int Width, int Height, int ZoomWidth,
                    int ZoomHeight);
    // The map as drawn now (the view's page, or the plain background without it).
    QImage screenShot();
    // Asks the elevation service for the points; the answers replace the
    // map's Elevations. False when any point got no answer.
    bool GetElevations(const QVector<kestro::map::LatLng>& points);
    // Where the system's position source puts the computer; false without one.
    bool GetCurrentLocation();
    // Points spread evenly along a path by distance, ends included.
    static QVector<kestro::map::LatLng> samplePath(const QVector<kestro::map::LatLng>& path, int count);

    // --- what the user does on the map (the relays call these after the
    // script's procedure of the event)
    void OnGoogleMapClick(double Latitude, double Longitude, int X, int Y, int Button);
    void OnGoogleMarkerClick(const QString& MarkerTitle, int IdMarker, double Latitude, double Longitude, int Button);
    void OnGoogleMarkerDblClick(const QString& MarkerTitle, int IdMarker, double Latitude, double Longitude);
    void OnGoogleMarkerDragEnd(const QString& MarkerTitle, int IdMarker, double Latitude, double Longitude);
    void OnGoogleDownloadFinish();
    void AddMarkerHere();
    // Asks for an address and sets a marker where the geocoder finds it.
    void AddMarkerByAddress();
    void DeleteMarkerClick();
    QMenu* menu() const { return menu_; }
    int rightClickedMarker() const { return rightClickedMarker_; }

    // --- the marker form (TdbMapMarkerForm.cpp)
    // Takes the marker's fields from the form's first save button.
    bool FindMarkerFields(QWidget* Form);
    // Shows the marker form for a marker; true when the user confirmed and
    // the values were read back into the marker.
    bool ShowMarkerForm(int Marker, bool AsNewRecord);
    // The marker form's fields and the controls that show them.
    QStringList MarkerFields, MarkerComponents;
    // Settings of a map service's client, kept for scripts; tiles and the
    // services here use APIKey only.
    QString APIChannel, APIClientID, APISignature, APIClientAuthURL;

    // --- the view (TdbMapView.cpp)
    // What the user did on the view: the map's event goes to the script's
    // procedure, then the map's own handling follows (through the relays).
    void handleViewEvent(const kestro::map::ViewEvent& e);
    // The view's page, made when the map is first shown; null before, and
    // when there is no display or the view module is missing (viewError()).
    kestro::map::MapViewPort* view() const { return view_.get(); }
    QString viewError() const { return viewError_; }
    // Makes the view now; false when it cannot be made.
    bool makeView();
    // The index of the marker or shape with the collection's own id; -1 when gone.
    int markerIndexOf(int id) const;

    // Mouse buttons as the map reports them.
    enum { mbLeft = 0, mbRight = 1, mbMiddle = 2 };
    // The highest zoom a single shown marker is looked at with.
    static constexpr int kSingleMarkerZoom = 16;
    // Pixels kept free around markers the map zooms to, so that none sits
    // under the zoom buttons in the view's top left corner.
    static constexpr int kMarkerFitPadding = 60;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void viewEvent(const QByteArray& json) override;
    void modelChanged(kestro::map::MapModel::Part part);
    void sendToView();
    kestro::map::ViewOptions viewOptions() const;
    void openMenu(bool onMap);
    bool singleBoundMarker() const;
    bool bound() const { return !dbTable().isEmpty() && !dbFieldLatitude().isEmpty() && !dbFieldLongitude().isEmpty(); }
    // FindMarkerFields with the form FormMarker names, when there is one.
    void findMarkerFormFields();
    // Reads the child rows into markers; false when the query failed. With
    // `bounds`, the box of the markers loaded (when there were rows).
    bool loadChildMarkers(const QString& ForeignKey, int ParentID, kestro::map::Bounds* bounds = nullptr);
    // AddMarker with the icon's URL found once by the caller.
    int addMarker(kestro::map::LatLng position, int dbIdMarker, const QString& title, const QString& iconUrl);

    TMapOptions* options_;
    kestro::map::MapModel model_;
    // The child rows' values of the last load, kept for the next one to refill.
    kestro::map::MarkerTableRef childValues_;
    // The marker fields of the last load, one list that all its markers share.
    QStringList childFields_;
    QMenu* menu_;
    kestro::map::LatLng rightClickAt_;
    int rightClickedMarker_ = -1;
    std::unique_ptr<kestro::map::MapViewPort> view_;
    QString viewError_;
    TMarkers* markers_;
    TPolylines* polylines_;
    TPolygons* polygons_;
    TElevations* elevations_;
    TLocation* currentLocation_;
    int lastAddedMarker_ = -1, lastAddedPolyline_ = -1, lastAddedPolygon_ = -1;
    bool viewTried_ = false;
    int unsent_ = 0;   // parts changed since the last batch (bits of MapModel::Part)
};
