/*
 * Runs compiled Pascal routines by interpreting each Function's int32 code over one mmap'd stack
 * of Values: common instructions go through a threaded-dispatch loop, rarer ones through coldOp,
 * and variant, set and conversion helpers sit beside them. run() is the host's entry: it pushes
 * the arguments, enter() builds the first frame, and loop() executes until a RET brings the frame
 * count back to where this activation began, leaving the result on top. Script errors leave loop
 * as C++ exceptions and reach run, which hands them to handle(). handle() either unwinds to the
 * innermost TRY of the same activation and re-enters loop at its target, or unwinds the whole
 * activation and throws ScriptError to the host. loop keeps sp and pc in locals and must write
 * them to sp_ and pc_ before anything that can raise, call out or re-enter run. Host objects are
 * reached through handles whose members are looked up by class and name and remembered per
 * instruction site until registrations change.
 */
#include "vm.h"
#include "binding/Objects.h"
#include "pause.h"
#include "remainder.h"
#include "writetext.h"
#include "platform/handles/ClassRegistry.h"
#include "platform/handles/HandleTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/mman.h>
#include <utility>

namespace kestro::pascal {

namespace {

// With 16-byte Values, 2^24 slots are 256 MB. reserveStack asks for this much first and halves the
// request on each failure.
constexpr std::size_t kStackSize = std::size_t(1) << 24;    // values: 256 MB of address space
// 2^16 slots (1 MB) is the smallest reservation reserveStack accepts, and also the part trimStack
// leaves resident.
constexpr std::size_t kStackKept = std::size_t(1) << 16;    // resident after a deep run

// A function-local static, so strOf can hand out a reference for values that are not text without
// building a temporary.
const QString& emptyString()
{
    static const QString e;
    return e;
}

// Cuts to 32 bits through unsigned casts, so the narrowing is defined modulo 2^32: 0x80000000
// gives -2147483648 and 0x1_0000_0005 gives 5.
std::int32_t wrap32(std::int64_t v) { return std::int32_t(std::uint32_t(std::uint64_t(v))); }

// Slots at and above the stack top never hold a heap reference (every pop
// releases or moves), so a value of a number type is copied as raw bits.
[[gnu::always_inline]] inline void plainCopy(Value& to, const Value& from)
{
    // Tag and payload are copied as raw bits, without touching any reference count. This is only
    // valid when the destination holds no heap pointer, because the old content is overwritten
    // without release().
    to.t = from.t;
    to.i = from.i;
}

// Currency and Date keep their number in the double member, so any of these three tags sends
// arithmetic down the double path.
bool isFloatTag(Tag t) { return t == Tag::Float || t == Tag::Curr || t == Tag::Date; }

// Thrown is caught in run(), which passes the exception object to handle().
[[noreturn]] void raise(const QString& cls, const QString& msg) { throw Thrown{Value::exc(cls, msg)}; }

// A variant's text that is no number, made a number.
[[noreturn]] void badCast(const char* target)
{
    // The message names the string variant type and the requested target. It is raised wherever
    // text cannot be read as the number or Boolean asked for.
    raise(QStringLiteral("EVariantTypeCastError"), QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                                                       .arg(QLatin1String(Variant::typeName(Variant::Type::String)), QLatin1String(target)));
}

// A float result no Double holds is an error, as the processor's float
// exceptions make it: never an infinity or NaN passed on.
[[noreturn, gnu::cold, gnu::noinline]] void floatFault(double r)
{
    // NaN comes from operations such as 0/0 or inf-inf and maps to EInvalidOp. Any other
    // non-finite result is an infinity and maps to EOverflow.
    if (std::isnan(r)) raise(QStringLiteral("EInvalidOp"), QStringLiteral("Invalid floating point operation"));
    raise(QStringLiteral("EOverflow"), QStringLiteral("Floating point overflow"));
}

[[noreturn, gnu::cold, gnu::noinline]] void floatDivideByZero(double dividend)
{
    // x/0 with x zero or NaN is an invalid operation and goes to floatFault as NaN. Any other
    // dividend gives EZeroDivide, so 1/0 raises EZeroDivide and 0/0 raises EInvalidOp.
    if (dividend == 0 || std::isnan(dividend)) floatFault(std::nan(""));
    raise(QStringLiteral("EZeroDivide"), QStringLiteral("Floating point division by zero"));
}

double finite(double r)
{
    // Finite results pass through unchanged. Callers wrap every variant float result in this so no
    // infinity or NaN is stored.
    if (!std::isfinite(r)) [[unlikely]] floatFault(r);
    return r;
}

// A number from a variant's value: text as it reads (integer when it is
// one), True as -1. `target` names the type text that is no number was meant for.
Value numberOf(const Value& v, const char* target = "Double")
{
    // A Bool holds 0 or 1 in i, so negating it gives the variant convention: True (1) becomes
    // Integer -1, and False stays 0.
    if (v.t == Tag::Bool) return Value::integer(-v.i);
    // Numbers, Empty, Null and anything else that is not text are returned as they are, untouched.
    if (v.t != Tag::Str) return v;
    const QString s = v.s().trimmed();
    bool ok = false;
    const qlonglong i = s.toLongLong(&ok);
    if (ok) return Value::integer(i);
    try {
        return Value::real(Variant(v.s()).toDouble());
    } catch (const ConversionError&) {
        // badCast never returns, so the function cannot run off its end after the catch.
        badCast(target);
    }
}

bool valueIsNull(const Value& v) { return v.t == Tag::Null; }

// A Null Variant has no number to give: storing it in a number is an error
// the script can catch, never a silent 0.
void refuseNull(const Value& v, const char* target)
{
    // Only Null is refused. Empty still converts to zero in the conversions that follow.
    if (v.t == Tag::Null)
        raise(QStringLiteral("EVariantTypeCastError"),
              QStringLiteral("Could not convert variant of type (Null) into type (%1)").arg(QLatin1String(target)));
}

const SetObj& setBits(const Value& v)
{
    // A value that is not a set reads as this shared empty set, so Empty behaves as []. Its count
    // never changes because it is only read, never stored in a Value.
    static const SetObj empty;
    return v.t == Tag::Set ? *v.bits() : empty;
}

// The wide set on the stack, unshared so that it can be changed in place.
SetObj* wideSet(Value& v)
{
    // The value is copied when it is not a set (for example Empty) or when other holders share it,
    // so writing through the result never changes another variable's set.
    if (v.t != Tag::Set || v.h->rc > 1) {
        auto* c = new SetObj(setBits(v));
        // The copy constructor also copied the source's count, which must start over at one for
        // the new object.
        c->rc = 1;
        // Assigning releases this slot's old reference, whether that was a shared set or nothing.
        v = Value::set(c);
    }
    return static_cast<SetObj*>(v.h);
}

bool setRelation(int cond, bool aInB, bool bInA)
{
    // aInB means a ⊆ b and bInA means b ⊆ a. With a={1} and b={1,2}, C_LE gives true, C_EQ false
    // and C_NE true; the default case answers C_GE as b ⊆ a.
    switch (cond) {
    case C_EQ: return aInB && bInA;
    case C_NE: return !(aInB && bInA);
    case C_LE: return aInB;
    default: return bInA;
    }
}

} // namespace

// Empty, Null, numbers and every other tag that is not text read as the empty text.
const QString& strOf(const Value& v) { return v.t == Tag::Str ? v.s() : emptyString(); }

std::int64_t valueToInt64(const Value& v)
{
    // Empty and Null give 0. Bools give their stored 0 or 1, not -1. Float, Currency and Date are
    // rounded through roundHalfEven.
    switch (v.t) {
    case Tag::Empty: case Tag::Null: return 0;
    case Tag::Int: case Tag::Wide: case Tag::Bool: return v.i;
    case Tag::Float: case Tag::Curr: case Tag::Date: return roundHalfEven(v.d);
    case Tag::Str:
        // A text that Variant cannot read as an integer raises EVariantTypeCastError. badCast
        // never returns, so there is no fall into the Ref case.
        try {
            return Variant(v.s()).toInt64();
        } catch (const ConversionError&) {
            badCast("Integer");
        }
    // A var-parameter reference converts the variable it points to.
    case Tag::Ref: return valueToInt64(*v.r);
    // Arrays, exceptions and sets have no integer value.
    default: raise(QStringLiteral("EVariantError"), QStringLiteral("Invalid variant type conversion"));
    }
}

namespace {
// An object's handle: a whole number but for a Variant holding something else
[[gnu::always_inline]] inline std::uint32_t handleOf(const Value& v)
{
    // Whole numbers are cut straight to 32 bits. Any other tag goes through valueToInt64, so Null
    // and Empty give handle 0 and text is read as a number.
    return v.t == Tag::Int || v.t == Tag::Wide ? std::uint32_t(v.i) : std::uint32_t(valueToInt64(v));
}
} // namespace

double valueToDouble(const Value& v)
{
    // Same conversions as valueToInt64, except that float-tagged values keep their fraction and
    // text is read as a Double.
    switch (v.t) {
    case Tag::Empty: case Tag::Null: return 0;
    case Tag::Int: case Tag::Wide: case Tag::Bool: return double(v.i);
    case Tag::Float: case Tag::Curr: case Tag::Date: return v.d;
    case Tag::Str:
        try {
            return Variant(v.s()).toDouble();
        } catch (const ConversionError&) {
            badCast("Double");
        }
    case Tag::Ref: return valueToDouble(*v.r);
    default: raise(QStringLiteral("EVariantError"), QStringLiteral("Invalid variant type conversion"));
    }
}

QString valueToString(const Value& v)
{
    // Float, Currency and Date are formatted through the matching Variant type, so each gets its
    // own text form. An exception gives its message; arrays and sets raise.
    switch (v.t) {
    case Tag::Empty: case Tag::Null: return {};
    case Tag::Str: return v.s();
    case Tag::Int: case Tag::Wide: return QString::number(v.i);
    case Tag::Bool: return v.i ? QStringLiteral("True") : QStringLiteral("False");
    case Tag::Float: return Variant(v.d).toString();
    case Tag::Curr: return Variant::currency(v.d).toString();
    case Tag::Date: return Variant::dateTime(v.d).toString();
    case Tag::Ref: return valueToString(*v.r);
    case Tag::Exc: return v.e()->msg;
    case Tag::Arr: case Tag::Set: raise(QStringLiteral("EVariantError"), QStringLiteral("Invalid variant type conversion"));
    }
    // Reached only for a tag value outside the enumeration, since every listed case returns or
    // raises.
    return {};
}

bool valueToBool(const Value& v)
{
    // Numbers are true when nonzero; text is read through Variant's toBool and raises when it
    // cannot be.
    switch (v.t) {
    case Tag::Empty: case Tag::Null: return false;
    case Tag::Int: case Tag::Wide: case Tag::Bool: return v.i != 0;
    case Tag::Float: case Tag::Curr: case Tag::Date: return v.d != 0;
    case Tag::Str:
        try {
            return Variant(v.s()).toBool();
        } catch (const ConversionError&) {
            badCast("Boolean");
        }
    case Tag::Ref: return valueToBool(*v.r);
    default: raise(QStringLiteral("EVariantError"), QStringLiteral("Invalid variant type conversion"));
    }
}

namespace {

[[gnu::cold, gnu::noinline]] void readVariant(Value& v, const char* target)
{
    // This is kept out of line and cold so that fromVariant, which runs on every variant-to-number
    // conversion, stays a single inline test.
    refuseNull(v, target);
    v = numberOf(v, target);
}

// A variant's value made ready for a number type: Null refused, True -1,
// text read; numbers stay as they are, without a copy.
inline void fromVariant(Value& v, const char* target)
{
    // Only Null, Bool and text need work. Every other tag is left in place for the valueTo* call
    // that follows.
    if (v.t == Tag::Null || v.t == Tag::Bool || v.t == Tag::Str) [[unlikely]] readVariant(v, target);
}

void convert(int op, Value& v)
{
    // Converts the slot in place. The typed opcodes assume the payload tag the compiler proved,
    // for example an integer in i for I2F.
    switch (op) {
    case OP_I2F: v = Value::real(double(v.i)); break;
    // The character code is cut to 16 bits, giving a one-character text.
    case OP_C2S: v = Value::str(QString(QChar(char16_t(v.i)))); break;
    // Gives the first character's code; the empty text gives 0.
    case OP_S2C: { const QString& s = strOf(v); v = Value::integer(s.isEmpty() ? 0 : s[0].unicode()); break; }
    // these come from a variant, where True is -1
    case OP_TOINT: fromVariant(v, "Integer"); v = Value::integer(wrap32(valueToInt64(v))); break;
    // Int64 keeps all 64 bits, unlike TOINT, which wraps the result to 32.
    case OP_TOI64: fromVariant(v, "Int64"); v = Value::integer(valueToInt64(v)); break;
    case OP_TOFLT: fromVariant(v, "Double"); v = Value::real(valueToDouble(v)); break;
    case OP_TOCURR: fromVariant(v, "Currency"); v = Value::real(valueToDouble(v), Tag::Curr); break;
    case OP_TODATE: fromVariant(v, "Date"); v = Value::real(valueToDouble(v), Tag::Date); break;
    // A typed Integer entering a variant is retagged Wide, so it is held as Int64 there and
    // variant sums keep 64 bits.
    case OP_TOVAR: if (v.t == Tag::Int) v.t = Tag::Wide; break;
    // Ord of a Boolean is 0 or 1 here. Going through TOI64 would first turn True into -1, which is
    // why Bool is handled before it.
    case OP_ORDV: if (v.t == Tag::Bool) v = Value::integer(v.i != 0); else convert(OP_TOI64, v); break;
    // Turns a small set's 64-bit mask into a 256-item set: mask 5 gives {0, 2}. Items 64..255
    // start empty.
    case OP_WIDEN: {
        auto* s = new SetObj;
        for (int i = 0; i < 64; ++i) s->put(i, (std::uint64_t(v.i) >> i) & 1);
        v = Value::set(s);
        break;
    }
    // A text is kept as the same object, with no copy.
    case OP_TOSTR: if (v.t != Tag::Str) v = Value::str(valueToString(v)); break;
    case OP_TOBOOL: v = Value::boolean(valueToBool(v)); break;
    case OP_TOCHAR:
        // From text, the first character's code is taken. From a number, the low 16 bits are kept,
        // so 65601 gives 65.
        if (v.t == Tag::Str) { const QString& s = v.s(); v = Value::integer(s.isEmpty() ? 0 : s[0].unicode()); }
        else v = Value::integer(valueToInt64(v) & 0xFFFF);
        break;
    case OP_WRAP32: v.i = wrap32(v.i); break;
    default: break;
    }
}

// Variant arithmetic: text with text concatenates, otherwise numbers; Null spreads.
Value arithV(int op, const Value& a0, const Value& b0)
{
    // Null spreads before any type check, so Null plus anything, even an array, is Null.
    if (valueIsNull(a0) || valueIsNull(b0)) return Value::null();
    // Arr, Exc and Set come after Str in the tag order; none of them takes part in arithmetic.
    if (a0.t >= Tag::Arr || b0.t >= Tag::Arr)
        raise(QStringLiteral("EVariantError"), QStringLiteral("Invalid variant operation"));
    // Concatenation happens only when both sides are text or Empty and at least one is text: "a" +
    // Empty gives "a". Empty + Empty goes on to the number path and gives 0.
    if (op == OP_ADDV && (a0.t == Tag::Str || a0.t == Tag::Empty) && (b0.t == Tag::Str || b0.t == Tag::Empty)
        && (a0.t == Tag::Str || b0.t == Tag::Str))
        return Value::str(strOf(a0) + strOf(b0));
    // Text becomes a number here, so "1" + 2 is 3 and not "12", because the concatenation test
    // above needs text on both sides.
    const Value a = numberOf(a0), b = numberOf(b0);
    if (op == OP_IDIVV || op == OP_MODV) {
        const std::int64_t x = valueToInt64(a), y = valueToInt64(b);
        if (y == 0) raise(QStringLiteral("EDivByZero"), QStringLiteral("Division by zero"));
        // Dividing by -1 is done as unsigned negation because INT64_MIN / -1 overflows in C++. The
        // remainder for -1 is always 0.
        if (y == -1) return Value::integer(op == OP_IDIVV ? std::int64_t(0 - std::uint64_t(x)) : 0);
        return Value::integer(op == OP_IDIVV ? x / y : x % y);
    }
    // The float path is taken for '/' or when either side is Float, Currency or Date.
    if (op == OP_DIVV || isFloatTag(a.t) || isFloatTag(b.t)) {
        const double x = valueToDouble(a), y = valueToDouble(b);
        Tag tag = Tag::Float;
        // Adding or subtracting a Date keeps Date (Date + 1 is a Date), while Date − Date or Date
        // + Date gives Float. Otherwise Currency spreads except under '/': Currency * 2 is
        // Currency, Currency / 2 is Float.
        if ((a.t == Tag::Date || b.t == Tag::Date) && (op == OP_ADDV || op == OP_SUBV)) tag = a.t == b.t ? Tag::Float : Tag::Date;
        else if ((a.t == Tag::Curr || b.t == Tag::Curr) && op != OP_DIVV) tag = Tag::Curr;
        switch (op) {
        case OP_ADDV: return Value::real(finite(x + y), tag);
        case OP_SUBV: return Value::real(finite(x - y), tag);
        case OP_MULV: return Value::real(finite(x * y), tag);
        // Only OP_DIVV reaches the default case, because IDIV and MOD returned above.
        default:
            if (y == 0) floatDivideByZero(x);
            return Value::real(finite(x / y));
        }
    }
    // Integer sums are made in unsigned arithmetic so overflow wraps instead of being undefined.
    const std::uint64_t x = std::uint64_t(valueToInt64(a)), y = std::uint64_t(valueToInt64(b));
    // an Int64 in the sum keeps the result Int64
    Value r = Value::integer(std::int64_t(op == OP_ADDV ? x + y : op == OP_SUBV ? x - y : x * y));
    // One Int64 operand makes the result Int64; two Integers give Int.
    if (a.t == Tag::Wide || b.t == Tag::Wide) r.t = Tag::Wide;
    return r;
}

// a mod k for the operands of MODIK: k, then its reciprocal
[[gnu::always_inline]] inline std::int64_t modConstant(std::int64_t a, const std::int32_t* k)
{
    // Operands: k[0] is the divisor, and k[1], k[2] are combined by remainder::joined for
    // remainder::of. A dividend outside the 32-bit range takes the plain % route and is wrapped
    // after.
    if (a != std::int32_t(a)) [[unlikely]] return wrap32(a % k[0]);
    return remainder::of(std::int32_t(a), k[0], remainder::joined(k[1], k[2]));
}

inline bool cmpInt(std::int64_t a, std::int64_t b, int cond)
{
    switch (cond) {
    case C_EQ: return a == b;
    case C_NE: return a != b;
    case C_LT: return a < b;
    case C_LE: return a <= b;
    case C_GT: return a > b;
    default: return a >= b;
    }
}

// c is a three-way result (negative, zero, positive). The default case answers C_GE.
int cmpResult(int c, int cond)
{
    switch (cond) {
    case C_EQ: return c == 0;
    case C_NE: return c != 0;
    case C_LT: return c < 0;
    case C_LE: return c <= 0;
    case C_GT: return c > 0;
    default: return c >= 0;
    }
}

bool compareV(const Value& a, const Value& b, int cond)
{
    // Null is equal only to Null. Null <= Null and Null >= Null hold, strict orders never do, and
    // Null against any other value is false for everything but <>.
    if (valueIsNull(a) || valueIsNull(b)) {
        const bool both = valueIsNull(a) && valueIsNull(b);
        if (cond == C_EQ) return both;
        if (cond == C_NE) return !both;
        return both && (cond == C_LE || cond == C_GE);
    }
    // Text and Empty compare as text, so Empty = '' is true and the comparison is by UTF-16 code
    // units.
    if ((a.t == Tag::Str || a.t == Tag::Empty) && (b.t == Tag::Str || b.t == Tag::Empty))
        return cmpResult(QString::compare(strOf(a), strOf(b)), cond);
    // Any other mix compares as numbers: '10' > 9 is true because the text is read as 10.
    const Value x = numberOf(a), y = numberOf(b);
    if (isFloatTag(x.t) || isFloatTag(y.t)) {
        const double p = valueToDouble(x), q = valueToDouble(y);
        return cmpResult(p < q ? -1 : p > q ? 1 : 0, cond);
    }
    const std::int64_t p = valueToInt64(x), q = valueToInt64(y);
    return cmpResult(p < q ? -1 : p > q ? 1 : 0, cond);
}

} // namespace

Vm::Vm(Env& env) : env_(env) {}

// Slots from sp_ upward hold no references, so releasing the live part is enough before the pages
// are unmapped.
Vm::~Vm()
{
    // A VM that never ran has no stack mapped.
    if (!stack_) return;
    for (Value* v = stack_; v < sp_; ++v) v->release();
    munmap(stack_, capacity_ * sizeof(Value));
}

// Anonymous pages read as zero, which is an empty Value: the region needs no
// construction and costs memory only as deep as the calls go.
void Vm::reserveStack()
{
    // Fresh anonymous pages read as zero, and a zero tag is Empty with a zero payload. That is the
    // invariant plainCopy and the placement constructions in CALL rely on.
    static_assert(int(Tag::Empty) == 0);
    // Tries 2^24 slots, then halves the request down to 2^16 (nine attempts). MAP_NORESERVE asks
    // for address space without reserving swap for it.
    for (std::size_t n = kStackSize; n >= kStackKept; n /= 2) {
        void* p = mmap(nullptr, n * sizeof(Value), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) continue;
        stack_ = static_cast<Value*>(p);
        capacity_ = n;
        sp_ = peak_ = stack_;
        return;
    }
    // Not even the smallest stack could be mapped.
    throw std::bad_alloc();
}

// Gives back the pages a deep recursion touched once the outermost call is over.
void Vm::trimStack()
{
    // Trims only when a run went past the kept part and the stack is now back inside it. A deep
    // frame still live is never touched.
    Value* keep = stack_ + kStackKept;
    if (peak_ <= keep || sp_ > keep) return;
    const std::size_t page = 4096;
    // The start is rounded up to a page boundary, so a page holding live slots below keep is never
    // discarded.
    char* from = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(keep) + page - 1) & ~(page - 1));
    char* to = reinterpret_cast<char*>(peak_ + 1);
    // MADV_DONTNEED on private anonymous pages makes them read as zero again, so the discarded
    // slots are Empty Values once more.
    if (to > from) madvise(from, std::size_t(to - from), MADV_DONTNEED);
    // The next deep run measures its peak from the kept size again.
    peak_ = keep;
}

