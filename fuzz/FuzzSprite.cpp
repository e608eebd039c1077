// Any bytes read by the sprite file reader: in the layout they show and in
// each layout forced. What it reads is written again, and what that reads
// back must write the same bytes. Then the engine's sprite made from them,
// and the bytes read as a 16-bit ".spx" sprite, every frame drawn.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "GSys/Pictures/GDisplay.h"
#include "GSys/Sprites/GSpr.h"
#include "GSys/Sprites/GSprFormat.h"

namespace {

// The sprite file of this process. In the working folder: the file manager
// reads a leading "/" as the data tree's root, so an absolute path would
// name no file at all.
std::string SpxFile()
{
    return "kre_fuzz_sprite_" + std::to_string(::getpid()) + ".spx";
}

void RemoveFile()
{
    std::remove(SpxFile().c_str());
}

// A sprite that reads writes bytes that read back to the same bytes.
void CheckRoundTrip(std::span<const std::uint8_t> bytes, GSprFormat::Layout layout)
{
    GSprFormat first, second;
    std::string error;
    if (!GSprFormat::Read(bytes, layout, first, error))
        return;
    const std::string written = first.Bytes(&error);
    const std::span<const std::uint8_t> again(reinterpret_cast<const std::uint8_t*>(written.data()), written.size());
    if (written.empty() || !GSprFormat::Read(again, layout, second, error) || second.Bytes() != written)
        std::abort();
}

void DrawAll(GSpr& sprite)
{
    for (int a = 0; a < sprite.AnimationCount(); ++a)
        for (std::size_t f = 0; f < sprite.Animation(a)->frames.size(); ++f)
            sprite.PutFrame(8, 8, a, static_cast<int>(f), static_cast<int>(f % 17), nullptr, false, 50);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        GDisplay::Instance().Init(64, 64);
        std::atexit(RemoveFile);
        return true;
    }();
    (void)ready;
    const std::span<const std::uint8_t> bytes(data, size);
    for (GSprFormat::Layout layout : {GSprFormat::Layout::Inline, GSprFormat::Layout::Indexed})
        CheckRoundTrip(bytes, layout);
    GSpr sprite;
    if (sprite.LoadBytes({reinterpret_cast<const char*>(data), size}))
        DrawAll(sprite);
    if (std::FILE* file = std::fopen(SpxFile().c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    GSpr spx;
    if (spx.LoadFrom(SpxFile()))
        DrawAll(spx);
    std::remove("gsys.log");
    return 0;
}
