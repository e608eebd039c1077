#include "GSys/Cache/GCacheLib.h"

#include <lua.hpp>

#include "GSys/Cache/GCache.h"
#include "GSys/Lua/GLua.h"

namespace {

int GCount(lua_State* L)
{
    lua_pushnumber(L, GCache::Instance().Count());
    return 1;
}

int GPath(lua_State* L)
{
    if (const CacheObj* object = GCache::Instance().Peek(GLua_CheckInt(L, 1)))
        lua_pushstring(L, object->GetPath().c_str());
    else
        lua_pushnil(L);
    return 1;
}

int GType(lua_State* L)
{
    if (const CacheObj* object = GCache::Instance().Peek(GLua_CheckInt(L, 1)))
        lua_pushstring(L, object->GetTypeName());
    else
        lua_pushnil(L);
    return 1;
}

int GAccessDelay(lua_State* L)
{
    const GCache& cache = GCache::Instance();
    const CacheObj* object = cache.Peek(GLua_CheckInt(L, 1));
    if (!object)
        lua_pushnumber(L, 0);
    else if (!object->IsLoaded())
        lua_pushnumber(L, -1);
    else
        lua_pushnumber(L, cache.Now() - object->LastAccess());  // unsigned: right across the clock's wrap
    return 1;
}

int IsLoaded(lua_State* L)
{
    const CacheObj* object = GCache::Instance().Peek(GLua_CheckInt(L, 1));
    GLua_PushBool(L, object && object->IsLoaded());
    return 1;
}

int UnloadAll(lua_State*)
{
    GCache::Instance().UnloadAll();
    return 0;
}

int CleanAll(lua_State*)
{
    GCache::Instance().CleanAll();
    return 0;
}

int PreloadAll(lua_State*)
{
    GCache::Instance().PreloadAll();
    return 0;
}

const GLuaFunc kCacheFunctions[] = {
    {"GC_GCount", GCount, "() -> count", "Number of entries in the resource cache."},
    {"GC_GPath", GPath, "(index) -> path", "Path of a cache entry; nil for an index out of range."},
    {"GC_GType", GType, "(index) -> type", "Kind of a cache entry by name; nil for an index out of range."},
    {"GC_GAccessDelay", GAccessDelay, "(index) -> ms",
     "Milliseconds since the entry was last used; -1 when it is not loaded, 0 out of range."},
    {"GC_IsLoaded", IsLoaded, "(index) -> 1 or 0", "Whether the entry is loaded now."},
    {"GC_UnloadAll", UnloadAll, "()", "Unloads every entry, kept ones too."},
    {"GC_CleanAll", CleanAll, "()", "Unloads every entry that is not marked to be kept."},
    {"GC_PreloadAll", PreloadAll, "()", "Loads every entry that is not loaded yet."},
};

}  // namespace

void GCache_Register(lua_State* L)
{
    GLua_Register(L, kCacheFunctions);
}
