#pragma once
// FFmpeg's entries, found in its libraries the first time a movie or a compressed sound is
// opened. Only files of platform/media include this header.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace platform::media {

#define ZENT_FFMPEG_ENTRIES(X)                                                                                     \
    X(av_channel_layout_check) X(av_channel_layout_compare) X(av_channel_layout_copy) X(av_channel_layout_default) \
    X(av_channel_layout_uninit)                                                                                   \
    X(av_find_best_stream) X(av_frame_alloc) X(av_frame_free) X(av_log_set_level) X(av_packet_alloc)              \
    X(av_packet_free) X(av_packet_unref) X(av_read_frame) X(av_rescale_q) X(av_seek_frame) X(av_strerror)         \
    X(avcodec_alloc_context3) X(avcodec_flush_buffers) X(avcodec_free_context) X(avcodec_open2)                   \
    X(avcodec_parameters_to_context) X(avcodec_receive_frame) X(avcodec_send_packet) X(avformat_alloc_context)    \
    X(avformat_close_input) X(avformat_find_stream_info) X(avformat_open_input) X(swr_alloc_set_opts2)            \
    X(swr_convert) X(swr_free) X(swr_get_out_samples) X(swr_init) X(swr_set_matrix) X(sws_freeContext)           \
    X(sws_getCachedContext) X(sws_scale)

struct FfmpegEntries {
#define ZENT_FFMPEG_FIELD(name) decltype(&::name) name = nullptr;
    ZENT_FFMPEG_ENTRIES(ZENT_FFMPEG_FIELD)
#undef ZENT_FFMPEG_FIELD
};

// The libraries are opened on the first call; false, for good, when one of them or one of
// the entries is missing.
bool FfmpegLoaded();
// The entries; only once FfmpegLoaded() has said true.
const FfmpegEntries& Av();

}  // namespace platform::media
