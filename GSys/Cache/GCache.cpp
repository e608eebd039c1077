#include "GSys/Cache/GCache.h"

#include <cctype>

#include "GSys/Core/GClock.h"
#include "GSys/Core/GError.h"
#include "GSys/Core/GException.h"
#include "GSys/Core/GMem.h"
#include "platform/GameName.h"

void CacheObj::Evict()
{
    Unload();
    loaded_ = false;
}

GCache& GCache::Instance()
{
    static GCache cache;
    return cache;
}

GCache::GCache() : names_(kCapacity)
{
    entries_.reserve(kCapacity);
}

GCache::~GCache()
{
    Reset();
}

int GCache::Register(std::string_view path, const Factory& factory, const char* extra, bool preload, bool force)
{
    const std::string key = GameName_Lower(path);
    // A known path answers its index without reading its object.
    const GHashTable::Value known = force ? 0 : names_.Find(key);
    const bool made = !known;
    CacheObj* object = made ? Make(path, key, factory, extra) : entries_[known - 1];
    if (!object)
        return -1;
    const int index = made ? object->index_ : static_cast<int>(known - 1);
    if (preload && !object->loaded_ && !Get(index)) {
        // Only an entry just made (and still the last) goes: the indices of
        // all others are in use.
        if (made && entries_.back() == object)
            Discard(key, object);
        return -1;
    }
    if (Count() == kWarnAt)
        GSys_Error("%s", kFullWarning);
    return index;
}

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
        object->extra_ = GString(extra);
    object->created_ = Now();
    entries_.push_back(object);
    // A forced duplicate leaves the name with the entry registered first.
    names_.Insert(key, static_cast<GHashTable::Value>(object->index_) + 1);
    return object;
}

void GCache::Discard(const std::string& key, CacheObj* object)
{
    if (names_.Find(key) == static_cast<GHashTable::Value>(object->index_) + 1)
        names_.Remove(key);
    entries_.pop_back();
    object->Unload();
    GMem_Delete(object);
}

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

CacheObj* GCache::Peek(int index) const
{
    return index >= 0 && index < Count() ? entries_[static_cast<std::size_t>(index)] : nullptr;
}

void GCache::UnloadAll()
{
    for (CacheObj* object : entries_)
        object->Evict();
}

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

void GCache::Reset()
{
    for (CacheObj* object : entries_) {
        object->Unload();
        GMem_Delete(object);
    }
    entries_.clear();
    names_.Clear();
}

void GCache::SetClock(std::function<std::uint32_t()> clock)
{
    clock_ = std::move(clock);
}

std::uint32_t GCache::Now() const
{
    return clock_ ? clock_() : GSys_GetSysTime();
}
