// The map's view: the module's web page, made when the map is first shown.
// The model's changes go to the page in batches, at most one per part and
// turn of the event loop; the page's events become the map's events.

#include "controls/map/TdbMap.h"

#include "controls/TAForm.h"
#include "database/Settings.h"
#include "platform/lazy/Module.h"

#include <QGuiApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <unistd.h>

using kestro::Variant;
using kestro::VariantArray;
using kestro::map::MapModel;
using kestro::map::ViewEvent;

TdbMap::~TdbMap()
{
    // the page goes before the widgets it lives in
    view_.reset();
}

int TdbMap::markerIndexOf(int id) const
{
    const auto& list = model_.markers();
    for (int i = 0; i < list.size(); ++i)
        if (list[i].id == id) return i;
    return -1;
}

kestro::map::ViewOptions TdbMap::viewOptions() const
{
    return {options_->Draggable, options_->ScrollWheel, !options_->DisableDoubleClickZoom, options_->EnableKeyboard};
}

// The web engine ends the whole program when its sandbox cannot start,
// which it cannot for the root user; only the person running the program
// may switch the sandbox off.
static bool webSandboxRefuses()
{
    return geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")
        && !qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox"));
}

bool TdbMap::makeView()
{
    if (view_) return true;
    viewTried_ = true;
    if (webSandboxRefuses()) {
        viewError_ = QStringLiteral("The map cannot be shown to the root user.");
        update();
        return false;
    }
    QString error;
    auto* create = kestro::moduleFunction<kestro::map::CreateMapView>(kestro::map::kMapViewModule,
                                                                      kestro::map::kCreateMapView, &error);
    if (!create) {
        viewError_ = error;
        update();
        return false;
    }
    kestro::map::ViewSetup setup;
    // the key goes into the page's tile requests only, never into a log
    setup.tileUrl = kestro::MapServiceSettings().tileUrl;
    setup.tileUrl.replace(QLatin1String("{key}"), QString::fromLatin1(QUrl::toPercentEncoding(APIKey())));
    setup.leafletFolder = QStringLiteral(KESTRO_LEAFLET_DIR);
    view_.reset(create(this, &setup, this, &error));
    if (!view_) {
        viewError_ = error;
        update();
        return false;
    }
    view_->widget()->setGeometry(rect());
    view_->widget()->show();
    // The page makes its window one drawn through OpenGL: the window is made
    // anew, and the desktop no longer knows it as modal, so it could stay
    // behind the form it was opened from. Showing it again tells it; that
    // showing is no new one, so the form's modal run goes on.
    QTimer::singleShot(0, window(), [w = window()] {
        QWindow* handle = w->windowHandle();
        if (!w->isVisible() || !handle || handle->modality() == Qt::NonModal) return;
        kestro::changeKeepingShown(w, [handle] {
            handle->hide();
            handle->show();
        });
        w->raise();
        w->activateWindow();
    });
    view_->send(kestro::map::optionsBatch(viewOptions()));
    unsent_ = ~0;
    sendToView();
    return true;
}

void TdbMap::paintEvent(QPaintEvent*)
{
    if (view_) return;
    // without its page the map says why on a plain background
    QPainter p(this);
    p.fillRect(rect(), QColor(0xe8, 0xe4, 0xd8));
    if (!viewError_.isEmpty()) p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, viewError_);
}

void TdbMap::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // without a display there is nothing to draw the page on
    if (!viewTried_ && QGuiApplication::platformName() != QLatin1String("offscreen")) makeView();
}

void TdbMap::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (view_) view_->widget()->setGeometry(rect());
    const kestro::map::ViewState& v = model_.view();
    model_.viewMovedByUser(v.centre, v.zoom, e->size());
}

void TdbMap::modelChanged(MapModel::Part part)
{
    if (!view_) return;
    if (!unsent_) QTimer::singleShot(0, this, [this] { sendToView(); });
    unsent_ |= 1 << int(part);
}

void TdbMap::sendToView()
{
    const int parts = unsent_;
    unsent_ = 0;
    if (!view_) return;
    const auto has = [parts](MapModel::Part p) { return parts & (1 << int(p)); };
    if (has(MapModel::Part::Polylines) || has(MapModel::Part::Polygons))
        view_->send(kestro::map::shapesBatch(model_.polylines(), model_.polygons()));
    if (has(MapModel::Part::Layers)) view_->send(kestro::map::layersBatch(model_.layers()));
    if (has(MapModel::Part::Markers)) view_->send(kestro::map::markersBatch(model_.markers()));
    if (has(MapModel::Part::View)) view_->send(kestro::map::viewBatch(model_.view()));
}

