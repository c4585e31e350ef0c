#include "compiler.h"
#include "compile_util.h"
#include "remainder.h"

#include "platform/handles/ClassRegistry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace kestro::pascal {

using namespace compile;

namespace {
// The element type 0..255 used for wide sets whose items are plain integers; it is made once and
// the same TypeP is returned on every call.
TypeP byteRange()
{
    static const TypeP t = makeType(Type{TK::Int, {}, {}, 0, 255, {}});
    return t;
}
} // namespace

// A jump to a return is the return itself.
static void returnEarly(Function& f)
{
    // Rewrites compiled code in place after the whole program is emitted: a JMP whose target
    // instruction is RET becomes RET followed by NOP.
    auto& c = f.code;
    // Steps from instruction to instruction, using opInfo's operand count to skip each
    // instruction's operands, so an operand is never read as an opcode.
    for (size_t pc = 0; pc < c.size(); pc += size_t(1 + opInfo(c[pc]).operands)) {
        if (c[pc] == OP_JMP && c[size_t(c[pc + 1])] == OP_RET) {
            // The rewrite keeps the instruction two words long (RET plus a NOP), so no address
            // after it moves and every other jump target stays valid. For example, JMP 40 with RET
            // at 40 becomes RET, NOP.
            c[pc] = OP_RET;
            c[pc + 1] = OP_NOP;
        }
    }
}

// regs_ is the chain of registries searched in order by findNative, findClass and the other
// lookups, so the first registry that knows a name wins; hostRefs decides whether HostRef
// expressions compile or fail as undeclared.
Compiler::Compiler(Program& prog, RegistryChain regs, bool hostRefs)
    : prog_(prog), regs_(std::move(regs)), hostRefs_(hostRefs) {}

// ---------------------------------------------------------------- emitting

// Fuses a constant operand or a following conditional jump into one
// instruction, unless a jump lands between the two.
bool Compiler::fuse(int op, std::initializer_list<std::int32_t> operands)
{
    // fuse either changes code in place and returns true, so put emits nothing more, or returns
    // false and leaves everything as it was.
    auto& code = fn().code;
    const int prev = st_->lastOp;
    // lastLabel equal to here() means a jump may land exactly where the new instruction goes.
    // Merging it with the previous instruction would remove that landing point, so nothing is
    // fused there.
    if (prev < 0 || st_->lastLabel == here()) return false;
    const int pop = code[size_t(prev)];
    // Cuts the code back to the previous instruction's start, writes the fused form there, and
    // applies `effect` instead of the new opcode's own effect. That keeps depth right: PUSHI k
    // already added one, and ADDIK with -1 leaves the same net depth that PUSHI, ADDI would.
    auto replace = [&](std::initializer_list<std::int32_t> with, int effect) {
        code.resize(size_t(prev));
        code.insert(code.end(), with.begin(), with.end());
        adjust(effect);
        // The fused instruction starts where the old one did, so lastOp points at it and fuseLocal
        // or a later fuse can chain onto it.
        st_->lastOp = prev;
        return true;
    };
    // Only a PUSHI that is exactly the last two words qualifies; prev + 2 == here() rules out any
    // operand words in between.
    if (pop == OP_PUSHI && prev + 2 == here()) {
        const std::int32_t k = code[size_t(prev) + 1];
        switch (op) {
        case OP_ADDI: return replace({OP_ADDIK, k}, -1);
        // Subtraction becomes addition of the negated constant, computed in unsigned arithmetic so
        // it wraps instead of overflowing. For k = 5 the operand is -5, and INT_MIN maps to
        // itself.
        case OP_SUBI: return replace({OP_ADDIK, std::int32_t(0u - std::uint32_t(k))}, -1);
        case OP_ADDL: return replace({OP_ADDLK, k}, -1);
        // The 64-bit form negates k as an int32, and -INT_MIN does not fit, so that one constant
        // keeps the separate PUSHI and SUBL.
        case OP_SUBL: return k == INT_MIN ? false : replace({OP_ADDLK, -k}, -1);
        case OP_MODI: {
            // Divisors 0 and -1 keep the general MODI instruction.
            if (k == 0 || k == -1) return false;
            // The 64-bit value from remainder::reciprocal is stored as two 32-bit operand words
            // after k, so MODIK carries k and both halves.
            const std::uint64_t m = remainder::reciprocal(k);
            return replace({OP_MODIK, k, remainder::lowHalf(m), remainder::highHalf(m)}, -1);
        }
        // The condition code of the CMPI being emitted becomes CMPIK's first operand, followed by
        // the constant k that PUSHI would have pushed.
        case OP_CMPI: return replace({OP_CMPIK, *operands.begin(), k}, -1);
        // a character constant used as text is a text constant
        case OP_C2S: return replace({OP_PUSHK, constant(Value::str(QString(QChar(char16_t(k)))))}, 0);
        default: return false;
        }
    }
    // a + b of two Integer locals (or program variables), unless a jump lands on the second load
    if (op == OP_ADDI && (pop == OP_LDLN || pop == OP_LDGN) && prev + 2 == here() && st_->lastLabel != prev) {
        // prevOp is the start of the instruction before prev. It must be the first load, directly
        // adjacent and of the same opcode.
        const int first = st_->prevOp;
        if (first >= 0 && first + 2 == prev && code[size_t(first)] == pop) {
            const std::int32_t a = code[size_t(first) + 1], b = code[size_t(prev) + 1];
            // For example LDLN 3, LDLN 5, ADDI becomes ADDILL 3 5. Two pushes and one pop leave
            // depth +1; the fused instruction pushes one, so depth is adjusted by -1.
            code.resize(size_t(first));
            code.insert(code.end(), {pop == OP_LDLN ? OP_ADDILL : OP_ADDIGG, a, b});
            adjust(-1);
            st_->lastOp = first;
            // What came before `first` is not tracked, so prevOp is cleared and no later fusion
            // reaches back past it.
            st_->prevOp = -1;
            return true;
        }
    }
    // A MODIK (four words) followed by a store to a local or global becomes one instruction
    // carrying k, both reciprocal halves and the target slot.
    if ((op == OP_STLN || op == OP_STGN) && pop == OP_MODIK && prev + 4 == here())
        return replace({op == OP_STLN ? OP_MODIKSTL : OP_MODIKSTG, code[size_t(prev) + 1], code[size_t(prev) + 2],
                        code[size_t(prev) + 3], *operands.begin()}, -1);
    // LDLN src then STLN dst becomes MOVLN dst src, a copy between slots that leaves the stack
    // untouched; the same is done for globals below.
    if (op == OP_STLN && pop == OP_LDLN && prev + 2 == here())
        return replace({OP_MOVLN, *operands.begin(), code[size_t(prev) + 1]}, -1);
    if (op == OP_STGN && pop == OP_LDGN && prev + 2 == here())
        return replace({OP_MOVGN, *operands.begin(), code[size_t(prev) + 1]}, -1);
    // A compare followed by a jump-if-false becomes one conditional jump. Its target operand stays
    // the last word, so jump()'s here() - 1 still finds it for patch.
    if (op == OP_JF && pop == OP_CMPI && prev + 2 == here())
        return replace({OP_JNCMPI, code[size_t(prev) + 1], *operands.begin()}, -1);
    if (op == OP_JF && pop == OP_CMPIK && prev + 3 == here())
        return replace({OP_JNCMPIK, code[size_t(prev) + 1], code[size_t(prev) + 2], *operands.begin()}, -1);
    return false;
}

// A local (or program variable) read straight before the instruction just
// fused with its constant operand joins it: n + 1 and "if n < 2" become one
// instruction each.
void Compiler::fuseLocal()
{
    // Runs only right after fuse succeeded. It joins the load before the fused instruction into
    // that instruction, for the two shapes shown below.
    auto& code = fn().code;
    const int load = st_->prevOp, at = st_->lastOp;
    // The load must directly precede the fused instruction and be an LDLN or LDGN, and no label
    // may sit on the fused instruction; otherwise code is left alone.
    if (load < 0 || at != load + 2 || st_->lastLabel == at || (code[size_t(load)] != OP_LDLN && code[size_t(load)] != OP_LDGN)) return;
    const bool local = code[size_t(load)] == OP_LDLN;
    const std::int32_t slot = code[size_t(load) + 1];
    std::vector<std::int32_t> with;
    // For example LDLN 2; PUSHI 1; ADDI first fuses to ADDIK 1, then here to LDLADDIK 2 1.
    // Likewise `if n < 2` turns LDLN, JNCMPIK into JNCMPLK with slot, condition, constant and
    // target.
    if (code[size_t(at)] == OP_ADDIK && here() == at + 2)
        with = {local ? OP_LDLADDIK : OP_LDGADDIK, slot, code[size_t(at) + 1]};
    else if (code[size_t(at)] == OP_JNCMPIK && here() == at + 4)
        with = {local ? OP_JNCMPLK : OP_JNCMPGK, slot, code[size_t(at) + 1], code[size_t(at) + 2], code[size_t(at) + 3]};
    else
        return;
    // No depth adjustment is needed: the load plus the fused instruction and the joined
    // instruction leave the same net stack depth.
    code.resize(size_t(load));
    code.insert(code.end(), with.begin(), with.end());
    st_->lastOp = load;
    // As in fuse, the instruction before the load is not tracked, so prevOp is cleared.
    st_->prevOp = -1;
}

void Compiler::put(int op, std::initializer_list<std::int32_t> operands, int effect)
{
    auto& code = fn().code;
    // A cap on any one routine's code of 1 << 22 words (4,194,304), checked before each emit.
    if (code.size() > (1u << 22)) throw CompileError{QStringLiteral("Routine too large"), {}};
    const int at = here();
    // When fuse merged the instruction, the words are already written and depth is already
    // adjusted, so nothing else is pushed. fuseLocal may then merge a preceding load too.
    if (fuse(op, operands)) {
        fuseLocal();
        return;
    }
    // Keeps the starts of the last two instructions, which is all fuse and fuseLocal look back at.
    st_->prevOp = st_->lastOp;
    st_->lastOp = at;
    code.push_back(op);
    code.insert(code.end(), operands.begin(), operands.end());
    // 99 is the sentinel for "use the opcode table's effect"; callers pass an explicit effect for
    // variable-count instructions such as CALL, MKARR and STPATH.
    adjust(effect == 99 ? opInfo(op).effect : effect);
}

// Tracks the modelled operand-stack depth and raises the function's maxStack to the highest depth
// reached.
void Compiler::adjust(int n)
{
    st_->depth += n;
    if (st_->depth > fn().maxStack) fn().maxStack = st_->depth;
    // Depth is floored at zero, so a modelled underflow never lowers later depths below an empty
    // stack.
    if (st_->depth < 0) st_->depth = 0;
}

// The address of the next instruction, read from prog_.fns by st_->index.
int Compiler::here() const { return int(prog_.fns[size_t(st_->index)].code.size()); }

int Compiler::jump(int op)
{
    // The placeholder 0 is overwritten by patch. Even when put fuses the jump (JF into JNCMPI),
    // the target is still the last word written, so here() - 1 is its address.
    put(op, {0});
    return here() - 1;
}

// A negative target means "here": label() both returns the current address and records it as a
// landing point, so put will not fuse across the jump's destination.
void Compiler::patch(int at, int target) { fn().code[size_t(at)] = target < 0 ? label() : target; }

int Compiler::label()
{
    // Every landing point goes through here; fuse and fuseLocal compare against lastLabel to avoid
    // merging instructions a jump lands between.
    st_->lastLabel = here();
    return st_->lastLabel;
}

// A new variable of a routine at `level`: the main block's are globals.
Compiler::Sym Compiler::variable(const TypeP& t, int level)
{
    // The new symbol's slot is global when level is 0, because the main block's variables live in
    // prog_.globalInit; otherwise it is a temp slot of the routine being compiled.
    Sym s;
    s.k = Sym::Var;
    s.type = t;
    s.level = level;
    if (level == 0) {
        s.slot = int(prog_.globalInit.size());
        // The global's initial value is the type's zero; declareOne may overwrite it with an
        // initialiser right after.
        prog_.globalInit.push_back(zeroValue(t));
    } else {
        s.slot = temp(t);
    }
    return s;
}

int Compiler::temp(const TypeP& t)
{
    fn().slotInit.push_back(zeroValue(t));
    // Slots number the parameters first and then slotInit entries. A function's slotInit starts
    // with the result, so with 2 parameters the result is slot 2 and the first temp is slot 3.
    return fn().nparams + int(fn().slotInit.size()) - 1;
}

int Compiler::constant(const Value& v)
{
    // The dedup key is a tag letter plus the value: "s" + text, "i" + number, "e" for Empty. For
    // example 42 gives "i42" and reuses the same pool index every time.
    QString key;
    switch (v.t) {
    case Tag::Str: key = QStringLiteral("s") + v.s(); break;
    case Tag::Int: key = QStringLiteral("i%1").arg(v.i); break;
    case Tag::Empty: key = QStringLiteral("e"); break;
    // Other tags (floats, sets, arrays, booleans) get no key, so each call appends a new pool
    // entry.
    default: key.clear(); break;
    }
    if (!key.isEmpty()) {
        auto it = constIndex_.constFind(key);
        if (it != constIndex_.cend()) return *it;
    }
    prog_.consts.push_back(v);
    const int idx = int(prog_.consts.size()) - 1;
    // Only keyed values are remembered, so later requests for the same text or integer return this
    // index.
    if (!key.isEmpty()) constIndex_.insert(key, idx);
    return idx;
}

int Compiler::externIndex(Extern::K k, const QString& name)
{
    // The key joins the kind's number with the lowercased name, so "Format" and "format" of the
    // same kind share one extern entry; the entry keeps the spelling of its first use.
    const QString key = QString::number(int(k)) + lower(name);
    auto it = externIndex_.constFind(key);
    if (it != externIndex_.cend()) return *it;
    prog_.externs.push_back(Extern{k, name});
    const int idx = int(prog_.externs.size()) - 1;
    externIndex_.insert(key, idx);
    return idx;
}

int Compiler::position(const Pos& p)
{
    // Every call appends a new entry with no dedup; OP_LINE carries the returned index.
    prog_.positions.push_back(PosInfo{p.unit, p.line, p.col});
    return int(prog_.positions.size()) - 1;
}

void Compiler::fail(const QString& msg, const Pos& p) { throw CompileError{msg, p}; }

// ---------------------------------------------------------------- lookup

Compiler::Sym* Compiler::find(const QString& name)
{
    if (name.startsWith(u'$')) {
        bool ok = false;
        // "$n" names the n-th hidden symbol. A suffix that is not a number, or an index outside
        // hidden_, finds nothing.
        const int i = name.mid(1).toInt(&ok);
        return ok && i >= 0 && size_t(i) < hidden_.size() ? &hidden_[size_t(i)] : nullptr;
    }
    const QString k = lower(name);
    // Scopes are searched from innermost outward, so an inner declaration hides an outer one with
    // the same lowercased name.
    for (Scope* s = scope_; s; s = s->parent) {
        auto it = s->syms.find(k);
        if (it != s->syms.end()) return &*it;
    }
    return nullptr;
}

const NativeFunction* Compiler::findNative(const QString& l) const
{
    // Registries are consulted in chain order and the first registry that has the function wins.
    for (const Registry* r : regs_) {
        if (const NativeFunction* f = r->function(l)) return f;
    }
    return nullptr;
}

const ClassInfo* Compiler::findClass(const QString& l) const
{
    for (const Registry* r : regs_) {
        auto it = r->classes.constFind(l);
        if (it != r->classes.cend()) return &*it;
    }
    return nullptr;
}

const MemberInfo* Compiler::findMember(const QString& cls, const QString& name) const
{
    QString c = lower(cls);
    const QString n = lower(name);
    // Walks the class and its recorded parents via ClassRegistry::parentOf, checking each class's
    // byName index. It stops at an empty parent name or after 64 steps, whichever comes first.
    for (int guard = 0; guard < 64 && !c.isEmpty(); ++guard) {
        // a class not registered here still leads to its recorded parents
        if (const ClassInfo* ci = findClass(c)) {
            auto it = ci->byName.constFind(n);
            if (it != ci->byName.cend())
                if (const MemberInfo* m = ci->member(*it)) return m;
        }
        // The parent is found even when the class itself is not in any registry of the chain, so
        // members of registered ancestors are still reached.
        c = lower(ClassRegistry::parentOf(c));
    }
    return nullptr;
}

// A registered object (a form) may bear a class's name: where the name
// stands for a type, as in Name.Create, the class is meant.
bool Compiler::constructsClass(const QString& name, const QString& member) const
{
    // Only `Create` qualifies, and only when a class of that name is registered.
    return lower(member) == u"create" && findClass(lower(name));
}

bool Compiler::findRegistered(const QString& written, Sym& out)
{
    const QString l = lower(written);
    for (const Registry* r : regs_) {
        // Within each registry, constants are checked before objects, and a whole registry is
        // checked before the next one.
        if (auto it = r->consts.constFind(l); it != r->consts.cend()) {
            out.k = Sym::Const;
            out.type = it->type;
            // The slot is an extern index rather than a value, so loadSym emits PUSHX with it and
            // the value is looked up at load time.
            out.slot = externIndex(Extern::Const, written);
            out.fn = -2;                       // marks an extern constant
            return true;
        }
        if (auto it = r->objects.constFind(l); it != r->objects.cend()) {
            out.k = Sym::Const;
            // A registered object is typed as an object of its registered class name, so member
            // lookups use that class's members.
            out.type = makeType(Type{TK::Obj, it->className, {}, 0, -1, {}});
            out.slot = externIndex(Extern::Object, written);
            out.fn = -2;
            return true;
        }
    }
    return false;
}

TypeP Compiler::namedType(const QString& name, Scope* scope, bool lenient)
{
    const QString l = lower(name);
    // Only Type symbols count here: a variable or constant with the same name does not stop the
    // search in outer scopes.
    for (Scope* s = scope; s; s = s->parent) {
        auto it = s->syms.constFind(l);
        if (it != s->syms.cend() && it->k == Sym::Type) return it->type;
    }
    // After the scope chain the order is builtins, exception classes, registry types, registered
    // classes, then the three base class names; the first that matches decides.
    if (TypeP b = builtinType(l)) return b;
    if (isExceptionClass(l)) return makeType(Type{TK::Exc, name, {}, 0, -1, {}});
    for (const Registry* r : regs_) {
        if (auto it = r->types.constFind(l); it != r->types.cend()) return *it;
    }
    if (const ClassInfo* ci = findClass(l)) {
        externIndex(Extern::Class, ci->name);   // named in the compiled form, checked at load
        return makeType(Type{TK::Obj, ci->name, {}, 0, -1, {}});
    }
    if (l == u"tobject" || l == u"tcomponent" || l == u"tpersistent") return makeType(Type{TK::Obj, name, {}, 0, -1, {}});
    // In lenient mode an unknown name becomes Variant; otherwise nullptr tells the caller to
    // report it.
    if (lenient) return T(TK::Var);
    return nullptr;
}

