#include "GSys/Display/GConsoleLib.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <lua.hpp>

#include "GSys/Display/GConsole.h"
#include "GSys/Input/GInput.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Pictures/GDisplay.h"
#include "platform/PathResolver.h"

namespace {

int ConsoleUpdate(lua_State* L)
{
    GLua_PushBool(L, GConsole::Instance().Update());
    return 1;
}

int ConsoleDraw(lua_State*)
{
    GConsole::Instance().Draw();
    return 0;
}

int ConsoleIsEnabled(lua_State* L)
{
    GLua_PushBool(L, GConsole::Instance().IsEnabled());
    return 1;
}

const GLuaFunc kConsoleFunctions[] = {
    {"GCon_Update", ConsoleUpdate, "() -> 1 or 0",
     "Lets the console take its keys (Tab opens and closes it); answers whether it is open."},
    {"GCon_Draw", ConsoleDraw, "()", "Draws the console over the frame while it is open."},
    {"GCon_IsEnabled", ConsoleIsEnabled, "() -> 1 or 0", "Whether the console is open."},
};

}  // namespace

void GConsole_Register(lua_State* L)
{
    GLua_Register(L, kConsoleFunctions);
}
