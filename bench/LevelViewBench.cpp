// The level editor's two waits: a frame of the level view while the designer
// scrolls over a level twice the screen's size (the statements the view runs
// on each scroll step), beside one memcpy of the frame (FrameCopy); and
// opening a level of 200, 1,000 and 5,000 objects from the level list up to
// its first drawn frame, in milliseconds, the larger beside the smallest:
// growth no worse than linear is 5 and 25.
#include <benchmark/benchmark.h>

#include "GSys/Lua/GLua.h"
#include "Ratio.h"
#include "SampleSession.h"
#include "editor/model/LevelList.h"

namespace {

void LevelViewScroll(benchmark::State& state)
{
    SampleSession sample("levelview");
    if (!sample.Ok()) {
        state.SkipWithError("the sample tree is not built");
        return;
    }
    LuaDoString("Game:LoadLevel(\"Village\",0)");
    // Steps of a line or a page of the scroll bars, over the whole level.
    int x = 0, y = 0;
    for (auto _ : state) {
        x = (x + 37) % 800;
        y = (y + 23) % 600;
        LuaDoString("Lev.x = %d", x);
        LuaDoString("Lev.y = %d", y - 40);
        LuaDoString("Game:Draw()");
    }
}

void LevelOpen(benchmark::State& state)
{
    SampleSession sample("levelopen");
    if (!sample.Ok()) {
        state.SkipWithError("the sample tree is not built");
        return;
    }
    sample.MakeCrowd(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(LevelList_Read());
        LuaDoString("Game:LoadLevel(\"Crowd\",0)");
        LuaDoString("Game:Draw()");
    }
    state.counters["objects"] = LuaGetNumber("GObjects.n");
}

BENCHMARK(LevelViewScroll)->Unit(benchmark::kMillisecond);
BENCHMARK(LevelOpen)->Arg(200)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

const bool kRatios = AddBenchRatio("LevelViewScroll", "FrameCopy") && AddBenchRatio("LevelOpen/1000", "LevelOpen/200") &&
                     AddBenchRatio("LevelOpen/5000", "LevelOpen/200");

}  // namespace
