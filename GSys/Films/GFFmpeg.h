// FFmpeg's functions that films call, looked up in its libraries when the
// first film opens. Linking them would map FFmpeg and the codec libraries it
// pulls in (about 18 MB resident) into every run, though most runs play no
// film. The headers give the types; only the functions come from here.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// X(library, function) for each function used, with the library holding it.
#define GFFMPEG_FUNCTIONS(X)                                                                                     \
    X(AvUtil, av_malloc) X(AvUtil, av_free) X(AvUtil, av_freep) X(AvUtil, av_frame_alloc) X(AvUtil, av_frame_free) \
    X(AvUtil, av_frame_unref) X(AvUtil, av_frame_move_ref) X(AvUtil, av_frame_ref) X(AvUtil, av_rescale_rnd)      \
    X(AvUtil, av_rescale_q)                                                                                        \
    X(AvUtil, av_opt_set_int) X(AvUtil, av_channel_layout_check) X(AvUtil, av_channel_layout_default)              \
    X(AvUtil, av_channel_layout_copy) X(AvUtil, av_channel_layout_uninit) X(AvUtil, av_log_set_level)             \
    X(AvCodec, av_packet_alloc) X(AvCodec, av_packet_free) X(AvCodec, av_packet_unref)                             \
    X(AvCodec, avcodec_find_decoder) X(AvCodec, avcodec_alloc_context3) X(AvCodec, avcodec_free_context)           \
    X(AvCodec, avcodec_parameters_to_context) X(AvCodec, avcodec_open2) X(AvCodec, avcodec_get_name)               \
    X(AvCodec, avcodec_send_packet) X(AvCodec, avcodec_receive_frame) X(AvCodec, avcodec_flush_buffers)            \
    X(AvFormat, avio_alloc_context) X(AvFormat, avio_context_free) X(AvFormat, avformat_alloc_context)             \
    X(AvFormat, avformat_open_input) X(AvFormat, avformat_close_input) X(AvFormat, av_find_input_format)           \
    X(AvFormat, av_read_frame) X(AvFormat, av_seek_frame)                                                          \
    X(SwScale, sws_alloc_context) X(SwScale, sws_init_context) X(SwScale, sws_scale) X(SwScale, sws_freeContext)   \
    X(SwResample, swr_alloc_set_opts2) X(SwResample, swr_init) X(SwResample, swr_get_out_samples)                  \
    X(SwResample, swr_convert) X(SwResample, swr_free)

struct GFFmpeg {
#define GFFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
    GFFMPEG_FUNCTIONS(GFFMPEG_POINTER)
#undef GFFMPEG_POINTER

    // The functions, the libraries loaded on the first call; null when they
    // cannot be (logged once, with the loader's reason), and on every later
    // call.
    static const GFFmpeg* Load();
};

// The functions; only once GFFmpeg::Load has given them.
const GFFmpeg& GFF();