void Vm::resetGlobals()
{
    // Globals start from the program's initial values, copied. Without a program there are none.
    globals_ = env_.prog ? env_.prog->globalInit : std::vector<Value>();
    routinesOf_ = nullptr;   // a new program: its routines are found anew
    // Clears the one-entry procedural-call cache that procTarget reads.
    lastProcFn_ = -1;
}

Value Vm::makeExc(const QString& cls, const QString& msg) { return Value::exc(cls, msg); }

// Always throws. Callers inside loop must SYNC first so that handle() sees the current pc and sp.
void Vm::error(const QString& cls, const QString& msg) { throw Thrown{makeExc(cls, msg)}; }

Value* Vm::upSlot(int depth, int slot)
{
    // Depth 1 is the current frame's static link, the frame of the routine that lexically encloses
    // it. Each further depth follows one more link.
    int f = frames_.back().link;
    for (int i = 1; i < depth && f >= 0; ++i) f = frames_[size_t(f)].link;
    // A negative index means the chain ran out before reaching the wanted depth.
    if (f < 0) error(QStringLiteral("Exception"), QStringLiteral("Invalid access to an outer variable"));
    const Function& fn = env_.prog->fns[size_t(frames_[size_t(f)].fn)];
    // Only parameters and locals may be reached, not the outer frame's evaluation stack.
    if (slot < 0 || slot >= fn.nparams + int(fn.slotInit.size()))
        error(QStringLiteral("Exception"), QStringLiteral("Invalid access to an outer variable"));
    // The address stays valid while that frame lives, because the stack mapping never moves.
    return stack_ + frames_[size_t(f)].base + slot;
}

namespace {
ScriptLimits& processLimits()
{
    // One set of limits for the whole process, shared by every engine; Engine::setLimits replaces
    // it.
    static ScriptLimits limits;
    return limits;
}

// What a value holds beyond its slot: its share of a text or an array.
std::int64_t heapBytes(const Value& v)
{
    switch (v.t) {
    // A shared text or array is counted in shares: a 100-character capacity held by four slots
    // counts (200 + 32) / 4 = 58 bytes each. Exceptions and sets count in full.
    case Tag::Str: return (std::int64_t(v.s().capacity()) * 2 + 32) / v.h->rc;
    case Tag::Arr: return (std::int64_t(v.a()->v.capacity()) * std::int64_t(sizeof(Value)) + 48) / v.h->rc;
    case Tag::Exc: return std::int64_t(v.e()->msg.size() + v.e()->cls.size()) * 2 + 64;
    case Tag::Set: return std::int64_t(sizeof(SetObj));
    default: return 0;
    }
}
} // namespace

void Engine::setLimits(const ScriptLimits& limits) { processLimits() = limits; }
ScriptLimits Engine::limits() { return processLimits(); }

std::int64_t Vm::heldByFrames() const
{
    // Every live slot of every activation on this VM counts 16 bytes, plus its share of the heap.
    // The walk is linear in the stack's depth, which is why checkCallMemory runs only now and
    // then.
    std::int64_t bytes = std::int64_t(sp_ - stack_) * std::int64_t(sizeof(Value));
    for (const Value* v = stack_; v < sp_; ++v) bytes += heapBytes(*v);
    return bytes;
}

// A deep recursion is measured now and then, the sooner the faster its
// frames grew, so one whose frames hold large texts ends before it holds
// much more than the limit.
void Vm::checkCallMemory()
{
    // held is compared with the limit first; past it, the script gets EStackOverflow with the
    // limit shown in MB.
    const std::int64_t limit = processLimits().callMemory;
    const std::int64_t held = heldByFrames();
    const std::size_t depth = frames_.size();
    if (held > limit)
        error(QStringLiteral("EStackOverflow"), QStringLiteral("Stack overflow: the calls under way hold more than %1 MB")
                                                    .arg(limit >> 20));
    // The next check is planned from the larger of the average frame size and the growth per frame
    // since the last check. Example with a 64 MB limit: 2 MB held at depth 500, 8 MB at depth 1000
    // gives a recent 12583 bytes per frame, (64−8) MB / 2 / 12583 ≈ 2333 frames, so the next check
    // comes at depth 3333.
    const double average = double(held) / double(std::max<std::size_t>(depth, 1));
    const double recent = depth > checkedDepth_ ? double(held - checkedHeld_) / double(depth - checkedDepth_) : 0;
    const double perFrame = std::max({average, recent, 1.0});
    // Halving the room left means that, at the estimated rate, a check comes before half the
    // remaining room is used. The clamp keeps checks between 16 and 4096 frames apart.
    const auto frames = std::size_t(std::clamp(double(limit - held) / 2 / perFrame, 16.0, 4096.0));
    checkedDepth_ = depth;
    checkedHeld_ = held;
    // The check depth never goes past kMaxCallDepth, where enter refuses anyway.
    checkDepth_ = std::min(depth + frames, std::size_t(Engine::kMaxCallDepth));
}

void Vm::rearmCallMemory()
{
    // The next check comes kFirstMemoryCheck frames deeper. With a zero baseline, its "recent"
    // rate is the whole amount held divided by the whole depth.
    checkDepth_ = frames_.size() + kFirstMemoryCheck;
    checkedDepth_ = 0;
    checkedHeld_ = 0;
}

void Vm::enter(int fi, int nargs, const std::int32_t* ret)
{
    // The caller has already pushed nargs arguments. The frame's base is the first of them, and
    // missing parameters are filled in here.
    const Function& f = env_.prog->fns[size_t(fi)];
    // This depth limit holds whatever the memory check says.
    if (int(frames_.size()) >= Engine::kMaxCallDepth)
        error(QStringLiteral("EStackOverflow"), QStringLiteral("Stack overflow: calls nested too deeply"));
    // Frame memory is measured only at planned depths, not on every call.
    if (frames_.size() >= checkDepth_) checkCallMemory();
    Value* base = sp_ - nargs;
    // The frame needs room for parameters, locals and its deepest evaluation stack, plus 16 slots
    // of slack for instructions that write just above the top.
    Value* top = base + f.nparams + int(f.slotInit.size()) + f.maxStack + 16;
    // Checked before anything is written, so overflow raises instead of writing past the mapping.
    if (top > stack_ + capacity_)
        error(QStringLiteral("EStackOverflow"), QStringLiteral("Stack overflow"));
    // peak_ tells trimStack how far pages were touched.
    if (top > peak_) peak_ = top;
    // Only run() can pass fewer arguments than parameters; the rest start Empty.
    for (int i = nargs; i < f.nparams; ++i) *sp_++ = Value();
    // Locals start from the function's initial values, copied with their counts.
    for (const Value& v : f.slotInit) *sp_++ = v;
    // the enclosing routine's frame: walk the caller's static chain to level f.level - 1
    int link = -1;
    // Only nested routines (level above 1) need a static link. The walk follows links from the
    // newest frame until it reaches a frame of a lower level: a level-3 routine called by a
    // level-3 sibling links to the sibling's level-2 parent.
    if (f.level > 1 && !frames_.empty()) {
        int cur = int(frames_.size()) - 1;
        while (cur >= 0 && env_.prog->fns[size_t(frames_[size_t(cur)].fn)].level >= f.level)
            cur = frames_[size_t(cur)].link;
        link = cur;
    }
    // ret is null for the entry frame, because RET returns from loop before using it there.
    frames_.push_back(Frame{fi, int(base - stack_), link, ret});
}

namespace {
// The environment running on this thread. Activation restores the outer one, so a run nested in
// another VM's native call sees its own.
thread_local Vm::Env* g_running = nullptr;
} // namespace

Vm::Env* Vm::running() { return g_running; }