TypeP Compiler::resolveType(const TypeSpecP& ts, Scope* scope)
{
    // A missing type spec, as for an untyped parameter, means Variant.
    if (!ts) return T(TK::Var);
    switch (ts->k) {
    case TypeSpec::Named: {
        TypeP t = namedType(ts->name, scope, false);
        if (!t) fail(QStringLiteral("Undeclared identifier: '%1'").arg(ts->name), ts->pos);
        return t;
    }
    case TypeSpec::DynArray: return makeType(Type{TK::DynArray, {}, resolveType(ts->elem, scope), 0, -1, {}});
    case TypeSpec::OpenArray: return makeType(Type{TK::OpenArray, {}, resolveType(ts->elem, scope), 0, -1, {}});
    case TypeSpec::Array: {
        TypeP elem = resolveType(ts->elem, scope);
        // Ranges are resolved from last to first, so array[1..2, 0..3] of T becomes array[1..2] of
        // (array[0..3] of T); the outer array is built last and returned.
        for (size_t i = ts->ranges.size(); i-- > 0;) {
            Value lo, hi;
            TypeP lt, ht;
            const auto& r = ts->ranges[i];
            TypeP index;
            // A range with no lower expression is a type name used as the index, as in
            // array[Boolean] or array[TDay]; its bounds come from ordinalRange, with a span of at
            // most 1 << 24.
            if (!r.first) {
                TypeP idx = r.second->k == N::Name ? namedType(r.second->s, scope, false) : nullptr;
                std::int64_t l = 0, h = 0;
                if (!idx || !ordinalRange(idx, l, h) || h - l > (1 << 24)) fail(QStringLiteral("Array bounds expected"), ts->pos);
                lo = Value::integer(l); hi = Value::integer(h);
                index = idx;
            } else if (!constEval(r.first, lo, lt) || !constEval(r.second, hi, ht) || lo.t != Tag::Int || hi.t != Tag::Int) {
                fail(QStringLiteral("Constant expression expected"), ts->pos);
            } else {
                index = lt;
            }
            // The span is checked in unsigned arithmetic so that extreme bounds cannot overflow
            // the subtraction; spans above 100,000,000 are rejected.
            if (hi.i < lo.i || quint64(hi.i) - quint64(lo.i) > 100000000u) fail(QStringLiteral("Invalid array bounds"), ts->pos);
            Type arr{TK::Array, {}, elem, lo.i, hi.i, {}};
            // Low and High of an array indexed by Chars, an enumeration or Booleans are of that type
            if (index && (index->k == TK::Char || index->k == TK::Enum || index->k == TK::Bool)) arr.index = index;
            elem = makeType(std::move(arr));
        }
        // every element exists from the start: keep the whole array within reason
        std::int64_t total = 1;
        // Multiplies the element counts of the nested static arrays. For example [1..5000,
        // 1..5000] gives 25,000,000, over 1 << 24, and fails.
        for (TypeP t = elem; t && t->k == TK::Array; t = t->elem) {
            total *= t->hi - t->lo + 1;
            if (total > (1 << 24)) fail(QStringLiteral("Array too large"), ts->pos);
        }
        return elem;
    }
    // hi is the item count minus one, so the enumeration's ordinals are 0..n-1.
    case TypeSpec::Enum: return makeType(Type{TK::Enum, QStringLiteral("enum"), {}, 0, ts->items.size() - 1, ts->items});
    case TypeSpec::Set: {
        TypeP el = resolveType(ts->elem, scope);
        // A set of a host set type is that host set type itself.
        if (el->k == TK::HostSet) return el;
        // items are the ordinals 0..255; a Char above 255 is never a member
        std::int64_t lo = 0, hi = 0;
        // Char sets are always allowed. Other element types need an ordinal range inside 0..255.
        if (el->k == TK::Char || (ordinalRange(el, lo, hi) && lo >= 0 && hi <= 255))
            return makeType(Type{TK::Set, {}, el, 0, -1, {}});
        fail(QStringLiteral("Sets may have at most 256 elements"), ts->pos);
    }
    case TypeSpec::Subrange: {
        Value lo, hi;
        TypeP lt, ht;
        if (!constEval(ts->lo, lo, lt) || !constEval(ts->hi, hi, ht)) fail(QStringLiteral("Constant expression expected"), ts->pos);
        // A subrange of Chars or enumeration values copies the base type with narrower lo/hi, so
        // it keeps its kind and items; both bounds must have that kind and hi may not be below lo.
        if (lt->k == TK::Char || lt->k == TK::Enum) {
            // Low, High and arrays indexed by it see its own bounds
            if (ht->k != lt->k || hi.i < lo.i) fail(QStringLiteral("Invalid subrange"), ts->pos);
            Type sub = *lt;
            sub.lo = lo.i;
            sub.hi = hi.i;
            return makeType(std::move(sub));
        }
        // Any other subrange becomes an Integer type with those bounds; 1..10 gives Int with lo 1
        // and hi 10.
        return makeType(Type{TK::Int, {}, {}, lo.i, hi.i, {}});
    }
    case TypeSpec::ProcType: return procType(ts, scope);
    case TypeSpec::Record: return recordType(ts, scope);
    }
    return T(TK::Var);
}

// record a, b: Integer; s: string; end: the fields in order, each with its type.
TypeP Compiler::recordType(const TypeSpecP& ts, Scope* scope)
{
    // The placeholder name "record" is the one name sameRecord refuses. An anonymous record type
    // is therefore assignable only to the very same TypeP, until declareOne gives it a declared
    // name.
    Type rec{TK::Record, QStringLiteral("record"), {}, 0, -1, {}};
    for (const Param& f : ts->params) {
        const TypeP ft = resolveType(f.type, scope);
        for (const QString& n : f.names) {
            // Field names are compared case-insensitively against all fields so far, including
            // those from earlier groups.
            for (const ParamInfo& other : rec.fields)
                if (other.name.compare(n, Qt::CaseInsensitive) == 0) fail(QStringLiteral("Duplicate identifier '%1'").arg(n), f.type->pos);
            rec.fields.push_back(ParamInfo{n, ft, false, false, {}});
        }
    }
    return makeType(std::move(rec));
}

// procedure(...) and function(...): T; their values are routine names.
TypeP Compiler::procType(const TypeSpecP& ts, Scope* scope)
{
    // The name says procedure or function; elem holds the result type, and fields hold the
    // parameters in order.
    Type sig{TK::Proc, ts->elem ? QStringLiteral("function") : QStringLiteral("procedure"), {}, 0, -1, {}};
    if (ts->elem) sig.elem = resolveType(ts->elem, scope);
    for (const Param& p : ts->params) {
        const TypeP pt = p.type ? resolveType(p.type, scope) : T(TK::Var);
        // Parameter modes 1 and 3 become by-reference parameters; every name in a group shares the
        // group's type.
        for (const QString& n : p.names) sig.fields.push_back(ParamInfo{n, pt, p.mode == 1 || p.mode == 3, false, {}});
    }
    return makeType(std::move(sig));
}

// A constant of type t for an initialised variable or typed constant.
bool Compiler::constInit(const NodeP& e, const TypeP& t, Value& v)
{
    if (t->k == TK::Array) {
        // A static array constant must be a parenthesised list with exactly hi - lo + 1 items;
        // array[1..3] needs three.
        if (e->k != N::SetCons || std::int64_t(e->kids.size()) != t->hi - t->lo + 1)
            fail(QStringLiteral("Number of elements differs from declaration"), e->pos);
        // The value is an ArrObj holding one Value per element, with the declared low bound, built
        // by calling constInit again for each item.
        auto* a = new ArrObj;
        v = Value::arr(a);
        a->low = t->lo;
        for (const NodeP& k : e->kids) {
            Value ev;
            if (!constInit(k, t->elem, ev)) return false;
            a->v.push_back(std::move(ev));
        }
        return true;
    }
    if (t->k == TK::Record) {
        // (Name: Value; ...): each field named once; fields not named keep their zero
        if (e->k != N::SetCons || e->s != u"record") fail(QStringLiteral("Record constant expected"), e->pos);
        // Starts from the record's zero value, which gives one slot per field, and writes each
        // named field into its own slot by field index.
        v = zeroValue(t);
        std::vector<bool> given(t->fields.size(), false);
        for (const NodeP& f : e->kids) {
            const NodeP& name = f->kids[0];
            const int k = fieldIndex(t, name->s);
            if (k < 0) fail(QStringLiteral("Undeclared identifier: '%1'").arg(name->s), name->pos);
            if (given[size_t(k)]) fail(QStringLiteral("Duplicate identifier '%1'").arg(name->s), name->pos);
            given[size_t(k)] = true;
            // Any field not named keeps its zero. A field named twice is an error because of
            // `given`.
            if (!constInit(f->kids[1], t->fields[size_t(k)].type, v.a()->v[size_t(k)])) return false;
        }
        return true;
    }
    if (t->k == TK::Proc) return constRoutine(e, t, v);
    TypeP vt;
    if (!constEval(e, v, vt)) return false;
    // Narrow sets are held as Int masks and wide sets as SetObj values, so a constant must match
    // the target's set kind.
    if (t->k == TK::Set || vt->k == TK::Set) {
        if (t->k != vt->k) fail(QStringLiteral("Incompatible types: '%1' and '%2'").arg(typeName(t), typeName(vt)), e->pos);
        if (isWideSet(t) && v.t == Tag::Int) {
            auto* w = new SetObj;
            // An Int mask constant assigned to a wide set is spread into the SetObj bit by bit,
            // for bits 0..63.
            for (int i = 0; i < 64; ++i) w->put(i, (quint64(v.i) >> i) & 1);
            v = Value::set(w);
        } else if (!isWideSet(t) && v.t == Tag::Set) {
            fail(QStringLiteral("Incompatible types: '%1' and '%2'").arg(typeName(t), typeName(vt)), e->pos);
        }
        return true;
    }
    // An integer constant for a narrow integer type is cut to that width at compile time, as the
    // run-time store would cut it.
    if (const int bits = narrowBits(t); bits && v.t == Tag::Int) v.i = narrowValue(v.i, bits);
    // Matching conversions: a Char to a String becomes one-character text, an Integer to a
    // floating type becomes a real with the right tag, a one-character String to a Char becomes
    // its code unit. Any other numeric/non-numeric mix, or a float into a non-float, is an error
    // unless the target is Variant.
    if (vt->k == TK::Char && t->k == TK::Str) v = Value::str(QString(QChar(char16_t(v.i))));
    else if (vt->k == TK::Int && floatKind(t->k)) v = Value::real(double(v.i), t->k == TK::Curr ? Tag::Curr : t->k == TK::Date ? Tag::Date : Tag::Float);
    else if (vt->k == TK::Str && t->k == TK::Char && v.s().size() == 1) v = Value::integer(v.s()[0].unicode());
    else if (t->k == TK::Var && vt->k == TK::Char) v = Value::str(QString(QChar(char16_t(v.i))));
    else if ((isNumeric(t->k) != isNumeric(vt->k) || (!floatKind(t->k) && floatKind(vt->k))) && t->k != TK::Var)
        fail(QStringLiteral("Incompatible types: '%1' and '%2'").arg(typeName(t), typeName(vt)), e->pos);
    return true;
}

bool Compiler::constEval(const NodeP& e, Value& v, TypeP& t)
{
    // Returns false without raising when the expression is not a compile-time constant; the caller
    // decides whether that is an error.
    if (!e) return false;
    switch (e->k) {
    case N::IntLit:
        v = Value::integer(e->i);
        // Integer literals inside the 32-bit range are typed Int, others Int64.
        t = T(e->i >= INT_MIN && e->i <= INT_MAX ? TK::Int : TK::Int64);
        return true;
    case N::FloatLit: v = Value::real(e->d); t = T(TK::Float); return true;
    case N::StrLit:
        // A one-character string literal is a Char whose value is its UTF-16 code unit; 'A' gives
        // 65 typed Char.
        if (e->s.size() == 1) { v = Value::integer(e->s[0].unicode()); t = T(TK::Char); }
        else { v = Value::str(e->s); t = T(TK::Str); }
        return true;
    case N::Name: {
        Sym* s = find(e->s);
        // Constants held by an extern (fn -2) have no value known while compiling.
        if (s && s->k == Sym::Const && s->fn != -2) { v = s->val; t = s->type; return true; }
        // Any other script symbol of that name hides registry constants and the built-in names
        // below, and is not constant.
        if (s) return false;
        for (const Registry* r : regs_) {
            if (auto it = r->consts.constFind(lower(e->s)); it != r->consts.cend()) {
                v = it->value; t = it->type; return true;
            }
        }
        const QString l = lower(e->s);
        if (l == u"true" || l == u"false") { v = Value::boolean(l == u"true"); t = T(TK::Bool); return true; }
        if (l == u"maxint") { v = Value::integer(INT_MAX); t = T(TK::Int); return true; }
        return false;
    }
    case N::Unary: {
        if (!constEval(e->kids[0], v, t)) return false;
        if (e->op == Tk::Minus) {
            if (v.t == Tag::Int) { v.i = -v.i; return true; }
            if (v.t == Tag::Float) { v.d = -v.d; return true; }
            return false;
        }
        if (e->op == Tk::Not && v.t == Tag::Bool) { v.i = !v.i; return true; }
        // Unary plus keeps the operand's value; Not applies only to Booleans, and Minus only to
        // Int and Float tags.
        return e->op == Tk::Plus;
    }
    case N::SetCons: return constSet(e, v, t);
    case N::Call: return constCall(e, v, t);
    case N::Binary: {
        Value a, b;
        TypeP ta, tb;
        if (!constEval(e->kids[0], a, ta) || !constEval(e->kids[1], b, tb)) return false;
        // Turns a Char operand into one-character text, so 'a' + 'bc' folds to 'abc'.
        auto str = [](const Value& x, const TypeP& tx) { return tx->k == TK::Char ? QString(QChar(char16_t(x.i))) : x.s(); };
        if (stringKind(ta->k) && stringKind(tb->k) && e->op == Tk::Plus) {
            v = Value::str(str(a, ta) + str(b, tb)); t = T(TK::Str); return true;
        }
        // Integer arithmetic excludes Chars, so 'A' + 1 is not folded here.
        if (a.t == Tag::Int && b.t == Tag::Int && ta->k != TK::Char && tb->k != TK::Char) {
            std::int64_t r;
            switch (e->op) {
            case Tk::Plus: r = a.i + b.i; break;
            case Tk::Minus: r = a.i - b.i; break;
            case Tk::Star: r = a.i * b.i; break;
            case Tk::Div: if (!b.i) return false; r = a.i / b.i; break;
            case Tk::Mod: if (!b.i) return false; r = a.i % b.i; break;
            // Shift counts outside 0..63 give 0; the shift is done unsigned.
            case Tk::Shl: r = b.i >= 0 && b.i < 64 ? std::int64_t(quint64(a.i) << b.i) : 0; break;
            case Tk::Or: r = a.i | b.i; break;
            case Tk::And: r = a.i & b.i; break;
            // `/` always gives a Float, even of two integers: 7 / 2 folds to 3.5.
            case Tk::Slash: if (!b.i) return false; v = Value::real(double(a.i) / double(b.i)); t = T(TK::Float); return true;
            default: return false;
            }
            v = Value::integer(r);
            // The result is Int only when it fits 32 bits and neither operand was Int64; 40000 *
            // 100000 becomes Int64.
            t = T(r >= INT_MIN && r <= INT_MAX && ta->k != TK::Int64 && tb->k != TK::Int64 ? TK::Int : TK::Int64);
            return true;
        }
        if ((a.t == Tag::Int || a.t == Tag::Float) && (b.t == Tag::Int || b.t == Tag::Float)) {
            const double x = a.t == Tag::Int ? double(a.i) : a.d, y = b.t == Tag::Int ? double(b.i) : b.d;
            switch (e->op) {
            case Tk::Plus: v = Value::real(x + y); break;
            case Tk::Minus: v = Value::real(x - y); break;
            case Tk::Star: v = Value::real(x * y); break;
            case Tk::Slash: if (y == 0) return false; v = Value::real(x / y); break;
            default: return false;
            }
            // A folded real that is infinite or NaN is left unfolded, so the expression is
            // compiled to run instead.
            if (!std::isfinite(v.d)) return false;   // an overflow raises when it runs
            t = T(TK::Float);
            return true;
        }
        return false;
    }
    default: return false;
    }
}

namespace {
// The bounds of an ordinal type or a static array, typed as Low and High give them.
bool typeBounds(const TypeP& t, std::int64_t& lo, std::int64_t& hi, TypeP& of)
{
    if (t->k == TK::Array) {
        lo = t->lo;
        hi = t->hi;
        // A static array reports its bounds typed by its Char, enumeration or Boolean index type,
        // or as Integer otherwise.
        of = t->index ? t->index : T(TK::Int);
        return true;
    }
    of = t;
    return ordinalRange(t, lo, hi);
}

// Boolean ordinals are rebuilt as Boolean values so Low/High/Succ of Boolean keep their type.
Value ordinalValue(std::int64_t v, const TypeP& t) { return t->k == TK::Bool ? Value::boolean(v != 0) : Value::integer(v); }
} // namespace

// Calls whose value is known when compiling: const N = Length(Name); Big = Int64(1) shl 40.
bool Compiler::constCall(const NodeP& e, Value& v, TypeP& t)
{
    // Only calls of a plain name with exactly one argument can fold.
    if (e->kids[0]->k != N::Name || e->kids.size() != 2) return false;
    const QString l = lower(e->kids[0]->s);
    const NodeP& arg = e->kids[1];
    const Sym* s = find(e->kids[0]->s);
    // A script routine or variable of this name decides what the call means, so nothing is folded.
    if (s && s->k != Sym::Type) return false;    // the script's own routine of that name
    // a typecast to an ordinal type: Int64(1), Byte(300), Char(65), TDay(1)
    if (const TypeP ct = s ? s->type : builtinType(l)) {
        // A typecast folds only to an ordinal type and only when its argument folds to an integer
        // or Boolean.
        if (!isOrdinal(ct->k) || !constEval(arg, v, t) || (v.t != Tag::Int && v.t != Tag::Bool)) return false;
        std::int64_t x = v.i;
        // Narrow types cut to their width, Integer wraps to 32 bits and Char keeps 16 bits:
        // Char(65601) folds to Char 65.
        if (const int bits = narrowBits(ct)) x = narrowValue(x, bits);
        else if (ct->k == TK::Int) x = std::int32_t(std::uint32_t(std::uint64_t(x)));
        else if (ct->k == TK::Char) x &= 0xFFFF;
        v = ordinalValue(x, ct);
        t = ct;
        return true;
    }
    if (l == u"high" || l == u"low" || l == u"length") {
        // of a type or of a variable's declared type
        TypeP tt;
        // High, Low and Length of a name read its type: either a type name, a variable's declared
        // type, or a builtin type when the name is not declared.
        if (arg->k == N::Name) {
            const Sym* a = find(arg->s);
            if (a && (a->k == Sym::Type || a->k == Sym::Var)) tt = a->type;
            else if (!a) tt = builtinType(lower(arg->s));
        }
        std::int64_t lo = 0, hi = 0;
        TypeP of;
        if (tt && l == u"length") {
            if (tt->k != TK::Array) return false;
            // Length of a static array type is its element count; array[1..10] gives 10.
            v = Value::integer(tt->hi - tt->lo + 1);
            t = T(TK::Int);
            return true;
        }
        if (tt) {
            if (!typeBounds(tt, lo, hi, of)) return false;
            v = ordinalValue(l == u"low" ? lo : hi, of);
            t = of;
            return true;
        }
        // Length of a constant string expression is its size, and of a Char 1; any other argument
        // does not fold.
        if (l != u"length" || !constEval(arg, v, t) || !stringKind(t->k)) return false;
        v = Value::integer(t->k == TK::Char ? 1 : v.s().size());
        t = T(TK::Int);
        return true;
    }
    if (!constEval(arg, v, t)) return false;
    const bool ordinal = v.t == Tag::Int || v.t == Tag::Bool;
    if (l == u"chr" && v.t == Tag::Int) { v.i &= 0xFFFF; t = T(TK::Char); return true; }
    // Ord keeps Int64 as Int64, and everything else becomes Int.
    if (l == u"ord" && ordinal) { v = Value::integer(v.i); t = T(t->k == TK::Int64 ? TK::Int64 : TK::Int); return true; }
    // Succ and Pred keep the argument's type and are not range-checked here.
    if ((l == u"succ" || l == u"pred") && ordinal) { v = ordinalValue(v.i + (l == u"succ" ? 1 : -1), t); return true; }
    if (l == u"odd" && v.t == Tag::Int) { v = Value::boolean(v.i & 1); t = T(TK::Bool); return true; }
    // Abs folds integers (not Chars) and reals, keeping their type.
    if (l == u"abs" && v.t == Tag::Int && t->k != TK::Char) { v.i = v.i < 0 ? -v.i : v.i; return true; }
    if (l == u"abs" && v.t == Tag::Float) { v.d = std::fabs(v.d); return true; }
    return false;
}

// ---------------------------------------------------------------- declarations

bool Compiler::beforeCutoff(const Pos& p) const
{
    // Only positions in the cutoff's own unit can come before it; the comparison is by line, then
    // column.
    return p.unit == cutoff_.unit && (p.line < cutoff_.line || (p.line == cutoff_.line && p.col < cutoff_.col));
}

// Each round recompiles into a scratch Program with the cutoff at the error found last. When that
// compile finishes, or fails at or after the cutoff, the found error is the earliest. Each round's
// error is strictly earlier than the last, so the loop ends.
CompileError Compiler::firstError(const ProgramAst& ast, const RegistryChain& regs, bool hostRefs, CompileError found)
{
    // each pass ends at the error found last; one before it may hide behind
    // a phase that runs earlier (declarations before bodies, outer bodies
    // before nested ones)
    for (;;) {
        Program scratch;
        Compiler c(scratch, regs, hostRefs);
        // Partial mode makes declare and statement swallow errors at or after the cutoff and skip
        // statements from the cutoff on.
        c.partial_ = true;
        c.cutoff_ = found.pos;
        try {
            c.compileProgram(ast);
            return found;
        } catch (const CompileError& e) {
            if (!c.beforeCutoff(e.pos)) return found;
            found = e;
        } catch (...) {
            // Any other exception ends the search with the error already found.
            return found;
        }
    }
}

