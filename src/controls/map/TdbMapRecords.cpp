// The records behind a map's markers: the child rows shown as markers, the
// statements that store what the user changed, the information window's
// text, and the menu of the map and its markers.

#include "controls/map/TdbMap.h"

#include "controls/ListRefresh.h"
#include "controls/map/TWebGMapsGeocoding.h"

#include "database/Globals.h"
#include "database/Lang.h"
#include "database/Schema.h"
#include "database/ShellServices.h"
#include "database/SqlExec.h"
#include "database/SqlText.h"
#include "controls/FormComponents.h"
#include "platform/core/Format.h"
#include "platform/handles/HandleTable.h"
#include "platform/core/ScriptCalls.h"
#include "platform/ui/Ui.h"
#include "platform/sql/Connection.h"

#include <QAction>
#include <QCursor>
#include <QDate>
#include <QDir>
#include <QMenu>
#include <QPointer>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

using kestro::Variant;
using kestro::VariantArray;
using kestro::map::LatLng;
using kestro::map::Marker;

namespace {

const QString kDelete = QStringLiteral("delete");

// Names in the statements that run on the project's connection.
QString fieldName(const QString& name) { return kestro::QuoteIdentifier(name); }

// A coordinate as stored: rounded to 6 decimals, halves away from zero, with ".".
QString coordinateText(double v)
{
    return kestro::FloatToStr(std::round(v * 1e6) / 1e6, kestro::FormatSettings::invariant());
}

// A marker value as SQL: null, text, floating-point, integer or Boolean;
// none for any other kind.
std::optional<QString> savedValue(const Variant& v)
{
    using T = Variant::Type;
    switch (v.type()) {
    case T::Empty:
    case T::Null: return QStringLiteral("NULL");
    case T::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case T::Int32:
    case T::Int64: return QString::number(v.toInt64());
    case T::Double:
    case T::Currency: return kestro::FloatToStr(v.toDouble(), kestro::FormatSettings::invariant());
    case T::String: return u'\'' + kestro::escape_special_characters(v.toString()) + u'\'';
    default: return std::nullopt;
    }
}

// "." as the decimal separator; made once, as every row reads with it.
const kestro::FormatSettings& dotSettings()
{
    static const kestro::FormatSettings dot = kestro::FormatSettings::invariant();
    return dot;
}

// A coordinate cell: numbers as they are, text with "." first and then the
// user's settings; false when it is neither.
bool coordinate(const kestro::sql::ResultSet& rs, int column, double& out)
{
    const kestro::sql::RawCell cell = rs.raw(column);
    if (cell.kind == kestro::sql::RawCell::Kind::Real || cell.kind == kestro::sql::RawCell::Kind::Integer) {
        out = cell.kind == kestro::sql::RawCell::Kind::Real ? cell.real : double(cell.integer);
        return std::isfinite(out);
    }
    const Variant v = rs.value(column);
    if (v.isNull()) return false;
    if (v.type() == Variant::Type::Double || v.type() == Variant::Type::Int32 || v.type() == Variant::Type::Int64) {
        out = v.toDouble();
        return std::isfinite(out);
    }
    const QString text = v.toString().trimmed();
    return kestro::TryStrToFloat(text, out, dotSettings()) || kestro::TryStrToFloat(text, out);
}

// The text the server gives for a DATE or DATETIME ("yyyy-mm-dd" or
// "yyyy-mm-dd hh:nn:ss") of a valid moment, written to `out` as
// "yyyy-mm-dd hh:nn:ss.000", without the round trip through a date number;
// false for any other text, which takes that long way. For the server's
// bytes and for a text alike.
constexpr qsizetype kStoredDateTimeLength = 23;

template <class Char>
bool storedDateTime(const Char* text, qsizetype n, char (&out)[kStoredDateTimeLength])
{
    if (n != 10 && n != 19) return false;
    const auto number = [text](int at, int count, int& value) {
        value = 0;
        for (int i = at; i < at + count; ++i) {
            const auto c = text[i];
            if (c < Char('0') || c > Char('9')) return false;
            value = value * 10 + int(c - Char('0'));
        }
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!number(0, 4, year) || text[4] != Char('-') || !number(5, 2, month) || text[7] != Char('-')
        || !number(8, 2, day))
        return false;
    if (n == 19
        && (text[10] != Char(' ') || !number(11, 2, hour) || text[13] != Char(':') || !number(14, 2, minute)
            || text[16] != Char(':') || !number(17, 2, second)))
        return false;
    if (year < 1000 || !QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59) return false;
    // every character checked above is ASCII
    for (qsizetype i = 0; i < n; ++i) out[i] = char(text[i]);
    const char* rest = n == 10 ? " 00:00:00.000" : ".000";
    std::memcpy(out + n, rest, size_t(kStoredDateTimeLength - n));
    return true;
}

std::optional<QString> storedDateTimeText(const QString& text)
{
    char out[kStoredDateTimeLength];
    if (!storedDateTime(text.utf16(), text.size(), out)) return std::nullopt;
    return QString::fromLatin1(out, kStoredDateTimeLength);
}

// How a marker field's value is read, by the field's type in the schema;
// found once per field, not per row.
enum class ValueKind { Number, Boolean, MySqlDateTime, Text };

ValueKind markerValueKind(const QString& type, const kestro::sql::Dialect& dialect)
{
    if (type == u"REAL" || type == u"INTEGER" || type == u"CURRENCY") return ValueKind::Number;
    if (type == u"BOOLEAN") return ValueKind::Boolean;
    if (dialect.isMySQL() && (type == u"DATE" || type == u"DATETIME" || type == u"TIME")) return ValueKind::MySqlDateTime;
    return ValueKind::Text;
}

bool isNumber(const Variant& v)
{
    return v.type() == Variant::Type::Double || v.type() == Variant::Type::Int32 || v.type() == Variant::Type::Int64;
}

// A marker field's value. Each kind reads the cell once where it can:
// a record's markers come by the thousand.
Variant columnMarkerValue(const kestro::sql::ResultSet& rs, int column, ValueKind kind)
{
    switch (kind) {
    case ValueKind::Number: {
        // a number the database holds as one is the number its text says
        const Variant v = rs.value(column);
        if (v.isNull() || isNumber(v)) return v.isNull() ? v : Variant(v.toDouble());
        double d = 0;
        if (!kestro::TryStrToFloat(v.toString().trimmed(), d, dotSettings())) d = 0;
        return Variant(d);
    }
    case ValueKind::Boolean: {
        std::int64_t i = 0;
        if (rs.integer(column, i)) return i == 1 ? Variant(true) : i == 0 ? Variant(false) : Variant();
        if (rs.isNull(column)) return Variant::null();
        const QString text = rs.text(column);
        if (text == u"1" || text == u"True") return Variant(true);
        if (text == u"0" || text == u"False") return Variant(false);
        return Variant();  // no value at all
    }
    case ValueKind::MySqlDateTime: {
        const Variant v = rs.value(column);
        if (v.isNull()) return v;
        if (v.type() == Variant::Type::String) {
            if (std::optional<QString> t = storedDateTimeText(v.rawString())) return Variant(std::move(*t));
        }
        const double when = v.type() == Variant::Type::DateTime ? v.toDouble() : kestro::SQLStrToDateTime(v.toString());
        return Variant(kestro::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.000"), when, dotSettings()));
    }
    case ValueKind::Text: break;
    }
    QString text = rs.text(column);
    // only an empty text can be a NULL
    if (text.isEmpty() && rs.isNull(column)) return Variant::null();
    return Variant(std::move(text));
}

// Adds a marker field's value to the load's table, straight from the
// cell where the database hands over a number or a text: the same value as
// columnMarkerValue gives, without a Variant and a QString between.
void addMarkerValue(kestro::map::MarkerValueTable& values, const kestro::sql::ResultSet& rs, int column,
                    ValueKind kind)
{
    using Raw = kestro::sql::RawCell;
    if (kind == ValueKind::MySqlDateTime) {
        const Raw cell = rs.raw(column);
        char text[kStoredDateTimeLength];
        if (cell.kind == Raw::Kind::Text && storedDateTime(cell.utf8, cell.bytes, text)) {
            values.addUtf8(text, kStoredDateTimeLength);
            return;
        }
    }
    if (kind == ValueKind::Text || kind == ValueKind::Number) {
        const Raw cell = rs.raw(column);
        if (kind == ValueKind::Text && cell.kind == Raw::Kind::Text && cell.bytes > 0) {
            values.addUtf8(cell.utf8, cell.bytes);
            return;
        }
        if (kind == ValueKind::Number && cell.kind == Raw::Kind::Integer) {
            values.addDouble(double(cell.integer));
            return;
        }
        if (kind == ValueKind::Number && cell.kind == Raw::Kind::Real) {
            values.addDouble(cell.real);
            return;
        }
    }
    if (kind == ValueKind::Boolean) {
        const Raw cell = rs.raw(column);
        if (cell.kind == Raw::Kind::Integer && (cell.integer == 0 || cell.integer == 1)) {
            values.addBool(cell.integer == 1);
            return;
        }
    }
    values.add(columnMarkerValue(rs, column, kind));
}

// Replaces "{name}" ignoring case.
void fill(QString& text, const QString& name, const QString& value)
{
    text.replace(u'{' + name + u'}', value, Qt::CaseInsensitive);
}

} // namespace

// --- markers ----------------------------------------------------------------

QString TdbMap::markerIconUrl() const
{
    const QString icon = MarkerIcon();
    if (icon.isEmpty()) return {};
    if (icon.toLower().startsWith(QLatin1String("http"))) return icon;
    // a drive path stays as written; anything else is below the project folder
    const QString folder = kestro::ProjectDir.isEmpty() ? QDir::currentPath() + u'/' : kestro::ProjectDir;
    QString path = icon.mid(1, 2) == QLatin1String(":\\") ? icon : folder + icon;
    return QStringLiteral("File://") + path.replace(u'\\', u'/');
}

int TdbMap::AddMarker(double Latitude, double Longitude, int dbIdMarker, const QString& Title)
{
    return addMarker({Latitude, Longitude}, dbIdMarker, Title, markerIconUrl());
}

int TdbMap::addMarker(LatLng position, int dbIdMarker, const QString& title, const QString& iconUrl)
{
    Marker& m = model_.addMarker(position, title);
    m.dbID = dbIdMarker;
    m.draggable = MarkersDraggable();
    m.icon = iconUrl;
    const int index = model_.markerCount() - 1;
    // no procedure, nothing to call: a record's markers come by the thousand
    if (!dbOnAfterAddMarker().isEmpty()) {
        kestro::VariantArray args{kestro::Variant(index)};
        kestro::eventSink()->handle(QStringLiteral("DoOnMapAfterAddMarker"), this, args);
    }
    return index;
}

QString TdbMap::markerInfoText(const Marker& marker) const
{
    QString text = MarkerInfoHTML();
    for (int i = 0; i < marker.arrayFields.size(); ++i) {
        const Variant v = marker.arrayValues.value(i);
        // the values come from the database: as text, never as markup
        fill(text, marker.arrayFields[i], v.isNullOrEmpty() ? QString() : v.toString().toHtmlEscaped());
    }
    fill(text, dbFieldLatitude(), kestro::FloatToStr(marker.position.lat));
    fill(text, dbFieldLongitude(), kestro::FloatToStr(marker.position.lng));
    fill(text, QStringLiteral("id"), QString::number(marker.dbID));
    text.replace(u'\r', QLatin1String("<BR>"));
    text.remove(u'\n');
    return text;
}

// --- the child rows ---------------------------------------------------------

bool TdbMap::loadChildMarkers(const QString& ForeignKey, int ParentID, kestro::map::Bounds* bounds)
{
    QString fields;
    for (const QString& f : MarkerFields) fields += u',' + fieldName(f);
    const QString sql = QStringLiteral("SELECT ") + fieldName(dbFieldLatitude()) + u',' + fieldName(dbFieldLongitude())
        + QStringLiteral(",id") + fields + QStringLiteral(" FROM ") + fieldName(dbTable()) + QStringLiteral(" WHERE ")
        + fieldName(ForeignKey) + u'=' + QString::number(ParentID);

    kestro::sql::Connection* conn = kestro::currentConnection();
    kestro::SqlSource source = kestro::SqlSource::ofControl(this);
    source.owner = nullptr;
    source.askScript = false;
    source.reconnect = false;
    kestro::sql::ResultSet rs;
    const bool ran = kestro::RunSql(source, sql, conn, [&] { rs = kestro::ReadyConnection(conn).query(sql); });
    if (!ran) return false;

    // the fields the result has, in order: where each is and how it reads
    struct FieldRead {
        int column;
        ValueKind kind;
    };
    std::vector<FieldRead> reads;
    QStringList present;
    for (const QString& f : MarkerFields) {
        const int column = rs.columnIndex(f);
        if (column < 0) continue;
        reads.push_back({column, markerValueKind(kestro::GetTableFieldType(dbTable(), f), kestro::dialectOf(conn))});
        present << f;
    }
    // the same list as the last load's keeps the markers' hold on it as it is
    if (childFields_ != present) childFields_ = present;
    const QString icon = markerIconUrl();
    // Without a procedure to call after each marker, nothing sees the list
    // half loaded: the last load's markers are written over in place.
    const bool refill = dbOnAfterAddMarker().isEmpty();
    const bool draggable = MarkersDraggable();
    kestro::map::MarkerTableRef values;
    kestro::map::Bounds box;
    int count = 0;
    bool first = true;
    // a row that fails half way leaves the markers read before it, as a
    // cleared list would, and none of the last load's
    struct RefillEnd {
        kestro::map::MapModel* model = nullptr;
        const int& count;
        ~RefillEnd()
        {
            if (model) model->endRefill(count);
        }
    } refillEnd{nullptr, count};
    while (rs.next()) {
        if (first) {
            if (refill) {
                model_.startRefill();
                refillEnd.model = &model_;
            } else {
                model_.clearMarkers();
            }
            if (!present.isEmpty()) values = kestro::map::MarkerValueTable::forLoad(childValues_, int(present.size()));
            first = false;
        }
        double lat = 0, lng = 0;
        if (!coordinate(rs, 0, lat) || !coordinate(rs, 1, lng) || lat == 999 || lng == 999) continue;
        std::int64_t id = -1;
        if (!rs.integer(2, id)) {
            bool ok = false;
            id = rs.text(2).trimmed().toLongLong(&ok);
            if (!ok) id = -1;
        }
        if (id == -1) continue;
        Marker* m = nullptr;
        if (refill) {
            m = &model_.refillMarker(count++, {lat, lng}, childFields_);
            m->dbID = int(id);
            m->draggable = draggable;
            m->icon = icon;
            box.extend({lat, lng});
        } else {
            m = &model_.marker(addMarker({lat, lng}, int(id), QString(), icon));
            m->arrayFields = childFields_;
        }
        if (!values) continue;
        m->arrayValues = kestro::map::MarkerValues(values, values->rows());
        for (const FieldRead& f : reads) addMarkerValue(*values, rs, f.column, f.kind);
    }
    if (bounds && !first) *bounds = refill ? box : model_.markerBounds();
    return true;
}

void TdbMap::ShowChildMarkers(const QString& ForeignKey, int ParentID)
{
    kestro::map::Bounds box;
    if (!loadChildMarkers(ForeignKey, ParentID, &box)) return;
    if (model_.markerCount() == 1) {
        model_.panTo(model_.marker(0).position);
        if (model_.view().zoom > kSingleMarkerZoom) model_.setZoom(kSingleMarkerZoom);
    } else if (model_.markerCount() > 1) {
        model_.zoomTo(box.valid ? box : model_.markerBounds(), kMarkerFitPadding);
    }
}

bool TdbMap::SaveChildMarkers(const QString& ForeignKey, int ParentID)
{
    const QString table = fieldName(dbTable());
    const QString lat = fieldName(dbFieldLatitude()), lng = fieldName(dbFieldLongitude());
    QWidget* owner = window();

    // 1. New markers, one statement per field list (markers sharing a list share it).
    QList<QStringList> lists;
    QList<QStringList> rows;
    for (const Marker& m : model_.markers()) {
        if (m.dbID != -1) continue;
        int at = int(lists.indexOf(m.arrayFields));
        if (at < 0) {
            lists << m.arrayFields;
            rows << QStringList();
            at = int(lists.size()) - 1;
        }
        QString row = u'(' + coordinateText(m.position.lat) + u',' + coordinateText(m.position.lng) + u','
            + QString::number(ParentID);
        for (qsizetype i = 0; i < m.arrayValues.size(); ++i)
            row += u',' + savedValue(m.arrayValues[i]).value_or(QStringLiteral("NULL"));
        rows[at] << row + u')';
    }
    bool inserted = false;
    for (int i = 0; i < lists.size(); ++i) {
        QString columns = lat + u',' + lng + u',' + fieldName(ForeignKey);
        for (const QString& f : lists[i]) columns += u',' + fieldName(f);
        const QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns
            + QStringLiteral(") VALUES ") + rows[i].join(u',');
        if (!kestro::ExecSql(sql, owner, this)) return false;
        inserted = true;
    }

    // 2. Deleted stored markers.
    QStringList gone;
    for (const Marker& m : model_.markers())
        if (m.dbID > 0 && m.data == kDelete) gone << QStringLiteral("id=") + QString::number(m.dbID);
    if (!gone.isEmpty()
        && !kestro::ExecSql(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + gone.join(QLatin1String(" OR ")),
                            owner, this))
        return false;

    // 3. Moved and edited stored markers; a failed update does not stop the others.
    bool changed = inserted || !gone.isEmpty();
    for (const Marker& m : model_.markers()) {
        if (m.dbID <= 0 || m.data == kDelete) continue;
        const QString where = QStringLiteral(" WHERE id=") + QString::number(m.dbID);
        if (m.posChanged) {
            kestro::ExecSql(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + lat + u'=' + coordinateText(m.position.lat)
                                + u',' + lng + u'=' + coordinateText(m.position.lng) + where,
                            owner, this);
            changed = true;
        }
        if (m.dataChanged && !m.arrayFields.isEmpty()) {
            QStringList set;
            for (int i = 0; i < m.arrayFields.size() && i < m.arrayValues.size(); ++i)
                if (const std::optional<QString> v = savedValue(m.arrayValues[i]))
                    set << fieldName(m.arrayFields[i]) + u'=' + *v;
            kestro::ExecSql(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + set.join(u',') + where, owner, this);
            changed = true;
        }
    }

    // What is stored now, without moving the view: new markers get their
    // ids, so a second save inserts none of them again.
    if (changed) {
        const kestro::map::ViewState view = model_.view();
        loadChildMarkers(ForeignKey, ParentID);
        model_.panTo(view.centre);
        model_.setZoom(view.zoom);
    }
    if (kestro::shellServices().mayAct())
        kestro::FillDictionaries(dbTable(), -1);
    return true;
}

// --- the user's clicks ------------------------------------------------------

bool TdbMap::singleBoundMarker() const
{
    return !ManyMarkers() && !dbTable().isEmpty() && !dbFieldLatitude().isEmpty() && !dbFieldLongitude().isEmpty();
}

void TdbMap::openMenu(bool onMap)
{
    const QList<QAction*> items = menu_->actions();
    items[0]->setVisible(onMap);
    items[1]->setVisible(onMap);
    items[2]->setVisible(!onMap);
    menu_->popup(QCursor::pos());
}

void TdbMap::OnGoogleMapClick(double Latitude, double Longitude, int, int, int Button)
{
    if (Button != mbRight || DisableMenu()) return;
    rightClickAt_ = {Latitude, Longitude};
    openMenu(true);
}

void TdbMap::OnGoogleMarkerClick(const QString&, int IdMarker, double, double, int Button)
{
    if (Button == mbRight) {
        rightClickedMarker_ = IdMarker;
        openMenu(false);
        return;
    }
    if (Button != mbLeft || MarkerInfoHTML().isEmpty() || IdMarker < 0 || IdMarker >= model_.markerCount()) return;
    Marker& m = model_.marker(IdMarker);
    m.infoHtml = markerInfoText(m);
    m.infoOpen = true;
    model_.notify(kestro::map::MapModel::Part::Markers);
}

void TdbMap::OnGoogleMarkerDblClick(const QString&, int IdMarker, double, double)
{
    if (FormMarker().isEmpty() || IdMarker < 0 || IdMarker >= model_.markerCount()) return;
    if (!MarkerInfoHTML().isEmpty()) {
        for (int i = 0; i < model_.markerCount(); ++i) model_.marker(i).infoOpen = false;
        model_.notify(kestro::map::MapModel::Part::Markers);
    }
    ShowMarkerForm(IdMarker, false);
}

void TdbMap::OnGoogleMarkerDragEnd(const QString&, int IdMarker, double Latitude, double Longitude)
{
    if (IdMarker < 0 || IdMarker >= model_.markerCount()) return;
    Marker& m = model_.marker(IdMarker);
    m.position = {Latitude, Longitude};
    m.posChanged = true;
    model_.notify(kestro::map::MapModel::Part::Markers);
}

void TdbMap::OnGoogleDownloadFinish()
{
    if (model_.markerCount() == 1) model_.panTo(model_.marker(0).position);
    else if (model_.markerCount() > 1) model_.zoomTo(model_.markerBounds(), kMarkerFitPadding);
}

void TdbMap::AddMarkerHere()
{
    if (singleBoundMarker()) model_.clearMarkers();
    const int index = AddMarker(rightClickAt_.lat, rightClickAt_.lng, -1, QString());
    // a marker the user did not confirm in its form goes again
    if (!FormMarker().isEmpty() && !ShowMarkerForm(index, true) && index < model_.markerCount())
        model_.deleteMarker(index);
}

void TdbMap::AddMarkerByAddress()
{
    QString address;
    if (!kestro::Ui::inputQuery(kestro::Lang.Set_marker_at_address, kestro::Lang.Address, address, window())
        || address.isEmpty())
        return;
    TWebGMapsGeocoding geocoder;
    geocoder.APIKey = APIKey();
    geocoder.Address = address;
    geocoder.LaunchGeocoding();
    if (geocoder.lastResult != kestro::map::GeocodingResult::Ok) {
        kestro::Ui::message(QString(), QStringLiteral("Problem with the geocoding of the address.\rCode: ")
                                           + kestro::map::geocodingResultName(geocoder.lastResult));
        return;
    }
    // an address marker replaces the single marker whatever the binding
    if (!ManyMarkers()) model_.clearMarkers();
    AddMarker(geocoder.ResultLatitude, geocoder.ResultLongitude, -1, QString());
    model_.panTo({geocoder.ResultLatitude, geocoder.ResultLongitude});
}

void TdbMap::DeleteMarkerClick()
{
    const int index = rightClickedMarker_;
    if (index < 0 || index >= model_.markerCount()) return;
    if (!dbOnBeforeDeleteMarker().isEmpty()) {
        kestro::HandleTable& handles = kestro::HandleTable::instance();
        kestro::Handle self = handles.find(this);
        if (!self) self = handles.add(this);
        VariantArray args{Variant(int(self)), Variant(index), Variant(false)};
        kestro::scriptCalls()->callFunction1(dbOnBeforeDeleteMarker(), args);
        if (args.size() > 2 && args[2].toBool()) return;
    }
    Marker& m = model_.marker(index);
    if (dbTable().isEmpty() || dbFieldLatitude().isEmpty() || dbFieldLongitude().isEmpty() || !ManyMarkers() || m.dbID == -1) {
        model_.deleteMarker(index);
    } else {
        m.data = kDelete;
        m.visible = false;
        model_.notify(kestro::map::MapModel::Part::Markers);
    }
    rightClickedMarker_ = -1;
}

// --- the record the form shows and saves ------------------------------------

void TdbMap::loadRecord(const kestro::RecordRow& row)
{
    if (dbTable().compare(row.table, Qt::CaseInsensitive) != 0) {
        // the record's child markers
        setManyMarkers(kestro::FieldExists(dbTable(), QStringLiteral("id_") + row.table));
        if (ManyMarkers()) {
            findMarkerFormFields();
            ShowChildMarkers(QStringLiteral("id_") + row.table, row.id);
        }
        return;
    }
    // the record's own position; 999 = not read
    double lat = 999, lng = 999;
    for (int i = 0; i < row.names.size(); ++i) {
        double* into = row.matches(dbTable(), dbFieldLatitude(), i) ? &lat
            : row.matches(dbTable(), dbFieldLongitude(), i)          ? &lng
                                                                     : nullptr;
        if (!into || row.isNull(i)) continue;
        const Variant v = row.value(i);
        double d = 0;
        if (v.type() == Variant::Type::Double || v.type() == Variant::Type::Int32 || v.type() == Variant::Type::Int64)
            *into = v.toDouble();
        else if (kestro::TryStrToFloat(v.toString().trimmed(), d, kestro::FormatSettings::invariant())
                 || kestro::TryStrToFloat(v.toString().trimmed(), d))
            *into = d;
    }
    if (lat == 999 || lng == 999) return;
    const int index = AddMarker(lat, lng, 0, QString());
    model_.panTo({lat, lng});
    if (FormMarker().isEmpty()) return;
    QWidget* form = kestro::FindFormByName(FormMarker());
    if (!form || !FindMarkerFields(form)) return;
    Marker& m = model_.marker(index);
    for (int i = 0; i < row.names.size(); ++i) {
        if (row.isNull(i) || !MarkerFields.contains(row.names[i], Qt::CaseInsensitive)) continue;
        m.arrayFields << row.names[i];
        m.arrayValues << columnMarkerValue(*row.rs, i, markerValueKind(kestro::GetTableFieldType(dbTable(), row.names[i]), kestro::currentDialect()));
    }
}

bool TdbMap::addToSave(kestro::RecordSave& save, QWidget*)
{
    if (!bound()) return true;
    if (ManyMarkers()) {
        // child rows: after the INSERT made the record's id, before the UPDATE
        const QString foreignKey = QStringLiteral("id_") + save.table;
        if (save.insert) {
            QPointer<TdbMap> self = this;
            save.afterInsert.push_back([self, foreignKey, &save] {
                if (self && self->markerCount() > 0) self->SaveChildMarkers(foreignKey, save.id);
            });
        } else if (markerCount() > 0) {
            SaveChildMarkers(foreignKey, save.id);
        }
        return true;
    }
    if (markerCount() == 0) {
        save.add(fieldName(dbFieldLatitude()), QStringLiteral("NULL"));
        save.add(fieldName(dbFieldLongitude()), QStringLiteral("NULL"));
        return true;
    }
    const Marker& m = model_.marker(0);
    save.add(fieldName(dbFieldLatitude()), coordinateText(m.position.lat));
    save.add(fieldName(dbFieldLongitude()), coordinateText(m.position.lng));
    for (int i = 0; i < m.arrayFields.size() && i < m.arrayValues.size(); ++i)
        if (const std::optional<QString> v = savedValue(m.arrayValues[i])) save.add(fieldName(m.arrayFields[i]), *v);
    return true;
}
