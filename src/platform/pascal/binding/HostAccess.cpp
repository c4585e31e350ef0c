/*
 * Gives scripts access to host objects: reading, writing, calling and indexing a member named at a
 * program site, and calling native functions. Each access first turns the value into a handle and
 * tries the entry remembered for that site. On a miss it resolves by name in this order: the
 * hooks, Qt published properties, registered members of the class and its parents, then owned
 * components. Name lookups are memoized per class and name, and followRegistrations drops that
 * memo and the site caches whenever the registration generation changes. NativeCall converts
 * arguments into a list kept per call depth, and var parameters are written back after the call.
 */
#include "HostAccess.h"
#include "platform/handles/ClassRegistry.h"
#include "platform/handles/HandleTable.h"

#include <algorithm>

namespace kestro::pascal {

namespace {
// An object's handle: a whole number but for a Variant holding something else
[[gnu::always_inline]] inline std::uint32_t handleOf(const Value& v)
{
    // Int and Wide values are cut straight to 32 bits; any other tag is converted with
    // valueToInt64 first, then cut the same way.
    return v.t == Tag::Int || v.t == Tag::Wide ? std::uint32_t(v.i) : std::uint32_t(valueToInt64(v));
}
} // namespace

// activations is the owner's counter, shared by reference: NativeCall raises it for each native
// call under way, and argList uses it to pick the list for the current depth.
HostAccess::HostAccess(Vm::Env& env, int& activations) : env_(env), activations_(activations) {}

// A new run clears the default-property cache and moves the site epoch on, exactly as forgetSites
// does.
void HostAccess::newRun() { forgetSites(); }

const ObjectInfo* HostAccess::objectOf(std::uint32_t h)
{
    // Registries are searched in env order. A handle mapped to an object name that its own
    // registry does not hold falls through to the later registries.
    for (const Registry* r : env_.regs) {
        auto it = r->objectByHandle.constFind(h);
        if (it != r->objectByHandle.cend()) {
            auto o = r->objects.constFind(*it);
            if (o != r->objects.cend()) return &*o;
        }
    }
    return nullptr;
}

QString HostAccess::className(std::uint32_t h)
{
    // The cast is redone only when the hooks pointer changes. Hooks that are not RegisteredHandles
    // leave registered_ null, and the dead-object check below is then skipped.
    if (env_.hooks != hooksSeen_) {
        hooksSeen_ = env_.hooks;
        registered_ = dynamic_cast<const binding::RegisteredHandles*>(env_.hooks);
    }
    // The live name is read first but used late: registry objects and registry component classes
    // win over it, and the hooks are asked only when it is empty.
    const QString live = binding::liveClassName(h);
    // a registered object that died keeps its name but not its use
    if (live.isEmpty() && registered_ && registered_->registeredHere(h))
        raiseScript(QStringLiteral("Exception"), binding::invalidHandleMessage(h));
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
    if (h != 0) raiseScript(QStringLiteral("Exception"), binding::invalidHandleMessage(h));
    // Only handle 0 gets here. Its empty name is printed as TObject by the callers' messages.
    return {};
}

// Walks up from cls through ClassRegistry::parentOf, comparing lower-case names. An empty name
// asks for the default property. On a miss, owner is left at the last class found in any registry,
// and index keeps its default.
HostAccess::Resolved HostAccess::resolve(const QString& cls, const QString& name) const
{
    QString c = cls.toLower();
    const QString n = name.toLower();
    Resolved found;
    // The guard ends a parent chain that loops after 64 steps.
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
        // Classes are looked up in every registry, but parents come from ClassRegistry alone.
        c = ClassRegistry::parentOf(c).toLower();
    }
    return found;
}

void HostAccess::followRegistrations()
{
    // A changed generation empties the memo and the site caches together, so no cached member
    // outlives the registrations it came from.
    const std::uint64_t now = registrationGeneration();
    if (now == resolvedAt_) return;
    resolved_.clear();
    forgetSites();
    resolvedAt_ = now;
}

const MemberInfo* HostAccess::findMember(const QString& cls, const QString& name, const ClassInfo** owner)
{
    followRegistrations();
    // The memo is keyed by cls and name as given, not lower-cased, so "TList" and "tlist" get
    // separate entries that resolve alike. Misses are stored too, so an unknown name is resolved
    // once per generation.
    auto& byName = resolved_[cls];
    auto it = byName.constFind(name);
    if (it == byName.cend()) it = byName.insert(name, resolve(cls, name));
    if (owner) *owner = it->owner;
    // index is only set after owner is, so a non-negative index always has an owner.
    return it->index >= 0 ? &it->owner->members[size_t(it->index)] : nullptr;
}

