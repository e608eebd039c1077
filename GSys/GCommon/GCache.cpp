/*
 * Keeps one process-wide list of cache objects, each addressed by its position in the list, plus a
 * table from lower-cased path to object so that registering a path already known gives back the
 * same index. Objects load lazily on Get and may be evicted and loaded again later without losing
 * their index. Entries leave the list only when a newly made entry fails its preload, or all at
 * once on Clear. Times come from a clock that can be replaced. The Lua functions at the end let
 * scripts read counts, paths and load state by index and unload or preload everything.
 */
#include "GSys/GCommon/GCache.h"

#include <cctype>
#include <lua.hpp>
#include <malloc.h>

#include "GSys/GClock.h"
#include "GSys/GError.h"
#include "GSys/GException.h"
#include "GSys/GLua.h"
#include "GSys/GMem.h"

// Frees the object's data but keeps the object and its index, so the next Get loads it again.
void CacheObj::Evict()
{
    Unload();
    loaded_ = false;
}

namespace {

// Makes the keys of the name table, so paths differing only in case name one entry; the cast keeps
// negative char values out of tolower's range.
std::string LowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

GCache& GCache::Instance()
{
    static GCache cache;
    return cache;
}

// With room for kCapacity reserved, the push_back calls in Make and Add do not reallocate the list
// below that limit.
GCache::GCache() : names_(kCapacity)
{
    entries_.reserve(kCapacity);
}

GCache::~GCache()
{
    Clear();
}

// Gives the index for `path`, making an object with `factory` when the name is unknown or `force`
// asks for another one. With `preload`, a load that fails makes the call return -1. The warning
// goes out on every Register made while the count stands at exactly kWarnAt.
int GCache::Register(std::string_view path, const Factory& factory, const char* extra, bool preload, bool force)
{
    const std::string key = LowerCase(path);
    // With `force` the lookup is skipped, so a second entry for the same name is made.
    CacheObj* object = force ? nullptr : reinterpret_cast<CacheObj*>(names_.Find(key));
    const bool made = !object;
    if (made)
        object = Make(path, key, factory, extra);
    if (!object)
        return -1;
    if (preload && !object->loaded_ && !Get(object->index_)) {
        // Only an entry just made (and still the last) goes: the indices of
        // all others are in use.
        if (made && entries_.back() == object)
            Discard(key, object);
        return -1;
    }
    if (Count() == kWarnAt)
        GSys_Error("%s", kFullWarning);
    return object->index_;
}

// Null when the list is full or the factory is empty or gives null. The new index is the list
// position it is about to take, which keeps index_ equal to its place in entries_.
CacheObj* GCache::Make(std::string_view path, const std::string& key, const Factory& factory, const char* extra)
{
    if (Count() >= kCapacity)
        return nullptr;
    CacheObj* object = factory ? factory() : nullptr;
    if (!object)
        return nullptr;
    object->index_ = Count();
    object->path_ = path;
    if (extra)
        object->extra_ = extra;
    object->created_ = Now();
    entries_.push_back(object);
    // A forced duplicate leaves the name with the entry registered first.
    names_.Insert(key, reinterpret_cast<GHashTable::Value>(object));
    return object;
}

// Expects `object` to be the last entry. The name goes only if it still points at this object, so
// discarding a forced duplicate leaves the first entry findable.
void GCache::Discard(const std::string& key, CacheObj* object)
{
    if (names_.Find(key) == reinterpret_cast<GHashTable::Value>(object))
        names_.Remove(key);
    entries_.pop_back();
    object->Unload();
    GMem_Delete(object);
}

// Takes an object that is already loaded: Load is never called on it and it gets no name, so only
// its index reaches it.
int GCache::Add(CacheObj* object)
{
    if (!object || Count() >= kCapacity)
        return -1;
    object->index_ = Count();
    object->loaded_ = true;
    object->created_ = Now();
    entries_.push_back(object);
    return object->index_;
}

// Loads on first use and stamps the access time that GAccessDelay reports. An exception from Load
// is reported through GSys_Error instead of being passed on.
CacheObj* GCache::Get(int index)
{
    CacheObj* object = Peek(index);
    if (!object)
        return nullptr;
    if (!object->loaded_) {
        try {
            if (!object->Load())
                return nullptr;
            object->loaded_ = true;
        } catch (const Exception& error) {
            GSys_Error("%s", error.text());
        }
    }
    object->lastAccess_ = Now();
    return object;
}

// Reads without loading or touching the access time; any index outside 0 to Count()-1 gives null.
CacheObj* GCache::Peek(int index) const
{
    return index >= 0 && index < Count() ? entries_[static_cast<std::size_t>(index)] : nullptr;
}

void GCache::UnloadAll()
{
    for (CacheObj* object : entries_)
        object->Evict();
}

// Like UnloadAll, except that objects marked keep_ stay loaded.
void GCache::CleanAll()
{
    for (CacheObj* object : entries_)
        if (!object->keep_)
            object->Evict();
}

void GCache::PreloadAll()
{
    // By index: a Load may register further entries.
    for (int index = 0; index < Count(); ++index)
        if (!entries_[static_cast<std::size_t>(index)]->loaded_)
            Get(index);
}

// Every object is unloaded before it is deleted. Afterwards an index held from before names
// whatever entry later takes that position.
void GCache::Clear()
{
    for (CacheObj* object : entries_) {
        object->Unload();
        GMem_Delete(object);
    }
    entries_.clear();
    names_.Clear();
}

// An empty function puts GSys_GetSysTime back as the clock.
void GCache::SetClock(std::function<std::uint32_t()> clock)
{
    clock_ = std::move(clock);
}

std::uint32_t GCache::Now() const
{
    return clock_ ? clock_() : GSys_GetSysTime();
}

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

// Pushes 0 for an unknown index, -1 for an entry that is not loaded, and otherwise the clock ticks
// since its last Get.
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

int MemUsage(lua_State* L)
{
    // Bytes handed out by the heap plus the large blocks it mapped directly.
    const struct mallinfo2 info = mallinfo2();
    lua_pushnumber(L, static_cast<double>(info.uordblks + info.hblkhd));
    return 1;
}

// The names scripts call, each bound to the function beside it.
const GLuaFunc kCacheFunctions[] = {
    {"GC_GCount", GCount},
    {"GC_GPath", GPath},
    {"GC_GType", GType},
    {"GC_GAccessDelay", GAccessDelay},
    {"GC_IsLoaded", IsLoaded},
    {"GC_UnloadAll", UnloadAll},
    {"GC_CleanAll", CleanAll},
    {"GC_PreloadAll", PreloadAll},
    {"GMem_Usage", MemUsage},
};

}  // namespace

void GCache_Register(lua_State* L)
{
    GLua_Register(L, kCacheFunctions);
}