// The host's entry point. It can also be entered again from within a native call of a script this
// VM is running.
Value Vm::run(int fi, std::vector<Value>& args, std::vector<Value>* capture)
{
    // while the pause hook runs, no script does (the events it lets through ask for some)
    if (!pause::enter()) return Value();
    // pause::leave runs on every way out, including the ScriptError thrown by handle().
    struct Leave { ~Leave() { pause::leave(); } } leave;
    // The outermost call starts with fresh member-site caches, since the program or the host
    // objects may have changed between runs.
    if (frames_.empty()) forgetSites();
    if (!stack_) reserveStack();
    // what fails before the loop runs leaves as the host's error type
    auto refuse = [](const QString& msg) { throw ScriptError(QStringLiteral("EStackOverflow"), msg); };
    // Nested entries are limited separately from script call depth, because each one also uses
    // machine stack.
    if (activations_ >= Engine::kMaxReentry)
        refuse(QStringLiteral("Stack overflow: calls nested too deeply"));
    // the code kind is chosen for the outermost call: every frame of a run uses the same
    if (activations_ == 0)
        kind_ = env_.lineHook ? CodeKind::Marked : env_.trackStatements ? CodeKind::Tracked : CodeKind::Fast;
    // Saves the caller's pc_ and the running environment and counts this activation. The outermost
    // one, when it ends, also trims the stack and rearms the memory check.
    struct Activation {
        Vm& vm;
        const std::int32_t* pc;
        Env* outer;
        Activation(Vm& v) : vm(v), pc(v.pc_), outer(std::exchange(g_running, &v.env_)) { ++vm.activations_; }
        ~Activation()
        {
            g_running = outer;
            vm.pc_ = pc;
            if (--vm.activations_ == 0) {
                vm.trimStack();
                vm.rearmCallMemory();
            }
        }
    } act(*this);
    // These mark this activation's bottom: RET returns from loop when the frame count falls back
    // to entryFrames, and handle() uses only handlers above handlersBase.
    const size_t entryFrames = frames_.size();
    const size_t handlersBase = handlers_.size();
    Value* entrySp = sp_;
    // The arguments, plus slack, must fit before anything is pushed.
    if (sp_ + args.size() + 16 > stack_ + capacity_)
        refuse(QStringLiteral("Stack overflow"));
    // The caller's vector is left holding Empty values, because a move leaves its source Empty.
    for (Value& a : args) *sp_++ = std::move(a);
    try {
        enter(fi, int(args.size()), nullptr);
    } catch (const Thrown& t) {
        while (sp_ > entrySp) (--sp_)->release();
        // The pushed arguments were popped above. A failure to enter the frame goes to the host as
        // ScriptError, without passing through script handlers.
        refuse(t.exc.e()->msg);
    }
    // Each handled exception resumes loop at the handler's target. A ScriptError thrown by
    // handle() leaves run altogether.
    for (;;) {
        try {
            loop(entryFrames, capture);
            // loop returns with the routine's result alone on top of this activation's part of the
            // stack.
            Value r = std::move(*--sp_);
            return r;
        } catch (Thrown& t) {
            // Script raises and VM errors arrive as Thrown and keep their class, message and
            // position.
            if (handle(std::move(t.exc), handlersBase, entryFrames)) continue;
        } catch (const ConversionError& e) {
            // Conversion failures from Variant become EConvertError, which a script can catch.
            if (handle(makeExc(QStringLiteral("EConvertError"), e.message()), handlersBase, entryFrames)) continue;
        } catch (const ScriptError& e) {
            // A ScriptError from a nested run or a native call keeps its class, position and unit.
            Value x = makeExc(e.className, e.message);
            x.e()->pos = e.position;
            x.e()->unit = e.unit;
            if (handle(std::move(x), handlersBase, entryFrames)) continue;
        } catch (const std::bad_alloc&) {
            // Allocation failure becomes a catchable EOutOfMemory instead of ending the host.
            if (handle(makeExc(QStringLiteral("EOutOfMemory"), QStringLiteral("Out of memory")), handlersBase, entryFrames)) continue;
        } catch (const std::exception& e) {
            // Any other standard exception becomes a plain Exception carrying its what() text.
            if (handle(makeExc(QStringLiteral("Exception"), QString::fromUtf8(e.what())), handlersBase, entryFrames)) continue;
        }
        // handle() has unwound this activation and thrown the ScriptError
    }
}

// The statement the current frame was running when the VM last synchronised:
// the last mark written before that place, whichever code runs.
int Vm::positionAt() const
{
    // Returns -1 when nothing is running or when pc_ is not within the current function's code.
    if (frames_.empty() || !pc_) return -1;
    const Function& f = env_.prog->fns[size_t(frames_[frames_.size() - 1].fn)];
    const std::vector<std::int32_t>& code = codeOf(f);
    if (pc_ <= code.data() || pc_ > code.data() + code.size()) return -1;
    // pc_ points past at least the opcode, so the instruction being run starts at or before pc_ −
    // 1.
    const std::int32_t at = std::int32_t(pc_ - code.data() - 1);
    const CodeKind kind = kind_;
    // marks is ordered by offset. The first mark past `at` is found, and the one before it is the
    // last mark reached. With marks at 0, 10 and 25 and at = 12, the mark at 10 gives the
    // position.
    auto it = std::upper_bound(f.marks.begin(), f.marks.end(), at, [kind](std::int32_t off, const Function::Mark& m) {
        return off < (kind == CodeKind::Marked ? m.code : kind == CodeKind::Tracked ? m.tracked : m.fast);
    });
    return it == f.marks.begin() ? -1 : std::prev(it)->pos;
}

const std::vector<std::int32_t>& Vm::codeOf(const Function& f) const
{
    // The same choice of code as loop makes, so offsets read from pc_ match the table of the code
    // being run.
    return kind_ == CodeKind::Marked ? f.code : kind_ == CodeKind::Tracked ? f.tracked : f.fast;
}

namespace {

// Instructions that neither call out, return nor raise: nothing can ask
// which statement ran last while only these run.
bool quiet(int op)
{
    // Division, float operations, calls, member access and conversions are absent because they can
    // raise or call out. DIVI can raise on zero, so it is not quiet.
    switch (op) {
    case OP_NOP: case OP_PUSHI: case OP_PUSHK: case OP_PUSHE: case OP_PUSHNULL: case OP_PUSHX: case OP_POP: case OP_DUP:
    case OP_LDL: case OP_STL: case OP_LDG: case OP_STG: case OP_LDLN: case OP_STLN: case OP_LDGN: case OP_STGN:
    case OP_MOVLN: case OP_ADDTOL: case OP_ADDTOG: case OP_LDLR: case OP_STLR: case OP_REFL: case OP_REFG:
    case OP_ADDI: case OP_SUBI: case OP_MULI: case OP_ADDL: case OP_SUBL: case OP_MULL: case OP_NEGI: case OP_NEGL:
    case OP_NOTB: case OP_NOTI: case OP_ANDI: case OP_ORI: case OP_XORI: case OP_SHLI: case OP_SHRI: case OP_SHRI32:
    case OP_WRAP32: case OP_CMPI: case OP_BIT: case OP_I2F: case OP_TOVAR: case OP_ADDIK: case OP_ADDLK:
    case OP_MODIK: case OP_MODIKSTL: case OP_CMPIK: case OP_LDLADDIK: case OP_ADDILL:
    case OP_JMP: case OP_JF: case OP_JT: case OP_JFK: case OP_JTK: case OP_JNCMPI: case OP_JNCMPIK: case OP_JNCMPLK:
    case OP_FORL: case OP_FORLD: case OP_FORG: case OP_FORGD:
        return true;
    default:
        return false;
    }
}

// One word for the opcode plus the operand count from opInfo. Every walk over the code steps by
// this.
int instructionSize(const std::vector<std::int32_t>& c, size_t pc) { return 1 + opInfo(c[pc]).operands; }

// Per offset: whether the mark there can be the last one run when something
// asks (a path from it reaches an instruction that is not quiet before it
// reaches another mark). Marks that cannot are left out of the tracked code.
std::vector<char> seenMarks(const std::vector<std::int32_t>& c)
{
    // Offsets where instructions start; only these are visited, never operand words.
    std::vector<size_t> starts;
    for (size_t pc = 0; pc < c.size(); pc += size_t(instructionSize(c, pc))) starts.push_back(pc);
    // per offset: a path from that instruction reaches a question before a mark
    std::vector<char> asks(c.size() + 1, 0);
    // Running off the end counts as asking, like a return.
    asks[c.size()] = 1;
    // Jumps outside the code are treated as asking, so such a mark is kept.
    auto asksAt = [&](std::int64_t pc) { return pc < 0 || size_t(pc) >= c.size() || asks[size_t(pc)]; };
    // Instructions are visited in reverse for forward flow, and the pass repeats until nothing
    // changes so that backward jumps (loops) carry the flag too.
    for (bool changed = true; changed;) {
        changed = false;
        for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
            const size_t pc = *it;
            const int op = c[pc];
            // A mark stops the walk: a path that meets another mark first does not make the
            // earlier mark seen.
            if (asks[pc] || op == OP_LINE) continue;
            bool a = !quiet(op);
            // JMP has no fall-through; every other quiet instruction passes the flag on from the
            // instruction after it.
            if (!a && op != OP_JMP) a = asksAt(std::int64_t(pc) + instructionSize(c, pc));
            // A jump also carries the flag from its target. jumpOperand gives the operand index
            // that holds it, or a negative value when there is none.
            if (const int j = jumpOperand(op); !a && j >= 0) a = asksAt(c[pc + 1 + size_t(j)]);
            if (a) asks[pc] = changed = true;
        }
    }
    std::vector<char> seen(c.size(), 0);
    for (size_t pc : starts)
        if (c[pc] == OP_LINE) seen[pc] = asksAt(std::int64_t(pc) + 2);
    return seen;
}

// The code without the marks `keep` refuses, its jumps retargeted; `at`
// receives each offset's place in it (a jump to a mark left out lands on
// the instruction after it).
std::vector<std::int32_t> withoutMarks(const std::vector<std::int32_t>& c, const std::vector<char>& keep,
                                       std::vector<std::int32_t>& at)
{
    // at maps each old offset to its new one. A dropped mark takes the offset of the next kept
    // instruction, because n does not advance for it.
    at.assign(c.size() + 1, 0);
    std::int32_t n = 0;
    for (size_t pc = 0; pc < c.size(); pc += size_t(instructionSize(c, pc))) {
        at[pc] = n;
        if (c[pc] != OP_LINE || keep[pc]) n += instructionSize(c, pc);
    }
    // The end offset maps too, for jumps that target the end of the code.
    at[c.size()] = n;
    std::vector<std::int32_t> out;
    out.reserve(size_t(n));
    for (size_t pc = 0; pc < c.size(); pc += size_t(instructionSize(c, pc))) {
        if (c[pc] == OP_LINE && !keep[pc]) continue;
        const size_t from = out.size();
        out.insert(out.end(), c.begin() + std::ptrdiff_t(pc), c.begin() + std::ptrdiff_t(pc) + instructionSize(c, pc));
        // Jump targets are rewritten through at. For [LINE p][PUSHI 1][JMP 0] with the mark
        // dropped, the jump still lands on PUSHI, at new offset 0.
        if (const int j = jumpOperand(c[pc]); j >= 0) out[from + 1 + size_t(j)] = at[size_t(c[pc + 1 + size_t(j)])];
    }
    return out;
}

} // namespace

// Builds the two mark-free forms of the code and the mark table. This must run before the VM runs
// fast or tracked code, since positionAt maps offsets back through the table.
void stripMarks(Function& f)
{
    const auto& c = f.code;
    std::vector<std::int32_t> fastAt, trackedAt;
    // The fast code keeps no marks at all, so no statement position is known while it runs.
    f.fast = withoutMarks(c, std::vector<char>(c.size(), 0), fastAt);
    f.tracked = withoutMarks(c, seenMarks(c), trackedAt);
    f.marks.clear();
    for (size_t pc = 0; pc < c.size(); pc += size_t(instructionSize(c, pc)))
        if (c[pc] == OP_LINE) f.marks.push_back(Function::Mark{fastAt[pc], trackedAt[pc], std::int32_t(pc), c[pc + 1]});
}

// Jumps to the innermost handler of this activation, or unwinds it and throws.
bool Vm::handle(Value exc, size_t handlersBase, size_t entryFrames)
{
    // The exception object is shared with the Value held here, so filling in pos and unit changes
    // what the handler or the host sees.
    ExcObj* e = exc.e();
    // The position comes from the frame still current, before anything is unwound, and is given
    // only when the exception has none yet.
    const int pos = positionAt();
    if (e->pos.isEmpty() && pos >= 0 && size_t(pos) < env_.prog->positions.size()) {
        const PosInfo& p = env_.prog->positions[size_t(pos)];
        e->pos = QStringLiteral("%1:%2").arg(p.line).arg(p.col);
        e->unit = size_t(p.unit) < size_t(env_.prog->units.size()) ? env_.prog->units[p.unit] : QString();
    }
    auto unwindTo = [&](size_t frames, Value* sp) {
        while (sp_ > sp) (--sp_)->release();
        // Frames above the target go; their slots were released by the sp walk just before.
        frames_.resize(frames);
    };
    // a stopped script runs none of its handlers: they could go on looping
    if (e->cls == pause::kStoppedClass) handlers_.resize(handlersBase);
    // Handlers below handlersBase belong to an outer activation of run and are left to that one.
    if (handlers_.size() > handlersBase) {
        const Handler h = handlers_.back();
        handlers_.pop_back();
        // Unwinds to the handler's frame and to the sp it had at TRY, then pushes the exception
        // for the handler code to inspect.
        unwindTo(size_t(h.frame) + 1, stack_ + h.sp);
        // Unwinding far below the depth last measured makes the next descent measured afresh.
        if (frames_.size() < checkedDepth_ / 2) rearmCallMemory();
        *sp_++ = std::move(exc);
        // loop picks up pendingTarget_ on re-entry and starts there instead of at the code's
        // start.
        pendingTarget_ = h.target;
        return true;
    }
    const Frame& entry = frames_[entryFrames];
    // Without a handler, the whole activation goes, including its arguments, and the host gets a
    // ScriptError with the filled-in position.
    unwindTo(entryFrames, stack_ + entry.base - 0);
    if (frames_.size() < checkedDepth_ / 2) rearmCallMemory();
    throw ScriptError(e->cls, e->msg, e->pos, e->unit);
}


// The instructions the main loop dispatches to directly.
#define KESTRO_VM_DIRECT(X) \
    X(NOP) X(LINE) X(PUSHI) X(PUSHK) X(PUSHE) X(PUSHNULL) X(PUSHX) X(POP) X(DUP) X(LDL) X(STL) \
    X(LDG) X(STG) X(LDLN) X(STLN) X(LDGN) X(STGN) X(MOVLN) X(ADDTOL) X(ADDTOG) X(LDU) X(STU) X(LDLR) \
    X(STLR) X(LDUR) X(STUR) X(REFL) X(REFG) X(REFU) X(APPL) X(APPG) X(APPLR) X(ADDI) X(SUBI) X(MULI) \
    X(ADDL) X(SUBL) X(MULL) X(DIVI) X(MODI) X(DIVL) X(MODL) X(ADDF) X(SUBF) X(MULF) X(DIVF) X(ADDS) \
    X(NEGI) X(NEGL) X(NEGF) X(NOTB) X(NOTI) X(ANDI) X(ORI) X(XORI) X(ANDNOT) X(SHLI) X(SHRI) \
    X(SHRI32) X(WRAP32) X(CMPI) X(CMPF) X(CMPS) X(INSET) X(INMASK) X(BIT) X(I2F) X(C2S) X(S2C) \
    X(TOINT) X(TOI64) X(TOFLT) X(TOSTR) X(TOBOOL) X(TOCURR) X(TODATE) X(TOCHAR) X(TOVAR) X(ADDIK) \
    X(ADDLK) X(MODIK) X(MODIKSTL) X(CMPIK) X(LDLADDIK) X(ADDILL) X(JNCMPLK) X(JNCMPI) X(JNCMPIK) X(LDIDXL) X(LDIDXG) \
    X(LDSIDXL) X(LDSIDXG) X(STIDXL) X(STIDXG) X(UNDER) X(JMP) X(JF) X(JT) X(JFK) X(JTK) X(FORL) \
    X(FORLD) X(FORG) X(FORGD) X(CALL) X(RET) X(CALLN) X(LDIDX) X(LDSIDX) X(STPATH) X(GETM) X(SETM) \
    X(CALLM) X(IGETM) X(ISETM) X(TRY) X(ENDTRY) X(CALLP) X(ADDV) X(SUBV)

