#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/sound/sound_decoders.h"
#include "platform/system/clock.h"

namespace platform {

namespace {

// The file's bytes as a stream.
class MemoryStream final : public ByteStream {
public:
    explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    size_t Read(void* out, size_t bytes) override {
        const size_t n = std::min(bytes, bytes_.size() - at_);
        if (n > 0) std::memcpy(out, bytes_.data() + at_, n);
        at_ += n;
        return n;
    }
    bool Seek(int64_t offset, int whence) override {
        const std::optional<uint64_t> target = SeekTarget(at_, bytes_.size(), offset, whence);
        if (target) at_ = static_cast<size_t>(*target);
        return target.has_value();
    }
    int64_t Tell() const override { return static_cast<int64_t>(at_); }

private:
    std::vector<uint8_t> bytes_;
    size_t at_ = 0;
};

// What the library reads through: the stream, and how many bytes it may still read of it.
// Opening a seekable stream scans back from its end for the last page, each step reading
// from further back up to the end again: behind a long damaged stretch that costs the square
// of its length. A sound's open reads each byte about once, so one that has read the stream
// twice over is scanning junk, and gives up.
struct ReadSide {
    ByteStream& stream;
    uint64_t budget = UINT64_MAX;
};

// A read that gives up (the budget spent, or the engine ending) fails as a read error: nothing
// read, errno set, which ends the library's scan at once.
size_t StreamRead(void* out, size_t size, size_t count, void* source) {
    auto* side = static_cast<ReadSide*>(source);
    if (size == 0) return 0;
    if (side->budget == 0 || LongWorkMustEnd()) {
        errno = EINTR;
        return 0;
    }
    const size_t got = side->stream.Read(out, static_cast<size_t>(std::min<uint64_t>(size * count, side->budget)));
    side->budget -= got;
    return got / size;
}
int StreamSeek(void* source, ogg_int64_t offset, int whence) {
    return static_cast<ReadSide*>(source)->stream.Seek(offset, whence) ? 0 : -1;
}
long StreamTell(void* source) { return static_cast<long>(static_cast<ReadSide*>(source)->stream.Tell()); }

// What an open may read of a stream: twice its size, and room for the headers of a small one.
uint64_t OpenBudget(ByteStream& stream) {
    const int64_t at = stream.Tell();
    const int64_t size = stream.Seek(0, SEEK_END) ? stream.Tell() : 0;
    stream.Seek(at, SEEK_SET);
    return 2 * static_cast<uint64_t>(std::max<int64_t>(size, 0)) + (uint64_t{1} << 20);
}

class OggReader final : public PcmReader {
public:
    // `owned`, when given, is the stream itself, kept as long as the reader.
    OggReader(ByteStream& stream, std::unique_ptr<ByteStream> owned) : owned_(std::move(owned)), side_{stream} {}
    ~OggReader() override {
        if (open_) ov_clear(&file_);
    }

    bool Open(std::string* error) {
        ov_callbacks callbacks{StreamRead, StreamSeek, nullptr, StreamTell};
        side_.budget = OpenBudget(side_.stream);
        if (ov_open_callbacks(&side_, &file_, nullptr, 0, callbacks) != 0)
            return Fail(error, "not an Ogg Vorbis stream");
        side_.budget = UINT64_MAX;
        open_ = true;
        const vorbis_info* info = ov_info(&file_, -1);
        if (!info || (info->channels != 1 && info->channels != 2)) return Fail(error, "only mono and stereo Vorbis is played");
        format_ = PcmFormat{static_cast<uint16_t>(info->channels), static_cast<uint32_t>(info->rate), 16};
        if (!IsPlayableFormat(format_)) return Fail(error, "unplayable Vorbis sample rate");
        ogg_int64_t total = ov_pcm_total(&file_, -1);
        length_ = total > 0 ? static_cast<uint64_t>(total) : 0;
        return true;
    }

    PcmFormat Format() const override { return format_; }
    uint64_t LengthFrames() const override { return length_; }
    const std::string& Error() const override { return error_; }

    size_t Read(std::span<uint8_t> out) override {
        size_t wanted = out.size() / format_.BlockBytes() * format_.BlockBytes();
        size_t got = 0;
        while (got < wanted && error_.empty()) {
            int section = 0;
            long n = ov_read(&file_, reinterpret_cast<char*>(out.data() + got), static_cast<int>(std::min<size_t>(wanted - got, 1 << 20)),
                             0, 2, 1, &section);
            if (n == OV_HOLE) continue;  // a gap in the data: play on from the next page
            if (n < 0) error_ = "Vorbis decode error";
            if (n <= 0) break;
            if (!SameFormatAs(section)) {
                error_ = "chained Vorbis stream changes format";
                break;
            }
            got += static_cast<size_t>(n);
        }
        return got / format_.BlockBytes() * format_.BlockBytes();
    }

    std::vector<std::string> Comments() {
        std::vector<std::string> comments;
        if (const vorbis_comment* c = ov_comment(&file_, -1))
            for (int i = 0; i < c->comments; ++i)
                comments.emplace_back(c->user_comments[i], static_cast<size_t>(c->comment_lengths[i]));
        return comments;
    }

    bool SeekFrame(uint64_t frame) override {
        if (ov_pcm_seek(&file_, static_cast<ogg_int64_t>(frame)) != 0) return false;
        error_.clear();
        return true;
    }

private:
    bool Fail(std::string* error, const char* why) {
        if (error) *error = why;
        return false;
    }
    bool SameFormatAs(int section) {
        const vorbis_info* info = ov_info(&file_, section);
        return info && info->channels == format_.channels && static_cast<uint32_t>(info->rate) == format_.sampleRate;
    }

    std::unique_ptr<ByteStream> owned_;
    ReadSide side_;
    OggVorbis_File file_{};
    bool open_ = false;
    PcmFormat format_;
    uint64_t length_ = 0;
    std::string error_;
};

}  // namespace

std::unique_ptr<PcmReader> OpenOggStream(std::unique_ptr<ByteStream> stream, std::string* error) {
    if (!stream) {
        if (error) *error = "no such file, or a damaged one";
        return nullptr;
    }
    ByteStream& source = *stream;
    auto reader = std::make_unique<OggReader>(source, std::move(stream));
    if (!reader->Open(error)) return nullptr;
    return reader;
}

std::unique_ptr<PcmReader> OpenOggReader(std::vector<uint8_t> file, std::string* error) {
    return OpenOggStream(std::make_unique<MemoryStream>(std::move(file)), error);
}

std::unique_ptr<PcmReader> OpenOggStream(ByteStream& stream, std::vector<std::string>* comments, std::string* error) {
    auto reader = std::make_unique<OggReader>(stream, nullptr);
    if (!reader->Open(error)) return nullptr;
    if (comments) *comments = reader->Comments();
    return reader;
}

DecodeResult DecodeOggFile(std::span<const uint8_t> file) { return DecodeWithReader(OpenOggReader, file); }

}  // namespace platform
