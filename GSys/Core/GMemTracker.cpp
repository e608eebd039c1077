#include "GSys/Core/GMemTracker.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string_view>

namespace {

const char* const kMethodNames[] = {"Unknown", "new", "new[]", "malloc", "calloc", "realloc", "delete", "delete[]", "free"};
const char* const kLogFile = "memory.log";
const char* const kLeakFile = "memleaks.log";
// Reported blocks are aligned for any type the engine stores, pixel planes
// included, and followed by the postfix guard and 32 spare bytes that
// pixel loops may read past their last pixel.
constexpr std::size_t kAlign = 32;
constexpr std::size_t kSpare = 32;

const char* MethodName(std::uint32_t method)
{
    return method < std::size(kMethodNames) ? kMethodNames[method] : kMethodNames[0];
}

// Cut to fit and terminated; every allocation does it twice, so no printf.
void CopyName(char (&to)[40], const char* from)
{
    const std::string_view name = from ? from : "??";
    const std::size_t length = std::min(name.size(), sizeof to - 1);
    std::memcpy(to, name.data(), length);
    to[length] = '\0';
}

const char* BaseName(const char* path)
{
    if (!path)
        return "??";
    const char* base = path;
    for (const char* at = path; *at; ++at)
        if (*at == '/' || *at == '\\')
            base = at + 1;
    return base;
}

// The pattern's bytes, lowest first, over `bytes` bytes from `at` (which
// need not be aligned: the postfix guard follows any size). Blocks as large
// as film frames are wiped on every allocation and release, so this goes
// eight bytes at a time.
void FillWords(std::uint8_t* at, std::size_t bytes, std::uint32_t pattern)
{
    const std::uint64_t twice = pattern | (std::uint64_t{pattern} << 32);
    const std::size_t longs = bytes / 8;
    for (std::size_t k = 0; k < longs; ++k)
        std::memcpy(at + 8 * k, &twice, 8);
    for (std::size_t i = longs * 8; i < bytes; ++i)
        at[i] = static_cast<std::uint8_t>(pattern >> (8 * (i % 4)));
}

bool HoldsWords(const std::uint8_t* at, std::size_t bytes, std::uint32_t pattern)
{
    for (std::size_t i = 0; i < bytes; ++i)
        if (at[i] != static_cast<std::uint8_t>(pattern >> (8 * (i % 4))))
            return false;
    return true;
}

std::string Address(const void* address)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%08" PRIXPTR, reinterpret_cast<std::uintptr_t>(address));
    return text;
}

}  // namespace

GMemTracker& GMemTracker::Instance()
{
    // Never destroyed: static objects release their blocks through it while
    // the program ends.
    static GMemTracker* tracker = [] {
        auto* made = new GMemTracker;
        std::atexit([] {
            GMemTracker& ending = *tracker;
            ending.ProgramEnding();
            ending.WriteLeakReport();
        });
        return made;
    }();
    return *tracker;
}

void GMemTracker::SetOwner(const char* file, int line, const char* function)
{
    std::lock_guard lock(mutex_);
    if (options_.alwaysLogAll && (ownerFile_ || ownerFunction_))
        Log("[I] NOTE! Possible destructor chain: previous owner is %s", PendingOwner().c_str());
    ownerFile_ = file;
    ownerLine_ = line;
    ownerFunction_ = function;
}

std::string GMemTracker::PendingOwner() const
{
    return OwnerText(BaseName(ownerFile_), static_cast<std::uint32_t>(ownerLine_), ownerFunction_);
}

void GMemTracker::ClearOwner()
{
    ownerFile_ = nullptr;
    ownerFunction_ = nullptr;
    ownerLine_ = 0;
}

// Reported addresses are multiples of kAlign: the bits below it would leave
// buckets unused.
std::size_t GMemTracker::Bucket(const void* reported)
{
    return (reinterpret_cast<std::uintptr_t>(reported) / kAlign) & (kBuckets - 1);
}

GMemUnit* GMemTracker::TakeUnit()
{
    if (!reservoir_) {
        auto* units = static_cast<GMemUnit*>(std::calloc(kReservoirUnits, sizeof(GMemUnit)));
        auto** blocks = static_cast<void**>(std::realloc(reservoirBlocks_, (reservoirBlockCount_ + 1) * sizeof(void*)));
        if (!units || !blocks) {
            std::free(units);
            if (blocks)
                reservoirBlocks_ = blocks;
            return nullptr;
        }
        reservoirBlocks_ = blocks;
        reservoirBlocks_[reservoirBlockCount_++] = units;
        for (std::size_t i = 0; i + 1 < kReservoirUnits; ++i)
            units[i].next = &units[i + 1];
        reservoir_ = units;
    }
    GMemUnit* unit = reservoir_;
    reservoir_ = unit->next;
    return unit;
}

