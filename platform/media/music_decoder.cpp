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

ResamplerPtr MakeResampler(const AVCodecContext* codec, std::string* error) {
    AVChannelLayout input{};
    if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || Av().av_channel_layout_check(&codec->ch_layout) == 0)
        Av().av_channel_layout_default(&input, codec->ch_layout.nb_channels > 0 ? codec->ch_layout.nb_channels : 1);
    else
        Av().av_channel_layout_copy(&input, &codec->ch_layout);
    // Speakers the file does not name are those the WAV decoder takes, not the libraries' own.
    const std::vector<double> matrix = StereoMatrix(input.nb_channels, codec->ch_layout);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* raw = nullptr;
    int result = Av().swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_S16, static_cast<int>(kMixRate), &input,
                                     codec->sample_fmt, codec->sample_rate, 0, nullptr);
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

// Converts `frame` (nullptr: what the resampler still holds) and appends it; false when the
// output would pass the decoding limit.
bool AppendConverted(SwrContext* resampler, const AVFrame* frame, std::vector<uint8_t>& pcm) {
    const int inputSamples = frame ? frame->nb_samples : 0;
    const int room = Av().swr_get_out_samples(resampler, inputSamples);
    if (room <= 0) return true;
    const size_t start = pcm.size();
    if (start + static_cast<size_t>(room) * kOutputBlock > kMaxDecodedBytes) return false;
    pcm.resize(start + static_cast<size_t>(room) * kOutputBlock);
    uint8_t* out = pcm.data() + start;
    const int converted = Av().swr_convert(resampler, &out, room, frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                                      inputSamples);
    pcm.resize(start + static_cast<size_t>(std::max(converted, 0)) * kOutputBlock);
    return true;
}

std::optional<DecodedSound> DecodeWhole(AVFormatContext* format, AVCodecContext* codec, int stream,
                                        SwrContext* resampler, std::string* error) {
    FramePtr frame(Av().av_frame_alloc());
    PacketPtr packet(Av().av_packet_alloc());
    DecodedSound sound;
    sound.format = PcmFormat{kOutputChannels, kMixRate, 16};
    while (media::DecodeNextFrame(format, codec, stream, packet.get(), frame.get())) {
        if (!AppendConverted(resampler, frame.get(), sound.pcm)) {
            *error = "the decoded sound is too long";
            return std::nullopt;
        }
    }
    media::EndIfReadWasCutShort();
    AppendConverted(resampler, nullptr, sound.pcm);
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
    ResamplerPtr resampler = MakeResampler(codec.get(), &result.error);
    if (!resampler) return result;
    // A sound that fits no memory left is a file that cannot be played, not the end of the game.
    try {
        result.sound = DecodeWhole(format.get(), codec.get(), stream, resampler.get(), &result.error);
    } catch (const std::bad_alloc&) {
        result.error = "out of memory";
    }
    return result;
}

}  // namespace platform
