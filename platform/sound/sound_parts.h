#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/sound/down_mix.h"
#include "platform/sound/sound_decoders.h"

namespace platform {

// A music file may be parts joined end to end (a chained Ogg, MP3 files put one after the
// other), each of its own channels and rate. A reader of such parts gives one format for the
// whole: each part is folded into it and played at its own pitch.

// One part as its decoder gives it: 16-bit frames of one to eight channels at `format`'s rate,
// `frames` of them at that rate (0 when the file does not say).
struct SoundPart {
    PcmFormat format;
    uint64_t frames = 0;
};

// The format the parts are read in: the parts' own when they all share one of one or two
// channels; else stereo (mono when every part is mono), at the parts' rate when they share it,
// else at the mixer's.
PcmFormat CommonFormat(std::span<const SoundPart> parts);

// Brings 16-bit frames of any part to one format: channels duplicated or folded with the
// weights the reader names, the rate changed by linear steps as the mixer's voices take them.
// The steps go on across calls within a part; a new part, or a restart, begins afresh.
class PartConverter {
public:
    explicit PartConverter(PcmFormat output) : output_(output) {}
    // Appends `frames` (whole frames of `part`) to `out` in the output format; `fold` holds the
    // weights of each channel of a part of more than two.
    void Convert(const PcmFormat& part, const std::vector<StereoWeights>& fold, std::span<const uint8_t> frames,
                 std::vector<uint8_t>& out);
    void Restart();

private:
    std::vector<int16_t> ToOutputChannels(const PcmFormat& part, const std::vector<StereoWeights>& fold,
                                          std::span<const uint8_t> frames) const;
    void Resample(uint32_t fromRate, std::span<const int16_t> samples, std::vector<uint8_t>& out);

    PcmFormat output_;
    PcmFormat current_{0, 0, 16};
    // Frames of the part not yet passed by the step, and where the next output frame stands
    // from the first of them, in 32.32 fixed point.
    std::vector<int16_t> held_;
    uint64_t position_ = 0;
};

// A reader of parts: the decoder behind it gives each part's frames as they are, this gives
// them in the common format, and seeks in it.
class PartedReader : public PcmReader {
public:
    PcmFormat Format() const override { return format_; }
    uint64_t LengthFrames() const override { return length_; }
    const std::string& Error() const override { return error_; }
    size_t Read(std::span<uint8_t> out) override;
    bool SeekFrame(uint64_t frame) override;

protected:
    // Takes the parts the file holds; `sourceLength` is the decoder's own count of the frames
    // of a file of one part (0 when it does not say). False when a part is of a rate or channel
    // count no mixer plays.
    bool TakeParts(std::vector<SoundPart> parts, uint64_t sourceLength);
    // Decodes up to `out.size()` bytes of whole frames of one part, and names that part's
    // format; 0 at the end, or on a decode error (with error_ set).
    virtual size_t ReadPart(std::span<uint8_t> out, PcmFormat& part) = 0;
    virtual bool SeekSource(uint64_t frame) = 0;
    // The weights of each channel of a part of more than two, in the decoder's channel order.
    virtual std::vector<StereoWeights> FoldWeights(uint16_t channels) const { return DownMixWeights(channels, 0); }
    // Whether SeekSource lands on the frame asked for in any part, not in the first only.
    virtual bool SeeksAcrossParts() const { return true; }

    std::string error_;

private:
    size_t ReadConverted(std::span<uint8_t> out);
    bool SkipFrames(uint64_t frames);

    PcmFormat format_;
    uint64_t length_ = 0;
    bool converting_ = false;
    // A frame of the common format is found by the source's seek (every part at the common
    // rate, where the source seeks right), else by reading up to it from the start.
    bool seeksDirectly_ = true;
    PartConverter converter_{PcmFormat{}};
    std::vector<uint8_t> decoded_;  // one part's frames as the decoder gave them
    std::vector<uint8_t> ready_;    // converted frames not handed out yet
    size_t readyAt_ = 0;
};

}  // namespace platform
