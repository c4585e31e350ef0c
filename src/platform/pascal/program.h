#pragma once
// The compiled form: static types, functions of compact code, constants,
// the names of everything registered that the code uses. This is what the
// cache saves and loads.

#include "value.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace kestro::pascal {

enum class TK : std::uint8_t {
    Void, Int, Int64, Float, Curr, Date, Bool, Char, Str, Var, Enum, Set, HostSet,
    Array, DynArray, OpenArray, Obj, Exc, Nil, Proc, Record
};

struct Type;
using TypeP = std::shared_ptr<const Type>;

struct ParamInfo {
    QString name;
    TypeP type;
    bool byRef = false;
    bool hasDefault = false;
    Value def;
};

// A record is a value held as an array of its fields (copied when written
// while shared, as static arrays are). A procedural type with a name has a
// signature: its parameters and result; its values are routine names.
struct Type {
    TK k = TK::Var;
    QString name;            // enumeration, set, class, record or procedural type name
    TypeP elem;              // arrays, sets; a procedural type's result (none: a procedure)
    std::int64_t lo = 0, hi = -1;  // static array bounds; a Char or enumeration subrange
    QStringList items;       // enumeration items
    std::vector<ParamInfo> fields;  // a record's fields; a procedural type's parameters
    TypeP index;             // a static array's index type when it is not an integer one
};

const TypeP& basicType(TK k);
bool isIntegral(TK k);          // Int, Int64, Char, Bool, Enum
bool isOrdinal(TK k);
bool isNumeric(TK k);
Value zeroValue(const TypeP& t);
int narrowBits(const TypeP& t);     // 8, 16, 32 unsigned; -8, -16 signed; 0: no narrowing
std::int64_t narrowValue(std::int64_t v, int bits);
bool ordinalRange(const TypeP& t, std::int64_t& lo, std::int64_t& hi);
bool isWideSet(const TypeP& t);     // a set with items above 63: a SetObj, not a mask
QString typeName(const TypeP& t);

bool hasSignature(const TypeP& t);  // a procedural type whose calls are checked
int fieldIndex(const TypeP& record, const QString& name);   // -1: no such field

struct Function {
    QString name;
    int level = 1;           // 0: the main block
    int nparams = 0;
    bool isFunc = false;
    TypeP result;
    std::vector<ParamInfo> params;
    std::vector<Value> slotInit;   // Result, locals and hidden locals after the params
    int maxStack = 0;
    std::vector<std::int32_t> code;
    QString unitHint;
    // code without the statement marks, run while no line hook is attached;
    // code keeping only the marks whose statement can be seen as the last one
    // run (by a call out, an error or the end of the run), run while the last
    // statement is tracked; each mark's offsets in the three codes with its
    // position (not saved)
    struct Mark { std::int32_t fast, tracked, code, pos; };
    std::vector<std::int32_t> fast;
    std::vector<std::int32_t> tracked;
    std::vector<Mark> marks;
};

// A name the code uses that the host registered: resolved when the program
// is compiled or loaded.
struct Extern {
    enum K : std::uint8_t { Func, Const, Object, Class } k = Func;
    QString name;
};

struct PosInfo { int unit, line, col; };

struct GlobalInfo { QString name; TypeP type; int slot; };
struct ConstInfo { QString name; TypeP type; Value value; };
struct TypeInfo { QString name; TypeP type; };

struct Program {
    std::vector<Function> fns;          // fns[0]: the main block (and init blocks)
    std::vector<Value> consts;
    std::vector<Extern> externs;
    std::vector<PosInfo> positions;
    QStringList units;
    std::vector<GlobalInfo> globals;
    std::vector<Value> globalInit;
    std::vector<ConstInfo> namedConsts;
    std::vector<TypeInfo> namedTypes;
    bool empty() const { return fns.empty(); }
};

} // namespace kestro::pascal

namespace kestro::pascal {
bool isExceptionClass(const QString& name);
bool exceptionIs(const QString& cls, const QString& wanted);   // cls is wanted or derives from it
}
