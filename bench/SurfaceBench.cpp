// Drawing sprites of 64 x 64 and 256 x 256 into an 800 x 600 back buffer,
// beside peers doing the same work in the same run (modes 0 and 1 also with
// their portable copies, as without AVX-512): mode 0 beside memcpy of
// the same rows (the limit), mode 1 beside SDL2's colour-keyed blit on
// RGB565, mode 3 beside pixman's OVER of an a8 mask onto r5g6b5; and
// restoring a packed frame beside raw zlib inflate.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cstring>
#include <pixman.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <vector>
#include <zlib.h>

#include "GSys/Files/GFile.h"
#include "GSys/GSys.h"
#include "GSys/Pictures/GDisplay.h"
#include "GSys/Pictures/GSpanWide.h"
#include "GSys/Pictures/GSurface.h"
#include "GSys/Sprites/GSprFormat.h"
#include "Ratio.h"

namespace {

constexpr int kScreenW = 800, kScreenH = 600;

// A sprite with a keyed border, a gradient and a coverage ramp.
struct Sprite {
    int size;
    std::vector<std::uint16_t> colour;
    std::vector<std::uint8_t> alpha;
    explicit Sprite(int n) : size(n), colour(static_cast<std::size_t>(n) * n), alpha(colour.size())
    {
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const bool border = x < n / 8 || y < n / 8 || x >= n - n / 8 || y >= n - n / 8;
                colour[static_cast<std::size_t>(y) * n + x] =
                    border ? 0xF81F : static_cast<std::uint16_t>((x * 31 / n) << 11 | (y * 63 / n) << 5 | 7);
                alpha[static_cast<std::size_t>(y) * n + x] = static_cast<std::uint8_t>(border ? 0 : (x * 255 / n));
            }
        }
    }
    GRawImage Image(bool withAlpha) const
    {
        GRawImage image;
        image.width = image.height = size;
        image.hasAlpha = withAlpha;
        image.bytesPerPixel = withAlpha ? 3 : 2;
        image.format = withAlpha ? "r5g6b5a8" : "r5g6b5";
        for (std::size_t i = 0; i < colour.size(); ++i) {
            image.pixels.push_back(static_cast<std::uint8_t>(colour[i]));
            image.pixels.push_back(static_cast<std::uint8_t>(colour[i] >> 8));
            if (withAlpha)
                image.pixels.push_back(alpha[i]);
        }
        return image;
    }
};

// Draws the sprite at positions spread over the screen, whole each time.
template <typename Draw>
void Run(benchmark::State& state, int size, Draw draw)
{
    int i = 0;
    for (auto _ : state) {
        const int x = (i * 97) % (kScreenW - size), y = (i * 61) % (kScreenH - size);
        draw(x, y);
        ++i;
    }
    state.counters["MPix/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * size * size / 1e6, benchmark::Counter::kIsRate);
}

void SurfaceMode(benchmark::State& state, int mode)
{
    const int size = static_cast<int>(state.range(0));
    GDisplay::Instance().Init(kScreenW, kScreenH);
    const Sprite sprite(size);
    GSurface surface;
    surface.Take(sprite.Image(mode == 3), false);
    Run(state, size, [&](int x, int y) { surface.Put(x, y, mode, nullptr, true, 0); });
    GDisplay::Instance().Release();
}

void Mode0(benchmark::State& state) { SurfaceMode(state, 0); }
void Mode1(benchmark::State& state) { SurfaceMode(state, 1); }
void Mode3(benchmark::State& state) { SurfaceMode(state, 3); }

// The copies without the processor's widest instructions, as on a machine
// that lacks them.
void Portable(benchmark::State& state, int mode)
{
    GSpanWide_Allow(false);
    SurfaceMode(state, mode);
    GSpanWide_Allow(true);
}
void Mode0Portable(benchmark::State& state) { Portable(state, 0); }
void Mode1Portable(benchmark::State& state) { Portable(state, 1); }

void Memcpy(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    std::vector<std::uint16_t> screen(static_cast<std::size_t>(kScreenW) * kScreenH);
    const Sprite sprite(size);
    Run(state, size, [&](int x, int y) {
        for (int r = 0; r < size; ++r)
            std::memcpy(&screen[static_cast<std::size_t>(y + r) * kScreenW + x], &sprite.colour[static_cast<std::size_t>(r) * size],
                        static_cast<std::size_t>(size) * 2);
        benchmark::ClobberMemory();
    });
}

void SdlColourKey(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    Sprite sprite(size);
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, kScreenW, kScreenH, 16, SDL_PIXELFORMAT_RGB565);
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(sprite.colour.data(), size, size, 16, size * 2,
                                                             SDL_PIXELFORMAT_RGB565);
    SDL_SetColorKey(source, SDL_TRUE, 0xF81F);
    Run(state, size, [&](int x, int y) {
        SDL_Rect to{x, y, size, size};
        SDL_BlitSurface(source, nullptr, screen, &to);
    });
    SDL_FreeSurface(source);
    SDL_FreeSurface(screen);
}

