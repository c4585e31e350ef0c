#include "controls/TdbMap.h"

#include "database/Lang.h"
#include "database/Schema.h"

#include <QMenu>

TdbMap::TdbMap(QWidget* parent)
    : QWidget(parent), DbControl(this, true), options_(new TMapOptions(this)), menu_(new QMenu(this))
{
    menu_->addAction(kestro::Lang.Set_marker, this, &TdbMap::AddMarkerHere);
    menu_->addAction(kestro::Lang.Set_marker_at_address);
    menu_->addAction(kestro::Lang.Delete_marker, this, &TdbMap::DeleteMarkerClick);
}

// --- the record ------------------------------------------------------------

// Markers of a record go to a table of their own when it links to the
// table the form saves.
void TdbMap::prepareNewRecord(const kestro::NewRecord& record)
{
    if (record.saveTable)
        setManyMarkers(kestro::FieldExists(dbTable(), QStringLiteral("id_") + *record.saveTable));
}

// A single marker is the record's position: its fields may be required.
kestro::RequiredValue TdbMap::requiredValue() const
{
    if (ManyMarkers() || markerCount() > 0)
        return kestro::RequiredValue::Given;
    return kestro::IsFieldNotNull(dbTable(), dbFieldLatitude()) || kestro::IsFieldNotNull(dbTable(), dbFieldLongitude())
        ? kestro::RequiredValue::Missing
        : kestro::RequiredValue::Given;
}

QStringList TdbMap::loadFields() const { return {dbFieldLatitude(), dbFieldLongitude()}; }
