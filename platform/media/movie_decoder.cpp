/*
 * Plays the video stream of a media file against a clock the caller supplies, keeping one picture
 * to show and one decoded in advance. AdvanceTo pulls frames through DecodeNextFrame and swaps the
 * two as they fall due; ScaledPicture then converts the shown one and turns it bottom-up. There is
 * no picture until AdvanceTo has taken a first frame, and Rewind returns to that state.
 */
#include "platform/media/movie_decoder.h"

#include <algorithm>

#include "platform/media/movie_input.h"

namespace platform {
namespace {

using media::CodecPtr;
using media::FormatPtr;
using media::Av;
using media::FramePtr;
using media::PacketPtr;

constexpr uint32_t kDefaultFrameMs = 40;  // a stream that states no rate is taken as 25 per second
constexpr int kMaxPictureSide = 4096;  // a script's rectangle, held to what a window can show
constexpr size_t kScalerSpareRows = 2;
constexpr size_t kScalerSpareBytes = 64;

struct ScalerFreer {
    void operator()(SwsContext* context) const { Av().sws_freeContext(context); }
};

class FfmpegMovieDecoder final : public MovieDecoder {
public:
    // FrameInterval reads format_ and stream_, so both must stay declared before frameMs_: members
    // are initialised in declaration order.
    FfmpegMovieDecoder(FormatPtr format, CodecPtr codec, int stream)
        : format_(std::move(format)), codec_(std::move(codec)), stream_(stream), current_(Av().av_frame_alloc()),
          ahead_(Av().av_frame_alloc()), packet_(Av().av_packet_alloc()), frameMs_(FrameInterval()) {}

    int Width() const override { return codec_->width; }
    int Height() const override { return codec_->height; }

    bool AdvanceTo(uint32_t movieMs) override {
        bool changed = false;
        while (true) {
            if (!aheadReady_ && !(aheadReady_ = DecodeAhead())) break;
            // The first frame is taken even if its stamp lies after movieMs, so there is a picture
            // at once. Later ones wait: with frames at 0, 40, 80 and 120 ms, AdvanceTo(90) swaps
            // three times, ends on 80 and keeps 120 in ahead_.
            if (haveCurrent_ && StartMs(ahead_.get()) > movieMs) break;
            std::swap(current_, ahead_);
            aheadReady_ = false;
            haveCurrent_ = changed = true;
            // The maximum keeps the end from moving back when a frame is stamped earlier than one
            // before it.
            endMs_ = std::max(endMs_, StartMs(current_.get()) + frameMs_);
        }
        return changed;
    }

    // finished_ is set only by a failed DecodeAhead, so AdvanceTo must have run past the last
    // frame first. A last frame at 960 ms lasting 40 gives true from 1000 on.
    bool EndedAt(uint32_t movieMs) const override { return finished_ && !aheadReady_ && movieMs >= endMs_; }

    void Rewind() override {
        Av().av_seek_frame(format_.get(), stream_, 0, AVSEEK_FLAG_BACKWARD);
        // A drained decoder gives no more frames until it is flushed, and one stopped midway would
        // still give frames from before the seek.
        Av().avcodec_flush_buffers(codec_.get());
        haveCurrent_ = aheadReady_ = finished_ = false;
        endMs_ = 0;
    }

    bool ScaledPicture(int width, int height, std::vector<uint8_t>& rows) override {
        if (!haveCurrent_ || width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide)
            return false;
        const AVFrame* frame = current_.get();
        // sws_getCachedContext returns the same context when sizes and format are unchanged, and
        // otherwise frees it and makes another. Ownership is therefore released to it and taken
        // back from its result.
        scaler_.reset(Av().sws_getCachedContext(scaler_.release(), frame->width, frame->height,
                                           static_cast<AVPixelFormat>(frame->format), width, height, AV_PIX_FMT_BGR24,
                                           SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler_) return false;
        // Rounds the row up to a multiple of 4: width 5 needs 15 bytes and gets 16.
        const auto stride = static_cast<size_t>((width * 3 + 3) & ~3);
        // The scaler may write past the rows it was asked for (a whole row more, for a picture
        // it only converts), so it writes into a buffer with room to spare.
        scaled_.assign(stride * (static_cast<size_t>(height) + kScalerSpareRows) + kScalerSpareBytes, 0);
        uint8_t* destination[4] = {scaled_.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {static_cast<int>(stride), 0, 0, 0};
        Av().sws_scale(scaler_.get(), frame->data, frame->linesize, 0, frame->height, destination, strides);
        rows.resize(stride * static_cast<size_t>(height));
        // Row 0 of the scaler's output goes to the last row of `rows`, which flips the picture.
        for (size_t y = 0; y < static_cast<size_t>(height); ++y)
            std::copy_n(scaled_.begin() + static_cast<std::ptrdiff_t>(y * stride), stride,
                        rows.end() - static_cast<std::ptrdiff_t>((y + 1) * stride));
        return true;
    }

private:
    uint32_t FrameInterval() const {
        const AVStream* stream = format_->streams[stream_];
        AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        if (rate.num <= 0 || rate.den <= 0) return kDefaultFrameMs;
        // 30000/1001 frames per second gives 33 ms. The lower bound matters above 1000 per second,
        // where the division yields 0.
        return static_cast<uint32_t>(std::clamp<int64_t>(int64_t{1000} * rate.den / rate.num, 1, 10000));
    }

    uint32_t StartMs(const AVFrame* frame) const {
        const int64_t stamp = frame->best_effort_timestamp;
        if (stamp == AV_NOPTS_VALUE) return haveCurrent_ ? StartMs(current_.get()) + frameMs_ : 0;
        const AVStream* stream = format_->streams[stream_];
        // Stamps count from the stream's own start, which need not be 0: in units of 1/90000 s,
        // stamp 12600 with start 9000 is 40 ms.
        const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        const int64_t ms = Av().av_rescale_q(stamp - start, stream->time_base, AVRational{1, 1000});
        return static_cast<uint32_t>(std::clamp<int64_t>(ms, 0, INT32_MAX));
    }

    // An error ends the movie just as the end of the file does, and finished_ prevents further
    // reads until Rewind.
    bool DecodeAhead() {
        if (finished_) return false;
        finished_ = !media::DecodeNextFrame(format_.get(), codec_.get(), stream_, packet_.get(), ahead_.get());
        return !finished_;
    }

    FormatPtr format_;
    CodecPtr codec_;
    int stream_;
    FramePtr current_;
    FramePtr ahead_;  // decoded, not yet due
    PacketPtr packet_;
    std::unique_ptr<SwsContext, ScalerFreer> scaler_;
    std::vector<uint8_t> scaled_;  // top row first, as the scaler writes it
    uint32_t frameMs_;
    uint32_t endMs_ = 0;
    bool haveCurrent_ = false;
    bool aheadReady_ = false;
    bool finished_ = false;
};

}  // namespace

std::unique_ptr<MovieDecoder> MovieDecoder::Open(std::string_view name, std::string* error) {
    FormatPtr format = media::OpenMediaFile(name, kLargestMovieFile, error);
    if (!format) return nullptr;
    int stream = -1;
    CodecPtr codec = media::OpenStreamDecoder(format.get(), AVMEDIA_TYPE_VIDEO, &stream, error);
    if (!codec) return nullptr;
    if (codec->width <= 0 || codec->height <= 0) {
        *error = "the movie has no picture size";
        return nullptr;
    }
    return std::make_unique<FfmpegMovieDecoder>(std::move(format), std::move(codec), stream);
}

}  // namespace platform
