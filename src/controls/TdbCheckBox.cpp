/*
 * Binds a three-state check box to a nullable field. Checked, unchecked and grayed become 1, 0 and
 * NULL in SQL, and they load back from 1/True, 0/False and a null cell. A user click fires OnClick
 * and steps the state through nextCheckState. New records start at dbDefaultState, and the marker
 * form trades a Variant bool, or null for grayed.
 */
#include "controls/TdbCheckBox.h"

#include "database/SqlText.h"

TdbCheckBox::TdbCheckBox(QWidget* parent) : QCheckBox(parent), DbControl(this, true)
{
    // clicked comes from the user (or from click()), not from setState, so loading a record fires
    // no OnClick.
    connect(this, &QCheckBox::clicked, this, [this] { fire(QStringLiteral("OnClick")); });
}

ctl::TCheckBoxState TdbCheckBox::State() const
{
    switch (checkState()) {
    case Qt::Checked: return ctl::cbChecked;
    case Qt::PartiallyChecked: return ctl::cbGrayed;
    default: return ctl::cbUnchecked;
    }
}

void TdbCheckBox::setState(ctl::TCheckBoxState v)
{
    // Any value other than checked or grayed gives Unchecked.
    setCheckState(v == ctl::cbChecked ? Qt::Checked : v == ctl::cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
}

// Left-justified puts the caption on the left of the box.
void TdbCheckBox::setAlignment(ctl::TAlignment v)
{
    alignment_ = v;
    // Qt puts the box at the leading edge, so right-to-left places it to the right of the caption.
    setLayoutDirection(v == ctl::taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

QString TdbCheckBox::sqlValue() const
{
    switch (State()) {
    case ctl::cbChecked: return QStringLiteral("1");
    case ctl::cbUnchecked: return QStringLiteral("0");
    // These are unquoted literals, ready to go into SQL text as they are.
    default: return QStringLiteral("NULL");
    }
}

// The user cycles through the grayed state only when AllowGrayed is set; a
// NULL value can still be shown.
void TdbCheckBox::nextCheckState()
{
    if (allowGrayed_) {
        // The cycle runs unchecked, checked, grayed, then back to unchecked.
        setState(State() == ctl::cbUnchecked ? ctl::cbChecked
                 : State() == ctl::cbChecked ? ctl::cbGrayed : ctl::cbUnchecked);
        return;
    }
    setState(State() == ctl::cbChecked ? ctl::cbUnchecked : ctl::cbChecked);
}

// --- the record ------------------------------------------------------------

void TdbCheckBox::prepareNewRecord(const kestro::NewRecord&) { setState(dbDefaultState()); }

// The grayed state is the missing value.
kestro::RequiredValue TdbCheckBox::requiredValue() const
{
    // The third argument marks the value as missing when the box is grayed.
    return kestro::requiredOf(dbTable(), dbField(), State() == ctl::cbGrayed);
}

QString TdbCheckBox::saveColumn(const kestro::RecordSave&) const
{
    // An unbound box gives no column, so it is left out of the save.
    return isBound(*this) ? kestro::QuoteIdentifier(dbField()) : QString();
}

// Every mode gets the same text from sqlValue.
kestro::SqlValue TdbCheckBox::sqlValueFor(kestro::SqlValueMode) { return {sqlValue()}; }

QStringList TdbCheckBox::loadFields() const { return {dbField()}; }

void TdbCheckBox::loadColumn(const kestro::RecordRow& row, int i)
{
    if (!row.matches(dbTable(), dbField(), i))
        return;
    const QString t = row.text(i);
    // Any other text, such as "yes", leaves the state as it was.
    if (t == u"1" || t == u"True")
        setState(ctl::cbChecked);
    else if (t == u"0" || t == u"False")
        setState(ctl::cbUnchecked);
    // The null test runs last, so a null cell ends grayed whatever its text read.
    if (row.isNull(i))
        setState(ctl::cbGrayed);
}

kestro::Variant TdbCheckBox::recordValue() const { return kestro::Variant(int(State())); }

// --- the marker form --------------------------------------------------------

QString TdbCheckBox::markerField(const QString& mapTable, bool fieldList) const
{
    return kestro::boundMarkerField(*this, mapTable, fieldList);
}

void TdbCheckBox::showMarkerValue(const kestro::Variant& value)
{
    // A non-null value that is not a Bool, such as an int 1, changes nothing.
    if (value.isNullOrEmpty())
        setState(ctl::cbGrayed);
    else if (value.type() == kestro::Variant::Type::Bool)
        setChecked(value.toBool());
}

kestro::Variant TdbCheckBox::markerValue()
{
    return State() == ctl::cbGrayed ? kestro::Variant::null() : kestro::Variant(isChecked());
}
