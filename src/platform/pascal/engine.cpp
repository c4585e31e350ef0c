/*
 * Keeps the host's registrations (functions, constants, types, enums, sets, objects and classes)
 * and turns source text into a running program. compile() sends the text through Lexer, Parser and
 * Compiler into a Program, link() resolves each extern of that program against the registry chain,
 * and install() hands it to a Vm that is created once and then reused. Name lookups walk this
 * engine first and then its parents, up to 16 engines, so a nearer registration hides a farther
 * one. Registration should come before compile(): link() and the Compiler both read the chain.
 * call, callWithVars, evaluate and execute work only on the installed program.
 */
#include "engine_impl.h"
#include "Held.h"

#include "platform/handles/ClassRegistry.h"
#include "platform/handles/HandleTable.h"

namespace kestro::pascal {

// ---------------------------------------------------------------- Impl

RegistryChain Engine::Impl::registries() const
{
    // The nearest engine comes first, so callers that stop at their first hit take this engine's
    // entry over a parent's. The guard caps the walk at 16 engines.
    std::vector<const Registry*> out;
    int guard = 0;
    for (const Engine* e = self; e && guard < 16; e = e->d->parent, ++guard) out.push_back(&e->d->reg);
    return RegistryChain(std::move(out));
}

void Engine::Impl::ready() const
{
    int guard = 0;
    // Readies each registry of the chain, self first, so that what is still pending is in place
    // before a lookup.
    for (const Engine* e = self; e && guard < 16; e = e->d->parent, ++guard) e->d->reg.ready();
}

// The lookups below walk the chain themselves: registration asks them
// thousands of times, and a list of the registries each time would cost more
// than the lookup.

bool Engine::Impl::knows(const QString& l) const
{
    int guard = 0;
    for (const Engine* e = self; e && guard < 16; e = e->d->parent, ++guard) {
        const Registry& r = e->d->reg;
        r.ready();
        // Functions are not checked, so a constant, class, type or object may still share its name
        // with a registered function. A hit in any engine of the chain counts.
        if (r.consts.contains(l) || r.classes.contains(l) || r.types.contains(l) || r.objects.contains(l)) return true;
    }
    return false;
}

TypeP Engine::Impl::typeFor(const QString& name, std::uint64_t asOf) const
{
    ready();   // what is pending may name the type anew
    // Only lookups at the latest registration are cached, since an earlier asOf can see a
    // different type under the same name.
    const bool latest = asOf == kLatestRegistration;
    if (latest) {
        // The whole cache is dropped as soon as the type generation has moved since it was filled.
        // For example, two calls for "TFoo" with no type change in between return the same TypeP,
        // and setType() in between forces a fresh resolve.
        if (typeCacheAt != typeGeneration()) {
            typeCache.clear();
            typeCacheAt = typeGeneration();
        } else if (auto it = typeCache.constFind(name); it != typeCache.cend()) {
            return *it;
        }
    }
    const TypeP t = resolveType(name, asOf);
    if (latest) typeCache.insert(name, t);
    return t;
}

TypeP Engine::Impl::resolveType(const QString& name, std::uint64_t asOf) const
{
    const QString l = lowerName(name);
    // Built-in types are tried before any registry, so a registered type cannot take the name of a
    // built-in one.
    if (TypeP b = builtinType(l)) return b;
    int guard = 0;
    for (const Engine* e = self; e && guard < 16; e = e->d->parent, ++guard) {
        const Registry& r = e->d->reg;
        r.ready();
        // A type counts only if it was registered no later than asOf, which lets a signature read
        // names as they stood when it was registered.
        if (auto it = r.types.constFind(l); it != r.types.cend() && r.typeOrder.value(l) <= asOf) return *it;
        // A registered class reads as an object type that carries the class's name as registered,
        // not the lower-cased key.
        if (auto it = r.classes.constFind(l); it != r.classes.cend() && it->order <= asOf)
            return std::make_shared<const Type>(Type{TK::Obj, it->name, {}, 0, -1, {}});
    }
    // An unknown name of two or more characters that starts with 't' still becomes an object type
    // of that name. "TWidget" gives Obj "TWidget", while "Foo" or a bare "t" gives Var.
    if (l.startsWith(u't') && l.size() > 1) return std::make_shared<const Type>(Type{TK::Obj, name, {}, 0, -1, {}});
    return basicType(TK::Var);
}

bool Engine::Impl::constFor(const QString& l, Value& out, std::uint64_t asOf) const
{
    int guard = 0;
    for (const Engine* e = self; e && guard < 16; e = e->d->parent, ++guard) {
        const Registry& r = e->d->reg;
        r.ready();
        // The nearest engine whose constant is old enough wins. A later constant of the same name
        // in that engine is passed over, and the search goes on to the parents.
        if (auto it = r.consts.constFind(l); it != r.consts.cend() && it->order <= asOf) { out = it->value; return true; }
    }
    return false;
}

bool Engine::Impl::readSignature(const QString& signature, std::uint64_t asOf, QString& name, std::vector<ParamInfo>& params,
                                 bool& isFunc, TypeP& result) const
{
    // Both callbacks are bound to asOf, so every constant and type named in the signature resolves
    // at that same registration point.
    auto rc = [this, asOf](const QString& l, Value& v) { return constFor(l, v, asOf); };
    auto rt = [this, asOf](const QString& n) { return typeFor(n, asOf); };
    return parseSignature(signature, rc, rt, name, params, isFunc, result);
}

bool Engine::Impl::link(Program& p, QString& error)
{
    // One slot per extern, in the program's extern order, so the VM can reach a native or a value
    // by its extern index.
    env.natives.assign(p.externs.size(), nullptr);
    env.externValues.assign(p.externs.size(), Value());
    const auto regs = registries();
    for (size_t i = 0; i < p.externs.size(); ++i) {
        const Extern& x = p.externs[i];
        const QString l = lowerName(x.name);
        bool found = false;
        // Registries are searched nearest first, and the first one holding the name wins.
        // Constants are taken here without the order check that constFor applies.
        for (const Registry* r : regs) {
            if (x.k == Extern::Func) {
                if (const NativeFunction* f = r->function(l)) { env.natives[i] = f; found = true; }
            } else if (x.k == Extern::Const) {
                if (auto it = r->consts.constFind(l); it != r->consts.cend()) { env.externValues[i] = it->value; found = true; }
            } else if (x.k == Extern::Object) {
                // A registered object reaches the script as its handle, stored as an integer.
                if (auto it = r->objects.constFind(l); it != r->objects.cend()) { env.externValues[i] = Value::integer(it->handle); found = true; }
            } else {
                // A class extern is only checked to exist; it fills no slot.
                found = r->classes.contains(l);
            }
            if (found) break;
        }
        if (!found) {
            // The kind word is picked by x.k, so this array follows the order of Extern::K. The
            // first unresolved extern ends linking with an error naming it.
            static const char* kinds[] = {"function", "constant", "object", "class"};
            error = QStringLiteral("Unknown %1 '%2'").arg(QLatin1String(kinds[x.k]), x.name);
            return false;
        }
    }
    // This runs only after every extern has resolved, and only for functions that have no fast
    // form.
    for (Function& f : p.fns) if (f.fast.empty()) stripMarks(f);
    return true;
}

void Engine::Impl::install(std::shared_ptr<Program> p)
{
    prog = std::move(p);
    // Clearing this makes findRoutine rebuild its index for the new program.
    routineIndexOf = nullptr;
    env.prog = prog.get();
    env.regs = registries();
    env.hooks = hooks;
    env.lineHook = lineHook;
    env.refHook = refHook;
    env.lastStatement = -1;
    // The VM is built once and kept across installs; only its globals are reset for the new
    // program.
    if (!vm) vm = std::make_unique<Vm>(env);
    vm->resetGlobals();
}

void Engine::Impl::setError(const QString& msg, const Pos& pos, const QStringList& units)
{
    errMsg = msg;
    errPos = QStringLiteral("%1:%2").arg(pos.line).arg(pos.col);
    // A unit index outside the program's list falls back to the engine's own unit name.
    errUnit = pos.unit >= 0 && pos.unit < units.size() ? units[pos.unit] : unitName;
}

int Engine::Impl::findRoutine(const QString& name) const
{
    if (!prog) return -1;
    // callers (event relays, a sort's comparison) ask for the same names again and again
    if (routineIndexOf != prog.get()) {
        routineIndex.clear();
        // Function 0 is skipped, and only level-1 routines are indexed. The walk runs from the
        // last index down, so when two names match after lower-casing the lower index is inserted
        // last and wins: with "Foo" at 3 and "foo" at 5, the result is 3.
        for (size_t i = prog->fns.size(); i-- > 1;)
            if (prog->fns[i].level == 1) routineIndex.insert(prog->fns[i].name.toLower(), int(i));
        routineIndexOf = prog.get();
    }
    return routineIndex.value(name.toLower(), -1);
}

namespace {
// Conversions at the boundary raise the host's error type.
template<typename F>
auto converting(F f) -> decltype(f())
{
    // Errors from value conversion and exceptions raised by the script both leave the engine as
    // ScriptError, keeping the script exception's class and message.
    try {
        return f();
    } catch (const ConversionError& e) {
        throw ScriptError(QStringLiteral("EConvertError"), e.message());
    } catch (const Thrown& t) {
        throw ScriptError(t.exc.e()->cls, t.exc.e()->msg);
    }
}
} // namespace

Variant Engine::Impl::callRoutine(int fi, VariantArray& args, bool readBack)
{
    // a run asked for while the pause hook runs runs nothing
    if (ScriptPause::paused()) return Variant::null();
    return converting([&] { return callConverted(fi, args, readBack); });
}

Variant Engine::Impl::callConverted(int fi, VariantArray& args, bool readBack)
{
    const Function& f = prog->fns[size_t(fi)];
    // var parameters refer to holders that outlive the call
    std::vector<Value> holders(size_t(f.nparams));
    std::vector<Value> vals;
    vals.reserve(size_t(f.nparams));
    for (int i = 0; i < f.nparams; ++i) {
        const ParamInfo& p = f.params[size_t(i)];
        Value v;
        // Each parameter takes the caller's argument if one was given, else its default, else the
        // zero value of its type. Arguments beyond nparams are ignored.
        if (i < args.size()) v = toValue(args[i], p.type);
        else if (p.hasDefault) v = p.def;
        else v = zeroValue(p.type);
        if (p.byRef) {
            holders[size_t(i)] = std::move(v);
            vals.push_back(Value::ref(&holders[size_t(i)]));
        } else {
            vals.push_back(std::move(v));
        }
    }
    std::vector<Value> finals;
    // These are copied out before run, so the reference f into prog->fns is not read again after
    // the script has run.
    const TypeP result = f.result;
    const bool isFunc = f.isFunc;
    std::vector<TypeP> types;
    for (const ParamInfo& p : f.params) types.push_back(p.type);
    Value r = vm->run(fi, vals, readBack ? &finals : nullptr);
    if (readBack) {
        // Only as many values are written back as both the VM returned and the caller passed, each
        // converted by its parameter's declared type.
        for (size_t i = 0; i < finals.size() && i < size_t(args.size()); ++i) args[qsizetype(i)] = toVariant(finals[i], types[i]);
    }
    return isFunc ? toVariant(r, result) : Variant();
}

// ---------------------------------------------------------------- Engine

namespace {
// The latest first: a query goes before the connection it reads from.
void freeHeld(Vm::Env& env)
{
    if (env.held.empty()) return;
    HandleTable& table = HandleTable::instance();
    // Taking the list first leaves env.held empty even if deleting an object triggers further
    // work.
    const std::vector<std::uint32_t> held = std::exchange(env.held, {});
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        if (QObject* o = table.object(*it)) {
            // An object that has a Qt parent is left for that parent to delete. A handle that no
            // longer names an object is released instead.
            if (!o->parent()) delete o;
        } else {
            table.release(*it);
        }
    }
}
} // namespace

