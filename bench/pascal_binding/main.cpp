// Reaching C++ objects from scripts against the reference interpreter: a
// million reads and writes of a published property and of a registered
// property, and a million calls of a registered global function. The Lua
// side uses a userdata whose __index/__newindex and function reach the same
// C++ accessors: the same QMetaProperty read and write, the same handlers.

#include "BenchObject.h"

#include "platform/pascal/binding/Binding.h"
#include "platform/pascal/stdlib/Library.h"

#include "../support/CpuTimeRecorder.h"
#include "../support/LuaChunk.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <QCoreApplication>
#include <QMetaProperty>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

using namespace kestro;
using namespace kestro::pascal;

namespace {

// One case written twice: for the script engine and for Lua, doing the same work.
struct Workload {
    const char* name;
    const char* pascal;   // leaves the checked value in R
    const char* lua;      // returns the checked value
};

// Expected results: the two property cases end at 1,000,000. The function case sums 2i for i = 1
// to 1,000,000, which is 1,000,001,000,000; that exceeds 32 bits, so R is Int64 and the Lua result
// is taken as a 64-bit integer.
const Workload kWorkloads[] = {
    {"published",
     "var i: Integer; R: Int64;\nbegin O.Value := 0; for i := 1 to 1000000 do O.Value := O.Value + 1; R := O.Value end.",
     "O.Value = 0 for i = 1, 1000000 do O.Value = O.Value + 1 end return O.Value"},
    {"registered",
     "var i: Integer; R: Int64;\nbegin O.Counter := 0; for i := 1 to 1000000 do O.Counter := O.Counter + 1; R := O.Counter end.",
     "O.Counter = 0 for i = 1, 1000000 do O.Counter = O.Counter + 1 end return O.Counter"},
    {"function",
     "var i: Integer; R: Int64;\nbegin R := 0; for i := 1 to 1000000 do R := R + Twice(i) end.",
     "local s = 0 for i = 1, 1000000 do s = s + Twice(i) end return s"},
};

// The handlers both sides call.
TBenchObject* g_object = nullptr;
// The handle and name arguments are ignored. g_object must already be set by main before either
// engine calls a handler.
Variant getCounter(Handle, const QString&, const QString&) { return Variant(g_object->counter); }
void setCounter(Handle, const QString&, const QString&, const Variant& v) { g_object->counter = v.toInt(); }
// Only the first argument is used; the largest value here is 2,000,000, which fits in an int.
Variant twice(VariantArray& a) { return Variant(a[0].toInt() * 2); }

// Keyed as "name/pascal" and "name/lua", then compared in main.
std::map<std::string, std::int64_t> g_checks;

void runPascal(benchmark::State& state, const Workload* w)
{
    // A fresh engine for each benchmark. The class with its Counter property, the Twice function
    // and the object O are registered before compiling, and compiling stays outside the timed
    // loop.
    Engine e;
    installLibrary(e);
    Binding b(e);
    auto cls = b.addClass(QStringLiteral("TBenchObject"), QStringLiteral("TComponent"));
    cls->addProperty(QStringLiteral("Counter"), QStringLiteral("Integer"), getCounter, setCounter);
    b.addFunction(QStringLiteral("function Twice(X: Integer): Integer"), twice);
    b.addObject(QStringLiteral("O"), g_object);
    e.setSource(QString::fromUtf8(w->pascal));
    if (!e.compile()) {
        state.SkipWithError(qPrintable(e.errorMessage()));
        return;
    }
    // Each run resets the value it counts before its loop, so R holds the same result after any
    // number of iterations.
    for (auto _ : state) e.execute();
    g_checks[std::string(w->name) + "/pascal"] = e.evaluate(QStringLiteral("R")).toInt64();
}

// Set in main through indexOfProperty, so the accessors reach Value by index without a name lookup
// on each access.
int valueIndex = -1;

// __index metamethod. Stack slot 1 is the userdata holding a TBenchObject pointer and slot 2 is
// the key. Value goes through the same QMetaProperty read the binding uses, Counter goes through
// the same handler, and any other key gives nil.
int luaIndex(lua_State* L)
{
    auto* o = *static_cast<TBenchObject**>(lua_touserdata(L, 1));
    const char* key = lua_tostring(L, 2);
    if (std::strcmp(key, "Value") == 0) {
        lua_pushinteger(L, o->metaObject()->property(valueIndex).read(o).toInt());
    } else if (std::strcmp(key, "Counter") == 0) {
        lua_pushinteger(L, getCounter(0, QString(), QString()).toInt64());
    } else {
        lua_pushnil(L);
    }
    return 1;
}

// __newindex metamethod; slot 3 holds the new value. Keys other than Value and Counter are
// ignored.
int luaNewIndex(lua_State* L)
{
    auto* o = *static_cast<TBenchObject**>(lua_touserdata(L, 1));
    const char* key = lua_tostring(L, 2);
    if (std::strcmp(key, "Value") == 0) o->metaObject()->property(valueIndex).write(o, QVariant(int(lua_tointeger(L, 3))));
    else if (std::strcmp(key, "Counter") == 0) setCounter(0, QString(), QString(), Variant(int(lua_tointeger(L, 3))));
    return 0;
}

int luaTwice(lua_State* L)
{
    // Wraps the Lua argument in a one-element VariantArray, so Lua calls the very same twice
    // handler.
    VariantArray args{Variant(int(lua_tointeger(L, 1)))};
    lua_pushinteger(L, twice(args).toInt64());
    return 1;
}

void runLua(benchmark::State& state, const Workload* w)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // The userdata holds only the pointer, so lua_close frees the pointer cell and never touches
    // the object itself.
    auto** ud = static_cast<TBenchObject**>(lua_newuserdata(L, sizeof(TBenchObject*)));
    *ud = g_object;
    lua_newtable(L);
    lua_pushcfunction(L, luaIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, luaNewIndex);
    lua_setfield(L, -2, "__newindex");
    // Sets the table as the userdata's metatable, which leaves the userdata on top of the stack
    // for lua_setglobal to name it O.
    lua_setmetatable(L, -2);
    lua_setglobal(L, "O");
    lua_register(L, "Twice", luaTwice);
    // timeLuaChunk runs the timed loop and returns the chunk's result. It is recorded only when no
    // error was raised.
    const std::int64_t result = kestro::bench::timeLuaChunk(state, L, w->lua);
    if (!state.error_occurred())
        g_checks[std::string(w->name) + "/lua"] = result;
    lua_close(L);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TBenchObject object;
    g_object = &object;
    valueIndex = object.metaObject()->indexOfProperty("Value");
    for (const Workload& w : kWorkloads) {
        // &w points into the static kWorkloads array, so it stays valid while the registered
        // benchmarks run.
        benchmark::RegisterBenchmark((std::string(w.name) + "/pascal").c_str(), runPascal, &w)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(w.name) + "/lua").c_str(), runLua, &w)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    kestro::bench::CpuTimeRecorder rec;
    benchmark::RunSpecifiedBenchmarks(&rec);
    std::printf("\nCPU time ratios (target: at most 2x)\n%-12s %12s %12s   %s\n", "workload", "pascal/lua", "value", "");
    for (const Workload& w : kWorkloads) {
        const std::string n = w.name;
        const double lua = rec.seconds[n + "/lua"];
        // operator[] yields 0 for a name that did not run, so filtered-out workloads are skipped
        // here.
        if (lua <= 0) continue;
        // A side that stored nothing reads as 0, which makes the comparison show "RESULTS DIFFER".
        const bool same = g_checks[n + "/pascal"] == g_checks[n + "/lua"];
        std::printf("%-12s %11.2fx %12lld   %s\n", w.name, rec.seconds[n + "/pascal"] / lua,
                    static_cast<long long>(g_checks[n + "/lua"]), same ? "same result" : "RESULTS DIFFER");
    }
    return 0;
}
