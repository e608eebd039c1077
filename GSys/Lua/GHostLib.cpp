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
    {"KRE_Refresh", Ignore, "(...)",
     "The game tells the editor to show its state again; the editor reads it after every command anyway."},
    {"KRE_SelectGO", Ignore, "(...)",
     "The game tells the editor an object was selected; the editor reads it after every command anyway."},
    {"KRE_AdjustScrollBars", Ignore, "(...)",
     "The game tells the editor the level's size changed; the editor reads it after every command anyway."},
    {"KRE_GOProperties", Ignore, "(...)",
     "The game asks for an object's properties; the editor reads it after every command anyway."},
    {"KRE_Exit", Exit, "()", "Closes the program as its window's close button does."},
    {"KRE_Version", Version, "() -> text", "The program's version."},
};

}  // namespace

void KRE_Register(lua_State* L)
{
    GLua_Register(L, kHostFunctions);
}
