#pragma once
// One value type shared by the database layer, the controls and the script
// engine: what a field, a control value or a script argument can hold.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>

namespace kestro {

class Variant;
using VariantArray = QVector<Variant>;

class Variant {
public:
    enum class Type : std::uint8_t {
        Empty,    // Unassigned
        Null,
        Int32,
        Int64,
        Double,
        Currency, // fixed point, 4 decimals, stored as value * 10000
        Bool,
        String,
        DateTime, // days since 1899-12-30, fraction = time of day
        Bytes,
        Array,
        Object    // a handle of the handle table, 0 = nil
    };

    Variant() noexcept : t_(Type::Empty) { n_.i64 = 0; }
    Variant(int v) noexcept : t_(Type::Int32) { n_.i64 = v; }
    Variant(std::int64_t v) noexcept : t_(Type::Int64) { n_.i64 = v; }
    Variant(long long v) noexcept : t_(Type::Int64) { n_.i64 = static_cast<std::int64_t>(v); }
    Variant(double v) noexcept : t_(Type::Double) { n_.d = v; }
    Variant(bool v) noexcept : t_(Type::Bool) { n_.i64 = v ? 1 : 0; }
    Variant(const QString& v) : t_(Type::String), s_(v) { n_.i64 = 0; }
    Variant(QString&& v) noexcept : t_(Type::String), s_(std::move(v)) { n_.i64 = 0; }
    Variant(const char16_t* v) : Variant(QString::fromUtf16(v)) {}
    Variant(const QByteArray& v) : t_(Type::Bytes), b_(v) { n_.i64 = 0; }
    Variant(const VariantArray& v);
    Variant(const char*) = delete; // say QStringLiteral or QString::fromUtf8

    static Variant null() { Variant v; v.t_ = Type::Null; return v; }
    static Variant dateTime(double days) { Variant v(days); v.t_ = Type::DateTime; return v; }
    static Variant currencyFromScaled(std::int64_t scaled) { Variant v; v.t_ = Type::Currency; v.n_.i64 = scaled; return v; }
    static Variant currency(double value);
    static Variant object(std::uint32_t handle) { Variant v; v.t_ = Type::Object; v.n_.i64 = handle; return v; }
    // An array indexed from `low`; one of several dimensions holds as its
    // elements the arrays of the next dimension. `elements`: the type of
    // the zero a new element of the last dimension holds (Empty: none).
    static Variant array(const VariantArray& items, std::int32_t low, int dims = 1, Type elements = Type::Empty);

    Type type() const noexcept { return t_; }
    bool isEmpty() const noexcept { return t_ == Type::Empty; }
    bool isNull() const noexcept { return t_ == Type::Null; }
    bool isNullOrEmpty() const noexcept { return t_ == Type::Null || t_ == Type::Empty; }
    bool isNumeric() const noexcept;   // Int32, Int64, Double, Currency, Bool, DateTime
    bool isInteger() const noexcept { return t_ == Type::Int32 || t_ == Type::Int64 || t_ == Type::Bool; }
    bool isString() const noexcept { return t_ == Type::String; }

    // Raw access without conversion; only valid for the matching type.
    std::int64_t rawInt() const noexcept { return n_.i64; }
    double rawDouble() const noexcept { return n_.d; }
    const QString& rawString() const noexcept { return s_; }
    const QByteArray& rawBytes() const noexcept { return b_; }
    std::uint32_t rawHandle() const noexcept { return static_cast<std::uint32_t>(n_.i64); }

    // Conversions with the runtime's rules: Null and Empty give 0 / "" / false;
    // a float becomes an integer by rounding half to even; a text that is not
    // a number throws ConversionError.
    std::int32_t toInt() const;
    std::int64_t toInt64() const;
    double toDouble() const;
    std::int64_t toCurrencyScaled() const;
    bool toBool() const;
    QString toString() const;          // display text, with the process-wide FormatSettings
    QByteArray toBytes() const;
    const VariantArray& toArray() const; // empty array when not an array
    VariantArray& array();               // detaches; makes an array of a non-array
    std::int32_t arrayLow() const noexcept { return t_ == Type::Array ? low_ : 0; }
    int arrayDims() const noexcept { return t_ == Type::Array ? dims_ : 0; }
    Type arrayElements() const noexcept { return t_ == Type::Array ? elements_ : Type::Empty; }
    std::uint32_t toHandle() const;      // Object handle or integer holding one

    // Pascal-style comparison and equality; Null equals only Null.
    bool operator==(const Variant& o) const;
    bool operator!=(const Variant& o) const { return !(*this == o); }

    static const char* typeName(Type t);

private:
    Type t_;
    std::uint8_t dims_ = 1;   // of an array
    Type elements_ = Type::Empty;   // of an array: the type of a new element's zero
    std::int32_t low_ = 0;
    union { std::int64_t i64; double d; } n_;
    QString s_;
    QByteArray b_;
    std::shared_ptr<VariantArray> a_;
};

// Raised by the conversions above: "'abc' is not a valid integer value".
class ConversionError : public std::exception {
public:
    explicit ConversionError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }
private:
    QString message_;
    QByteArray utf8_;
};

// Rounds half to even, as the runtime's Round and float-to-integer
// conversions do (2.5 -> 2, 3.5 -> 4).
std::int64_t roundHalfEven(double v);

} // namespace kestro
