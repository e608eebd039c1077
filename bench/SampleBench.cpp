// The sample game's scene rendered headless, frame after frame, beside one
// memcpy of the frame (FrameCopy); with the time from start to the first
// presented frame and the resident memory after start as counters.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "GSys/GSys.h"
#include "GSys/Input/GInput.h"
#include "GSys/Lua/GHost.h"
#include "GSys/Lua/GHostLib.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Pictures/GDisplay.h"
#include "platform/Presenter.h"
#include "Ratio.h"

namespace fs = std::filesystem;

namespace {

double ResidentMegabytes()
{
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

int PresentedFrames()
{
    return static_cast<HeadlessPresenter&>(GDisplay::Instance().GetPresenter()).Frames();
}

void SampleFrame(benchmark::State& state)
{
    const fs::path tree = KRE_SAMPLE_TREE;
    if (!fs::exists(tree / "logic.kre")) {
        state.SkipWithError("the sample tree is not built");
        return;
    }
    const fs::path previous = fs::current_path();
    const fs::path folder = fs::temp_directory_path() / ("kre_bench_sample_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::copy(tree, folder, fs::copy_options::recursive);
    fs::current_path(folder);

    // The program's start, in its order, up to the first frame on screen.
    const auto started = std::chrono::steady_clock::now();
    GSys_Start({});
    GSys_StartModules();
    KRE_Register(GLua_State());
    LuaDoString("GD_InitFullScreen(-1, 800, 600, 16) dofile('Logic/Main/Init.lua') Init:Initialize()"
                " dofile('Logic/Hasla.lua') Init:OnStart() dofile('Logic/Main/Game.lua') Game:Init()"
                " Game:InitGfx() Init:OnEnd() GTimer_LogicCount = function() return 1 end");
    while (PresentedFrames() == 0)
        LuaCallMethod("Game", "Update");
    const double firstFrameMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    const double residentMb = ResidentMegabytes();
    // Enter leaves the title for the scene.
    GKeyboard::Instance().SetDown(13, true);
    LuaCallMethod("Game", "Update");
    GKeyboard::Instance().SetDown(13, false);

    for (auto _ : state)
        LuaCallMethod("Game", "Update");

    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["first_frame_ms"] = firstFrameMs;
    state.counters["resident_mb"] = residentMb;
    GSys_Shutdown();
    fs::current_path(previous);
    fs::remove_all(folder);
}

BENCHMARK(SampleFrame)->Unit(benchmark::kMillisecond);

const bool kRatios = AddBenchRatio("SampleFrame", "FrameCopy");

}  // namespace
