/*
 * Builds the map control and handles its record side. The constructor creates the options, the
 * item collections, the current location and the context menu, and sends every model change to
 * modelChanged. The record methods clear markers, choose child-table markers and decide when the
 * coordinate fields count as required. The last-added getters check the model again and give null
 * once the item is gone.
 */
#include "controls/map/TdbMap.h"

#include "controls/map/MapItems.h"
#include "controls/map/MapShapes.h"

#include "database/Lang.h"
#include "database/Schema.h"

#include <QMenu>

TdbMap::TdbMap(QWidget* parent)
    : QWidget(parent), DbControl(this, true), options_(new TMapOptions(this)), menu_(new QMenu(this)),
      markers_(new TMarkers(this)), polylines_(new TPolylines(this)), polygons_(new TPolygons(this)),
      elevations_(new TElevations(this)), currentLocation_(new TLocation(this))
{
    menu_->addAction(kestro::Lang.Set_marker, this, &TdbMap::AddMarkerHere);
    menu_->addAction(kestro::Lang.Set_marker_at_address, this, &TdbMap::AddMarkerByAddress);
    menu_->addAction(kestro::Lang.Delete_marker, this, &TdbMap::DeleteMarkerClick);
    // Every model edit reaches modelChanged through this hook, so it is set before anything else
    // changes the model.
    model_.changed = [this](kestro::map::MapModel::Part part) { modelChanged(part); };
}

// --- the record ------------------------------------------------------------

// A new record: a bound map loses its markers, and its markers go to a
// table of their own when that table links to the table the form saves.
void TdbMap::prepareNewRecord(const kestro::NewRecord& record)
{
    if (bound()) model_.clearMarkers();
    findMarkerFormFields();
    // ManyMarkers turns on when dbTable has a field named "id_" followed by the save table's name;
    // for a save table "orders" that field is "id_orders".
    if (record.saveTable)
        setManyMarkers(kestro::FieldExists(dbTable(), QStringLiteral("id_") + *record.saveTable));
}

void TdbMap::clearRecord() { model_.clearMarkers(); }

// A single marker is the record's position: its fields may be required.
kestro::RequiredValue TdbMap::requiredValue() const
{
    // Many markers, or a placed marker, always count as given. With neither, the value is missing
    // only when the table marks latitude or longitude as not null.
    if (ManyMarkers() || markerCount() > 0)
        return kestro::RequiredValue::Given;
    return kestro::IsFieldNotNull(dbTable(), dbFieldLatitude()) || kestro::IsFieldNotNull(dbTable(), dbFieldLongitude())
        ? kestro::RequiredValue::Missing
        : kestro::RequiredValue::Given;
}

QStringList TdbMap::loadFields() const { return {dbFieldLatitude(), dbFieldLongitude()}; }


TMarker* TdbMap::LastAddedMarker() const
{
    // A stored id can outlive its marker. markerIndexOf then gives -1, so the getter returns null
    // instead of a stale item.
    return lastAddedMarker_ >= 0 && markerIndexOf(lastAddedMarker_) >= 0 ? markers_->itemById(lastAddedMarker_) : nullptr;
}

TPolylineItem* TdbMap::LastAddedPolyline() const
{
    return lastAddedPolyline_ >= 0 && model_.polyline(lastAddedPolyline_)
        ? static_cast<TPolylineItem*>(polylines_->itemById(lastAddedPolyline_))
        : nullptr;
}

TPolygonItem* TdbMap::LastAddedPolygon() const
{
    return lastAddedPolygon_ >= 0 && model_.polygon(lastAddedPolygon_)
        ? static_cast<TPolygonItem*>(polygons_->itemById(lastAddedPolygon_))
        : nullptr;
}

void TdbMap::setCurrentLocation(const TLocation* location)
{
    if (location) currentLocation_->take(location->position());
}
