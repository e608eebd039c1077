#include "shell/KREScript.h"

#include <lua.hpp>

#include "GSys/GLua.h"

namespace {

std::function<void()> gCloseHook;

// The editor's notifications; the game calls them, the shell needs none.
int Ignore(lua_State*)
{
    return 0;
}

int Exit(lua_State*)
{
    if (gCloseHook)
        gCloseHook();
    return 0;
}

int Version(lua_State* L)
{
    lua_pushstring(L, KRE_VERSION);
    return 1;
}

const GLuaFunc kShellFunctions[] = {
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
    GLua_Register(L, kShellFunctions);
}

void KRE_SetCloseHook(std::function<void()> hook)
{
    gCloseHook = std::move(hook);
}
