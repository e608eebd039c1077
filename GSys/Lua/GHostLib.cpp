#include "GSys/Lua/GHostLib.h"

#include <lua.hpp>

#include "GSys/Lua/GHost.h"
#include "GSys/Lua/GLua.h"

namespace {

// The editor's notifications: the game calls them; the editor reads the game's
// state itself after each command, so they do nothing.
int Ignore(lua_State*)
{
    return 0;
}

int Exit(lua_State*)
{
    GHost_RequestClose();
    return 0;
}

int Version(lua_State* L)
{
    lua_pushstring(L, KRE_VERSION);
    return 1;
}

const GLuaFunc kHostFunctions[] = {
    {"KRE_Refresh", Ignore},
    {"KRE_SelectGO", Ignore},
    {"KRE_AdjustScrollBars", Ignore},
    {"KRE_GOProperties", Ignore},
    {"KRE_Exit", Exit},
    {"KRE_Version", Version},
};

}  // namespace

void KRE_Register(lua_State* L)
{
    GLua_Register(L, kHostFunctions);
}
