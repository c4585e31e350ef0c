/*
 * Connects script values and object handles to Qt's meta-object system: it finds published
 * properties by case-insensitive name, reads and writes them, and answers class questions through
 * the handle table. Name lookup builds a lower-case index once per class. Reads and writes first
 * look up a small thread-local table of resolved properties; int, double and bool properties move
 * through a direct metacall, and every other type converts through QVariant in fromQVariant and
 * toQVariant. QObject pointers become handles added to the handle table on the way in and are
 * looked up by handle on the way out.
 */
#include "Objects.h"

#include "platform/core/DateTime.h"
#include "platform/handles/HandleRef.h"
#include "platform/handles/HandleTable.h"

#include <QDateTime>
#include <QHash>
#include <QMetaProperty>

namespace kestro::pascal::binding {

namespace {

bool isQtClass(const QMetaObject* mo)
{
    const char* n = mo->className();
    // Only the first two characters count: any class named Q plus an upper-case letter is taken as
    // Qt's, so the walk in indexOfPublished stops at the first such base.
    return n[0] == 'Q' && n[1] >= 'A' && n[1] <= 'Z';
}

// Property index by lower-case name for each class, built once.
int indexOfPublished(const QMetaObject* mo, const QString& name)
{
    // Keyed by the object's most derived meta-object, so each concrete class gets its own table
    // covering its ancestors up to the first Qt class; never cleared.
    static QHash<const QMetaObject*, QHash<QString, int>> cache;
    auto it = cache.find(mo);
    if (it == cache.end()) {
        QHash<QString, int> names;
        for (const QMetaObject* m = mo; m && !isQtClass(m); m = m->superClass()) {
            // The range from propertyOffset to propertyCount holds only the properties this class
            // declares itself; the indexes are absolute, so they stay valid on the derived
            // meta-object.
            for (int i = m->propertyOffset(); i < m->propertyCount(); ++i) {
                const QString key = QString::fromLatin1(m->property(i).name()).toLower();
                if (!names.contains(key)) names.insert(key, i);   // the most derived declaration wins
            }
        }
        it = cache.insert(mo, names);
    }
    // Lower-casing both sides makes "Width" and "WIDTH" the same key; -1 when no class in the
    // chain declares it.
    return it->value(name.toLower(), -1);
}

Variant fromQVariant(const QVariant& v, const QMetaProperty& p)
{
    if (!v.isValid()) return Variant();
    // Enum properties carry their own metatype, so they are turned into int before the type
    // switch.
    if (p.isEnumType()) return Variant(v.toInt());
    const QMetaType t = v.metaType();
    // A QObject pointer becomes a script object by adding it to the handle table.
    if (t.flags() & QMetaType::PointerToQObject) return Variant::object(HandleTable::instance().add(v.value<QObject*>()));
    if (t == QMetaType::fromType<HandleRef>()) return Variant::object(v.value<HandleRef>().handle);
    switch (t.id()) {
    case QMetaType::Bool: return Variant(v.toBool());
    case QMetaType::Int: case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UChar: return Variant(v.toInt());
    case QMetaType::UInt: case QMetaType::Long: case QMetaType::ULong:
    // Unsigned and wider integers go to 64 bits rather than int.
    case QMetaType::LongLong: case QMetaType::ULongLong: return Variant(std::int64_t(v.toLongLong()));
    case QMetaType::Double: case QMetaType::Float: return Variant(v.toDouble());
    case QMetaType::QString: return Variant(v.toString());
    case QMetaType::QChar: return Variant(QString(v.toChar()));
    case QMetaType::QDateTime: return Variant::dateTime(QDateTimeToDateTime(v.toDateTime()));
    case QMetaType::QDate: return Variant::dateTime(QDateToDateTime(v.toDate()));
    case QMetaType::QTime: return Variant::dateTime(v.toTime().msecsSinceStartOfDay() / MSecsPerDay);
    // A string list becomes one line per item, joined with CR LF; toQVariant splits it back.
    case QMetaType::QStringList: return Variant(v.toStringList().join(QStringLiteral("\r\n")));
    // Any other type falls back to its string form.
    default: return Variant(v.toString());
    }
}

QVariant toQVariant(const Variant& v, const QMetaProperty& p)
{
    if (p.isEnumType()) return QVariant(v.toInt());
    const QMetaType t = p.metaType();
    if (t.flags() & QMetaType::PointerToQObject) {
        // The handle's object is looked up and converted to the property's exact pointer type.
        QVariant q = QVariant::fromValue(HandleTable::instance().object(v.toHandle()));
        q.convert(t);
        return q;
    }
    if (t == QMetaType::fromType<HandleRef>()) return QVariant::fromValue(HandleRef{v.toHandle()});
    switch (t.id()) {
    case QMetaType::Bool: return QVariant(v.toBool());
    case QMetaType::Int: case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UChar: return QVariant(v.toInt());
    case QMetaType::UInt: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::LongLong: case QMetaType::ULongLong: return QVariant(qlonglong(v.toInt64()));
    case QMetaType::Double: case QMetaType::Float: return QVariant(v.toDouble());
    // A script date-time is a double, converted by the core DateTime helpers.
    case QMetaType::QDateTime: return QVariant(DateTimeToQDateTime(v.toDouble()));
    case QMetaType::QDate: return QVariant(DateTimeToQDate(v.toDouble()));
    case QMetaType::QStringList: {
        QString s = v.toString();
        // CR LF is normalised first, so "a\r\nb" and "a\nb" both give the two items a and b.
        s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return QVariant(s.split(u'\n'));
    }
    default: return QVariant(v.toString());
    }
}

// A property as reads and writes need it, kept for the properties reached
// last (by class and index): finding a property through its class costs
// more than reading it. Plain numbers and Booleans go straight between the
// class's own code and the value, as the meta-object's read and write hand
// them, without a QVariant made in between.
struct PropertyAt {
    const QMetaObject* mo = nullptr;
    int index = -1;
    QMetaProperty p;
    // Chosen once when the slot is filled; decides whether the direct metacall path is used.
    enum Kind : std::uint8_t { General, Int, Double, Bool } kind = General;
};

const PropertyAt& propertyAt(QObject* o, int i)
{
    static constexpr std::size_t kSeen = 16;
    // Thread-local, so each thread keeps its own slots and needs no locking.
    thread_local PropertyAt seen[kSeen];
    const QMetaObject* mo = o->metaObject();
    // Direct-mapped: slot (meta-object address / 8 + index) % 16, so two properties landing on the
    // same slot evict each other.
    PropertyAt& s = seen[(reinterpret_cast<std::uintptr_t>(mo) / 8 + std::size_t(i)) % kSeen];
    // Refilled only when the slot holds another class or another index.
    if (s.mo != mo || s.index != i) {
        s.p = mo->property(i);
        s.kind = PropertyAt::General;
        if (!s.p.isEnumType()) {
            switch (s.p.metaType().id()) {
            // Only exactly Int, Double and Bool take the fast path; Float, Short, enums and the
            // rest stay General.
            case QMetaType::Int: s.kind = PropertyAt::Int; break;
            case QMetaType::Double: s.kind = PropertyAt::Double; break;
            case QMetaType::Bool: s.kind = PropertyAt::Bool; break;
            default: break;
            }
        }
        s.mo = mo;
        s.index = i;
    }
    return s;
}

// As QMetaProperty::read: the value in argv[0]; a class that answers
// through the variant in argv[1] says so in the status.
template <class T>
Variant readPlain(QObject* o, const PropertyAt& at)
{
    T value{};
    QVariant answered;
    // Left at -1 when the class wrote the value straight into argv[0].
    int status = -1;
    void* argv[] = {&value, &answered, &status};
    QMetaObject::metacall(o, QMetaObject::ReadProperty, at.index, argv);
    if (status != -1) return fromQVariant(answered, at.p);
    if (argv[0] != &value) value = *static_cast<const T*>(argv[0]);   // a reference handed back
    return Variant(value);
}

// As QMetaProperty::write: the value in argv[0], the same as a variant in argv[1].
template <class T>
void writePlain(QObject* o, const PropertyAt& at, T value)
{
    // The variant holds a copy of value; argv[0] points into its data, and argv[1] is the same
    // value as a variant.
    QVariant carried(QMetaType::fromType<T>(), &value);
    int status = -1;
    int flags = 0;
    void* argv[] = {const_cast<void*>(carried.constData()), &carried, &status, &flags};
    QMetaObject::metacall(o, QMetaObject::WriteProperty, at.index, argv);
}

} // namespace

QString liveClassName(std::uint32_t h)
{
    // Handle 0 is nil and gives an empty name without touching the table.
    return h ? HandleTable::instance().className(h) : QString();
}

QString invalidHandleMessage(std::uint32_t h)
{
    return QStringLiteral("Object handle %1 is not valid (the object was freed or never existed)").arg(h);
}

bool hasPublished(std::uint32_t h, const QString& name)
{
    QObject* o = HandleTable::instance().object(h);
    // False when the table yields no object for the handle.
    return o && indexOfPublished(o->metaObject(), name) >= 0;
}

int publishedIndex(QObject* object, const QString& name)
{
    return object ? indexOfPublished(object->metaObject(), name) : -1;
}

Variant readPublishedAt(QObject* o, int i)
{
    const PropertyAt at = propertyAt(o, i);   // a copy: the access may reach other properties
    switch (at.kind) {
    case PropertyAt::Int: return readPlain<int>(o, at);
    case PropertyAt::Double: return readPlain<double>(o, at);
    case PropertyAt::Bool: return readPlain<bool>(o, at);
    case PropertyAt::General: break;
    }
    return fromQVariant(at.p.read(o), at.p);
}

Write writePublishedAt(QObject* o, int i, const Variant& value)
{
    const PropertyAt at = propertyAt(o, i);   // a copy: the access may reach other properties
    // Checked before any conversion, so a read-only property is left untouched and the caller gets
    // ReadOnly.
    if (!at.p.isWritable()) return Write::ReadOnly;
    switch (at.kind) {
    case PropertyAt::Int: writePlain<int>(o, at, value.toInt()); break;
    case PropertyAt::Double: writePlain<double>(o, at, value.toDouble()); break;
    case PropertyAt::Bool: writePlain<bool>(o, at, value.toBool()); break;
    case PropertyAt::General: at.p.write(o, toQVariant(value, at.p)); break;
    }
    return Write::Done;
}

bool handleInherits(std::uint32_t h, const QString& cls)
{
    HandleTable& t = HandleTable::instance();
    // First by the live QObject's class, then by the class the table registered for a non-QObject
    // pointer.
    if (t.object(h, cls)) return true;
    return t.pointer(h, cls) != nullptr;
}

} // namespace kestro::pascal::binding