void TdbMap::viewEvent(const QByteArray& json) { handleViewEvent(kestro::map::parseViewEvent(json)); }

void TdbMap::handleViewEvent(const ViewEvent& e)
{
    using K = ViewEvent::Kind;
    const Variant lat(e.position.lat), lng(e.position.lng), x(e.pixel.x()), y(e.pixel.y()), button(e.button);
    const auto onMarker = [&](const char* event, bool withButton) {
        const int index = markerIndexOf(e.id);
        if (index < 0) return;
        VariantArray args{Variant(model_.marker(index).title), Variant(index), lat, lng};
        if (withButton) args << button;
        raise(QLatin1String(event), args);
    };
    const auto onShape = [&](const char* event, const QVector<kestro::map::Shape>& shapes, bool withButton) {
        for (int i = 0; i < shapes.size(); ++i)
            if (shapes[i].id == e.id) {
                VariantArray args{Variant(i)};
                if (withButton) args << button;
                raise(QLatin1String(event), args);
                return;
            }
    };
    const auto onMap = [&](const char* event) {
        VariantArray args{lat, lng, x, y};
        raise(QLatin1String(event), args);
    };
    // A report of a move made before the host's own change of the view, not
    // yet sent to the page, must not undo that change.
    const bool hostViewPending = unsent_ & (1 << int(MapModel::Part::View));
    const auto moved = [&](const char* event) {
        if (!hostViewPending) model_.viewMovedByUser(e.centre, e.zoom, e.size);
        VariantArray args{Variant(e.centre.lat), Variant(e.centre.lng), Variant(0), Variant(0)};
        raise(QLatin1String(event), args);
    };

    switch (e.kind) {
    case K::None: return;
    case K::Loaded: OnGoogleDownloadFinish(); return;
    case K::MapClick: {
        VariantArray args{lat, lng, x, y, button};
        raise(QStringLiteral("OnMapClick"), args);
        return;
    }
    case K::MapDblClick: onMap("OnMapDblClick"); return;
    case K::MapMouseMove: onMap("OnMapMouseMove"); return;
    case K::MapMouseEnter: onMap("OnMapMouseEnter"); return;
    case K::MapMouseExit: onMap("OnMapMouseExit"); return;
    case K::MapMoveStart: moved("OnMapMoveStart"); return;
    case K::MapMove: moved("OnMapMove"); return;
    case K::MapMoveEnd: moved("OnMapMoveEnd"); return;
    case K::MapZoomChange: {
        if (!hostViewPending) model_.viewMovedByUser(e.centre, e.zoom, e.size);
        VariantArray args{Variant(e.zoom)};
        raise(QStringLiteral("OnMapZoomChange"), args);
        return;
    }
    case K::MapTypeChange: {
        VariantArray args{Variant(int(options_->MapType))};
        raise(QStringLiteral("OnMapTypeChange"), args);
        return;
    }
    case K::MarkerClick: onMarker("OnMarkerClick", true); return;
    case K::MarkerDblClick: onMarker("OnMarkerDblClick", false); return;
    case K::MarkerDragStart: onMarker("OnMarkerDragStart", false); return;
    case K::MarkerDrag: onMarker("OnMarkerDrag", false); return;
    case K::MarkerDragEnd: onMarker("OnMarkerDragEnd", false); return;
    case K::MarkerMouseDown: onMarker("OnMarkerMouseDown", false); return;
    case K::MarkerMouseUp: onMarker("OnMarkerMouseUp", false); return;
    case K::MarkerMouseEnter: onMarker("OnMarkerMouseEnter", false); return;
    case K::MarkerMouseExit: onMarker("OnMarkerMouseExit", false); return;
    case K::MarkerInfoWindowClose: {
        const int index = markerIndexOf(e.id);
        if (index < 0) return;
        model_.marker(index).infoOpen = false;
        VariantArray args{Variant(index)};
        raise(QStringLiteral("OnMarkerInfoWindowCloseClick"), args);
        return;
    }
    case K::PolylineClick: onShape("OnPolylineClick", model_.polylines(), true); return;
    case K::PolylineDblClick: onShape("OnPolylineDblClick", model_.polylines(), false); return;
    case K::PolygonClick: onShape("OnPolygonClick", model_.polygons(), true); return;
    case K::PolygonDblClick: onShape("OnPolygonDblClick", model_.polygons(), false); return;
    }
}