// Whether `with` means this object's member: a published property, a
// registered member of its class or a parent, or an owned component.
bool HostAccess::hasMember(std::uint32_t h, const QString& name)
{
    // Handle 0 has no members, so a with-block never takes a name from a nil object.
    if (h == 0) return false;
    if (binding::hasPublished(h, name)) return true;
    if (findMember(className(h), name)) return true;
    const ObjectInfo* o = objectOf(h);
    return o && o->components.contains(name.toLower());
}

bool HostAccess::isA(std::uint32_t h, const QString& cls)
{
    // Every class counts as a TObject, handle 0 included, with no lookup.
    if (cls.compare(QLatin1String("TObject"), Qt::CaseInsensitive) == 0) return true;
    // Qt-side inheritance is asked first, then the registered class chain.
    if (binding::handleInherits(h, cls)) return true;
    return ClassRegistry::inherits(className(h), cls);
}

// One native call: its arguments as variants and its activation. The list
// is the one kept for this depth of calls, so a call allocates no list.
struct HostAccess::NativeCall {
    HostAccess& host;
    VariantArray& vals;
    // vals is the list kept for this depth; reserve only grows it, so its earlier capacity is
    // reused.
    NativeCall(HostAccess& h, Value* args, int n, const std::vector<ParamInfo>* params) : host(h), vals(h.argList())
    {
        if (vals.capacity() < n) vals.reserve(n);
        for (int i = 0; i < n; ++i) {
            // A reference is read through, so a var argument passes its current value.
            const Value& a = args[i].t == Tag::Ref ? *args[i].r : args[i];
            // Arguments past the declared parameters, or with no parameter list at all, convert as
            // untyped Var.
            const TypeP& t = params && size_t(i) < params->size() ? (*params)[size_t(i)].type : basicType(TK::Var);
            // an Integer to an Integer parameter, the commonest argument, made in place
            if (t->k == TK::Int && a.t == Tag::Int) vals.emplaceBack(int(wrap32(a.i)));
            else vals.emplaceBack(toVariant(a, t));
        }
        // The count rises after argList has chosen, so a native call made from inside this one
        // gets the next list.
        ++host.activations_;
    }
    ~NativeCall()
    {
        // Clearing the list keeps its capacity for the next call at this depth.
        --host.activations_;
        vals.clear();
    }
};

// Lists are held by unique_ptr, so growing argLists_ moves pointers and not lists. For example, at
// depth 2 with one list kept, two lists are pushed and the third is returned.
VariantArray& HostAccess::argList()
{
    // each list on its own: a nested call's new list does not move the outer calls' lists
    if (size_t(activations_) < argLists_.size()) [[likely]]
        return *argLists_[size_t(activations_)];
    while (argLists_.size() <= size_t(activations_)) argLists_.push_back(std::make_unique<VariantArray>());
    return *argLists_[size_t(activations_)];
}

namespace {

[[gnu::noinline]] void writeBackRefsFrom(int first, Value* args, int n, const VariantArray& vals, const std::vector<ParamInfo>* params)
{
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
    // Scans for the first reference and hands the rest of the work, from that argument on, to
    // writeBackRefsFrom. A call with no references writes nothing back.
    for (int i = 0; i < n; ++i)
        if (args[i].t == Tag::Ref) return writeBackRefsFrom(i, args, n, vals, params);
}
} // namespace

Value HostAccess::callFunction(int ext, Value* args, int n)
{
    // ext is the native's position in env_.natives.
    const NativeFunction* nf = env_.natives[size_t(ext)];
    NativeCall passed(*this, args, n, &nf->params);
    // The native may change vals in place; writeBackRefs carries those changes to the var
    // arguments.
    const Variant r = nf->fn(passed.vals);
    writeBackRefs(args, n, passed.vals, &nf->params);
    // A procedure yields an empty Value, whatever fn returned.
    if (!nf->isFunc) return Value();
    // answerAsGiven ignores the declared result type: the answer converts as untyped Var.
    const TypeP& t = nf->answerAsGiven ? basicType(TK::Var) : nf->result;
    if (t->k == TK::Int && r.type() == Variant::Type::Int32) return Value::integer(r.rawInt());
    return toValue(r, t);
}

