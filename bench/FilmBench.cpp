// Playing a 640 x 480 film into a surface, one frame per step, in frames per
// second, beside FFmpeg decoding the same frames without converting them (the
// limit): the difference is the conversion into the display's format, which
// the film hides by decoding the next frames meanwhile on a thread of its
// own (also measured without). The films (mpeg4 with a key frame every 30th, and
// mjpeg) are made once with the ffmpeg program; without it the benchmarks
// are skipped. And the conversion alone, a 4:2:0 frame into 5-6-5 rows with
// each instruction set it is built for (widest first), beside a copy of the
// 16-bit frame it writes.
#include <benchmark/benchmark.h>
#include <hwy/targets.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "GSys/Core/GJobThread.h"
#include "GSys/Films/GFFmpeg.h"
#include "GSys/Films/GFilmYUV.h"
#include "GSys/Films/GSurfAVI.h"
#include "GSys/Pictures/GDisplay.h"
#include "Ratio.h"

namespace {

constexpr int kFilmW = 640, kFilmH = 480;

// The film's path relative to the working folder (the engine opens films by
// data paths), or empty when it could not be made.
std::string Film(const std::string& codec)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kre_bench_film_" + std::to_string(::getpid()) + "_" + codec + ".avi");
    const std::string command = "ffmpeg -v error -nostdin -y -f lavfi -i testsrc=size=640x480:rate=30 -t 4 -c:v " +
                                codec + " -g 30 -f avi " + path.string();
    if (!std::filesystem::exists(path) && std::system(command.c_str()) != 0)
        return {};
    return std::filesystem::relative(path).string();
}

void Report(benchmark::State& state, std::int64_t frames)
{
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void FilmAdvance(benchmark::State& state, const char* codec)
{
    const std::string path = Film(codec);
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the film");
        return;
    }
    GDisplay::Instance().Init(kFilmW, kFilmH);
    GSurfAVI film;
    film.Load(path.c_str(), nullptr, false);
    if (film.Width() != kFilmW) {
        state.SkipWithError("the film did not load");
        return;
    }
    std::int64_t frames = 0;
    for (auto _ : state) {
        const std::int64_t before = film.CurrentFrame();
        film.Advance(1);
        frames += film.CurrentFrame() != before;
    }
    Report(state, frames);
}

struct FormatClose {
    void operator()(AVFormatContext* format) const { GFF().avformat_close_input(&format); }
};
struct CodecFree {
    void operator()(AVCodecContext* codec) const { GFF().avcodec_free_context(&codec); }
};

// Plain FFmpeg: every frame decoded, none converted; back to the start at the end.
void FilmFFmpegDecode(benchmark::State& state, const char* codec)
{
    const std::string path = Film(codec);
    AVFormatContext* opened = nullptr;
    if (path.empty() || !GFFmpeg::Load() || GFF().avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) {
        state.SkipWithError("ffmpeg could not make the film");
        return;
    }
    std::unique_ptr<AVFormatContext, FormatClose> format(opened);
    const AVStream* stream = format->streams[0];
    const AVCodec* decoder = GFF().avcodec_find_decoder(stream->codecpar->codec_id);
    std::unique_ptr<AVCodecContext, CodecFree> context(GFF().avcodec_alloc_context3(decoder));
    AVPacket* packet = GFF().av_packet_alloc();
    AVFrame* frame = GFF().av_frame_alloc();
    if (!decoder || !context || GFF().avcodec_parameters_to_context(context.get(), stream->codecpar) < 0 ||
        GFF().avcodec_open2(context.get(), decoder, nullptr) < 0) {
        state.SkipWithError("the film did not open");
    } else {
        for (auto _ : state) {
            while (GFF().avcodec_receive_frame(context.get(), frame) != 0) {
                if (GFF().av_read_frame(format.get(), packet) < 0) {
                    GFF().av_seek_frame(format.get(), 0, 0, AVSEEK_FLAG_BACKWARD);
                    GFF().avcodec_flush_buffers(context.get());
                    continue;
                }
                GFF().avcodec_send_packet(context.get(), packet);
                GFF().av_packet_unref(packet);
            }
        }
        Report(state, static_cast<std::int64_t>(state.iterations()));
    }
    GFF().av_frame_free(&frame);
    GFF().av_packet_free(&packet);
}

