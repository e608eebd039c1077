// The per-frame call into the game and a short statement, through the host,
// beside a bare lua_pcall of the same function (the limit).
#include <benchmark/benchmark.h>
#include <cstring>
#include <lua.hpp>

#include "GSys/GSys.h"
#include "GSys/Lua/GLua.h"
#include "Ratio.h"

namespace {

const char* const kGame = "Game = { n = 0 }\nfunction Game:Update() self.n = self.n + 1 end\nx = 0";

// A started engine for the length of one benchmark.
struct Engine {
    Engine()
    {
        GSys_Start({.packsOptional = true});
        LuaDoString("%s", kGame);
    }
    ~Engine() { GSys_Shutdown(); }
};

// The game loop's call, prepared once as the program's idle tick holds it.
void HostMethodCall(benchmark::State& state)
{
    Engine engine;
    GLuaMethodCall update("Game", "Update");
    for (auto _ : state)
        update.Call();
}

// The same call by its names, as the editor makes calls.
void HostMethodCallByName(benchmark::State& state)
{
    Engine engine;
    for (auto _ : state)
        LuaCallMethod("Game", "Update");
}

void BareMethodCall(benchmark::State& state)
{
    Engine engine;
    lua_State* L = GLua_State();
    lua_getglobal(L, "Game");
    lua_getfield(L, -1, "Update");
    const int update = luaL_ref(L, LUA_REGISTRYINDEX);
    const int game = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, update);
        lua_rawgeti(L, LUA_REGISTRYINDEX, game);
        lua_pcall(L, 1, 0, 0);
    }
}

const char* const kStatement = "x = x + 1";

void HostDoString(benchmark::State& state)
{
    Engine engine;
    for (auto _ : state)
        LuaDoString("%s", kStatement);
}

// Compiling the statement is part of the work, as for the host.
void BareDoString(benchmark::State& state)
{
    Engine engine;
    lua_State* L = GLua_State();
    for (auto _ : state) {
        luaL_loadbuffer(L, kStatement, std::strlen(kStatement), kStatement);
        lua_pcall(L, 0, 0, 0);
    }
}

BENCHMARK(HostMethodCall);
BENCHMARK(HostMethodCallByName);
BENCHMARK(BareMethodCall);
BENCHMARK(HostDoString);
BENCHMARK(BareDoString);

const bool kRatios = AddBenchRatio("HostMethodCall", "BareMethodCall") &&
                     AddBenchRatio("HostMethodCallByName", "BareMethodCall") &&
                     AddBenchRatio("HostDoString", "BareDoString");

}  // namespace
