// Variant helpers and the varXxx type codes.

#include "LibraryUtil.h"

namespace kestro::pascal::lib {

namespace {

int varType(const Variant& v)
{
    switch (v.type()) {
    case Variant::Type::Empty: return 0;
    case Variant::Type::Null: return 1;
    case Variant::Type::Int32: return 3;
    case Variant::Type::Int64: return 20;
    case Variant::Type::Double: return 5;
    case Variant::Type::Currency: return 6;
    case Variant::Type::Bool: return 11;
    case Variant::Type::String: return 258;
    case Variant::Type::DateTime: return 7;
    case Variant::Type::Bytes: return 0x2000 | 17;
    case Variant::Type::Array: return 0x2000 | 12;
    case Variant::Type::Object: return 9;
    }
    return 0;
}

const std::vector<Fn>& table()
{
    static const std::vector<Fn> t = {
        {"function Null: Variant", [](VariantArray&) { return Variant::null(); }},
        {"function Unassigned: Variant", [](VariantArray&) { return Variant(); }},
        {"function VarIsNull(const V: Variant): Boolean", [](VariantArray& a) { return Variant(arg(a, 0).isNull()); }},
        {"function VarIsEmpty(const V: Variant): Boolean", [](VariantArray& a) { return Variant(arg(a, 0).isEmpty()); }},
        {"function VarIsArray(const V: Variant): Boolean", [](VariantArray& a) { return Variant(arg(a, 0).type() == Variant::Type::Array); }},
        {"function VarToStr(const V: Variant): string", [](VariantArray& a) {
             const Variant v = arg(a, 0);
             return Variant(v.isNullOrEmpty() ? QString() : v.toString());
         }},
        {"function VarType(const V: Variant): Integer", [](VariantArray& a) { return Variant(varType(arg(a, 0))); }},
        {"function VarArrayOf(const Values: array of Variant): Variant", [](VariantArray& a) { return arg(a, 0); }},
        // arrays are indexed from 0; a higher low bound keeps its indices usable
        {"function VarArrayCreate(const Bounds: array of Integer; VarType: Integer): Variant", [](VariantArray& a) {
             const VariantArray bounds = arg(a, 0).toArray();
             if (bounds.size() < 2) fail(QStringLiteral("EVariantError"), QStringLiteral("Invalid variant array bounds"));
             const std::int64_t lo = bounds[0].toInt64(), hi = bounds[1].toInt64();
             if (lo < 0 || hi < lo - 1 || hi > (1 << 24)) fail(QStringLiteral("EVariantError"), QStringLiteral("Invalid variant array bounds"));
             return Variant(VariantArray(qsizetype(hi + 1)));
         }},
        {"function VarArrayHighBound(const A: Variant; Dim: Integer): Integer", [](VariantArray& a) {
             if (arg(a, 0).type() != Variant::Type::Array) fail(QStringLiteral("EVariantError"), QStringLiteral("Variant is not an array"));
             return Variant(int(arg(a, 0).toArray().size()) - 1);
         }},
        {"function VarArrayLowBound(const A: Variant; Dim: Integer): Integer", [](VariantArray& a) {
             if (arg(a, 0).type() != Variant::Type::Array) fail(QStringLiteral("EVariantError"), QStringLiteral("Variant is not an array"));
             return Variant(0);
         }},
    };
    return t;
}

} // namespace

void registerVariants(Engine& e)
{
    addFunctions(e, table());
    static const std::pair<const char*, int> codes[] = {
        {"varEmpty", 0}, {"varNull", 1}, {"varSmallint", 2}, {"varInteger", 3}, {"varSingle", 4},
        {"varDouble", 5}, {"varCurrency", 6}, {"varDate", 7}, {"varOleStr", 8}, {"varDispatch", 9},
        {"varBoolean", 11}, {"varVariant", 12}, {"varByte", 17}, {"varInt64", 20}, {"varString", 256},
        {"varUString", 258}, {"varArray", 0x2000},
    };
    for (const auto& [name, value] : codes) e.addConstant(QString::fromLatin1(name), QStringLiteral("Integer"), Variant(value));
}

} // namespace kestro::pascal::lib
