// Places a statement writes to (variables, record fields, array elements),
// what must be evaluated only once on the way to them, the names `with`
// brings into reach, and for-in loops.

#include "compiler.h"
#include "compile_util.h"

namespace kestro::pascal {

using namespace compile;

namespace {

// The name a chain of members, indices and calls starts from.
NodeP chainRoot(const NodeP& n)
{
    NodeP c = n;
    while (c->k == N::Index || c->k == N::Member || c->k == N::Call) c = c->kids[0];
    return c;
}

// A copy of the chain with another start.
NodeP withRoot(const NodeP& n, const NodeP& root)
{
    if (n->k != N::Index && n->k != N::Member && n->k != N::Call) return root;
    auto c = std::make_shared<Node>(*n);
    c->kids[0] = withRoot(n->kids[0], root);
    return c;
}

NodeP boundName(const NodeP& name)
{
    auto b = std::make_shared<Node>(*name);
    b->bound = true;
    return b;
}

NodeP memberOf(const NodeP& place, const NodeP& name)
{
    NodeP m = node(N::Member, name->pos);
    m->s = name->s;
    m->kids.push_back(place);
    return m;
}

} // namespace

// ---------------------------------------------------------------- hidden variables

// A variable of the routine being compiled that no script name reaches.
NodeP Compiler::hidden(const TypeP& t, const Pos& at)
{
    hidden_.push_back(variable(t, st_->level));
    NodeP n = node(N::Name, at);
    n->s = QStringLiteral("$%1").arg(hidden_.size() - 1);
    n->bound = true;
    return n;
}

// The value of e, computed now and kept in a hidden variable.
NodeP Compiler::held(const NodeP& e)
{
    const TypeP t = expr(e);
    if (t->k == TK::Void) fail(QStringLiteral("Expression has no value"), e->pos);
    NodeP h = hidden(t, e->pos);
    storeTo(h, t, e->pos);
    return h;
}

// The target with every index and object it goes through evaluated once,
// so that reading and writing it back reach the same place.
NodeP Compiler::pinned(const NodeP& target)
{
    if (evaluating_) return target;
    switch (target->k) {
    case N::Index: {
        auto c = std::make_shared<Node>(*target);
        c->kids[0] = pinned(target->kids[0]);
        for (size_t i = 1; i < c->kids.size(); ++i)
            if (!sideEffectFree(c->kids[i])) c->kids[i] = held(c->kids[i]);
        return c;
    }
    case N::Member: {
        auto c = std::make_shared<Node>(*target);
        const NodeP& base = target->kids[0];
        const TypeP bt = staticType(base);
        if (bt && bt->k == TK::Record) c->kids[0] = pinned(base);
        else if (!sideEffectFree(base)) c->kids[0] = held(base);   // the object, taken once
        return c;
    }
    default:
        return target;
    }
}

// A variable's place down through record fields and array indices: the
// root variable and each step with the type it steps into. False when the
// target is no such place (an object's property, a Variant's member).
bool Compiler::placePath(const NodeP& target, Sym*& root, std::vector<PathStep>& steps, TypeP& type)
{
    std::vector<NodeP> chain;
    NodeP cur = target;
    while (cur->k == N::Index || cur->k == N::Member) {
        chain.push_back(cur);
        cur = cur->kids[0];
    }
    if (cur->k != N::Name || chain.empty()) return false;
    root = find(cur->s);
    if (!root || root->k != Sym::Var) return false;
    TypeP t = root->type;
    for (size_t c = chain.size(); c-- > 0;) {
        const NodeP& n = chain[c];
        if (n->k == N::Member) {
            if (t->k != TK::Record) return false;
            const int k = fieldIndex(t, n->s);
            if (k < 0) fail(QStringLiteral("Undeclared identifier: '%1'").arg(n->s), n->pos);
            steps.push_back(PathStep{nullptr, k, t});
            t = t->fields[size_t(k)].type;
            continue;
        }
        if (!arrayKind(t->k) && t->k != TK::Str && t->k != TK::Var) return false;
        for (size_t i = 1; i < n->kids.size(); ++i) {
            steps.push_back(PathStep{n->kids[i], -1, t});
            if (arrayKind(t->k)) t = t->elem;
            else if (t->k == TK::Str) {
                if (c != 0 || i + 1 != n->kids.size()) fail(QStringLiteral("Too many indices"), n->pos);
                t = T(TK::Char);
            } else if (t->k != TK::Var) {
                fail(QStringLiteral("Array type required"), n->pos);
            }
        }
    }
    type = t;
    return true;
}

// The field `member` names of the record on the stack, in its place.
TypeP Compiler::fieldRead(const NodeP& member, const TypeP& record)
{
    const int k = fieldIndex(record, member->s);
    if (k < 0) fail(QStringLiteral("Undeclared identifier: '%1'").arg(member->s), member->pos);
    put(OP_PUSHI, {k});
    put(OP_LDIDX);
    return record->fields[size_t(k)].type;
}

// ---------------------------------------------------------------- types without code

// The type of a name, record field, array element or routine result, known
// without emitting anything; null when only compiling would tell.
TypeP Compiler::staticType(const NodeP& n0)
{
    const NodeP n = withBound(n0);
    switch (n->k) {
    case N::Name: {
        const Sym* s = find(n->s);
        if (!s) return nullptr;
        if (s->k == Sym::Var || s->k == Sym::Const) return s->type;
        if (s->k == Sym::Routine && s->overloads.size() < 2 && prog_.fns[size_t(s->fn)].isFunc) return prog_.fns[size_t(s->fn)].result;
        return nullptr;
    }
    case N::Member: {
        const TypeP b = staticType(n->kids[0]);
        if (!b || b->k != TK::Record) return nullptr;
        const int k = fieldIndex(b, n->s);
        return k >= 0 ? b->fields[size_t(k)].type : nullptr;
    }
    case N::Index: {
        TypeP t = staticType(n->kids[0]);
        for (size_t i = 1; t && i < n->kids.size(); ++i) {
            if (arrayKind(t->k)) t = t->elem;
            else if (t->k == TK::Str) t = T(TK::Char);
            else return nullptr;
        }
        return t;
    }
    case N::Call: {
        const NodeP& callee = n->kids[0];
        if (callee->k != N::Name) return nullptr;
        const Sym* s = find(callee->s);
        if (s && s->k == Sym::Routine && s->overloads.size() < 2) {
            const Function& f = prog_.fns[size_t(s->fn)];
            return f.isFunc ? f.result : nullptr;
        }
        if (s && s->k == Sym::Var && hasSignature(s->type)) return s->type->elem;
        return nullptr;
    }
    default:
        return nullptr;
    }
}

// The type of any expression: it is compiled and the code taken back.
TypeP Compiler::typeOf(const NodeP& e)
{
    Function& f = fn();
    const size_t code = f.code.size(), slotCount = f.slotInit.size(), globals = prog_.globalInit.size(), hiddenCount = hidden_.size();
    const FnState saved = *st_;
    TypeP t;
    try {
        t = expr(e);
    } catch (const CompileError&) {
        t = nullptr;   // the real compile reports it
    }
    fn().code.resize(code);
    fn().slotInit.resize(slotCount);
    prog_.globalInit.resize(globals);
    hidden_.resize(hiddenCount);
    *st_ = saved;
    return t;
}

// ---------------------------------------------------------------- with

// True when the name means something outside every `with`.
bool Compiler::boundOutside(const QString& name)
{
    if (find(name)) return true;
    const QString l = lower(name);
    static const QStringList words = {"true", "false", "null", "unassigned", "maxint"};
    if (words.contains(l) || intrinsicNames().contains(l) || findNative(l) || builtinType(l) || isExceptionClass(l) || findClass(l))
        return true;
    for (const Registry* r : regs_)
        if (r->consts.contains(l) || r->objects.contains(l) || r->types.contains(l)) return true;
    return false;
}

// Inside `with`, the objects' and records' members come before outer names.
// A record's fields and a class's registered members are known now; an
// object whose class is not known (or whose published properties are not
// registered) is asked when the code runs, where the name also means
// something outside. The result is the node to compile instead: n itself,
// the chain through a with-object, or a WithChoice of those.
NodeP Compiler::withBound(const NodeP& n)
{
    if (st_->withs.empty() || (n->k != N::Name && n->k != N::Index && n->k != N::Member && n->k != N::Call)) return n;
    const NodeP root = chainRoot(n);
    if (root->k != N::Name || root->bound || root->s.startsWith(u'$')) return n;
    std::vector<size_t> unknown;   // innermost first
    int known = -1;
    for (size_t i = st_->withs.size(); i-- > 0;) {
        const WithItem& w = st_->withs[i];
        if (w.type->k == TK::Record) {
            if (fieldIndex(w.type, root->s) >= 0) { known = int(i); break; }
            continue;
        }
        if (w.type->k == TK::Obj && findMember(w.type->name, root->s)) { known = int(i); break; }
        unknown.push_back(i);
    }
    auto through = [&](size_t i) { return withRoot(n, memberOf(st_->withs[i].place, root)); };
    NodeP last;
    if (known >= 0) last = through(size_t(known));
    else if (boundOutside(root->s)) {
        if (unknown.empty()) return n;
        last = withRoot(n, boundName(root));
    } else if (!unknown.empty()) {
        last = through(unknown.back());
        unknown.pop_back();
    } else {
        return n;
    }
    if (unknown.empty()) return last;
    NodeP choice = node(N::WithChoice, n->pos);
    choice->s = root->s;
    for (size_t i : unknown) {
        choice->kids.push_back(st_->withs[i].place);
        choice->kids.push_back(through(i));
    }
    choice->kids.push_back(last);
    return choice;
}

// Each object in turn is asked whether it has the member; the first that
// has it is used, else the last alternative.
void Compiler::withChoice(const NodeP& choice, const std::function<void(const NodeP&)>& alternative)
{
    std::vector<int> ends;
    const int depth = st_->depth;
    for (size_t i = 0; i + 1 < choice->kids.size(); i += 2) {
        expr(choice->kids[i]);
        put(OP_HASM, {constant(Value::str(choice->s))});
        const int next = jump(OP_JF);
        alternative(choice->kids[i + 1]);
        ends.push_back(jump(OP_JMP));
        st_->depth = depth;
        patch(next);
    }
    alternative(choice->kids.back());
    for (int e : ends) patch(e);
}

TypeP Compiler::withChoiceValue(const NodeP& choice)
{
    withChoice(choice, [this](const NodeP& a) { coerce(expr(a), T(TK::Var), a->pos); });
    return T(TK::Var);
}

void Compiler::withStmt(const NodeP& n)
{
    const size_t count = n->kids.size() - 1;
    for (size_t i = 0; i < count; ++i) {
        const NodeP e = withBound(n->kids[i]);
        // a record variable (or a field or element of one) is used in place
        auto isPlace = [&] {
            Sym* root = nullptr;
            std::vector<PathStep> steps;
            TypeP pt;
            if (e->k != N::Name) return placePath(e, root, steps, pt);
            root = find(e->s);
            return root && root->k == Sym::Var;
        };
        const TypeP st = e->k != N::WithChoice ? staticType(e) : nullptr;
        if (st && st->k == TK::Record && isPlace()) {
            const NodeP place = pinned(e);
            st_->withs.push_back({withRoot(place, boundName(chainRoot(place))), st});
            continue;
        }
        const TypeP t = expr(e);
        if (!isObjectLike(t) && t->k != TK::Record) fail(QStringLiteral("Object expected in 'with'"), e->pos);
        NodeP h = hidden(t, e->pos);
        storeTo(h, t, e->pos);
        st_->withs.push_back({h, t});
    }
    statement(n->kids.back());
    st_->withs.resize(st_->withs.size() - count);
}

// ---------------------------------------------------------------- for-in

// for X in A do: the elements of an array, the characters of a string, the
// members of a set in ascending order, the lines of a string list. The
// collection is evaluated once; a string list's Count is read each turn,
// as is the end of a Variant's collection.
void Compiler::forIn(const NodeP& n)
{
    const Sym* v = find(n->s);
    if (!v || v->k != Sym::Var) fail(QStringLiteral("Undeclared identifier: '%1'").arg(n->s), n->pos);
    NodeP var = node(N::Name, n->pos);
    var->s = n->s;
    var->bound = true;
    const Pos at = n->kids[0]->pos;
    const NodeP coll = held(n->kids[0]);
    const TypeP ct = find(coll->s)->type;
    const NodeP i = hidden(T(TK::Int64), at);
    const NodeP last = hidden(T(TK::Int64), at);
    auto intNode = [&](std::int64_t k) {
        NodeP lit = node(N::IntLit, at);
        lit->i = k;
        return lit;
    };
    auto setTo = [&](const NodeP& target, const NodeP& value) {
        exprTo(value, T(TK::Int64));
        storeTo(target, T(TK::Int64), at);
    };
    // how the bounds are set and an element is fetched (left on the stack, of its type)
    std::function<TypeP()> element;
    bool isSet = false, isObject = false, isVariant = false;
    if (setKind(ct->k)) {
        if (ct->k == TK::HostSet) fail(QStringLiteral("Cannot iterate over this set"), at);
        std::int64_t lo = 0, hi = 63;
        const TypeP elem = ct->elem ? ct->elem : T(TK::Int);
        if (ct->elem && ordinalRange(ct->elem, lo, hi)) { lo = std::max<std::int64_t>(lo, 0); hi = std::min<std::int64_t>(hi, isWideSet(ct) ? 255 : 63); }
        setTo(i, intNode(lo));
        setTo(last, intNode(hi));
        isSet = true;
        element = [&, elem] { expr(i); return elem; };
    } else if (ct->k == TK::Var) {
        // known when it runs: an array's elements, a text's characters or
        // an object's lines (a with-object's member or an outer list)
        isVariant = true;
        expr(coll);
        put(OP_EACHV, {0, constant(Value::str(QStringLiteral("Count"))), -1}, 0);
        storeTo(i, T(TK::Int64), at);
        element = [&] {
            expr(coll);
            expr(i);
            put(OP_EACHV, {2, constant(Value::str(QString())), -1}, -1);
            return T(TK::Var);
        };
    } else if (arrayKind(ct->k) || ct->k == TK::Str) {
        auto bound = [&](int op) {
            expr(coll);
            put(op);
            coerce(T(TK::Int), T(TK::Int64), at);
        };
        bound(OP_LOW);
        storeTo(i, T(TK::Int64), at);
        bound(ct->k == TK::Str ? OP_LEN : OP_HIGH);
        storeTo(last, T(TK::Int64), at);
        element = [&] {
            expr(coll);
            expr(i);
            if (ct->k == TK::Str) { put(OP_LDSIDX); return T(TK::Char); }
            put(OP_LDIDX);
            return ct->elem;
        };
    } else if (ct->k == TK::Obj) {
        // the lines of a string list, through its Count and default property
        isObject = true;
        setTo(i, intNode(0));
        element = [&] {
            expr(coll);
            expr(i);
            put(OP_IGETM, {constant(Value::str(QString())), constant(Value::str(ct->name)), 1}, -1);
            return T(TK::Var);
        };
    } else {
        fail(QStringLiteral("Cannot iterate over a value of type '%1'").arg(typeName(ct)), at);
    }
    const int top = label();
    if (isObject) {
        expr(coll);
        put(OP_GETM, {constant(Value::str(QStringLiteral("Count"))), constant(Value::str(ct->name))});
        put(OP_TOI64);
        expr(i);
        put(OP_CMPI, {C_LE});
    } else if (isVariant) {
        expr(i);
        expr(coll);
        put(OP_EACHV, {1, constant(Value::str(QStringLiteral("Count"))), -1}, 0);
        put(OP_CMPI, {C_GT});
    } else {
        expr(i);
        expr(last);
        put(OP_CMPI, {C_GT});
    }
    const int done = jump(OP_JT);
    int skip = -1;
    if (isSet) {
        expr(i);
        expr(coll);
        put(isWideSet(ct) ? OP_WSETIN : OP_INSET);
        skip = jump(OP_JF);
    }
    storeTo(var, element(), n->pos);
    st_->loops.push_back(Loop{{}, {}, st_->tries.size()});
    statement(n->kids[1]);
    const int next = label();
    if (skip >= 0) patch(skip, next);
    expr(i);
    put(OP_ADDLK, {1});
    storeTo(i, T(TK::Int64), at);
    put(OP_JMP, {top});
    patch(done);
    for (int b : st_->loops.back().breaks) patch(b);
    for (int c : st_->loops.back().continues) patch(c, next);
    st_->loops.pop_back();
}

} // namespace kestro::pascal
