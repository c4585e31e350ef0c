#pragma once
// Reads the attributes of one forms.xml element and writes them into the
// published properties of one object, by property name through QMetaObject.
// Every failure names the file, the element path and the attribute.

#include "loader/AttrText.h"
#include "loader/Converters.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <pugixml.hpp>

#include <stdexcept>

class QObject;

namespace kestro::loader {

// The error that ends a load; LoadFormsXml turns it into a LoadError.
struct LoadFailure : std::runtime_error {
    LoadFailure(QString path, QString attribute, QString message)
        : std::runtime_error(message.toStdString()), path(std::move(path)),
          attribute(std::move(attribute)), message(std::move(message))
    {
    }
    QString path, attribute, message;
};

// One warning line on standard error (values the loader keeps as written
// but that likely do not do what the author meant).
void warn(const QString& text);

class ElementReader {
public:
    ElementReader(pugi::xml_node node, QString path, QObject* target);

    pugi::xml_node node() const { return node_; }
    const QString& path() const { return path_; }
    QObject* target() const { return target_; }
    void setTarget(QObject* target) { target_ = target; }

    bool has(const char* attr) const;
    // The attribute as text; a missing attribute is the empty text.
    QString text(const char* attr) const;
    // The attribute as an integer, `def` when it is missing or no number
    // (as integerOr of its text, without making the text).
    int integer(const char* attr, int def) const;

    // Writes `value` into property `prop`; `attr` names the attribute in errors.
    void write(const char* prop, const QVariant& value, const char* attr = nullptr) const;
    // Writes an enumeration value by its name (or its number into an int property).
    void writeEnum(const char* prop, const EnumConverter& conv, int value, const char* attr = nullptr) const;
    void writeSet(const char* prop, const SetType& type, uint32_t bits, const char* attr = nullptr) const;
    // Reads a property (invalid when the class has none).
    QVariant read(const char* prop) const;
    bool hasProperty(const char* prop) const;
    // The value name an enumeration property holds now (its number as text
    // for a plain integer property; empty when there is no such property).
    QByteArray enumKey(const char* prop) const;

    // attr -> prop (prop defaults to attr)
    void setText(const char* attr, const char* prop = nullptr) const;
    void setBool(const char* attr, bool def, const char* prop = nullptr) const;
    void setExactTrue(const char* attr, const char* prop = nullptr) const;
    void setInt(const char* attr, int def, const char* prop = nullptr) const;
    // Converter with a default: always sets.
    void setEnum(const char* attr, const EnumConverter& conv, const char* prop = nullptr) const;
    // "By name": sets only when the text is one of the names.
    void setByName(const char* attr, const EnumConverter& conv, const char* prop = nullptr) const;
    void setTexts(std::initializer_list<const char*> attrs) const;

private:
    // A reader asks for some sixty names per element, most of them absent:
    // the element's first attributes are listed once with a few letters of
    // each name (and a filter of those), so most names are told apart
    // without comparing them whole. The absent ones are told here, inline.

    // The attribute's value; null when the element has no such attribute.
    const char* value(const char* attr) const
    {
        if (indexed_ < 0)
            index();
        const quint32 key = keyOf(attr);
        if (!(keyBits_ & keyBit(key)) && !moreThanIndexed_)
            return nullptr;
        return valueOf(attr, key);
    }
    const char* valueOf(const char* attr, quint32 key) const;
    void index() const;

    // The first, third and fifth letters of a name (none past its end):
    // most names asked for differ from each present one in one of them.
    static quint32 keyOf(const char* name)
    {
        quint32 key = uchar(name[0]);
        if (name[0] && name[1]) {
            key |= quint32(uchar(name[2])) << 8;
            if (name[2] && name[3])
                key |= quint32(uchar(name[4])) << 16;
        }
        return key;
    }
    // One bit of 64 per key: most names asked for are absent, and their
    // bit is not set.
    static quint64 keyBit(quint32 key) { return quint64(1) << ((key * 0x9E3779B1u) >> 26); }

    static constexpr int indexSize = 16;
    pugi::xml_node node_;
    QString path_;
    QObject* target_;
    mutable int indexed_ = -1; // -1: not yet listed
    mutable bool moreThanIndexed_ = false;
    mutable quint64 keyBits_ = 0;
    mutable quint32 keys_[indexSize] = {};
    mutable const char* names_[indexSize] = {};
    mutable const char* values_[indexSize] = {};
};

} // namespace kestro::loader
