// The memory tracker: every block the engine allocates through GMem gets
// guard words on both sides, recognisable fill patterns and a record of its
// owner (source file, line, function), kept in a hash table by address. A
// release of an address that was never handed out, overwritten guards (when
// validating) and an exhausted heap are logged to "memory.log"; what is
// still allocated when the program ends is reported in "memleaks.log",
// which is deleted again when nothing leaked. Thread-safe: the music
// workers and the mixer allocate too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// One live block.
struct GMemUnit {
    std::uint32_t actualSize;    // reported size + 32
    std::uint32_t reportedSize;  // what the caller asked for
    std::uint8_t* actualAddress;  // the prefix guard's start
    std::uint8_t* reportedAddress;  // actual + 16: what the caller gets
    char sourceFile[40];
    char sourceFunction[40];
    std::uint32_t sourceLine;
    std::uint32_t allocationType;
    bool breakOnDeallocation;
    bool breakOnReallocation;
    std::uint32_t allocationNumber;
    GMemUnit* next;
    GMemUnit* previous;
    void* heapBlock;  // what the heap handed out (aligned; holds the actual block)
};

enum GMemMethod : std::uint32_t {
    kMemUnknown,
    kMemNew,
    kMemNewArray,
    kMemMalloc,
    kMemCalloc,
    kMemRealloc,
    kMemDelete,
    kMemDeleteArray,
    kMemFree,
};

struct GMemStatistics {
    std::uint64_t totalReported = 0, totalActual = 0;
    std::uint64_t peakReported = 0, peakActual = 0;
    std::uint64_t accumulatedReported = 0, accumulatedActual = 0;
    std::uint32_t units = 0, peakUnits = 0, accumulatedUnits = 0;
};

class GMemTracker {
public:
    static constexpr std::uint32_t kPrefix = 0xBAADF00D;
    static constexpr std::uint32_t kPostfix = 0xDEADC0DE;
    static constexpr std::uint32_t kUnused = 0xFEEDFACE;
    static constexpr std::uint32_t kReleased = 0xDEADBEEF;
    static constexpr std::size_t kGuardBytes = 16;
    static constexpr std::size_t kBuckets = 4096;
    static constexpr std::size_t kReservoirUnits = 256;

    struct Options {
        bool alwaysLogAll = false;
        bool alwaysValidateAll = false;
        bool randomWipe = false;
        bool cleanLogFirst = false;
    };

    static GMemTracker& Instance();

    // The owner of the next allocation or release; "??" parts when null.
    void SetOwner(const char* file, int line, const char* function);
    // The reported address, 32-byte aligned, of a block of `size` bytes
    // followed by at least 32 spare bytes; null (logged) when the heap has
    // none.
    void* Allocate(std::size_t size, GMemMethod method);
    // A null address is accepted. An address never handed out is logged and
    // left alone.
    void Release(void* address, GMemMethod method);
    // Both with their owner, set and used under one lock, so that threads
    // never take each other's owner.
    void* AllocateFor(std::size_t size, GMemMethod method, const char* file, int line, const char* function);
    void ReleaseFor(void* address, GMemMethod method, const char* file, int line, const char* function);

    // True when both guards of the block are whole (logs the damage).
    bool ValidateUnit(const GMemUnit& unit);
    void ValidateAll();
    // The live block at a reported address; null when there is none.
    const GMemUnit* Find(const void* address) const;

    GMemStatistics Statistics() const;
    Options& Settings() { return options_; }
    // Written when the program ends and again after every release that
    // follows; deleted when nothing leaked.
    void WriteLeakReport();
    // From now on every release rewrites the leak report.
    void ProgramEnding();

    // "file(00042)::function" of a unit, as the logs show owners.
    static std::string OwnerText(const char* file, std::uint32_t line, const char* function);
    // "1,234 bytes", "12.05K" or "3.50M" after the byte count.
    static std::string SizeText(std::uint32_t bytes);

private:
    GMemTracker() = default;
    GMemUnit* TakeUnit();
    void Log(const char* format, ...);
    void DumpUnit(const GMemUnit& unit, const char* prefix);
    void Wipe(const GMemUnit& unit);
    void ClearOwner();
    // The owner set for the operation under way, as the log shows it; only
    // made when something is logged.
    std::string PendingOwner() const;
    static std::size_t Bucket(const void* reported);

    mutable std::recursive_mutex mutex_;
    GMemUnit* buckets_[kBuckets] = {};
    GMemUnit* reservoir_ = nullptr;
    void** reservoirBlocks_ = nullptr;
    std::size_t reservoirBlockCount_ = 0;
    std::uint32_t counter_ = 0;
    const char* ownerFile_ = nullptr;
    const char* ownerFunction_ = nullptr;
    int ownerLine_ = 0;
    GMemStatistics statistics_;
    Options options_;
    bool ending_ = false;
    bool logStarted_ = false;
};
