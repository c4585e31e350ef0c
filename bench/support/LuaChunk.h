#pragma once
// Times a Lua chunk on a prepared state: loaded once, then called once per
// iteration; gives the chunk's last integer result (0 when it did not load,
// the error going to the benchmark).

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdint>

namespace kestro::bench {

inline std::int64_t timeLuaChunk(benchmark::State& state, lua_State* L, const char* chunk)
{
    if (luaL_loadstring(L, chunk) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        return 0;
    }
    std::int64_t result = 0;
    for (auto _ : state) {
        lua_pushvalue(L, -1);
        lua_call(L, 0, 1);
        result = lua_tointeger(L, -1);
        lua_pop(L, 1);
    }
    return result;
}

} // namespace kestro::bench