// Also clears defaultCache_. When the epoch wraps to 0, every site entry is reset and the epoch
// restarts at 1, so 0 is never used as an epoch.
void HostAccess::forgetSites()
{
    defaultCache_ = {};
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
    // A Boolean member that answers an Int32 or Int64 gives that integer unchanged: 1 stays 1, not
    // the variant True of -1.
    if (t && t->k == TK::Bool && (r.type() == Variant::Type::Int32 || r.type() == Variant::Type::Int64)) return Value::integer(r.rawInt());
    if (t && t->k == TK::Int && r.type() == Variant::Type::Int32) return Value::integer(r.rawInt());
    return toValue(r, t);
}

binding::MemberCache registered(std::uint32_t h, const MemberInfo* m, const ClassInfo* owner)
{
    const HandleTable& t = HandleTable::instance();
    // Records the member by its position in the owner, whether the handle was alive in the
    // HandleTable then, and the table's death count at that moment.
    return binding::MemberCache{binding::MemberCache::Registered, h, int(m - owner->members.data()), owner, t.isAlive(h), t.deaths()};
}

// A registered member found on an earlier visit, while its handle lives.
const MemberInfo* registeredMember(const binding::MemberCache* c)
{
    if (!c || c->kind != binding::MemberCache::Registered) return nullptr;
    if (c->tableHandle) {
        // alive then, and no handle died since
        const HandleTable& t = HandleTable::instance();
        // While the death count is unchanged, the handle is taken to be alive without asking.
        // After any death, it must still be alive. Handles not in the table are never checked.
        if (t.deaths() != c->deaths && !t.isAlive(c->handle)) return nullptr;
    }
    // For registered entries, member holds the owning ClassInfo.
    return &static_cast<const ClassInfo*>(c->member)->members[size_t(c->index)];
}
} // namespace

