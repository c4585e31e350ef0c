/*
 * Builds, once for the whole process, a table from each member name to the ordered code of every
 * class that serves it, and runs that code when a script touches the member. The Routes singleton
 * is made on the first route() call. Its constructor runs every class's members function with an
 * unbound Members, whose add() records into it through g_recording, and then adds the form classes
 * that end a call. Later, a Members bound to a pascal class registers each name with the binding,
 * along with a lambda that holds a reference to the name's Route. Route::run then walks that
 * route's servers in rank order for the called instance.
 */
#include "script/api/Members.h"

#include "platform/handles/ClassRegistry.h"
#include "platform/pascal/binding/Binding.h"
#include "script/Registration.h"
#include "script/InScript.h"

#include <QHash>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace kestro::api {

// An index past the arguments gets a default Variant instead of failing, so a member can read an
// optional argument it was not given.
const Variant& ApiCall::arg(int i) const
{
    static const Variant none;
    return i < params.size() ? params[i] : none;
}

void listIndexError(int index)
{
    throw pascal::ScriptError(QStringLiteral("EListError"), QStringLiteral("List index out of bounds (%1)").arg(index));
}

Variant Route::run(Handle instance, VariantArray& params) const
{
    InScript running;
    HandleTable& t = HandleTable::instance();
    // an object that is no QObject has its class by name, read once here
    // (one lookup of the handle: most calls of a loop are on such objects)
    const HandleTable::Plain plain = instance ? t.plain(instance) : HandleTable::Plain{};
    // An object that is no QObject gets a null object and has its pointer put in plain. A QObject
    // instance has no class name here and is tested through the binding's class check instead.
    ApiCall c{instance, plain.className ? nullptr : t.object(instance), params, Variant(0)};
    // Handle 0 answers the Variant(0) the call starts with, and no server runs.
    if (!instance) return c.result;
    auto is = [&](const QString& cls) {
        if (c.object) return pascal::binding::handleInherits(instance, cls);
        return plain.className && ClassRegistry::inherits(*plain.className, cls);
    };
    c.plain = plain.pointer;
    // A plain object's servers depend on its class alone, so the list comes from serversFor's
    // cache instead of testing each server.
    if (plain.className) {
        const std::vector<std::size_t>& run = serversFor(*plain.className);
        for (std::size_t i = 0; i < run.size(); ++i) {
            servers_[run[i]].fn(c);
            // After the last server nothing more runs, so the alive check is skipped.
            if (i + 1 == run.size()) break;
            // a freed instance is not touched again
            if (!t.isAlive(instance)) return c.result;
        }
        return std::move(c.result);
    }
    // e walks enders_ alongside servers_. Both are sorted by rank, so each ender is tested once,
    // just before the first server ranked after it. Example: with servers at ranks 2, 5 and 9 and
    // a form ender at 5, a form instance runs 2 and 5; at 9 the ender (5 < 9) matches and the call
    // ends.
    std::size_t e = 0;
    // last marks the final server by address, so the alive check and the object lookup are skipped
    // after it.
    const Server* const last = servers_.empty() ? nullptr : &servers_.back();
    for (const Server& s : servers_) {
        // a form's class ends the call after its own members
        for (; e < enders_.size() && enders_[e].rank < s.rank; ++e)
            if (is(enders_[e].cls)) return c.result;
        if (!is(s.cls)) continue;
        s.fn(c);
        if (&s == last) break;
        // a freed instance is not touched again
        if (!t.isAlive(instance)) return c.result;
        // The object is looked up again after each member, so the next server sees the handle's
        // current object.
        c.object = t.object(instance);
    }
    return std::move(c.result);
}

// The cache holds one class. It is reused while the registry's generation is unchanged and cls
// shares the cached string's storage. A QString with the same text but other storage just misses
// and recomputes.
const std::vector<std::size_t>& Route::serversFor(const QString& cls) const
{
    const std::uint64_t generation = ClassRegistry::generation();
    if (forClass_.generation == generation && forClass_.cls.constData() == cls.constData() && forClass_.cls.size() == cls.size())
        return forClass_.run;
    std::vector<std::size_t> run;
    std::size_t e = 0;
    bool ended = false;
    // This applies the same rule as Route::run's QObject path, decided by class: once the class
    // inherits a form class ranked before a server, that server and all later ones are left out.
    for (std::size_t i = 0; i < servers_.size() && !ended; ++i) {
        // a form's class ends the call after its own members
        for (; e < enders_.size() && enders_[e].rank < servers_[i].rank && !ended; ++e)
            ended = ClassRegistry::inherits(cls, enders_[e].cls);
        if (!ended && ClassRegistry::inherits(cls, servers_[i].cls)) run.push_back(i);
    }
    // This overwrites the single cached class, so alternating between two classes recomputes on
    // every call.
    forClass_ = ForClass{cls, generation, std::move(run)};
    return forClass_.run;
}