// Runs until a RET brings the frame count back to entryFrames. capture, when given, receives the
// entry routine's final parameters.
void Vm::loop(size_t entryFrames, std::vector<Value>* capture)
{
    const Program& prog = *env_.prog;
    // The code vector is chosen once; every call and return in this loop uses the same kind.
    std::vector<std::int32_t> Function::*const kind =
        kind_ == CodeKind::Marked ? &Function::code : kind_ == CodeKind::Tracked ? &Function::tracked : &Function::fast;
    auto codeFor = [kind](const Function& f) { return (f.*kind).data(); };
    const std::int32_t* code = codeFor(prog.fns[size_t(frames_.back().fn)]);
    const std::int32_t* pc = code;
    // Set by handle() when a catch is resumed: execution restarts at the handler in the frame left
    // on top.
    if (pendingTarget_ >= 0) { pc = code + pendingTarget_; pendingTarget_ = -1; }
    Value* base = stack_ + frames_.back().base;
    Value* sp = sp_;
    Value* const globals = globals_.data();
    Value* const stackEnd = stack_ + capacity_;
    // a return to this depth (below which the frames' memory was measured) looks at it again
    std::size_t lowMark = std::max(entryFrames, checkedDepth_ / 2);
    // sp_ is the truth whenever something may throw or re-enter
#define SYNC() (sp_ = sp, pc_ = pc)
// Needed after calls that push or pop through sp_ themselves, such as native calls, enter and
// storePath.
#define RELOAD() (sp = sp_)
    // Threaded dispatch: each instruction jumps straight to the next one's
    // code, so the branch predictor sees one indirect jump per instruction
    // kind instead of one for all. Instructions without their own label go
    // through the switch.
    // The table is this VM's, registered while it lives (pause.h): a pause
    // request turns its jumps and calls to `check`.
    if (!pause::installed()) {
        // Every opcode starts at the switch; the directly dispatched ones get their own labels.
        // Label addresses are fixed for this function, so a table built on the first call stays
        // valid for later ones.
        void* handlers[OP_COUNT];
        std::fill(std::begin(handlers), std::end(handlers), &&generic);
#define DIRECT(name) handlers[OP_##name] = &&L_##name;
        KESTRO_VM_DIRECT(DIRECT)
#undef DIRECT
        pause::install(handlers, &&check);
    }
    // Entries are atomic so that a pause request can redirect them to `check` while the loop is
    // running.
    std::atomic<void*>* const dispatch = table_.entries;
#define CASE(name) case OP_##name: L_##name:
// a computed goto runs no destructors: a handler releases its local Values before NEXT
#define NEXT() do { op = *pc++; goto *dispatch[op].load(std::memory_order_relaxed); } while (0)
    // op is kept outside the loop because `check` needs it to resume the instruction it
    // interrupted.
    int op;
    for (;;) {
        op = *pc++;
        goto *dispatch[op].load(std::memory_order_relaxed);
    // Reached through a redirected entry: the VM state is published, the pause is served, and
    // execution goes on at the address pause::handler gives for op.
    check:
        SYNC();
        pause::check();
        goto *pause::handler(op);
    // CASE labels are both switch cases and goto targets, so opcodes without a direct entry run
    // the same code.
    generic:
        switch (op) {
        CASE(NOP) NEXT();
        CASE(LINE)
            env_.lastStatement = *pc;
            // The operand indexes prog.positions. SYNC comes first because the hook may read the
            // VM's state or raise.
            if (env_.lineHook) {
                SYNC();
                const PosInfo& p = prog.positions[size_t(*pc)];
                env_.lineHook(size_t(p.unit) < size_t(prog.units.size()) ? prog.units[p.unit] : emptyString(), p.line, p.col);
                RELOAD();
            }
            // Skips the position operand.
            ++pc;
            NEXT();
        // The 32-bit operand is sign-extended into an Int.
        CASE(PUSHI) *sp++ = Value::integer(*pc++); NEXT();
        // Constants are copied with their reference counts, so a text constant is shared, never
        // moved.
        CASE(PUSHK) *sp++ = prog.consts[size_t(*pc++)]; NEXT();
        CASE(PUSHE) *sp++ = Value(); NEXT();
        CASE(PUSHNULL) *sp++ = Value::null(); NEXT();
        CASE(PUSHX) *sp++ = env_.externValues[size_t(*pc++)]; NEXT();
        CASE(POP) (--sp)->release(); NEXT();
        // The slot at sp is Empty, so this copy assignment has nothing to release.
        CASE(DUP) *sp = sp[-1]; ++sp; NEXT();
        CASE(LDL) *sp++ = base[*pc++]; NEXT();
        // Moving leaves the popped slot Empty, which keeps slots above the top free of references.
        CASE(STL) base[*pc++] = std::move(*--sp); NEXT();
        CASE(LDG) *sp++ = globals[*pc++]; NEXT();
        CASE(STG) globals[*pc++] = std::move(*--sp); NEXT();
        // variables of a number type: no reference to count on either side
        CASE(LDLN) plainCopy(*sp++, base[*pc++]); NEXT();
        CASE(STLN) plainCopy(base[*pc++], *--sp); NEXT();
        CASE(LDGN) plainCopy(*sp++, globals[*pc++]); NEXT();
        CASE(STGN) plainCopy(globals[*pc++], *--sp); NEXT();
        // Local-to-local copy: pc[0] is the destination and pc[1] the source.
        CASE(MOVLN) plainCopy(base[pc[0]], base[pc[1]]); pc += 2; NEXT();
        // pc[0] is the variable and pc[1] tells whether it is an Integer (wrapped to 32 bits) or
        // an Int64. The popped addend is a number, so nothing is released.
        CASE(ADDTOL) CASE(ADDTOG) {
            Value& v = op == OP_ADDTOL ? base[pc[0]] : globals[pc[0]];
            const std::int64_t r = std::int64_t(std::uint64_t(v.i) + std::uint64_t((--sp)->i));
            v.i = pc[1] ? wrap32(r) : r;
            pc += 2;
            NEXT();
        }
        // upSlot can raise, so the state is published first.
        CASE(LDU) { SYNC(); *sp++ = *upSlot(pc[0], pc[1]); pc += 2; NEXT(); }
        CASE(STU) { SYNC(); *upSlot(pc[0], pc[1]) = std::move(*--sp); pc += 2; NEXT(); }
        // The local holds a Ref from a var parameter; this reads and writes through it.
        CASE(LDLR) *sp++ = *base[*pc++].r; NEXT();
        CASE(STLR) *base[*pc++].r = std::move(*--sp); NEXT();
        CASE(LDUR) { SYNC(); *sp++ = *upSlot(pc[0], pc[1])->r; pc += 2; NEXT(); }
        CASE(STUR) { SYNC(); *upSlot(pc[0], pc[1])->r = std::move(*--sp); pc += 2; NEXT(); }
        // The reference is a raw address into the stack or the globals, valid while that frame or
        // program lives.
        CASE(REFL) *sp++ = Value::ref(&base[*pc++]); NEXT();
        CASE(REFG) *sp++ = Value::ref(&globals[*pc++]); NEXT();
        CASE(REFU) { SYNC(); *sp++ = Value::ref(upSlot(pc[0], pc[1])); pc += 2; NEXT(); }
        // Appends a character or a text to a string variable in place. mutableStr detaches a
        // shared text first, so other holders keep their copy.
        CASE(APPL) CASE(APPG) CASE(APPLR) {
            Value& target = op == OP_APPL ? base[*pc] : op == OP_APPG ? globals[*pc] : *base[*pc].r;
            ++pc;
            Value x = std::move(*--sp);
            // An Int on the stack is a character code.
            if (x.t == Tag::Int) target.mutableStr().append(QChar(char16_t(x.i)));
            else if (x.t == Tag::Str) {
                // An empty text appended to a variable that is not yet text leaves it as it is, so
                // Empty stays Empty. Anything else turns the target into text.
                if (target.t == Tag::Str || !x.s().isEmpty()) target.mutableStr().append(x.s());
            }
            x.release();
            NEXT();
        }
        // 32-bit arithmetic wraps: 2147483647 + 1 gives -2147483648.
        CASE(ADDI) --sp; sp[-1].i = wrap32(std::int64_t(std::uint64_t(sp[-1].i) + std::uint64_t(sp[0].i))); NEXT();
        CASE(SUBI) --sp; sp[-1].i = wrap32(std::int64_t(std::uint64_t(sp[-1].i) - std::uint64_t(sp[0].i))); NEXT();
        CASE(MULI) --sp; sp[-1].i = wrap32(std::int64_t(std::uint64_t(sp[-1].i) * std::uint64_t(sp[0].i))); NEXT();
        // The result is always tagged Int, whatever integer tags the operands carried.
        CASE(ADDL) --sp; sp[-1].i = std::int64_t(std::uint64_t(sp[-1].i) + std::uint64_t(sp[0].i)); sp[-1].t = Tag::Int; NEXT();
        CASE(SUBL) --sp; sp[-1].i = std::int64_t(std::uint64_t(sp[-1].i) - std::uint64_t(sp[0].i)); sp[-1].t = Tag::Int; NEXT();
        CASE(MULL) --sp; sp[-1].i = std::int64_t(std::uint64_t(sp[-1].i) * std::uint64_t(sp[0].i)); NEXT();
        // A zero divisor raises. A divisor of -1 is done by negation, because the smallest integer
        // divided by -1 overflows.
        CASE(DIVI) CASE(MODI) CASE(DIVL) CASE(MODL) {
            --sp;
            const std::int64_t a = sp[-1].i, b = sp[0].i;
            if (b == 0) { SYNC(); error(QStringLiteral("EDivByZero"), QStringLiteral("Division by zero")); }
            std::int64_t r;
            if (b == -1) r = (op == OP_DIVI || op == OP_DIVL) ? std::int64_t(0 - std::uint64_t(a)) : 0;
            else r = (op == OP_DIVI || op == OP_DIVL) ? a / b : a % b;
            // The Integer forms are wrapped: -2147483648 div -1 becomes 2147483648, which wraps
            // back to -2147483648.
            sp[-1].i = (op == OP_DIVI || op == OP_MODI) ? wrap32(r) : r;
            NEXT();
        }
        // a result no Double holds raises (overflow, 0/0)
#define FLOAT_RESULT() if (!std::isfinite(sp[-1].d)) [[unlikely]] { SYNC(); floatFault(sp[-1].d); }
        // The check comes after the operation; the non-finite result is passed to floatFault to
        // pick the class.
        CASE(ADDF) --sp; sp[-1].d += sp[0].d; FLOAT_RESULT(); NEXT();
        CASE(SUBF) --sp; sp[-1].d -= sp[0].d; FLOAT_RESULT(); NEXT();
        CASE(MULF) --sp; sp[-1].d *= sp[0].d; FLOAT_RESULT(); NEXT();
        CASE(DIVF)
            --sp;
            // The zero test comes before the division, so that 1/0 and 0/0 get their own classes.
            if (sp[0].d == 0) { SYNC(); floatDivideByZero(sp[-1].d); }
            sp[-1].d /= sp[0].d;
            // Division always gives Float, even from Currency or Date operands.
            sp[-1].t = Tag::Float;
            FLOAT_RESULT();
            NEXT();
#undef FLOAT_RESULT
        // A left text no one else holds, such as the result of an earlier +, grows in place. One
        // still held by a variable gets a new text.
        CASE(ADDS) {
            Value b = std::move(*--sp);
            Value& a = sp[-1];
            if (a.t == Tag::Str && a.h->rc == 1) a.mutableStr().append(strOf(b));
            else a = Value::str(strOf(a) + strOf(b));
            b.release();
            NEXT();
        }
        // This fast path is only for whole numbers; every other case goes to arithV through
        // coldOp.
        CASE(ADDV) CASE(SUBV)
            // two whole numbers (a member's value, a Variant counter): added in place
            if ((sp[-2].t == Tag::Int || sp[-2].t == Tag::Wide) && (sp[-1].t == Tag::Int || sp[-1].t == Tag::Wide)) {
                // The sum wraps in 64 bits, and Int64 spreads: Int 5 + Wide 7 is Wide 12.
                const std::uint64_t x = std::uint64_t(sp[-2].i), y = std::uint64_t(sp[-1].i);
                const bool wide = sp[-2].t == Tag::Wide || sp[-1].t == Tag::Wide;
                --sp;
                sp[-1].i = std::int64_t(op == OP_ADDV ? x + y : x - y);
                sp[-1].t = wide ? Tag::Wide : Tag::Int;
                NEXT();
            }
            goto outOfLine;
        // These go straight out of line. ADDV and SUBV reach the same place through outOfLine when
        // they are not two integers.
        case OP_MULV: case OP_DIVV: case OP_IDIVV: case OP_MODV: case OP_NEGV: case OP_NOTV: case OP_ANDV: case OP_ORV: case OP_XORV: case OP_CMPV: case OP_LDIDXV: case OP_SETLEN: case OP_LEN: case OP_HIGH: case OP_LOW: case OP_MKARR: case OP_ISCLS: case OP_ASCLS: case OP_HOSTREF: case OP_RAISE: case OP_EXCIS: case OP_EXCGET: case OP_NEWEXC:
        case OP_NARROW: case OP_MASKREL: case OP_WIDEN: case OP_WSETELEM: case OP_WSETRANGE: case OP_WSETOP: case OP_WSETREL: case OP_WSETIN: case OP_REBASE: case OP_ASSIGNED:
        case OP_HASM: case OP_FMT: case OP_ARRCOPY: case OP_EXCSET:
        outOfLine:
            // rarer instructions live out of line, so the hot loop stays small
            SYNC();
            // coldOp receives pc by value and pushes and pops through sp_, so pc is advanced here
            // by the opcode's full operand count.
            coldOp(op, pc);
            // The operand count comes from opInfo, however many words coldOp read.
            pc += opInfo(op).operands;
            RELOAD();
            NEXT();
        // Negation is done unsigned and then wrapped to 32 bits, so -(-2147483648) stays
        // -2147483648.
        CASE(NEGI) sp[-1].i = wrap32(std::int64_t(0 - std::uint64_t(sp[-1].i))); NEXT();
        CASE(NEGL) sp[-1].i = std::int64_t(0 - std::uint64_t(sp[-1].i)); NEXT();
        CASE(NEGF) sp[-1].d = -sp[-1].d; NEXT();
        // NOTB gives 1 or 0.
        CASE(NOTB) sp[-1].i = !sp[-1].i; NEXT();
        // NOTI is a bitwise complement of the whole payload.
        CASE(NOTI) sp[-1].i = ~sp[-1].i; NEXT();
        CASE(ANDI) --sp; sp[-1].i &= sp[0].i; NEXT();
        CASE(ORI) --sp; sp[-1].i |= sp[0].i; NEXT();
        CASE(XORI) --sp; sp[-1].i ^= sp[0].i; NEXT();
        CASE(ANDNOT) --sp; sp[-1].i &= ~sp[0].i; NEXT();
        // Shift counts outside 0..63 give 0 instead of the undefined result C++ gives.
        CASE(SHLI) --sp; sp[-1].i = sp[0].i >= 0 && sp[0].i < 64 ? std::int64_t(std::uint64_t(sp[-1].i) << sp[0].i) : 0; NEXT();
        CASE(SHRI) --sp; sp[-1].i = sp[0].i >= 0 && sp[0].i < 64 ? std::int64_t(std::uint64_t(sp[-1].i) >> sp[0].i) : 0; NEXT();
        // Shifts as an unsigned 32-bit value: -1 shr 28 gives 15, not -1.
        CASE(SHRI32) --sp; sp[-1].i = sp[0].i >= 0 && sp[0].i < 32 ? std::int64_t(std::uint32_t(sp[-1].i) >> sp[0].i) : 0; NEXT();
        CASE(WRAP32) sp[-1].i = wrap32(sp[-1].i); NEXT();
        CASE(CMPI) --sp; sp[-1] = Value::boolean(cmpResult(sp[-1].i < sp[0].i ? -1 : sp[-1].i > sp[0].i ? 1 : 0, *pc++)); NEXT();
        // Direct comparisons, so a NaN operand makes every condition false except <>.
        CASE(CMPF) {
            --sp;
            const double a = sp[-1].d, b = sp[0].d;
            const int cond = *pc++;
            bool r;
            switch (cond) {
            case C_EQ: r = a == b; break;
            case C_NE: r = a != b; break;
            case C_LT: r = a < b; break;
            case C_LE: r = a <= b; break;
            case C_GT: r = a > b; break;
            default: r = a >= b; break;
            }
            sp[-1] = Value::boolean(r);
            NEXT();
        }
        // strOf makes Empty compare as the empty text.
        CASE(CMPS) {
            const bool r = cmpResult(QString::compare(strOf(sp[-2]), strOf(sp[-1])), *pc++);
            (--sp)->release();
            sp[-1] = Value::boolean(r);
            NEXT();
        }
        // A small set is a 64-bit mask: 3 in a mask of 8 is true. Items outside 0..63 are never
        // members.
        CASE(INSET) --sp; sp[-1] = Value::boolean(sp[-1].i >= 0 && sp[-1].i < 64 && ((std::uint64_t(sp[0].i) >> sp[-1].i) & 1)); NEXT();
        CASE(INMASK) --sp; sp[-1] = Value::boolean((sp[-1].i & sp[0].i) != 0); NEXT();
        // Turns an item into its mask bit, so 3 gives 8. Out-of-range items give 0.
        CASE(BIT) sp[-1].i = sp[-1].i >= 0 && sp[-1].i < 64 ? std::int64_t(std::uint64_t(1) << sp[-1].i) : 0; sp[-1].t = Tag::Int; NEXT();
        CASE(I2F) sp[-1].d = double(sp[-1].i); sp[-1].t = Tag::Float; NEXT();
        // Conversions share convert(). SYNC comes first because reading text or Null can raise.
        CASE(C2S) CASE(S2C) CASE(TOINT) CASE(TOI64) CASE(TOFLT) CASE(TOSTR)
        CASE(TOBOOL) CASE(TOCURR) CASE(TODATE) CASE(TOCHAR) CASE(TOVAR)
        case OP_ORDV:
            SYNC();
            convert(op, sp[-1]);
            NEXT();
        // The constant is sign-extended, added, and wrapped to 32 bits.
        CASE(ADDIK) sp[-1].i = wrap32(std::int64_t(std::uint64_t(sp[-1].i) + std::uint64_t(std::int64_t(*pc++)))); NEXT();
        CASE(ADDLK) sp[-1].i = std::int64_t(std::uint64_t(sp[-1].i) + std::uint64_t(std::int64_t(*pc++))); sp[-1].t = Tag::Int; NEXT();
        // MODIK takes three operand words; see modConstant.
        CASE(MODIK) sp[-1].i = modConstant(sp[-1].i, pc); pc += 3; NEXT();
        // The remainder goes straight into local pc[3] without a push, keeping the operand's tag.
        // That makes four operand words.
        CASE(MODIKSTL) {
            --sp;
            Value& v = base[pc[3]];
            v.t = sp->t;
            v.i = modConstant(sp->i, pc);
            pc += 4;
            NEXT();
        }
        // pc[0] is the condition and pc[1] the constant.
        CASE(CMPIK) sp[-1] = Value::boolean(cmpInt(sp[-1].i, pc[1], pc[0])); pc += 2; NEXT();
        // Both operands are popped. Execution goes on after the two operand words when the
        // comparison holds and jumps to pc[1] when it fails.
        CASE(JNCMPI)
            sp -= 2;
            pc = cmpInt(sp[0].i, sp[1].i, pc[0]) ? pc + 2 : code + pc[1];
            NEXT();
        // Fused load-and-add: local pc[0] plus constant pc[1], wrapped to 32 bits.
        CASE(LDLADDIK)
            plainCopy(*sp, base[pc[0]]);
            sp->i = wrap32(std::int64_t(std::uint64_t(sp->i) + std::uint64_t(std::int64_t(pc[1]))));
            ++sp;
            pc += 2;
            NEXT();
        // Fused sum of locals pc[0] and pc[1], wrapped to 32 bits.
        CASE(ADDILL)
            plainCopy(*sp, base[pc[0]]);
            sp->i = wrap32(std::int64_t(std::uint64_t(sp->i) + std::uint64_t(base[pc[1]].i)));
            ++sp;
            pc += 2;
            NEXT();
        // Local pc[0] is compared with constant pc[2] under condition pc[1]. Execution falls
        // through past four words when it holds and jumps to pc[3] when not, as a loop test such
        // as i < 10 needs.
        CASE(JNCMPLK)
            pc = cmpInt(base[pc[0]].i, pc[2], pc[1]) ? pc + 4 : code + pc[3];
            NEXT();
        // Pops the value, compares it with constant pc[1] under condition pc[0], and jumps to
        // pc[2] when that fails.
        CASE(JNCMPIK)
            --sp;
            pc = cmpInt(sp[0].i, pc[1], pc[0]) ? pc + 3 : code + pc[2];
            NEXT();
        // The index is replaced by the element, with the array's low bound taken off: with low 1,
        // index 3 reads v[2].
        CASE(LDIDXL) CASE(LDIDXG) {
            const Value& a = op == OP_LDIDXL ? base[*pc] : globals[*pc];
            ++pc;
            const std::int64_t i = sp[-1].i;
            // An array variable that is not an array, such as Empty, raises the same range error
            // as an index past either end.
            if (a.t != Tag::Arr || i - a.a()->low < 0 || i - a.a()->low >= std::int64_t(a.a()->v.size())) {
                SYNC();
                error(QStringLiteral("ERangeError"), QStringLiteral("Index out of bounds (%1)").arg(i));
            }
            // The index slot holds a number, so assigning the element over it releases nothing.
            sp[-1] = a.a()->v[size_t(i - a.a()->low)];
            NEXT();
        }
        // Text indices start at 1, and the character code is pushed, not a text.
        CASE(LDSIDXL) CASE(LDSIDXG) {
            const QString& str = strOf(op == OP_LDSIDXL ? base[*pc] : globals[*pc]);
            ++pc;
            const std::int64_t i = sp[-1].i;
            if (i < 1 || i > str.size()) { SYNC(); error(QStringLiteral("ERangeError"), QStringLiteral("Index out of bounds (%1)").arg(i)); }
            sp[-1].i = str[i - 1].unicode();
            sp[-1].t = Tag::Int;
            NEXT();
        }
        // The stack holds the index, then the value. pc[1] set means the array must be detached
        // when shared; the fast path stores only when no detach is needed.
        CASE(STIDXL) CASE(STIDXG) {
            Value& a = op == OP_STIDXL ? base[pc[0]] : globals[pc[0]];
            const std::int64_t k = sp[-2].i;
            // Any other case, such as a shared array, an index out of range or a value that is not
            // an array, goes to storePath, which detaches or raises.
            if (a.t == Tag::Arr && (a.h->rc == 1 || !pc[1]) && k - a.a()->low >= 0 && k - a.a()->low < std::int64_t(a.a()->v.size())) {
                a.a()->v[size_t(k - a.a()->low)] = std::move(sp[-1]);
                sp -= 2;
            } else {
                SYNC();
                // Kind 0 or 1 is a local or global slot, at depth 0 with one index; pc[1] gives
                // the detach bit for that level.
                storePath(op == OP_STIDXL ? 0 : 1, pc[0], 0, 1, pc[1]);
                RELOAD();
            }
            pc += 2;
            NEXT();
        }
        // Converts the value below the top, such as a left operand pushed before the right one.
        CASE(UNDER)
            SYNC();
            convert(*pc++, sp[-2]);
            NEXT();
        // Jump operands are offsets from the start of the function's code.
        CASE(JMP) pc = code + *pc; NEXT();
        // JF and JT pop the condition. JFK and JTK keep it, for a short-circuit and/or whose value
        // is still needed.
        CASE(JF) --sp; pc = sp->i ? pc + 1 : code + *pc; NEXT();
        CASE(JT) --sp; pc = sp->i ? code + *pc : pc + 1; NEXT();
        CASE(JFK) pc = sp[-1].i ? pc + 1 : code + *pc; NEXT();
        CASE(JTK) pc = sp[-1].i ? code + *pc : pc + 1; NEXT();
        // The loop's test comes after the body: for i := 1 to 3, the values 1 and 2 step and jump
        // back to pc[2], and 3 equals the limit in local pc[1], so execution goes on. The variable
        // ends at the limit.
        CASE(FORL) { Value& v = base[pc[0]]; if (v.i != base[pc[1]].i) { ++v.i; pc = code + pc[2]; } else pc += 3; NEXT(); }
        CASE(FORLD) { Value& v = base[pc[0]]; if (v.i != base[pc[1]].i) { --v.i; pc = code + pc[2]; } else pc += 3; NEXT(); }
        // A global loop variable still has its limit in a local slot.
        CASE(FORG) { Value& v = globals[pc[0]]; if (v.i != base[pc[1]].i) { ++v.i; pc = code + pc[2]; } else pc += 3; NEXT(); }
        CASE(FORGD) { Value& v = globals[pc[0]]; if (v.i != base[pc[1]].i) { --v.i; pc = code + pc[2]; } else pc += 3; NEXT(); }
        // Two operand words; only the first, the function index, is read here.
        CASE(CALL) {
            const int fi = pc[0];
            const Function& f = prog.fns[size_t(fi)];
            pc += 2;
            // the call passes every parameter (checked when the code is made or loaded)
            Value* callee = sp - f.nparams;
            Value* top = sp + f.slotInit.size() + f.maxStack + 16;
            // Nested routines need a static link, a planned memory check may be due, or the stack
            // may be too short. enter() handles all three and raises when a limit is hit.
            if (f.level > 1 || frames_.size() >= checkDepth_ || top > stackEnd) {
                // nested routines link to their enclosing frame; the limits raise or measure
                SYNC();
                enter(fi, f.nparams, pc);
                RELOAD();
                // enter may have moved checkedDepth_, so the return mark is worked out again.
                lowMark = std::max(entryFrames, checkedDepth_ / 2);
            } else {
                // peak_ is kept up to date for trimStack, as enter does.
                if (top > peak_) peak_ = top;
                // above the top no slot holds a reference: construct over it
                for (const Value& v : f.slotInit) new (sp++) Value(v);
                // Level-1 routines need no static link, so the fast path records -1; pc is the
                // return address.
                frames_.push_back(Frame{fi, int(callee - stack_), -1, pc});
            }
            // The callee runs from its first word with its base at the first argument.
            code = codeFor(f);
            pc = code;
            base = callee;
            NEXT();
        }
        CASE(RET) {
            const Frame& fr = frames_.back();
            const Function& f = prog.fns[size_t(fr.fn)];
            // Only the activation's entry frame fills capture, with var parameters read through
            // their references.
            if (capture && frames_.size() == entryFrames + 1) {
                capture->clear();
                // A var parameter's final value is the variable it refers to, not the Ref itself.
                for (int i = 0; i < f.nparams; ++i) capture->push_back(base[i].t == Tag::Ref ? *base[i].r : base[i]);
            }
            // the result takes the first slot, where the caller expects it
            Value* keep = base;
            // A function's result lives in the first local, base[nparams]. Swapping it into
            // base[0] puts it where the caller pushed its first argument; the argument moves up
            // and is released with the rest.
            if (f.isFunc) {
                std::swap(base->t, base[f.nparams].t);
                std::swap(base->i, base[f.nparams].i);
                ++keep;
            }
            // Only heap values need releasing. Numbers above the new top are left as they are,
            // since they hold no references.
            while (sp > keep) {
                --sp;
                if (sp->heap()) sp->release();
            }
            // Handlers of this frame and any deeper one are dropped, because a routine can be left
            // from inside a try block.
            const int frameIndex = int(frames_.size()) - 1;
            while (!handlers_.empty() && handlers_.back().frame >= frameIndex) handlers_.pop_back();
            // fr refers into frames_, so the return address is read before the frame is popped.
            pc = fr.ret;
            frames_.pop_back();
            // At or below lowMark, the return either ends the activation or is far enough below
            // the last measured depth to rearm the memory check.
            if (frames_.size() <= lowMark) {
                if (frames_.size() == entryFrames) {
                    // A procedure leaves an Empty result, so run always has one value to take.
                    if (!f.isFunc) new (sp++) Value();
                    SYNC();
                    return;
                }
                // far below the depth measured last: the next descent is measured afresh
                rearmCallMemory();
                // The next rearm comes only after falling to half the current depth.
                lowMark = std::max(entryFrames, frames_.size() / 2);
            }
            const Frame& caller = frames_.back();
            code = codeFor(prog.fns[size_t(caller.fn)]);
            base = stack_ + caller.base;
            NEXT();
        }
        // The arguments stay on the stack during the call, so references among them can be written
        // back.
        CASE(CALLN) {
            const int ext = pc[0], n = pc[1];
            pc += 2;
            SYNC();
            // The native may run script code or raise, so sp_ is published first and re-read
            // after.
            Value r = callNative(ext, sp - n, n);
            RELOAD();
            // Arguments are released only after the call returns.
            for (int i = 0; i < n; ++i) (--sp)->release();
            *sp++ = std::move(r);
            NEXT();
        }
        // Pops the index and the array. The array value is moved out and released once its element
        // has been copied.
        CASE(LDIDX) {
            const std::int64_t i = (--sp)->i;
            Value a = std::move(*--sp);
            if (a.t != Tag::Arr || i - a.a()->low < 0 || i - a.a()->low >= std::int64_t(a.a()->v.size())) {
                SYNC();
                error(QStringLiteral("ERangeError"), QStringLiteral("Index out of bounds (%1)").arg(i));
            }
            *sp++ = a.a()->v[size_t(i - a.a()->low)];
            a.release();
            NEXT();
        }
        // Like LDSIDXL, but the text comes from the stack and is released afterwards.
        CASE(LDSIDX) {
            const std::int64_t i = (--sp)->i;
            Value s = std::move(*--sp);
            const QString& str = strOf(s);
            if (i < 1 || i > str.size()) { SYNC(); error(QStringLiteral("ERangeError"), QStringLiteral("Index out of bounds (%1)").arg(i)); }
            *sp++ = Value::integer(str[i - 1].unicode());
            s.release();
            NEXT();
        }
        // Operands: kind, slot, depth, index count and detach bits; see storePath.
        CASE(STPATH) {
            SYNC();
            storePath(pc[0], pc[1], pc[2], pc[3], pc[4]);
            pc += 5;
            RELOAD();
            NEXT();
        }
        // pc is the member's site: pc[0] is the name constant and pc[1] the class constant or -1.
        // The object slot takes the member's value.
        CASE(GETM) {
            SYNC();
            Value r = getMember(sp[-1], pc);
            pc += 2;
            RELOAD();
            sp[-1] = std::move(r);
            NEXT();
        }
        CASE(SETM) {
            SYNC();
            // Stack: object, then value. Both are released after the write.
            setMember(sp[-2], pc, sp[-1]);
            pc += 2;
            RELOAD();
            (--sp)->release();
            (--sp)->release();
            NEXT();
        }
        CASE(CALLM) {
            const int n = pc[2];
            SYNC();
            // The object lies below the n arguments; all n + 1 slots are released after the call.
            Value r = callMember(sp[-n - 1], pc, sp - n, n);
            pc += 3;
            RELOAD();
            for (int i = 0; i <= n; ++i) (--sp)->release();
            *sp++ = std::move(r);
            NEXT();
        }
        CASE(IGETM) CASE(ISETM) {
            const int n = pc[2];
            const int extra = op == OP_ISETM ? 1 : 0;
            SYNC();
            // Stack: object, n indices, and for ISETM the value last. A write pushes no result.
            Value* obj = sp - n - extra - 1;
            Value r = indexMember(*obj, pc, obj + 1, n, extra ? sp - 1 : nullptr);
            pc += 3;
            RELOAD();
            for (int i = 0; i <= n + extra; ++i) (--sp)->release();
            if (!extra) *sp++ = std::move(r);
            NEXT();
        }
        // A procedural value is a routine's name held as text, on top of the stack above the
        // arguments.
        CASE(CALLP) {
            // a call through a procedural value: the routine it names, found by name
            const int n = pc[0];
            SYNC();
            // pc[1] tells whether the call site expects a function result, which procTarget checks
            // against the routine.
            const int fi = procTarget(sp[-1], sp - n - 1, n, pc[1] != 0);
            pc += 2;
            (--sp)->release();
            // Popping the name moved sp, so sp_ is published again before enter reads it.
            SYNC();
            // The arguments remain in place and become the new frame's parameters.
            enter(fi, n, pc);
            RELOAD();
            code = codeFor(prog.fns[size_t(fi)]);
            pc = code;
            // enter chose the frame's base, so it is read back.
            base = stack_ + frames_.back().base;
            NEXT();
        }
        // Records the frame index, the sp offset and the handler's target for handle() to unwind
        // to; the operand is the target.
        CASE(TRY)
            handlers_.push_back(Handler{int(frames_.size()) - 1, int(sp - stack_), *pc++});
            NEXT();
        // Removes this block's handler on normal exit from the try.
        CASE(ENDTRY) handlers_.pop_back(); NEXT();
        // Opcodes with neither a direct label nor a case end here.
        default:
            SYNC();
            error(QStringLiteral("Exception"), QStringLiteral("Invalid instruction %1").arg(op));
        }
    }
#undef CASE
#undef NEXT
#undef SYNC
#undef RELOAD
}

