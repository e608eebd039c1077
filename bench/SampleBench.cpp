// The sample game's scene rendered headless, frame after frame, beside one
// memcpy of the frame (FrameCopy); with the time from start to the first
// presented frame and the resident memory after start as counters.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <unistd.h>

#include "GSys/Input/GInput.h"
#include "GSys/Lua/GLua.h"
#include "Ratio.h"
#include "SampleSession.h"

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

void SampleFrame(benchmark::State& state)
{
    SampleSession sample("sample");
    if (!sample.Ok()) {
        state.SkipWithError("the sample tree is not built");
        return;
    }
    // The program's start, up to the first frame on screen.
    while (SampleSession::PresentedFrames() == 0)
        LuaCallMethod("Game", "Update");
    const double firstFrameMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sample.Started()).count();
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
}

BENCHMARK(SampleFrame)->Unit(benchmark::kMillisecond);

const bool kRatios = AddBenchRatio("SampleFrame", "FrameCopy");

}  // namespace
