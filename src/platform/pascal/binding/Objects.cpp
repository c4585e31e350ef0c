#include "Objects.h"

#include "platform/core/DateTime.h"
#include "platform/core/HandleRef.h"
#include "platform/core/HandleTable.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QMetaProperty>

namespace kestro::pascal::binding {

namespace {

bool isQtClass(const QMetaObject* mo)
{
    const char* n = mo->className();
    return n[0] == 'Q' && n[1] >= 'A' && n[1] <= 'Z';
}

// Property index by lower-case name for each class, built once.
int indexOfPublished(const QMetaObject* mo, const QString& name)
{
    static QHash<const QMetaObject*, QHash<QString, int>> cache;
    auto it = cache.find(mo);
    if (it == cache.end()) {
        QHash<QString, int> names;
        for (const QMetaObject* m = mo; m && !isQtClass(m); m = m->superClass()) {
            for (int i = m->propertyOffset(); i < m->propertyCount(); ++i) {
                const QString key = QString::fromLatin1(m->property(i).name()).toLower();
                if (!names.contains(key)) names.insert(key, i);   // the most derived declaration wins
            }
        }
        it = cache.insert(mo, names);
    }
    return it->value(name.toLower(), -1);
}

Variant fromQVariant(const QVariant& v, const QMetaProperty& p)
{
    if (!v.isValid()) return Variant();
    if (p.isEnumType()) return Variant(v.toInt());
    const QMetaType t = v.metaType();
    if (t.flags() & QMetaType::PointerToQObject) return Variant::object(HandleTable::instance().add(v.value<QObject*>()));
    if (t == QMetaType::fromType<HandleRef>()) return Variant::object(v.value<HandleRef>().handle);
    switch (t.id()) {
    case QMetaType::Bool: return Variant(v.toBool());
    case QMetaType::Int: case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UChar: return Variant(v.toInt());
    case QMetaType::UInt: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::LongLong: case QMetaType::ULongLong: return Variant(std::int64_t(v.toLongLong()));
    case QMetaType::Double: case QMetaType::Float: return Variant(v.toDouble());
    case QMetaType::QString: return Variant(v.toString());
    case QMetaType::QChar: return Variant(QString(v.toChar()));
    case QMetaType::QDateTime: return Variant::dateTime(QDateTimeToDateTime(v.toDateTime()));
    case QMetaType::QDate: return Variant::dateTime(QDateToDateTime(v.toDate()));
    case QMetaType::QTime: return Variant::dateTime(v.toTime().msecsSinceStartOfDay() / MSecsPerDay);
    case QMetaType::QStringList: return Variant(v.toStringList().join(QStringLiteral("\r\n")));
    default: return Variant(v.toString());
    }
}

QVariant toQVariant(const Variant& v, const QMetaProperty& p)
{
    if (p.isEnumType()) return QVariant(v.toInt());
    const QMetaType t = p.metaType();
    if (t.flags() & QMetaType::PointerToQObject) {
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
    case QMetaType::QDateTime: return QVariant(DateTimeToQDateTime(v.toDouble()));
    case QMetaType::QDate: return QVariant(DateTimeToQDate(v.toDouble()));
    case QMetaType::QStringList: {
        QString s = v.toString();
        s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return QVariant(s.split(u'\n'));
    }
    default: return QVariant(v.toString());
    }
}

} // namespace

QString liveClassName(std::uint32_t h)
{
    return h ? HandleTable::instance().className(h) : QString();
}

QString invalidHandleMessage(std::uint32_t h)
{
    return QStringLiteral("Object handle %1 is not valid (the object was freed or never existed)").arg(h);
}

bool hasPublished(std::uint32_t h, const QString& name)
{
    QObject* o = HandleTable::instance().object(h);
    return o && indexOfPublished(o->metaObject(), name) >= 0;
}

int publishedIndex(QObject* object, const QString& name)
{
    return object ? indexOfPublished(object->metaObject(), name) : -1;
}

Variant readPublishedAt(QObject* o, int i)
{
    const QMetaProperty p = o->metaObject()->property(i);
    return fromQVariant(p.read(o), p);
}

Write writePublishedAt(QObject* o, int i, const Variant& value)
{
    const QMetaProperty p = o->metaObject()->property(i);
    if (!p.isWritable()) return Write::ReadOnly;
    p.write(o, toQVariant(value, p));
    return Write::Done;
}

bool handleInherits(std::uint32_t h, const QString& cls)
{
    HandleTable& t = HandleTable::instance();
    if (t.object(h, cls)) return true;
    return t.pointer(h, cls) != nullptr;
}

} // namespace kestro::pascal::binding