void Compiler::compileProgram(const ProgramAst& ast)
{
    // The global scope is the first element of scopes_; later scopes are appended to the same
    // container, and their addresses are kept in scope_ and in parent links.
    scopes_.emplace_back();
    Scope* global = &scopes_.back();
    scope_ = global;
    // Function 0 is always the main block, $main, at level 0 with no result.
    prog_.fns.emplace_back();
    prog_.fns[0].name = QStringLiteral("$main");
    prog_.fns[0].level = 0;
    prog_.fns[0].result = T(TK::Void);
    FnState mainState;
    st_ = &mainState;
    std::vector<std::pair<std::shared_ptr<Routine>, Scope*>> bodies;
    // Declarations come first, so the bodies compiled below can call routines declared after them.
    declare(ast.decls, global, bodies);
    for (auto& [r, s] : bodies) compileBody(r, s);
    // In partial mode bodies from the cutoff on are dropped, so the forward-declaration check
    // would report errors that are not real.
    if (!partial_) checkBodies(global, {});
    // compileBody restores these itself; they are set again so the main block's code goes into
    // fns[0] and resolves names in the global scope.
    st_ = &mainState;
    scope_ = global;
    // Initialisation blocks run before the main block, in the order given.
    for (const NodeP& b : ast.initBlocks) block(b);
    block(ast.main);
    // The main block ends with RET only after every statement, so returnEarly below can still turn
    // jumps to it into returns.
    put(OP_RET);
    for (Function& f : prog_.fns) returnEarly(f);
    // what evaluate and the cache need of the global scope
    for (auto it = global->syms.cbegin(); it != global->syms.cend(); ++it) {
        // Publishes the global scope for compileExpression: variables with their slots, constants
        // known at compile time (not extern ones), and named types.
        if (it->k == Sym::Var) prog_.globals.push_back(GlobalInfo{it.key(), it->type, it->slot});
        else if (it->k == Sym::Const && it->fn != -2) prog_.namedConsts.push_back(ConstInfo{it.key(), it->type, it->val});
        else if (it->k == Sym::Type) prog_.namedTypes.push_back(TypeInfo{it.key(), it->type});
    }
}

void Compiler::declare(const std::vector<Decl>& decls, Scope* scope,
                       std::vector<std::pair<std::shared_ptr<Routine>, Scope*>>& bodies)
{
    for (const Decl& d : decls) {
        // Outside partial mode an error is thrown straight to the caller.
        if (!partial_) {
            declareOne(d, scope, bodies);
            continue;
        }
        // Remembers how many bodies were queued, so bodies queued by a declaration from the cutoff
        // on can be dropped after it.
        const size_t bodiesBefore = bodies.size();
        try {
            declareOne(d, scope, bodies);
        } catch (const CompileError& e) {
            // Errors at or after the cutoff are swallowed; those before it go to firstError.
            if (beforeCutoff(e.pos)) throw;
        }
        // a routine from the cutoff on is known by its header only
        if (!beforeCutoff(d.pos)) bodies.resize(std::min(bodies.size(), bodiesBefore));
    }
}

void Compiler::declareOne(const Decl& d, Scope* scope, std::vector<std::pair<std::shared_ptr<Routine>, Scope*>>& bodies)
{
    switch (d.k) {
    case Decl::Var: {
        // The type is resolved once and shared by every name in the list, as in `a, b: Integer`.
        TypeP t = resolveType(d.type, scope);
        for (const QString& n : d.names) {
            // Only the current scope is checked, so an inner declaration may hide an outer one of
            // the same name.
            if (scope->syms.contains(lower(n))) fail(QStringLiteral("Identifier redeclared: '%1'").arg(n), d.pos);
            const Sym s = variable(t, scope->level);
            scope->syms.insert(lower(n), s);
            if (d.init) {
                Value v;
                if (!constInit(d.init, t, v)) fail(QStringLiteral("Constant expression expected"), d.init->pos);
                // An initialised global stores its value in globalInit. A local's value goes into
                // slotInit at slot minus nparams, because parameters have no slotInit entries.
                if (scope->level == 0) prog_.globalInit[size_t(s.slot)] = v;
                else fn().slotInit[size_t(s.slot - fn().nparams)] = v;
            }
        }
        break;
    }
    case Decl::Const: {
        Sym s;
        s.k = Sym::Const;
        const TypeP declared = d.type ? resolveType(d.type, scope) : nullptr;
        // Arrays, records and procedural types are never kept as named constants; they are
        // compiled as initialised variables.
        const bool structured = declared && (arrayKind(declared->k) || declared->k == TK::Record || declared->k == TK::Proc);
        // With a declared type, a structured type or a failed constInit falls through to the
        // variable path below. Without one, the expression must fold.
        if (declared ? (structured || !constInit(d.init, declared, s.val)) : !constEval(d.init, s.val, s.type)) {
            if (d.type) {
                // typed constants of arrays, records and procedural types are
                // initialised variables: reached, indexed and called as those are
                Decl var = d;
                // The typed constant is declared again as a variable with the same names and
                // initialiser.
                var.k = Decl::Var;
                declare({var}, scope, bodies);
                break;
            }
            fail(QStringLiteral("Constant expression expected"), d.init->pos);
        }
        // A declared type overrides the folded value's own type, as in `const B: Byte = 5`.
        if (declared) s.type = declared;
        // Only the first name of a constant declaration is entered.
        scope->syms.insert(lower(d.names[0]), s);
        break;
    }
    case Decl::Type: {
        Sym s;
        s.k = Sym::Type;
        s.type = resolveType(d.type, scope);
        // A record or procedural type spelled out in the declaration gets the declared name, so
        // sameRecord and typeName see it. An alias of a named type keeps the original.
        if ((s.type->k == TK::Record || hasSignature(s.type)) && d.type->k != TypeSpec::Named) {
            Type named = *s.type;
            named.name = d.names[0];
            s.type = makeType(named);
        }
        // An enumeration written out here gets the declared name, and each item becomes a constant
        // of that named type: `type TDay = (Mon, Tue)` enters Mon = 0 and Tue = 1. A subrange of
        // an enumeration enters no items again.
        if (s.type->k == TK::Enum && d.type->k != TypeSpec::Subrange) {
            Type named = *s.type;
            named.name = d.names[0];
            s.type = makeType(named);
            for (int i = 0; i < named.items.size(); ++i) {
                Sym item;
                item.k = Sym::Const;
                item.type = s.type;
                item.val = Value::integer(i);
                scope->syms.insert(lower(named.items[i]), item);
            }
        }
        scope->syms.insert(lower(d.names[0]), s);
        break;
    }
    case Decl::Proc:
        declareRoutine(d.routine, scope, bodies);
        break;
    }
}

namespace {
bool sameParameters(const Function& a, const Function& b)
{
    // Parameters match when the counts match and each pair agrees on by-reference and on sameType;
    // names and defaults do not matter.
    if (a.params.size() != b.params.size()) return false;
    for (size_t i = 0; i < a.params.size(); ++i)
        if (a.params[i].byRef != b.params[i].byRef || !sameType(a.params[i].type, b.params[i].type)) return false;
    return true;
}
} // namespace

// The function a routine declaration stands for: its parameters and result.
Function Compiler::routineFunction(const std::shared_ptr<Routine>& r, Scope* scope)
{
    Function f;
    f.name = r->name;
    // A routine's level is one more than its declaring scope's, which is how locals of outer
    // routines are reached by level distance.
    f.level = scope->level + 1;
    f.isFunc = r->isFunc;
    f.result = r->isFunc ? resolveType(r->result, scope) : T(TK::Void);
    for (const Param& p : r->params) {
        TypeP t = p.type ? resolveType(p.type, scope) : T(TK::Var);
        Value def;
        bool hasDef = false;
        // Default values: a procedural parameter takes nil or a routine name, an object, exception
        // or dynamic array parameter takes nil as its zero, and any other default must fold to a
        // constant.
        if (p.def && t->k == TK::Proc) {
            // nil, or a routine of the parameter's type
            if (!constRoutine(p.def, t, def)) fail(QStringLiteral("Constant expression expected"), p.def->pos);
            hasDef = true;
        } else if (p.def && p.def->k == N::Nil && (t->k == TK::Obj || t->k == TK::Exc || t->k == TK::DynArray)) {
            def = zeroValue(t);
            hasDef = true;
        } else if (p.def) {
            TypeP dt;
            if (!constEval(p.def, def, dt)) fail(QStringLiteral("Constant expression expected"), p.def->pos);
            // A Char default for a String parameter becomes one-character text, and an Integer
            // default for a floating parameter becomes a real.
            if (dt->k == TK::Char && t->k == TK::Str) def = Value::str(QString(QChar(char16_t(def.i))));
            if (dt->k == TK::Int && floatKind(t->k)) def = Value::real(double(def.i));
            hasDef = true;
        }
        // Each name in a group shares the type, mode and default.
        for (const QString& n : p.names)
            f.params.push_back(ParamInfo{n, t, p.mode == 1 || p.mode == 3, hasDef, def});
    }
    f.nparams = int(f.params.size());
    // A function reserves slotInit's first entry, which is slot nparams, for its result;
    // compileBody binds `result` to that slot.
    if (f.isFunc) f.slotInit.push_back(zeroValue(f.result));
    return f;
}

void Compiler::declareRoutine(const std::shared_ptr<Routine>& r, Scope* scope,
                              std::vector<std::pair<std::shared_ptr<Routine>, Scope*>>& bodies)
{
    const QString key = lower(r->name);
    auto it = scope->syms.find(key);
    // A name already used in this scope by anything other than a routine cannot be declared as a
    // routine.
    if (it != scope->syms.end() && it->k != Sym::Routine)
        fail(QStringLiteral("Identifier redeclared: '%1'").arg(r->name), r->pos);
    Function f = routineFunction(r, scope);
    if (it != scope->syms.end()) {
        // The routine counts as overloaded if earlier overloads exist or this declaration says
        // `overload`.
        const bool overloaded = it->overloads.size() > 1 || r->overload;
        // the body of a forward declaration: of the same parameters when overloaded
        for (int fi : it->overloads.empty() ? std::vector<int>{it->fn} : it->overloads) {
            // Looks for a forward declaration still waiting for its body. For an overloaded name
            // it must have the same parameters; otherwise the first unbodied entry is taken.
            if (r->forward || !unbodied_.contains(fi) || (overloaded && !sameParameters(prog_.fns[size_t(fi)], f))) continue;
            // The body joins the forward declaration's function index, so calls compiled before
            // now already point at it.
            unbodied_.remove(fi);
            r->fn = fi;
            bodies.push_back({r, scope});
            return;
        }
        // A second declaration of a routine that is not overloaded, and not the body of a forward
        // one, is an error.
        if (!overloaded) fail(QStringLiteral("Identifier redeclared: '%1'").arg(r->name), r->pos);
        // The first declaration joins the overload list the first time a second overload appears.
        if (it->overloads.empty()) it->overloads.push_back(it->fn);
        for (int fi : it->overloads)
            if (sameParameters(prog_.fns[size_t(fi)], f))
                fail(QStringLiteral("Overloaded routine '%1' must differ in its parameters").arg(r->name), r->pos);
        // each overload has a name of its own, for its procedural values
        f.name = QStringLiteral("%1;%2").arg(r->name).arg(it->overloads.size() + 1);
        prog_.fns.push_back(std::move(f));
        r->fn = int(prog_.fns.size()) - 1;
        it->overloads.push_back(r->fn);
        // A forward header waits in unbodied_ until its body appears; otherwise the body is queued
        // for compileBody.
        if (r->forward) unbodied_.insert(r->fn);
        else bodies.push_back({r, scope});
        return;
    }
    prog_.fns.push_back(std::move(f));
    Sym s;
    s.k = Sym::Routine;
    s.fn = int(prog_.fns.size()) - 1;
    s.level = scope->level + 1;
    s.type = prog_.fns.back().result;
    r->fn = s.fn;
    // A routine declared with `overload` starts its own list, so a later overload finds it there.
    if (r->overload) s.overloads.push_back(s.fn);
    scope->syms.insert(key, s);
    if (r->forward) unbodied_.insert(s.fn);
    else bodies.push_back({r, scope});
}

// Every routine declared forward in the scope has its body by now.
void Compiler::checkBodies(const Scope* scope, const Pos& at)
{
    for (auto it = scope->syms.cbegin(); it != scope->syms.cend(); ++it) {
        if (it->k != Sym::Routine) continue;
        // Overloaded names check each overload; the others check their one function.
        for (int fi : it->overloads.empty() ? std::vector<int>{it->fn} : it->overloads)
            if (unbodied_.contains(fi))
                fail(QStringLiteral("Unsatisfied forward declaration: '%1'").arg(prog_.fns[size_t(fi)].name.section(u';', 0, 0)), at);
    }
}

void Compiler::compileBody(const std::shared_ptr<Routine>& r, Scope* parent)
{
    // A negative fn means no function index was ever assigned to this routine.
    if (r->fn < 0) fail(QStringLiteral("Internal error: routine lost"), r->pos);
    const int level = prog_.fns[size_t(r->fn)].level;
    // Each body gets its own FnState, so depth, fusion state, loops and tries of the caller's body
    // are not disturbed; they are restored at the end.
    FnState state;
    state.index = r->fn;
    state.level = level;
    FnState* savedSt = st_;
    Scope* savedScope = scope_;
    st_ = &state;
    scopes_.emplace_back();
    Scope* scope = &scopes_.back();
    scope->parent = parent;
    scope->level = level;
    scope_ = scope;
    Function& f = fn();
    // Parameters take slots 0..nparams-1 in declaration order; two parameters with the same name
    // are an error.
    for (int i = 0; i < f.nparams; ++i) {
        Sym p;
        p.k = Sym::Var;
        p.type = f.params[size_t(i)].type;
        p.slot = i;
        p.level = level;
        p.byRef = f.params[size_t(i)].byRef;
        if (scope->syms.contains(lower(f.params[size_t(i)].name)))
            fail(QStringLiteral("Identifier redeclared: '%1'").arg(f.params[size_t(i)].name), r->pos);
        scope->syms.insert(lower(f.params[size_t(i)].name), p);
    }
    // `result` is entered in the routine's scope at slot nparams, the slot routineFunction
    // reserved.
    if (f.isFunc) {
        Sym res;
        res.k = Sym::Var;
        res.type = f.result;
        res.slot = f.nparams;
        res.level = level;
        scope->syms.insert(QStringLiteral("result"), res);
    }
    std::vector<std::pair<std::shared_ptr<Routine>, Scope*>> bodies;
    // Local declarations go into this routine's scope; nested routine bodies are queued, not
    // compiled yet.
    declare(r->decls, scope, bodies);
    block(r->body);
    put(OP_RET);
    // Nested bodies are compiled only after this body, with st_ switched inside compileBody, so
    // the outer routine's code is not split by theirs.
    for (auto& [nr, ns] : bodies) compileBody(nr, ns);
    // Forward declarations in this scope must all have bodies by the end of the routine.
    if (!partial_) checkBodies(scope, r->pos);
    st_ = savedSt;
    scope_ = savedScope;
}

int Compiler::compileExpression(const NodeP& e)
{
    // evaluating_ is set for the rest of this compile and is not reset here.
    evaluating_ = true;
    scopes_.emplace_back();
    Scope* global = &scopes_.back();
    // A fresh global scope is rebuilt from what compileProgram published: variables, constants,
    // types, then routines.
    for (const auto& g : prog_.globals) {
        Sym s; s.k = Sym::Var; s.type = g.type; s.slot = g.slot; s.level = 0;
        global->syms.insert(g.name, s);
    }
    for (const auto& c : prog_.namedConsts) {
        Sym s; s.k = Sym::Const; s.type = c.type; s.val = c.value;
        global->syms.insert(c.name, s);
    }
    for (const auto& t : prog_.namedTypes) {
        Sym s; s.k = Sym::Type; s.type = t.type;
        global->syms.insert(t.name, s);
    }
    for (size_t i = 1; i < prog_.fns.size(); ++i) {
        const Function& f = prog_.fns[i];
        // Only routines of level 1 (declared in the global scope) whose names do not start with
        // '$' can be called from the expression.
        if (f.level != 1 || f.name.startsWith(u'$')) continue;
        Sym s; s.k = Sym::Routine; s.fn = int(i); s.level = 1; s.type = f.result;
        global->syms.insert(lower(f.name), s);
    }
    scope_ = global;
    Function f;
    f.name = QStringLiteral("$eval");
    f.level = 0;
    f.isFunc = true;
    f.result = T(TK::Var);
    // $eval has no parameters, so its single slotInit entry is slot 0 and holds the answer.
    f.slotInit.push_back(Value());
    prog_.fns.push_back(std::move(f));
    FnState state;
    state.index = int(prog_.fns.size()) - 1;
    st_ = &state;
    // Any value is accepted, converted to Variant, stored in slot 0 and returned by the function
    // whose index is given back.
    exprTo(e, T(TK::Var));
    put(OP_STL, {0});
    put(OP_RET);
    return state.index;
}

// ---------------------------------------------------------------- statements

void Compiler::block(const NodeP& n)
{
    if (!n) return;   // a routine or block whose reading failed before its statements
    // A compound statement compiles its statements in order; any other node is one statement.
    if (n->k == N::Compound) {
        for (const NodeP& s : n->kids) statement(s);
    } else {
        statement(n);
    }
}

void Compiler::statement(const NodeP& n)
{
    if (!partial_) return statementCode(n);
    // In partial mode statements from the cutoff on are skipped; inside earlier statements, only
    // errors before the cutoff propagate.
    if (!beforeCutoff(n->pos)) return;
    try {
        statementCode(n);
    } catch (const CompileError& e) {
        if (beforeCutoff(e.pos)) throw;
    }
}

void Compiler::statementCode(const NodeP& n)
{
    // Each real statement starts with a LINE instruction whose operand is a new entry in
    // prog_.positions.
    if (n->k != N::Compound && n->k != N::Empty) put(OP_LINE, {position(n->pos)});
    // Every statement starts from an empty modelled stack, so leftovers from an earlier statement
    // cannot change the maxStack count.
    st_->depth = 0;
    switch (n->k) {
    case N::Empty: return;
    case N::Compound: block(n); return;
    case N::Assign: assign(n); return;
    case N::CallStmt: callStatement(n->kids[0]); return;
    case N::If: {
        exprTo(n->kids[0], T(TK::Bool));
        // If: JF over the then-part, and with an else-part a JMP over it. For example `if c then A
        // else B` gives c, JF L1, A, JMP L2, L1: B, L2:.
        const int jf = jump(OP_JF);
        statement(n->kids[1]);
        if (n->kids.size() > 2) {
            const int j = jump(OP_JMP);
            patch(jf);
            statement(n->kids[2]);
            patch(j);
        } else {
            patch(jf);
        }
        return;
    }
    case N::While: {
        // While: the condition is tested at top, and the loop ends with a jump back to it.
        const int top = label();
        exprTo(n->kids[0], T(TK::Bool));
        const int jf = jump(OP_JF);
        // The loop remembers how many tries are open, so Break and Continue leave exactly the
        // tries opened inside the loop.
        st_->loops.push_back(Loop{{}, {}, st_->tries.size()});
        statement(n->kids[1]);
        put(OP_JMP, {top});
        patch(jf);
        for (int b : st_->loops.back().breaks) patch(b);
        // Continue in a while loop jumps back to the condition test.
        for (int c : st_->loops.back().continues) patch(c, top);
        st_->loops.pop_back();
        return;
    }
    case N::Repeat: {
        const int top = label();
        st_->loops.push_back(Loop{{}, {}, st_->tries.size()});
        block(n->kids[0]);
        // In repeat-until, Continue jumps to the condition, not to the body's start.
        const int cond = label();
        exprTo(n->kids[1], T(TK::Bool));
        // JF back to top runs the body again while the until-condition is false.
        put(OP_JF, {top});
        for (int b : st_->loops.back().breaks) patch(b);
        for (int c : st_->loops.back().continues) patch(c, cond);
        st_->loops.pop_back();
        return;
    }
    case N::For: if (n->op == Tk::In) forIn(n); else forStmt(n); return;
    case N::Case: caseStmt(n); return;
    case N::TryExcept: tryExcept(n); return;
    case N::TryFinally: tryFinally(n); return;
    case N::Raise: raiseStmt(n); return;
    case N::With: withStmt(n); return;
    case N::Break: case N::Continue: {
        if (st_->loops.empty()) fail(QStringLiteral("BREAK or CONTINUE outside of loop"), n->pos);
        // Tries opened inside the loop are left first, with their finally parts inlined, before
        // the jump out.
        leaveTries(st_->loops.back().tryDepth);
        // The jump's target is not known yet; the enclosing loop patches it when it ends.
        const int j = jump(OP_JMP);
        (n->k == N::Break ? st_->loops.back().breaks : st_->loops.back().continues).push_back(j);
        return;
    }
    case N::Exit: exitStmt(n); return;
    default: fail(QStringLiteral("Statement expected"), n->pos);
    }
}

