#include "GSys/Pictures/GSpanWide.h"

#include <cstddef>

namespace {

bool gAllowed = true;

}  // namespace

void GSpanWide_Allow(bool allow)
{
    gAllowed = allow;
}

#if defined(__x86_64__)

#include <immintrin.h>

namespace {

constexpr int kLanes = 32;

// The first `count` lanes (0..32) of a block.
[[gnu::target("avx512bw,avx512vl")]] __mmask32 FirstLanes(int count)
{
    return count >= kLanes ? ~__mmask32{0} : static_cast<__mmask32>((1u << count) - 1);
}

}  // namespace

bool GSpanWide_Available()
{
    static const bool present = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    return present && gAllowed;
}

// Whole blocks with plain moves (a masked store is slower); the rest of the
// row under a mask.
[[gnu::target("avx512bw,avx512vl")]] void GSpanWide_Copy(const std::uint16_t* colour, int sourceStride,
                                                         std::uint16_t* dst, int dstStride, int count, int rows)
{
    const int whole = count / kLanes * kLanes;
    const __mmask32 tail = FirstLanes(count - whole);
    for (int r = 0; r < rows; ++r) {
        const std::uint16_t* from = colour + static_cast<std::ptrdiff_t>(r) * sourceStride;
        std::uint16_t* to = dst + static_cast<std::ptrdiff_t>(r) * dstStride;
        for (int i = 0; i < whole; i += kLanes)
            _mm512_storeu_si512(to + i, _mm512_loadu_si512(from + i));
        if (tail)
            _mm512_mask_storeu_epi16(to + whole, tail, _mm512_maskz_loadu_epi16(tail, from + whole));
    }
}

namespace {

// The kept lanes of a block: those whose colour is not the key.
[[gnu::target("avx512bw,avx512vl")]] __mmask32 KeptByKey(const __m512i& colour, const __m512i& keys)
{
    return ~_mm512_cmpeq_epi16_mask(colour, keys);
}

// The kept lanes among `lanes` of a paletted block: those whose
// transparency byte is 0.
[[gnu::target("avx512bw,avx512vl")]] __mmask32 KeptByBytes(const std::uint8_t* transparent, __mmask32 lanes)
{
    const __m256i t = _mm256_maskz_loadu_epi8(lanes, transparent);
    return lanes & ~_mm256_test_epi8_mask(t, t);
}

}  // namespace

[[gnu::target("avx512bw,avx512vl")]] void GSpanWide_KeyedCopy(const std::uint16_t* colour,
                                                              const std::uint8_t* transparent, std::uint16_t key,
                                                              int sourceStride, std::uint16_t* dst, int dstStride,
                                                              int count, int rows)
{
    const __m512i keys = _mm512_set1_epi16(static_cast<short>(key));
    const int whole = count / kLanes * kLanes;
    const __mmask32 tail = FirstLanes(count - whole);
    for (int r = 0; r < rows; ++r) {
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(r) * sourceStride;
        const std::uint16_t* from = colour + row;
        std::uint16_t* to = dst + static_cast<std::ptrdiff_t>(r) * dstStride;
        if (transparent) {
            for (int i = 0; i < count; i += kLanes) {
                const __mmask32 lanes = FirstLanes(count - i);
                const __m512i c = _mm512_maskz_loadu_epi16(lanes, from + i);
                _mm512_mask_storeu_epi16(to + i, KeptByBytes(transparent + row + i, lanes), c);
            }
            continue;
        }
        for (int i = 0; i < whole; i += kLanes) {
            const __m512i c = _mm512_loadu_si512(from + i);
            _mm512_mask_storeu_epi16(to + i, KeptByKey(c, keys), c);
        }
        if (tail) {
            const __m512i c = _mm512_maskz_loadu_epi16(tail, from + whole);
            _mm512_mask_storeu_epi16(to + whole, KeptByKey(c, keys) & tail, c);
        }
    }
}

#else

bool GSpanWide_Available()
{
    return false;
}

void GSpanWide_Copy(const std::uint16_t*, int, std::uint16_t*, int, int, int) {}
void GSpanWide_KeyedCopy(const std::uint16_t*, const std::uint8_t*, std::uint16_t, int, std::uint16_t*, int, int, int) {}

#endif