// The instructions that are too rare or too large for the main loop. Runs
// with sp_ current; pc points at the instruction's operands.
void Vm::coldOp(int op, const std::int32_t* pc)
{
    const Program& prog = *env_.prog;
    // sp is an alias of sp_, so every push and pop here updates the member directly. That is why
    // SYNC and RELOAD expand to nothing below.
    Value*& sp = sp_;
#define SYNC() ((void)0)
#define RELOAD() ((void)0)
    switch (op) {
        case OP_ADDV: case OP_SUBV: case OP_MULV: case OP_DIVV: case OP_IDIVV: case OP_MODV: {
            SYNC();
            // A text nobody else holds grows in place, so a long chain of variant + on texts does
            // not copy at every step.
            if (op == OP_ADDV && sp[-2].t == Tag::Str && sp[-2].h->rc == 1 && sp[-1].t == Tag::Str) {
                // a chain of texts grows its first one, as with typed strings
                sp[-2].mutableStr().append(sp[-1].s());
                (--sp)->release();
                break;
            }
            // arithV may raise; both operands are still on the stack and are released by the
            // unwinding.
            Value r = arithV(op, sp[-2], sp[-1]);
            (--sp)->release();
            sp[-1] = std::move(r);
            break;
        }
        case OP_NEGV: {
            SYNC();
            // numberOf turns text into a number and True into -1, so -True is 1. Null stays Null.
            Value v = numberOf(sp[-1]);
            if (v.t == Tag::Null) break;
            if (isFloatTag(v.t)) sp[-1] = Value::real(-v.d, v.t);
            else sp[-1] = Value::integer(std::int64_t(0 - std::uint64_t(valueToInt64(v))));
            break;
        }
        case OP_NOTV:
            SYNC();
            // A Bool flips. Null stays Null. Anything else becomes an integer and is complemented:
            // '5' gives -6.
            if (sp[-1].t == Tag::Bool) sp[-1].i = !sp[-1].i;
            else if (sp[-1].t != Tag::Null) sp[-1] = Value::integer(~valueToInt64(sp[-1]));
            break;
        case OP_ANDV: case OP_ORV: case OP_XORV: {
            SYNC();
            const Value& a = sp[-2];
            const Value& b = sp[-1];
            Value r;
            // Null spreads. Two Bools give a Bool. Any other mix is done on integers, where a Bool
            // counts 0 or 1, so True and 3 gives 1.
            if (a.t == Tag::Null || b.t == Tag::Null) r = Value::null();
            else if (a.t == Tag::Bool && b.t == Tag::Bool)
                r = Value::boolean(op == OP_ANDV ? (a.i && b.i) : op == OP_ORV ? (a.i || b.i) : (a.i != b.i));
            else {
                const std::int64_t x = valueToInt64(a), y = valueToInt64(b);
                r = Value::integer(op == OP_ANDV ? (x & y) : op == OP_ORV ? (x | y) : (x ^ y));
            }
            (--sp)->release();
            sp[-1] = std::move(r);
            break;
        }
        case OP_CMPV: {
            SYNC();
            // The condition operand is read here, and coldOp's caller still steps pc past it.
            const bool r = compareV(sp[-2], sp[-1], *pc++);
            (--sp)->release();
            sp[-1] = Value::boolean(r);
            break;
        }
        // On text, the result is a one-character text, not a code as with LDSIDX. A value that is
        // neither text nor an array raises EVariantError.
        case OP_LDIDXV: {
            const std::int64_t i = (--sp)->i;
            Value a = std::move(*--sp);
            if (a.t == Tag::Str) {
                if (i < 1 || i > a.s().size()) { SYNC(); error(QStringLiteral("ERangeError"), QStringLiteral("Index out of bounds (%1)").arg(i)); }
                *sp++ = Value::str(QString(a.s()[i - 1]));
            } else if (a.t == Tag::Arr && i - a.a()->low >= 0 && i - a.a()->low < std::int64_t(a.a()->v.size())) {
                *sp++ = a.a()->v[size_t(i - a.a()->low)];
            } else {
                SYNC();
                error(a.t == Tag::Arr ? QStringLiteral("ERangeError") : QStringLiteral("EVariantError"),
                      a.t == Tag::Arr ? QStringLiteral("Index out of bounds (%1)").arg(i) : QStringLiteral("Variant is not an array"));
            }
            break;
        }
        case OP_SETLEN: {
            // A negative pc[0] means SetLength of a text; otherwise it is the array's dimension
            // count. pc[1] is the constant every new innermost element starts as.
            const int dims = pc[0];
            const Value& zero = prog.consts[size_t(pc[1])];
            pc += 2;
            SYNC();
            const int nd = dims < 0 ? 1 : dims;
            std::int64_t d[8];
            // The lengths are read into a fixed array of eight.
            if (nd > 8) error(QStringLiteral("ERangeError"), QStringLiteral("Too many dimensions"));
            for (int i = 0; i < nd; ++i) d[i] = sp[-nd + i].i;
            // The stack holds a reference to the variable, then the lengths.
            Value* target = sp[-nd - 1].r;
            if (dims < 0) {
                // A text is filled with NUL characters up to the new length.
                if (d[0] < 0 || d[0] > Engine::kMaxStringLength) error(QStringLiteral("ERangeError"), QStringLiteral("Invalid length"));
                QString& s = target->mutableStr();
                s.resize(qsizetype(d[0]), QChar(0));
            } else {
                std::int64_t total = 1;
                for (int i = 0; i < nd; ++i) {
                    // Each length may be at most 2^25, and so may their product, where a zero
                    // length counts as 1: 4096 × 8192 = 2^25 passes, 8192 × 8192 raises
                    // EOutOfMemory.
                    if (d[i] < 0 || d[i] > (1 << 25)) error(QStringLiteral("ERangeError"), QStringLiteral("Invalid length"));
                    total *= d[i] ? d[i] : 1;
                    if (total > (1 << 25)) error(QStringLiteral("EOutOfMemory"), QStringLiteral("Array too large"));
                }
                setLength(target, d, nd, zero);
            }
            // Releases the lengths and the reference.
            for (int i = 0; i <= nd; ++i) (--sp)->release();
            break;
        }
        case OP_LEN: case OP_HIGH: case OP_LOW: {
            Value v = std::move(*--sp);
            // Through a var parameter, the variable itself is measured.
            if (v.t == Tag::Ref) v = *v.r;
            std::int64_t r = 0;
            if (v.t == Tag::Arr) {
                const std::int64_t n = std::int64_t(v.a()->v.size());
                // With low 1 and 5 elements: Length 5, Low 1, High 5.
                r = op == OP_LEN ? n : op == OP_HIGH ? v.a()->low + n - 1 : v.a()->low;
            } else if (v.t == Tag::Str) {
                r = op == OP_LOW ? 1 : v.s().size();
            } else if (v.t == Tag::Empty || v.t == Tag::Null) {
                // Empty and Null behave as an empty array: Length 0, Low 0, High -1.
                r = op == OP_HIGH ? -1 : 0;
            } else {
                SYNC();
                // Any other value is measured as its text, so Length of 12345 is 5.
                const qsizetype n = valueToString(v).size();
                r = op == OP_LOW ? 1 : n;
            }
            *sp++ = Value::integer(r);
            break;
        }
        case OP_MKARR: {
            const int n = *pc++;
            auto* a = new ArrObj;
            a->v.reserve(size_t(n));
            // Elements are moved off the stack into a new array with low bound 0.
            for (int i = 0; i < n; ++i) a->v.push_back(std::move(sp[-n + i]));
            sp -= n;
            *sp++ = Value::arr(a);
            break;
        }
        case OP_ISCLS: case OP_ASCLS: {
            SYNC();
            const std::uint32_t h = std::uint32_t(sp[-1].i);
            const QString& cls = prog.consts[size_t(*pc++)].s();
            // Nil is an instance of no class for `is`, while `as` lets nil through unchanged. An
            // object of the wrong class raises EInvalidCast.
            const bool is = h != 0 && isA(h, cls);
            if (op == OP_ISCLS) sp[-1] = Value::boolean(is);
            else if (h != 0 && !is) {
                const QString from = className(h, {});
                error(QStringLiteral("EInvalidCast"), QStringLiteral("Invalid class typecast: %1 is not a %2").arg(from.isEmpty() ? QStringLiteral("TObject") : from, cls));
            }
            break;
        }
        case OP_HOSTREF: {
            SYNC();
            const QString& key = prog.consts[size_t(*pc++)].s();
            // The key constant holds two parts separated by the first NUL character; both go to
            // refHook.
            const qsizetype cut = key.indexOf(QChar(0));
            if (!env_.refHook) error(QStringLiteral("Exception"), QStringLiteral("Unknown reference '%1'").arg(key.left(cut)));
            // The hook may run script code, so sp is re-read before the result is pushed.
            const Variant v = env_.refHook(key.left(cut), key.mid(cut + 1));
            RELOAD();
            *sp++ = toValue(v, basicType(TK::Var));
            break;
        }
        case OP_RAISE: {
            Value x = std::move(*--sp);
            SYNC();
            if (x.t != Tag::Exc) {
                // Raising a text gives a plain Exception with that message; raising anything else
                // gives a generic one.
                if (x.t == Tag::Str) error(QStringLiteral("Exception"), x.s());
                error(QStringLiteral("Exception"), QStringLiteral("Exception raised"));
            }
            // an exception object raised again keeps its class and message
            Value copy = Value::exc(x.e()->cls, x.e()->msg, x.e()->pos);
            // A fresh object is thrown, so filling in a position in handle() never changes the
            // object the script still holds.
            copy.e()->unit = x.e()->unit;
            throw Thrown{std::move(copy)};
        }
        case OP_EXCIS: {
            const QString& cls = prog.consts[size_t(*pc++)].s();
            // exceptionIs decides by class name, so a handler for a parent class also catches its
            // descendants.
            const bool r = sp[-1].t == Tag::Exc && exceptionIs(sp[-1].e()->cls, cls);
            sp[-1] = Value::boolean(r);
            break;
        }
        case OP_EXCGET: {
            const int what = *pc++;
            if (sp[-1].t != Tag::Exc) { SYNC(); error(QStringLiteral("EAccessViolation"), QStringLiteral("Exception object is nil")); }
            // Operand 0 asks for the message; any other value asks for the class name.
            sp[-1] = Value::str(what == 0 ? sp[-1].e()->msg : sp[-1].e()->cls);
            break;
        }
        case OP_NEWEXC: {
            const QString& cls = prog.consts[size_t(*pc++)].s();
            Value msg = std::move(sp[-1]);
            // The message is read as text; anything that is not text gives the empty message.
            sp[-1] = Value::exc(cls, strOf(msg));
            break;
        }
        case OP_NARROW: sp[-1] = Value::integer(narrowValue(sp[-1].i, *pc++)); break;
        case OP_WIDEN: convert(op, sp[-1]); break;
        // a is a subset of b when a has no bit outside b; setRelation turns the two subset tests
        // into the condition's answer.
        case OP_MASKREL: {
            const std::uint64_t a = std::uint64_t(sp[-2].i), b = std::uint64_t(sp[-1].i);
            --sp;
            sp[-1] = Value::boolean(setRelation(*pc++, (a & ~b) == 0, (b & ~a) == 0));
            break;
        }
        case OP_WSETELEM: {
            const std::int64_t item = (--sp)->i;
            // An operand of 0 adds the item and any other value removes it. Items outside 0..255
            // are ignored by put.
            wideSet(sp[-1])->put(item, *pc++ == 0);
            break;
        }
        case OP_WSETRANGE: {
            const std::int64_t hi = sp[-1].i, lo = sp[-2].i;
            sp -= 2;
            SetObj* s = wideSet(sp[-1]);
            // The range is clamped to 0..255, and lo > hi adds nothing: 250..300 adds 250..255.
            for (std::int64_t i = std::max<std::int64_t>(lo, 0); i <= std::min<std::int64_t>(hi, 255); ++i) s->put(i, true);
            break;
        }
        case OP_WSETOP: {
            const SetObj& b = setBits(sp[-1]);
            const int how = *pc++;
            auto* r = new SetObj;
            const SetObj& a = setBits(sp[-2]);
            // how 0 is union, 1 is difference, and anything else intersection. A new set is always
            // made, so shared sets stay as they were.
            for (int i = 0; i < 4; ++i) r->w[i] = how == 0 ? a.w[i] | b.w[i] : how == 1 ? a.w[i] & ~b.w[i] : a.w[i] & b.w[i];
            (--sp)->release();
            sp[-1] = Value::set(r);
            break;
        }
        case OP_WSETREL: {
            const SetObj& a = setBits(sp[-2]);
            const SetObj& b = setBits(sp[-1]);
            bool aInB = true, bInA = true;
            // The two subset tests are run over all four words before the condition is answered.
            for (int i = 0; i < 4; ++i) {
                aInB = aInB && (a.w[i] & ~b.w[i]) == 0;
                bInA = bInA && (b.w[i] & ~a.w[i]) == 0;
            }
            (--sp)->release();
            sp[-1] = Value::boolean(setRelation(*pc++, aInB, bInA));
            break;
        }
        case OP_WSETIN: {
            // The item lies below the set; items outside 0..255 are never members.
            const bool in = setBits(sp[-1]).has(sp[-2].i);
            (--sp)->release();
            sp[-1] = Value::boolean(in);
            break;
        }
        case OP_ASSIGNED: {
            // nil reaches here as nothing, as 0 or as an empty procedure name
            const Value& v = sp[-1].t == Tag::Ref ? *sp[-1].r : sp[-1];
            // Nil can arrive as Empty, 0 or an empty routine name, so each counts as unassigned.
            // Arrays, exceptions and sets count as assigned.
            bool set = true;
            switch (v.t) {
            case Tag::Empty: case Tag::Null: set = false; break;
            case Tag::Int: case Tag::Wide: case Tag::Bool: set = v.i != 0; break;
            case Tag::Float: case Tag::Curr: case Tag::Date: set = v.d != 0; break;
            case Tag::Str: set = !v.s().isEmpty(); break;
            default: break;
            }
            sp[-1] = Value::boolean(set);
            break;
        }
        case OP_REBASE: {
            const std::int64_t low = prog.consts[size_t(*pc++)].i;
            Value& v = sp[-1];
            // mutableArr detaches a shared array first, so other holders keep their low bound.
            if (v.t == Tag::Arr && v.a()->low != low) v.mutableArr()->low = low;
            break;
        }
        case OP_HASM: {
            // a place in a with-block meets the same object at every turn: asked once
            followRegistrations();
            // The handle is read once; the Has answer is stored in the site cache as index 1 or 0.
            const std::uint32_t h = handleOf(sp[-1]);
            bool has;
            if (const binding::MemberCache* c = cachedAt(pc, Access::Has, h)) {
                has = c->index != 0;
            } else {
                has = hasMember(h, prog.consts[size_t(*pc)].s());
                remember(pc, Access::Has, binding::MemberCache{binding::MemberCache::None, h, has ? 1 : 0, nullptr, false});
            }
            ++pc;
            sp[-1] = Value::boolean(has);
            break;
        }
        case OP_FMT: {
            const int flags = *pc++;
            // Flag 1 adds a width and flag 2 a number of decimals, each one more stack slot. Flags
            // 4 and 8 write the value as a character or a Boolean.
            const int n = 1 + (flags & 1 ? 1 : 0) + (flags & 2 ? 1 : 0);
            // Width is clamped to ±100000 and decimals to ±100 before being passed to writeText.
            const int width = flags & 1 ? int(std::clamp<std::int64_t>(sp[-n + 1].i, -100000, 100000)) : kNoWidth;
            const int decimals = flags & 2 ? int(std::clamp<std::int64_t>(sp[-1].i, -100, 100)) : kNoWidth;
            const Value& v = sp[-n].t == Tag::Ref ? *sp[-n].r : sp[-n];
            const WriteAs as = flags & 4 ? WriteAs::Char : flags & 8 ? WriteAs::Boolean : WriteAs::Value;
            Value text = Value::str(writeText(v, as, width, decimals));
            // The extra operands are released and the formatted text replaces the value slot.
            for (int i = 1; i < n; ++i) (--sp)->release();
            sp[-1] = std::move(text);
            break;
        }
        case OP_ARRCOPY: {
            // Copy(A, Start, Count): a start before 0 shortens the count by as much
            const int n = *pc++;
            // A value that is not an array copies as if it had no elements. Start counts from
            // element 0, not from the array's low bound.
            const ArrObj* a = sp[-n].t == Tag::Arr ? sp[-n].a() : nullptr;
            const std::int64_t size = a ? std::int64_t(a->v.size()) : 0;
            std::int64_t start = n >= 2 ? sp[-n + 1].i : 0;
            std::int64_t count = n >= 3 ? sp[-1].i : size;
            // With 5 elements, Copy(A, -2, 4) gives start 0 and count 2, so elements 0 and 1.
            if (start < 0) { count += start; start = 0; }
            start = std::min(start, size);
            // The count is clamped to what exists after start, so an oversized count copies to the
            // end.
            count = std::clamp<std::int64_t>(count, 0, size - start);
            Value copy;
            // A copy of no elements is Empty, which is how an empty array is held.
            if (count > 0) {
                auto* c = new ArrObj;
                c->v.assign(a->v.begin() + start, a->v.begin() + start + count);
                copy = Value::arr(c);
            }
            for (int i = 1; i < n; ++i) (--sp)->release();
            sp[-1] = std::move(copy);
            break;
        }
        case OP_EXCSET: {
            Value text = std::move(*--sp);
            // Writing the message of a nil exception object raises EAccessViolation.
            if (sp[-1].t != Tag::Exc) error(QStringLiteral("EAccessViolation"), QStringLiteral("Exception object is nil"));
            sp[-1].e()->msg = valueToString(text);
            (--sp)->release();
            break;
        }
    default:
        break;
    }
#undef SYNC
#undef RELOAD
}

