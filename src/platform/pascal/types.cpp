/*
 * Describes the script language's types and their runtime defaults: basicType hands out one shared
 * Type per kind, and builtinType resolves lowercase built-in names, giving sized integers and
 * Exception their own named Types. zeroValue builds the initial Value of any type, recursing
 * through static arrays and records, while typeName produces the text shown for a type.
 * ordinalRange, narrowBits and narrowValue supply the bounds and widths that set and integer code
 * relies on; a Type with hi below lo has no subrange of its own. exceptionIs walks a fixed parent
 * table to decide whether an exception class matches a wanted one.
 */
#include "registry.h"
#include "program.h"

namespace kestro::pascal {

// Indexed by int(k), so the list must follow the order of TK. Each entry has lo 0 and hi -1, which
// ordinalRange reads as no subrange.
const TypeP& basicType(TK k)
{
    static const TypeP table[] = {
#define T(x) std::make_shared<const Type>(Type{TK::x, {}, {}, 0, -1, {}})
        T(Void), T(Int), T(Int64), T(Float), T(Curr), T(Date), T(Bool), T(Char), T(Str), T(Var),
        T(Enum), T(Set), T(HostSet), T(Array), T(DynArray), T(OpenArray), T(Obj), T(Exc), T(Nil), T(Proc), T(Record)
#undef T
    };
    return table[int(k)];
}

bool isIntegral(TK k) { return k == TK::Int || k == TK::Int64 || k == TK::Char || k == TK::Bool || k == TK::Enum; }
bool isOrdinal(TK k) { return isIntegral(k); }
// Date counts as numeric; Char and Bool do not.
bool isNumeric(TK k) { return k == TK::Int || k == TK::Int64 || k == TK::Float || k == TK::Curr || k == TK::Date; }

Value zeroValue(const TypeP& t)
{
    switch (t->k) {
    case TK::Set:
        // A set whose element range goes above 63 needs a SetObj; narrower sets start as the
        // integer 0.
        if (isWideSet(t)) return Value::set(new SetObj);
        return Value::integer(0);
    // Objects and Nil also start as the integer 0.
    case TK::Int: case TK::Int64: case TK::Char: case TK::Enum: case TK::HostSet: case TK::Obj: case TK::Nil:
        return Value::integer(0);
    case TK::Bool: return Value::boolean(false);
    case TK::Float: return Value::real(0);
    case TK::Curr: return Value::real(0, Tag::Curr);
    case TK::Date: return Value::real(0, Tag::Date);
    case TK::Array: {
        auto* a = new ArrObj;
        a->low = t->lo;
        // Element count from the type's bounds, with a negative count clamped to 0; each element
        // gets its own zero, so nested arrays are built fresh.
        const std::int64_t n = t->hi - t->lo + 1;
        a->v.assign(size_t(n > 0 ? n : 0), zeroValue(t->elem));
        return Value::arr(a);
    }
    case TK::Record: {
        auto* a = new ArrObj;
        a->v.reserve(t->fields.size());
        // Fields keep declaration order, so the index fieldIndex returns addresses the matching
        // slot.
        for (const ParamInfo& f : t->fields) a->v.push_back(zeroValue(f.type));
        return Value::arr(a);
    }
    default: return Value();
    }
}

QString typeName(const TypeP& t)
{
    switch (t->k) {
    case TK::Void: return QStringLiteral("untyped");
    // Named integer types such as Byte show their own name.
    case TK::Int: return t->name.isEmpty() ? QStringLiteral("Integer") : t->name;
    case TK::Int64: return t->name.isEmpty() ? QStringLiteral("Int64") : t->name;
    case TK::Float: return QStringLiteral("Double");
    case TK::Curr: return QStringLiteral("Currency");
    case TK::Date: return QStringLiteral("TDateTime");
    case TK::Bool: return QStringLiteral("Boolean");
    case TK::Char: return QStringLiteral("Char");
    case TK::Str: return QStringLiteral("String");
    case TK::Var: return QStringLiteral("Variant");
    case TK::Nil: return QStringLiteral("Pointer");
    case TK::Proc: return t->name.isEmpty() ? QStringLiteral("Procedure") : t->name;
    case TK::Record: return t->name;
    case TK::Array: case TK::DynArray: case TK::OpenArray:
        // An array type without an element type shows as array of Variant.
        return QStringLiteral("array of %1").arg(t->elem ? typeName(t->elem) : QStringLiteral("Variant"));
    // Enum, Set, HostSet, Obj and Exc types show their name, or Set when unnamed.
    default: return t->name.isEmpty() ? QStringLiteral("Set") : t->name;
    }
}

namespace {
// Integers narrower than Integer (or unsigned): values are stored back cut to
// their width, arithmetic on them happens in Integer/Int64.
struct SizedInt { const char* name; TK k; std::int64_t lo, hi; int bits; };
// Negative bits mark signed types; Cardinal and LongWord live in Int64 because their range exceeds
// Integer.
constexpr SizedInt kSizedInts[] = {
    {"Byte", TK::Int, 0, 255, 8},
    {"ShortInt", TK::Int, -128, 127, -8},
    {"Word", TK::Int, 0, 65535, 16},
    {"SmallInt", TK::Int, -32768, 32767, -16},
    {"Cardinal", TK::Int64, 0, 4294967295LL, 32},
    {"LongWord", TK::Int64, 0, 4294967295LL, 32},
};

// Matches the type's stored name exactly, as builtinType sets it.
const SizedInt* sizedInt(const TypeP& t)
{
    if (t->name.isEmpty() || (t->k != TK::Int && t->k != TK::Int64)) return nullptr;
    for (const SizedInt& s : kSizedInts)
        if (t->name == QLatin1String(s.name)) return &s;
    return nullptr;
}
} // namespace

int narrowBits(const TypeP& t)
{
    const SizedInt* s = sizedInt(t);
    return s ? s->bits : 0;
}

// Cuts v to the given width: 300 with 8 bits gives 44, 200 with -8 bits gives -56. Width 0, from
// narrowBits on any other type, leaves v as it is.
std::int64_t narrowValue(std::int64_t v, int bits)
{
    switch (bits) {
    case 8: return std::uint8_t(v);
    case -8: return std::int8_t(std::uint8_t(v));
    case 16: return std::uint16_t(v);
    case -16: return std::int16_t(std::uint16_t(v));
    case 32: return std::uint32_t(v);
    default: return v;
    }
}

// Fills lo and hi with the type's ordinal bounds and returns false, leaving them untouched, for
// non-ordinal kinds.
bool ordinalRange(const TypeP& t, std::int64_t& lo, std::int64_t& hi)
{
    switch (t->k) {
    case TK::Bool: lo = 0; hi = 1; return true;
    // a subrange of Char or of an enumeration keeps its bounds
    case TK::Char:
        // hi >= lo marks an explicit subrange; the shared basic types have lo 0 and hi -1 and fall
        // back to the full range.
        if (t->hi >= t->lo) { lo = t->lo; hi = t->hi; }
        else { lo = 0; hi = 0xFFFF; }
        return true;
    case TK::Enum:
        if (t->hi >= t->lo) { lo = t->lo; hi = t->hi; }
        else { lo = 0; hi = t->items.size() - 1; }
        return true;
    case TK::Int:
        if (t->hi >= t->lo) { lo = t->lo; hi = t->hi; }
        else { lo = INT32_MIN; hi = INT32_MAX; }
        return true;
    case TK::Int64:
        if (t->hi >= t->lo) { lo = t->lo; hi = t->hi; }
        else { lo = INT64_MIN; hi = INT64_MAX; }
        return true;
    default: return false;
    }
}

// Only named procedural types count.
bool hasSignature(const TypeP& t) { return t->k == TK::Proc && !t->name.isEmpty(); }

// Case-insensitive search over fields; the first match wins and -1 means none.
int fieldIndex(const TypeP& record, const QString& name)
{
    for (size_t i = 0; i < record->fields.size(); ++i)
        if (record->fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

// Only the high bound decides: set of Char (0..0xFFFF) is wide, a set of 0..63 is not.
bool isWideSet(const TypeP& t)
{
    if (t->k != TK::Set || !t->elem) return false;
    std::int64_t lo = 0, hi = 0;
    return ordinalRange(t->elem, lo, hi) && hi > 63;
}

// Lookups are case-sensitive against lowercase keys, so callers pass the name lowercased.
TypeP builtinType(const QString& n)
{
    // Built once; each sized integer carries its name and bounds, so ordinalRange and narrowBits
    // see them.
    static const QHash<QString, TypeP> sized = [] {
        QHash<QString, TypeP> h;
        for (const SizedInt& s : kSizedInts)
            h.insert(QString::fromLatin1(s.name).toLower(), std::make_shared<const Type>(Type{s.k, QString::fromLatin1(s.name), {}, s.lo, s.hi, {}}));
        return h;
    }();
    if (auto it = sized.constFind(n); it != sized.cend()) return *it;
    static const QHash<QString, TK> names = {
        {"integer", TK::Int}, {"longint", TK::Int}, {"tcolor", TK::Int}, {"int64", TK::Int64}, {"uint64", TK::Int64}, {"nativeint", TK::Int64},
        {"double", TK::Float}, {"single", TK::Float}, {"extended", TK::Float}, {"real", TK::Float},
        {"currency", TK::Curr}, {"tdatetime", TK::Date}, {"tdate", TK::Date}, {"ttime", TK::Date},
        {"boolean", TK::Bool}, {"bytebool", TK::Bool}, {"wordbool", TK::Bool}, {"longbool", TK::Bool},
        {"char", TK::Char}, {"widechar", TK::Char}, {"ansichar", TK::Char},
        {"string", TK::Str}, {"ansistring", TK::Str}, {"widestring", TK::Str}, {"unicodestring", TK::Str},
        {"shortstring", TK::Str}, {"variant", TK::Var}, {"olevariant", TK::Var}, {"pointer", TK::Int64},
        {"exception", TK::Exc},
    };
    auto it = names.constFind(n);
    if (it == names.cend()) return nullptr;
    // Exception gets its own named Type so typeName shows Exception; other names share basicType
    // entries.
    if (*it == TK::Exc) {
        static const TypeP exc = std::make_shared<const Type>(Type{TK::Exc, QStringLiteral("Exception"), {}, 0, -1, {}});
        return exc;
    }
    return basicType(*it);
}

} // namespace kestro::pascal

namespace kestro::pascal {

// Built-in exception classes and their parents.
static const QHash<QString, QString>& exceptionTable()
{
    // Keys are lowercase class names, values the parent name; Exception's empty parent ends every
    // chain.
    static const QHash<QString, QString> t = {
        {"exception", ""}, {"eabort", "Exception"}, {"econverterror", "Exception"},
        {"ematherror", "Exception"}, {"ezerodivide", "EMathError"}, {"einvalidop", "EMathError"},
        {"eoverflow", "EMathError"}, {"einterror", "Exception"}, {"edivbyzero", "EIntError"},
        {"erangeerror", "EIntError"}, {"eintoverflow", "EIntError"}, {"evarianterror", "Exception"}, {"evarianttypecasterror", "EVariantError"},
        {"einouterror", "Exception"}, {"estackoverflow", "Exception"}, {"einvalidcast", "Exception"},
        {"elisterror", "Exception"}, {"estringlisterror", "Exception"}, {"eoutofmemory", "Exception"},
        {"eaccessviolation", "Exception"}, {"enotsupportedexception", "Exception"},
        {"einvalidargument", "Exception"}, {"eargumentexception", "Exception"},
        {"efopenerror", "Exception"}, {"efcreateerror", "Exception"}, {"escripterror", "Exception"},
    };
    return t;
}

bool isExceptionClass(const QString& name) { return exceptionTable().contains(name.toLower()); }

// Walks up from cls, comparing each class with wanted case-insensitively; a class missing from the
// table is treated as a child of Exception.
bool exceptionIs(const QString& cls, const QString& wanted)
{
    QString c = cls;
    // At most 16 steps; the walk also ends at Exception's empty parent.
    for (int guard = 0; guard < 16 && !c.isEmpty(); ++guard) {
        if (c.compare(wanted, Qt::CaseInsensitive) == 0) return true;
        auto it = exceptionTable().constFind(c.toLower());
        c = it == exceptionTable().cend() ? QStringLiteral("Exception") : *it;
        if (it == exceptionTable().cend() && cls.compare(QLatin1String("Exception"), Qt::CaseInsensitive) == 0) break;
    }
    // Every class counts as an Exception. EDivByZero against EMathError passes EIntError and
    // Exception without a match and gives false.
    return wanted.compare(QLatin1String("Exception"), Qt::CaseInsensitive) == 0;
}

} // namespace kestro::pascal
