// The marker form: an ordinary project form that edits the values a map's
// marker keeps. The map fills it from the marker, shows it modally and reads
// it back when the user confirms; the record is written only when the map's
// own record is saved.

#include "controls/map/TdbMap.h"

#include "controls/FormComponents.h"
#include "controls/TAForm.h"
#include "controls/TdbButton.h"
#include "controls/TdbCheckBox.h"
#include "controls/TdbEdit.h"

using kestro::DbControl;
using kestro::Variant;

namespace {

DbControl* dbControlOf(QObject* o) { return dynamic_cast<DbControl*>(o); }

// Returns the comma-split dbListControls of the first owned button whose action saves the record.
// A form with no such button, or with an empty list, gives no marker components.
QStringList saveButtonControls(TAForm* form)
{
    for (QObject* o : kestro::OwnedComponents(form))
        if (auto* b = qobject_cast<TdbButton*>(o); b && b->dbActionType() == ctl::adbSaveRecord)
            return b->dbListControls().isEmpty() ? QStringList() : b->dbListControls().split(u',');
    return {};
}

// Finds an owned component by exact object name; the first match wins, and nullptr comes back when
// none matches.
QObject* componentNamed(TAForm* form, const QString& name)
{
    for (QObject* o : kestro::OwnedComponents(form))
        if (o->objectName() == name) return o;
    return nullptr;
}

} // namespace

// Rebuilds MarkerComponents and MarkerFields from the form's save button and returns whether any
// field was found. A form that is not a TAForm gives false with both lists left empty.
bool TdbMap::FindMarkerFields(QWidget* Form)
{
    // Both lists are cleared first, so a failed lookup keeps none of an earlier form's fields.
    MarkerFields.clear();
    MarkerComponents.clear();
    auto* form = qobject_cast<TAForm*>(Form);
    if (!form) return false;
    MarkerComponents = saveButtonControls(form);
    for (const QString& name : std::as_const(MarkerComponents)) {
        DbControl* c = dbControlOf(componentNamed(form, name));
        if (!c) continue;
        const QString field = c->markerField(dbTable(), true);
        // an edit of the map's table counts even without a field
        if (!field.isEmpty()
            || (qobject_cast<TdbEdit*>(componentNamed(form, name)) && c->dbTable().compare(dbTable(), Qt::CaseInsensitive) == 0))
            MarkerFields << field;
    }
    return !MarkerFields.isEmpty();
}

void TdbMap::findMarkerFormFields()
{
    // With no marker form named, or none found by that name, the lists keep whatever the last
    // lookup left.
    if (FormMarker().isEmpty()) return;
    if (QWidget* form = kestro::FindFormByName(FormMarker())) FindMarkerFields(form);
}

// Returns false for an index out of range, a missing or already visible form, or a cancel; only a
// confirmed form rewrites the marker's fields and values.
bool TdbMap::ShowMarkerForm(int Marker, bool AsNewRecord)
{
    if (Marker < 0 || Marker >= model_.markerCount()) return false;
    auto* form = qobject_cast<TAForm*>(kestro::FindFormByName(FormMarker()));
    if (!form) return false;
    form->setHint(QString());
    if (AsNewRecord) {
        form->NewRecordPrepare(QString(), -1);
        form->setdbAction(QStringLiteral("NewRecord"));
    } else {
        form->setdbAction(QStringLiteral("ShowRecord"));
    }
    form->setCalledForm(qobject_cast<TAForm*>(window()));
    const QList<QObject*> components = kestro::OwnedComponents(form);

    // Every control is cleared and check boxes go back to their default first, so fields this
    // marker lacks do not show an earlier record's values.
    if (!AsNewRecord) {
        for (QObject* o : components)
            if (DbControl* c = dbControlOf(o)) c->clearRecord();
        const kestro::map::Marker& m = model_.marker(Marker);
        // Matches field names ignoring case; a name with no value at its index reads as null.
        auto valueOf = [&m](const QString& field) {
            for (int i = 0; i < m.arrayFields.size(); ++i)
                if (m.arrayFields[i].compare(field, Qt::CaseInsensitive) == 0)
                    return i < m.arrayValues.size() ? m.arrayValues[i] : Variant::null();
            return Variant::null();
        };
        for (QObject* o : components) {
            if (auto* box = qobject_cast<TdbCheckBox*>(o)) box->setState(box->dbDefaultState());
            DbControl* c = dbControlOf(o);
            if (!c) continue;
            const QString field = c->markerField(dbTable(), false);
            if (!field.isEmpty()) c->showMarkerValue(valueOf(field));
        }
    }

    form->setIsMarkerForm(true);
    // Only a modal result of 1 counts as confirmation.
    if (form->isVisible() || form->ShowModal() != 1) {
        form->setIsMarkerForm(false);
        return false;
    }
    // the map may have gone with the form's owner while it was shown
    if (Marker >= model_.markerCount()) return false;
    kestro::map::Marker& m = model_.marker(Marker);
    // Only a stored marker is flagged as changed; one with dbID -1 is inserted whole when saved.
    if (m.dbID >= 0) m.dataChanged = true;
    m.arrayFields.clear();
    m.arrayValues.clear();
    for (QObject* o : components) {
        DbControl* c = dbControlOf(o);
        // Only controls named on the save button are read back, in the form's component order.
        if (!c || !MarkerComponents.contains(o->objectName(), Qt::CaseInsensitive)) continue;
        const QString field = c->markerField(dbTable(), false);
        if (field.isEmpty()) continue;
        m.arrayFields << field;
        m.arrayValues << c->markerValue();
    }
    form->setIsMarkerForm(false);
    return true;
}
