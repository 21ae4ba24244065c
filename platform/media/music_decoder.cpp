#include "platform/media/music_decoder.h"

#include "platform/media/movie_input.h"
#include "platform/sound/down_mix.h"

#include <new>
#include <optional>
#include <vector>

namespace platform {
namespace {

using media::Av;
using media::FramePtr;
using media::PacketPtr;

struct ResamplerFreer {
    void operator()(SwrContext* context) const { Av().swr_free(&context); }
};
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFreer>;

constexpr int kOutputChannels = 2;
constexpr int kOutputBlock = 4;

// The resampler's rows for left and right. A mono source feeds both sides at its own level, as
// the mixer plays a mono buffer (the resampler would spread it as a centre channel, 3 dB
// down); three to eight channels fold down as the WAV decoder folds them, so a file sounds
// the same through the music player as on a sound channel. Empty: the resampler's own.
std::vector<double> StereoMatrix(int channels, const AVChannelLayout& named) {
    if (channels == 1) return {1.0, 1.0};
    if (channels <= 2 || channels > kMostDownMixedChannels) return {};
    const uint32_t speakers = named.order == AV_CHANNEL_ORDER_NATIVE ? static_cast<uint32_t>(named.u.mask) : 0;
    const std::vector<StereoWeights> weights = DownMixWeights(static_cast<uint16_t>(channels), speakers);
    std::vector<double> matrix(2 * weights.size());
    for (size_t c = 0; c < weights.size(); ++c) {
        matrix[c] = static_cast<double>(weights[c].left) / kDownMixUnit;
        matrix[weights.size() + c] = static_cast<double>(weights[c].right) / kDownMixUnit;
    }
    return matrix;
}

// Parts of a chained or joined file may each have their own channels, rate and sample format:
// the resampler is made for the part at hand, and made anew where a frame's format changes.
class PartResampler {
public:
    ~PartResampler() { Av().av_channel_layout_uninit(&layout_); }

    // Brings the resampler to the frame's format, first handing out what it holds of the part
    // before; false (and `error` set) when no resampler takes the frame.
    bool Follow(const AVFrame& frame, std::vector<uint8_t>& pcm, std::string* error) {
        if (resampler_ && Av().av_channel_layout_compare(&layout_, &frame.ch_layout) == 0 &&
            frame.sample_rate == rate_ && frame.format == sampleFormat_)
            return true;
        if (!Append(nullptr, pcm, error)) return false;
        resampler_.reset();
        Av().av_channel_layout_uninit(&layout_);
        if (frame.sample_rate < static_cast<int>(kMinSampleRate) || frame.sample_rate > static_cast<int>(kMaxSampleRate)) {
            *error = "unplayable sample rate";
            return false;
        }
        if (Av().av_channel_layout_copy(&layout_, &frame.ch_layout) < 0) {
            *error = "damaged channel layout";
            return false;
        }
        rate_ = frame.sample_rate;
        sampleFormat_ = frame.format;
        resampler_ = Make(layout_, static_cast<AVSampleFormat>(frame.format), frame.sample_rate, error);
        return resampler_ != nullptr;
    }

    // Converts `frame` (nullptr: what the resampler still holds) and appends it; false when the
    // resampler refuses it or the output would pass the decoding limit.
    bool Append(const AVFrame* frame, std::vector<uint8_t>& pcm, std::string* error) {
        if (!resampler_) return true;
        const int inputSamples = frame ? frame->nb_samples : 0;
        const int room = Av().swr_get_out_samples(resampler_.get(), inputSamples);
        if (room <= 0) return true;
        const size_t start = pcm.size();
        if (start + static_cast<size_t>(room) * kOutputBlock > kMaxDecodedBytes) {
            *error = "the decoded sound is too long";
            return false;
        }
        pcm.resize(start + static_cast<size_t>(room) * kOutputBlock);
        uint8_t* out = pcm.data() + start;
        const int converted = Av().swr_convert(resampler_.get(), &out, room,
                                               frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inputSamples);
        pcm.resize(start + static_cast<size_t>(std::max(converted, 0)) * kOutputBlock);
        if (converted < 0) *error = media::ErrorText(converted);
        return converted >= 0;
    }

private:
    static ResamplerPtr Make(const AVChannelLayout& layout, AVSampleFormat sampleFormat, int rate, std::string* error) {
        AVChannelLayout input{};
        if (layout.order == AV_CHANNEL_ORDER_UNSPEC || Av().av_channel_layout_check(&layout) == 0)
            Av().av_channel_layout_default(&input, layout.nb_channels > 0 ? layout.nb_channels : 1);
        else
            Av().av_channel_layout_copy(&input, &layout);
        // Speakers the file does not name are those the WAV decoder takes, not the libraries' own.
        const std::vector<double> matrix = StereoMatrix(input.nb_channels, layout);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext* raw = nullptr;
        int result = Av().swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_S16, static_cast<int>(kMixRate), &input,
                                              sampleFormat, rate, 0, nullptr);
        const int inputChannels = input.nb_channels;
        Av().av_channel_layout_uninit(&input);
        ResamplerPtr resampler(raw);
        if (result >= 0 && !matrix.empty()) result = Av().swr_set_matrix(resampler.get(), matrix.data(), inputChannels);
        if (result >= 0) result = Av().swr_init(resampler.get());
        if (result < 0) {
            *error = media::ErrorText(result);
            return nullptr;
        }
        return resampler;
    }

    ResamplerPtr resampler_;
    AVChannelLayout layout_{};
    int rate_ = 0;
    int sampleFormat_ = -1;
};

std::optional<DecodedSound> DecodeWhole(AVFormatContext* format, AVCodecContext* codec, int stream, std::string* error) {
    FramePtr frame(Av().av_frame_alloc());
    PacketPtr packet(Av().av_packet_alloc());
    DecodedSound sound;
    sound.format = PcmFormat{kOutputChannels, kMixRate, 16};
    PartResampler resampler;
    while (media::DecodeNextFrame(format, codec, stream, packet.get(), frame.get())) {
        if (!resampler.Follow(*frame, sound.pcm, error) || !resampler.Append(frame.get(), sound.pcm, error)) return std::nullopt;
    }
    media::EndIfReadWasCutShort();
    if (!resampler.Append(nullptr, sound.pcm, error)) return std::nullopt;
    if (sound.pcm.empty()) {
        *error = "no sound in the file";
        return std::nullopt;
    }
    return sound;
}

}  // namespace

DecodeResult DecodeMediaAudio(std::string_view name, uint64_t largestFile) {
    DecodeResult result;
    media::FormatPtr format = media::OpenMediaFile(name, largestFile, &result.error);
    if (!format) return result;
    int stream = -1;
    media::CodecPtr codec = media::OpenStreamDecoder(format.get(), AVMEDIA_TYPE_AUDIO, &stream, &result.error);
    if (!codec) return result;
    // The resampler's filter grows with the ratio of the rates: a rate no mixer plays would have
    // it build one for minutes.
    if (codec->sample_rate < static_cast<int>(kMinSampleRate) || codec->sample_rate > static_cast<int>(kMaxSampleRate)) {
        result.error = "unplayable sample rate";
        return result;
    }
    // A sound that fits no memory left is a file that cannot be played, not the end of the game.
    try {
        result.sound = DecodeWhole(format.get(), codec.get(), stream, &result.error);
    } catch (const std::bad_alloc&) {
        result.error = "out of memory";
    }
    return result;
}

}  // namespace platform
