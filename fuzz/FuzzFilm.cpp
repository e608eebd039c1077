// Any bytes as a film in the doubled height mode: opened, advanced by
// small and large steps (forward, past the end and back), drawn each time.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "GSys/Films/GFFmpeg.h"
#include "GSys/Films/GSurfAVI.h"
#include "GSys/Pictures/GDisplay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = [] {
        // Broken films are the point here: FFmpeg's complaints would only slow the run.
        if (const GFFmpeg* ffmpeg = GFFmpeg::Load())
            ffmpeg->av_log_set_level(AV_LOG_QUIET);
        GDisplay::Instance().Init(64, 64);
        // Films are opened by data paths, relative to the working folder.
        return "fuzz_film_" + std::to_string(::getpid()) + "_d.avi";
    }();
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    GSurfAVI film;
    film.Load(path.c_str(), nullptr, false);
    for (int ticks : {1, 1, 4, 60, 2, 1}) {
        film.Advance(ticks);
        film.Put(0, 0, 0, nullptr, true, 50);
    }
    std::remove(path.c_str());
    return 0;
}
