#pragma once
// The map's view lives in the module "mapview" (libkestro_mapview.so, a web
// page drawing with Leaflet), opened the first time a map is shown, so that
// the program starts without the web engine. The program and the module meet
// only here: plain data and virtual functions, and one extern "C" factory.
//
// What the page draws goes over as JSON batches (ViewBatch.h); what the
// user does comes back as JSON events. The page offers nothing to call.

#include <QByteArray>
#include <QString>

class QImage;
class QWidget;

namespace kestro::map {

// Where the view's page finds what it needs.
struct ViewSetup {
    QString tileUrl;        // "{z}/{x}/{y}" template; empty: a plain background, no network
    QString leafletFolder;  // the installed leaflet.js, leaflet.css and images/
};

// The view's side of the program: it reports what the user did.
class MapViewListener {
public:
    virtual ~MapViewListener() = default;
    // One event of the page (see ViewEvent in ViewBatch.h).
    virtual void viewEvent(const QByteArray& json) = 0;
};

class MapViewPort {
public:
    virtual ~MapViewPort() = default;
    // The widget showing the page; owned by the parent given to the factory.
    virtual QWidget* widget() = 0;
    // One batch for the page (markers, shapes, view or settings).
    virtual void send(const QByteArray& batch) = 0;
    // The view as drawn now.
    virtual QImage grab() = 0;
};

// The module's factory: a view inside `parent` that reports to `listener`;
// null with *error set when the page cannot be made.
using CreateMapView = MapViewPort*(QWidget* parent, const ViewSetup* setup, MapViewListener* listener, QString* error);
inline constexpr const char* kMapViewModule = "mapview";
inline constexpr const char* kCreateMapView = "kestro_mapview_create";

} // namespace kestro::map