Engine::Engine() : d(std::make_unique<Impl>())
{
    // Back pointers: the Impl reaches its engine, the registry reaches its Impl, and the VM
    // environment reaches the engine that runningEngine() reports.
    d->self = this;
    d->reg.owner = d.get();
    d->env.engine = this;
}

Engine* Engine::runningEngine()
{
    const Vm::Env* env = Vm::running();
    return env ? env->engine : nullptr;
}
Engine::~Engine()
{
    // Held objects are freed before the change notices, which let engines below drop what they
    // resolved into this one.
    freeHeld(d->env);
    registrationsChanged();   // engines below this one resolved into its classes
    typesChanged();
}

std::uint32_t holdUntilCleared(std::uint32_t handle)
{
    Vm::Env* env = Vm::running();
    // Outside a run, or for handle 0, the handle is returned without being held.
    if (!env || !handle) return handle;
    // a script that makes and frees many leaves dead entries: dropped now and then
    if (env->held.size() >= env->pruneHeldAt) {
        const HandleTable& table = HandleTable::instance();
        std::erase_if(env->held, [&](std::uint32_t h) { return !table.isAlive(h); });
        env->pruneHeldAt = std::max<std::size_t>(64, 2 * env->held.size());
    }
    env->held.push_back(handle);
    return handle;
}

