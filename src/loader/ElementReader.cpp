#include "loader/ElementReader.h"

#include <QHash>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QObject>
#include <QSet>

#include <cstdio>
#include <cstring>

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

// What a write needs of one property of one class, worked out once: a form
// file sets the same few dozen names on thousands of controls, and each
// plain lookup compares the name with every property of the class and its
// bases, and asks the property for its type, kind and declaring class.
struct PropertyInfo {
    QByteArray name;
    QMetaProperty property; // invalid when the class has none (every property of ours is readable)
    QMetaType type;
    bool isEnum = false;
    // The declaring class's dispatcher, when a value of the property's own
    // type can go straight to its setter; null: the general write.
    decltype(QMetaObject::Data::static_metacall) metacall = nullptr;
    int relativeIndex = -1;
    // The last enumeration name written and its value (most controls of a
    // file write the same name); `found` false: the enumeration has no such name.
    mutable QByteArray enumName;
    mutable int enumValue = 0;
    mutable bool enumFound = false;
    // The last set written whose every element the property knows, and
    // the property's value for it (a file sets the same few sets).
    mutable const SetType* setType = nullptr;
    mutable uint32_t setBits = 0;
    mutable int setValue = 0;
};

PropertyInfo* resolve(const QMetaObject* mo, const char* prop)
{
    auto* info = new PropertyInfo;
    info->name = QByteArray(prop);
    const int index = mo->indexOfProperty(prop);
    if (index < 0)
        return info;
    const QMetaProperty mp = mo->property(index);
    info->property = mp;
    info->type = mp.metaType();
    info->isEnum = mp.isEnumType();
    const QMetaObject* owner = mp.enclosingMetaObject();
    if (mp.isWritable() && owner->d.static_metacall && info->type != QMetaType::fromType<QVariant>()) {
        info->metacall = owner->d.static_metacall;
        info->relativeIndex = mp.relativePropertyIndex();
    }
    return info;
}

// The names are mostly the same literals, so the text's address finds the
// entry; the text itself decides. Entries live as long as the process (a
// few hundred of them), so a reference stays good while it is used.
const PropertyInfo& propertyOf(const QMetaObject* mo, const char* prop)
{
    static QHash<std::pair<const QMetaObject*, const char*>, PropertyInfo*> known;
    // The last answers by the two addresses alone, before the hash; the text
    // is still compared, as a reused address may hold another name.
    struct Recent {
        const QMetaObject* mo = nullptr;
        const char* prop = nullptr;
        const PropertyInfo* info = nullptr;
    };
    // A few hundred pairs in use: the slot is taken by a multiplying hash,
    // as the addresses of neighbouring literals and classes share their low bits.
    static Recent recent[2048];
    const quint64 h = (quint64(quintptr(mo)) * 0x9E3779B97F4A7C15ull) ^ (quint64(quintptr(prop)) * 0xC2B2AE3D27D4EB4Full);
    Recent& r = recent[h >> 53];
    if (r.mo == mo && r.prop == prop && std::strcmp(r.info->name.constData(), prop) == 0)
        return *r.info;
    PropertyInfo*& k = known[{mo, prop}];
    if (!k || qstrcmp(k->name.constData(), prop) != 0)
        k = resolve(mo, prop); // a replaced entry may still be referred to: it is left, not freed
    r = {mo, prop, k};
    return *k;
}

// A value already in the property's type goes straight to the setter of
// the class that declares the property: the general write hands it down
// through the dispatcher of every class between the object's own and that
// one, a few hundred times per form. An enumeration or set given as its int
// is handed over as the property's own type (converting it looks the pair
// of types up in the registry on every write). Other values, and any class
// without its own dispatcher, take the general write with its conversions.
void writeProperty(const ElementReader& r, const PropertyInfo& p, const QVariant& value, const char* attr,
                   const char* prop)
{
    const void* data = nullptr;
    QVariant converted;
    if (value.metaType() == p.type) {
        data = value.constData();
    } else if (p.isEnum) {
        if (value.metaType() == QMetaType::fromType<int>() && p.type.sizeOf() == qsizetype(sizeof(int)))
            data = value.constData();
        else
            converted = value;
    } else {
        converted = value;
        if (!converted.convert(p.type))
            throw LoadFailure(r.path(), QString::fromLatin1(attr ? attr : prop),
                              QStringLiteral("the value cannot be given to the property %1").arg(QLatin1StringView(prop)));
        if (converted.metaType() == p.type)
            data = converted.constData();
    }
    bool ok = false;
    try {
        if (data && p.metacall) {
            int status = -1; // left as it is unless the class answers otherwise
            int flags = 0;
            void* argv[] = {const_cast<void*>(data), const_cast<QVariant*>(&value), &status, &flags};
            p.metacall(r.target(), QMetaObject::WriteProperty, p.relativeIndex, argv);
            ok = status != 0;
        } else {
            ok = p.property.write(r.target(), data ? QVariant(p.type, data) : converted);
        }
    } catch (const std::exception& e) {
        throw LoadFailure(r.path(), QString::fromLatin1(attr ? attr : prop), QString::fromUtf8(e.what()));
    }
    if (!ok)
        throw LoadFailure(r.path(), QString::fromLatin1(attr ? attr : prop),
                          QStringLiteral("the property %1 cannot be set").arg(QLatin1StringView(prop)));
}

} // namespace

ElementReader::ElementReader(pugi::xml_node node, QString path, QObject* target)
    : node_(node), path_(std::move(path)), target_(target)
{
}

void ElementReader::index() const
{
    indexed_ = 0;
    for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute()) {
        if (indexed_ == indexSize) {
            moreThanIndexed_ = true;
            break;
        }
        names_[indexed_] = a.name();
        values_[indexed_] = a.value();
        keys_[indexed_] = keyOf(names_[indexed_]);
        keyBits_ |= keyBit(keys_[indexed_]);
        ++indexed_;
    }
}

