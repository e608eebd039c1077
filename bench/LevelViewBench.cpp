// The level editor's two waits: a frame of the level view while the designer
// scrolls over a level twice the screen's size (the statements the view runs
// on each scroll step), beside one memcpy of the frame (FrameCopy); and
// opening a level of 200, 1,000 and 5,000 objects from the level list up to
// its first drawn frame, in milliseconds, the larger beside the smallest:
// growth no worse than linear is 5 and 25.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "GSys/Lua/GLua.h"
#include "GSys/World/GMap.h"
#include "Ratio.h"
#include "SampleSession.h"
#include "editor/model/LevelList.h"

namespace fs = std::filesystem;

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

// The village again as "Crowd", with `count` villagers spread over its
// walkable ground.
void MakeCrowd(const fs::path& levels, int count)
{
    const fs::path crowd = levels / "Crowd";
    fs::remove_all(crowd);
    fs::create_directories(crowd);
    fs::copy_file(levels / "Village/Village.map", crowd / "Crowd.map", fs::copy_options::overwrite_existing);
    std::ofstream(crowd / "Crowd.cLevel")
        << "Crowd = { _w = 1600, _h = 1200, background = \"data/graphic/village.bgz\", music = \"village\", x = 400, "
           "y = 340, start = { x = 800, y = 640 } }\nCrowd.name = \"A crowd\"\n";
    GMap& map = GMap::Instance();
    map.Load("data/levels/Village/Village.map");
    // Spacing in cells that leaves room for the count on the village's map,
    // about a third of it walkable.
    const int step = std::max(1, static_cast<int>(std::sqrt(map.Width() * map.Height() / (3.5 * count))));
    int placed = 0;
    for (int cy = step / 2; cy < map.Height() && placed < count; cy += step)
        for (int cx = step / 2; cx < map.Width() && placed < count; cx += step) {
            if (map.Get(cx, cy) < 1 || map.Get(cx, cy) > 9)
                continue;
            const std::string name = "villager" + std::to_string(placed++);
            std::ofstream(crowd / (name + ".scr"))
                << "GObjects:Add({ _name = \"" << name << "\", class = \"Villager\", sprite = \"villager\", x = "
                << cx * 8 + 4 << ", y = " << cy * 8 + 4 << " })\n";
        }
}

void LevelOpen(benchmark::State& state)
{
    SampleSession sample("levelopen");
    if (!sample.Ok()) {
        state.SkipWithError("the sample tree is not built");
        return;
    }
    MakeCrowd(sample.Folder() / "data/levels", static_cast<int>(state.range(0)));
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