class Routes;
// Set only while the Routes constructor runs the classes' member functions; Members::add records
// nothing while it is null.
static Routes* g_recording = nullptr;   // the routes being made

// Every member name's route, made once from every class's members.
class Routes {
public:
    // Built on first use, which comes from route().
    static Routes& instance()
    {
        static Routes r;
        return r;
    }
    // An unknown key gives one shared empty route, whose run answers 0. References returned here
    // stay valid because table_ is never changed after the constructor.
    const Route& find(Access a, const QString& key) const
    {
        static const Route none;
        auto it = table_[int(a)].constFind(key);
        return it == table_[int(a)].cend() ? none : *it;
    }
    // Called while the routes are recorded.
    void add(Access a, const char* cls, const QString& key, Serve fn, int place)
    {
        // operator[] creates the route when a name gets its first server.
        Route& r = table_[int(a)][key];
        const int rank = rankOf(a, cls, place);
        // Servers are kept sorted by rank after each insert. Two entries with the same rank and
        // function collapse to one, while one function at two ranks stays twice.
        r.servers_.push_back(Route::Server{rank, QString::fromLatin1(cls), fn});
        // the same class registered twice serves once
        std::stable_sort(r.servers_.begin(), r.servers_.end(), [](const auto& x, const auto& y) { return x.rank < y.rank; });
        r.servers_.erase(std::unique(r.servers_.begin(), r.servers_.end(),
                                     [](const auto& x, const auto& y) { return x.rank == y.rank && x.fn == y.fn; }),
                         r.servers_.end());
    }
private:
    Routes()
    {
        // places_ maps each class name to every position it takes in an access's order. A class
        // listed twice has two places, chosen by serves()'s place argument.
        for (int a = 0; a < 3; ++a) {
            const auto& order = classOrder(Access(a));
            for (int i = 0; i < int(order.size()); ++i) places_[a][order[size_t(i)]].push_back(i);
        }
        // Every class's members function runs with no bound class, so each Members::add lands in
        // this table.
        g_recording = this;
        for (const ClassDef& d : scriptClasses()) {
            if (!d.members) continue;
            Members m(nullptr, d.name);
            d.members(m);
        }
        g_recording = nullptr;
        // Enders go only into a route whose last server ranks after the form class, and only for
        // Call, since endsCall is false for Get and Set.
        for (int a = 0; a < 3; ++a) {
            const auto& order = classOrder(Access(a));
            std::vector<int> enders;
            for (int i = 0; i < int(order.size()); ++i)
                if (endsCall(Access(a), order[size_t(i)])) enders.push_back(i);
            for (Route& r : table_[a]) {
                if (r.servers_.empty()) continue;
                for (int i : enders)
                    if (i < r.servers_.back().rank)
                        r.enders_.push_back(Route::Server{i, QString::fromLatin1(order[size_t(i)]), nullptr});
            }
        }
    }
    // Only calls end early: a property read or write on a form still reaches every class that
    // serves it.
    static bool endsCall(Access a, const char* cls)
    {
        return a == Access::Call && (qstrcmp(cls, "TAForm") == 0 || qstrcmp(cls, "TForm") == 0);
    }
    // Turns a class and its 1-based place into its position in the access's order, looked up by
    // text because the keys are string_views. An unknown class or a place outside 1..count stops
    // the program. Example: a class at positions 3 and 11 gives rank 3 for place 1 and rank 11 for
    // place 2.
    int rankOf(Access a, const char* cls, int place) const
    {
        const auto it = places_[int(a)].find(cls);
        if (it == places_[int(a)].end() || place < 1 || place > int(it->second.size()))
            qFatal("Script member of %s served outside the order of the classes", cls);
        return it->second[size_t(place - 1)];
    }

    // There is one table per Access, indexed by int(Access).
    QHash<QString, Route> table_[3];
    // each class's places in the order of each access, asked for every member
    std::unordered_map<std::string_view, std::vector<int>> places_[3];
};

// The key must already be upper case; a name in any other case finds the empty route.
const Route& route(Access a, const QString& upperName) { return Routes::instance().find(a, upperName); }

// ---------------------------------------------------------------- Members

namespace {
QString text(const char* s) { return QString::fromLatin1(s); }

// The route is captured by reference. The name arguments are ignored, because the route already
// fixed which code runs.
pascal::CallMethodFn callVia(const Route& r)
{
    return [&r](Handle h, const QString&, const QString&, VariantArray& p) { return r.run(h, p); };
}
} // namespace