void Engine::setParent(Engine* globalUnit)
{
    // Walks up from the new parent, and passing setParent(this) is caught here too. A parent that
    // would close a cycle is silently refused.
    for (Engine* e = globalUnit; e; e = e->d->parent)
        if (e == this) return; // a cycle would make every lookup endless
    // what is registered here reads as it would have under the old parent
    if (globalUnit != d->parent) d->reg.readAll();
    d->parent = globalUnit;
    // The environment keeps its own copy of the chain, taken at install, so it has to be refreshed
    // here.
    d->env.regs = d->registries();
    registrationsChanged();
    typesChanged();
}

Engine* Engine::parent() const { return d->parent; }

namespace {
// Replacing the program under a running script would pull the code from under it.
bool running(const Engine::Impl& d) { return d.vm && d.vm->busy(); }
const QString kRunning = QStringLiteral("The script is running; it cannot be replaced now");
} // namespace

void Engine::clear()
{
    // Clearing throws while a script runs. Otherwise every registration, the program and the VM
    // are dropped.
    if (running(*d)) throw ScriptError(QStringLiteral("Exception"), kRunning);
    freeHeld(d->env);
    d->reg.clear();
    registrationsChanged();
    typesChanged();
    d->prog.reset();
    d->routineIndexOf = nullptr;
    d->env.prog = nullptr;
    d->vm.reset();
    d->fromCache = false;
    d->loadError.clear();
    // The source returns to the empty program, so compile() afterwards gives a program with
    // nothing in it.
    d->source = QStringLiteral("begin end.");
    d->errMsg.clear();
    d->errPos.clear();
    d->errUnit.clear();
}