// A call standing as a statement; its value, if any, is dropped.
void Compiler::callStatement(const NodeP& e0)
{
    const NodeP e = withBound(e0);
    // A name or member that several `with` objects could supply compiles the statement once for
    // each alternative.
    if (e->k == N::WithChoice) {
        withChoice(e, [this](const NodeP& a) { callStatement(a); });
        return;
    }
    TypeP t;
    if (e->k == N::Call) t = call(e, true);
    else if (e->k == N::Name) {
        Sym* s = find(e->s);
        // A routine name alone is called with no arguments; any other name is wrapped as a call
        // with no arguments.
        if (s && s->k == Sym::Routine) t = callRoutine(*s, {}, e->pos);
        else {
            auto wrap = node(N::Call, e->pos);
            wrap->kids.push_back(e);
            t = call(wrap, true);
        }
    } else if (e->k == N::Member) {
        const TypeP ft = staticType(e);
        // A member of procedural type, such as a record field holding a routine, is called through
        // its value; any other member is a method call.
        t = ft && hasSignature(ft) ? callProc(e, ft, {}, e->pos) : callMethod(e->kids[0], e->s, {}, e->pos);
    } else {
        fail(QStringLiteral("Statement expected"), e->pos);
    }
    // Functions used as statements leave a value on the stack, which is dropped here.
    if (t->k != TK::Void) put(OP_POP);
}

// Runs the finally parts and drops the handlers of the tries being left by a
// jump, innermost first.
void Compiler::leaveTries(size_t downTo)
{
    std::vector<TryCtx> saved = st_->tries;
    // Innermost first: each ENDTRY is followed by that try's finally body, so `exit` inside two
    // nested try-finally blocks gives ENDTRY, inner finally, ENDTRY, outer finally.
    for (size_t i = st_->tries.size(); i-- > downTo;) {
        put(OP_ENDTRY);
        TryCtx ctx = st_->tries[i];
        // The list is cut before its finally body compiles, so a Break or Exit inside that body
        // does not leave the same try again.
        st_->tries.resize(i);
        if (ctx.finallyBody) block(ctx.finallyBody);
    }
    // The compile-time try list is restored, because the code after the jump is still inside the
    // tries.
    st_->tries = saved;
}

void Compiler::exitStmt(const NodeP& n)
{
    if (!n->kids.empty()) {
        // Exit(value) stores into the function's `result` symbol before leaving.
        Sym* r = find(QStringLiteral("result"));
        if (!fn().isFunc || !r) fail(QStringLiteral("Exit with a value outside a function"), n->pos);
        exprTo(n->kids[0], r->type);
        put(OP_STL, {r->slot});
    }
    // Exit leaves every open try of the routine, so every enclosing finally part runs before RET.
    leaveTries(0);
    put(OP_RET);
}

void Compiler::assign(const NodeP& n)
{
    // withBound rewrites a name supplied by a `with` object into its member form.
    const NodeP lhs = withBound(n->kids[0]);
    const NodeP& rhs = n->kids[1];
    // s := s + x + y appends in place when s is not shared
    if (lhs->k == N::Name && rhs->k == N::Binary && rhs->op == Tk::Plus) {
        Sym* s = find(lhs->s);
        // Only a String variable of this routine or a global qualifies for the in-place append.
        if (s && s->k == Sym::Var && s->type->k == TK::Str && (s->level == st_->level || s->level == 0)) {
            std::vector<NodeP> parts;
            NodeP cur = rhs;
            // Walks the left-nested chain of `+`. For `s := s + a + b`, parts collects b then a,
            // and cur ends at the leftmost operand.
            while (cur->k == N::Binary && cur->op == Tk::Plus) { parts.push_back(cur->kids[1]); cur = cur->kids[0]; }
            // The leftmost operand must be the same variable, and not a field supplied by a
            // `with`.
            if (cur->k == N::Name && lower(cur->s) == lower(lhs->s) && withBound(cur) == cur) {
                // Globals append with APPG, by-reference parameters with APPLR, plain locals with
                // APPL.
                const int op = s->level == 0 ? OP_APPG : (s->byRef ? OP_APPLR : OP_APPL);
                // Parts are appended in reverse of their collection order, so a goes before b, as
                // written.
                for (size_t i = parts.size(); i-- > 0;) {
                    TypeP t = expr(parts[i]);
                    // A Char is appended as it is; anything else must convert to String.
                    if (t->k == TK::Char) { /* appended as a code unit */ }
                    else coerce(t, T(TK::Str), parts[i]->pos);
                    put(op, {s->slot});
                }
                return;
            }
        }
    }
    // addTo handles `v := v + x` on Integer and Int64 variables; when it declines, the general
    // path below runs.
    if (addTo(lhs, rhs)) return;
    // the function's own name on the left is its result
    if (lhs->k == N::Name) {
        Sym* s = find(lhs->s);
        // Inside a function, its own name (or any of its overloads') on the left is the result
        // slot nparams.
        if (s && s->k == Sym::Routine && fn().isFunc
            && (s->fn == st_->index || std::find(s->overloads.begin(), s->overloads.end(), st_->index) != s->overloads.end())) {
            exprTo(rhs, fn().result);
            put(plainType(fn().result) ? OP_STLN : OP_STL, {fn().nparams});
            return;
        }
    }
    // event := procedure: the procedure's name. A function is called for its
    // value, unless the member is known to be an event.
    if (lhs->k == N::Member && (rhs->k == N::Name || rhs->k == N::AddrOf)) {
        // `obj.OnX := Routine` or `:= @Routine`: record fields are excluded, since they take the
        // general path.
        Sym* s = find(rhs->s);
        const TypeP ot = staticType(lhs->kids[0]);
        if (s && s->k == Sym::Routine && !(ot && ot->k == TK::Record)) {
            const MemberInfo* m = ot && ot->k == TK::Obj ? findMember(ot->name, lhs->s) : nullptr;
            // A registered member settles it by its kind; without one, a procedure is taken as an
            // event value and a function is called for its value.
            const bool event = m ? m->k == MemberInfo::Event : !prog_.fns[size_t(s->fn)].isFunc;
            if (rhs->k == N::AddrOf || event) {
                expr(lhs->kids[0]);
                // The handler is stored as the routine's function name (for overloads, "Name;2"),
                // and SETM is given -1 where a class constant goes.
                put(OP_PUSHK, {constant(Value::str(prog_.fns[size_t(s->fn)].name))});
                put(OP_SETM, {constant(Value::str(lhs->s)), -1});
                return;
            }
        }
    }
    TypeP target = nullptr;
    if (lhs->k == N::Name) {
        Sym* s = find(lhs->s);
        if (s && s->k == Sym::Var) target = s->type;
        else if (!s) {
            Sym reg;
            // Undeclared names get that error; a registered constant or object exists but is not
            // assignable.
            if (!findRegistered(lhs->s, reg)) fail(QStringLiteral("Undeclared identifier: '%1'").arg(lhs->s), lhs->pos);
            fail(QStringLiteral("Left side cannot be assigned to"), lhs->pos);
        } else {
            fail(QStringLiteral("Left side cannot be assigned to"), lhs->pos);
        }
    } else if (lhs->k == N::Member || lhs->k == N::Index) {
        target = staticType(lhs);   // a record field or an array element: its type
    }
    TypeP vt;
    // With a known target type the value is converted to it now; otherwise storeTo converts from
    // the value's own type.
    if (target) { exprTo(rhs, target); vt = target; }
    else vt = expr(rhs);
    storeTo(lhs, vt, n->pos);
}

// True when evaluating n reads variables and constants only: nothing it runs
// can change a variable behind the statement's back.
bool Compiler::sideEffectFree(const NodeP& n)
{
    // Decides whether addTo may skip loading v, since nothing evaluated in x can then change v.
    switch (n->k) {
    case N::IntLit: return true;
    case N::Name: {
        const Sym* s = find(n->s);
        // Names count only as variables or constants: a routine name would be a call.
        return s && (s->k == Sym::Var || s->k == Sym::Const);
    }
    case N::Unary: case N::Binary:
        for (const NodeP& k : n->kids) if (!sideEffectFree(k)) return false;
        return true;
    // Calls, members, indexing and every other node kind count as having effects.
    default: return false;
    }
}

// v := v + x and v := v - x on an Integer or Int64 variable of this routine
// or the program: x is added in place, v is not loaded.
bool Compiler::addTo(const NodeP& lhs, const NodeP& rhs)
{
    if (lhs->k != N::Name || rhs->k != N::Binary || (rhs->op != Tk::Plus && rhs->op != Tk::Minus)) return false;
    // Inside a `with` the name might be a field, so the fast path is not used there.
    if (!st_->withs.empty() || rhs->kids[0]->k != N::Name || lower(rhs->kids[0]->s) != lower(lhs->s)) return false;
    const Sym* s = find(lhs->s);
    // By-reference parameters and variables of outer routines go through the general path; only
    // globals and this routine's own plain locals are updated in place.
    if (!s || s->k != Sym::Var || s->byRef || (s->level != 0 && s->level != st_->level)) return false;
    // a Byte, Word, Cardinal... is cut to its width on store: the general path does that
    if ((s->type->k != TK::Int && s->type->k != TK::Int64) || narrowBits(s->type) || !sideEffectFree(rhs->kids[1])) return false;
    // Snapshot of the code and the fusion state, so the compiled operand can be discarded if its
    // type does not fit.
    const size_t at = fn().code.size();
    const int depth = st_->depth, lastOp = st_->lastOp, prevOp = st_->prevOp, lastLabel = st_->lastLabel;
    const TypeP t = expr(rhs->kids[1]);
    // An Int operand is accepted for both target types; an Int64 operand only for an Int64 target.
    if (t->k != TK::Int && (t->k != TK::Int64 || s->type->k != TK::Int64)) {
        // other operand types take the general path, with its conversions and errors
        fn().code.resize(at);
        st_->depth = depth;
        st_->lastOp = lastOp;
        st_->prevOp = prevOp;
        st_->lastLabel = lastLabel;
        return false;
    }
    // `v := v - x` negates x, then adds.
    if (rhs->op == Tk::Minus) put(OP_NEGL);
    // The operands are the slot and a flag: 1 for an Integer variable, 0 for an Int64 one.
    put(s->level == 0 ? OP_ADDTOG : OP_ADDTOL, {s->slot, s->type->k == TK::Int ? 1 : 0});
    return true;
}

// Stores the value on top of the stack (of type vt) into target.
void Compiler::storeTo(const NodeP& target0, const TypeP& vt, const Pos& at)
{
    const NodeP target = withBound(target0);
    if (target->k == N::WithChoice) {
        // The value is parked in a temp, then reloaded and stored once for each `with`
        // alternative.
        const int tmp = temp(vt);
        put(OP_STL, {tmp});
        withChoice(target, [&](const NodeP& a) {
            put(OP_LDL, {tmp});
            storeTo(a, vt, at);
        });
        return;
    }
    Sym* s = nullptr;
    std::vector<PathStep> steps;
    TypeP t;
    switch (target->k) {
    case N::Name: {
        s = find(target->s);
        if (!s) fail(QStringLiteral("Undeclared identifier: '%1'").arg(target->s), target->pos);
        if (s->k != Sym::Var) fail(QStringLiteral("Left side cannot be assigned to"), target->pos);
        coerce(vt, s->type, at);
        // Plain types use the N forms of the stores. Variables of outer routines are reached by
        // level distance, with STU/STUR.
        if (s->level == 0) put(plainType(s->type) ? OP_STGN : OP_STG, {s->slot});
        else if (s->level == st_->level) put(s->byRef ? OP_STLR : plainType(s->type) ? OP_STLN : OP_STL, {s->slot});
        else put(s->byRef ? OP_STUR : OP_STU, {st_->level - s->level, s->slot});
        return;
    }
    case N::Index: case N::Member:
        // placePath reports a store into a variable's element or field as its symbol, steps and
        // element type; what it cannot resolve is an object property.
        if (placePath(target, s, steps, t)) break;
        if (target->k == N::Index) {
            // an indexed or default property of an object
            const NodeP& ix = target;
            const NodeP& base = ix->kids[0];
            const int tmp = temp(T(TK::Var));
            coerce(vt, T(TK::Var), at);
            put(OP_STL, {tmp});
            QString name;
            int cls = -1;
            TypeP ot;
            // obj.Items[i] is an indexed property; a record's field holding an object is indexed by default
            const TypeP holder = base->k == N::Member ? staticType(base->kids[0]) : nullptr;
            // obj.Items[i] := v names the property Items on obj. A record field, or any other
            // base, is stored through its default property with an empty name.
            if (base->k == N::Member && !(holder && holder->k == TK::Record)) { ot = expr(base->kids[0]); name = base->s; }
            else { ot = expr(base); }
            // Integers and Variants count as objects here, as in isObjectLike.
            if (!isObjectLike(ot)) fail(QStringLiteral("Left side cannot be assigned to"), target->pos);
            // cls stays -1 unless the object's class is known, in which case it is a constant
            // holding the class name.
            if (ot->k == TK::Obj) cls = constant(Value::str(ot->name));
            // Stack order is object, each index as Variant, then the value. ISETM pops all nidx +
            // 2; with one index, obj, i, v are three pops.
            for (size_t i = 1; i < ix->kids.size(); ++i) exprTo(ix->kids[i], T(TK::Var));
            put(OP_LDL, {tmp});
            const int nidx = int(ix->kids.size()) - 1;
            put(OP_ISETM, {constant(Value::str(name)), cls, nidx}, -(nidx + 2));
            return;
        } else {
            const int tmp = temp(T(TK::Var));
            coerce(vt, T(TK::Var), at);
            put(OP_STL, {tmp});
            TypeP ot = expr(target->kids[0]);
            // Only the Message of an exception is assignable; its class stays as it was.
            if (ot->k == TK::Exc) {
                // E.Message := ...: the exception keeps its class, its text changes
                if (lower(target->s) != u"message") fail(QStringLiteral("Left side cannot be assigned to"), target->pos);
                put(OP_LDL, {tmp});
                put(OP_TOSTR);
                put(OP_EXCSET);
                return;
            }
            // A member store pushes the object, then the value from the temp, and SETM pops both.
            if (!isObjectLike(ot)) fail(QStringLiteral("Left side cannot be assigned to"), target->pos);
            put(OP_LDL, {tmp});
            put(OP_SETM, {constant(Value::str(target->s)), ot->k == TK::Obj ? constant(Value::str(ot->name)) : -1});
            return;
        }
    default:
        fail(QStringLiteral("Left side cannot be assigned to"), target->pos);
    }
    // a variable's element or field: the value, the path's indices, then the store
    const int tmp = temp(t);
    coerce(vt, t, at);
    put(OP_STL, {tmp});
    for (const PathStep& step : steps) {
        // A field step pushes its field index as a constant; an index step evaluates its
        // expression.
        if (!step.index) { put(OP_PUSHI, {step.field}); continue; }
        TypeP it = expr(step.index);
        // Variant indices become Int64, and other indices must be ordinal.
        coerce(it, it->k == TK::Var ? T(TK::Int64) : it, step.index->pos);
        if (!isOrdinal(it->k) && it->k != TK::Var) fail(QStringLiteral("Ordinal type required"), step.index->pos);
    }
    put(OP_LDL, {tmp});
    int kind;
    // kind encodes where the variable lives: 0 own local, 1 global, 2 outer local, 3 own
    // by-reference, 4 outer by-reference.
    if (s->level == 0) kind = 1;
    else if (s->level == st_->level) kind = s->byRef ? 3 : 0;
    else kind = s->byRef ? 4 : 2;
    const int n = int(steps.size());
    // detach is one bit per step in an int, so the number of steps is capped at 30.
    if (n > 30) fail(QStringLiteral("Too many indices"), at);
    // dynamic arrays are shared by reference: a write goes to the one array
    // every holder sees; records, static and variant arrays are values and
    // detach first
    int detach = 0;
    // Bit i is set when step i's container is not a dynamic array. For rec.a[i], with a a static
    // array field, both steps set bits, giving 3.
    for (int i = 0; i < n; ++i)
        if (steps[size_t(i)].container->k != TK::DynArray) detach |= 1 << i;
    const TK rk = s->type->k;
    // A single step into an own local or a global array or record uses the short STIDXL/STIDXG
    // form.
    if (n == 1 && (kind == 0 || kind == 1) && (rk == TK::Array || rk == TK::DynArray || rk == TK::Record)) {
        put(kind == 0 ? OP_STIDXL : OP_STIDXG, {s->slot, detach});
        return;
    }
    // STPATH pops the n indices and the value, hence an effect of -(n + 1).
    put(OP_STPATH, {kind, s->slot, st_->level - s->level, n, detach}, -(n + 1));
}

void Compiler::forStmt(const NodeP& n)
{
    Sym* v = find(n->s);
    if (!v || v->k != Sym::Var) fail(QStringLiteral("Undeclared identifier: '%1'").arg(n->s), n->pos);
    // The control variable must be ordinal, and either global or a plain local of this routine;
    // by-reference and outer variables are refused.
    if (!isOrdinal(v->type->k)) fail(QStringLiteral("Ordinal type required"), n->pos);
    const bool global = v->level == 0;
    if (!global && (v->level != st_->level || v->byRef))
        fail(QStringLiteral("For loop control variable must be simple local variable"), n->pos);
    const bool down = n->op == Tk::Downto;
    // The start value goes into the variable before the end expression runs; the end is evaluated
    // once into a temp, so changes inside the loop do not alter the bound.
    exprTo(n->kids[0], v->type);
    put(global ? OP_STG : OP_STL, {v->slot});
    const int end = temp(v->type);
    exprTo(n->kids[1], v->type);
    put(OP_STL, {end});
    put(global ? OP_LDG : OP_LDL, {v->slot});
    put(OP_LDL, {end});
    // Skips the loop when the start is past the end: greater for `to`, less for `downto`.
    put(OP_CMPI, {down ? C_LT : C_GT});
    const int skip = jump(OP_JT);
    // top is the body's first instruction; the FOR instruction below jumps back to it, with the
    // variable's slot and the end temp as operands.
    const int top = label();
    st_->loops.push_back(Loop{{}, {}, st_->tries.size()});
    statement(n->kids[2]);
    // Continue targets the FOR instruction itself, so the step and the test still run.
    const int next = label();
    const int op = global ? (down ? OP_FORGD : OP_FORG) : (down ? OP_FORLD : OP_FORL);
    put(op, {v->slot, end, top});
    patch(skip);
    for (int b : st_->loops.back().breaks) patch(b);
    for (int c : st_->loops.back().continues) patch(c, next);
    st_->loops.pop_back();
}

void Compiler::caseStmt(const NodeP& n)
{
    TypeP st = expr(n->kids[0]);
    if (st->k == TK::Char) { /* compared as code units, or as text against longer labels */ }
    // A Variant selector compares as Variants; any other non-ordinal selector must be a String.
    TypeP selType = st->k == TK::Var ? T(TK::Var) : st;
    if (!isOrdinal(selType->k) && selType->k != TK::Str && selType->k != TK::Var)
        fail(QStringLiteral("Ordinal type required"), n->kids[0]->pos);
    // The selector is evaluated once into a temp and reloaded for every label test.
    const int sel = temp(selType);
    put(OP_STL, {sel});
    std::vector<int> ends;
    const bool hasElse = n->s == u"else";
    // kids[0] is the selector, the arms follow, and an else-part, when n->s is "else", is the last
    // kid.
    const size_t arms = n->kids.size() - (hasElse ? 1 : 0);
    auto cmp = [&](const NodeP& label, int cond) {
        put(OP_LDL, {sel});
        TypeP lt = expr(label);
        // Each test reloads the selector, pushes the label and compares. A Char selector against a
        // String label is an error.
        if (selType->k == TK::Var || lt->k == TK::Var) { coerce(lt, T(TK::Var), label->pos); put(OP_CMPV, {cond}); }
        else if (selType->k == TK::Str || lt->k == TK::Str) {
            if (selType->k == TK::Char) fail(QStringLiteral("Incompatible types: 'Char' and 'String'"), label->pos);
            coerce(lt, T(TK::Str), label->pos);
            put(OP_CMPS, {cond});
        } else {
            coerce(lt, selType, label->pos);
            put(OP_CMPI, {cond});
        }
    };
    // Each arm: label tests jump to the arm's body when they match, and a JMP after them skips to
    // the next arm.
    for (size_t a = 1; a < arms; ++a) {
        const NodeP& arm = n->kids[a];
        std::vector<int> hits;
        for (size_t l = 1; l < arm->kids.size(); ++l) {
            const NodeP& label = arm->kids[l];
            // A range label a..b tests >= a, then <= b; failing the first test skips the second.
            if (label->k == N::Range) {
                cmp(label->kids[0], C_GE);
                const int no = jump(OP_JF);
                cmp(label->kids[1], C_LE);
                hits.push_back(jump(OP_JT));
                patch(no);
            } else {
                cmp(label, C_EQ);
                hits.push_back(jump(OP_JT));
            }
        }
        const int miss = jump(OP_JMP);
        for (int h : hits) patch(h);
        statement(arm->kids[0]);
        // After an arm's body, a jump to the end of the whole case statement; all of these are
        // patched at the end.
        ends.push_back(jump(OP_JMP));
        patch(miss);
    }
    if (hasElse) block(n->kids.back());
    for (int e : ends) patch(e);
}

