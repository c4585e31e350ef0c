/*
 * Exposes query results to scripts as TDataSet, TFields and TField objects, backed by
 * ScriptDataSet. ScriptDataSet runs a statement and keeps each row it fetches, so the cursor can
 * move back and forth over a forward-only result. Script calls arrive with a handle, and
 * dataSetOf, fieldsOf and fieldOf turn it into the C++ object. A field is only a data set plus a
 * column index, so it reads whatever row its data set currently stands on. installDataSetModule
 * registers the classes once and must run before scripts use them.
 */
#include "script/api/data/DataSetMembers.h"

#include "database/SqlText.h"
#include "platform/handles/ClassRegistry.h"
#include "platform/pascal/stdlib/Library.h"
#include "platform/pascal/stdlib/LibraryUtil.h"
#include "platform/sql/Connection.h"
#include "script/api/Members.h"
#include "script/api/data/MySqlMembers.h"
#include "script/api/data/ParamsMembers.h"

#include <climits>

namespace kestro::api {

namespace {

const QString kDataSet = QStringLiteral("TDataSet");
const QString kField = QStringLiteral("TField");
const QString kFields = QStringLiteral("TFields");

[[noreturn]] void databaseError(const QString& message) { pascal::lib::fail(QStringLiteral("EDatabaseError"), message); }

struct FieldRef {
    ScriptDataSet* dataSet;
    int column;
};
struct FieldsRef {
    ScriptDataSet* dataSet;
};

// Returns the FieldRef behind a TField handle; pascal::lib::object raises a script error for other
// objects. The three statics form a one-entry cache keyed on the handle and the table's death
// count, so any handle freed in between forces a fresh checked lookup.
FieldRef* fieldOf(Handle h)
{
    // a loop reads the same field again and again: while no handle died
    // since, the field seen last is still the one behind its handle
    static Handle last = 0;
    static FieldRef* lastField = nullptr;
    static std::uint64_t lastDeaths = 0;
    const HandleTable& t = HandleTable::instance();
    // The h test keeps nil (0) out of the cache, so nil still reaches the checking lookup.
    if (h && h == last && t.deaths() == lastDeaths) return lastField;
    FieldRef* f = pascal::lib::object<FieldRef>(h, kField);
    last = h;
    lastField = f;
    lastDeaths = t.deaths();
    return f;
}
ScriptDataSet* fieldsOf(Handle h) { return pascal::lib::object<FieldsRef>(h, kFields)->dataSet; }

// Reads the column from the data set's current row: Null when no row is current, and a script
// error when the data set is closed (see value).
Variant fieldValue(Handle h)
{
    const FieldRef* f = fieldOf(h);
    return f->dataSet->value(f->column);
}

// A field counts as binary when its declared type names BLOB or BINARY (letter case ignored) or
// when the current row holds bytes, so an undeclared column may answer differently from row to
// row.
bool isBlob(const FieldRef& f)
{
    const QString type = f.dataSet->declaredType(f.column).toUpper();
    return type.contains(u"BLOB") || type.contains(u"BINARY") || f.dataSet->value(f.column).type() == Variant::Type::Bytes;
}

// Text is parsed as SQL date-time text into TDateTime days; any other value is taken as a day
// count already.
double dateTimeOf(const Variant& v)
{
    if (v.isString()) return SQLStrToDateTime(v.rawString());
    return v.toDouble();
}

// Unlike FindField, a missing name raises EDatabaseError instead of returning nil.
Handle fieldByName(ScriptDataSet* ds, const QString& name)
{
    const int i = ds->columnIndex(name);
    if (i < 0) databaseError(QStringLiteral("Field '%1' not found").arg(name));
    return ds->fieldHandle(i);
}

// The index is zero-based; with 3 columns, both 3 and -1 raise the list-bounds error.
Handle fieldAt(ScriptDataSet* ds, int index)
{
    if (index < 0 || index >= ds->columnCount()) databaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return ds->fieldHandle(index);
}

void registerDataSets(pascal::Engine& e)
{
    using pascal::lib::addClass;
    using pascal::lib::int32;
    using pascal::lib::text;
    // Every data set member goes through dataSetOf, so a TMyQuery handle also reaches its current
    // data set.
    auto ds = [](std::uint32_t h) { return dataSetOf(h); };

    auto set = addClass(e, kDataSet, QStringLiteral("TComponent"));
    set->addMethod(QStringLiteral("procedure Open"), [ds](std::uint32_t h, VariantArray&) { ds(h)->open(); return Variant(); });
    set->addMethod(QStringLiteral("procedure Close"), [ds](std::uint32_t h, VariantArray&) { ds(h)->close(); return Variant(); });
    set->addMethod(QStringLiteral("procedure First"), [ds](std::uint32_t h, VariantArray&) { ds(h)->first(); return Variant(); });
    set->addMethod(QStringLiteral("procedure Next"), [ds](std::uint32_t h, VariantArray&) { ds(h)->next(); return Variant(); });
    set->addMethod(QStringLiteral("procedure Prior"), [ds](std::uint32_t h, VariantArray&) { ds(h)->prior(); return Variant(); });
    set->addMethod(QStringLiteral("procedure Last"), [ds](std::uint32_t h, VariantArray&) { ds(h)->last(); return Variant(); });
    set->addMethod(QStringLiteral("function IsEmpty: Boolean"), [ds](std::uint32_t h, VariantArray&) { return Variant(ds(h)->isEmpty()); });
    set->addMethod(QStringLiteral("function FieldByName(const FieldName: string): TField"), [ds](std::uint32_t h, VariantArray& a) {
        return Variant::object(fieldByName(ds(h), text(a, 0)));
    });
    set->addMethod(QStringLiteral("function FindField(const FieldName: string): TField"), [ds](std::uint32_t h, VariantArray& a) {
        ScriptDataSet* d = ds(h);
        const int i = d->columnIndex(text(a, 0));
        // A missing name yields a nil object (handle 0) instead of an error.
        return Variant::object(i < 0 ? 0 : d->fieldHandle(i));
    });
    // Setting True calls open, which does nothing when the set is already active; setting False
    // calls close, which drops the kept rows each time.
    set->addProperty(QStringLiteral("Active"), QStringLiteral("Boolean"),
                     [ds](std::uint32_t h) { return Variant(ds(h)->active()); },
                     [ds](std::uint32_t h, const Variant& v) { v.toBool() ? ds(h)->open() : ds(h)->close(); });
    set->addProperty(QStringLiteral("Eof"), QStringLiteral("Boolean"), [ds](std::uint32_t h) { return Variant(ds(h)->eof()); });
    set->addProperty(QStringLiteral("Bof"), QStringLiteral("Boolean"), [ds](std::uint32_t h) { return Variant(ds(h)->bof()); });
    set->addProperty(QStringLiteral("FieldCount"), QStringLiteral("Integer"),
                     [ds](std::uint32_t h) { return Variant(ds(h)->columnCount()); });
    set->addProperty(QStringLiteral("Fields"), kFields, [ds](std::uint32_t h) { return Variant::object(ds(h)->fieldsHandle()); });

    // the parents of the data set classes scripts are handed, so their
    // members are found through them
    for (const char* name : {"TCustomSQLDataSet", "TCustomMyDataSet", "TCustomClientDataSet"})
        addClass(e, QString::fromLatin1(name), kDataSet);
    addClass(e, QStringLiteral("TDBXTransaction"), QStringLiteral("TObject"));

    auto fields = addClass(e, kFields, QStringLiteral("TObject"));
    fields->addProperty(QStringLiteral("Count"), QStringLiteral("Integer"),
                        [](std::uint32_t h) { return Variant(fieldsOf(h)->columnCount()); });
    // The default property lets a script write Fields[i]; its index is zero-based, unlike
    // FieldByNumber below.
    fields->addDefaultProperty(QStringLiteral("Fields"), QStringLiteral("Integer"), kField,
                               [](std::uint32_t h, VariantArray& a, bool) {
                                   return Variant::object(fieldAt(fieldsOf(h), int32(a, 0)));
                               });

    auto field = addClass(e, kField, QStringLiteral("TComponent"));
    // Shorthand for read-only TField properties. It captures by reference, so it is used only
    // inside this function while field is alive.
    auto get = [&](const char* name, const char* type, pascal::GetterFn fn) {
        field->addProperty(QString::fromLatin1(name), QString::fromLatin1(type), std::move(fn));
    };
    get("FieldName", "string", [](std::uint32_t h) {
        const FieldRef* f = fieldOf(h);
        return Variant(f->dataSet->columnName(f->column));
    });
    get("Value", "Variant", [](std::uint32_t h) { return fieldValue(h); });
    get("AsString", "string", [](std::uint32_t h) {
        Variant v = fieldValue(h);
        // A text value is returned as it is, with no conversion; other types go through
        // Variant::toString.
        return v.isString() ? v : Variant(v.toString());
    });
    get("AsInteger", "Integer", [](std::uint32_t h) { return Variant(fieldValue(h).toInt()); });
    get("AsFloat", "Double", [](std::uint32_t h) { return Variant(fieldValue(h).toDouble()); });
    get("AsCurrency", "Currency", [](std::uint32_t h) { return Variant::currency(fieldValue(h).toDouble()); });
    get("AsBoolean", "Boolean", [](std::uint32_t h) { return Variant(fieldValue(h).toBool()); });
    get("AsDateTime", "TDateTime", [](std::uint32_t h) { return Variant::dateTime(dateTimeOf(fieldValue(h))); });
    get("IsNull", "Boolean", [](std::uint32_t h) { return Variant(fieldValue(h).isNullOrEmpty()); });
}

} // namespace

// ---------------------------------------------------------------- ScriptDataSet

ScriptDataSet::ScriptDataSet(sql::Connection& connection, const QString& sql, const sql::Params& params)
    : connection_(&connection), sql_(sql), params_(params)
{
    // Opening in the constructor runs the query at once, so a failing statement throws before the
    // object can be handed to a script.
    open();
}

ScriptDataSet::~ScriptDataSet()
{
    // Releases the handles of the fields and field list it made; each FieldRef points back at this
    // object.
    HandleTable& t = HandleTable::instance();
    for (Handle h : fieldHandles_)
        if (h) t.release(h);
    if (fieldsHandle_) t.release(fieldsHandle_);
}

void ScriptDataSet::open()
{
    // When already open, the current position and the kept rows stay as they are.
    if (active_) return;
    rs_.emplace(connection_->query(sql_, params_));
    // the names stay after a close, so fields made before keep their columns
    QVector<QString> names, types;
    for (int i = 0; i < rs_->columnCount(); ++i) {
        names << rs_->columnName(i);
        types << rs_->declaredType(i);
    }
    names_ = names;
    types_ = types;
    // Cached name lookups are dropped because the new result may order its columns differently.
    lookups_.clear();
    for (int i = 0; i < kRecent; ++i) recentNames_[i] = QString();
    // resize only adds zeroed slots or trims, so field handles of columns that still exist survive
    // a reopen and now read the new result's column at that index.
    fieldHandles_.resize(std::size_t(names_.size()), 0);
    // Rows of an earlier run are discarded; reading starts from the statement's first row again.
    rows_ = DataSetRows(int(names_.size()));
    active_ = true;
    first();
}

void ScriptDataSet::close()
{
    rs_.reset();
    // Names and types stay, so columnCount still answers and field handles keep their columns;
    // value() on a closed set raises instead of reading.
    rows_ = DataSetRows(int(names_.size()));
    cur_ = -1;
    active_ = false;
    bof_ = eof_ = true;
}

void ScriptDataSet::requireActive() const
{
    if (!active_) databaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

bool ScriptDataSet::fetch()
{
    // This test is also reached after the end was already seen, when rs_ is empty, so repeated
    // calls keep returning false without touching the database.
    if (!rs_ || !rs_->next()) {
        rs_.reset();   // the statement is done; its connection may be used freely
        return false;
    }
    const int n = columnCount();
    for (int i = 0; i < n; ++i) {
        // read once as the database hands it over; a text goes from its
        // bytes into the store with no QString between
        const sql::RawCell c = rs_->raw(i);
        switch (c.kind) {
        case sql::RawCell::Kind::Null: rows_.append(Variant::null()); break;
        case sql::RawCell::Kind::Integer:
            // Integers that fit in 32 bits are stored as Int32 and others as 64-bit; for example 5
            // is kept as Int32 and 3000000000 as 64-bit.
            rows_.append(c.integer >= INT_MIN && c.integer <= INT_MAX ? Variant(int(c.integer)) : Variant(c.integer));
            break;
        case sql::RawCell::Kind::Real: rows_.append(Variant(c.real)); break;
        case sql::RawCell::Kind::Text: rows_.appendUtf8(c.utf8, c.bytes); break;
        // Other kinds go through the result set's own Variant conversion.
        default: rows_.append(rs_->value(i)); break;
        }
    }
    // The row is counted only once all its cells are appended, since cells are addressed as row
    // times column count.
    rows_.endRow();
    return true;
}

void ScriptDataSet::first()
{
    requireActive();
    // Fetches a single row only when none is kept yet. An empty result leaves cur_ at -1 with Eof
    // true.
    const bool any = rows_.rowCount() > 0 || fetch();
    cur_ = any ? 0 : -1;
    bof_ = true;
    eof_ = !any;
}

void ScriptDataSet::next()
{
    requireActive();
    // Moves onto a kept row if one lies ahead, otherwise fetches one. At the end cur_ stays on the
    // last row and only Eof turns true.
    if (cur_ + 1 < rows_.rowCount() || fetch()) {
        ++cur_;
        bof_ = false;
    } else {
        eof_ = true;
    }
}

void ScriptDataSet::prior()
{
    requireActive();
    // At the first row the position stays and only Bof turns true, mirroring next at the end.
    if (cur_ > 0) {
        --cur_;
        eof_ = false;
    } else {
        bof_ = true;
    }
}

void ScriptDataSet::last()
{
    requireActive();
    // Last needs the row count, so the whole remaining result is fetched. With no rows, cur_
    // becomes -1 and both flags are true.
    fetchAll();
    cur_ = rows_.rowCount() - 1;
    eof_ = true;
    bof_ = cur_ < 0;
}

bool ScriptDataSet::isEmpty()
{
    requireActive();
    // With no kept row, one fetch decides; the fetched row is kept, so it is still there to be
    // read later.
    return rows_.rowCount() == 0 && !fetch();
}

int ScriptDataSet::recordCount()
{
    requireActive();
    // Counting fetches every remaining row, and those rows are kept for later navigation.
    return fetchAll();
}

int ScriptDataSet::fetchAll()
{
    while (fetch()) {
    }
    return rows_.rowCount();
}

int ScriptDataSet::columnIndex(const QString& name) const
{
    // The fast path compares the text's data pointer and length, so it hits only for the very same
    // shared string, such as a script constant passed on each row. An empty name never takes it.
    if (!name.isEmpty())
        for (int i = 0; i < kRecent; ++i)
            if (recentNames_[i].constData() == name.constData() && recentNames_[i].size() == name.size()) return recentIndex_[i];
    // scripts name a field the same way on every row
    int found = -1;
    // Misses are cached as -1 too. The map stops growing at 256 names, so names built on the fly
    // cannot enlarge it further.
    if (auto it = lookups_.constFind(name); it != lookups_.cend()) {
        found = *it;
    } else {
        // Takes the first column whose name matches, ignoring case; with columns Id and ID, 'id'
        // gives 0.
        for (int i = 0; i < names_.size() && found < 0; ++i)
            if (names_[i].compare(name, Qt::CaseInsensitive) == 0) found = i;
        if (lookups_.size() < 256) lookups_.insert(name, found);
    }
    // The recent ring holds the last kRecent names in round-robin order, overwriting the oldest.
    recentNames_[recentNext_] = name;
    recentIndex_[recentNext_] = found;
    recentNext_ = (recentNext_ + 1) % kRecent;
    return found;
}

Variant ScriptDataSet::value(int column) const
{
    requireActive();
    // An out-of-range column, or no current row, gives Null instead of an error.
    if (cur_ < 0 || column < 0 || column >= columnCount()) return Variant::null();
    return cell(cur_, column);
}

Handle ScriptDataSet::fieldHandle(int column)
{
    HandleTable& t = HandleTable::instance();
    // the fields' handles are looked up again only after some handle died
    if (fieldsCheckedAt_ != t.deaths()) {
        // Dead handles are zeroed, so a field freed by the script gets a fresh handle on its next
        // use.
        for (Handle& known : fieldHandles_)
            if (known && !t.isAlive(known)) known = 0;
        fieldsCheckedAt_ = t.deaths();
    }
    Handle& h = fieldHandles_[std::size_t(column)];
    // The FieldRef's deleter is passed to the handle table along with it.
    if (!h)
        h = t.add(new FieldRef{this, column}, kField, [](void* p) { delete static_cast<FieldRef*>(p); });
    return h;
}

Handle ScriptDataSet::fieldsHandle()
{
    // The field list is made again when the script freed the old one.
    if (!fieldsHandle_ || !HandleTable::instance().isAlive(fieldsHandle_))
        fieldsHandle_ = HandleTable::instance().add(new FieldsRef{this}, kFields, [](void* p) { delete static_cast<FieldsRef*>(p); });
    return fieldsHandle_;
}

ScriptDataSet* dataSetOf(Handle h)
{
    // a loop asks for the same data set again and again; handles are never
    // reused, so a live handle seen last still holds the same data set
    static Handle last = 0;
    static ScriptDataSet* lastSet = nullptr;
    static std::uint64_t lastDeaths = 0;
    if (h && h == last && HandleTable::instance().deaths() == lastDeaths) return lastSet;
    // a query component holds the rows of its last run
    if (auto* q = HandleTable::instance().object<TMyQuery>(h)) return q->dataSet();
    ScriptDataSet* ds = pascal::lib::object<ScriptDataSet>(h, kDataSet);
    last = h;
    lastSet = ds;
    lastDeaths = HandleTable::instance().deaths();
    return ds;
}

Handle adoptDataSet(std::unique_ptr<ScriptDataSet> dataSet, const QString& className)
{
    // release hands the object over, so the unique_ptr no longer deletes it.
    return pascal::lib::adopt(dataSet.release(), className);
}

void installDataSetModule()
{
    // A function-local static initializer runs its lambda once, so repeated calls register nothing
    // twice.
    static const bool once = [] {
        // both databases' data sets count as data sets for the handle checks,
        // also before the first script registers their classes
        ClassRegistry::add(QStringLiteral("TCustomSQLDataSet"), kDataSet);
        // TMyQuery reaches TDataSet through TCustomMyDataSet.
        ClassRegistry::add(QStringLiteral("TMyQuery"), QStringLiteral("TCustomMyDataSet"));
        ClassRegistry::add(QStringLiteral("TCustomMyDataSet"), kDataSet);
        pascal::addLibraryModule(QStringLiteral("data sets"), registerDataSets);
        installParamsModule();
        return true;
    }();
    Q_UNUSED(once);
}

// ---------------------------------------------------------------- API members

namespace {
// Counting fetches the rest of the result; see recordCount.
void recordCount(ApiCall& c) { c.result = Variant(dataSetOf(c.instance)->recordCount()); }
void fieldIsBlob(ApiCall& c) { c.result = Variant(isBlob(*fieldOf(c.instance))); }
// numbered from 1
void fieldByNumber(ApiCall& c) { c.result = Variant::object(fieldAt(fieldsOf(c.instance), c.arg(0).toInt() - 1)); }
void fieldsFieldByName(ApiCall& c) { c.result = Variant::object(fieldByName(fieldsOf(c.instance), c.arg(0).toString())); }
} // namespace

// RecordCount is read-only and is added to TDataSet through the API's members, beside the members
// registered in registerDataSets.
void dataSetMembers(Members& c) { c.readOnly("RecordCount", "Integer", recordCount); }

void fieldMembers(Members& c) { c.method("function IsBlob: Boolean", fieldIsBlob); }

void fieldsMembers(Members& c)
{
    c.method("function FieldByNumber(FieldNo: Integer): TField", fieldByNumber);
    c.method("function FieldByName(const FieldName: string): TField", fieldsFieldByName);
}

} // namespace kestro::api