void Engine::addIncludePath(const QString& dir)
{
    // A directory is added only once, and the order in which directories were added is kept.
    if (!d->includePath.contains(dir)) d->includePath << dir;
}

void Engine::setSource(const QString& text, const QString& unitName)
{
    d->source = text;
    d->unitName = unitName;
}

namespace {
bool isEmptyProgram(const Program& p)
{
    // This matches a program with only its main function, no globals, and code that is a single
    // OP_RET.
    if (p.fns.size() != 1 || !p.globals.empty()) return false;
    const auto& code = p.fns[0].code;
    return code.size() == 1 && code[0] == OP_RET;
}
} // namespace

bool Engine::compile()
{
    if (running(*d)) {
        d->errMsg = kRunning;
        d->errPos.clear();
        return false;
    }
    d->errMsg.clear();
    d->errPos.clear();
    // Each compile starts without an old error, so the three error fields report only this
    // attempt.
    d->errUnit.clear();
    auto prog = std::make_shared<Program>();
    ProgramAst ast;
    try {
        Lexer lex(&prog->units, d->includePath);
        lex.pushSource(d->source, d->unitName);
        Parser parser(lex);
        parser.program(ast);
        Compiler c(*prog, d->registries(), bool(d->refHook));
        // If any step throws, prog is discarded and the installed program stays as it was. Only a
        // compile that succeeds, including its link, replaces it.
        c.compileProgram(ast);
    } catch (const CompileError& e) {
        // the user mends from the top: the first error by position, whichever phase finds it
        const CompileError first = Compiler::firstError(ast, d->registries(), bool(d->refHook), e);
        d->setError(first.message, first.pos, prog->units);
        return false;
    } catch (const std::bad_alloc&) {
        d->setError(QStringLiteral("Out of memory"), {}, prog->units);
        return false;
    }
    // a program loaded from its compiled form stays when only the empty text is compiled around it;
    // after a failed load the empty text must not pass for the program
    if (isEmptyProgram(*prog)) {
        // Returns true without linking and without touching the loaded program.
        if (d->fromCache && d->prog) return true;
        if (!d->loadError.isEmpty()) {
            d->errMsg = d->loadError;
            d->errPos.clear();
            return false;
        }
    }
    d->loadError.clear();
    QString err;
    if (!d->link(*prog, err)) {
        d->setError(err, {}, prog->units);
        return false;
    }
    d->fromCache = false;
    d->install(prog);
    return true;
}

QString Engine::errorMessage() const { return d->errMsg; }
QString Engine::errorPosition() const { return d->errPos; }
QString Engine::errorUnit() const { return d->errUnit; }
bool Engine::isCompiled() const { return bool(d->prog); }

void Engine::execute()
{
    if (!d->prog) throw ScriptError(QStringLiteral("Exception"), QStringLiteral("The script is not compiled"));
    std::vector<Value> none;
    // Runs function 0 with no arguments. Exceptions from the run are not converted here, unlike in
    // call().
    d->vm->run(0, none);
}

