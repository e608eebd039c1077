// Lua 5.1's own library as the game's scripts reach it, with the holes that
// a script line could fall through closed: counts that overflow an int and
// run off the stack (unpack), positions that wrap around at the int limits,
// patterns whose matching recurses past the C stack, formats whose numbers
// have no integer form, and memory without a bound.
#pragma once

#include <cstddef>

struct lua_State;

// A state whose scripts' blocks together never pass `limit` bytes: inside a
// protected call of the host (GLuaLimitScope) an allocation beyond it fails
// as Lua's "not enough memory" error, which the script sees like any other,
// instead of the machine running out. Close it with GLuaGuard_CloseState.
lua_State* GLuaGuard_NewState(std::size_t limit);
void GLuaGuard_CloseState(lua_State* L);

// Marks a protected call of the host for the state's memory limit: Lua
// catches the error there. Outside one, the engine's own calls (pushing a
// name, making a table) have no protection, and an allocation refused there
// would end the program, so they may pass the limit by what they take.
class GLuaLimitScope {
public:
    explicit GLuaLimitScope(lua_State* L);
    ~GLuaLimitScope();
    GLuaLimitScope(const GLuaLimitScope&) = delete;
    GLuaLimitScope& operator=(const GLuaLimitScope&) = delete;

private:
    int* depth_;
};

// Replaces functions of the opened base, string, table, math, os and io
// libraries by checked ones with the same results for sound arguments. Runs
// before the Lua 4 names are given, so that they name the checked ones.
void GLuaGuard_Libraries(lua_State* L);

// A number argument as a whole number: truncated toward zero, NaN as 0, and
// clamped to +-2^53, where doubles still count every whole number (so an
// infinity or 1e300 stands for "beyond any end").
long long GLuaGuard_ToInteger(double n);

// Moving more table elements than this in one insert or remove is refused:
// a position or n far off the table's size would stall the game for
// minutes, one element at a time.
constexpr double kLuaMaxShift = 1 << 24;
