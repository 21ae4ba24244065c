/*
 * Delivers Ogg Vorbis as 16-bit PCM by putting the platform's decoder behind CAudio_WaveReader.
 * Open wraps the source in a SourceStream, opens the decoder on it and takes format, length and
 * loop points; after that Read pulls through decoder, stream and source in turn. The stream and
 * the source must therefore live as long as the decoder. Read raises the end flag when the decoder
 * has nothing more, and a successful Seek clears it.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "audio/audio_readers.h"
#include "audio/text_numbers.h"
#include "platform/sound/sound_decoders.h"

namespace zentrel {
namespace {

constexpr size_t kLoopValueBytes = 31;

// The plug-in's byte source as the platform decoder pulls it.
class SourceStream final : public platform::ByteStream {
public:
    explicit SourceStream(IAudio_ReadFile& source) : source_(source) {}
    size_t Read(void* out, size_t bytes) override {
        // The cap keeps the narrowing from wrapping: a request of 4294967296 bytes would become 0
        // and look like the end.
        return source_.Read(out, static_cast<uint32_t>(std::min<size_t>(bytes, UINT32_MAX)));
    }
    bool Seek(int64_t offset, int whence) override {
        if (whence == SEEK_SET) return source_.Seek(offset, false);
        if (whence == SEEK_CUR) return source_.Seek(offset, true);
        // Widened before adding, so a negative offset works: size 1000 and offset -100 give 900.
        if (whence == SEEK_END) return source_.Seek(int64_t{source_.GetSize()} + offset, false);
        return false;
    }
    int64_t Tell() const override { return source_.Tell(); }

private:
    IAudio_ReadFile& source_;
};

// The prefix must be in lower case, since only the text is lowered.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Loop points as the comments give them; negative frames make no sense and count as 0.
struct LoopComments {
    // 0 stands for not given, and a later comment of the same kind replaces an earlier one.
    int32_t start = 0, end = 0, length = 0;
    void Take(std::string_view comment) {
        auto value = [&](size_t prefixBytes) {
            // At most kLoopValueBytes after the prefix are parsed: "LOOPSTART=44100" skips 10
            // bytes and gives 44100.
            const int32_t v = ParseLenientInt(comment.substr(prefixBytes, kLoopValueBytes));
            return std::max(v, 0);
        };
        if (StartsWithNoCase(comment, "loopin=")) start = value(7);
        else if (StartsWithNoCase(comment, "loopstart=")) start = value(10);
        else if (StartsWithNoCase(comment, "loopout=")) end = value(8);
        else if (StartsWithNoCase(comment, "loopend=")) end = value(8);
        else if (StartsWithNoCase(comment, "looplength=")) length = value(11);
    }
};

class CAudio_OggFileReader final : public CAudio_WaveReader {
public:
    bool Open(SourcePtr source) override {
        // A file larger than any sound is damaged: opening it would scan it from its end.
        if (decoder_ || !source || source->GetSize() > platform::kLargestSoundFile) return false;
        auto stream = std::make_unique<SourceStream>(*source);
        std::vector<std::string> comments;
        std::unique_ptr<platform::PcmReader> decoder = platform::OpenOggStream(*stream, &comments, nullptr);
        if (!decoder || decoder->LengthFrames() == 0) return false;
        // Members are set only once the decoder has accepted the source, so a refused one leaves
        // the reader unopened. The moves change owners, not addresses, so the stream's reference
        // stays good.
        source_ = std::move(source);
        stream_ = std::move(stream);
        decoder_ = std::move(decoder);
        const platform::PcmFormat pcm = decoder_->Format();
        format_.channels = pcm.channels;
        format_.sampleRate = pcm.sampleRate;
        format_.bitsPerSample = 16;
        // Stereo at 44100 Hz gives 4 bytes a frame and 176400 a second.
        format_.blockAlign = static_cast<uint16_t>(format_.channels * 2);
        format_.bytesPerSecond = format_.sampleRate * format_.blockAlign;
        // A last page may claim more frames than any sound has: reading stops where the frames do.
        length_ = static_cast<uint32_t>(std::min<uint64_t>(decoder_->LengthFrames(), UINT32_MAX));
        TakeLoopComments(comments);
        return true;
    }

    bool Read(void* buffer, uint32_t bytes, uint32_t* got) override {
        uint32_t delivered = 0;
        auto* out = static_cast<uint8_t*>(buffer);
        // The decoder may give less than asked, so reading goes on until the buffer is full or a
        // read gives nothing. Taking exactly the last frames does not yet raise the flag.
        while (decoder_ && delivered < bytes) {
            const size_t n = decoder_->Read(std::span(out + delivered, bytes - delivered));
            if (n == 0) {
                end_ = true;
                break;
            }
            delivered += static_cast<uint32_t>(n);
        }
        if (got) *got = delivered;
        return true;
    }

    bool Seek(uint32_t frame) override {
        if (!decoder_ || !decoder_->SeekFrame(frame)) return false;
        end_ = false;
        return true;
    }

    bool IsEnd() const override { return end_; }
    WaveFormat GetFormat() const override { return format_; }
    uint32_t GetLength() const override { return length_; }

private:
    void TakeLoopComments(const std::vector<std::string>& comments) {
        LoopComments loop;
        for (const std::string& comment : comments) loop.Take(comment);
        loopStart_ = static_cast<uint32_t>(loop.start);
        // A length wins over an end: start 1000 and length 5000 give 6000. With neither, the loop
        // runs to the end of the sound.
        loopEnd_ = loop.length != 0 ? loopStart_ + static_cast<uint32_t>(loop.length) : static_cast<uint32_t>(loop.end);
        if (loopEnd_ == 0) loopEnd_ = length_;
    }

    // Declared in the order they depend on each other, so the decoder goes first.
    SourcePtr source_;
    std::unique_ptr<SourceStream> stream_;
    std::unique_ptr<platform::PcmReader> decoder_;
    bool end_ = false;
    WaveFormat format_;
    uint32_t length_ = 0;
};

}  // namespace

std::unique_ptr<CAudio_WaveReader> MakeOggReader() { return std::make_unique<CAudio_OggFileReader>(); }

}  // namespace zentrel