void Vm::storePath(int kind, int slot, int depth, int n, int detach)
{
    Value* root;
    Value* base = stack_ + frames_.back().base;
    // Kind 0 is a local, 1 a global, 2 an outer routine's local, 3 a var parameter, and any other
    // value a var parameter of an outer routine.
    switch (kind) {
    case 0: root = &base[slot]; break;
    case 1: root = &globals_[size_t(slot)]; break;
    case 2: root = upSlot(depth, slot); break;
    case 3: root = base[slot].r; break;
    default: root = upSlot(depth, slot)->r; break;
    }
    // Stack: n indices, then the value on top.
    Value* idx = sp_ - n - 1;
    Value value = std::move(sp_[-1]);
    Value* cur = root;
    for (int i = 0; i < n; ++i) {
        const std::int64_t k = idx[i].i;
        // When the last index meets a text, a character is written into it instead of an element.
        if (i == n - 1 && (cur->t == Tag::Str || (cur->t == Tag::Empty && value.t == Tag::Int && n == 1 && kind >= 0 && false))) {
            QString& s = cur->mutableStr();
            if (k < 1 || k > s.size()) error(QStringLiteral("ERangeError"), QStringLiteral("Index out of bounds (%1)").arg(k));
            // An Int value is a character code. A text gives its first character, and the empty
            // text gives NUL.
            s[k - 1] = value.t == Tag::Int ? QChar(char16_t(value.i)) : (strOf(value).isEmpty() ? QChar(0) : strOf(value)[0]);
            break;
        }
        // Indexing Empty is an out-of-bounds error; any other value that is not an array is a
        // variant error.
        if (cur->t != Tag::Arr) {
            if (cur->t == Tag::Empty) error(QStringLiteral("ERangeError"), QStringLiteral("Index out of bounds (%1)").arg(k));
            error(QStringLiteral("EVariantError"), QStringLiteral("Variant is not an array"));
        }
        // Bit i of detach asks for level i to be detached before it is written, so copies held
        // elsewhere keep their old elements.
        ArrObj* a = (detach >> i) & 1 ? cur->mutableArr() : cur->a();
        if (k - a->low < 0 || k - a->low >= std::int64_t(a->v.size()))
            error(QStringLiteral("ERangeError"), QStringLiteral("Index out of bounds (%1)").arg(k));
        cur = &a->v[size_t(k - a->low)];
        // Only the last level takes the value, moved in.
        if (i == n - 1) *cur = std::move(value);
    }
    // Releases the indices and the now-empty value slot.
    for (int i = 0; i <= n; ++i) (--sp_)->release();
}