void Compiler::tryExcept(const NodeP& n)
{
    // TRY's operand is the handler address, patched below.
    const int handler = jump(OP_TRY);
    // An empty TryCtx has no finally body, so leaveTries only emits ENDTRY for it.
    st_->tries.push_back(TryCtx{});
    block(n->kids[0]);
    st_->tries.pop_back();
    put(OP_ENDTRY);
    // The normal path leaves with ENDTRY and a jump past every handler.
    std::vector<int> ends{jump(OP_JMP)};
    patch(handler);
    const int exc = temp(T(TK::Exc));
    // Control reaches the handler with the exception on the stack, which is modelled here before
    // it is stored into a temp.
    adjust(1);
    put(OP_STL, {exc});
    // handlerExc records the innermost handler's exception temp for a bare `raise`.
    st_->handlerExc.push_back(exc);
    // "all" marks an except block with no `on` clauses: it handles every exception.
    const bool all = n->s == u"all";
    const bool hasElse = n->s == u"else";
    if (all) {
        block(n->kids[1]);
        ends.push_back(jump(OP_JMP));
    } else {
        const size_t ons = n->kids.size() - (hasElse ? 1 : 0);
        for (size_t i = 1; i < ons; ++i) {
            const NodeP& on = n->kids[i];
            // Each `on` names an exception or object class, whose name is tested with EXCIS.
            TypeP ct = namedType(on->s2, scope_, false);
            if (!ct || (ct->k != TK::Exc && ct->k != TK::Obj))
                fail(QStringLiteral("Exception class expected: '%1'").arg(on->s2), on->pos);
            put(OP_LDL, {exc});
            put(OP_EXCIS, {constant(Value::str(ct->name))});
            // A failed class test jumps to the next `on` clause.
            const int next = jump(OP_JF);
            Scope* saved = scope_;
            // `on E: Class do` binds E in a new scope to the exception temp, typed as that class.
            if (!on->s.isEmpty()) {
                scopes_.emplace_back();
                Scope* s = &scopes_.back();
                s->parent = scope_;
                s->level = scope_->level;
                Sym e;
                e.k = Sym::Var;
                e.type = makeType(Type{TK::Exc, ct->name, {}, 0, -1, {}});
                e.level = st_->level;
                e.slot = exc;
                // In the main block, symbols of level 0 load as globals, so the exception is
                // copied into a fresh global slot and E is bound to that.
                if (st_->level == 0) {
                    // the main block's locals are globals; keep the exception in a hidden one
                    e.level = 0;
                    e.slot = int(prog_.globalInit.size());
                    prog_.globalInit.push_back(Value());
                    put(OP_LDL, {exc});
                    put(OP_STG, {e.slot});
                }
                s->syms.insert(lower(on->s), e);
                scope_ = s;
            }
            statement(on->kids[0]);
            scope_ = saved;
            ends.push_back(jump(OP_JMP));
            patch(next);
        }
        // With no `on` clause matching and no else-part, the exception is raised again.
        if (hasElse) block(n->kids.back());
        else { put(OP_LDL, {exc}); put(OP_RAISE); }
        ends.push_back(jump(OP_JMP));
    }
    // Closing the handler drops its exception from handlerExc before the exit jumps are patched.
    st_->handlerExc.pop_back();
    for (int e : ends) patch(e);
}

void Compiler::tryFinally(const NodeP& n)
{
    const int handler = jump(OP_TRY);
    // The TryCtx carries the finally body, so Break, Continue and Exit inside the try inline it
    // through leaveTries.
    st_->tries.push_back(TryCtx{n->kids[1], -1});
    block(n->kids[0]);
    st_->tries.pop_back();
    put(OP_ENDTRY);
    // The finally body is compiled twice: here on the normal path, and again in the handler before
    // the exception is raised again.
    block(n->kids[1]);
    const int end = jump(OP_JMP);
    patch(handler);
    const int exc = temp(T(TK::Exc));
    // As in tryExcept, the handler starts with the exception on the stack.
    adjust(1);
    put(OP_STL, {exc});
    block(n->kids[1]);
    put(OP_LDL, {exc});
    put(OP_RAISE);
    patch(end);
}

void Compiler::raiseStmt(const NodeP& n)
{
    if (n->kids.empty()) {
        if (st_->handlerExc.empty()) fail(QStringLiteral("Re-raising is only allowed in an exception handler"), n->pos);
        // A bare `raise` reloads the innermost handler's exception.
        put(OP_LDL, {st_->handlerExc.back()});
        put(OP_RAISE);
        return;
    }
    TypeP t = expr(n->kids[0]);
    // Exceptions, objects and Variants can be raised.
    if (t->k != TK::Exc && t->k != TK::Var && t->k != TK::Obj) fail(QStringLiteral("Exception object expected"), n->pos);
    put(OP_RAISE);
}

// ---------------------------------------------------------------- expressions

bool Compiler::isObjectLike(const TypeP& t) const { return t->k == TK::Obj || t->k == TK::Var || t->k == TK::Int || t->k == TK::Int64; }

// Returns its argument unchanged.
TypeP Compiler::objectType(const TypeP& t) const { return t; }

void Compiler::exprTo(const NodeP& n, const TypeP& t)
{
    // a routine named where a procedural value is wanted is that value, not a call
    if (t->k == TK::Proc) {
        // For a procedural target, a routine name or @Routine is its value, not a call.
        if (const TypeP pt = procValue(n, t)) {
            coerce(pt, t, n->pos);
            return;
        }
    }
    if (n->k == N::SetCons) {
        // A bracket list builds a set for set targets, and an array for array or Variant targets;
        // for a Variant the elements are Variants.
        if (setKind(t->k)) { setCons(n, t); return; }
        if (arrayKind(t->k) || t->k == TK::Var) { arrayCons(n, t->k == TK::Var ? T(TK::Var) : t->elem); return; }
    }
    // nil for a dynamic array or String pushes Empty, and for a Variant pushes Null.
    if (n->k == N::Nil && (t->k == TK::DynArray || t->k == TK::Var || t->k == TK::Str)) {
        put(t->k == TK::Var ? OP_PUSHNULL : OP_PUSHE);
        return;
    }
    coerce(expr(n), t, n->pos);
}

// Converts the value on top to type `to`; a narrow integer target cuts the
// value to its width unless it already comes from a type inside its range.
void Compiler::coerce(const TypeP& from, const TypeP& to, const Pos& at)
{
    convert(from, to, at);
    // A narrow target gets NARROW unless the value's type is already narrow with a range inside
    // the target's, such as a 0..255 type stored into a 0..65535 type.
    if (const int bits = narrowBits(to)) {
        std::int64_t flo = 0, fhi = 0, tlo = 0, thi = 0;
        const bool inside = narrowBits(from) && ordinalRange(from, flo, fhi) && ordinalRange(to, tlo, thi) && flo >= tlo && fhi <= thi;
        if (!inside) put(OP_NARROW, {bits});
    }
}

void Compiler::convert(const TypeP& from, const TypeP& to, const Pos& at)
{
    // Nothing is emitted when the value already has the target's form; otherwise one conversion
    // instruction is emitted, or bad() throws.
    const TK f = from->k, t = to->k;
    auto bad = [&] { fail(QStringLiteral("Incompatible types: '%1' and '%2'").arg(typeName(to), typeName(from)), at); };
    if (f == TK::Void) fail(QStringLiteral("Expression has no value"), at);
    const bool wideTo = isWideSet(to), wideFrom = isWideSet(from);
    // Wide set to wide set needs nothing and a mask set to a wide one is widened; every other mix
    // involving a wide set is an error.
    if (wideTo || wideFrom) {
        if (wideTo && wideFrom) return;
        if (wideTo && f == TK::Set) { put(OP_WIDEN); return; }
        bad();
    }
    switch (t) {
    case TK::Var:
        // Values become Variants: an Int64 of full width, Char as one-character text, and
        // Booleans, reals, Currency and dates each tagged.
        if (f == TK::Int64 && !narrowBits(from)) put(OP_TOVAR);   // the variant holds an Int64
        else if (f == TK::Char) put(OP_C2S);
        else if (f == TK::Bool) put(OP_TOBOOL);
        else if (f == TK::Float) put(OP_TOFLT);
        else if (f == TK::Curr) put(OP_TOCURR);
        else if (f == TK::Date) put(OP_TODATE);
        else if (f == TK::Void || f == TK::Record) bad();
        return;
    case TK::Int: case TK::Enum: case TK::Set: case TK::HostSet:
        if (f == TK::Int || f == TK::Enum || f == TK::Set || f == TK::HostSet || f == TK::Obj || f == TK::Nil) return;
        // Int64 to Integer wraps to 32 bits; Int64 to an enumeration or set passes unchanged.
        if (f == TK::Int64) { if (t == TK::Int) put(OP_WRAP32); return; }
        // A Variant becomes a 32-bit Integer, or Int64 for enumerations and sets.
        if (f == TK::Var) { put(t == TK::Int ? OP_TOINT : OP_TOI64); return; }
        bad();
    case TK::Int64:
        if (f == TK::Int || f == TK::Int64 || f == TK::Enum || f == TK::Obj || f == TK::Nil || f == TK::Set || f == TK::HostSet) return;
        if (f == TK::Var) { put(OP_TOI64); return; }
        bad();
    case TK::Float: case TK::Curr: case TK::Date:
        // Integers first become reals; then a tagging instruction always follows, so Float,
        // Currency and Date values carry the target's tag.
        if (f == TK::Int || f == TK::Int64) { put(OP_I2F); }
        else if (f == TK::Var) { /* converted below */ }
        else if (!floatKind(f)) bad();
        put(t == TK::Float ? OP_TOFLT : t == TK::Curr ? OP_TOCURR : OP_TODATE);
        return;
    case TK::Bool:
        if (f == TK::Bool) return;
        if (f == TK::Var) { put(OP_TOBOOL); return; }
        bad();
    case TK::Char:
        if (f == TK::Char) return;
        // A String becomes a Char through S2C; a Variant through TOCHAR.
        if (f == TK::Str) { put(OP_S2C); return; }
        if (f == TK::Var) { put(OP_TOCHAR); return; }
        bad();
    case TK::Str:
        if (f == TK::Str) return;
        if (f == TK::Char) { put(OP_C2S); return; }
        if (f == TK::Var) { put(OP_TOSTR); return; }
        bad();
    case TK::Array: case TK::DynArray: case TK::OpenArray:
        if (arrayKind(f) || f == TK::Var) return;
        // nil arrives as the 0 that expr pushes for it; it is popped and replaced by Empty.
        if (f == TK::Nil) { put(OP_POP); put(OP_PUSHE); return; }
        bad();
    case TK::Obj:
        // Integers and nil count as objects; Variants are converted to Int64.
        if (f == TK::Obj || f == TK::Int || f == TK::Int64 || f == TK::Nil) return;
        if (f == TK::Var) { put(OP_TOI64); return; }
        bad();
    case TK::Exc:
        if (f == TK::Exc || f == TK::Var || f == TK::Nil) return;
        bad();
    case TK::Proc:
        // Procedural values are routine names, so a String or Variant is accepted as one.
        if (f == TK::Proc || f == TK::Nil || f == TK::Var || f == TK::Str) return;
        bad();
    case TK::Record:
        // Records convert only between the same declared record type.
        if (f == TK::Record && sameRecord(from, to)) return;
        bad();
    default:
        bad();
    }
}

TypeP Compiler::expr(const NodeP& n0)
{
    // withBound resolves names supplied by `with` objects before dispatch.
    const NodeP n = withBound(n0);
    switch (n->k) {
    case N::IntLit: case N::FloatLit: case N::StrLit: return literal(n);
    // nil is pushed as 0 and typed Nil, so convert can tell it apart from a plain 0.
    case N::Nil: put(OP_PUSHI, {0}); return T(TK::Nil);
    case N::Name: return name(n);
    case N::Binary:
        switch (n->op) {
        case Tk::Eq: case Tk::Ne: case Tk::Lt: case Tk::Gt: case Tk::Le: case Tk::Ge: return compare(n);
        case Tk::In: return inExpr(n);
        default: return binary(n);
        }
    case N::Unary: return unary(n);
    case N::SetCons: return setCons(n, nullptr);
    case N::Index: return index(n);
    case N::Member: return member(n);
    case N::Call: return call(n, false);
    case N::AddrOf: {
        Sym* s = n->kids.empty() ? find(n->s) : nullptr;
        // @ applied to a field or element holding a procedural value pushes that value.
        if (!s) {
            // @ of a field or element that holds a procedural value: that value
            const TypeP t = procValue(addressed(n), nullptr);
            if (!t) fail(n->s.isEmpty() ? QStringLiteral("Procedure expected") : QStringLiteral("Procedure expected: '%1'").arg(n->s), n->pos);
            return t;
        }
        // @F of a procedural variable pushes its value rather than calling it.
        if (s && s->k == Sym::Var && s->type->k == TK::Proc) return loadSym(*s, n->pos);   // @F: the variable's value
        if (!s || s->k != Sym::Routine) fail(QStringLiteral("Procedure expected: '%1'").arg(n->s), n->pos);
        // @Routine pushes the routine's function name from the pool; for overloads this is
        // "Name;2" and so on.
        put(OP_PUSHK, {constant(Value::str(prog_.fns[size_t(s->fn)].name))});
        return T(TK::Proc);
    }
    case N::WithChoice: return withChoiceValue(n);
    case N::Format: fail(QStringLiteral("Illegal use of ':'"), n->pos);
    case N::HostRef:
        if (!hostRefs_) fail(QStringLiteral("Undeclared identifier: '%1'").arg(n->s), n->pos);
        // The operand is one pool string joining the two parts with a NUL character.
        put(OP_HOSTREF, {constant(Value::str(n->s + QChar(0) + n->s2))});
        return T(TK::Var);
    case N::Range: fail(QStringLiteral("Range not allowed here"), n->pos);
    default: fail(QStringLiteral("Expression expected"), n->pos);
    }
}

TypeP Compiler::literal(const NodeP& n)
{
    Value v;
    TypeP t;
    constEval(n, v, t);
    // Integers inside the 32-bit range are inline PUSHI operands; everything else goes through the
    // constant pool.
    if (v.t == Tag::Int && v.i >= INT_MIN && v.i <= INT_MAX) put(OP_PUSHI, {std::int32_t(v.i)});
    else put(OP_PUSHK, {constant(v)});
    return t;
}

TypeP Compiler::loadSym(const Sym& s, const Pos& at)
{
    switch (s.k) {
    case Sym::Var:
        // Plain types use the N forms of the loads; variables of outer routines are read by level
        // distance.
        if (s.level == 0) put(plainType(s.type) ? OP_LDGN : OP_LDG, {s.slot});
        else if (s.level == st_->level) put(s.byRef ? OP_LDLR : plainType(s.type) ? OP_LDLN : OP_LDL, {s.slot});
        else put(s.byRef ? OP_LDUR : OP_LDU, {st_->level - s.level, s.slot});
        return s.type;
    case Sym::Const:
        // Extern constants are pushed by extern index, to be resolved when the program loads.
        if (s.fn == -2) { put(OP_PUSHX, {s.slot}); return s.type; }
        // Booleans go through the pool even though they are small integers, so they keep their
        // Boolean tag.
        if (s.val.t == Tag::Int && s.val.i >= INT_MIN && s.val.i <= INT_MAX && s.type->k != TK::Bool) put(OP_PUSHI, {std::int32_t(s.val.i)});
        else put(OP_PUSHK, {constant(s.val)});
        return s.type;
    case Sym::Routine:
        // A routine name read as a value is a call with no arguments, which is refused when
        // mayCall_ is set.
        if (mayCall_) refuseInExpression(prog_.fns[size_t(s.fn)].name, at);
        return callRoutine(s, {}, at);
    default: fail(QStringLiteral("Expression expected"), at);
    }
}

TypeP Compiler::name(const NodeP& n)
{
    const QString l = lower(n->s);
    // A variable of a parameterless function type is called, as the function's own name would be.
    if (Sym* s = find(n->s)) {
        // a procedural variable of a function without parameters is called, as the function would be
        if (s->k == Sym::Var && hasSignature(s->type) && s->type->elem && s->type->fields.empty())
            return callProc(n, s->type, {}, n->pos);
        return loadSym(*s, n->pos);
    }
    // These names are used only when no symbol of that name exists, so a script may declare its
    // own true or maxint.
    if (l == u"true" || l == u"false") {
        put(OP_PUSHK, {constant(Value::boolean(l == u"true"))});
        return T(TK::Bool);
    }
    if (l == u"null") { put(OP_PUSHNULL); return T(TK::Var); }
    if (l == u"unassigned") { put(OP_PUSHE); return T(TK::Var); }
    if (l == u"maxint") { put(OP_PUSHI, {INT_MAX}); return T(TK::Int); }
    Sym reg;
    // Registered constants and objects come after the built-in names.
    if (findRegistered(n->s, reg)) return loadSym(reg, n->pos);
    // A native or intrinsic named without parentheses is called with no arguments.
    if (findNative(l) || intrinsicNames().contains(l)) {
        auto c = node(N::Call, n->pos);
        c->kids.push_back(n);
        return call(c, false);
    }
    fail(QStringLiteral("Undeclared identifier: '%1'").arg(n->s), n->pos);
}

TypeP Compiler::unary(const NodeP& n)
{
    TypeP t = expr(n->kids[0]);
    if (n->op == Tk::Plus) {
        if (!isNumeric(t->k) && t->k != TK::Var) fail(QStringLiteral("Operator not applicable to this operand type"), n->pos);
        return t;
    }
    if (n->op == Tk::Minus) {
        switch (t->k) {
        case TK::Int: put(OP_NEGI); return t;
        case TK::Int64: put(OP_NEGL); return t;
        case TK::Float: case TK::Curr: case TK::Date: put(OP_NEGF); return t;
        case TK::Var: put(OP_NEGV); return t;
        default: fail(QStringLiteral("Operator not applicable to this operand type"), n->pos);
        }
    }
    // `not` on an Integer or Int64 is bitwise (NOTI); on a Boolean it is logical; on a Variant it
    // is NOTV.
    switch (t->k) {
    case TK::Bool: put(OP_NOTB); return t;
    case TK::Int: put(OP_NOTI); return t;
    case TK::Int64: put(OP_NOTI); return t;
    case TK::Var: put(OP_NOTV); return t;
    default: fail(QStringLiteral("Operator not applicable to this operand type"), n->pos);
    }
}

