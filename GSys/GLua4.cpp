/*
 * Loads and runs Lua source through the standard Lua library; translation hands the text back
 * unchanged.
 */
#include "GSys/GLua4.h"

#include <lua.hpp>

std::string GLua4_Translate(std::string_view source)
{
    return std::string(source);
}

void GLua4_OpenLibs(lua_State* L)
{
    luaL_openlibs(L);
}

int GLua4_Load(lua_State* L, const char* buffer, std::size_t size, const char* chunkName)
{
    const std::string code = GLua4_Translate(std::string_view(buffer, size));
    const int status = luaL_loadbuffer(L, code.data(), code.size(), chunkName);
    // On failure the error message is popped, so the caller gets only the status and the stack is
    // as before the call.
    if (status != 0)
        lua_pop(L, 1);
    return status;
}

int GLua4_PCall(lua_State* L, int nargs, int nresults)
{
    const int status = lua_pcall(L, nargs, nresults, 0);
    if (status != 0)
        lua_pop(L, 1);
    return status;
}

int GLua4_DoBuffer(lua_State* L, const char* buffer, std::size_t size, const char* chunkName)
{
    const int status = GLua4_Load(L, buffer, size, chunkName);
    // The chunk runs only when it loaded, keeping all its results; the first nonzero status is
    // returned.
    return status != 0 ? status : GLua4_PCall(L, 0, LUA_MULTRET);
}
