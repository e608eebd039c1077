#include "GSys/Core/GMem.h"

#include "GSys/Core/GMemTracker.h"

#if defined(__SANITIZE_ADDRESS__)
#include <cstdlib>

// Under AddressSanitizer blocks come straight from the heap, so that it sees
// their real bounds; the tracker's guards would hide overruns from it.
void* GMem_Alloc(std::size_t size, const HeapOwner&)
{
    constexpr std::size_t kAlign = 32;
    return std::aligned_alloc(kAlign, (size + kAlign - 1) / kAlign * kAlign + kAlign);
}

void GMem_Free(void* block)
{
    std::free(block);
}
#else
void* GMem_Alloc(std::size_t size, const HeapOwner& owner)
{
    return GMemTracker::Instance().AllocateFor(size, kMemNew, owner.file, owner.line, owner.function);
}

void GMem_Free(void* block)
{
    if (block)
        GMemTracker::Instance().Release(block, kMemDelete);
}
#endif

bool GMem_UseTrackerHeap()
{
    Heap_Use({GMem_Alloc, GMem_Free});
    return true;
}