// Records only while the routes are being made, and only for a non-null fn. A bound Members, or an
// access with no code, adds nothing, so that name answers 0 from its route.
void Members::add(Access a, const QString& key, Serve fn, int place)
{
    if (!bound_ && fn && g_recording) g_recording->add(a, cls_, key, fn, place);
}

// Constructors bypass the routes and call fn directly with no QObject, so an unbound Members has
// nothing to record.
void Members::constructor(const char* signature, Serve fn)
{
    if (!bound_) return;
    // a class without a constructor of ours answers 0
    bound_->addConstructor(text(signature), [fn](Handle h, const QString&, const QString&, VariantArray& p) {
        ApiCall c{h, nullptr, p, Variant(0)};
        if (fn) fn(c);
        return c.result;
    });
}

void Members::method(const char* signature, Serve fn)
{
    const QString text = QString::fromLatin1(signature);
    // The routine's name from the signature, upper-cased, is the route key, matching what route()
    // expects.
    const QString key = pascal::routineName(text).toUpper();
    add(Access::Call, key, fn);
    if (bound_) bound_->addMethod(text, callVia(route(Access::Call, key)));
}

void Members::passUnconverted(const char* method, int index)
{
    if (bound_) bound_->entry().passUnconverted(text(method), index);
}

void Members::answerUnconverted(const char* method)
{
    if (bound_) bound_->entry().answerUnconverted(text(method));
}

void Members::keepAnswer(const char* property)
{
    if (bound_) bound_->entry().keepAnswer(text(property));
}

void Members::property(const char* name, const char* type, Serve get, Serve set)
{
    const QString key = text(name).toUpper();
    add(Access::Get, key, get);
    add(Access::Set, key, set);
    if (!bound_) return;
    // On the first bound registration, this lookup builds all the routes; afterwards add() does
    // nothing, so these are the routes recorded earlier.
    const Route& g = route(Access::Get, key);
    const Route& s = route(Access::Set, key);
    // A write's value becomes the only argument, and the set route's result is dropped.
    bound_->addProperty(text(name), text(type), [&g](Handle h, const QString&, const QString&) {
        VariantArray none;
        return g.run(h, none);
    }, [&s](Handle h, const QString&, const QString&, const Variant& v) {
        VariantArray value{v};
        s.run(h, value);
    });
}

void Members::readOnly(const char* name, const char* type, Serve get)
{
    const QString key = text(name).toUpper();
    add(Access::Get, key, get);
    if (!bound_) return;
    const Route& g = route(Access::Get, key);
    bound_->addProperty(text(name), text(type), [&g](Handle h, const QString&, const QString&) {
        VariantArray none;
        return g.run(h, none);
    });
}

namespace {
// An index property reads and writes through the routes of NAME.GET and NAME.SET.
pascal::CallMethodFn indexVia(const QString& key)
{
    // Both routes are found once, when the property is bound. Each call then picks one by the name
    // the binding passes, reading for any name that does not end in .SET.
    const Route& get = route(Access::Call, key + QStringLiteral(".GET"));
    const Route& set = route(Access::Call, key + QStringLiteral(".SET"));
    return [&get, &set](Handle h, const QString&, const QString& name, VariantArray& p) {
        return (name.endsWith(QLatin1String(".SET")) ? set : get).run(h, p);
    };
}
} // namespace

// An index property has no Get or Set routes of its own; its reads and writes are Call routes
// named NAME.GET and NAME.SET.
void Members::indexProperty(const char* name, const char* indexTypes, const char* type, Serve get, Serve set)
{
    const QString key = text(name).toUpper();
    add(Access::Call, key + QStringLiteral(".GET"), get);
    add(Access::Call, key + QStringLiteral(".SET"), set);
    if (bound_) bound_->addIndexProperty(text(name), text(indexTypes), text(type), indexVia(key));
}

void Members::defaultProperty(const char* name, const char* indexTypes, const char* type, Serve get, Serve set)
{
    const QString key = text(name).toUpper();
    add(Access::Call, key + QStringLiteral(".GET"), get);
    add(Access::Call, key + QStringLiteral(".SET"), set);
    if (bound_) bound_->addDefaultProperty(text(name), text(indexTypes), text(type), indexVia(key));
}

// Events are bound directly and take no part in the routes.
void Members::event(const char* name, const char* adapter)
{
    if (bound_) bound_->addEvent(text(name), text(adapter));
}

// Unlike method or property, serves only records code and binds nothing, so the name must be bound
// by the class that declares it.
void Members::serves(Access a, const char* name, Serve fn, int place) { add(a, text(name).toUpper(), fn, place); }

} // namespace kestro::api