void PixmanOver(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    Sprite sprite(size);
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(kScreenW) * kScreenH);
    pixman_image_t* screen =
        pixman_image_create_bits(PIXMAN_r5g6b5, kScreenW, kScreenH, reinterpret_cast<std::uint32_t*>(pixels.data()), kScreenW * 2);
    // The a8 mask's rows must be 4-byte aligned.
    const int stride = (size + 3) / 4 * 4;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(stride) * size);
    for (int r = 0; r < size; ++r)
        std::memcpy(&mask[static_cast<std::size_t>(r) * stride], &sprite.alpha[static_cast<std::size_t>(r) * size], static_cast<std::size_t>(size));
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_r5g6b5, size, size,
                                                      reinterpret_cast<std::uint32_t*>(sprite.colour.data()), size * 2);
    pixman_image_t* alpha =
        pixman_image_create_bits(PIXMAN_a8, size, size, reinterpret_cast<std::uint32_t*>(mask.data()), stride);
    Run(state, size, [&](int x, int y) {
        pixman_image_composite32(PIXMAN_OP_OVER, source, alpha, screen, 0, 0, 0, 0, x, y, size, size);
    });
    pixman_image_unref(alpha);
    pixman_image_unref(source);
    pixman_image_unref(screen);
}

BENCHMARK(Mode0)->Arg(64)->Arg(256);
BENCHMARK(Mode0Portable)->Arg(64)->Arg(256);
BENCHMARK(Memcpy)->Arg(64)->Arg(256);
BENCHMARK(Mode1)->Arg(64)->Arg(256);
BENCHMARK(Mode1Portable)->Arg(64)->Arg(256);
BENCHMARK(SdlColourKey)->Arg(64)->Arg(256);
BENCHMARK(Mode3)->Arg(64)->Arg(256);
BENCHMARK(PixmanOver)->Arg(64)->Arg(256);

const bool kRatios = AddBenchRatio("Mode0/64", "Memcpy/64") && AddBenchRatio("Mode0/256", "Memcpy/256") &&
                     AddBenchRatio("Mode0Portable/64", "Memcpy/64") && AddBenchRatio("Mode0Portable/256", "Memcpy/256") &&
                     AddBenchRatio("Mode1/64", "SdlColourKey/64") && AddBenchRatio("Mode1/256", "SdlColourKey/256") &&
                     AddBenchRatio("Mode1Portable/64", "SdlColourKey/64") &&
                     AddBenchRatio("Mode1Portable/256", "SdlColourKey/256") &&
                     AddBenchRatio("Mode3/64", "PixmanOver/64") && AddBenchRatio("Mode3/256", "PixmanOver/256");

}  // namespace

namespace {

// Restoring a packed 256 x 256 frame with depth from the sprite data file,
// beside raw zlib inflate of the same block.
struct PackedFrame {
    static constexpr int kSize = 256;
    std::vector<std::uint8_t> planes;
    std::vector<std::uint8_t> packed;
    std::string path = (std::filesystem::temp_directory_path() / "kre_bench_animdata.pck").string();
    PackedFrame() : planes(2 * kSize * kSize)
    {
        for (std::size_t i = 0; i < planes.size(); ++i)
            planes[i] = static_cast<std::uint8_t>((i / 7) % 13 + ((i % kSize) / 32));
        uLongf size = compressBound(planes.size());
        packed.resize(size);
        compress2(packed.data(), &size, planes.data(), planes.size(), 9);
        packed.resize(size);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(packed.data(), 1, packed.size(), file);
        std::fclose(file);
    }
    ~PackedFrame() { std::remove(path.c_str()); }
};

// The packed frame's file read the way the sprite data file is.
class FileSource : public GPackedSource {
public:
    explicit FileSource(const std::string& path) { file_.Open(path.c_str(), "rb"); }
    bool ReadPlanes(std::int64_t offset, std::uint32_t size, std::size_t planeBytes,
                    GVector<std::uint8_t>& planes) override
    {
        GVector<std::uint8_t> block(size);
        return file_.Seek(offset, 0) == 0 && file_.Read(block.data(), size) == size &&
               GSprFormat::Unpack(block, planeBytes, planes);
    }

private:
    GFile file_;
};

void RestorePackedFrame(benchmark::State& state)
{
    PackedFrame frame;
    FileSource data(frame.path);
    std::array<std::uint16_t, 256> palette{};
    GSurface surface;
    for (auto _ : state) {
        surface.SetPacked(PackedFrame::kSize, PackedFrame::kSize, palette, &data, 0, static_cast<std::uint32_t>(frame.packed.size()), true);
        benchmark::DoNotOptimize(surface.Restore());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.planes.size()));
}

void InflatePackedFrame(benchmark::State& state)
{
    PackedFrame frame;
    std::vector<std::uint8_t> out(frame.planes.size());
    for (auto _ : state) {
        uLongf size = out.size();
        benchmark::DoNotOptimize(uncompress(out.data(), &size, frame.packed.data(), frame.packed.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.planes.size()));
}

BENCHMARK(RestorePackedFrame);
BENCHMARK(InflatePackedFrame);

const bool kRestoreRatio = AddBenchRatio("RestorePackedFrame", "InflatePackedFrame");

}  // namespace
