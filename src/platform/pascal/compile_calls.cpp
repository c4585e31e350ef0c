// Calls the compiler resolves itself: overloaded routines by their
// arguments' types, routines as procedural values and calls through them,
// and Write, WriteLn and Str with their widths.

#include "compiler.h"
#include "compile_util.h"

#include <algorithm>
#include <climits>

namespace kestro::pascal {

using namespace compile;

namespace {

// How well an array's elements fit an array parameter's: those of the same
// type well, any in an array of Variant a little, others not at all.
int elementsFit(const TypeP& param, const TypeP& a)
{
    if (!param->elem || !a->elem || sameType(param->elem, a->elem)) return 3;
    return param->elem->k == TK::Var ? 1 : -1;
}

// How well an argument of type `a` fits a parameter: higher is closer, -1
// does not fit at all. An argument whose type is unknown fits anything a little.
int fitOf(const ParamInfo& p, const TypeP& a)
{
    if (!a) return 0;
    const TK pk = p.type->k, ak = a->k;
    if (p.byRef) {
        if (pk == TK::Var) return 3;
        if (arrayKind(pk) && arrayKind(ak)) return elementsFit(p.type, a);
        return pk == ak && (pk != TK::Record || sameRecord(p.type, a)) ? 4 : -1;
    }
    if (pk == ak) return pk == TK::Record && !sameRecord(p.type, a) ? -1 : 4;
    if (pk == TK::Var || ak == TK::Var) return ak == TK::Record ? -1 : 1;
    switch (pk) {
    case TK::Int64: return ak == TK::Int ? 3 : -1;
    case TK::Int: return ak == TK::Int64 ? 1 : -1;
    case TK::Float: case TK::Curr: case TK::Date:
        if (ak == TK::Int || ak == TK::Int64) return 2;
        return floatKind(ak) ? 3 : -1;
    case TK::Str: return ak == TK::Char ? 3 : -1;
    case TK::Obj: return ak == TK::Nil ? 3 : ak == TK::Int || ak == TK::Int64 ? 1 : -1;
    case TK::Exc: return ak == TK::Nil ? 3 : -1;
    case TK::Array: case TK::DynArray: case TK::OpenArray: return arrayKind(ak) ? elementsFit(p.type, a) : ak == TK::Nil ? 2 : -1;
    case TK::Set: case TK::HostSet: return setKind(ak) ? 3 : -1;
    case TK::Proc: return ak == TK::Nil ? 3 : -1;
    default: return -1;
    }
}

bool sameKind(const TypeP& a, const TypeP& b) { return a->k == b->k && (a->k != TK::Record || sameRecord(a, b)); }

// A routine fits a procedural type: the same parameters (kind, var or
// not) and the same result.
bool fits(const Function& f, const TypeP& sig)
{
    if (f.params.size() != sig->fields.size() || f.isFunc != bool(sig->elem)) return false;
    for (size_t i = 0; i < f.params.size(); ++i)
        if (f.params[i].byRef != sig->fields[i].byRef || !sameKind(f.params[i].type, sig->fields[i].type)) return false;
    return !f.isFunc || sameKind(f.result, sig->elem);
}

QString routineName(const Function& f) { return f.name.section(u';', 0, 0); }

} // namespace

// ---------------------------------------------------------------- overloads

// The overload whose parameters the arguments fit best; an equally good
// second one is an error, as is none.
int Compiler::overloadFor(const Sym& s, const std::vector<NodeP>& args, const Pos& at)
{
    if (s.overloads.size() < 2) return s.fn;
    std::vector<TypeP> types;
    for (const NodeP& a : args) types.push_back(typeOf(a));
    // an array constructor fits an array parameter as its elements fit the parameter's elements
    std::vector<std::vector<TypeP>> items(args.size());
    auto constructorFit = [&](const ParamInfo& p, size_t i) {
        if (p.byRef) return -1;
        if (items[i].empty())
            for (const NodeP& e : args[i]->kids) items[i].push_back(e->k == N::Range ? T(TK::Void) : typeOf(e));
        int fit = 3;
        for (const TypeP& t : items[i])
            fit = std::min(fit, p.type->elem ? fitOf(ParamInfo{QString(), p.type->elem, false, false, {}}, t) : 1);
        return fit;
    };
    int best = -1, bestScore = INT_MIN, ties = 0;
    for (int fi : s.overloads) {
        const Function& f = prog_.fns[size_t(fi)];
        if (args.size() > f.params.size()) continue;
        int score = 0;
        bool ok = true;
        for (size_t i = 0; i < f.params.size() && ok; ++i) {
            if (i >= args.size()) { ok = f.params[i].hasDefault; --score; continue; }   // defaults count against
            const bool constructor = args[i]->k == N::SetCons && args[i]->s.isEmpty() && arrayKind(f.params[i].type->k);
            const int fit = constructor ? constructorFit(f.params[i], i) : fitOf(f.params[i], types[i]);
            ok = fit >= 0;
            score += 8 * fit;
        }
        if (!ok) continue;
        if (score > bestScore) { best = fi; bestScore = score; ties = 0; }
        else if (score == bestScore) ++ties;
    }
    const QString name = routineName(prog_.fns[size_t(s.fn)]);
    if (best < 0) fail(QStringLiteral("There is no overloaded version of '%1' that can be called with these arguments").arg(name), at);
    if (ties) fail(QStringLiteral("Ambiguous overloaded call to '%1'").arg(name), at);
    return best;
}

// ---------------------------------------------------------------- procedural values

// Pushes the procedural value n stands for (a routine's name, checked
// against the type wanted; a procedural variable's or field's value; nil)
// and answers its type; null when n is no such value but an expression.
TypeP Compiler::procValue(const NodeP& n0, const TypeP& want)
{
    const NodeP n = withBound(n0);
    if (n->k == N::AddrOf && (!n->kids.empty() || !find(n->s))) return procValue(addressed(n), want);
    if (n->k == N::Nil) {
        put(OP_PUSHE);
        return want ? want : T(TK::Proc);
    }
    if (n->k == N::Name || n->k == N::AddrOf) {
        const Sym* s = find(n->s);
        if (s && s->k == Sym::Routine) return routineValue(*s, want, n->pos, n->k == N::AddrOf);
        if (s && s->k == Sym::Var && s->type->k == TK::Proc) return loadSym(*s, n->pos);
        return nullptr;
    }
    if (n->k == N::Member || n->k == N::Index) {
        const TypeP t = staticType(n);
        if (!t || t->k != TK::Proc) return nullptr;
        if (n->k == N::Index) return expr(n);
        const TypeP record = expr(n->kids[0]);
        return fieldRead(n, record);   // the field's value: a function type's field is not called here
    }
    return nullptr;
}

// The function of routine s that a value of the procedural type `want`
// names: the overload that fits the type; only routines of the program's
// own level can be called back by name. -1: none fits, but a function
// without parameters answers such a value and is to be called instead.
int Compiler::routineFor(const Sym& s, const TypeP& want, const Pos& at, bool address)
{
    const std::vector<int> fns = s.overloads.empty() ? std::vector<int>{s.fn} : s.overloads;
    const bool typed = want && hasSignature(want);
    int chosen = typed ? -1 : fns[0];
    for (int fi : fns)
        if (typed && fits(prog_.fns[size_t(fi)], want)) { chosen = fi; break; }
    const Function& first = prog_.fns[size_t(fns[0])];
    if (chosen < 0) {
        for (int fi : fns) {
            const Function& f = prog_.fns[size_t(fi)];
            if (!address && f.isFunc && f.result->k == TK::Proc && std::all_of(f.params.begin(), f.params.end(), [](const ParamInfo& p) { return p.hasDefault; }))
                return -1;
        }
        fail(QStringLiteral("Incompatible types: '%1' and '%2'").arg(routineName(first), want ? typeName(want) : QStringLiteral("Procedure")), at);
    }
    const Function& f = prog_.fns[size_t(chosen)];
    if (typed && f.level != 1)
        fail(QStringLiteral("A local routine cannot be a procedural value: '%1'").arg(routineName(f)), at);
    return chosen;
}

// What @ is applied to: a field or element, or a name (which `with` may
// bind to a record's field).
NodeP Compiler::addressed(const NodeP& addrOf)
{
    if (!addrOf->kids.empty()) return addrOf->kids[0];
    NodeP name = node(N::Name, addrOf->pos);
    name->s = addrOf->s;
    return name;
}

// The procedural type of the variable, field or element n names (with or
// without @); null when n names none.
TypeP Compiler::procVariableType(const NodeP& n0)
{
    const NodeP n = withBound(n0);
    if (n->k == N::AddrOf && (!n->kids.empty() || !find(n->s))) return procVariableType(addressed(n));
    if (n->k == N::Name || n->k == N::AddrOf) {
        const Sym* s = find(n->s);
        return s && s->k == Sym::Var && s->type->k == TK::Proc ? s->type : nullptr;
    }
    const TypeP t = n->k == N::Member || n->k == N::Index ? staticType(n) : nullptr;
    return t && t->k == TK::Proc ? t : nullptr;
}

// A routine's name as the value of a procedural type, pushed.
TypeP Compiler::routineValue(const Sym& s, const TypeP& want, const Pos& at, bool address)
{
    const int fi = routineFor(s, want, at, address);
    if (fi < 0) return nullptr;
    put(OP_PUSHK, {constant(Value::str(prog_.fns[size_t(fi)].name))});
    return want && hasSignature(want) ? want : T(TK::Proc);
}

// The value of a procedural type a constant or a default gives: nil or a
// routine's name. False when e is neither.
bool Compiler::constRoutine(const NodeP& e, const TypeP& t, Value& v)
{
    if (e->k == N::Nil) {
        v = Value();
        return true;
    }
    if (e->k != N::Name && !(e->k == N::AddrOf && e->kids.empty())) return false;
    const Sym* s = find(e->s);
    if (!s || s->k != Sym::Routine) return false;
    v = Value::str(prog_.fns[size_t(routineFor(*s, t, e->pos, true))].name);
    return true;
}

// Calls the routine a procedural variable, field or element holds.
TypeP Compiler::callProc(const NodeP& value, const TypeP& sig, const std::vector<NodeP>& args, const Pos& at)
{
    std::vector<WriteBack> wb;
    pushArgs(sig->fields, args, at, wb);
    procValue(value, nullptr);
    const bool isFunc = bool(sig->elem);
    const int np = int(sig->fields.size());
    put(OP_CALLP, {np, isFunc ? 1 : 0}, (isFunc ? 1 : 0) - np - 1);
    if (!wb.empty()) {
        int res = -1;
        if (isFunc) { res = temp(sig->elem); put(OP_STL, {res}); }
        writeBack(wb);
        if (isFunc) put(OP_LDL, {res});
    }
    return isFunc ? sig->elem : T(TK::Void);
}

// ---------------------------------------------------------------- Write, WriteLn, Str

// The host's Write or WriteLn, given each argument as the text it writes.
bool Compiler::writeCall(const QString& l, const std::vector<NodeP>& args, const Pos& at)
{
    const NativeFunction* nf = findNative(l);
    if (args.size() > nf->params.size()) fail(QStringLiteral("Too many actual parameters"), at);
    for (const NodeP& a : args) textArgument(a);
    for (size_t i = args.size(); i < nf->params.size(); ++i) {
        if (!nf->params[i].hasDefault) fail(QStringLiteral("Not enough actual parameters"), at);
        put(OP_PUSHK, {constant(nf->params[i].def)});
    }
    const int np = int(nf->params.size());
    put(OP_CALLN, {externIndex(Extern::Func, nf->name), np}, 1 - np);
    put(OP_POP);
    return true;
}

// Leaves the text of a Write argument: Value, Value:Width or Value:Width:Decimals.
void Compiler::textArgument(const NodeP& a)
{
    const NodeP& value = a->k == N::Format ? a->kids[0] : a;
    const TypeP t = expr(value);
    switch (t->k) {
    case TK::Void: fail(QStringLiteral("Expression has no value"), value->pos);
    case TK::Record: case TK::Array: case TK::DynArray: case TK::OpenArray: case TK::Set: case TK::Proc:
        fail(QStringLiteral("Can't read or write variables of this type"), value->pos);
    default: break;
    }
    int flags = t->k == TK::Char ? 4 : t->k == TK::Bool ? 8 : 0;
    if (a->k == N::Format) {
        if (a->kids.size() > 2 && !floatKind(t->k) && t->k != TK::Var) fail(QStringLiteral("Illegal use of ':'"), a->pos);
        exprTo(a->kids[1], T(TK::Int64));
        flags |= 1;
        if (a->kids.size() > 2) {
            exprTo(a->kids[2], T(TK::Int64));
            flags |= 2;
        }
    }
    const int extra = (flags & 1 ? 1 : 0) + (flags & 2 ? 1 : 0);
    put(OP_FMT, {flags}, -extra);
}

} // namespace kestro::pascal