void Vm::setLength(Value* v, const std::int64_t* dims, int ndims, const Value& zero)
{
    const std::int64_t n = dims[0];
    if (n < 0 || n > (1 << 25)) error(QStringLiteral("ERangeError"), QStringLiteral("Invalid length"));
    // SetLength to 0 on a one-dimensional array makes it Empty, the form of every empty array.
    if (n == 0 && ndims == 1) { *v = Value(); return; }
    ArrObj* a = v->mutableArr();
    // Low bound 0 is set, whatever the array had before.
    a->low = 0;
    // Existing elements are kept. New ones in the innermost dimension start from zero; those in
    // outer dimensions start Empty and become arrays in the loop below.
    a->v.resize(size_t(n), ndims == 1 ? zero : Value());
    // Each element of an outer dimension, old or new, is resized in turn.
    if (ndims > 1)
        for (Value& e : a->v) setLength(&e, dims + 1, ndims - 1, zero);
}

// ---------------------------------------------------------------- objects

const ObjectInfo* Vm::objectOf(std::uint32_t h)
{
    // Registries are searched in order and the first one that knows the handle wins. Each lookup
    // goes handle → key → object record.
    for (const Registry* r : env_.regs) {
        auto it = r->objectByHandle.constFind(h);
        if (it != r->objectByHandle.cend()) {
            auto o = r->objects.constFind(*it);
            if (o != r->objects.cend()) return &*o;
        }
    }
    return nullptr;
}

QString Vm::className(std::uint32_t h, const QString& staticCls)
{
    // The dynamic_cast runs again only when the hooks object changes.
    if (env_.hooks != hooksSeen_) {
        hooksSeen_ = env_.hooks;
        registered_ = dynamic_cast<const binding::RegisteredHandles*>(env_.hooks);
    }
    // A registered object that has died keeps its class name but can no longer be used, so it
    // raises.
    const QString live = binding::liveClassName(h);
    // a registered object that died keeps its name but not its use
    if (live.isEmpty() && registered_ && registered_->registeredHere(h))
        error(QStringLiteral("Exception"), binding::invalidHandleMessage(h));
    // Registry objects are asked first, then component classes, then the live class name, then the
    // hooks.
    if (const ObjectInfo* o = objectOf(h)) return o->className;
    for (const Registry* r : env_.regs) {
        auto it = r->componentClass.constFind(h);
        if (it != r->componentClass.cend()) return *it;
    }
    if (!live.isEmpty()) return live;
    if (env_.hooks) {
        const QString c = env_.hooks->className(h);
        if (!c.isEmpty()) return c;
    }
    // a freed or forged handle never reaches a member
    if (h != 0) error(QStringLiteral("Exception"), binding::invalidHandleMessage(h));
    Q_UNUSED(staticCls);
    return {};
}

// Names are compared in lower case. The class and then its parents are searched, up to 64 levels,
// and an empty name asks for the default property.
Vm::Resolved Vm::resolve(const QString& cls, const QString& name) const
{
    QString c = cls.toLower();
    const QString n = name.toLower();
    Resolved found;
    // A class missing from every registry still leads to its parents, by way of
    // ClassRegistry::parentOf.
    for (int guard = 0; guard < 64 && !c.isEmpty(); ++guard) {
        const ClassInfo* ci = nullptr;
        for (const Registry* r : env_.regs) {
            auto it = r->classes.constFind(c);
            if (it != r->classes.cend()) { ci = &*it; break; }
        }
        // a class this engine was not told about (another engine's, a
        // report object's) still leads to the parents it was recorded with
        if (ci) {
            found.owner = ci;
            if (n.isEmpty()) {
                if (ci->defaultProperty >= 0) { found.index = ci->defaultProperty; return found; }
            } else {
                auto it = ci->byName.constFind(n);
                if (it != ci->byName.cend())
                    if (const MemberInfo* m = ci->member(*it)) { found.index = int(m - ci->members.data()); return found; }
            }
        }
        c = ClassRegistry::parentOf(c).toLower();
    }
    return found;
}

void Vm::followRegistrations()
{
    // Every cache below is kept only while the registration generation stays the same.
    const std::uint64_t now = registrationGeneration();
    if (now == resolvedAt_) return;
    // A change clears resolved lookups and the per-site caches together.
    resolved_.clear();
    forgetSites();
    resolvedAt_ = now;
}

const MemberInfo* Vm::findMember(const QString& cls, const QString& name, const ClassInfo** owner)
{
    followRegistrations();
    // Results are kept per class and name, misses included, so an unknown member is searched only
    // once per generation.
    auto& byName = resolved_[cls];
    auto it = byName.constFind(name);
    if (it == byName.cend()) it = byName.insert(name, resolve(cls, name));
    if (owner) *owner = it->owner;
    // A negative index means no member was found.
    return it->index >= 0 ? &it->owner->members[size_t(it->index)] : nullptr;
}

// Whether `with` means this object's member: a published property, a
// registered member of its class or a parent, or an owned component.
bool Vm::hasMember(std::uint32_t h, const QString& name)
{
    // Nil has no members, so a with-block never picks a name from it.
    if (h == 0) return false;
    // Published properties come before registered members and owned components.
    if (binding::hasPublished(h, name)) return true;
    if (findMember(className(h, {}), name)) return true;
    const ObjectInfo* o = objectOf(h);
    return o && o->components.contains(name.toLower());
}

int Vm::procTarget(const Value& proc, const Value* args, int nargs, bool isFunc)
{
    const Program& prog = *env_.prog;
    // An unassigned procedural variable holds no text or the empty text.
    if (proc.t != Tag::Str || proc.s().isEmpty())
        error(QStringLiteral("EAccessViolation"), QStringLiteral("Call of an unassigned procedural variable"));
    const QString& name = proc.s();
    int fi = -1;
    // A repeated call to the same routine reuses the last lookup.
    if (routinesOf_ == &prog && lastProcFn_ >= 0 && name == lastProc_) {
        fi = lastProcFn_;
    } else {
        // The name table holds only top-level routines (level 1) and is built once per program.
        // Index 0 is skipped.
        if (routinesOf_ != &prog) {
            routines_.clear();
            for (size_t i = 1; i < prog.fns.size(); ++i)
                if (prog.fns[i].level == 1) routines_.insert(prog.fns[i].name.toLower(), int(i));
            routinesOf_ = &prog;
        }
        fi = routines_.value(name.toLower(), -1);
        if (fi < 0) error(QStringLiteral("Exception"), QStringLiteral("Unknown procedure '%1'").arg(name));
        lastProc_ = name;
        lastProcFn_ = fi;
    }
    const Function& f = prog.fns[size_t(fi)];
    bool fits = f.nparams == nargs && f.isFunc == isFunc;
    // Each argument must be a reference exactly where the routine takes a var parameter.
    for (int i = 0; fits && i < nargs; ++i) fits = f.params[size_t(i)].byRef == (args[i].t == Tag::Ref);
    // The message shows the name up to its first ';'.
    if (!fits) error(QStringLiteral("EInvalidCast"), QStringLiteral("'%1' does not fit the procedural type it is called as").arg(name.section(u';', 0, 0)));
    return fi;
}

bool Vm::isA(std::uint32_t h, const QString& cls)
{
    // Every object counts as a TObject, even one of an unknown class.
    if (cls.compare(QLatin1String("TObject"), Qt::CaseInsensitive) == 0) return true;
    if (binding::handleInherits(h, cls)) return true;
    return ClassRegistry::inherits(className(h, {}), cls);
}

// One native call: its arguments as variants and its activation. The list
// is the one kept for this depth of calls, so a call allocates no list.
struct Vm::NativeCall {
    Vm& vm;
    VariantArray& vals;
    // Each argument is turned into a variant of its parameter's type; var parameters are read
    // through their references.
    NativeCall(Vm& v, Value* args, int n, const std::vector<ParamInfo>* params) : vm(v), vals(v.argList())
    {
        // The list comes from argList, so a repeated call at the same depth reuses its storage.
        if (vals.capacity() < n) vals.reserve(n);
        for (int i = 0; i < n; ++i) {
            const Value& a = args[i].t == Tag::Ref ? *args[i].r : args[i];
            const TypeP& t = params && size_t(i) < params->size() ? (*params)[size_t(i)].type : basicType(TK::Var);
            // an Integer to an Integer parameter, the commonest argument, made in place
            if (t->k == TK::Int && a.t == Tag::Int) vals.emplaceBack(int(wrap32(a.i)));
            else vals.emplaceBack(toVariant(a, t));
        }
        // Counting the activation makes a nested native call take the next list, so this one's
        // arguments stay in place.
        ++vm.activations_;
    }
    ~NativeCall()
    {
        --vm.activations_;
        // Clearing keeps the list's storage for the next call at this depth.
        vals.clear();
    }
};

// Each nesting depth has its own list held through a pointer, so growing argLists_ never moves a
// list already in use.
VariantArray& Vm::argList()
{
    // each list on its own: a nested call's new list does not move the outer calls' lists
    if (size_t(activations_) < argLists_.size()) [[likely]]
        return *argLists_[size_t(activations_)];
    while (argLists_.size() <= size_t(activations_)) argLists_.push_back(std::make_unique<VariantArray>());
    // Lists are created up to the current depth on first use.
    return *argLists_[size_t(activations_)];
}

namespace {

[[gnu::noinline]] void writeBackRefsFrom(int first, Value* args, int n, const VariantArray& vals, const std::vector<ParamInfo>* params)
{
    // Only arguments passed as references to var parameters are written back, converted to the
    // parameter's type.
    for (int i = first; i < n && i < vals.size(); ++i) {
        // only var parameters write back; other arguments may come as references too
        if (args[i].t != Tag::Ref || !params || size_t(i) >= params->size() || !(*params)[size_t(i)].byRef) continue;
        const TypeP t = params && size_t(i) < params->size() ? (*params)[size_t(i)].type : basicType(TK::Var);
        *args[i].r = toValue(vals[i], t);
    }
}

// Only references may be written back: most calls pass none.
inline void writeBackRefs(Value* args, int n, const VariantArray& vals, const std::vector<ParamInfo>* params)
{
    // Scans for the first reference; a call without any returns without further work.
    for (int i = 0; i < n; ++i)
        if (args[i].t == Tag::Ref) return writeBackRefsFrom(i, args, n, vals, params);
}
} // namespace

Value Vm::callNative(int ext, Value* args, int n)
{
    // ext indexes env_.natives, the table the loaded program's CALLN operands refer to.
    const NativeFunction* nf = env_.natives[size_t(ext)];
    NativeCall call(*this, args, n, &nf->params);
    const Variant r = nf->fn(call.vals);
    // The values of var parameters are written back before the result is converted.
    writeBackRefs(args, n, call.vals, &nf->params);
    // A procedure gives Empty; CALLN still pushes it in place of the arguments.
    if (!nf->isFunc) return Value();
    // answerAsGiven keeps the native's answer as a variant instead of converting it to the
    // declared result type.
    const TypeP& t = nf->answerAsGiven ? basicType(TK::Var) : nf->result;
    if (t->k == TK::Int && r.type() == Variant::Type::Int32) return Value::integer(r.rawInt());
    return toValue(r, t);
}

void Vm::forgetSites()
{
    // The default-property cache goes too.
    defaultCache_ = {};
    // A new epoch makes every site entry stale. When the counter wraps to 0, all entries are
    // cleared, so one stamped long ago cannot match a reused epoch, and the count restarts at 1.
    if (++siteEpoch_ == 0) {
        if (sites_)
            for (std::size_t i = 0; i < kSites; ++i) sites_[i] = SiteEntry{};
        siteEpoch_ = 1;
    }
}

