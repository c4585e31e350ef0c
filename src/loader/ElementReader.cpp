#include "loader/ElementReader.h"

#include <QHash>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QObject>
#include <QSet>

#include <cstdio>

namespace kestro::loader {

void warn(const QString& text)
{
    std::fprintf(stderr, "kestro: %s\n", qPrintable(text));
}

namespace {

// A class without a property the file sets is a gap between layers, not a
// fault of the project file: said once per class and property.
void warnMissing(const QObject* o, const char* prop)
{
    static QSet<QByteArray> said;
    const QByteArray key = QByteArray(o->metaObject()->className()) + "." + prop;
    if (said.contains(key))
        return;
    said.insert(key);
    warn(QStringLiteral("forms loader: class %1 has no property %2")
             .arg(QString::fromLatin1(o->metaObject()->className()), QString::fromLatin1(prop)));
}

// Properties by class and name: a form file sets the same few dozen names
// on thousands of controls, and each plain lookup compares the name with
// every property of the class and its bases (and, for an enumeration type,
// looks the enumeration up by name). The names are mostly the same
// literals, so the text's address finds the entry; the text itself decides.
// A class without the property gives an invalid one (every property of
// ours is readable, which is what validity asks).
QMetaProperty propertyOf(const QMetaObject* mo, const char* prop)
{
    struct Known {
        QByteArray name;
        QMetaProperty property;
    };
    static QHash<std::pair<const QMetaObject*, const char*>, Known> known;
    // The last answers by the two addresses alone, before the hash; the text
    // is still compared, as a reused address may hold another name.
    struct Recent {
        const QMetaObject* mo = nullptr;
        const char* prop = nullptr;
        Known known;
    };
    static Recent recent[512];
    const quintptr a = quintptr(mo) >> 4, b = quintptr(prop);
    Recent& r = recent[(a ^ (a >> 9) ^ b ^ (b >> 9)) & 511];
    if (r.mo == mo && r.prop == prop && qstrcmp(r.known.name.constData(), prop) == 0)
        return r.known.property;
    Known& k = known[{mo, prop}];
    if (k.name.isNull() || qstrcmp(k.name.constData(), prop) != 0) {
        const int index = mo->indexOfProperty(prop);
        k = {QByteArray(prop), index >= 0 ? mo->property(index) : QMetaProperty()};
    }
    r = {mo, prop, k};
    return k.property;
}

// A value already in the property's type goes straight to the setter of
// the class that declares the property: the general write hands it down
// through the dispatcher of every class between the object's own and that
// one, a few hundred times per form. Other values, and any class without
// its own dispatcher, take the general write with its conversions.
bool writeProperty(QObject* target, const QMetaProperty& mp, QVariant& v)
{
    const QMetaObject* owner = mp.enclosingMetaObject();
    if (!mp.isWritable() || !owner->d.static_metacall || v.metaType() != mp.metaType()
        || mp.metaType() == QMetaType::fromType<QVariant>())
        return mp.write(target, v);
    int status = -1; // left as it is unless the class answers otherwise
    int flags = 0;
    void* argv[] = {v.data(), &v, &status, &flags};
    owner->d.static_metacall(target, QMetaObject::WriteProperty, mp.relativePropertyIndex(), argv);
    return status != 0;
}

} // namespace

ElementReader::ElementReader(pugi::xml_node node, QString path, QObject* target)
    : node_(node), path_(std::move(path)), target_(target)
{
}

namespace {

// Two bits of 64 per name.
quint64 nameBits(const char* name)
{
    quint32 h = 2166136261u;
    for (; *name; ++name)
        h = (h ^ quint8(*name)) * 16777619u;
    return (quint64(1) << (h & 63)) | (quint64(1) << ((h >> 6) & 63));
}

} // namespace

pugi::xml_attribute ElementReader::attribute(const char* attr) const
{
    if (!namesRead_) {
        for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute())
            names_ |= nameBits(a.name());
        namesRead_ = true;
    }
    const quint64 bits = nameBits(attr);
    if ((names_ & bits) != bits)
        return {};
    return node_.attribute(attr);
}

bool ElementReader::has(const char* attr) const
{
    return bool(attribute(attr));
}

QString ElementReader::text(const char* attr) const
{
    // the same empty (not null) text as an empty attribute gives
    static const QString missing = QString::fromUtf8("");
    const pugi::xml_attribute a = attribute(attr);
    return a ? QString::fromUtf8(a.value()) : missing;
}

bool ElementReader::hasProperty(const char* prop) const
{
    return propertyOf(target_->metaObject(), prop).isValid();
}

QVariant ElementReader::read(const char* prop) const
{
    const QMetaProperty mp = propertyOf(target_->metaObject(), prop);
    return mp.isValid() ? mp.read(target_) : target_->property(prop);
}