void* GMemTracker::Allocate(std::size_t size, GMemMethod method)
{
    std::lock_guard lock(mutex_);
    ++counter_;
    if (options_.alwaysLogAll)
        Log("[+] %05u %8s of size 0x%08zX(%08zu) by %s", counter_, MethodName(method), size, size,
            PendingOwner().c_str());
    // The record keeps sizes in 32 bits.
    if (size > UINT32_MAX - 2 * kGuardBytes) {
        Log("[!] Request for allocation failed. Out of memory.");
        ClearOwner();
        return nullptr;
    }
    GMemUnit* unit = TakeUnit();
    if (!unit) {
        Log("[!] Unable to allocate RAM for internal memory tracking data");
        ClearOwner();
        return nullptr;
    }
    // The heap block: alignment room and the prefix, the data, the postfix
    // and the spare bytes.
    // Aligned by hand: the C library's aligned allocation skips its
    // per-thread cache and splits blocks, slower the more the heap is cut up.
    const std::size_t heapBytes = 2 * kGuardBytes + size + kGuardBytes + kSpare + kAlign;
    void* block = std::malloc(heapBytes);
    if (!block) {
        unit->next = reservoir_;
        reservoir_ = unit;
        Log("[!] Request for allocation failed. Out of memory.");
        ClearOwner();
        return nullptr;
    }
    auto* heap = static_cast<std::uint8_t*>(block);
    heap += (kAlign - reinterpret_cast<std::uintptr_t>(heap) % kAlign) % kAlign;
    *unit = {};
    unit->heapBlock = block;
    unit->actualAddress = heap + kGuardBytes;
    unit->reportedAddress = heap + 2 * kGuardBytes;
    unit->actualSize = static_cast<std::uint32_t>(size + 2 * kGuardBytes);
    unit->reportedSize = static_cast<std::uint32_t>(size);
    unit->sourceLine = static_cast<std::uint32_t>(ownerLine_);
    unit->allocationType = method;
    unit->allocationNumber = counter_;
    CopyName(unit->sourceFile, BaseName(ownerFile_));
    CopyName(unit->sourceFunction, ownerFunction_);

    GMemUnit*& bucket = buckets_[Bucket(unit->reportedAddress)];
    unit->next = bucket;
    if (bucket)
        bucket->previous = unit;
    bucket = unit;

    GMemStatistics& s = statistics_;
    s.totalReported += unit->reportedSize;
    s.totalActual += unit->actualSize;
    s.accumulatedReported += unit->reportedSize;
    s.accumulatedActual += unit->actualSize;
    ++s.units;
    ++s.accumulatedUnits;
    s.peakReported = std::max(s.peakReported, s.totalReported);
    s.peakActual = std::max(s.peakActual, s.totalActual);
    s.peakUnits = std::max(s.peakUnits, s.units);

    Wipe(*unit);
    if (method == kMemCalloc)
        std::memset(unit->reportedAddress, 0, size);
    if (options_.alwaysValidateAll)
        ValidateAll();
    if (options_.alwaysLogAll)
        Log("[+] ---->             addr %s", Address(unit->reportedAddress).c_str());
    ClearOwner();
    return unit->reportedAddress;
}

void GMemTracker::Wipe(const GMemUnit& unit)
{
    FillWords(unit.actualAddress, kGuardBytes, kPrefix);
    FillWords(unit.reportedAddress + unit.reportedSize, kGuardBytes, kPostfix);
    std::uint32_t unused = kUnused;
    if (options_.randomWipe) {
        static std::mt19937 random(std::random_device{}());
        unused = static_cast<std::uint32_t>(random());
    }
    FillWords(unit.reportedAddress, unit.reportedSize, unused);
}

