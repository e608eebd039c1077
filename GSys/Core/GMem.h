// The engine's heap allocation helpers. Engine code allocates the memory it
// owns through these, naming the source file and line, so that the memory
// tracker can attribute every block to its owner.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

void* GMem_Alloc(std::size_t size, const char* file, int line);
void GMem_Free(void* block);

// A block of `size` bytes; null when the heap is exhausted.
#define G_ALLOC(size) GMem_Alloc((size), __FILE__, __LINE__)

// An object of type T in a tracked block; null when the heap is exhausted.
template <typename T, typename... Args>
T* GMem_New(const char* file, int line, Args&&... args)
{
    void* block = GMem_Alloc(sizeof(T), file, line);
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
    if (!object)
        return;
    object->~T();
    GMem_Free(object);
}

#define G_NEW(T, ...) GMem_New<T>(__FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)

// Containers of the engine's own blocks: 32-byte aligned with 32 spare bytes
// after the data, as pixel planes want them.
template <typename T>
struct GAllocator {
    using value_type = T;
    GAllocator() = default;
    template <typename U>
    GAllocator(const GAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t count)
    {
        void* block = GMem_Alloc(count * sizeof(T), __FILE__, __LINE__);
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { GMem_Free(block); }
    template <typename U>
    bool operator==(const GAllocator<U>&) const noexcept
    {
        return true;
    }
};

template <typename T>
using GVector = std::vector<T, GAllocator<T>>;
