#include "editor/model/EditorLua.h"

#include <cstdarg>
#include <string>

#include <lua.hpp>

#include "GSys/Core/GError.h"
#include "GSys/Lua/GLua.h"

namespace {

// The editor ran something that may have changed what the game shows: a
// paused game draws its next frame. Set raw, not as a statement, so that it
// is no command of its own and meets no hook of the game's globals.
int Edited(int status)
{
    if (lua_State* L = GLua_State()) {
        lua_pushstring(L, "bEdited");
        lua_pushnumber(L, 1);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    return status;
}

}  // namespace

int EditorLua_DoString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string statement = GSys_VFormat(format, args);
    va_end(args);
    const GBrakeScope command(GBrakeScope::Exempt);
    return Edited(LuaDoString("%s", statement.c_str()));
}

int EditorLua_DoStringAnswer(std::optional<bool>& answer, const std::string& statement)
{
    const GBrakeScope command(GBrakeScope::Exempt);
    return Edited(LuaDoStringAnswer(answer, statement));
}

int EditorLua_DoFile(const char* fileName)
{
    const GBrakeScope command(GBrakeScope::Exempt);
    return Edited(LuaDoFile(fileName));
}
