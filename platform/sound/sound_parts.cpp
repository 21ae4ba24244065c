/*
 * Turns a sound made of parts with differing channels and rates into one run of 16-bit frames in a
 * single format. TakeParts must come first: it picks the format and decides whether reads need
 * converting and whether a seek can go straight to the source. Read then either passes the
 * decoder's frames through or sends each decoded chunk through PartConverter, which settles the
 * channels and then the rate, into a buffer handed out piece by piece. SeekFrame discards that
 * buffered state along with any error.
 */
#include "platform/sound/sound_parts.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// Decoded bytes asked of the decoder at a time when its parts are converted.
constexpr size_t kDecodeChunk = 64 << 10;

bool SameLayout(const PcmFormat& a, const PcmFormat& b) {
    return a.channels == b.channels && a.sampleRate == b.sampleRate;
}

// A part is brought to the common format when its rate is one the mixer plays, and it has the
// format's channels, or one (heard on both sides), or three to eight folded into stereo.
bool ConvertsTo(const PcmFormat& part, const PcmFormat& output) {
    const bool channels = part.channels == output.channels || part.channels == 1 ||
                          (output.channels == 2 && part.channels > 2 && part.channels <= kMostDownMixedChannels);
    return channels && part.sampleRate >= kMinSampleRate && part.sampleRate <= kMaxSampleRate;
}

// Frames at `from` Hz as frames at `to` Hz; a length past counting stays past it.
uint64_t ScaledFrames(uint64_t frames, uint32_t from, uint32_t to) {
    // Whole seconds and the rest are scaled apart, so that long sounds do not wrap the product:
    // 100000 frames from 44100 to 22050 Hz are 2 * 22050 + 11800 * 22050 / 44100 = 50000.
    const uint64_t whole = frames / from;
    if (whole > UINT64_MAX / to / 2) return UINT64_MAX / 2;
    return whole * to + frames % from * to / from;
}

void AppendSamples(std::span<const int16_t> samples, std::vector<uint8_t>& out) {
    const size_t at = out.size();
    out.resize(at + samples.size_bytes());
    std::memcpy(out.data() + at, samples.data(), samples.size_bytes());
}

}  // namespace

PcmFormat CommonFormat(std::span<const SoundPart> parts) {
    const PcmFormat first = parts.empty() ? PcmFormat{} : parts.front().format;
    const bool allMono = std::ranges::all_of(parts, [](const SoundPart& p) { return p.format.channels == 1; });
    const bool oneRate = std::ranges::all_of(parts, [&](const SoundPart& p) { return p.format.sampleRate == first.sampleRate; });
    // Six channels at 48000 Hz alone give stereo at 48000; a mono part at 22050 and a stereo one
    // at 44100 give stereo at kMixRate.
    return PcmFormat{static_cast<uint16_t>(allMono ? 1 : 2), oneRate ? first.sampleRate : kMixRate, 16};
}

void PartConverter::Convert(const PcmFormat& part, const std::vector<StereoWeights>& fold,
                            std::span<const uint8_t> frames, std::vector<uint8_t>& out) {
    // Neighbouring parts of the same layout run on as one, the held frame joining them. A change
    // of layout drops that frame and the position, which was counted at the old rate.
    if (!SameLayout(part, current_)) {
        Restart();
        current_ = part;
    }
    const std::vector<int16_t> samples = ToOutputChannels(part, fold, frames);
    if (part.sampleRate == output_.sampleRate) AppendSamples(samples, out);
    else Resample(part.sampleRate, samples, out);
}

void PartConverter::Restart() {
    // Zero channels match no part that ConvertsTo accepts, so the next Convert takes its layout
    // anew.
    current_ = PcmFormat{0, 0, 16};
    held_.clear();
    position_ = 0;
}

std::vector<int16_t> PartConverter::ToOutputChannels(const PcmFormat& part, const std::vector<StereoWeights>& fold,
                                                     std::span<const uint8_t> frames) const {
    std::vector<int16_t> samples(frames.size() / 2);
    // Copied, as the bytes need not be aligned for int16_t.
    std::memcpy(samples.data(), frames.data(), samples.size() * 2);
    if (part.channels == output_.channels) return samples;
    if (part.channels == 1) {
        std::vector<int16_t> both(samples.size() * 2);
        for (size_t i = 0; i < samples.size(); ++i) both[2 * i] = both[2 * i + 1] = samples[i];
        return both;
    }
    return DownMixToStereo(samples, fold);
}

