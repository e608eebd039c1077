#include "GSys/Lua/GMemLib.h"

#include <lua.hpp>

#include "GSys/Core/GMemTracker.h"
#include "GSys/Lua/GLua.h"

namespace {

// Bytes the engine's own blocks take from the heap now, guards included.
int Usage(lua_State* L)
{
    lua_pushnumber(L, static_cast<double>(GMemTracker::Instance().Statistics().totalActual));
    return 1;
}

const GLuaFunc kMemFunctions[] = {
    {"GMem_Usage", Usage, "() -> bytes", "Bytes of memory the engine holds now."},
};

}  // namespace

void GMem_Register(lua_State* L)
{
    GLua_Register(L, kMemFunctions);
}