bool Engine::hasRoutine(const QString& name) const { return d->findRoutine(name) >= 0; }

Variant Engine::call(const QString& name, const VariantArray& args)
{
    const int fi = d->findRoutine(name);
    if (fi < 0) return Variant::null();
    // The copy leaves the caller's array untouched; callWithVars passes the real array so that var
    // parameters are written back.
    VariantArray copy = args;
    return d->callRoutine(fi, copy, false);
}

Variant Engine::callWithVars(const QString& name, VariantArray& args)
{
    const int fi = d->findRoutine(name);
    if (fi < 0) return Variant::null();
    return d->callRoutine(fi, args, true);
}

Variant Engine::callRegistered(const QString& name, VariantArray& args)
{
    const QString key = lowerName(name);
    for (const Registry* r : d->registries()) {
        const NativeFunction* f = r->function(key);
        // A matching entry without a callable fn is skipped, and the search goes on to the
        // parents.
        if (f && f->fn) return f->fn(args);
    }
    return Variant::null();
}

Variant Engine::evaluate(const QString& expression)
{
    return evaluate(expression, {});
}

Variant Engine::evaluate(const QString& expression, const std::function<bool(const QString&)>& mayCall)
{
    // Evaluating works without a compiled program: the empty program is compiled once, and the
    // host's source text is put back afterwards.
    if (!d->prog) {
        const QString saved = d->source;
        d->source = QStringLiteral("begin end.");
        const bool ok = compile();
        d->source = saved;
        if (!ok) throw ScriptError(QStringLiteral("Exception"), d->errMsg);
    }
    Program& prog = *d->prog;
    // What compiling the expression adds to the program goes again after it
    // ran: a report evaluates an expression per row, and the program grew
    // by one for each, every link walking all that came before.
    struct Drop {
        Program& p;
        // The sizes are taken when drop is built, before anything is compiled. The destructor
        // trims back to them after the run, and also when compiling, linking or running throws: if
        // fns held 10 before, anything the expression added from index 10 on is removed.
        size_t fns = p.fns.size(), consts = p.consts.size(), externs = p.externs.size(), positions = p.positions.size();
        qsizetype units = p.units.size();
        ~Drop()
        {
            if (p.fns.size() > fns) p.fns.resize(fns);
            if (p.consts.size() > consts) p.consts.resize(consts);
            if (p.externs.size() > externs) p.externs.resize(externs);
            if (p.positions.size() > positions) p.positions.resize(positions);
            if (p.units.size() > units) p.units.resize(units);
        }
    } drop{prog};
    int fi = -1;
    try {
        Lexer lex(&prog.units, d->includePath);
        lex.pushSource(expression, QStringLiteral("expression"));
        Parser parser(lex);
        NodeP e = parser.expressionOnly();
        Compiler c(prog, d->registries(), bool(d->refHook));
        // Without a mayCall filter, the expression compiles with the full language.
        if (mayCall) c.setExpressionOnly(mayCall);
        fi = c.compileExpression(e);
    } catch (const CompileError& e) {
        // The position is given as "line:col" of the expression text.
        throw ScriptError(QStringLiteral("Exception"), e.message, QStringLiteral("%1:%2").arg(e.pos.line).arg(e.pos.col));
    }
    QString err;
    // Linking again refills the extern slots for the whole program, the expression's new externs
    // included.
    if (!d->link(prog, err)) throw ScriptError(QStringLiteral("Exception"), err);
    std::vector<Value> none;
    Value r = d->vm->run(fi, none);
    return converting([&] { return toVariant(r, basicType(TK::Var)); });
}

void Engine::setLineHook(std::function<void(const QString&, int, int)> hook)
{
    d->lineHook = std::move(hook);
    // Setting the environment's copy too lets an installed program use the new hook without a
    // reinstall.
    d->env.lineHook = d->lineHook;
}

void Engine::setStatementTracking(bool on)
{
    // Only the flag is set here; takeLastStatement() reads the result.
    d->env.trackStatements = on;
}

bool Engine::takeLastStatement(QString& unit, int& line, int& column)
{
    // The exchange resets the mark, so each statement is reported at most once. An index outside
    // the program's positions gives false.
    const int at = std::exchange(d->env.lastStatement, -1);
    if (at < 0 || !d->prog || size_t(at) >= d->prog->positions.size()) return false;
    const PosInfo& p = d->prog->positions[size_t(at)];
    // A unit index outside the list leaves the unit empty, and the line and column are still
    // returned.
    unit = size_t(p.unit) < size_t(d->prog->units.size()) ? d->prog->units[p.unit] : QString();
    line = p.line;
    column = p.col;
    return true;
}