// Each output frame lies between two held frames at the step's fraction; the last frame of a
// call is held until the next call brings the one after it.
void PartConverter::Resample(uint32_t fromRate, std::span<const int16_t> samples, std::vector<uint8_t>& out) {
    const size_t channels = output_.channels;
    held_.insert(held_.end(), samples.begin(), samples.end());
    const size_t frames = held_.size() / channels;
    // From 22050 to 44100 Hz the step is one half, 0x80000000.
    const uint64_t step = (uint64_t{fromRate} << 32) / output_.sampleRate;
    std::vector<int16_t> made;
    made.reserve(static_cast<size_t>(ScaledFrames(frames, fromRate, output_.sampleRate) + 1) * channels);
    // Needs a frame on either side. With 3 frames and a step of one half it makes frames at 0,
    // 0.5, 1 and 1.5, then stops at 2, whose right-hand neighbour has not come.
    for (; (position_ >> 32) + 1 < frames; position_ += step) {
        const int16_t* a = &held_[static_cast<size_t>(position_ >> 32) * channels];
        const auto fraction = static_cast<int64_t>(position_ & 0xFFFFFFFFu);
        for (size_t c = 0; c < channels; ++c)
            made.push_back(static_cast<int16_t>(a[c] + ((int64_t{a[c + channels]} - a[c]) * fraction >> 32)));
    }
    AppendSamples(made, out);
    // A long step can end beyond the held frames; those there are dropped and the excess stays in
    // position_. With 2 frames and a step of 3, both go and 1 is left to skip in the next call.
    const size_t passed = std::min<size_t>(static_cast<size_t>(position_ >> 32), frames);
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(passed * channels));
    position_ -= uint64_t{passed} << 32;
}

bool PartedReader::TakeParts(std::vector<SoundPart> parts, uint64_t sourceLength) {
    format_ = CommonFormat(parts);
    if (parts.empty() || !std::ranges::all_of(parts, [&](const SoundPart& p) { return ConvertsTo(p.format, format_); }))
        return false;
    converting_ = std::ranges::any_of(parts, [&](const SoundPart& p) { return !SameLayout(p.format, format_); });
    const bool sameRates = std::ranges::all_of(parts, [&](const SoundPart& p) { return p.format.sampleRate == format_.sampleRate; });
    // A change of channels leaves frame numbers alone, so parts at one rate can be sought directly
    // even when they are converted.
    seeksDirectly_ = sameRates && (parts.size() == 1 || SeeksAcrossParts());
    length_ = sourceLength;
    if (parts.size() > 1) {
        // Summed at the common rate, as frames of different rates do not last equally long.
        length_ = 0;
        for (const SoundPart& p : parts)
            length_ = std::min(length_ + ScaledFrames(p.frames, p.format.sampleRate, format_.sampleRate), UINT64_MAX / 2);
    }
    converter_ = PartConverter(format_);
    return true;
}

size_t PartedReader::Read(std::span<uint8_t> out) {
    // Whole frames only: with 4-byte frames, a 10-byte request is served as 8.
    const size_t wanted = out.size() / format_.BlockBytes() * format_.BlockBytes();
    if (converting_) return ReadConverted(out.first(wanted));
    size_t got = 0;
    while (got < wanted && error_.empty()) {
        PcmFormat part;
        const size_t n = ReadPart(out.subspan(got, wanted - got), part);
        if (n == 0) break;
        // Parts the file did not show at its opening are a damage, never frames of another shape.
        if (!SameLayout(part, format_)) {
            // Frames got before the change are still returned; error_ then keeps later reads at 0
            // until a seek clears it.
            error_ = "the sound changes format where its opening did not tell";
            break;
        }
        got += n;
    }
    return got / format_.BlockBytes() * format_.BlockBytes();
}

size_t PartedReader::ReadConverted(std::span<uint8_t> out) {
    size_t got = 0;
    while (got < out.size()) {
        // Refills only when everything converted has gone out, so an error stops the read after
        // the good frames before it.
        if (readyAt_ == ready_.size()) {
            ready_.clear();
            readyAt_ = 0;
            if (!error_.empty()) break;
            decoded_.resize(kDecodeChunk);
            PcmFormat part;
            const size_t n = ReadPart(decoded_, part);
            if (n == 0) break;
            if (!ConvertsTo(part, format_)) {
                error_ = "the sound changes format where its opening did not tell";
                break;
            }
            const std::vector<StereoWeights> fold = part.channels > 2 ? FoldWeights(part.channels) : std::vector<StereoWeights>{};
            converter_.Convert(part, fold, std::span(decoded_).first(n), ready_);
            // A chunk may yield nothing yet, as the resampler holds back its last frame, so the
            // loop looks again before copying.
            continue;
        }
        const size_t n = std::min(ready_.size() - readyAt_, out.size() - got);
        std::memcpy(out.data() + got, ready_.data() + readyAt_, n);
        readyAt_ += n;
        got += n;
    }
    return got;
}

bool PartedReader::SeekFrame(uint64_t frame) {
    if (!SeekSource(seeksDirectly_ ? frame : 0)) return false;
    error_.clear();
    converter_.Restart();
    ready_.clear();
    readyAt_ = 0;
    // Without a direct seek the source stands at its start, and the frames are counted off through
    // Read at the common rate.
    return seeksDirectly_ || SkipFrames(frame);
}

bool PartedReader::SkipFrames(uint64_t frames) {
    std::vector<uint8_t> scratch(kDecodeChunk / format_.BlockBytes() * format_.BlockBytes());
    for (uint64_t left = frames * format_.BlockBytes(); left > 0;) {
        const size_t n = Read(std::span(scratch).first(static_cast<size_t>(std::min<uint64_t>(left, scratch.size()))));
        // The sound ended or failed before the frame asked for, so the seek fails.
        if (n == 0) return false;
        left -= n;
    }
    return true;
}

}  // namespace platform
