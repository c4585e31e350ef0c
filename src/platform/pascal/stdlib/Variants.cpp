// Variant helpers and the varXxx type codes.

#include "LibraryUtil.h"

namespace kestro::pascal::lib {

namespace {

// The type codes scripts compare VarType with.
enum VarCode {
    // varArray is a flag bit combined with an element code rather than a type of its own, so an
    // array of bytes reports 0x2000 | 17 = 8209, and VarArrayCreate clears the bit again before
    // reading the element type.
    varEmpty = 0, varNull = 1, varSmallint = 2, varInteger = 3, varSingle = 4, varDouble = 5,
    varCurrency = 6, varDate = 7, varOleStr = 8, varDispatch = 9, varBoolean = 11, varVariant = 12,
    varShortInt = 16, varByte = 17, varWord = 18, varLongWord = 19, varInt64 = 20,
    varString = 256, varUString = 258, varArray = 0x2000,
};

// Each Variant type maps to one fixed code, so Smallint, Byte, Word, Single, OleStr and String
// codes never come back from here: every Int32 reports varInteger and every string reports
// varUString. The return after the switch covers any type value the cases do not name.
int varType(const Variant& v)
{
    switch (v.type()) {
    case Variant::Type::Empty: return varEmpty;
    case Variant::Type::Null: return varNull;
    case Variant::Type::Int32: return varInteger;
    case Variant::Type::Int64: return varInt64;
    case Variant::Type::Double: return varDouble;
    case Variant::Type::Currency: return varCurrency;
    case Variant::Type::Bool: return varBoolean;
    case Variant::Type::String: return varUString;
    case Variant::Type::DateTime: return varDate;
    case Variant::Type::Bytes: return varArray | varByte;
    case Variant::Type::Array: return varArray | varVariant;
    case Variant::Type::Object: return varDispatch;
    }
    return varEmpty;
}

bool isOrdinal(const Variant& v) { return v.isInteger(); }
// Currency counts as a float but DateTime does not, so VarIsFloat and VarIsNumeric are false for
// dates.
bool isFloat(const Variant& v) { return v.type() == Variant::Type::Double || v.type() == Variant::Type::Currency; }

// Raises EVariantError through fail; being noreturn lets callers skip a return after it.
[[noreturn]] void badArray(const QString& what) { fail(QStringLiteral("EVariantError"), what); }

// Checks that the first argument is an array and hands back a reference into the argument list
// itself, which VarArrayRedim relies on to change the variable in place.
const Variant& arrayArg(const VariantArray& a)
{
    if (arg(a, 0).type() != Variant::Type::Array) badArray(QStringLiteral("Variant is not an array"));
    return a[0];
}

// The array of dimension `dim` (1 the whole): its bounds stand for the dimension's.
Variant dimension(const Variant& a, std::int64_t dim)
{
    // Dimensions count from 1; for a two-dimensional array, 0 or 3 are refused.
    if (dim < 1 || dim > a.arrayDims()) badArray(QStringLiteral("Invalid variant array dimension (%1)").arg(dim));
    Variant level = a;
    // Descends through the first row of each level, which stands for all rows because makeArray
    // gives every row of a level the same bounds. For bounds [1,3, 0,4], dimension 2 steps once
    // into row 1, whose low 0 and 5 items give bounds 0..4.
    for (std::int64_t d = 1; d < dim; ++d) {
        const VariantArray& items = level.toArray();
        // an empty dimension leaves the next without elements: its bounds are those of an empty row
        level = items.isEmpty() ? Variant::array({}, 0) : items[0];
    }
    return level;
}

// The zero a new element of an array of `elements` holds.
Variant zeroOfType(Variant::Type elements)
{
    // Anything not listed, such as Empty or Variant elements, starts as an Empty Variant.
    switch (elements) {
    case Variant::Type::Int32: return Variant(0);
    case Variant::Type::Int64: return Variant(std::int64_t(0));
    case Variant::Type::Double: return Variant(0.0);
    case Variant::Type::Currency: return Variant::currencyFromScaled(0);
    case Variant::Type::DateTime: return Variant::dateTime(0);
    case Variant::Type::Bool: return Variant(false);
    case Variant::Type::String: return Variant(QString());
    default: return Variant();
    }
}

// The type of the elements of an array of `code`.
Variant::Type elementsOf(int code)
{
    // Codes narrower than Integer share Int32, LongWord needs Int64 for its range and Single
    // widens to Double. Any other code, varVariant included, gives Empty elements, that is an
    // array of Variants.
    switch (code) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: return Variant::Type::Int32;
    case varLongWord: case varInt64: return Variant::Type::Int64;
    case varSingle: case varDouble: return Variant::Type::Double;
    case varCurrency: return Variant::Type::Currency;
    case varDate: return Variant::Type::DateTime;
    case varBoolean: return Variant::Type::Bool;
    case varOleStr: case varString: case varUString: return Variant::Type::String;
    default: return Variant::Type::Empty;
    }
}

// Rows of the dimensions from `bounds[at]` on: pairs of low and high bounds.
Variant makeArray(const VariantArray& bounds, int at, Variant::Type elements)
{
    // bounds holds low/high pairs, so `at` always points at a low bound and `at + 1` at its high
    // one.
    const std::int64_t lo = bounds[at].toInt64(), hi = bounds[at + 1].toInt64();
    // Dimensions left from `at` on: with 6 bounds and at = 2 that is 3 - 1 = 2.
    const int dims = int(bounds.size() / 2) - at / 2;
    const bool last = dims == 1;
    // Only the innermost level is filled with zeros; outer levels get placeholders that the loop
    // below replaces with fresh rows. hi = lo - 1 yields no items.
    VariantArray items(qsizetype(hi - lo + 1), last ? zeroOfType(elements) : Variant());
    if (!last)
        for (Variant& row : items) row = makeArray(bounds, at + 2, elements);
    // Every level records its own low bound, the dimensions left below it and the element type;
    // the int32 cast holds because VarArrayCreate checked the bounds first.
    return Variant::array(items, std::int32_t(lo), dims, elements);
}

// Arrays of more than this many elements in all are refused.
constexpr std::int64_t kMaxArrayElements = std::int64_t(1) << 24;

// The highest dimension (the innermost rows) resized to end at `high`.
void redim(Variant& a, std::int64_t high)
{
    // Low bounds and outer dimensions stay as they are; only the innermost rows change length.
    const std::int32_t low = a.arrayLow();
    const int dims = a.arrayDims();
    const Variant::Type elements = a.arrayElements();
    VariantArray items = a.toArray();
    // new elements hold the zero of the array's type: 0 in an array of numbers, Empty in one of Variants
    if (dims == 1) items.resize(qsizetype(std::max<std::int64_t>(high - low + 1, 0)), zeroOfType(elements));
    else
        for (Variant& row : items) redim(row, high);
    // items is a copy, so the array is rebuilt and stored back. With low 1, high 0 gives 0
    // elements and any lower high also clamps to 0.
    a = Variant::array(items, low, dims, elements);
}

// VarAsType: V as the type `code` names; Null and text that is no number
// refuse as the language's conversions do.
Variant asType(const Variant& v, int code)
{
    // varVariant returns V unchanged, varEmpty clears it and varNull yields Null whatever V holds.
    if (code == varVariant || code == varEmpty || code == varNull)
        return code == varEmpty ? Variant() : code == varNull ? Variant::null() : v;
    // Raises EVariantTypeCastError naming V's type and the target.
    auto refuse = [&](const char* target) {
        fail(QStringLiteral("EVariantTypeCastError"), QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                                                          .arg(QLatin1String(Variant::typeName(v.type())), QLatin1String(target)));
    };
    // Null converts to none of the value types; the table names the target in the message.
    if (v.isNull()) {
        static const std::pair<int, const char*> names[] = {
            {varOleStr, "OleStr"}, {varString, "String"}, {varUString, "UnicodeString"}, {varBoolean, "Boolean"},
            {varDouble, "Double"}, {varSingle, "Single"}, {varCurrency, "Currency"}, {varDate, "Date"}, {varInt64, "Int64"},
        };
        for (const auto& [c, name] : names)
            if (c == code) refuse(name);
        // Codes missing from the table, the integer codes among them, are reported as Integer.
        refuse("Integer");
    }
    // True is -1 as a number
    const Variant n = v.type() == Variant::Type::Bool ? Variant(v.toBool() ? -1 : 0) : v;
    try {
        switch (code) {
        case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: return Variant(n.toInt());
        case varLongWord: case varInt64: return Variant(n.toInt64());
        case varSingle: case varDouble: return Variant(n.toDouble());
        case varCurrency: return Variant::currency(n.toDouble());
        case varDate: return Variant::dateTime(n.toDouble());
        // Boolean and string results read the original V, not the -1/0 form, so a Boolean
        // converted to string goes through V's own toString.
        case varBoolean: return Variant(v.toBool());
        case varOleStr: case varString: case varUString: return Variant(v.toString());
        default: break;
        }
    } catch (const ConversionError&) {
        // A failed conversion from text becomes a type-cast error; the chain picks the target name
        // shown.
        refuse(code == varBoolean ? "Boolean" : code == varDouble || code == varSingle ? "Double" : code == varInt64 ? "Int64" : "Integer");
    }
    // Reached for codes the switch does not handle, such as varDispatch or any code with the
    // varArray bit.
    fail(QStringLiteral("EVariantError"), QStringLiteral("Invalid variant type conversion"));
}

// Built once; each entry pairs the Pascal declaration scripts see with the lambda that runs on its
// argument list.
const std::vector<Fn>& table()
{
    static const std::vector<Fn> t = {
        {"function Null: Variant", [](VariantArray&) { return Variant::null(); }},
        {"function Unassigned: Variant", [](VariantArray&) { return Variant(); }},
        {"function VarIsNull(const V: Variant): Boolean", [](VariantArray& a) { return Variant(arg(a, 0).isNull()); }},
        {"function VarIsEmpty(const V: Variant): Boolean", [](VariantArray& a) { return Variant(arg(a, 0).isEmpty()); }},
        {"function VarIsClear(const V: Variant): Boolean", [](VariantArray& a) { return Variant(arg(a, 0).isEmpty()); }},
        {"function VarIsArray(const V: Variant): Boolean", [](VariantArray& a) { return Variant(arg(a, 0).type() == Variant::Type::Array); }},
        {"function VarIsOrdinal(const V: Variant): Boolean", [](VariantArray& a) { return Variant(isOrdinal(arg(a, 0))); }},
        {"function VarIsFloat(const V: Variant): Boolean", [](VariantArray& a) { return Variant(isFloat(arg(a, 0))); }},
        {"function VarIsNumeric(const V: Variant): Boolean", [](VariantArray& a) {
             // Ordinal or float, so a TDateTime is not numeric.
             return Variant(isOrdinal(arg(a, 0)) || isFloat(arg(a, 0)));
         }},
        {"function VarIsStr(const V: Variant): Boolean", [](VariantArray& a) { return Variant(arg(a, 0).isString()); }},
        // one type code, or an array of them
        {"function VarIsType(const V: Variant; AVarType: Variant): Boolean", [](VariantArray& a) {
             const int code = varType(arg(a, 0));
             // A single code is compared directly; an array such as [varInteger, varInt64] matches
             // if any of its codes does.
             if (arg(a, 1).type() != Variant::Type::Array) return Variant(code == arg(a, 1).toInt());
             for (const Variant& c : arg(a, 1).toArray())
                 if (code == c.toInt()) return Variant(true);
             return Variant(false);
         }},
        {"function VarAsType(const V: Variant; AVarType: Integer): Variant", [](VariantArray& a) { return asType(arg(a, 0), int32(a, 1)); }},
        {"function VarToStr(const V: Variant): string", [](VariantArray& a) {
             const Variant v = arg(a, 0);
             // Both Null and Empty give an empty string.
             return Variant(v.isNullOrEmpty() ? QString() : v.toString());
         }},
        {"function VarToStrDef(const V: Variant; const ADefault: string): string", [](VariantArray& a) {
             const Variant v = arg(a, 0);
             // Only Null takes the default; Empty still goes through toString.
             return Variant(v.isNull() ? text(a, 1) : v.toString());
         }},
        {"function VarType(const V: Variant): Integer", [](VariantArray& a) { return Variant(varType(arg(a, 0))); }},
        {"function VarArrayOf(const Values: array of Variant): Variant", [](VariantArray& a) { return arg(a, 0); }},
        // Bounds: a low and a high bound per dimension
        {"function VarArrayCreate(const Bounds: array of Integer; VarType: Integer): Variant", [](VariantArray& a) {
             const VariantArray bounds = arg(a, 0).toArray();
             // Bounds must come in low/high pairs, at least one pair.
             if (bounds.isEmpty() || bounds.size() % 2 != 0) badArray(QStringLiteral("Invalid variant array bounds"));
             std::int64_t total = 1;
             for (qsizetype i = 0; i < bounds.size(); i += 2) {
                 const std::int64_t lo = bounds[i].toInt64(), hi = bounds[i + 1].toInt64();
                 // hi = lo - 1 is allowed and gives an empty dimension.
                 if (lo < INT32_MIN || hi > INT32_MAX || hi < lo - 1) badArray(QStringLiteral("Invalid variant array bounds"));
                 // An empty dimension counts as 1, and checking after every step keeps the product
                 // small. Bounds [0,4095, 0,4095] give 4096 * 4096 = 16777216, exactly the limit
                 // and accepted; one more row is refused.
                 total *= std::max<std::int64_t>(hi - lo + 1, 1);
                 if (total > kMaxArrayElements) fail(QStringLiteral("EOutOfMemory"), QStringLiteral("Array too large"));
             }
             // Clearing the varArray bit makes varInteger and varArray or varInteger build the
             // same Int32 array.
             return makeArray(bounds, 0, elementsOf(int32(a, 1) & ~varArray));
         }},
        {"function VarArrayDimCount(const A: Variant): Integer", [](VariantArray& a) { return Variant(arg(a, 0).arrayDims()); }},
        {"function VarArrayLowBound(const A: Variant; Dim: Integer): Integer", [](VariantArray& a) {
             return Variant(int(dimension(arrayArg(a), integer(a, 1)).arrayLow()));
         }},
        {"function VarArrayHighBound(const A: Variant; Dim: Integer): Integer", [](VariantArray& a) {
             const Variant d = dimension(arrayArg(a), integer(a, 1));
             // High bound is low + count - 1, so an empty row with low 1 reports 0.
             return Variant(int(d.arrayLow() + d.toArray().size() - 1));
         }},
        {"procedure VarArrayRedim(var A: Variant; HighBound: Integer)", [](VariantArray& a) {
             const Variant& array = arrayArg(a);
             const std::int64_t high = integer(a, 1);
             std::int64_t rows = 1;
             // Multiplies the lengths of the outer levels by following first rows, stopping at the
             // innermost level or an empty one: a 2-dimensional array of 3 rows gives 3.
             for (Variant level = array; level.arrayDims() > 1 && !level.toArray().isEmpty(); level = level.toArray()[0])
                 rows *= level.toArray().size();
             // high may be low - 1 to empty the rows; with 3 rows, low 0 and high 9 the new total
             // is 30 elements, checked against the limit.
             if (high < array.arrayLow() - 1 || rows * (high - array.arrayLow() + 1) > kMaxArrayElements)
                 badArray(QStringLiteral("Invalid variant array bounds"));
             // a[0] is the var argument, so the resize changes the script's variable.
             redim(a[0], high);
             return Variant();
         }},
    };
    return t;
}

} // namespace

// Adds the function table, then one Integer constant per type code under its enum name so scripts
// can pass codes to VarType, VarIsType, VarAsType and VarArrayCreate.
void registerVariants(Engine& e)
{
    addFunctions(e, table());
    static const std::pair<const char*, int> codes[] = {
        {"varEmpty", varEmpty}, {"varNull", varNull}, {"varSmallint", varSmallint}, {"varInteger", varInteger},
        {"varSingle", varSingle}, {"varDouble", varDouble}, {"varCurrency", varCurrency}, {"varDate", varDate},
        {"varOleStr", varOleStr}, {"varDispatch", varDispatch}, {"varBoolean", varBoolean}, {"varVariant", varVariant},
        {"varShortInt", varShortInt}, {"varByte", varByte}, {"varWord", varWord}, {"varLongWord", varLongWord},
        {"varInt64", varInt64}, {"varString", varString}, {"varUString", varUString}, {"varArray", varArray},
    };
    for (const auto& [name, value] : codes) e.addConstant(QString::fromLatin1(name), QStringLiteral("Integer"), Variant(value));
}

} // namespace kestro::pascal::lib
