// The engine's heap allocation helpers. Engine code allocates the memory it
// owns through these, naming the place that asked, so that the memory
// tracker can attribute every block to its owner. The tracker is the heap
// that containers and owned objects (platform/Heap.h) use from the start.
#pragma once

#include "platform/Heap.h"

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

// 32-byte aligned, with at least 32 spare bytes after the data, as pixel
// planes want them; null when the heap is exhausted.
void* GMem_Alloc(std::size_t size, const HeapOwner& owner);
void GMem_Free(void* block);

// A block of `size` bytes; null when the heap is exhausted.
// Makes the tracker the heap of containers and owned objects, the platform
// layer's too. Every file that includes this header runs it while the
// program loads, before its own static objects are made.
bool GMem_UseTrackerHeap();
inline const bool g_trackerHeapInUse = GMem_UseTrackerHeap();

#define G_ALLOC(size) GMem_Alloc((size), HeapOwner())

// An object of type T in a tracked block; null when the heap is exhausted.
template <typename T, typename... Args>
T* GMem_New(const HeapOwner& owner, Args&&... args)
{
    void* block = GMem_Alloc(sizeof(T), owner);
    if (!block)
        return nullptr;
    if constexpr (std::is_aggregate_v<T>)
        return new (block) T{std::forward<Args>(args)...};
    else
        return new (block) T(std::forward<Args>(args)...);
}

template <typename T>
void GMem_Delete(T* object)
{
    if (object)
        HeapDelete{GMem_Free}(object);
}

#define G_NEW(T, ...) GMem_New<T>(HeapOwner() __VA_OPT__(, ) __VA_ARGS__)

template <typename T>
using GVector = HeapVector<T>;
template <typename T>
using GUnique = HeapUnique<T>;
using GString = HeapString;
#define G_MAKE_UNIQUE(T, ...) HEAP_MAKE(T __VA_OPT__(, ) __VA_ARGS__)
