#include "platform/media/movie_input.h"

#include <chrono>
#include <mutex>
#include <optional>

#include "platform/system/clock.h"
#include "platform/system/end_signals.h"
#include "platform/system/files.h"
#include "platform/window/window.h"

namespace platform::media {
namespace {

// The libraries' own lines about the files they read (a bad header, a frame they skip) would
// land on stderr, which belongs to the message boxes; every failure that matters reaches the
// engine as an error code instead.
void SilenceLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { Av().av_log_set_level(AV_LOG_QUIET); });
}

// What ends the libraries' reads early. The libraries ask it from their own loops, on the
// thread that called them.
struct ReadLimits {
    std::optional<std::chrono::steady_clock::time_point> openUntil;
};

// Real time, also under the virtual clock: a file that takes longer to open is no file to play.
constexpr std::chrono::seconds kOpenTime{5};

extern "C" int ReadInterrupted(void* opaque) {
    const auto* limits = static_cast<const ReadLimits*>(opaque);
    if (EndSignalPending() || TimeLimitPassed()) return 1;
    return limits->openUntil && std::chrono::steady_clock::now() > *limits->openUntil ? 1 : 0;
}

}  // namespace

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    Av().av_strerror(code, text, sizeof text);
    return text;
}

void FormatCloser::operator()(AVFormatContext* context) const {
    const std::unique_ptr<ReadLimits> limits(static_cast<ReadLimits*>(context->interrupt_callback.opaque));
    Av().avformat_close_input(&context);
}

void EndIfReadWasCutShort() {
    if (!IsMainThread()) return;
    ServiceEndSignal();
    CheckTimeLimit();
}

FormatPtr OpenMediaFile(std::string_view name, uint64_t largestFile, std::string* error) {
    const std::optional<std::string> path = FindPath(name);
    if (!path) {
        *error = "no such file";
        return nullptr;
    }
    // A FIFO would hold the open forever, and a file larger than any of its kind is damaged.
    if (!OpenFileForReading(name, largestFile)) {
        *error = "not a regular file, or too large";
        return nullptr;
    }
    // Without the libraries the file cannot be read, and the caller fails as for a missing one.
    if (!FfmpegLoaded()) {
        *error = "the media libraries are not installed";
        return nullptr;
    }
    SilenceLibraryLog();
    auto limits = std::make_unique<ReadLimits>(ReadLimits{std::chrono::steady_clock::now() + kOpenTime});
    ReadLimits* const openLimits = limits.get();
    AVFormatContext* raw = Av().avformat_alloc_context();
    if (!raw) {
        *error = "out of memory";
        return nullptr;
    }
    raw->interrupt_callback = {ReadInterrupted, openLimits};
    // A failed open frees the context itself.
    if (int result = Av().avformat_open_input(&raw, path->c_str(), nullptr, nullptr); result < 0) {
        *error = ErrorText(result);
        EndIfReadWasCutShort();
        return nullptr;
    }
    FormatPtr format(raw);
    limits.release();  // the context holds them now, and its closer frees them
    if (int result = Av().avformat_find_stream_info(format.get(), nullptr); result < 0) {
        *error = ErrorText(result);
        EndIfReadWasCutShort();
        return nullptr;
    }
    openLimits->openUntil.reset();  // decoding a long file may take its time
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