Value HostAccess::get(const Value& obj, Site site)
{
    followRegistrations();
    const std::uint32_t h = handleOf(obj);
    // An entry is used only for a non-zero handle; nil goes on to the error below.
    if (SiteEntry* e = entryAt(site, Access::Get, h); e && h) {
        const binding::MemberCache* c = &e->c;
        if (c->kind == binding::MemberCache::Published) {
            if (QObject* o = HandleTable::instance().object(h)) return toValue(binding::readPublishedAt(o, c->index), basicType(TK::Var));
        } else if (const MemberInfo* m = registeredMember(c)) {
            // A member whose answer is not kept runs its getter on every read.
            if (!m->answerKept) return memberValue(m->get(h), readType(m->type));
            // A kept answer is returned without calling the getter again.
            if (e->kept) return Value::integer(e->answer);
            Value v = memberValue(m->get(h), readType(m->type));
            // the getter may have run script code that reused this place
            if (v.t == Tag::Int && v.i >= 0 && v.i <= std::int64_t(UINT32_MAX) && (e = entryAt(site, Access::Get, h))) {
                // Only answers from 0 to UINT32_MAX are kept. For example, an answer of 5 is
                // stored, and later reads at this site give 5. A negative or non-integer answer
                // runs the getter each time.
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
    // site[0] is the index of the member's name among the program constants.
    const QString& name = env_.prog->consts[size_t(site[0])].s();
    if (h == 0) raiseScript(QStringLiteral("EAccessViolation"), QStringLiteral("Access to '%1' of a nil object").arg(name));
    const QString cls = className(h);
    // published properties come before registered members
    Variant published;
    // The hooks' getMember comes before any published or registered member.
    if (env_.hooks && env_.hooks->getMember(h, name, published)) return toValue(published, basicType(TK::Var));
    if (QObject* o = HandleTable::instance().object(h)) {
        if (const int i = binding::publishedIndex(o, name); i >= 0) {
            // Published entries are made with the table-handle flag set.
            remember(site, Access::Get, binding::MemberCache{binding::MemberCache::Published, h, i, nullptr, true});
            return toValue(binding::readPublishedAt(o, i), basicType(TK::Var));
        }
    }
    const ClassInfo* owner = nullptr;
    if (const MemberInfo* m = findMember(cls, name, &owner)) {
        switch (m->k) {
        case MemberInfo::Property:
            // A property without a getter reads as 0 and is not remembered.
            if (!m->get) return Value::integer(0);
            remember(site, Access::Get, registered(h, m, owner));
            return memberValue(m->get(h), readType(m->type));
        case MemberInfo::Method: case MemberInfo::Constructor: {
            Value none;
            // A method or constructor named as a value is run through call with no arguments.
            return call(obj, site, &none, 0);
        }
        case MemberInfo::IndexProperty:
            raiseScript(QStringLiteral("Exception"), QStringLiteral("Property '%1' needs an index").arg(name));
        case MemberInfo::Event: {
            // Reading an event gives the name of the attached procedure, or an empty Value when
            // none is attached.
            const QString proc = env_.hooks ? env_.hooks->assignedEvent(h, m->name) : QString();
            return proc.isEmpty() ? Value() : Value::str(proc);
        }
        }
    }
    if (const ObjectInfo* o = objectOf(h)) {
        auto c = o->components.constFind(name.toLower());
        // An owned component reads as its handle.
        if (c != o->components.cend()) return Value::integer(c->handle);
    }
    raiseScript(QStringLiteral("Exception"), QStringLiteral("Unknown member '%1' of class '%2'").arg(name, cls.isEmpty() ? QStringLiteral("TObject") : cls));
}

void HostAccess::set(const Value& obj, Site site, const Value& v)
{
    followRegistrations();
    const std::uint32_t h = handleOf(obj);
    // The cache is keyed by handle too, so an entry made for one object is not used for another.
    if (const binding::MemberCache* c = cachedAt(site, Access::Set, h); c && h) {
        if (c->kind == binding::MemberCache::Published) {
            if (QObject* o = HandleTable::instance().object(h)) {
                binding::writePublishedAt(o, c->index, toVariant(v, basicType(TK::Var)));
                return;
            }
        } else if (const MemberInfo* m = registeredMember(c)) {
            // An Integer going to an Integer property is made in place, the same shortcut
            // NativeCall takes.
            if (m->type && m->type->k == TK::Int && v.t == Tag::Int) m->set(h, Variant(int(wrap32(v.i))));
            else m->set(h, toVariant(v, m->type));
            return;
        }
    }
    const QString& name = env_.prog->consts[size_t(site[0])].s();
    if (h == 0) raiseScript(QStringLiteral("EAccessViolation"), QStringLiteral("Access to '%1' of a nil object").arg(name));
    const QString cls = className(h);
    const ClassInfo* owner = nullptr;
    const MemberInfo* m = findMember(cls, name, &owner);
    // Events are handled before the hooks' setMember, unlike in get, where the hooks come first.
    if (m && m->k == MemberInfo::Event) {
        // Assigning anything but a text passes an empty procedure name.
        const QString proc = v.t == Tag::Str ? v.s() : QString();
        if (env_.hooks) env_.hooks->assignEvent(h, m->name, m->adapter, proc);
        return;
    }
    if (env_.hooks && env_.hooks->setMember(h, name, toVariant(v, basicType(TK::Var)))) return;
    if (QObject* o = HandleTable::instance().object(h)) {
        if (const int i = binding::publishedIndex(o, name); i >= 0) {
            // A read-only published property raises before its site is remembered.
            if (binding::writePublishedAt(o, i, toVariant(v, basicType(TK::Var))) == binding::Write::ReadOnly)
                raiseScript(QStringLiteral("Exception"), QStringLiteral("Property '%1' is read-only").arg(name));
            remember(site, Access::Set, binding::MemberCache{binding::MemberCache::Published, h, i, nullptr, true});
            return;
        }
    }
    if (m && m->k == MemberInfo::Property) {
        // A property with no setter raises before anything is remembered.
        if (!m->set) raiseScript(QStringLiteral("Exception"), QStringLiteral("Property '%1' is read-only").arg(name));
        remember(site, Access::Set, registered(h, m, owner));
        m->set(h, toVariant(v, m->type));
        return;
    }
    raiseScript(QStringLiteral("Exception"), QStringLiteral("Unknown member '%1' of class '%2'").arg(name, cls.isEmpty() ? QStringLiteral("TObject") : cls));
}

Value HostAccess::call(const Value& obj, Site site, Value* args, int n)
{
    followRegistrations();
    const std::uint32_t h = handleOf(obj);
    if (h)
        if (const MemberInfo* m = registeredMember(cachedAt(site, Access::Call, h))) return callResolved(m, h, args, n);
    const QString& name = env_.prog->consts[size_t(site[0])].s();
    // site[1] is the constant index of the class known at compile time, or negative. It is used
    // only when the handle is 0, so a constructor can be found through a nil class reference.
    const QString staticCls = site[1] >= 0 ? env_.prog->consts[size_t(site[1])].s() : QString();
    // Free of nil does nothing, as scripts' finally blocks expect
    if (h == 0 && n == 0 && name.compare(QLatin1String("Free"), Qt::CaseInsensitive) == 0) return Value();
    const QString cls = h ? className(h) : staticCls;
    // A published property named like a call with no arguments is read instead.
    if (n == 0 && h && binding::hasPublished(h, name)) return get(obj, site);
    const ClassInfo* owner = nullptr;
    const MemberInfo* m = findMember(cls, name, &owner);
    // A nil object allows only constructors.
    if (h == 0 && !(m && m->k == MemberInfo::Constructor))
        raiseScript(QStringLiteral("EAccessViolation"), QStringLiteral("Access to '%1' of a nil object").arg(name));
    if (m && (m->k == MemberInfo::Method || m->k == MemberInfo::Constructor)) {
        // an object never changes class: the next call on it here needs no lookup
        if (h && m->k == MemberInfo::Method && !binding::hasPublished(h, name)) remember(site, Access::Call, registered(h, m, owner));
        return callResolved(m, h, args, n);
    }
    // A member that is not a method, named with no arguments, falls back to a read.
    if (n == 0) return get(obj, site);
    raiseScript(QStringLiteral("Exception"), QStringLiteral("Unknown method '%1' of class '%2'").arg(name, cls.isEmpty() ? QStringLiteral("TObject") : cls));
}

Value HostAccess::callResolved(const MemberInfo* m, std::uint32_t h, Value* args, int n)
{
    NativeCall passed(*this, args, n, &m->params);
    // Missing trailing arguments get their declared defaults, or an empty Variant. For example, a
    // method with three parameters called with one gets two values appended.
    for (size_t i = size_t(n); i < m->params.size(); ++i)
        passed.vals.push_back(m->params[i].hasDefault ? toVariant(m->params[i].def, m->params[i].type) : Variant());
    const Variant r = m->call(h, passed.vals);
    // Only the n given arguments can be written back; the filled-in defaults have no reference to
    // go to.
    writeBackRefs(args, n, passed.vals, &m->params);
    // A constructor's answer becomes the new object's handle as an integer.
    if (m->k == MemberInfo::Constructor) return Value::integer(std::int64_t(r.toHandle()));
    // With answerAsGiven or no declared type, the answer converts as untyped Var.
    return memberValue(r, m->type && !m->answerAsGiven ? m->type : basicType(TK::Var));
}

Value HostAccess::index(const Value& obj, Site site, Value* args, int n, const Value* setValue)
{
    followRegistrations();
    const std::uint32_t h = handleOf(obj);
    if (const binding::MemberCache* c = cachedAt(site, Access::Index, h); c && h) {
        if (const MemberInfo* m = registeredMember(c)) return indexResolved(m, h, args, n, setValue);
        // A None entry means the name was a plain property at this site before, so its value is
        // indexed again without a lookup.
        if (c->kind == binding::MemberCache::None) return indexValue(get(obj, site), args, n, setValue);
    }
    const QString& name = env_.prog->consts[size_t(site[0])].s();
    // An empty name is the default property, as in obj[i].
    if (h == 0) raiseScript(QStringLiteral("EAccessViolation"), QStringLiteral("Access to '%1' of a nil object").arg(name.isEmpty() ? QStringLiteral("[]") : name));
    const QString cls = className(h);
    const ClassInfo* owner = nullptr;
    const MemberInfo* m = findMember(cls, name, &owner);
    if (m && m->k == MemberInfo::IndexProperty) {
        remember(site, Access::Index, registered(h, m, owner));
        return indexResolved(m, h, args, n, setValue);
    }
    // Reaching here with an empty name means no index property was found as the class's default.
    if (name.isEmpty()) raiseScript(QStringLiteral("Exception"), QStringLiteral("Class '%1' has no default property").arg(cls.isEmpty() ? QStringLiteral("TObject") : cls));
    // a plain property: the indices go to what it holds (obj.Columns[0] is
    // the default property of the object obj.Columns, also when written)
    remember(site, Access::Index, binding::MemberCache{binding::MemberCache::None, h, -1, nullptr, false});
    return indexValue(get(obj, site), args, n, setValue);
}

Value HostAccess::indexResolved(const MemberInfo* m, std::uint32_t h, Value* args, int n, const Value* setValue)
{
    NativeCall passed(*this, args, n, &m->params);
    // For a write, the value goes after the indices.
    if (setValue) passed.vals.push_back(toVariant(*setValue, m->type));
    const Variant r = m->index(h, passed.vals, setValue != nullptr);
    // A write answers an empty Value.
    return setValue ? Value() : memberValue(r, m->type);
}

// The default property of an object, kept for the last object asked: a
// loop indexes the same list again and again.
const MemberInfo* HostAccess::defaultProperty(std::uint32_t h)
{
    const binding::MemberCache& c = defaultCache_;
    // A hit needs the same handle and a registered entry, and a table handle must still be alive;
    // any other object replaces the cached entry.
    if (c.handle == h && c.kind == binding::MemberCache::Registered && (!c.tableHandle || HandleTable::instance().isAlive(h)))
        return &static_cast<const ClassInfo*>(c.member)->members[size_t(c.index)];
    const QString cls = className(h);
    const ClassInfo* owner = nullptr;
    const MemberInfo* d = findMember(cls, {}, &owner);
    if (!d) raiseScript(QStringLiteral("Exception"), QStringLiteral("Class '%1' has no default property").arg(cls.isEmpty() ? QStringLiteral("TObject") : cls));
    defaultCache_ = registered(h, d, owner);
    return d;
}

// Indexes a value: an array or a text one index at a time, an object through
// its default property with as many indices as that property takes.
Value HostAccess::indexValue(Value v, Value* args, int n, const Value* setValue)
{
    // For example, if v is a list whose default property takes one index and the arguments are 2
    // and 3, then item 2 is read, and if it is a text, its third character is the result.
    int i = 0;
    while (i < n) {
        if (v.t == Tag::Int || v.t == Tag::Wide) {
            const std::uint32_t h = std::uint32_t(v.i);
            if (h == 0) raiseScript(QStringLiteral("EAccessViolation"), QStringLiteral("Access to '[]' of a nil object"));
            const MemberInfo* d = defaultProperty(h);
            // take is at least 1 and at most the indices left. For example, a default property
            // with two parameters and three indices left takes 2.
            const int take = std::clamp(int(d->params.size()), 1, n - i);
            NativeCall passed(*this, args + i, take, &d->params);
            i += take;
            // Only the step that uses the last index writes; the earlier steps read. So a[1][2] :=
            // x reads a[1] and writes [2] on the object that step returned.
            const bool write = setValue && i == n;
            if (write) passed.vals.push_back(toVariant(*setValue, d->type));
            const Variant r = d->index(h, passed.vals, write);
            if (write) return Value();
            v = toValue(r, d->type);
            continue;
        }
        // an array or text held by a property is a copy: writing into it would be lost
        if (setValue) raiseScript(QStringLiteral("Exception"), QStringLiteral("Left side cannot be assigned to"));
        const Value& a = args[i].t == Tag::Ref ? *args[i].r : args[i];
        const std::int64_t k = valueToInt64(a);
        ++i;
        // Arrays count from their low bound: with low 1 and three elements, k from 1 to 3 is
        // valid.
        if (v.t == Tag::Arr && k - v.a()->low >= 0 && k - v.a()->low < std::int64_t(v.a()->v.size())) {
            Value e = v.a()->v[size_t(k - v.a()->low)];
            v = std::move(e);
        } else if (v.t == Tag::Str && k >= 1 && k <= v.s().size()) {
            v = Value::str(QString(v.s()[k - 1]));
        } else {
            raiseScript(QStringLiteral("ERangeError"), QStringLiteral("Index out of bounds (%1)").arg(k));
        }
    }
    return v;
}

bool HostAccess::has(const Value& obj, Site site)
{
    // a place in a with-block meets the same object at every turn: asked once
    followRegistrations();
    const std::uint32_t h = handleOf(obj);
    // The answer is stored per site and handle as index 1 or 0.
    if (const binding::MemberCache* c = cachedAt(site, Access::Has, h)) return c->index != 0;
    const bool has = hasMember(h, env_.prog->consts[size_t(site[0])].s());
    remember(site, Access::Has, binding::MemberCache{binding::MemberCache::None, h, has ? 1 : 0, nullptr, false});
    return has;
}

Value HostAccess::reference(const QString& key)
{
    // The key is a name, a NUL character, then a second part. With no NUL, cut is -1, so left
    // gives the whole key and mid(0) gives the whole key too.
    const qsizetype cut = key.indexOf(QChar(0));
    // Without a reference hook, every reference raises.
    if (!env_.refHook) raiseScript(QStringLiteral("Exception"), QStringLiteral("Unknown reference '%1'").arg(key.left(cut)));
    return toValue(env_.refHook(key.left(cut), key.mid(cut + 1)), basicType(TK::Var));
}

} // namespace kestro::pascal