namespace {
// A member's value reaches the script untyped: a character is a
// one-character text there, as in a variant.
const TypeP& readType(const TypeP& t) { return t && t->k == TK::Char ? basicType(TK::Str) : t; }

// What a member answered, as the script gets it; a Boolean member that
// answers 1 or 0 gives that integer (a variant's True would be -1).
Value memberValue(const Variant& r, const TypeP& t)
{
    // A Boolean member answering 1 or 0 gives that integer, not the variant True of -1.
    if (t && t->k == TK::Bool && (r.type() == Variant::Type::Int32 || r.type() == Variant::Type::Int64)) return Value::integer(r.rawInt());
    if (t && t->k == TK::Int && r.type() == Variant::Type::Int32) return Value::integer(r.rawInt());
    return toValue(r, t);
}

binding::MemberCache registered(std::uint32_t h, const MemberInfo* m, const ClassInfo* owner)
{
    // The record keeps whether the handle was alive and how many handles had died, so a later
    // visit can tell whether it still holds.
    const HandleTable& t = HandleTable::instance();
    return binding::MemberCache{binding::MemberCache::Registered, h, int(m - owner->members.data()), owner, t.isAlive(h), t.deaths()};
}

// A registered member found on an earlier visit, while its handle lives.
const MemberInfo* registeredMember(const binding::MemberCache* c)
{
    if (!c || c->kind != binding::MemberCache::Registered) return nullptr;
    // Only table handles can die. Other entries stay valid.
    if (c->tableHandle) {
        // alive then, and no handle died since
        const HandleTable& t = HandleTable::instance();
        // While no handle has died since, the entry holds without asking the table; after a death,
        // the handle itself must still be alive.
        if (t.deaths() != c->deaths && !t.isAlive(c->handle)) return nullptr;
    }
    // member holds the owning class for registered entries, and index is the member's place in it.
    return &static_cast<const ClassInfo*>(c->member)->members[size_t(c->index)];
}
} // namespace

Value Vm::getMember(const Value& obj, Site site)
{
    followRegistrations();
    // Lookup order: this site's Get cache, its Call cache, the hooks, published properties,
    // registered members, then owned components.
    const std::uint32_t h = handleOf(obj);
    if (SiteEntry* e = entryAt(site, Access::Get, h); e && h) {
        const binding::MemberCache* c = &e->c;
        if (c->kind == binding::MemberCache::Published) {
            if (QObject* o = HandleTable::instance().object(h)) return toValue(binding::readPublishedAt(o, c->index), basicType(TK::Var));
        } else if (const MemberInfo* m = registeredMember(c)) {
            // Only members marked answerKept have their answer remembered per site; the others are
            // asked every time.
            if (!m->answerKept) return memberValue(m->get(h), readType(m->type));
            // A kept answer is an integer from 0 to UINT32_MAX, such as a handle, returned without
            // calling the getter.
            if (e->kept) return Value::integer(e->answer);
            Value v = memberValue(m->get(h), readType(m->type));
            // the getter may have run script code that reused this place
            if (v.t == Tag::Int && v.i >= 0 && v.i <= std::int64_t(UINT32_MAX) && (e = entryAt(site, Access::Get, h))) {
                e->kept = true;
                e->answer = std::uint32_t(v.i);
            }
            return v;
        }
    }
    // a method named without arguments (a loop's `until not R.ExecNext`),
    // found here before for this object: no lookup by name again
    if (h)
        if (const MemberInfo* m = registeredMember(cachedAt(site, Access::Call, h))) return callResolved(m, h, nullptr, 0);
    const QString& name = env_.prog->consts[size_t(site[0])].s();
    // Members of nil raise EAccessViolation, naming the member.
    if (h == 0) error(QStringLiteral("EAccessViolation"), QStringLiteral("Access to '%1' of a nil object").arg(name));
    const QString cls = className(h, site[1] >= 0 ? env_.prog->consts[size_t(site[1])].s() : QString());
    // published properties come before registered members
    Variant published;
    // A hook answering true has the last word, before any published or registered member.
    if (env_.hooks && env_.hooks->getMember(h, name, published)) return toValue(published, basicType(TK::Var));
    if (QObject* o = HandleTable::instance().object(h)) {
        if (const int i = binding::publishedIndex(o, name); i >= 0) {
            // The published property's index is cached for this site and handle.
            remember(site, Access::Get, binding::MemberCache{binding::MemberCache::Published, h, i, nullptr, true});
            return toValue(binding::readPublishedAt(o, i), basicType(TK::Var));
        }
    }
    const ClassInfo* owner = nullptr;
    if (const MemberInfo* m = findMember(cls, name, &owner)) {
        switch (m->k) {
        case MemberInfo::Property:
            // A property without a getter reads as 0.
            if (!m->get) return Value::integer(0);
            remember(site, Access::Get, registered(h, m, owner));
            return memberValue(m->get(h), readType(m->type));
        case MemberInfo::Method: case MemberInfo::Constructor: {
            // A method named without arguments is called, as in `until not R.ExecNext`.
            Value none;
            return callMember(obj, site, &none, 0);
        }
        case MemberInfo::IndexProperty:
            error(QStringLiteral("Exception"), QStringLiteral("Property '%1' needs an index").arg(name));
        // An event reads as the name of the routine assigned to it, or Empty when none is.
        case MemberInfo::Event: {
            const QString proc = env_.hooks ? env_.hooks->assignedEvent(h, m->name) : QString();
            return proc.isEmpty() ? Value() : Value::str(proc);
        }
        }
    }
    // Owned components are reached by lower-case name and give their handle.
    if (const ObjectInfo* o = objectOf(h)) {
        auto c = o->components.constFind(name.toLower());
        if (c != o->components.cend()) return Value::integer(c->handle);
    }
    error(QStringLiteral("Exception"), QStringLiteral("Unknown member '%1' of class '%2'").arg(name, cls.isEmpty() ? QStringLiteral("TObject") : cls));
}

void Vm::setMember(const Value& obj, Site site, const Value& v)
{
    followRegistrations();
    const std::uint32_t h = handleOf(obj);
    // A cached published index or registered setter is used while it holds; otherwise the full
    // lookup follows.
    if (const binding::MemberCache* c = cachedAt(site, Access::Set, h); c && h) {
        if (c->kind == binding::MemberCache::Published) {
            if (QObject* o = HandleTable::instance().object(h)) {
                binding::writePublishedAt(o, c->index, toVariant(v, basicType(TK::Var)));
                return;
            }
        } else if (const MemberInfo* m = registeredMember(c)) {
            // Integer to Integer is written without the general conversion, wrapped to 32 bits.
            if (m->type && m->type->k == TK::Int && v.t == Tag::Int) m->set(h, Variant(int(wrap32(v.i))));
            else m->set(h, toVariant(v, m->type));
            return;
        }
    }
    const QString& name = env_.prog->consts[size_t(site[0])].s();
    if (h == 0) error(QStringLiteral("EAccessViolation"), QStringLiteral("Access to '%1' of a nil object").arg(name));
    const QString cls = className(h, site[1] >= 0 ? env_.prog->consts[size_t(site[1])].s() : QString());
    const ClassInfo* owner = nullptr;
    const MemberInfo* m = findMember(cls, name, &owner);
    // Events are assigned by routine name; a value that is not text clears the event.
    if (m && m->k == MemberInfo::Event) {
        const QString proc = v.t == Tag::Str ? v.s() : QString();
        if (env_.hooks) env_.hooks->assignEvent(h, m->name, m->adapter, proc);
        return;
    }
    // The hooks may take the write before published and registered members.
    if (env_.hooks && env_.hooks->setMember(h, name, toVariant(v, basicType(TK::Var)))) return;
    if (QObject* o = HandleTable::instance().object(h)) {
        if (const int i = binding::publishedIndex(o, name); i >= 0) {
            // A read-only published property raises, and the site is not cached for it.
            if (binding::writePublishedAt(o, i, toVariant(v, basicType(TK::Var))) == binding::Write::ReadOnly)
                error(QStringLiteral("Exception"), QStringLiteral("Property '%1' is read-only").arg(name));
            remember(site, Access::Set, binding::MemberCache{binding::MemberCache::Published, h, i, nullptr, true});
            return;
        }
    }
    if (m && m->k == MemberInfo::Property) {
        if (!m->set) error(QStringLiteral("Exception"), QStringLiteral("Property '%1' is read-only").arg(name));
        // The site is remembered before the setter runs.
        remember(site, Access::Set, registered(h, m, owner));
        m->set(h, toVariant(v, m->type));
        return;
    }
    error(QStringLiteral("Exception"), QStringLiteral("Unknown member '%1' of class '%2'").arg(name, cls.isEmpty() ? QStringLiteral("TObject") : cls));
}

Value Vm::callMember(const Value& obj, Site site, Value* args, int n)
{
    followRegistrations();
    // A cached method for this handle is called straight away.
    const std::uint32_t h = handleOf(obj);
    if (h)
        if (const MemberInfo* m = registeredMember(cachedAt(site, Access::Call, h))) return callResolved(m, h, args, n);
    const QString& name = env_.prog->consts[size_t(site[0])].s();
    const QString staticCls = site[1] >= 0 ? env_.prog->consts[size_t(site[1])].s() : QString();
    // Free of nil does nothing, as scripts' finally blocks expect
    if (h == 0 && n == 0 && name.compare(QLatin1String("Free"), Qt::CaseInsensitive) == 0) return Value();
    const QString cls = h ? className(h, staticCls) : staticCls;
    // A published property named like a method, with no arguments, is read as a property.
    if (n == 0 && h && binding::hasPublished(h, name)) return getMember(obj, site);
    const ClassInfo* owner = nullptr;
    const MemberInfo* m = findMember(cls, name, &owner);
    // Only constructors may be called on nil, as a call on the class itself.
    if (h == 0 && !(m && m->k == MemberInfo::Constructor))
        error(QStringLiteral("EAccessViolation"), QStringLiteral("Access to '%1' of a nil object").arg(name));
    if (m && (m->k == MemberInfo::Method || m->k == MemberInfo::Constructor)) {
        // an object never changes class: the next call on it here needs no lookup
        if (h && m->k == MemberInfo::Method && !binding::hasPublished(h, name)) remember(site, Access::Call, registered(h, m, owner));
        return callResolved(m, h, args, n);
    }
    // With no arguments, an unknown method may still be a property or a component.
    if (n == 0) return getMember(obj, site);
    error(QStringLiteral("Exception"), QStringLiteral("Unknown method '%1' of class '%2'").arg(name, cls.isEmpty() ? QStringLiteral("TObject") : cls));
}

Value Vm::callResolved(const MemberInfo* m, std::uint32_t h, Value* args, int n)
{
    NativeCall call(*this, args, n, &m->params);
    // Trailing parameters without an argument take their declared default, or an empty variant.
    for (size_t i = size_t(n); i < m->params.size(); ++i)
        call.vals.push_back(m->params[i].hasDefault ? toVariant(m->params[i].def, m->params[i].type) : Variant());
    const Variant r = m->call(h, call.vals);
    writeBackRefs(args, n, call.vals, &m->params);
    // A constructor answers the new object's handle.
    if (m->k == MemberInfo::Constructor) return Value::integer(std::int64_t(r.toHandle()));
    return memberValue(r, m->type && !m->answerAsGiven ? m->type : basicType(TK::Var));
}

Value Vm::indexMember(const Value& obj, Site site, Value* args, int n, const Value* setValue)
{
    followRegistrations();
    const std::uint32_t h = handleOf(obj);
    // A cached index property is called directly; a None entry means a plain property whose value
    // is indexed.
    if (const binding::MemberCache* c = cachedAt(site, Access::Index, h); c && h) {
        if (const MemberInfo* m = registeredMember(c)) return indexResolved(m, h, args, n, setValue);
        if (c->kind == binding::MemberCache::None) return indexValue(getMember(obj, site), args, n, setValue);
    }
    const QString& name = env_.prog->consts[size_t(site[0])].s();
    // The empty name stands for the default property, shown as [] in the message.
    if (h == 0) error(QStringLiteral("EAccessViolation"), QStringLiteral("Access to '%1' of a nil object").arg(name.isEmpty() ? QStringLiteral("[]") : name));
    const QString cls = className(h, site[1] >= 0 ? env_.prog->consts[size_t(site[1])].s() : QString());
    const ClassInfo* owner = nullptr;
    const MemberInfo* m = findMember(cls, name, &owner);
    if (m && m->k == MemberInfo::IndexProperty) {
        remember(site, Access::Index, registered(h, m, owner));
        return indexResolved(m, h, args, n, setValue);
    }
    // A nameless index on a class without a default property raises.
    if (name.isEmpty()) error(QStringLiteral("Exception"), QStringLiteral("Class '%1' has no default property").arg(cls.isEmpty() ? QStringLiteral("TObject") : cls));
    // a plain property: the indices go to what it holds (obj.Columns[0] is
    // the default property of the object obj.Columns, also when written)
    remember(site, Access::Index, binding::MemberCache{binding::MemberCache::None, h, -1, nullptr, false});
    // The miss is remembered as None, so the next visit skips straight to indexing the property's
    // value.
    return indexValue(getMember(obj, site), args, n, setValue);
}

Value Vm::indexResolved(const MemberInfo* m, std::uint32_t h, Value* args, int n, const Value* setValue)
{
    NativeCall call(*this, args, n, &m->params);
    // For a write, the value goes after the indices as the last argument.
    if (setValue) call.vals.push_back(toVariant(*setValue, m->type));
    const Variant r = m->index(h, call.vals, setValue != nullptr);
    // A write gives Empty, which ISETM does not push.
    return setValue ? Value() : memberValue(r, m->type);
}

// The default property of an object, kept for the last object asked: a
// loop indexes the same list again and again.
const MemberInfo* Vm::defaultProperty(std::uint32_t h)
{
    const binding::MemberCache& c = defaultCache_;
    // Valid only for the same handle and only while that handle is alive.
    if (c.handle == h && c.kind == binding::MemberCache::Registered && (!c.tableHandle || HandleTable::instance().isAlive(h)))
        return &static_cast<const ClassInfo*>(c.member)->members[size_t(c.index)];
    const QString cls = className(h, {});
    const ClassInfo* owner = nullptr;
    const MemberInfo* d = findMember(cls, {}, &owner);
    if (!d) error(QStringLiteral("Exception"), QStringLiteral("Class '%1' has no default property").arg(cls.isEmpty() ? QStringLiteral("TObject") : cls));
    // The cache holds the last object asked about.
    defaultCache_ = registered(h, d, owner);
    return d;
}

// Indexes a value: an array or a text one index at a time, an object through
// its default property with as many indices as that property takes.
Value Vm::indexValue(Value v, Value* args, int n, const Value* setValue)
{
    // i counts consumed indices. Each turn takes one for an array or text, or as many as the
    // default property takes.
    int i = 0;
    while (i < n) {
        if (v.t == Tag::Int || v.t == Tag::Wide) {
            const std::uint32_t h = std::uint32_t(v.i);
            if (h == 0) error(QStringLiteral("EAccessViolation"), QStringLiteral("Access to '[]' of a nil object"));
            const MemberInfo* d = defaultProperty(h);
            // The default property takes at least one index and no more than remain: with a
            // two-index property and three indices, it takes two.
            const int take = std::clamp(int(d->params.size()), 1, n - i);
            NativeCall call(*this, args + i, take, &d->params);
            i += take;
            // Only the last step of a write calls the property's setter.
            const bool write = setValue && i == n;
            if (write) call.vals.push_back(toVariant(*setValue, d->type));
            const Variant r = d->index(h, call.vals, write);
            if (write) return Value();
            v = toValue(r, d->type);
            continue;
        }
        // an array or text held by a property is a copy: writing into it would be lost
        if (setValue) error(QStringLiteral("Exception"), QStringLiteral("Left side cannot be assigned to"));
        const Value& a = args[i].t == Tag::Ref ? *args[i].r : args[i];
        const std::int64_t k = valueToInt64(a);
        ++i;
        if (v.t == Tag::Arr && k - v.a()->low >= 0 && k - v.a()->low < std::int64_t(v.a()->v.size())) {
            // The element is copied out before v is overwritten, since the assignment may free the
            // array that holds it.
            Value e = v.a()->v[size_t(k - v.a()->low)];
            v = std::move(e);
        } else if (v.t == Tag::Str && k >= 1 && k <= v.s().size()) {
            v = Value::str(QString(v.s()[k - 1]));
        } else {
            error(QStringLiteral("ERangeError"), QStringLiteral("Index out of bounds (%1)").arg(k));
        }
    }
    // With no indices the value comes back unchanged.
    return v;
}

} // namespace kestro::pascal
