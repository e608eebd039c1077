#include "GSys/Core/GMem.h"

#include <cstdlib>

void* GMem_Alloc(std::size_t size, const char*, int)
{
    // Blocks are aligned for any type the engine stores, pixel planes included.
    constexpr std::size_t kAlign = 32;
    return std::aligned_alloc(kAlign, (size + kAlign - 1) / kAlign * kAlign + kAlign);
}

void GMem_Free(void* block)
{
    std::free(block);
}