void GMemTracker::Release(void* address, GMemMethod method)
{
    std::lock_guard lock(mutex_);
    if (!address) {
        if (options_.alwaysLogAll)
            Log("[-] ----- %8s of NULL                      by %s", MethodName(method), PendingOwner().c_str());
        ClearOwner();
        return;
    }
    if (options_.alwaysLogAll)
        Log("[-] ----- %8s of addr %s           by %s", MethodName(method), Address(address).c_str(),
            PendingOwner().c_str());
    GMemUnit* unit = const_cast<GMemUnit*>(Find(address));
    if (!unit) {
        Log("[!] %s", "Request to deallocate RAM that was never allocated");
        ClearOwner();
        return;
    }
    FillWords(unit->reportedAddress, unit->reportedSize, kReleased);
    std::free(unit->heapBlock);
    if (unit->previous)
        unit->previous->next = unit->next;
    else
        buckets_[Bucket(unit->reportedAddress)] = unit->next;
    if (unit->next)
        unit->next->previous = unit->previous;
    statistics_.totalReported -= unit->reportedSize;
    statistics_.totalActual -= unit->actualSize;
    --statistics_.units;
    *unit = {};
    unit->next = reservoir_;
    reservoir_ = unit;
    ClearOwner();
    if (options_.alwaysValidateAll)
        ValidateAll();
    if (ending_)
        WriteLeakReport();
}

const GMemUnit* GMemTracker::Find(const void* address) const
{
    std::lock_guard lock(mutex_);
    for (const GMemUnit* unit = buckets_[Bucket(address)]; unit; unit = unit->next)
        if (unit->reportedAddress == address)
            return unit;
    return nullptr;
}

bool GMemTracker::ValidateUnit(const GMemUnit& unit)
{
    std::lock_guard lock(mutex_);
    bool whole = true;
    if (!HoldsWords(unit.actualAddress, kGuardBytes, kPrefix)) {
        Log("[!] A memory allocation unit was corrupt because of an underrun:");
        DumpUnit(unit, "  ");
        whole = false;
    }
    if (!HoldsWords(unit.reportedAddress + unit.reportedSize, kGuardBytes, kPostfix)) {
        Log("[!] A memory allocation unit was corrupt because of an overrun:");
        DumpUnit(unit, "  ");
        whole = false;
    }
    return whole;
}

void GMemTracker::ValidateAll()
{
    std::lock_guard lock(mutex_);
    std::uint32_t walked = 0, problems = 0;
    for (const GMemUnit* bucket : buckets_)
        for (const GMemUnit* unit = bucket; unit; unit = unit->next) {
            ++walked;
            if (!ValidateUnit(*unit))
                ++problems;
        }
    if (walked != statistics_.units) {
        Log("[!] Memory tracking hash table corrupt!");
        ++problems;
    }
    if (problems)
        Log("[!] While validting all allocation units, %u allocation unit(s) were found to have problems", problems);
}

void GMemTracker::DumpUnit(const GMemUnit& unit, const char* prefix)
{
    Log("[I] %sAddress (reported): %s", prefix, Address(unit.reportedAddress).c_str());
    Log("[I] %sAddress (actual)  : %s", prefix, Address(unit.actualAddress).c_str());
    Log("[I] %sSize (reported)   : 0x%08X (%s)", prefix, unit.reportedSize, SizeText(unit.reportedSize).c_str());
    Log("[I] %sSize (actual)     : 0x%08X (%s)", prefix, unit.actualSize, SizeText(unit.actualSize).c_str());
    Log("[I] %sOwner             : %s(%u)::%s", prefix, unit.sourceFile, unit.sourceLine, unit.sourceFunction);
    Log("[I] %sAllocation type   : %s", prefix, MethodName(unit.allocationType));
    Log("[I] %sAllocation number : %u", prefix, unit.allocationNumber);
}

GMemStatistics GMemTracker::Statistics() const
{
    std::lock_guard lock(mutex_);
    return statistics_;
}

void GMemTracker::ProgramEnding()
{
    std::lock_guard lock(mutex_);
    ending_ = true;
}

std::string GMemTracker::OwnerText(const char* file, std::uint32_t line, const char* function)
{
    char text[128];
    std::snprintf(text, sizeof text, "%s(%05u)::%s", file ? file : "??", line, function ? function : "??");
    return text;
}

std::string GMemTracker::SizeText(std::uint32_t bytes)
{
    // The digits with a ',' between groups of three.
    const std::string digits = std::to_string(bytes);
    std::string count;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            count += ',';
        count += digits[i];
    }
    char text[64];
    if (bytes <= 1024)
        std::snprintf(text, sizeof text, "%10s bytes     ", count.c_str());
    else if (bytes <= 1048576)
        std::snprintf(text, sizeof text, "%10s (%7.2fK)", count.c_str(), bytes / 1024.0);
    else
        std::snprintf(text, sizeof text, "%10s (%7.2fM)", count.c_str(), bytes / 1048576.0);
    return text;
}