QByteArray ElementReader::enumKey(const char* prop) const
{
    const QMetaProperty mp = propertyOf(target_->metaObject(), prop);
    if (!mp.isValid())
        return {};
    const QVariant v = mp.read(target_);
    if (!mp.isEnumType())
        return QByteArray::number(v.toInt());
    return QByteArray(mp.enumerator().valueToKey(v.toInt()));
}

void ElementReader::write(const char* prop, const QVariant& value, const char* attr) const
{
    const QMetaObject* mo = target_->metaObject();
    const QMetaProperty mp = propertyOf(mo, prop);
    if (!mp.isValid()) {
        warnMissing(target_, prop);
        return;
    }
    QVariant v = value;
    if (mp.isEnumType()) {
        // An enumeration or set given as its int is handed over in the
        // property's own type: converting it looks the pair of types up in
        // the registry on every write.
        const QMetaType type = mp.metaType();
        if (v.metaType() == QMetaType::fromType<int>() && type.sizeOf() == qsizetype(sizeof(int)))
            v = QVariant(type, v.constData());
    } else if (v.metaType() != mp.metaType() && !v.convert(mp.metaType())) {
        throw LoadFailure(path_, QString::fromLatin1(attr ? attr : prop),
                          QStringLiteral("the value cannot be given to the property %1").arg(QLatin1StringView(prop)));
    }
    bool ok = false;
    try {
        ok = writeProperty(target_, mp, v);
    } catch (const std::exception& e) {
        throw LoadFailure(path_, QString::fromLatin1(attr ? attr : prop), QString::fromUtf8(e.what()));
    }
    if (!ok)
        throw LoadFailure(path_, QString::fromLatin1(attr ? attr : prop),
                          QStringLiteral("the property %1 cannot be set").arg(QLatin1StringView(prop)));
}

void ElementReader::writeEnum(const char* prop, const EnumConverter& conv, int value, const char* attr) const
{
    const QMetaObject* mo = target_->metaObject();
    const QMetaProperty mp = propertyOf(mo, prop);
    if (!mp.isValid()) {
        warnMissing(target_, prop);
        return;
    }
    if (!mp.isEnumType()) {
        write(prop, value, attr);
        return;
    }
    const QByteArray name = conv.nameOf(value);
    bool ok = false;
    const int v = mp.enumerator().keyToValue(name.constData(), &ok);
    if (!ok) {
        warn(QStringLiteral("forms loader: %1.%2 has no value %3")
                 .arg(QString::fromLatin1(mo->className()), QString::fromLatin1(prop), QString::fromLatin1(name)));
        return;
    }
    write(prop, v, attr);
}

void ElementReader::writeSet(const char* prop, const SetType& type, uint32_t bits, const char* attr) const
{
    const QMetaObject* mo = target_->metaObject();
    const QMetaProperty mp = propertyOf(mo, prop);
    if (!mp.isValid()) {
        warnMissing(target_, prop);
        return;
    }
    if (!mp.isEnumType()) {
        write(prop, int(bits), attr);
        return;
    }
    const QMetaEnum me = mp.enumerator();
    int v = 0;
    for (const QByteArray& name : SetElementNames(type, bits)) {
        bool ok = false;
        const int element = me.keyToValue(name.constData(), &ok);
        if (ok)
            v |= element;
        else
            warn(QStringLiteral("forms loader: %1.%2 has no element %3")
                     .arg(QString::fromLatin1(mo->className()), QString::fromLatin1(prop), QString::fromLatin1(name)));
    }
    write(prop, v, attr);
}

void ElementReader::setText(const char* attr, const char* prop) const
{
    write(prop ? prop : attr, text(attr), attr);
}

void ElementReader::setBool(const char* attr, bool def, const char* prop) const
{
    write(prop ? prop : attr, booleanOr(text(attr), def), attr);
}

void ElementReader::setExactTrue(const char* attr, const char* prop) const
{
    write(prop ? prop : attr, exactTrue(text(attr)), attr);
}

void ElementReader::setInt(const char* attr, int def, const char* prop) const
{
    write(prop ? prop : attr, integerOr(text(attr), def), attr);
}

void ElementReader::setEnum(const char* attr, const EnumConverter& conv, const char* prop) const
{
    writeEnum(prop ? prop : attr, conv, conv.convert(text(attr)), attr);
}

void ElementReader::setByName(const char* attr, const EnumConverter& conv, const char* prop) const
{
    const int v = conv.convert(text(attr));
    if (v >= 0)
        writeEnum(prop ? prop : attr, conv, v, attr);
}

void ElementReader::setTexts(std::initializer_list<const char*> attrs) const
{
    for (const char* a : attrs)
        setText(a);
}

} // namespace kestro::loader
