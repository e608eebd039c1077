#include "GSys/Pictures/GSpanWide.h"

#include <cstddef>

#include "GSys/Pictures/GSpan.h"

namespace {

bool gAllowed = true;

}  // namespace

void GSpan_AllowWide(bool allow)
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

[[gnu::target("avx512bw,avx512vl")]] void GSpanWide_Copy(const GSpan& s)
{
    const int count = s.count, whole = count / kLanes * kLanes;
    const __mmask32 tail = FirstLanes(count - whole);
    for (int r = 0; r < s.rows; ++r) {
        const std::uint16_t* colour = s.colour + static_cast<std::ptrdiff_t>(r) * s.sourceStride;
        std::uint16_t* dst = s.dst + static_cast<std::ptrdiff_t>(r) * s.dstStride;
        for (int i = 0; i < whole; i += kLanes)
            _mm512_storeu_si512(dst + i, _mm512_loadu_si512(colour + i));
        if (tail)
            _mm512_mask_storeu_epi16(dst + whole, tail, _mm512_maskz_loadu_epi16(tail, colour + whole));
    }
}

// A pixel is kept when its colour is not the key, or for a paletted source
// when its transparency byte is 0.
[[gnu::target("avx512bw,avx512vl")]] void GSpanWide_KeyedCopy(const GSpan& s)
{
    const __m512i keys = _mm512_set1_epi16(static_cast<short>(s.key));
    const int count = s.count;
    for (int r = 0; r < s.rows; ++r) {
        const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(r) * s.sourceStride;
        const std::uint16_t* colour = s.colour + from;
        const std::uint8_t* transparent = s.transparent ? s.transparent + from : nullptr;
        std::uint16_t* dst = s.dst + static_cast<std::ptrdiff_t>(r) * s.dstStride;
        for (int i = 0; i < count; i += kLanes) {
            const __mmask32 lanes = FirstLanes(count - i);
            const __m512i c = _mm512_maskz_loadu_epi16(lanes, colour + i);
            __mmask32 keyed;
            if (transparent) {
                const __m256i t = _mm256_maskz_loadu_epi8(lanes, transparent + i);
                keyed = _mm256_test_epi8_mask(t, t);
            } else {
                keyed = _mm512_cmpeq_epi16_mask(c, keys);
            }
            _mm512_mask_storeu_epi16(dst + i, lanes & ~keyed, c);
        }
    }
}

#else

bool GSpanWide_Available()
{
    return false;
}

void GSpanWide_Copy(const GSpan&) {}
void GSpanWide_KeyedCopy(const GSpan&) {}

#endif
