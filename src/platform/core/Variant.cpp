/*
 * Implements Variant's conversions, equality and type names, and half-to-even rounding. Each
 * conversion switches on the stored type: numeric kinds read the union directly, and Currency
 * divides its scaled integer by 10000. Strings are parsed as an integer (decimal, or hex after "$"
 * or "0x") and as a float, in an order that depends on the target. Failed conversions throw
 * ConversionError naming the text or the type. Arrays share storage through a shared pointer,
 * which is copied only when array() asks for a writable reference while another Variant holds the
 * same storage.
 */
#include "platform/core/Variant.h"
#include "platform/core/Format.h"

#include <algorithm>
#include <cmath>

namespace kestro {

namespace {

// A single static empty array lets toArray return a reference for a non-array without allocating
// or handing back a temporary.
const VariantArray& emptyArray()
{
    static const VariantArray a;
    return a;
}

[[noreturn]] void notA(const QString& text, const char* what)
{
    throw ConversionError(QStringLiteral("'%1' is not a valid %2").arg(text, QString::fromLatin1(what)));
}

// Surrounding whitespace is ignored; "$FF" and "0xff" both give 255, read as unsigned hex and then
// cast to int64. Empty text returns false and leaves out untouched.
bool parseInteger(const QString& text, std::int64_t& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    if (t.startsWith(u'$')) {
        out = static_cast<std::int64_t>(t.mid(1).toULongLong(&ok, 16));
        return ok;
    }
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        out = static_cast<std::int64_t>(t.mid(2).toULongLong(&ok, 16));
        return ok;
    }
    out = t.toLongLong(&ok, 10);
    return ok;
}

} // namespace

std::int64_t roundHalfEven(double v)
{
    if (std::isnan(v))
        throw ConversionError(QStringLiteral("Invalid floating point operation"));
    const double r = std::nearbyint(v); // default rounding mode: to nearest, ties to even
    // The bound is 2^63: a rounded value equal to it does not fit int64, while -2^63 does, hence
    // >= above and < below. Example: 1e19 throws "Integer overflow".
    if (r >= 9.2233720368547758e18 || r < -9.2233720368547758e18)
        throw ConversionError(QStringLiteral("Integer overflow"));
    return static_cast<std::int64_t>(r);
}

Variant::Variant(const VariantArray& v)
    : t_(Type::Array), a_(std::make_shared<VariantArray>(v))
{
    n_.i64 = 0;
}

Variant Variant::array(const VariantArray& items, std::int32_t low, int dims)
{
    Variant v(items);
    v.low_ = low;
    // Clamped to 1..64 so the count fits the one-byte dims_ field; 0 becomes 1.
    v.dims_ = std::uint8_t(std::clamp(dims, 1, 64));
    return v;
}

Variant Variant::currency(double value)
{
    // Example: 1.23456 * 10000 = 12345.6, which rounds to 12346, stored as 1.2346.
    return currencyFromScaled(roundHalfEven(value * 10000.0));
}

bool Variant::isNumeric() const noexcept
{
    switch (t_) {
    case Type::Int32: case Type::Int64: case Type::Double: case Type::Currency:
    case Type::Bool: case Type::DateTime:
        return true;
    default:
        return false;
    }
}

std::int64_t Variant::toInt64() const
{
    switch (t_) {
    case Type::Empty: case Type::Null:
        return 0;
    case Type::Int32: case Type::Int64: case Type::Bool: case Type::Object:
        return n_.i64;
    case Type::Double: case Type::DateTime:
        return roundHalfEven(n_.d);
    case Type::Currency:
        // Example: scaled 25000 (2.5) rounds to 2 and 35000 rounds to 4.
        return roundHalfEven(static_cast<double>(n_.i64) / 10000.0);
    // The integer parse comes first, so a long integer text keeps every digit a double would lose;
    // "2.5" fails it and rounds through the float path to 2. notA throws, so control never falls
    // into the Bytes case.
    case Type::String: {
        std::int64_t i = 0;
        if (parseInteger(s_, i))
            return i;
        double d = 0;
        if (TryStrToFloat(s_, d))
            return roundHalfEven(d);
        notA(s_, "integer value");
    }
    case Type::Bytes:
    case Type::Array:
        break;
    }
    throw ConversionError(QStringLiteral("Could not convert variant of type (%1) into type (Integer)")
                              .arg(QString::fromLatin1(typeName(t_))));
}

std::int32_t Variant::toInt() const
{
    // 32-bit integers wrap, as the script language's Integer does.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(toInt64()));
}

