// The engine's random generator: a Mersenne twister with 351 words of state,
// whose sequences scripts may rely on for a given seed.
#pragma once

#include <cstdint>

class GRandom {
public:
    static constexpr int kWords = 351;

    explicit GRandom(std::uint32_t seed) { Seed(seed); }

    // The one generator of the process, seeded with the system time at load.
    static GRandom& Instance();

    void Seed(std::uint32_t seed);
    std::uint32_t Next();
    // A real in [0, 1) made of the 32 bits of Next().
    double Real();
    // An integer in [lo, hi]; INT32_MIN when hi < lo.
    std::int32_t Range(std::int32_t lo, std::int32_t hi);

private:
    void Regenerate();

    std::uint32_t state_[kWords];
    int index_ = 0;
};