// The same with every frame decoded on the caller's thread, the decoding
// ahead done at once when it is asked for.
void FilmAdvanceOneThread(benchmark::State& state, const char* codec)
{
    GJobThread::RunInline(true);
    FilmAdvance(state, codec);
    GJobThread::RunInline(false);
}

void FilmYUVWrite(benchmark::State& state)
{
    const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
    if (static_cast<std::size_t>(state.range(0)) >= targets.size()) {
        state.SkipWithError("no such instruction set here");
        return;
    }
    const std::int64_t target = targets[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(hwy::TargetName(target));
    std::vector<std::uint8_t> luma(kFilmW * kFilmH), chroma(kFilmW * kFilmH / 2);
    for (std::size_t i = 0; i < luma.size(); ++i)
        luma[i] = static_cast<std::uint8_t>(i * 7 + i / kFilmW);
    for (std::size_t i = 0; i < chroma.size(); ++i)
        chroma[i] = static_cast<std::uint8_t>(i * 13);
    AVFrame frame{};
    frame.format = AV_PIX_FMT_YUV420P;
    frame.width = kFilmW;
    frame.height = kFilmH;
    frame.data[0] = luma.data();
    frame.data[1] = chroma.data();
    frame.data[2] = chroma.data() + chroma.size() / 2;
    frame.linesize[0] = kFilmW;
    frame.linesize[1] = frame.linesize[2] = kFilmW / 2;
    std::vector<std::uint16_t> rows(static_cast<std::size_t>(kFilmW) * kFilmH);
    hwy::SetSupportedTargetsForTest(target);
    for (auto _ : state) {
        GFilmYUV::Write(frame, true, rows.data(), kFilmW, kFilmW, kFilmH);
        benchmark::ClobberMemory();
    }
    hwy::SetSupportedTargetsForTest(0);
}

void FilmFrameCopy(benchmark::State& state)
{
    std::vector<std::uint16_t> from(static_cast<std::size_t>(kFilmW) * kFilmH, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 2);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(FilmYUVWrite)->ArgName("target")->DenseRange(0, 4);
BENCHMARK(FilmFrameCopy);

// Real time: the film decodes on a second thread, which the caller's CPU
// time would leave out.
BENCHMARK_CAPTURE(FilmAdvance, mpeg4, "mpeg4")->UseRealTime();
BENCHMARK_CAPTURE(FilmAdvanceOneThread, mpeg4, "mpeg4")->UseRealTime();
BENCHMARK_CAPTURE(FilmFFmpegDecode, mpeg4, "mpeg4")->UseRealTime();
BENCHMARK_CAPTURE(FilmAdvance, mjpeg, "mjpeg")->UseRealTime();
BENCHMARK_CAPTURE(FilmAdvanceOneThread, mjpeg, "mjpeg")->UseRealTime();
BENCHMARK_CAPTURE(FilmFFmpegDecode, mjpeg, "mjpeg")->UseRealTime();

namespace {
// Runs measured in real time carry it in their names.
bool AddFilmRatio(const std::string& subject, const std::string& peer)
{
    return AddBenchRatio(subject + "/real_time", peer + "/real_time");
}

const bool kFilmRatios = AddFilmRatio("FilmAdvance/mpeg4", "FilmFFmpegDecode/mpeg4") &&
                         AddFilmRatio("FilmAdvanceOneThread/mpeg4", "FilmFFmpegDecode/mpeg4") &&
                         AddFilmRatio("FilmAdvance/mjpeg", "FilmFFmpegDecode/mjpeg") &&
                         AddFilmRatio("FilmAdvanceOneThread/mjpeg", "FilmFFmpegDecode/mjpeg") &&
                         AddBenchRatio("FilmYUVWrite/target:0", "FilmFrameCopy") &&
                         AddBenchRatio("FilmYUVWrite/target:1", "FilmFrameCopy") &&
                         AddBenchRatio("FilmYUVWrite/target:2", "FilmFrameCopy") &&
                         AddBenchRatio("FilmYUVWrite/target:3", "FilmFrameCopy") &&
                         AddBenchRatio("FilmYUVWrite/target:4", "FilmFrameCopy");
}  // namespace
