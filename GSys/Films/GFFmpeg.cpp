#include "GSys/Films/GFFmpeg.h"

#include <dlfcn.h>

#include <array>
#include <string>

#include "GSys/Core/GError.h"

namespace {

enum Library { AvUtil, AvCodec, AvFormat, SwScale, SwResample, kLibraries };

// The major versions the headers describe: another one has another ABI.
constexpr std::array<const char*, kLibraries> kSonames = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR)};

// Fills `ff`; on failure returns the loader's reason. The libraries stay
// loaded for the process's life once all functions are found.
std::string Fill(GFFmpeg& ff)
{
    std::array<void*, kLibraries> handles{};
    auto fail = [&handles](const char* why) {
        std::string reason = why ? why : "unknown reason";
        for (void* handle : handles)
            if (handle)
                dlclose(handle);
        return reason;
    };
    for (int i = 0; i < kLibraries; ++i)
        if (!(handles[i] = dlopen(kSonames[i], RTLD_NOW | RTLD_LOCAL)))
            return fail(dlerror());
#define GFFMPEG_LOOKUP(library, name)                                                 \
    ff.name = reinterpret_cast<decltype(ff.name)>(dlsym(handles[library], #name)); \
    if (!ff.name)                                                                     \
        return fail(dlerror());
    GFFMPEG_FUNCTIONS(GFFMPEG_LOOKUP)
#undef GFFMPEG_LOOKUP
    return {};
}

}  // namespace

const GFFmpeg* GFFmpeg::Load()
{
    static GFFmpeg functions;
    static const GFFmpeg* const loaded = [] {
        const std::string why = Fill(functions);
        if (why.empty())
            return &functions;
        GSys_Log("Films cannot be played: FFmpeg's libraries could not be loaded (%s).\n", why.c_str());
        return static_cast<GFFmpeg*>(nullptr);
    }();
    return loaded;
}

const GFFmpeg& GFF()
{
    return *GFFmpeg::Load();
}
