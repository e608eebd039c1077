// The resource cache: every loadable resource that scripts refer to by number
// (sprites, backgrounds, sounds, surfaces made at run time). A resource is
// registered once under its path and is known from then on by its index,
// which never changes while the program runs. Loading happens at
// registration or on first use; unloading only when a script asks for it.
#pragma once

#include "GSys/Core/GMem.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "GSys/Core/GHashTable.h"


// A cached resource. Objects are made with G_NEW (CacheObj as their first
// base) and owned by the cache, which deletes them with GMem_Delete.
class CacheObj {
public:
    CacheObj() = default;
    virtual ~CacheObj() = default;
    CacheObj(const CacheObj&) = delete;
    CacheObj& operator=(const CacheObj&) = delete;

    // Reads the resource from its path; false when it cannot. May throw
    // Exception, which the cache reports.
    virtual bool Load() = 0;
    // Frees the resource's data and keeps the object. Also called on an
    // object that is not loaded (or half loaded by a failed Load).
    virtual void Unload() = 0;
    virtual const char* GetTypeName() const { return "CacheObj"; }
    virtual const GString& GetPath() const { return path_; }

    // What kind of resource this is, asked before an entry is treated as
    // one. Every query answers false here; each kind answers true to its own.
    virtual bool IsSound() const { return false; }
    virtual bool IsSprite() const { return false; }
    virtual bool IsBackground() const { return false; }

    // Unloads the data and marks the object unloaded.
    void Evict();

    int Index() const { return index_; }
    // The second text given at registration, if any.
    const std::optional<GString>& ExtraText() const { return extra_; }
    bool IsLoaded() const { return loaded_; }
    // Kept objects survive GC_CleanAll and a single unload by script.
    bool Keep() const { return keep_; }
    void SetKeep(bool keep) { keep_ = keep; }
    // Cache clock values in milliseconds: when the cache took the object and
    // when it was last handed out by Get.
    std::uint32_t Created() const { return created_; }
    std::uint32_t LastAccess() const { return lastAccess_; }

private:
    friend class GCache;

    int index_ = -1;
    GString path_;  // as registered, letter case kept; empty for added objects
    std::optional<GString> extra_;
    bool loaded_ = false;
    bool keep_ = false;
    std::uint32_t created_ = 0;
    std::uint32_t lastAccess_ = 0;
};

class GCache {
public:
    static constexpr int kCapacity = 20000;
    // Registering the entry that brings the count here logs a warning.
    static constexpr int kWarnAt = kCapacity - 1;
    static constexpr const char* kFullWarning = "UWAGA - zostala wypelniona maxymalna liczba obiektow w cachu";

    // Makes an empty object of the right kind (with G_NEW); null on failure.
    using Factory = std::function<CacheObj*()>;

    static GCache& Instance();

    GCache();
    ~GCache();
    GCache(const GCache&) = delete;
    GCache& operator=(const GCache&) = delete;

    // The index of the entry for the path, its letter case ignored. Without
    // force a known path answers its entry; otherwise a new entry is made.
    // With preload the entry is loaded when it is not. -1 when the table is
    // full, the factory fails, or the preload fails (a new entry is then
    // removed again; a known one stays, unloaded).
    int Register(std::string_view path, const Factory& factory, const char* extra = nullptr, bool preload = false,
                 bool force = false);
    // Takes an object made and loaded elsewhere, without a path. -1 when the
    // object is null or the table is full; the caller then still owns it.
    int Add(CacheObj* object);
    // The entry, loaded on demand and stamped; null when the index is out of
    // range or Load answers false. An Exception from Load is reported and the
    // object is handed out although it is not loaded.
    CacheObj* Get(int index);
    // The entry as it is, without loading or stamping; null out of range.
    CacheObj* Peek(int index) const;
    int Count() const { return static_cast<int>(entries_.size()); }

    // Unloads every entry, kept ones too.
    void UnloadAll();
    // Unloads every entry that is not kept.
    void CleanAll();
    // Gets every entry that is not loaded.
    void PreloadAll();
    // Unloads and deletes every entry and forgets every path.
    void Reset();

    // The clock behind the stamps; the system time unless a test sets one.
    void SetClock(std::function<std::uint32_t()> clock);
    std::uint32_t Now() const;

private:
    CacheObj* Make(std::string_view path, const std::string& key, const Factory& factory, const char* extra);
    void Discard(const std::string& key, CacheObj* object);

    GVector<CacheObj*> entries_;  // entries_[i]->Index() == i
    GHashTable names_;            // lower-cased path -> its entry's index + 1
    std::function<std::uint32_t()> clock_;
};