TypeP Compiler::binary(const NodeP& n)
{
    const Tk op = n->op;
    // is/as: the right side must name an exception or object class.
    if (op == Tk::Is || op == Tk::As) {
        TypeP t = expr(n->kids[0]);
        const NodeP& c = n->kids[1];
        TypeP ct = c->k == N::Name ? namedType(c->s, scope_, false) : nullptr;
        if (!ct || (ct->k != TK::Obj && ct->k != TK::Exc)) fail(QStringLiteral("Class type expected"), c->pos);
        // On exceptions, `is` tests the class name with EXCIS, and `as` only retypes the value,
        // emitting nothing.
        if (t->k == TK::Exc && op == Tk::Is) { put(OP_EXCIS, {constant(Value::str(ct->name))}); return T(TK::Bool); }
        if (t->k == TK::Exc) return ct;
        // Objects are held as integers, so the value is made Int64 before the class test or
        // checked cast.
        coerce(t, T(TK::Int64), n->pos);
        put(op == Tk::Is ? OP_ISCLS : OP_ASCLS, {constant(Value::str(ct->name))});
        return op == Tk::Is ? T(TK::Bool) : ct;
    }
    if (op == Tk::And || op == Tk::Or) {
        TypeP a = expr(n->kids[0]);
        // A Boolean left side short-circuits. When the jump is taken the left value stays as the
        // result; otherwise it is popped and the right side becomes the result.
        if (a->k == TK::Bool) {
            const int j = jump(op == Tk::And ? OP_JFK : OP_JTK);
            put(OP_POP);
            exprTo(n->kids[1], T(TK::Bool));
            patch(j);
            return T(TK::Bool);
        }
        TypeP b = expr(n->kids[1]);
        // With a Variant on either side the result is a Variant operation, but only when the left
        // side is itself a Variant.
        if (a->k == TK::Var || b->k == TK::Var) {
            coerce(b, T(TK::Var), n->pos);
            if (a->k != TK::Var) fail(QStringLiteral("Operator not applicable to this operand type"), n->pos);
            put(op == Tk::And ? OP_ANDV : OP_ORV);
            return T(TK::Var);
        }
        // Two non-Boolean integers give a bitwise result, Int64 if either side is.
        if (isIntegral(a->k) && isIntegral(b->k) && a->k != TK::Bool && b->k != TK::Bool) {
            put(op == Tk::And ? OP_ANDI : OP_ORI);
            return a->k == TK::Int64 || b->k == TK::Int64 ? T(TK::Int64) : T(TK::Int);
        }
        // Sets combine as masks, and so does an Integer on the left; the result keeps the left's
        // type.
        if (setKind(a->k) || setKind(b->k) || a->k == TK::Int) {
            put(op == Tk::And ? OP_ANDI : OP_ORI);
            return a;
        }
        fail(QStringLiteral("Operator not applicable to this operand type"), n->pos);
    }
    TypeP a = expr(n->kids[0]);
    // A bracket list right of a set operand is built as that set's type, so [A, B] matches the
    // left's element type.
    TypeP b = n->kids[1]->k == N::SetCons && setKind(a->k) ? setCons(n->kids[1], a) : expr(n->kids[1]);
    // UNDER applies a conversion to the value below the top, the left operand, without disturbing
    // the right one already pushed.
    auto convertA = [&](int convOp) { put(OP_UNDER, {convOp}); };  // a sits below b
    const TK ka = a->k, kb = b->k;
    // A Variant on either side makes the operation a Variant operation, with both operands
    // converted to Variants.
    if (ka == TK::Var || kb == TK::Var) {
        if (ka != TK::Var) {
            // the conversion of a must run before b is pushed
            if (ka == TK::Char) convertA(OP_C2S);
            else if (ka == TK::Bool) convertA(OP_TOBOOL);
            else if (floatKind(ka)) convertA(ka == TK::Float ? OP_TOFLT : ka == TK::Curr ? OP_TOCURR : OP_TODATE);
        }
        coerce(b, T(TK::Var), n->pos);
        int o = -1;
        switch (op) {
        case Tk::Plus: o = OP_ADDV; break;
        case Tk::Minus: o = OP_SUBV; break;
        case Tk::Star: o = OP_MULV; break;
        case Tk::Slash: o = OP_DIVV; break;
        case Tk::Div: o = OP_IDIVV; break;
        case Tk::Mod: o = OP_MODV; break;
        case Tk::Xor: o = OP_XORV; break;
        case Tk::Shl: case Tk::Shr:
            // Shifts with a Variant convert both operands to Int64 and give an Int64.
            put(OP_TOI64); convertA(OP_TOI64);
            put(op == Tk::Shl ? OP_SHLI : OP_SHRI);
            return T(TK::Int64);
        default: break;
        }
        if (o < 0) fail(QStringLiteral("Operator not applicable to this operand type"), n->pos);
        put(o);
        return T(TK::Var);
    }
    // Joining text: a Char operand becomes one-character text first.
    if (op == Tk::Plus && stringKind(ka) && stringKind(kb)) {
        if (ka == TK::Char) convertA(OP_C2S);
        if (kb == TK::Char) put(OP_C2S);
        put(OP_ADDS);
        return T(TK::Str);
    }
    // If either operand is a wide set, both are widened: + is union (0), - is difference (1), * is
    // intersection (2).
    if ((isWideSet(a) || isWideSet(b)) && setKind(ka) && setKind(kb)) {
        const int how = op == Tk::Plus ? 0 : op == Tk::Minus ? 1 : op == Tk::Star ? 2 : -1;
        if (how < 0) fail(QStringLiteral("Operator not applicable to this operand type"), n->pos);
        if (!isWideSet(a)) convertA(OP_WIDEN);
        if (!isWideSet(b)) put(OP_WIDEN);
        put(OP_WSETOP, {how});
        return isWideSet(a) ? a : b;
    }
    // Mask sets: + is OR, - is AND NOT, * is AND; an Integer right side is taken as a mask.
    if (setKind(ka) && (setKind(kb) || kb == TK::Int)) {
        switch (op) {
        case Tk::Plus: put(OP_ORI); return a;
        case Tk::Minus: put(OP_ANDNOT); return a;
        case Tk::Star: put(OP_ANDI); return a;
        default: fail(QStringLiteral("Operator not applicable to this operand type"), n->pos);
        }
    }
    if (op == Tk::Xor || op == Tk::Shl || op == Tk::Shr) {
        // Xor of two Booleans is compared as not-equal.
        if (op == Tk::Xor && ka == TK::Bool && kb == TK::Bool) { put(OP_CMPI, {C_NE}); return T(TK::Bool); }
        if (!isIntegral(ka) || !isIntegral(kb) || ka == TK::Bool || kb == TK::Bool)
            fail(QStringLiteral("Operator not applicable to this operand type"), n->pos);
        if (ka == TK::Int64) { put(op == Tk::Xor ? OP_XORI : op == Tk::Shl ? OP_SHLI : OP_SHRI); return T(TK::Int64); }
        // 32-bit shifts and xor give an Integer wrapped to 32 bits; SHRI32 is the 32-bit right
        // shift.
        put(op == Tk::Xor ? OP_XORI : op == Tk::Shl ? OP_SHLI : OP_SHRI32);
        put(OP_WRAP32);
        return T(TK::Int);
    }
    auto intLike = [](TK k) { return k == TK::Int || k == TK::Int64; };
    // div and mod take only Integer and Int64, with the 64-bit forms when either side is Int64.
    if (op == Tk::Div || op == Tk::Mod) {
        if (!intLike(ka) || !intLike(kb)) fail(QStringLiteral("Operator not applicable to this operand type"), n->pos);
        const bool wide = ka == TK::Int64 || kb == TK::Int64;
        put(op == Tk::Div ? (wide ? OP_DIVL : OP_DIVI) : (wide ? OP_MODL : OP_MODI));
        return T(wide ? TK::Int64 : TK::Int);
    }
    if (!(intLike(ka) || floatKind(ka)) || !(intLike(kb) || floatKind(kb)))
        fail(QStringLiteral("Operator not applicable to this operand type"), n->pos);
    // `/` always divides as reals, and any floating operand makes the whole operation real.
    if (op == Tk::Slash || floatKind(ka) || floatKind(kb)) {
        if (intLike(ka)) convertA(OP_I2F);
        if (intLike(kb)) put(OP_I2F);
        switch (op) {
        case Tk::Plus: put(OP_ADDF); break;
        case Tk::Minus: put(OP_SUBF); break;
        case Tk::Star: put(OP_MULF); break;
        case Tk::Slash: put(OP_DIVF); return T(TK::Float);
        default: fail(QStringLiteral("Operator not applicable to this operand type"), n->pos);
        }
        // Date minus Date gives a Float; any other operation with a Date stays a Date.
        if (ka == TK::Date || kb == TK::Date) return op == Tk::Minus && ka == kb ? T(TK::Float) : T(TK::Date);
        if (ka == TK::Curr && (kb == TK::Curr || intLike(kb))) return T(TK::Curr);
        if (kb == TK::Curr && intLike(ka)) return T(TK::Curr);
        return T(TK::Float);
    }
    // Integer +, - and * are 64-bit when either side is Int64, else 32-bit.
    const bool wide = ka == TK::Int64 || kb == TK::Int64;
    switch (op) {
    case Tk::Plus: put(wide ? OP_ADDL : OP_ADDI); break;
    case Tk::Minus: put(wide ? OP_SUBL : OP_SUBI); break;
    case Tk::Star: put(wide ? OP_MULL : OP_MULI); break;
    default: fail(QStringLiteral("Operator not applicable to this operand type"), n->pos);
    }
    return T(wide ? TK::Int64 : TK::Int);
}

TypeP Compiler::compare(const NodeP& n)
{
    int cond = C_EQ;
    switch (n->op) {
    case Tk::Eq: cond = C_EQ; break;
    case Tk::Ne: cond = C_NE; break;
    case Tk::Lt: cond = C_LT; break;
    case Tk::Le: cond = C_LE; break;
    case Tk::Gt: cond = C_GT; break;
    default: cond = C_GE; break;
    }
    // a procedural variable against nil: its value, never a call
    if ((cond == C_EQ || cond == C_NE) && (n->kids[0]->k == N::Nil) != (n->kids[1]->k == N::Nil)) {
        // Exactly one side is nil; `other` is the side to test.
        const NodeP& other = n->kids[1]->k == N::Nil ? n->kids[0] : n->kids[1];
        const Sym* var = other->k == N::Name ? find(other->s) : nullptr;
        // A name is typed only when it names a variable, so a function name compared with nil is
        // still called rather than taken as a value.
        const TypeP ot = other->k != N::Name || (var && var->k == Sym::Var) ? staticType(other) : nullptr;
        if (ot && ot->k == TK::Proc && procValue(other, nullptr)) {
            // ASSIGNED compared with 0: `F = nil` is true when F is unassigned, and `F <> nil`
            // when it is assigned.
            put(OP_ASSIGNED);
            put(OP_PUSHI, {0});
            put(OP_CMPI, {cond});
            return T(TK::Bool);
        }
    }
    // @F = @G, @F = @Routine: procedural values compare by the routine they name
    // (an object's event, a Variant, is compared as a Variant is)
    auto procedural = [&](const NodeP& k) { return k->k == N::AddrOf || k->k == N::Nil || procVariableType(k); };
    // When either side is @something and both sides are procedural, the values are compared as
    // names with CMPS.
    if ((cond == C_EQ || cond == C_NE) && (n->kids[0]->k == N::AddrOf || n->kids[1]->k == N::AddrOf)
        && procedural(n->kids[0]) && procedural(n->kids[1])) {
        const TypeP ta = procVariableType(n->kids[0]), tb = procVariableType(n->kids[1]);
        for (const NodeP& side : n->kids) {
            // Each side is read with the type the other side gives, if it has none of its own.
            const TypeP want = side == n->kids[0] ? (ta ? ta : tb) : (tb ? tb : ta);
            if (procValue(side, want)) continue;
            const TypeP t = expr(side);   // its own error, if it has one
            fail(QStringLiteral("Incompatible types: '%1' and '%2'").arg(typeName(want ? want : T(TK::Proc)), typeName(t)), n->pos);
        }
        put(OP_CMPS, {cond});
        return T(TK::Bool);
    }
    // [..] on the right of = compares sets
    const TypeP a = expr(n->kids[0]);
    // A bracket list on the right is built as the left's set type when the left is a set.
    TypeP b = n->kids[1]->k == N::SetCons ? setCons(n->kids[1], setKind(a->k) ? a : nullptr) : expr(n->kids[1]);
    auto convertA = [&](int convOp) { put(OP_UNDER, {convOp}); };
    const TK ka = a->k, kb = b->k;
    // Sets support =, <>, <= (subset) and >= (superset); < and > are errors.
    if (setKind(ka) && setKind(kb)) {
        // set relations: equality, subset (<=) and superset (>=)
        if (cond == C_LT || cond == C_GT) fail(QStringLiteral("Operator not applicable to this operand type"), n->pos);
        if (isWideSet(a) || isWideSet(b)) {
            if (!isWideSet(a)) convertA(OP_WIDEN);
            if (!isWideSet(b)) put(OP_WIDEN);
            put(OP_WSETREL, {cond});
        } else {
            put(OP_MASKREL, {cond});
        }
        return T(TK::Bool);
    }
    // A Variant or procedural value against nil: the 0 that nil pushed is popped, and the test is
    // whether the left side is assigned.
    if (kb == TK::Nil && (ka == TK::Var || ka == TK::Proc) && (cond == C_EQ || cond == C_NE)) {
        // a procedure is held by its name: nil is no number to compare it with
        put(OP_POP);
        put(OP_ASSIGNED);
        put(OP_PUSHI, {0});
        put(OP_CMPI, {cond});
    } else if (ka == TK::Var || kb == TK::Var) {
        // A Variant comparison: the left operand is converted in place below the right before
        // CMPV.
        if (ka == TK::Char) convertA(OP_C2S);
        else if (ka == TK::Bool) convertA(OP_TOBOOL);
        else if (floatKind(ka)) convertA(OP_TOFLT);
        coerce(b, T(TK::Var), n->pos);
        put(OP_CMPV, {cond});
    } else if (ka == TK::Proc && kb == TK::Proc && (cond == C_EQ || cond == C_NE)) {
        // Procedural values compare by routine name as text, only for = and <>.
        put(OP_CMPS, {cond});
    } else if ((stringKind(ka) && stringKind(kb)) && !(ka == TK::Char && kb == TK::Char)) {
        // Text against text; two Chars are left to the ordinal compare below.
        if (ka == TK::Char) convertA(OP_C2S);
        if (kb == TK::Char) put(OP_C2S);
        put(OP_CMPS, {cond});
    } else if ((floatKind(ka) || floatKind(kb)) && (isNumeric(ka) && isNumeric(kb))) {
        // Any floating operand makes both operands reals for CMPF.
        if (!floatKind(ka)) convertA(OP_I2F);
        if (!floatKind(kb)) put(OP_I2F);
        put(OP_CMPF, {cond});
    } else if ((isOrdinal(ka) || setKind(ka) || ka == TK::Obj || ka == TK::Nil || ka == TK::Exc)
               && (isOrdinal(kb) || setKind(kb) || kb == TK::Obj || kb == TK::Nil || kb == TK::Exc)) {
        // Ordinals compare as integers, but Booleans only with Booleans and Chars only with Chars.
        if ((ka == TK::Bool) != (kb == TK::Bool) || (ka == TK::Char) != (kb == TK::Char))
            fail(QStringLiteral("Incompatible types: '%1' and '%2'").arg(typeName(a), typeName(b)), n->pos);
        put(OP_CMPI, {cond});
    } else {
        fail(QStringLiteral("Incompatible types: '%1' and '%2'").arg(typeName(a), typeName(b)), n->pos);
    }
    return T(TK::Bool);
}

// x in [a, b..c] tests by value; x in S tests a bit (script sets) or a mask
// (sets registered by the host, whose items are 1, 2, 4 ...).
TypeP Compiler::inExpr(const NodeP& n)
{
    const NodeP& rhs = n->kids[1];
    // `x in [..]` compares x with the listed items directly, without building a set.
    if (rhs->k == N::SetCons) {
        TypeP xt = expr(n->kids[0]);
        // When the first item folds to a host set constant, the list is built as a host mask and
        // tested with INMASK.
        const bool hostItems = !rhs->kids.empty() && [&] {
            const NodeP& first = rhs->kids[0]->k == N::Range ? rhs->kids[0]->kids[0] : rhs->kids[0];
            Value v; TypeP t;
            return constEval(first, v, t) && t->k == TK::HostSet;
        }();
        if (hostItems || xt->k == TK::HostSet) {
            setCons(rhs, nullptr);
            put(OP_INMASK);
            return T(TK::Bool);
        }
        TypeP cmpType = xt->k == TK::Var ? T(TK::Var) : xt;
        // x is stored once in a temp and reloaded for each item.
        const int x = temp(cmpType);
        put(OP_STL, {x});
        std::vector<int> hits;
        // Each item compares against x: as Variants, as a Char against one-character text, or as
        // ordinals.
        auto one = [&](const NodeP& e, int cond) {
            put(OP_LDL, {x});
            TypeP et = expr(e);
            if (cmpType->k == TK::Var) { coerce(et, T(TK::Var), e->pos); put(OP_CMPV, {cond}); }
            else if (cmpType->k == TK::Char && et->k == TK::Str) { put(OP_S2C); put(OP_CMPI, {cond}); }
            else if (!isOrdinal(et->k)) fail(QStringLiteral("Ordinal type required"), e->pos);
            else put(OP_CMPI, {cond});
        };
        // For example `x in [1, 3..5]` with x = 4: the test = 1 fails, then >= 3 and <= 5 succeed
        // and jump to push True.
        for (const NodeP& e : rhs->kids) {
            if (e->k == N::Range) {
                one(e->kids[0], C_GE);
                const int no = jump(OP_JF);
                one(e->kids[1], C_LE);
                hits.push_back(jump(OP_JT));
                patch(no);
            } else {
                one(e, C_EQ);
                hits.push_back(jump(OP_JT));
            }
        }
        // Falling through every test pushes False and jumps past the True push.
        put(OP_PUSHK, {constant(Value::boolean(false))});
        const int end = jump(OP_JMP);
        // Only one of the two pushes runs, so the depth counted for False is removed before True
        // is counted.
        adjust(-1);
        for (int h : hits) patch(h);
        put(OP_PUSHK, {constant(Value::boolean(true))});
        patch(end);
        return T(TK::Bool);
    }
    TypeP xt = expr(n->kids[0]);
    // A String left of `in` becomes a Char; anything else must be ordinal, Variant or a host set.
    if (xt->k == TK::Str) put(OP_S2C);
    else if (!isOrdinal(xt->k) && xt->k != TK::Var && xt->k != TK::HostSet) fail(QStringLiteral("Ordinal type required"), n->kids[0]->pos);
    TypeP st = expr(rhs);
    if (st->k == TK::Set) {
        // A Variant item is converted to Int64 below the set before the bit test.
        if (xt->k == TK::Var) put(OP_UNDER, {OP_TOI64});
        put(isWideSet(st) ? OP_WSETIN : OP_INSET);
    } else if (st->k == TK::HostSet || st->k == TK::Int || st->k == TK::Int64 || st->k == TK::Var) {
        // A host set, integer or Variant right side is tested as a mask; a Variant left side is
        // refused here.
        if (st->k == TK::Var) put(OP_TOI64);
        if (xt->k == TK::Var) fail(QStringLiteral("Ordinal type required"), n->pos);
        put(OP_INMASK);
    } else {
        fail(QStringLiteral("Set type required"), rhs->pos);
    }
    return T(TK::Bool);
}

// A constructor of a script set: a mask of bits 0..63, or a wide set when
// the target or the items need more (chars, items above 63).
TypeP Compiler::setCons(const NodeP& n, const TypeP& want)
{
    // A wide target set is built as a wide set from the start.
    if (want && isWideSet(want)) return wideSetCons(n, want);
    // With no target type, a constructor whose items all fold becomes a single pool constant.
    if (!want) {
        Value v;
        TypeP t;
        if (constSet(n, v, t)) {
            put(OP_PUSHK, {constant(v)});
            return t;
        }
    }
    // emitted as a mask first; an item that needs a wide set starts again
    const size_t codeAt = fn().code.size();
    // Snapshot of the code and fusion state, so a mask already half built can be discarded and
    // rebuilt as a wide set.
    const int depthAt = st_->depth, lastOpAt = st_->lastOp, prevOpAt = st_->prevOp, lastLabelAt = st_->lastLabel;
    auto restartWide = [&](const TypeP& elem) {
        fn().code.resize(codeAt);
        st_->depth = depthAt; st_->lastOp = lastOpAt; st_->prevOp = prevOpAt; st_->lastLabel = lastLabelAt;
        return wideSetCons(n, makeType(Type{TK::Set, {}, elem, 0, -1, {}}));
    };
    // The mask starts at 0 and each item is ORed in.
    put(OP_PUSHI, {0});
    TypeP result = want ? want : T(TK::Set);
    for (const NodeP& e : n->kids) {
        if (e->k == N::Range) {
            Value lo, hi;
            TypeP lt, ht;
            // A range must fold to integers; otherwise the set is rebuilt as a wide set of 0..255,
            // unless a target type fixes it as a mask.
            if (!constEval(e->kids[0], lo, lt) || !constEval(e->kids[1], hi, ht) || lo.t == Tag::Str || hi.t == Tag::Str
                || lo.t == Tag::Float || hi.t == Tag::Float) {
                if (want) fail(QStringLiteral("Constant expression expected"), e->pos);
                return restartWide(byteRange());
            }
            // Without a target, a Char range or one reaching above 63 needs a wide set.
            if (!want && (lt->k == TK::Char || hi.i > 63)) return restartWide(lt->k == TK::Char ? lt : byteRange());
            if (lo.i < 0 || hi.i > 63) fail(QStringLiteral("Set element out of range"), e->pos);
            quint64 mask = 0;
            // A range becomes one constant mask: 2..4 gives bits 2, 3 and 4, which is 28.
            for (std::int64_t i = lo.i; i <= hi.i; ++i) mask |= quint64(1) << i;
            put(OP_PUSHK, {constant(Value::integer(std::int64_t(mask)))});
            put(OP_ORI);
            // The set's type follows the first enumeration seen, so later comparisons know its
            // element type.
            if (!want && lt->k == TK::Enum) result = makeType(Type{TK::Set, {}, lt, 0, -1, {}});
            continue;
        }
        TypeP t = expr(e);
        // A host set item keeps its value as a mask bit and types the result as that host set.
        if (t->k == TK::HostSet) {
            if (!want) result = t;
        } else if (!want && (t->k == TK::Char || t->k == TK::Str || (t->k == TK::Enum && t->items.size() > 64))) {
            return restartWide(t->k == TK::Str ? T(TK::Char) : t);
        } else if (!want && (t->k == TK::Int || t->k == TK::Int64) && !(t->hi >= t->lo && t->lo >= 0 && t->hi <= 63)) {
            return restartWide(byteRange());   // an integer item may be up to 255
        } else if (isOrdinal(t->k) || t->k == TK::Var) {
            if (t->k == TK::Var) put(OP_TOI64);
            // BIT turns the ordinal into its mask bit before the OR.
            put(OP_BIT);
            if (!want && t->k == TK::Enum) result = makeType(Type{TK::Set, {}, t, 0, -1, {}});
        } else {
            fail(QStringLiteral("Ordinal type required"), e->pos);
        }
        put(OP_ORI);
    }
    return result;
}

