#include "platform/media/movie_input.h"

#include <mutex>
#include <optional>

#include "platform/system/files.h"

namespace platform::media {
namespace {

// The libraries' own lines about the files they read (a bad header, a frame they skip) would
// land on stderr, which belongs to the message boxes; every failure that matters reaches the
// engine as an error code instead.
void SilenceLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { Av().av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    Av().av_strerror(code, text, sizeof text);
    return text;
}

FormatPtr OpenMediaFile(std::string_view name, std::string* error) {
    const std::optional<std::string> path = FindPath(name);
    if (!path) {
        *error = "no such file";
        return nullptr;
    }
    // Without the libraries the file cannot be read, and the caller fails as for a missing one.
    if (!FfmpegLoaded()) {
        *error = "the media libraries are not installed";
        return nullptr;
    }
    SilenceLibraryLog();
    AVFormatContext* raw = nullptr;
    if (int result = Av().avformat_open_input(&raw, path->c_str(), nullptr, nullptr); result < 0) {
        *error = ErrorText(result);
        return nullptr;
    }
    FormatPtr format(raw);
    if (int result = Av().avformat_find_stream_info(format.get(), nullptr); result < 0) {
        *error = ErrorText(result);
        return nullptr;
    }
    return format;
}

CodecPtr OpenStreamDecoder(AVFormatContext* format, AVMediaType type, int* streamIndex, std::string* error) {
    const AVCodec* decoder = nullptr;
    const int index = Av().av_find_best_stream(format, type, -1, -1, &decoder, 0);
    if (index < 0 || !decoder) {
        *error = index < 0 ? ErrorText(index) : "no decoder";
        return nullptr;
    }
    CodecPtr codec(Av().avcodec_alloc_context3(decoder));
    if (!codec) {
        *error = "out of memory";
        return nullptr;
    }
    int result = Av().avcodec_parameters_to_context(codec.get(), format->streams[index]->codecpar);
    if (result >= 0) result = Av().avcodec_open2(codec.get(), decoder, nullptr);
    if (result < 0) {
        *error = ErrorText(result);
        return nullptr;
    }
    *streamIndex = index;
    return codec;
}

bool DecodeNextFrame(AVFormatContext* format, AVCodecContext* codec, int streamIndex, AVPacket* packet,
                     AVFrame* frame) {
    for (;;) {
        const int received = Av().avcodec_receive_frame(codec, frame);
        if (received == 0) return true;
        if (received != AVERROR(EAGAIN)) return false;
        const int read = Av().av_read_frame(format, packet);
        if (read < 0) {
            Av().avcodec_send_packet(codec, nullptr);  // drains the frames the decoder still holds
            continue;
        }
        const bool ours = packet->stream_index == streamIndex;
        const int sent = ours ? Av().avcodec_send_packet(codec, packet) : 0;
        Av().av_packet_unref(packet);
        // A damaged packet is skipped, as players do; the decoder reports what it cannot use.
        if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) return false;
    }
}

}  // namespace platform::media
