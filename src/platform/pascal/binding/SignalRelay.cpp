/*
 * Relays Qt signals to the script event callback. connectEvent finds a signal by case-insensitive
 * name and connects it to a slot number past QObject's own methods, one per entry in slots_, so
 * qt_metacall can map an incoming index back to its entry. qt_metacall converts each signal
 * argument to a Variant, calls fire_, then copies the values back into arguments passed by
 * non-const reference. A sender's destruction clears the sender of its entries, and later
 * deliveries for them do nothing.
 */
#include "SignalRelay.h"

#include "platform/handles/HandleTable.h"

#include <QMetaType>
#include <QVariant>

namespace kestro::pascal::binding {

namespace {

Variant toVariant(const QVariant& v)
{
    // A QObject pointer argument reaches the script as a handle added to the handle table.
    if (v.metaType().flags() & QMetaType::PointerToQObject) return Variant::object(HandleTable::instance().add(v.value<QObject*>()));
    switch (v.metaType().id()) {
    case QMetaType::Bool: return Variant(v.toBool());
    case QMetaType::Double: case QMetaType::Float: return Variant(v.toDouble());
    case QMetaType::QString: return Variant(v.toString());
    case QMetaType::QChar: return Variant(QString(v.toChar()));
    case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::UInt: return Variant(std::int64_t(v.toLongLong()));
    default:
        // Any other type that converts to int is passed as int; the rest as their string form.
        if (v.canConvert<int>()) return Variant(v.toInt());
        return Variant(v.toString());
    }
}

QVariant fromVariant(const Variant& v, QMetaType type)
{
    QVariant q;
    switch (type.id()) {
    case QMetaType::Bool: q = QVariant(v.toBool()); break;
    case QMetaType::Double: case QMetaType::Float: q = QVariant(v.toDouble()); break;
    case QMetaType::QString: q = QVariant(v.toString()); break;
    // An empty string gives a null QChar; otherwise the first character.
    case QMetaType::QChar: { const QString s = v.toString(); q = QVariant(s.isEmpty() ? QChar() : s[0]); break; }
    // Every other type starts as a 64-bit integer and is reshaped by the convert below.
    default: q = QVariant(qlonglong(v.toInt64())); break;
    }
    // The caller compares the result's type with the parameter's before using it.
    q.convert(type);
    return q;
}

// The type of a signal parameter; "int&" is the type int passed by reference.
QMetaType parameterType(const QMetaMethod& m, int p)
{
    QByteArray name = m.parameterTypeName(p);
    // "const QString&" becomes "QString", so the name is found as a registered type.
    if (name.startsWith("const ")) name = name.mid(6);
    if (name.endsWith('&')) name.chop(1);
    return QMetaType::fromName(name);
}

} // namespace

bool SignalRelay::connectEvent(QObject* sender, const QString& event)
{
    for (const Slot& s : slots_)
        if (s.sender == sender && s.event.compare(event, Qt::CaseInsensitive) == 0) return true;
    const QMetaObject* mo = sender->metaObject();
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.methodType() != QMetaMethod::Signal || QString::fromLatin1(m.name()).compare(event, Qt::CaseInsensitive) != 0) continue;
        // a slot index past QObject's own methods reaches qt_metacall below
        const int slot = QObject::staticMetaObject.methodCount() + int(slots_.size());
        if (!QMetaObject::connect(sender, i, this, slot, Qt::DirectConnection, nullptr)) return false;
        slots_.push_back(Slot{sender, event, m});
        // Entries are never removed, only cleared, so the slot numbers of later entries stay
        // valid.
        QObject::connect(sender, &QObject::destroyed, this, [this, sender] {
            for (Slot& s : slots_) if (s.sender == sender) s.sender = nullptr;
        });
        return true;
    }
    return false;
}

int SignalRelay::qt_metacall(QMetaObject::Call call, int id, void** args)
{
    // The base handles QObject's own methods and makes id relative to this class; a negative
    // result means it was handled.
    id = QObject::qt_metacall(call, id, args);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod) return id;
    // An index past our entries belongs to nothing here, so only our count is subtracted.
    if (size_t(id) >= slots_.size()) return id - int(slots_.size());
    // A copy, since fire_ may connect more events and grow slots_.
    const Slot s = slots_[size_t(id)];
    // The sender was destroyed; the delivery is dropped.
    if (!s.sender) return -1;
    VariantArray values;
    for (int p = 0; p < s.signal.parameterCount(); ++p) {
        const QMetaType mt = parameterType(s.signal, p);
        // args[0] is the return slot, so parameter p is in args[p + 1]; an unknown type passes an
        // empty value.
        values << (mt.isValid() ? toVariant(QVariant(mt, args[p + 1])) : Variant());
    }
    try {
        // Values go by reference, so handlers can change them for the write-back below.
        fire_(s.sender, s.event, values);
    } catch (const std::exception& e) {
        // nothing may cross Qt's signal delivery
        qWarning("Event %s: %s", qPrintable(s.event), e.what());
        // The delivery counts as handled even though the handler failed.
        return -1;
    }
    // arguments passed by reference take the values read back
    for (int p = 0; p < s.signal.parameterCount() && p < values.size(); ++p) {
        const QByteArray type = s.signal.parameterTypeName(p);
        if (!type.endsWith('&') || type.startsWith("const ")) continue;
        const QMetaType mt = parameterType(s.signal, p);
        if (!mt.isValid()) continue;
        const QVariant q = fromVariant(values[p], mt);
        // A conversion that gave another type leaves the sender's argument as it was.
        if (q.metaType() != mt) continue;
        // The old value is destroyed in place and the new one copy-constructed into the sender's
        // storage.
        mt.destruct(args[p + 1]);
        mt.construct(args[p + 1], q.constData());
    }
    return -1;
}

} // namespace kestro::pascal::binding