void Engine::setReferenceHook(std::function<Variant(const QString&, const QString&)> hook)
{
    d->refHook = std::move(hook);
    // The reference hook is kept in the environment as well. compile() passes whether it is set to
    // the Compiler, so changing it matters at the next compile.
    d->env.refHook = d->refHook;
}

void Engine::setObjectHooks(ObjectHooks* hooks)
{
    d->hooks = hooks;
    d->env.hooks = hooks;
}

QByteArray Engine::saveCompiled() const
{
    // With no program installed, this returns an empty array.
    if (!d->prog) return {};
    return saveProgram(*d->prog);
}

bool Engine::loadCompiled(const QByteArray& data)
{
    if (running(*d)) {
        d->errMsg = kRunning;
        return false;
    }
    QString err;
    std::shared_ptr<Program> p = loadProgram(data, err);
    // A program that loads but cannot link is discarded, and the error is kept in loadError. A
    // later compile of the empty text then fails with it and does not pass for a program.
    if (p && !d->link(*p, err)) p.reset();
    if (!p) {
        d->errMsg = err;
        d->errPos.clear();
        d->loadError = err;
        return false;
    }
    d->install(p);
    // Marks the program as loaded, so compile() keeps it when only the empty text is compiled
    // around it.
    d->fromCache = true;
    d->loadError.clear();
    d->errMsg.clear();
    return true;
}

// ---------------------------------------------------------------- registration

void Engine::installLater(std::function<void(Engine&)> install)
{
    // The installer is stored, not run; the registry's readiness step is what handles the pending
    // list.
    d->reg.pending.push_back(std::move(install));
}

bool Engine::addFunction(const QString& signature, NativeFn fn)
{
    d->ready();
    NativeFunction nf;
    // The signature is read against the latest registrations. An unreadable signature returns
    // false and registers nothing.
    if (!d->readSignature(signature, kLatestRegistration, nf.name, nf.params, nf.isFunc, nf.result)) return false;
    nf.fn = std::move(fn);
    nf.order = nextRegistrationOrder();
    // A second function with the same lower-case name replaces the first.
    d->reg.functions.insert(lowerName(nf.name), std::move(nf));
    return true;
}

void Engine::addFunctions(const std::vector<FunctionRow>& rows)
{
    const FunctionRow* r = rows.data();
    addFunctions(rows.size(), [r](std::size_t i) { return r[i].signature; }, [r](std::size_t i) { return r[i].fn; });
}

void Engine::addFunctions(std::size_t count, std::function<const char*(std::size_t)> signature,
                          std::function<NativeFn(std::size_t)> function)
{
    d->ready();
    // The whole table takes one registration order. Its rows are read later through the two
    // callbacks, not now.
    d->reg.tables.push_back(FunctionTable{nextRegistrationOrder(), count, std::move(signature), std::move(function)});
}

bool Engine::hasFunction(const QString& name) const { return d->reg.function(lowerName(name)) != nullptr; }

void Engine::answerUnconverted(const QString& function)
{
    const QString l = lowerName(function);
    d->ready();
    // Looking the function up reads its row from a table if needed, so the entry exists before it
    // is marked.
    d->reg.function(l); // a row of a table is read now, so it carries the mark
    const auto it = d->reg.functions.find(l);
    if (it != d->reg.functions.end()) it->answerAsGiven = true;
}

bool Engine::addConstant(const QString& name, const QString& type, const Variant& value)
{
    d->ready();
    const QString l = lowerName(name);
    // A name already known in the chain is refused. The value is converted to the declared type
    // now, once, at registration.
    if (d->knows(l)) return false;
    TypeP t = d->typeFor(type);
    d->reg.consts.insert(l, ConstEntry{t, toValue(value, t), nextRegistrationOrder()});
    return true;
}

