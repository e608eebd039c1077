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
    {"GCon_Update", ConsoleUpdate},
    {"GCon_Draw", ConsoleDraw},
    {"GCon_IsEnabled", ConsoleIsEnabled},
};

}  // namespace

void GConsole_Register(lua_State* L)
{
    GLua_Register(L, kConsoleFunctions);
}