const char* ElementReader::valueOf(const char* attr, quint32 key) const
{
    // in the element's order: the first of a name counts
    for (int i = 0; i < indexed_; ++i)
        if (keys_[i] == key && std::strcmp(names_[i], attr) == 0)
            return values_[i];
    if (!moreThanIndexed_)
        return nullptr;
    const pugi::xml_attribute a = node_.attribute(attr);
    return a ? a.value() : nullptr;
}

bool ElementReader::has(const char* attr) const
{
    return value(attr) != nullptr;
}

QString ElementReader::text(const char* attr) const
{
    // the same empty (not null) text as an empty attribute gives
    static const QString missing = QString::fromUtf8("");
    const char* v = value(attr);
    return v ? QString::fromUtf8(v) : missing;
}

int ElementReader::integer(const char* attr, int def) const
{
    const char* v = value(attr);
    return v ? parseInteger(QByteArrayView(v)).value_or(def) : def;
}

bool ElementReader::hasProperty(const char* prop) const
{
    return propertyOf(target_->metaObject(), prop).property.isValid();
}

QVariant ElementReader::read(const char* prop) const
{
    const QMetaProperty& mp = propertyOf(target_->metaObject(), prop).property;
    return mp.isValid() ? mp.read(target_) : target_->property(prop);
}

QByteArray ElementReader::enumKey(const char* prop) const
{
    const QMetaProperty& mp = propertyOf(target_->metaObject(), prop).property;
    if (!mp.isValid())
        return {};
    const QVariant v = mp.read(target_);
    if (!mp.isEnumType())
        return QByteArray::number(v.toInt());
    return QByteArray(mp.enumerator().valueToKey(v.toInt()));
}

void ElementReader::write(const char* prop, const QVariant& value, const char* attr) const
{
    const PropertyInfo& p = propertyOf(target_->metaObject(), prop);
    if (!p.property.isValid()) {
        warnMissing(target_, prop);
        return;
    }
    writeProperty(*this, p, value, attr, prop);
}

void ElementReader::writeEnum(const char* prop, const EnumConverter& conv, int value, const char* attr) const
{
    const QMetaObject* mo = target_->metaObject();
    const PropertyInfo& p = propertyOf(mo, prop);
    if (!p.property.isValid()) {
        warnMissing(target_, prop);
        return;
    }
    if (!p.isEnum) {
        write(prop, value, attr);
        return;
    }
    const char* name = conv.nameOf(value);
    if (p.enumName.isNull() || qstrcmp(p.enumName.constData(), name) != 0) {
        bool found = false;
        p.enumValue = p.property.enumerator().keyToValue(name, &found);
        p.enumFound = found;
        p.enumName = QByteArray(name);
    }
    if (!p.enumFound) {
        warn(QStringLiteral("forms loader: %1.%2 has no value %3")
                 .arg(QString::fromLatin1(mo->className()), QString::fromLatin1(prop), QString::fromLatin1(name)));
        return;
    }
    writeProperty(*this, p, p.enumValue, attr, prop);
}

void ElementReader::writeSet(const char* prop, const SetType& type, uint32_t bits, const char* attr) const
{
    const QMetaObject* mo = target_->metaObject();
    const PropertyInfo& p = propertyOf(mo, prop);
    if (!p.property.isValid()) {
        warnMissing(target_, prop);
        return;
    }
    if (!p.isEnum) {
        write(prop, int(bits), attr);
        return;
    }
    if (p.setType != &type || p.setBits != bits) {
        const QMetaEnum me = p.property.enumerator();
        int v = 0;
        bool complete = true;
        for (const QByteArray& name : SetElementNames(type, bits)) {
            bool ok = false;
            const int element = me.keyToValue(name.constData(), &ok);
            if (ok) {
                v |= element;
            } else {
                complete = false;
                warn(QStringLiteral("forms loader: %1.%2 has no element %3")
                         .arg(QString::fromLatin1(mo->className()), QString::fromLatin1(prop), QString::fromLatin1(name)));
            }
        }
        if (!complete) {
            writeProperty(*this, p, v, attr, prop);
            return;
        }
        p.setType = &type;
        p.setBits = bits;
        p.setValue = v;
    }
    writeProperty(*this, p, p.setValue, attr, prop);
}

void ElementReader::setText(const char* attr, const char* prop) const
{
    write(prop ? prop : attr, text(attr), attr);
}

void ElementReader::setBool(const char* attr, bool def, const char* prop) const
{
    // a missing attribute is the empty text, which is no boolean
    const char* v = value(attr);
    write(prop ? prop : attr, v ? booleanOr(QString::fromUtf8(v), def) : def, attr);
}

void ElementReader::setExactTrue(const char* attr, const char* prop) const
{
    write(prop ? prop : attr, exactTrue(text(attr)), attr);
}

void ElementReader::setInt(const char* attr, int def, const char* prop) const
{
    write(prop ? prop : attr, integer(attr, def), attr);
}

void ElementReader::setEnum(const char* attr, const EnumConverter& conv, const char* prop) const
{
    writeEnum(prop ? prop : attr, conv, conv.convertUtf8(value(attr)), attr);
}

void ElementReader::setByName(const char* attr, const EnumConverter& conv, const char* prop) const
{
    const int v = conv.convertUtf8(value(attr));
    if (v >= 0)
        writeEnum(prop ? prop : attr, conv, v, attr);
}

void ElementReader::setTexts(std::initializer_list<const char*> attrs) const
{
    for (const char* a : attrs)
        setText(a);
}

} // namespace kestro::loader