namespace {
QStringList splitItems(const QString& items)
{
    QStringList out;
    // Items are split on commas and trimmed, and empty ones are dropped: "a, ,b" gives ["a","b"].
    for (const QString& s : items.split(u',', Qt::SkipEmptyParts)) {
        const QString t = s.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}
} // namespace

void Engine::Impl::setType(const QString& typeName, TypeP type)
{
    ready();
    const QString l = lowerName(typeName);
    // what was registered before reads the type it replaces
    if (reg.types.contains(l)) reg.readAll();
    reg.types.insert(l, std::move(type));
    // Recording the order hides the new type from lookups that are pinned to an earlier
    // registration.
    reg.typeOrder.insert(l, nextRegistrationOrder());
    typesChanged();
}

void Engine::addTypeAlias(const QString& typeName, const QString& knownType)
{
    d->setType(typeName, d->typeFor(knownType));
}

bool Engine::addProcedureType(const QString& signature)
{
    d->ready();
    auto rc = [this](const QString& l, Value& v) { return d->constFor(l, v); };
    auto rt = [this](const QString& n) { return d->typeFor(n); };
    Type sig;
    // A procedure type carries its parameters in fields and, for a function, its result in elem.
    // It is registered under the routine name taken from the signature.
    sig.k = TK::Proc;
    TypeP result;
    bool isFunc = false;
    if (!parseSignature(signature, rc, rt, sig.name, sig.fields, isFunc, result)) return false;
    if (isFunc) sig.elem = result;
    const QString name = sig.name;
    d->setType(name, std::make_shared<const Type>(std::move(sig)));
    return true;
}

void Engine::addEnum(const QString& typeName, const QString& items)
{
    // enumerations registered by the host are integers to the script
    d->setType(typeName, basicType(TK::Int));
    const QStringList list = splitItems(items);
    for (int i = 0; i < list.size(); ++i) {
        const QString l = lowerName(list[i]);
        // A name that is already known is skipped but still uses up its index. For "Red, Green,
        // Blue" with Green already known, Red is 0 and Blue is 2.
        if (d->knows(l)) continue;
        d->reg.consts.insert(l, ConstEntry{basicType(TK::Int), Value::integer(i), nextRegistrationOrder()});
    }
}

void Engine::addSet(const QString& typeName, const QString& items)
{
    TypeP t = std::make_shared<const Type>(Type{TK::HostSet, typeName, {}, 0, -1, {}});
    d->setType(typeName, t);
    const QStringList list = splitItems(items);
    // Item i becomes the bit 1 << i, and only the first 63 items are registered: "a,b,c" gives 1,
    // 2 and 4.
    for (int i = 0; i < list.size() && i < 63; ++i) {
        const QString l = lowerName(list[i]);
        if (d->knows(l)) continue;
        d->reg.consts.insert(l, ConstEntry{t, Value::integer(std::int64_t(1) << i), nextRegistrationOrder()});
    }
}

void Engine::addObject(const QString& name, const QString& className, std::uint32_t handle, const QList<Component>& components)
{
    d->ready();
    ObjectInfo o;
    o.name = name;
    o.className = className;
    o.handle = handle;
    for (const Component& c : components) {
        o.components.insert(lowerName(c.name), c);
        // The component's class is recorded by its handle, so other parts can find the class from
        // a handle. A component with handle 0 is not recorded.
        if (c.handle) d->reg.componentClass.insert(c.handle, c.className);
    }
    const QString l = lowerName(name);
    // Re-registering a name drops the old object's handle mapping before the new object takes the
    // name.
    if (auto old = d->reg.objects.constFind(l); old != d->reg.objects.cend()) d->reg.objectByHandle.remove(old->handle);
    d->reg.objects.insert(l, std::move(o));
    if (handle) d->reg.objectByHandle.insert(handle, l);
    registrationsChanged();
}

std::unique_ptr<ClassEntry> Engine::addClass(const QString& name, const QString& parentName)
{
    d->ready();
    const QString l = lowerName(name);
    // A name already known in the chain is refused with nullptr. The class is also added to the
    // global ClassRegistry together with its parent's name.
    if (d->knows(l)) return nullptr;
    ClassInfo ci;
    ci.owner = d.get();
    ci.name = name;
    ci.order = nextRegistrationOrder();
    ClassRegistry::add(name, parentName);
    auto it = d->reg.classes.insert(l, std::move(ci));
    registrationsChanged();
    typesChanged();
    return std::make_unique<ClassEntry>(&*it);
}

std::unique_ptr<ClassEntry> Engine::findClass(const QString& name)
{
    const QString l = lowerName(name);
    // The search runs nearest engine first, readying each registry before looking in it.
    for (Engine* e = this; e; e = e->d->parent) {
        e->d->reg.ready();
        auto it = e->d->reg.classes.find(l);
        if (it != e->d->reg.classes.end()) return std::make_unique<ClassEntry>(&*it);
    }
    return nullptr;
}

// ---------------------------------------------------------------- ClassEntry

namespace {
void addMember(ClassInfo* c, MemberInfo m)
{
    const QString key = lowerName(m.name);
    c->members.push_back(std::move(m));
    // Every member is kept in the list, but byName points only to the first member registered
    // under a name.
    if (!c->byName.contains(key)) c->byName.insert(key, int(c->members.size()) - 1);
    registrationsChanged();
}

// Read when first asked for (ClassInfo::member): a class has hundreds of
// members, a script names a few.
bool methodFromSignature(ClassInfo* c, const QString& signature, MethodFn fn, MemberInfo::K kind)
{
    MemberInfo m;
    m.k = kind;
    m.name = routineName(signature);
    // A signature from which no routine name can be read registers nothing. The rest of the
    // signature is kept unread.
    if (m.name.isEmpty()) return false;
    m.unread = signature;
    m.order = nextRegistrationOrder();
    m.call = std::move(fn);
    addMember(c, std::move(m));
    return true;
}

std::vector<ParamInfo> indexParams(Engine::Impl* owner, const QString& types)
{
    std::vector<ParamInfo> out;
    int i = 0;
    for (const QString& t : types.split(u',', Qt::SkipEmptyParts))
        out.push_back(ParamInfo{QStringLiteral("Index%1").arg(i++), owner->typeFor(t.trimmed()), false, false, {}});
    return out;
}
} // namespace

bool ClassEntry::addConstructor(const QString& signature, MethodFn fn)
{
    return methodFromSignature(info_, signature, std::move(fn), MemberInfo::Constructor);
}

bool ClassEntry::addMethod(const QString& signature, MethodFn fn)
{
    return methodFromSignature(info_, signature, std::move(fn), MemberInfo::Method);
}

void ClassEntry::passUnconverted(const QString& method, int index)
{
    const auto it = info_->byName.constFind(lowerName(method));
    if (it == info_->byName.cend()) return;
    // member() may read the member's signature first. The mutable entry is then found from its
    // offset in the list.
    const MemberInfo* read = info_->member(*it);
    if (!read) return;
    MemberInfo& m = info_->members[size_t(read - info_->members.data())];
    // An index out of range is ignored. Otherwise that parameter becomes Var, which the code
    // treats as passing the value unconverted.
    if (index >= 0 && size_t(index) < m.params.size()) m.params[size_t(index)].type = basicType(TK::Var);
}

void ClassEntry::answerUnconverted(const QString& method)
{
    const auto it = info_->byName.constFind(method.toLower());
    if (it == info_->byName.cend()) return;
    info_->members[size_t(*it)].answerAsGiven = true;
}

void ClassEntry::keepAnswer(const QString& property)
{
    const auto it = info_->byName.constFind(property.toLower());
    if (it == info_->byName.cend()) return;
    MemberInfo& m = info_->members[size_t(*it)];
    // The flag is set only on plain properties; a member of another kind under that name is left
    // as it is.
    if (m.k == MemberInfo::Property) m.answerKept = true;
}

void ClassEntry::addProperty(const QString& name, const QString& type, GetterFn get, SetterFn set)
{
    MemberInfo m;
    m.k = MemberInfo::Property;
    m.name = name;
    m.type = info_->owner->typeFor(type);
    m.get = std::move(get);
    m.set = std::move(set);
    addMember(info_, std::move(m));
}

void ClassEntry::addIndexProperty(const QString& name, const QString& indexTypes, const QString& type, IndexFn fn)
{
    MemberInfo m;
    m.k = MemberInfo::IndexProperty;
    m.name = name;
    m.params = indexParams(info_->owner, indexTypes);
    m.type = info_->owner->typeFor(type);
    m.index = std::move(fn);
    addMember(info_, std::move(m));
}

void ClassEntry::addDefaultProperty(const QString& name, const QString& indexTypes, const QString& type, IndexFn fn)
{
    addIndexProperty(name, indexTypes, type, std::move(fn));
    info_->members.back().isDefault = true;
    // The first default property stays the class's default. A later one is flagged isDefault, but
    // defaultProperty keeps pointing to the first.
    if (info_->defaultProperty < 0) info_->defaultProperty = int(info_->members.size()) - 1;
}

void ClassEntry::addEvent(const QString& name, const QString& adapter)
{
    MemberInfo m;
    m.k = MemberInfo::Event;
    m.name = name;
    m.adapter = adapter;
    addMember(info_, std::move(m));
}

QString ClassEntry::name() const { return info_->name; }

} // namespace kestro::pascal