// Leaves the ordinal of a set item on the stack.
void Compiler::ordinalItem(const NodeP& e)
{
    TypeP t = expr(e);
    if (t->k == TK::Var) put(OP_TOI64);
    else if (t->k == TK::Str) put(OP_S2C);
    else if (!isOrdinal(t->k)) fail(QStringLiteral("Ordinal type required"), e->pos);
}

TypeP Compiler::wideSetCons(const NodeP& n, const TypeP& want)
{
    // Items that fold collect into one SetObj pushed from the pool; the others are added one by
    // one at run time.
    auto* fixed = new SetObj;
    const Value fixedValue = Value::set(fixed);
    std::vector<NodeP> later;
    auto item = [&](const NodeP& e, std::int64_t& out) {
        Value v;
        TypeP t;
        // A folding item must be an integer, a Boolean or one-character text; anything else waits
        // until run time.
        if (!constEval(e, v, t) || (v.t != Tag::Int && v.t != Tag::Bool && !(v.t == Tag::Str && v.s().size() == 1))) return false;
        out = v.t == Tag::Str ? v.s()[0].unicode() : v.i;
        // Folded items must lie in 0..255.
        if (out < 0 || out > 255) fail(QStringLiteral("Set element out of range"), e->pos);
        return true;
    };
    for (const NodeP& e : n->kids) {
        std::int64_t lo = 0, hi = 0;
        // A range folds only when both ends fold; otherwise the whole range is added at run time.
        if (e->k == N::Range ? item(e->kids[0], lo) && item(e->kids[1], hi) : item(e, lo)) {
            if (e->k != N::Range) hi = lo;
            for (std::int64_t i = lo; i <= hi; ++i) fixed->put(i, true);
        } else {
            later.push_back(e);
        }
    }
    put(OP_PUSHK, {constant(fixedValue)});
    for (const NodeP& e : later) {
        if (e->k == N::Range) {
            ordinalItem(e->kids[0]);
            ordinalItem(e->kids[1]);
            // A run-time range pushes its two ends, and WSETRANGE adds the whole range.
            put(OP_WSETRANGE);
        } else {
            ordinalItem(e);
            // A single item is added with WSETELEM 0, the same operation Include uses.
            put(OP_WSETELEM, {0});
        }
    }
    return want;
}

// A constructor of constants: a mask, a host set's mask of item values, or a wide set.
bool Compiler::constSet(const NodeP& n, Value& v, TypeP& t)
{
    // "init" marks a typed array constant's list, which is not a set.
    if (n->s == u"init") return false;   // a typed array constant's list
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    TypeP elem;
    std::int64_t top = 0;
    for (const NodeP& e : n->kids) {
        Value lo, hi;
        TypeP lt, ht;
        const bool range = e->k == N::Range;
        if (!constEval(range ? e->kids[0] : e, lo, lt) || (range && !constEval(e->kids[1], hi, ht))) return false;
        if (!range) hi = lo;
        for (Value* x : {&lo, &hi}) {
            // One-character text items become their code units.
            if (x->t == Tag::Str && x->s().size() == 1) *x = Value::integer(x->s()[0].unicode());
            if (x->t != Tag::Int && x->t != Tag::Bool) return false;
        }
        // The first item's type decides the element type; text counts as Char.
        if (!elem) elem = lt->k == TK::Str ? T(TK::Char) : lt;
        // Items outside 0..255 do not fold, except host set items, which are mask values.
        if (elem->k != TK::HostSet && (lo.i < 0 || hi.i > 255)) return false;
        top = std::max(top, hi.i);
        ranges.push_back({lo.i, hi.i});
    }
    if (elem && elem->k == TK::HostSet) {
        std::int64_t mask = 0;
        // A host set's mask ORs the item values as written.
        for (const auto& r : ranges) mask |= r.first | r.second;
        v = Value::integer(mask);
        t = elem;
        return true;
    }
    std::int64_t lo = 0, hi = 0;
    // A wide set is needed for items above 63, for Chars, or for an enumeration whose range
    // reaches past 63.
    const bool wide = elem && (top > 63 || elem->k == TK::Char || (ordinalRange(elem, lo, hi) && elem->k == TK::Enum && hi > 63));
    if (wide) {
        auto* w = new SetObj;
        v = Value::set(w);
        for (const auto& r : ranges)
            for (std::int64_t i = r.first; i <= r.second; ++i) w->put(i, true);
        // A wide constant keeps Char or enumeration element types; other element types become
        // 0..255.
        t = makeType(Type{TK::Set, {}, elem->k == TK::Char || elem->k == TK::Enum ? elem : byteRange(), 0, -1, {}});
        return true;
    }
    quint64 mask = 0;
    for (const auto& r : ranges)
        for (std::int64_t i = r.first; i <= r.second; ++i) mask |= quint64(1) << i;
    // Otherwise the constant is a mask: [0, 2] gives 5.
    v = Value::integer(std::int64_t(mask));
    t = elem && elem->k == TK::Enum ? makeType(Type{TK::Set, {}, elem, 0, -1, {}}) : T(TK::Set);
    return true;
}

TypeP Compiler::arrayCons(const NodeP& n, const TypeP& elem)
{
    for (const NodeP& e : n->kids) {
        // Ranges are refused in array constructors; each item is converted to the element type.
        if (e->k == N::Range) fail(QStringLiteral("Range not allowed in an array constructor"), e->pos);
        exprTo(e, elem);
    }
    const int count = int(n->kids.size());
    // MKARR pops count items and pushes one array, so its effect is 1 - count.
    put(OP_MKARR, {count}, 1 - count);
    return makeType(Type{TK::DynArray, {}, elem, 0, -1, {}});
}

TypeP Compiler::index(const NodeP& n)
{
    const NodeP& base = n->kids[0];
    TypeP bt;
    QString propName;
    bool objectProp = false;
    if (base->k == N::Member) {
        TypeP ot = expr(base->kids[0]);
        // A record field is read first; if it holds an object, the index goes to that object's
        // default property.
        if (ot->k == TK::Record) {
            // a record's field: an array or string indexed, an object's default property
            bt = fieldRead(base, ot);
            objectProp = bt->k == TK::Obj;
        } else if (ot->k == TK::Obj || (ot->k == TK::Var)) {
            // For an object or Variant, obj.Prop[i] reads the indexed property Prop.
            objectProp = true;
            propName = base->s;
            bt = ot;
        } else {
            fail(QStringLiteral("Object expected"), base->pos);
        }
    } else {
        // an array or string variable indexed directly: no copy of the variable on the stack
        Sym* s = base->k == N::Name ? find(base->s) : nullptr;
        // A global, or an own local that is not by reference, of array or String type is indexed
        // in place by slot, so the variable itself is never pushed.
        if (s && s->k == Sym::Var && !s->byRef && (s->level == 0 || s->level == st_->level)
            && (s->type->k == TK::Array || s->type->k == TK::DynArray || s->type->k == TK::Str)) {
            TypeP it = expr(n->kids[1]);
            if (it->k == TK::Var) put(OP_TOI64);
            else if (!isOrdinal(it->k)) fail(QStringLiteral("Ordinal type required"), n->kids[1]->pos);
            const bool str = s->type->k == TK::Str;
            const bool global = s->level == 0;
            // The first index goes with the slot in one instruction; further indices apply LDIDX
            // or LDSIDX to the element.
            put(str ? (global ? OP_LDSIDXG : OP_LDSIDXL) : (global ? OP_LDIDXG : OP_LDIDXL), {s->slot});
            TypeP t = str ? T(TK::Char) : s->type->elem;
            for (size_t i = 2; i < n->kids.size(); ++i) {
                TypeP jt = expr(n->kids[i]);
                if (jt->k == TK::Var) put(OP_TOI64);
                else if (!isOrdinal(jt->k)) fail(QStringLiteral("Ordinal type required"), n->kids[i]->pos);
                if (arrayKind(t->k)) { put(OP_LDIDX); t = t->elem; }
                else if (t->k == TK::Str) { put(OP_LDSIDX); t = T(TK::Char); }
                else if (t->k == TK::Var) { put(OP_LDIDXV); }
                else fail(QStringLiteral("Array type required"), n->pos);
            }
            return t;
        }
        // Any other base is evaluated to a value and then indexed.
        bt = expr(base);
        if (bt->k == TK::Obj) objectProp = true;
    }
    if (objectProp) {
        for (size_t i = 1; i < n->kids.size(); ++i) exprTo(n->kids[i], T(TK::Var));
        const int nidx = int(n->kids.size()) - 1;
        // IGETM pops the object and its nidx indices and pushes the value: a net of -nidx.
        put(OP_IGETM, {constant(Value::str(propName)), bt->k == TK::Obj ? constant(Value::str(bt->name)) : -1, nidx}, -nidx);
        return T(TK::Var);
    }
    TypeP t = bt;
    // Each index steps one level down: arrays to their element, Strings to Char, Variants stay
    // Variants.
    for (size_t i = 1; i < n->kids.size(); ++i) {
        TypeP it = expr(n->kids[i]);
        if (it->k == TK::Var) put(OP_TOI64);
        else if (!isOrdinal(it->k)) fail(QStringLiteral("Ordinal type required"), n->kids[i]->pos);
        if (arrayKind(t->k)) { put(OP_LDIDX); t = t->elem; }
        else if (t->k == TK::Str) { put(OP_LDSIDX); t = T(TK::Char); }
        else if (t->k == TK::Var) { put(OP_LDIDXV); }
        else fail(QStringLiteral("Array type required"), n->pos);
    }
    return t;
}

TypeP Compiler::member(const NodeP& n)
{
    const NodeP& base = n->kids[0];
    // When mayCall_ is set, only record fields may be read as members; any other member could run
    // code and is refused.
    if (mayCall_ && !(staticType(base) && staticType(base)->k == TK::Record)) refuseInExpression(n->s, n->pos);
    // Exception.Create / TSomeClass.Create
    if (base->k == N::Name && !find(base->s)) {
        // An undeclared base name that is a class, unless it is a registered object not named in
        // Name.Create, makes this a constructor call with no arguments.
        Sym reg;
        if (constructsClass(base->s, n->s) || !findRegistered(base->s, reg)) {
            TypeP ct = namedType(base->s, scope_, false);
            if (ct && (ct->k == TK::Exc || ct->k == TK::Obj)) return callMethod(base, n->s, {}, n->pos);
        }
    }
    TypeP bt = expr(base);
    // A record field of a parameterless function type is called, as the function's own name would
    // be.
    if (bt->k == TK::Record) {
        const TypeP ft = fieldRead(n, bt);
        // a field of a parameterless function type is called, as the function would be
        if (hasSignature(ft) && ft->elem && ft->fields.empty()) {
            put(OP_CALLP, {0, 1});
            return ft->elem;
        }
        return ft;
    }
    if (bt->k == TK::Exc) {
        const QString l = lower(n->s);
        // Exceptions expose only Message and ClassName.
        if (l == u"message") { put(OP_EXCGET, {0}); return T(TK::Str); }
        if (l == u"classname") { put(OP_EXCGET, {1}); return T(TK::Str); }
        fail(QStringLiteral("Undeclared identifier: '%1'").arg(n->s), n->pos);
    }
    if (!isObjectLike(bt)) fail(QStringLiteral("Record, object or class type required"), n->pos);
    const MemberInfo* m = bt->k == TK::Obj ? findMember(bt->name, n->s) : nullptr;
    // The class name operand, or -1 for Variants and integers, goes with the member name.
    put(OP_GETM, {constant(Value::str(n->s)), bt->k == TK::Obj ? constant(Value::str(bt->name)) : -1});
    // A member registered as an object type keeps that type, so chains such as A.B.C use B's
    // members; everything else is a Variant.
    return m && m->type && m->type->k == TK::Obj ? m->type : T(TK::Var);
}

void Compiler::refuseInExpression(const QString& name, const Pos& at)
{
    fail(QStringLiteral("Not allowed in an expression: '%1'").arg(name), at);
}

TypeP Compiler::call(const NodeP& n, bool statement)
{
    // The statement flag is not used.
    Q_UNUSED(statement);
    const NodeP& callee = n->kids[0];
    std::vector<NodeP> args(n->kids.begin() + 1, n->kids.end());
    // a procedural value held in a variable, a record's field or an array's element
    if (callee->k == N::Member || callee->k == N::Index || callee->k == N::Name) {
        const Sym* var = callee->k == N::Name ? find(callee->s) : nullptr;
        // Names count only as variables here, so a routine's own name is not taken as a procedural
        // value.
        if (callee->k != N::Name || (var && var->k == Sym::Var)) {
            const TypeP pt = staticType(callee);
            // A procedural value in a variable, field or element is called through its value.
            if (pt && hasSignature(pt)) return callProc(callee, pt, args, n->pos);
        }
    }
    if (callee->k == N::Member) {
        // Method calls could run any code, so they are refused when mayCall_ is set.
        if (mayCall_) refuseInExpression(callee->s, n->pos);
        return callMethod(callee->kids[0], callee->s, args, n->pos);
    }
    if (callee->k != N::Name) fail(QStringLiteral("Procedure or function expected"), n->pos);
    const QString l = lower(callee->s);
    // When mayCall_ is set, calls that could change state are refused: script routines, the
    // intrinsics that write their argument, natives with var parameters, and natives that mayCall_
    // rejects.
    if (mayCall_) {
        static const QStringList changing = {"setlength", "inc", "dec", "include", "exclude", "str"};
        const Sym* s = find(callee->s);
        const NativeFunction* nf = s ? nullptr : findNative(l);
        bool byRef = false;
        if (nf)
            for (const ParamInfo& p : nf->params) byRef = byRef || p.byRef;
        if ((s && s->k == Sym::Routine) || changing.contains(l) || (nf && (byRef || !mayCall_(l))))
            refuseInExpression(callee->s, n->pos);
    }
    if (Sym* s = find(callee->s)) {
        if (s->k == Sym::Routine) return callRoutine(*s, args, n->pos);
        // A type name with parentheses is a typecast; if that fails, the error below follows.
        if (s->k == Sym::Type) {
            TypeP r;
            if (typecast(l, args, n->pos, r)) return r;
        }
        // A variable followed by empty parentheses is just its value.
        if (s->k == Sym::Var && args.empty()) return loadSym(*s, n->pos);
        fail(QStringLiteral("Procedure or function expected: '%1'").arg(callee->s), n->pos);
    }
    // Write and Writeln are handled by writeCall whenever a native of that name exists.
    if ((l == u"write" || l == u"writeln") && findNative(l)) {
        writeCall(l, args, n->pos);
        return T(TK::Void);
    }
    // Copy of a dynamic array: Copy(A), Copy(A, Start), Copy(A, Start, Count)
    if (l == u"copy" && !args.empty() && args.size() <= 3) {
        // Copy of an array (static, dynamic or open) gives a dynamic array; Copy of anything else
        // goes to the native.
        const TypeP at = staticType(args[0]);
        if (at && arrayKind(at->k)) {
            expr(args[0]);
            for (size_t i = 1; i < args.size(); ++i) exprTo(args[i], T(TK::Int64));
            // ARRCOPY pops the array and its optional start and count, then pushes the copy: an
            // effect of 1 - args.
            put(OP_ARRCOPY, {int(args.size())}, 1 - int(args.size()));
            return makeType(Type{TK::DynArray, {}, at->elem, 0, -1, {}});
        }
    }
    TypeP r;
    // Order of attempts: intrinsics, typecasts to type names, registered natives.
    if (intrinsic(l, args, n->pos, r)) return r;
    if (typecast(l, args, n->pos, r)) return r;
    if (findNative(l)) return callNative(l, args, n->pos);
    fail(QStringLiteral("Undeclared identifier: '%1'").arg(callee->s), n->pos);
}

// Pushes a reference to a variable for a var parameter; false when the
// argument is no plain variable (the caller then passes a copy and writes back).
bool Compiler::pushRef(const NodeP& arg)
{
    // Only plain names that no `with` supplies can be referenced directly.
    if (arg->k != N::Name || withBound(arg) != arg) return false;
    Sym* s = find(arg->s);
    if (!s || s->k != Sym::Var) return false;
    // A by-reference parameter already holds a reference, so it is loaded rather than referenced
    // again.
    if (s->level == 0) put(OP_REFG, {s->slot});
    else if (s->level == st_->level) put(s->byRef ? OP_LDL : OP_REFL, {s->slot});
    else put(s->byRef ? OP_LDU : OP_REFU, {st_->level - s->level, s->slot});
    return true;
}

void Compiler::pushArgs(const std::vector<ParamInfo>& params, const std::vector<NodeP>& args, const Pos& at,
                        std::vector<WriteBack>& wb, bool native)
{
    // Missing trailing arguments take the parameters' defaults; a gap with no default is an error.
    if (args.size() > params.size()) fail(QStringLiteral("Too many actual parameters"), at);
    for (size_t i = 0; i < params.size(); ++i) {
        const ParamInfo& p = params[i];
        if (i >= args.size()) {
            if (!p.hasDefault) fail(QStringLiteral("Not enough actual parameters"), at);
            // The default value is pushed from the pool.
            put(OP_PUSHK, {constant(p.def)});
            continue;
        }
        if (p.byRef) {
            // the place is found once: its indices are not evaluated again for the write back
            const NodeP a = pinned(withBound(args[i]));
            // A plain variable passed by reference must have the parameter's exact type, except
            // that arrays may meet arrays, and Variant parameters take any type.
            if (a->k == N::Name) {
                Sym* s = find(a->s);
                if (s && s->k == Sym::Var && p.type->k != TK::Var
                    && (s->type->k != p.type->k || (p.type->k == TK::Record && !sameRecord(s->type, p.type)))
                    && !(arrayKind(p.type->k) && arrayKind(s->type->k)))
                    fail(QStringLiteral("Types of actual and formal var parameters must be identical"), a->pos);
            }
            // a static array with other bounds reaches an open array as 0..n-1 and goes back as it came
            Sym* whole = p.type->k == TK::OpenArray && a->k == N::Name ? find(a->s) : nullptr;
            // A static array whose low bound is not 0 reaches an open array rebased to 0:
            // array[1..5] arrives as 0..4.
            const bool rebase = whole && whole->k == Sym::Var && whole->type->k == TK::Array && whole->type->lo != 0;
            // an Int64 variable reaches a host function's Variant as an Int64 whatever its value (Val reads by it)
            const Sym* var = a->k == N::Name ? find(a->s) : nullptr;
            // A place is a variable, an indexed element or a member.
            const bool place = (var && var->k == Sym::Var) || a->k == N::Index || a->k == N::Member;
            const TypeP held = native && p.type->k == TK::Var && place ? staticType(a) : nullptr;
            // An Int64 of full width passed to a native's Variant parameter is boxed and written
            // back, so it reaches the native as an Int64.
            const bool wide = held && held->k == TK::Int64 && !narrowBits(held);
            // Plain variables go by direct reference; rebased and boxed arguments take the copy
            // path.
            if (!rebase && !wide && pushRef(a)) continue;
            // Only places can be passed by reference; an expression such as a literal is refused.
            if (!rebase && !wide && a->k != N::Index && a->k != N::Member && a->k != N::WithChoice)
                fail(QStringLiteral("Variable required"), a->pos);
            TypeP t = expr(a);
            if (rebase) put(OP_REBASE, {constant(Value::integer(0))});
            if (wide) {
                put(OP_TOVAR);
                t = T(TK::Var);
            }
            // The copy goes into a temp whose reference is passed; the WriteBack entry later
            // stores the temp back into the place.
            const int tmp = temp(t);
            put(OP_STL, {tmp});
            put(OP_REFL, {tmp});
            // Each entry remembers the place, the temp, whether to rebase and the low bound to
            // restore, and the copy's type.
            wb.push_back({a, tmp, rebase, rebase ? whole->type->lo : 0, t});
            continue;
        }
        const NodeP& a = args[i];
        // An array value passed to an open array parameter keeps its own array, rebased to 0 when
        // its low bound is not 0 or when it is a Variant.
        if (p.type->k == TK::OpenArray && a->k != N::SetCons) {
            TypeP t = expr(a);
            coerce(t, p.type, a->pos);
            if ((t->k == TK::Array && t->lo != 0) || t->k == TK::Var) put(OP_REBASE, {constant(Value::integer(0))});
            continue;
        }
        // Every other value argument is converted to the parameter's type.
        exprTo(a, p.type);
    }
}

