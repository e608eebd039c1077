#include "editor/model/EditorLua.h"

#include <cstdarg>
#include <string>

#include "GSys/Core/GError.h"
#include "GSys/Lua/GLua.h"

int EditorLua_DoString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string statement = GSys_VFormat(format, args);
    va_end(args);
    const GBrakeScope command(GBrakeScope::Exempt);
    return LuaDoString("%s", statement.c_str());
}

int EditorLua_DoStringAnswer(std::optional<bool>& answer, const std::string& statement)
{
    const GBrakeScope command(GBrakeScope::Exempt);
    return LuaDoStringAnswer(answer, statement);
}

int EditorLua_DoFile(const char* fileName)
{
    const GBrakeScope command(GBrakeScope::Exempt);
    return LuaDoFile(fileName);
}
