#pragma once
// Small type questions the compiler's files share.

#include "program.h"

namespace kestro::pascal::compile {

inline TypeP T(TK k) { return basicType(k); }
inline TypeP makeType(Type t) { return std::make_shared<const Type>(std::move(t)); }
inline bool floatKind(TK k) { return k == TK::Float || k == TK::Curr || k == TK::Date; }
inline bool stringKind(TK k) { return k == TK::Str || k == TK::Char; }
inline bool setKind(TK k) { return k == TK::Set || k == TK::HostSet; }
inline bool arrayKind(TK k) { return k == TK::Array || k == TK::DynArray || k == TK::OpenArray; }
inline QString lower(const QString& s) { return s.toLower(); }

// Values of these types hold no heap reference: the VM copies them as raw bits.
inline bool plainType(const TypeP& t)
{
    switch (t->k) {
    case TK::Int: case TK::Int64: case TK::Float: case TK::Curr: case TK::Date: case TK::Bool: case TK::Char: case TK::Enum:
        return true;
    default:
        return false;
    }
}

// Names the compiler itself knows as routines.
inline const QStringList& intrinsicNames()
{
    static const QStringList n = {"length", "high", "low", "setlength", "inc", "dec", "ord", "chr",
                                  "succ", "pred", "assigned", "include", "exclude", "sizeof", "str"};
    return n;
}

// Records are assignable when they are the same declared type.
inline bool sameRecord(const TypeP& a, const TypeP& b)
{
    return a == b || (a->k == TK::Record && b->k == TK::Record && a->name == b->name && a->fields.size() == b->fields.size()
                      && a->name != QLatin1String("record"));
}

// The same type as overloads tell them apart: records by their declared
// type, arrays by their elements, everything else by its kind.
inline bool sameType(const TypeP& a, const TypeP& b)
{
    if (a->k != b->k) return false;
    if (a->k == TK::Record) return sameRecord(a, b);
    if (arrayKind(a->k)) return a->elem && b->elem ? sameType(a->elem, b->elem) : a->elem == b->elem;
    return true;
}

} // namespace kestro::pascal::compile
