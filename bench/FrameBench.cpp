// A full frame of the kind the game draws: a background with depth, 200
// sprites drawn with the depth tests, 20 lines of font text and the flip to
// the (headless) presenter, beside one memcpy of the frame (the limit).
#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "GSys/Display/GFonts.h"
#include "GSys/GSys.h"
#include "GSys/Pictures/GDisplay.h"
#include "GSys/Pictures/GSurface.h"
#include "GSys/Pictures/GSurfBZ.h"
#include "Ratio.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

// A 24-bit TGA of the size, its colours given per pixel.
template <typename Colour>
void WriteTga(const std::string& path, int width, int height, Colour colour)
{
    std::vector<char> file(18, 0);
    file[2] = 2;
    file[12] = static_cast<char>(width & 0xFF);
    file[13] = static_cast<char>(width >> 8);
    file[14] = static_cast<char>(height & 0xFF);
    file[15] = static_cast<char>(height >> 8);
    file[16] = 24;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const auto [r, g, b] = colour(x, y);
            file.insert(file.end(), {static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)});
        }
    }
    std::ofstream(path, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
}

// The scene's files in a folder of their own, and the engine started there.
struct Scene {
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("kre_bench_frame_" + std::to_string(::getpid()));
    GSurface sprite;
    int font = -1;

    Scene()
    {
        std::filesystem::create_directories(folder / "data/graphic");
        std::filesystem::current_path(folder);
        GSys_Start({.packsOptional = true});
        GSys_StartModules();
        GDisplay::Instance().Init(kWidth, kHeight);
        WriteTga("bg.tga", kWidth, kHeight, [](int x, int y) { return std::array<int, 3>{x % 256, y % 256, 90}; });
        WriteTga("depth.tga", kWidth, kHeight, [](int x, int) { return std::array<int, 3>{x % 200, 0, 0}; });
        GSurfBZ::Make("bg.tga", "depth.tga", 1.0f, "data/graphic/scene.bgz");
        GSurfBZ::LoadBackground("data/graphic/scene.bgz");
        // A 48 x 64 figure on a key colour, with its own depth.
        WriteTga("figure.tga", 48, 64, [](int x, int y) {
            const bool body = (x - 24) * (x - 24) + (y - 32) * (y - 32) / 2 < 400;
            return body ? std::array<int, 3>{200, 120, 60} : std::array<int, 3>{255, 0, 255};
        });
        sprite.Load("figure.tga", nullptr, false);
        // A font of 26 glyphs, 6 pixels wide with a gap.
        WriteTga("data/graphic/font.tga", 26 * 7, 12, [](int x, int) {
            return x % 7 == 6 ? std::array<int, 3>{0, 0, 0} : std::array<int, 3>{255, 255, 255};
        });
        std::ofstream("data/graphic/font.txt") << "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        font = GFonts::Register("font.tga", "font.txt", 1);
    }
    ~Scene()
    {
        GDisplay::Instance().Release();
        GSys_Shutdown();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
};

void FullFrame(benchmark::State& state)
{
    Scene scene;
    GDisplay& display = GDisplay::Instance();
    display.sceneZTest = true;
    const char* const line = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG";
    for (auto _ : state) {
        display.ClearZRect({0, 0, kWidth, kHeight});
        GSurfBZ::PutBackground(GDisplay::Instance().backgroundIndex, 0, 0, false);
        for (int i = 0; i < 200; ++i)
            scene.sprite.PutZ((i * 97) % kWidth, 64 + (i * 61) % (kHeight - 64), 20, 1, nullptr, 50);
        for (int i = 0; i < 20; ++i)
            GFonts::DrawText(scene.font, 10, 10 + i * 14, line, 0xFFFF, -1, 50);
        display.Flip();
    }
    display.sceneZTest = false;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void FrameCopy(benchmark::State& state)
{
    std::vector<std::uint16_t> from(static_cast<std::size_t>(kWidth) * kHeight, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 2);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(FullFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(FrameCopy)->Unit(benchmark::kMillisecond);

const bool kRatios = AddBenchRatio("FullFrame", "FrameCopy");

}  // namespace
