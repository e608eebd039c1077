#include "GSys/Core/GMem.h"

#include "GSys/Core/GMemTracker.h"

void* GMem_Alloc(std::size_t size, const char* file, int line)
{
    return GMemTracker::Instance().AllocateFor(size, kMemNew, file, line, nullptr);
}

void GMem_Free(void* block)
{
    if (block)
        GMemTracker::Instance().Release(block, kMemDelete);
}
