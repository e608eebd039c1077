// The resource cache as a large level fills it: finding a registered sprite
// by its path among 200, 1,000 and 5,000 registered ones. The lookup's cost
// should not grow with the count; the ratios compare each count with 200.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

#include "GSys/Cache/GCache.h"
#include "Ratio.h"

namespace {

// A resource that loads nothing: only the table is measured.
class Blank : public CacheObj {
public:
    bool Load() override { return true; }
    void Unload() override {}
};

// Paths as a level's sprites have them: a few folders, numbered names.
std::vector<std::string> SpritePaths(int count)
{
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
        paths.push_back("Data/Graphic/Chars/" + std::to_string(i % 7) + "/Villager" + std::to_string(i) + ".spr");
    return paths;
}

void CacheLookup(benchmark::State& state)
{
    GCache cache;
    const std::vector<std::string> paths = SpritePaths(static_cast<int>(state.range(0)));
    const GCache::Factory factory = [] { return static_cast<CacheObj*>(G_NEW(Blank)); };
    for (const std::string& path : paths)
        cache.Register(path, factory);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.Register(paths[i], factory));
        i = (i + 7919) % paths.size();
    }
    if (cache.Count() != static_cast<int>(paths.size()))
        state.SkipWithError("a lookup registered a new entry");
}

BENCHMARK(CacheLookup)->Arg(200)->Arg(1000)->Arg(5000);

const bool kRatios = AddBenchRatio("CacheLookup/1000", "CacheLookup/200") &&
                     AddBenchRatio("CacheLookup/5000", "CacheLookup/200");

}  // namespace