void Compiler::writeBack(const std::vector<WriteBack>& wb)
{
    for (const WriteBack& w : wb) {
        put(OP_LDL, {w.tmp});
        // A rebased copy gets its original low bound back before it is stored.
        if (w.rebase) put(OP_REBASE, {constant(Value::integer(w.low))});
        // Records keep their type; every other copy is stored as a Variant, and storeTo converts
        // it to the target's type.
        storeTo(w.target, w.type && w.type->k == TK::Record ? w.type : T(TK::Var), w.target->pos);
    }
}

TypeP Compiler::callRoutine(const Sym& s, const std::vector<NodeP>& args, const Pos& at)
{
    // overloadFor picks the function index from the arguments, so the parameters and result read
    // below are those of that overload.
    const int fi = overloadFor(s, args, at);
    std::vector<ParamInfo> params = prog_.fns[size_t(fi)].params;
    std::vector<WriteBack> wb;
    pushArgs(params, args, at, wb);
    const int np = int(params.size());
    const TypeP result = prog_.fns[size_t(fi)].result;
    const bool isFunc = prog_.fns[size_t(fi)].isFunc;
    // CALL pops the arguments and pushes a result only for functions.
    put(OP_CALL, {fi, np}, (isFunc ? 1 : 0) - np);
    if (!wb.empty()) {
        int res = -1;
        // When write-backs follow, the result is parked in a temp across them, then reloaded.
        if (isFunc) { res = temp(result); put(OP_STL, {res}); }
        writeBack(wb);
        if (isFunc) put(OP_LDL, {res});
    }
    return isFunc ? result : T(TK::Void);
}

TypeP Compiler::callNative(const QString& l, const std::vector<NodeP>& args, const Pos& at)
{
    const NativeFunction* nf = findNative(l);
    std::vector<WriteBack> wb;
    // surplus arguments to a registered function are a compile error like any other
    pushArgs(nf->params, args, at, wb, true);
    const int np = int(nf->params.size());
    // The native is called through its extern index, which dedups per name.
    const int ext = externIndex(Extern::Func, nf->name);
    // CALLN always leaves one value, so procedures pop it at once.
    put(OP_CALLN, {ext, np}, 1 - np);
    // A native marked answerAsGiven returns a Variant whatever its declared result.
    const TypeP result = !nf->isFunc ? T(TK::Void) : nf->answerAsGiven ? T(TK::Var) : nf->result;
    if (!nf->isFunc) put(OP_POP);
    if (!wb.empty()) {
        int res = -1;
        if (nf->isFunc) { res = temp(result); put(OP_STL, {res}); }
        writeBack(wb);
        if (nf->isFunc) put(OP_LDL, {res});
    }
    return result;
}

TypeP Compiler::callMethod(const NodeP& obj, const QString& name, const std::vector<NodeP>& args, const Pos& at)
{
    const QString l = lower(name);
    // constructors: ClassName.Create(...)
    if (obj->k == N::Name && !find(obj->s)) {
        Sym reg;
        // A registered object named in Name.Create is taken as its class; any other registered
        // name is not a constructor.
        if (constructsClass(obj->s, name) || !findRegistered(obj->s, reg)) {
            TypeP ct = namedType(obj->s, scope_, false);
            if (ct && ct->k == TK::Exc) {
                // Exceptions have two constructors: Create(Msg) and CreateFmt(Fmt, Args), the
                // second formatted through the native Format.
                if (l != u"create" && l != u"createfmt") fail(QStringLiteral("Constructor expected"), at);
                if (l == u"create") {
                    if (args.size() != 1) fail(QStringLiteral("Not enough actual parameters"), at);
                    exprTo(args[0], T(TK::Str));
                } else {
                    if (args.size() != 2 || !findNative(QStringLiteral("format")))
                        fail(QStringLiteral("Not enough actual parameters"), at);
                    callNative(QStringLiteral("format"), args, at);
                }
                // NEWEXC takes the message text on the stack and the class name as a constant.
                put(OP_NEWEXC, {constant(Value::str(ct->name))});
                return ct;
            }
            if (ct && ct->k == TK::Obj) {
                // A 0 stands in the receiver's place, then the arguments as Variants, and CALLM
                // runs the named constructor for the class.
                put(OP_PUSHI, {0});
                for (const NodeP& a : args) exprTo(a, T(TK::Var));
                const int na = int(args.size());
                // CALLM pops the receiver and na arguments and pushes one result: an effect of
                // -na.
                put(OP_CALLM, {constant(Value::str(name)), constant(Value::str(ct->name)), na}, -na);
                return ct;
            }
        }
    }
    TypeP ot = expr(obj);
    if (ot->k == TK::Exc) {
        if (!args.empty()) fail(QStringLiteral("Too many actual parameters"), at);
        if (l == u"message") { put(OP_EXCGET, {0}); return T(TK::Str); }
        if (l == u"classname") { put(OP_EXCGET, {1}); return T(TK::Str); }
        // Free on an exception only drops the value.
        if (l == u"free") { put(OP_POP); return T(TK::Void); }
        fail(QStringLiteral("Undeclared identifier: '%1'").arg(name), at);
    }
    if (!isObjectLike(ot)) fail(QStringLiteral("Record, object or class type required"), at);
    const MemberInfo* m = ot->k == TK::Obj ? findMember(ot->name, name) : nullptr;
    std::vector<WriteBack> wb;
    // With a registered method signature, var parameters get references, with write-back for
    // elements and fields, and value parameters convert to their types.
    if (m && m->k == MemberInfo::Method) {
        // registered signature: var parameters get references
        for (size_t i = 0; i < args.size(); ++i) {
            const bool byRef = i < m->params.size() && m->params[i].byRef;
            const NodeP a = byRef ? pinned(withBound(args[i])) : args[i];
            if (byRef && pushRef(a)) continue;
            if (byRef && (a->k == N::Index || a->k == N::Member || a->k == N::WithChoice)) {
                TypeP t = expr(a);
                const int tmp = temp(t);
                put(OP_STL, {tmp});
                put(OP_REFL, {tmp});
                wb.push_back({a, tmp, false, 0, t});
                continue;
            }
            // Arguments beyond the registered parameters are passed as Variants.
            exprTo(args[i], i < m->params.size() ? m->params[i].type : T(TK::Var));
        }
    } else {
        // resolved at run time: plain variables go by reference, written back only for var parameters
        for (const NodeP& a : args)
            if (!pushRef(a)) exprTo(a, T(TK::Var));
    }
    const int na = int(args.size());
    put(OP_CALLM, {constant(Value::str(name)), ot->k == TK::Obj ? constant(Value::str(ot->name)) : -1, na}, -na);
    if (!wb.empty()) {
        // The method's result is parked in a temp while write-backs run.
        const int res = temp(T(TK::Var));
        put(OP_STL, {res});
        writeBack(wb);
        put(OP_LDL, {res});
    }
    return m && m->type && m->type->k == TK::Obj ? m->type : T(TK::Var);
}

bool Compiler::typecast(const QString& l, const std::vector<NodeP>& args, const Pos& at, TypeP& result)
{
    // The type name is resolved in the current scope; a cast takes exactly one argument.
    TypeP t = namedType(l, scope_, false);
    if (!t || args.size() != 1) return false;
    TypeP from = expr(args[0]);
    const TK f = from->k;
    switch (t->k) {
    case TK::Int: case TK::Int64:
        // Ordinal, object and mask-set values cast to integers as they are; Int64 to Integer wraps
        // to 32 bits.
        if (f == TK::Bool || f == TK::Char || f == TK::Enum || f == TK::Obj || f == TK::Int || f == TK::Int64 || (setKind(f) && !isWideSet(from))) {
            if (t->k == TK::Int && f == TK::Int64) put(OP_WRAP32);
            // True is pushed before the cast; NARROW 8 keeps the value 0 or 1.
            if (f == TK::Bool) put(OP_NARROW, {8});   // 0 or 1: TOI64 would take it as a variant's -1
        } else if (f == TK::Var) {
            // A Variant is converted at run time, to Integer or Int64.
            put(t->k == TK::Int ? OP_TOINT : OP_TOI64);
        } else {
            fail(QStringLiteral("Invalid typecast"), at);
        }
        // A cast to a narrow type also cuts the value to that width.
        if (const int bits = narrowBits(t)) put(OP_NARROW, {bits});
        break;
    case TK::Char:
        // Integers and Chars cast to Char unchanged; other types go through coerce.
        if (f == TK::Int || f == TK::Int64 || f == TK::Char) break;
        coerce(from, t, at);
        break;
    case TK::Bool:
        // An integer cast to Boolean is true when not zero.
        if (isIntegral(f)) { put(OP_PUSHI, {0}); put(OP_CMPI, {C_NE}); break; }
        coerce(from, t, at);
        break;
    case TK::Enum:
        if (!isIntegral(f) && f != TK::Var) fail(QStringLiteral("Invalid typecast"), at);
        if (f == TK::Var) put(OP_TOINT);
        break;
    case TK::Obj: case TK::Exc:
        // Variants are made Int64; among the others only objects, integers, exceptions and nil may
        // be cast.
        if (f == TK::Var) put(OP_TOI64);
        else if (f != TK::Obj && f != TK::Int && f != TK::Int64 && f != TK::Exc && f != TK::Nil) fail(QStringLiteral("Invalid typecast"), at);
        // a cast to a class checks the object's class chain; TObject takes anything
        if (t->k == TK::Obj && t->name.compare(QLatin1String("TObject"), Qt::CaseInsensitive) != 0 && f != TK::Nil)
            put(OP_ASCLS, {constant(Value::str(t->name))});
        break;
    default:
        coerce(from, t, at);
        break;
    }
    // Every cast that returns true gives exactly the named type.
    result = t;
    return true;
}

bool Compiler::intrinsic(const QString& l, const std::vector<NodeP>& args, const Pos& at, TypeP& result)
{
    // Only the names in intrinsicNames are handled here; the others return false so call can try
    // other forms.
    if (!intrinsicNames().contains(l)) return false;
    auto need = [&](size_t lo, size_t hi) {
        if (args.size() < lo) fail(QStringLiteral("Not enough actual parameters"), at);
        if (args.size() > hi) fail(QStringLiteral("Too many actual parameters"), at);
    };
    if (l == u"length" || l == u"high" || l == u"low") {
        need(1, 1);
        // High/Low of a type name or of a static array are constants
        if (args[0]->k == N::Name && withBound(args[0]) == args[0]) {
            // A type name or a static array's name gives High and Low as constants, typed by the
            // type's own bounds.
            Sym* s = find(args[0]->s);
            TypeP tt = s && s->k == Sym::Type ? s->type : (!s ? namedType(args[0]->s, scope_, false) : nullptr);
            // High(b) of a Byte b is High(Byte); Low(a) of an array['a'..'z'] is 'a'
            if (s && s->k == Sym::Var && (isOrdinal(s->type->k) || s->type->k == TK::Array)) tt = s->type;
            // For example High of a Byte variable pushes the Byte type's upper bound, and Low of
            // array['a'..'z'] pushes 'a' as a Char.
            std::int64_t lo = 0, hi = 0;
            TypeP of;
            if (tt && l != u"length" && typeBounds(tt, lo, hi, of)) {
                const std::int64_t v = l == u"low" ? lo : hi;
                // Boolean bounds are pushed as Boolean constants; values outside 32 bits go
                // through the pool.
                if (of->k == TK::Bool) put(OP_PUSHK, {constant(Value::boolean(v != 0))});
                else if (v >= INT_MIN && v <= INT_MAX) put(OP_PUSHI, {std::int32_t(v)});
                else put(OP_PUSHK, {constant(Value::integer(v))});
                result = of;
                return true;
            }
            // Length of an enumeration type is its number of items: seven items give 7.
            if (tt && tt->k == TK::Enum) {
                put(OP_PUSHI, {int(tt->items.size())});
                result = T(TK::Int);
                return true;
            }
        }
        TypeP t = expr(args[0]);
        // At run time, Length, High and Low take Strings, arrays and Variants; a Char is made
        // one-character text first.
        if (t->k == TK::Char) put(OP_C2S);
        else if (t->k != TK::Str && !arrayKind(t->k) && t->k != TK::Var) fail(QStringLiteral("Array or string required"), at);
        put(l == u"length" ? OP_LEN : l == u"high" ? OP_HIGH : OP_LOW);
        result = T(TK::Int);
        return true;
    }
    if (l == u"setlength") {
        if (args.size() < 2) fail(QStringLiteral("Not enough actual parameters"), at);
        // a variable, or an element or field of one (m[i] of an array of arrays) through a copy stored back
        const NodeP target = pinned(withBound(args[0]));
        // A `with` choice has no single type, so it is refused.
        const TypeP tt = target->k == N::WithChoice ? nullptr : staticType(target);
        if (!tt || (tt->k != TK::DynArray && tt->k != TK::Str && tt->k != TK::Var) || target->k == N::Call)
            fail(QStringLiteral("Variable of dynamic array or string type required"), at);
        // A name must be a variable; any other target is copied into a temp and stored back after.
        const Sym* s = target->k == N::Name ? find(target->s) : nullptr;
        if (s && s->k != Sym::Var) fail(QStringLiteral("Variable of dynamic array or string type required"), at);
        int copy = -1;
        if (!s) {
            expr(target);
            copy = temp(tt);
            put(OP_STL, {copy});
            put(OP_REFL, {copy});
        } else {
            // A plain variable is passed by reference directly.
            pushRef(target);
        }
        // Every length argument is Int64; a second or third length sizes inner dynamic arrays.
        for (size_t i = 1; i < args.size(); ++i) exprTo(args[i], T(TK::Int64));
        TypeP elem = tt;
        // The element type sits one level down per length, and the zero value of that element
        // fills new slots.
        for (size_t i = 1; i < args.size() && elem && elem->k == TK::DynArray; ++i) elem = elem->elem;
        const bool isStr = tt->k == TK::Str;
        // A String takes exactly one length; its dims operand is -1.
        if (isStr && args.size() != 2) fail(QStringLiteral("Too many actual parameters"), at);
        const Value zero = isStr ? Value() : zeroValue(elem ? elem : T(TK::Var));
        const int dims = int(args.size()) - 1;
        // SETLEN pops the reference and every length, hence -(dims + 1).
        put(OP_SETLEN, {isStr ? -1 : dims, constant(zero)}, -(dims + 1));
        if (copy >= 0) {
            put(OP_LDL, {copy});
            storeTo(target, tt, at);
        }
        result = T(TK::Void);
        return true;
    }
    if (l == u"inc" || l == u"dec") {
        need(1, 2);
        // pinned fixes the target's indices, so they are evaluated once for both the read and the
        // store.
        const NodeP target = pinned(args[0]);
        TypeP t = expr(target);
        // Inc and Dec take ordinals except Booleans; the amount defaults to 1.
        if (!isOrdinal(t->k) || t->k == TK::Bool) fail(QStringLiteral("Ordinal type required"), at);
        if (args.size() == 2) exprTo(args[1], T(TK::Int64)); else put(OP_PUSHI, {1});
        // The arithmetic is 64-bit.
        put(l == u"inc" ? OP_ADDL : OP_SUBL);
        // Narrow types are stored as Int64, which storeTo narrows to their width.
        if (narrowBits(t)) { storeTo(target, T(TK::Int64), at); result = T(TK::Void); return true; }
        // Integer results wrap to 32 bits and Char results keep 16 bits, so Inc of Char 65535
        // gives 0.
        if (t->k == TK::Int) put(OP_WRAP32);
        else if (t->k == TK::Char) { put(OP_PUSHI, {0xFFFF}); put(OP_ANDI); }
        storeTo(target, t, at);
        result = T(TK::Void);
        return true;
    }
    if (l == u"include" || l == u"exclude") {
        need(2, 2);
        const NodeP target = pinned(args[0]);
        TypeP st = expr(target);
        if (!setKind(st->k) && st->k != TK::Int) fail(QStringLiteral("Set type required"), at);
        // Wide sets add or remove the item with WSETELEM 1 or 0.
        if (isWideSet(st)) {
            ordinalItem(args[1]);
            put(OP_WSETELEM, {l == u"include" ? 0 : 1});
        } else {
            TypeP et = expr(args[1]);
            // Mask sets turn the item into its bit; an Integer set, a host mask, takes the item's
            // value as the mask itself.
            if (et->k == TK::Var && st->k == TK::Set) put(OP_TOI64);
            if (st->k == TK::Set) put(OP_BIT);
            put(l == u"include" ? OP_ORI : OP_ANDNOT);
        }
        storeTo(target, st, at);
        result = T(TK::Void);
        return true;
    }
    if (l == u"ord") {
        need(1, 1);
        TypeP t = expr(args[0]);
        // Variants use ORDV, Booleans become 0 or 1, one-character text becomes its code unit, and
        // mask sets pass unchanged.
        if (t->k == TK::Var) put(OP_ORDV);   // a member typed Boolean comes as a variant
        else if (t->k == TK::Bool) put(OP_NARROW, {8});
        else if (t->k == TK::Str) put(OP_S2C);
        else if (!isOrdinal(t->k) && !(setKind(t->k) && !isWideSet(t))) fail(QStringLiteral("Ordinal type required"), at);
        result = T(TK::Int);
        return true;
    }
    if (l == u"chr") {
        need(1, 1);
        exprTo(args[0], T(TK::Int));
        // Chr keeps the low 16 bits, so Chr(65601) is 'A'.
        put(OP_PUSHI, {0xFFFF});
        put(OP_ANDI);
        result = T(TK::Char);
        return true;
    }
    if (l == u"succ" || l == u"pred") {
        need(1, 1);
        TypeP t = expr(args[0]);
        if (!isOrdinal(t->k)) fail(QStringLiteral("Ordinal type required"), at);
        put(OP_PUSHI, {1});
        put(l == u"succ" ? OP_ADDL : OP_SUBL);
        // Succ and Pred add or subtract 1 in 64 bits; Integers then wrap to 32 bits and Booleans
        // are turned back into Booleans.
        if (t->k == TK::Int) put(OP_WRAP32);
        else if (t->k == TK::Bool) put(OP_TOBOOL);
        result = t;
        return true;
    }
    if (l == u"assigned") {
        need(1, 1);
        // a procedural variable's value, not a call of it
        const TypeP pt = args[0]->k != N::Name || (find(args[0]->s) && find(args[0]->s)->k == Sym::Var) ? staticType(args[0]) : nullptr;
        // A procedural variable is tested by its value, without being called.
        TypeP t = pt && pt->k == TK::Proc ? procValue(args[0], nullptr) : nullptr;
        if (!t) t = expr(args[0]);
        // Variants, procedural values and text use ASSIGNED; other values test not equal to 0.
        if (t->k == TK::Var || t->k == TK::Proc || t->k == TK::Str) { put(OP_ASSIGNED); }
        else { put(OP_PUSHI, {0}); put(OP_CMPI, {C_NE}); }
        result = T(TK::Bool);
        return true;
    }
    if (l == u"str") {
        // Str(X, S) and Str(X:Width:Decimals, S): the text Write would make
        need(2, 2);
        // textArgument pushes the text Write would make, which is stored into the second argument
        // as a String.
        textArgument(args[0]);
        storeTo(pinned(args[1]), T(TK::Str), at);
        result = T(TK::Void);
        return true;
    }
    if (l == u"sizeof") {
        need(1, 1);
        Value v; TypeP t;
        // SizeOf looks only at a type name; any other argument, or an unknown name, gives 4.
        TypeP tt = args[0]->k == N::Name ? namedType(args[0]->s, scope_, false) : nullptr;
        int size = 4;
        if (tt) {
            switch (tt->k) {
            case TK::Int64: case TK::Float: case TK::Curr: case TK::Date: size = 8; break;
            case TK::Bool: size = 1; break;
            case TK::Char: size = 2; break;
            case TK::Var: size = 16; break;
            default: size = 4; break;
            }
            // Narrow types take the size of their bit width, as a magnitude: 8 bits give 1.
            if (const int bits = narrowBits(tt)) size = std::abs(bits) / 8;
        }
        put(OP_PUSHI, {size});
        result = T(TK::Int);
        return true;
    }
    // Names in intrinsicNames without a branch here (none at present) fall back to the other forms
    // in call.
    return false;
}


} // namespace kestro::pascal
