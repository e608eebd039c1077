// Any bytes read as an 8-bit sprite (both layouts) and as a 16-bit one,
// every frame drawn.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "GSys/Pictures/GDisplay.h"
#include "GSys/Sprites/GSpr.h"

namespace {

// The sprite folder of this process, made on the first input. In the working
// folder: the file manager reads a leading "/" as the data tree's root, so an
// absolute path would name no file at all.
std::string Folder()
{
    return "kre_fuzz_sprite_" + std::to_string(::getpid());
}

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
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
    static const std::string stem = [] {
        GDisplay::Instance().Init(64, 64);
        const std::string folder = Folder();
        std::filesystem::create_directories(folder + "/animdesc");
        std::filesystem::create_directories(folder + "/animdata");
        std::atexit(RemoveFolder);
        return folder;
    }();
    for (const char* path : {"/animdesc/x.sp8", "/animdata/x.sp8", "/x.spx"}) {
        const std::string name = stem + path;
        if (std::FILE* file = std::fopen(name.c_str(), "wb")) {
            std::fwrite(data, 1, size, file);
            std::fclose(file);
        }
        GSpr sprite;
        if (sprite.LoadFrom(name))
            DrawAll(sprite);
        std::remove(name.c_str());
    }
    std::remove("gsys.log");
    return 0;
}