void GMemTracker::Log(const char* format, ...)
{
    char message[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    if (options_.cleanLogFirst && !logStarted_) {
        std::remove(kLogFile);
        if (std::FILE* file = std::fopen(kLogFile, "ab")) {
            const std::string dashes(80, '-');
            const std::time_t now = std::time(nullptr);
            char when[64];
            std::strftime(when, sizeof when, "%c", std::localtime(&now));
            std::fprintf(file, "%s\r\n\r\n      %s - Memory logging file created on %s\r\n%s\r\n\r\n", dashes.c_str(),
                         kLogFile, when, dashes.c_str());
            std::fprintf(file, "This file contains a log of all memory operations performed during the last run.\r\n"
                               "Interpreting this log:\r\n"
                               "  [!] error    [+] allocation    [~] reallocation    [-] deallocation\r\n"
                               "  [I] information    [F] induced failure    [D] tracker debugging\r\n\r\n");
            std::fclose(file);
        }
    }
    logStarted_ = true;
    if (std::FILE* file = std::fopen(kLogFile, "ab")) {
        std::fprintf(file, "%s\r\n", message);
        std::fclose(file);
    }
}

void GMemTracker::WriteLeakReport()
{
    std::lock_guard lock(mutex_);
    std::FILE* file = std::fopen(kLeakFile, "w+b");
    if (!file)
        return;
    const std::string dashes(130, '-');
    const std::time_t now = std::time(nullptr);
    const std::tm* t = std::localtime(&now);
    std::fprintf(file, "\r\n%s\r\n", dashes.c_str());
    std::fprintf(file, "|                                          Memory leak report for:  %02d/%02d/%04d %02d:%02d:%02d"
                       "                                            |\r\n",
                 t->tm_mon + 1, t->tm_mday, t->tm_year + 1900, t->tm_hour, t->tm_min, t->tm_sec);
    std::fprintf(file, "|                                                     Kerevan v.1.0"
                       "                                                                |\r\n");
    std::fprintf(file, "%s\r\n\r\n", dashes.c_str());
    const std::uint32_t leaks = statistics_.units;
    if (leaks == 0) {
        std::fprintf(file, "Congratulations! No memory leaks found!\r\n");
        std::fclose(file);
        std::remove(kLeakFile);
        // Nothing is left to record: the reservoir goes back to the heap.
        for (std::size_t i = 0; i < reservoirBlockCount_; ++i)
            std::free(reservoirBlocks_[i]);
        std::free(reservoirBlocks_);
        reservoirBlocks_ = nullptr;
        reservoirBlockCount_ = 0;
        reservoir_ = nullptr;
        return;
    }
    std::fprintf(file, "%u memory leak%s found:\r\n\r\n", leaks, leaks == 1 ? "" : "s");
    std::fprintf(file, "Alloc.   Addr       Size       Addr       Size                        BreakOn BreakOn\r\n");
    std::fprintf(file, "Number Reported   Reported    Actual     Actual     Unused    Method  Dealloc Realloc Allocated by\r\n");
    std::fprintf(file, "------ ---------- ---------- ---------- ---------- ---------- -------- ------- ------- "
                       "---------------------------------------------------\r\n");
    for (const GMemUnit* bucket : buckets_)
        for (const GMemUnit* unit = bucket; unit; unit = unit->next) {
            std::uint32_t unused = 0;
            for (std::uint32_t i = 0; i + 4 <= unit->reportedSize; i += 4)
                if (HoldsWords(unit->reportedAddress + i, 4, kUnused))
                    unused += 4;
            std::fprintf(file, "%06u %s 0x%08X %s 0x%08X 0x%08X %-8s    %c       %c    %s\r\n",
                         unit->allocationNumber, Address(unit->reportedAddress).c_str(), unit->reportedSize,
                         Address(unit->actualAddress).c_str(), unit->actualSize, unused,
                         MethodName(unit->allocationType), unit->breakOnDeallocation ? 'Y' : 'N',
                         unit->breakOnReallocation ? 'Y' : 'N',
                         OwnerText(unit->sourceFile, unit->sourceLine, unit->sourceFunction).c_str());
        }
    std::fclose(file);
}

void* GMemTracker::AllocateFor(std::size_t size, GMemMethod method, const char* file, int line, const char* function)
{
    std::lock_guard lock(mutex_);
    SetOwner(file, line, function);
    return Allocate(size, method);
}

void GMemTracker::ReleaseFor(void* address, GMemMethod method, const char* file, int line, const char* function)
{
    std::lock_guard lock(mutex_);
    SetOwner(file, line, function);
    Release(address, method);
}