double Variant::toDouble() const
{
    switch (t_) {
    case Type::Empty: case Type::Null:
        return 0.0;
    case Type::Int32: case Type::Int64: case Type::Bool: case Type::Object:
        return static_cast<double>(n_.i64);
    case Type::Double: case Type::DateTime:
        return n_.d;
    case Type::Currency:
        return static_cast<double>(n_.i64) / 10000.0;
    case Type::String: {
        double d = 0;
        // The float parse comes first here; hex texts such as "$1F" only succeed through the
        // integer fallback.
        if (TryStrToFloat(s_, d))
            return d;
        std::int64_t i = 0;
        if (parseInteger(s_, i))
            return static_cast<double>(i);
        notA(s_, "floating point value");
    }
    case Type::Bytes:
    case Type::Array:
        break;
    }
    throw ConversionError(QStringLiteral("Could not convert variant of type (%1) into type (Double)")
                              .arg(QString::fromLatin1(typeName(t_))));
}

std::int64_t Variant::toCurrencyScaled() const
{
    if (t_ == Type::Currency)
        return n_.i64;
    // Integers are scaled exactly without passing through a double; other kinds round, so 1.5
    // gives 15000.
    if (isInteger())
        return n_.i64 * 10000;
    return roundHalfEven(toDouble() * 10000.0);
}

bool Variant::toBool() const
{
    switch (t_) {
    case Type::Empty: case Type::Null:
        return false;
    case Type::Double: case Type::DateTime:
        return n_.d != 0.0;
    case Type::String: {
        const QString t = s_.trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        return toDouble() != 0.0;
    }
    default:
        // Covers the integers, Bool, Object (nil handle 0 is false) and Currency, whose scaled
        // value is non-zero exactly when the amount is.
        return n_.i64 != 0;
    }
}

QString Variant::toString() const
{
    switch (t_) {
    case Type::Empty: case Type::Null:
        return QString();
    case Type::Int32: case Type::Int64: case Type::Object:
        return QString::number(n_.i64);
    case Type::Bool:
        return n_.i64 ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Double:
        return FloatToStr(n_.d);
    case Type::DateTime:
        return DateTimeToStr(n_.d);
    case Type::Currency:
        return CurrToStr(n_.i64);
    case Type::String:
        return s_;
    case Type::Bytes:
        return QString::fromUtf8(b_);
    case Type::Array:
        break;
    }
    throw ConversionError(QStringLiteral("Could not convert variant of type (Array) into type (String)"));
}

QByteArray Variant::toBytes() const
{
    switch (t_) {
    case Type::Bytes:
        return b_;
    case Type::Empty: case Type::Null:
        return QByteArray();
    default:
        return toString().toUtf8();
    }
}

const VariantArray& Variant::toArray() const
{
    return (t_ == Type::Array && a_) ? *a_ : emptyArray();
}

VariantArray& Variant::array()
{
    // A non-array, Empty included, is replaced by a fresh empty array with low bound 0 and one
    // dimension, and its old value is lost.
    if (t_ != Type::Array || !a_) {
        *this = Variant(VariantArray{});
    } else if (a_.use_count() > 1) {
        // Copying shared storage before handing out a writable reference keeps writes from showing
        // in other Variants copied from this one.
        a_ = std::make_shared<VariantArray>(*a_);
    }
    return *a_;
}

std::uint32_t Variant::toHandle() const
{
    if (t_ == Type::Object)
        return rawHandle();
    return static_cast<std::uint32_t>(toInt64());
}

bool Variant::operator==(const Variant& o) const
{
    // Checked first, so Null never equals Empty or 0.
    if (t_ == Type::Null || o.t_ == Type::Null)
        return t_ == o.t_;
    if (t_ == Type::Empty && o.t_ == Type::Empty)
        return true;
    if (t_ == Type::String && o.t_ == Type::String)
        return s_ == o.s_;
    if (t_ == Type::Bytes && o.t_ == Type::Bytes)
        return b_ == o.b_;
    // An array equals only an array with equal elements; the low bound and dimension count are not
    // compared.
    if (t_ == Type::Array || o.t_ == Type::Array)
        return t_ == o.t_ && toArray() == o.toArray();
    // Integers compare exactly before any double conversion could lose precision.
    if (isInteger() && o.isInteger())
        return n_.i64 == o.n_.i64;
    if (t_ == Type::Object || o.t_ == Type::Object)
        return toHandle() == o.toHandle();
    try {
        if (t_ == Type::String || o.t_ == Type::String) {
            // Here "" equals Empty, while "0" against Empty goes to the numeric comparison below.
            if (t_ == Type::Empty || o.t_ == Type::Empty)
                return toString() == o.toString();
        }
        return toDouble() == o.toDouble();
    } catch (const ConversionError&) {
        return toString() == o.toString();
    }
}

const char* Variant::typeName(Type t)
{
    switch (t) {
    case Type::Empty: return "Empty";
    case Type::Null: return "Null";
    case Type::Int32: return "Integer";
    case Type::Int64: return "Int64";
    case Type::Double: return "Double";
    case Type::Currency: return "Currency";
    case Type::Bool: return "Boolean";
    case Type::String: return "UnicodeString";
    case Type::DateTime: return "Date";
    case Type::Bytes: return "Bytes";
    case Type::Array: return "Array";
    case Type::Object: return "Object";
    }
    return "Unknown";
}

} // namespace kestro
