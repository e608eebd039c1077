#include "GSys/Core/GRandom.h"

#include <cstring>
#include <limits>

#include "GSys/Core/GClock.h"

namespace {
constexpr int kShift = 175;              // distance to the word mixed in
constexpr std::uint32_t kUpper = 0xFFF80000u;  // upper 13 bits
constexpr std::uint32_t kLower = 0x0007FFFFu;  // lower 19 bits
constexpr std::uint32_t kMatrix = 0xEABD75F5u;
}  // namespace

GRandom& GRandom::Instance()
{
    static GRandom generator(GSys_GetSysTime());
    return generator;
}

void GRandom::Seed(std::uint32_t seed)
{
    for (int i = 0; i < kWords; ++i) {
        seed = seed * 29943829u - 1u;
        state_[i] = seed;
    }
    index_ = 0;
}

void GRandom::Regenerate()
{
    for (int i = 0; i < kWords; ++i) {
        const std::uint32_t y = (state_[i] & kUpper) | (state_[(i + 1) % kWords] & kLower);
        state_[i] = state_[(i + kShift) % kWords] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
    }
    index_ = 0;
}

std::uint32_t GRandom::Next()
{
    if (index_ == kWords)
        Regenerate();
    std::uint32_t y = state_[index_++];
    y ^= y >> 11;
    y ^= (y & 0xCABCA5u) << 7;
    y ^= (y & 0xFFFFFFABu) << 15;
    y ^= y >> 17;
    return y;
}

double GRandom::Real()
{
    // The 32 bits become the top of the fraction of a double in [1, 2).
    const std::uint32_t v = Next();
    const std::uint64_t bits = (static_cast<std::uint64_t>((v >> 12) | 0x3FF00000u) << 32) |
                               static_cast<std::uint32_t>(v << 20);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d - 1.0;
}

std::int32_t GRandom::Range(std::int32_t lo, std::int32_t hi)
{
    if (hi < lo)
        return std::numeric_limits<std::int32_t>::min();
    const double span = static_cast<double>(hi) - lo + 1.0;
    const std::int64_t r = static_cast<std::int64_t>(Real() * span) + lo;
    return r > hi ? hi : static_cast<std::int32_t>(r);
}
