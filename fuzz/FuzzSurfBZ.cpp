// Any bytes as a ".bgz" background, read into memory and mapped, on both
// display formats, with and without the depth raster: either it loads with
// planes inside the file and draws, or it is refused with a line in the log;
// never a read out of bounds.
#include <cstdint>
#include <cstdio>
#include <lua.hpp>
#include <string>
#include <unistd.h>

#include "GSys/Cache/GCache.h"
#include "GSys/Core/GError.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Pictures/GDisplay.h"
#include "GSys/Pictures/GSurfBZ.h"
#include "fuzz/FuzzErrors.h"

namespace {

struct Pass {
    PixelFormat format;
    const char* settings;
};

const Pass kPasses[] = {
    {PixelFormat::RGB555(), "bug = {background_mapping = 0, zraster = 1}"},
    {PixelFormat::RGB565(), "bug = {background_mapping = 1, zraster = 0}"},
};

volatile std::uint8_t gSink;

bool LogIsEmpty()
{
    std::FILE* log = std::fopen(GErrorReporter::kLogFile, "rb");
    const bool empty = !log || std::fgetc(log) == EOF;
    if (log)
        std::fclose(log);
    return empty;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GLua_Open();
    Fuzz_KeepErrorBrakeOff();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // In the working folder: the file manager takes no absolute paths. The
    // input and the log ("gsys.log") are removed again after each input.
    const std::string path = "kre_fuzz_bz_" + std::to_string(::getpid()) + ".bgz";
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    for (const Pass& pass : kPasses) {
        GDisplay::Instance().Init(8, 8, pass.format);
        LuaDoString("%s", pass.settings);
        GSurfBZ::ResetMappedMode();
        std::remove(GErrorReporter::kLogFile);
        const GSurfBZ* background = GSurfBZ::LoadBackground(path);
        if (!background && LogIsEmpty())
            __builtin_trap();
        if (background) {
            const std::size_t planes = std::size_t(background->Width()) * std::size_t(background->Height()) *
                                       std::size_t(background->BytesPerPixel());
            if (planes > size)
                __builtin_trap();
            // Every depth byte is read: AddressSanitizer stops at one outside.
            for (int y = 0; y < background->Height(); ++y)
                for (int x = 0; x < background->Width(); ++x)
                    gSink = background->Depth(x, y);
            background->Put(-1, -2, false);
            background->Put(3, 1, true);
        }
        GCache::Instance().UnloadAll();
    }
    std::remove(path.c_str());
    std::remove(GErrorReporter::kLogFile);
    // Script garbage freed now, or the fuzzer's leak check runs on every input.
    lua_gc(GLua_State(), LUA_GCCOLLECT, 0);
    return 0;
}
