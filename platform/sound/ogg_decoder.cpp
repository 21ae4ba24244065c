#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>

#include "platform/sound/sound_decoders.h"
#include "platform/sound/sound_parts.h"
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
// of its length. A sound's open reads each byte about once, and each link of a chained
// stream about one search window more, however short the link: an open that has read beyond
// that is scanning junk, and gives up.
class ReadSide {
public:
    explicit ReadSide(ByteStream& stream) : stream_(stream) {}

    ByteStream& Stream() { return stream_; }
    // The bytes an open may read: twice the stream, and room for the headers of a small one;
    // each further link found adds its own, up to a bound that junk dressed as links cannot
    // pass.
    void BeginOpen() {
        const int64_t at = stream_.Tell();
        const int64_t size = stream_.Seek(0, SEEK_END) ? stream_.Tell() : 0;
        stream_.Seek(at, SEEK_SET);
        const uint64_t bytes = static_cast<uint64_t>(std::max<int64_t>(size, 0));
        budget_ = 2 * bytes + kHeaderRoom;
        linkRoomLeft_ = kLinkRoomPerByte * bytes;
        linkStarts_.clear();
        tail_.clear();
    }
    void EndOpen() { budget_ = UINT64_MAX; }

    // A read that gives up (the budget spent, or the engine ending) fails as a read error:
    // nothing read, errno set, which ends the library's scan at once.
    size_t Read(void* out, size_t bytes) {
        if (budget_ == 0 || LongWorkMustEnd()) {
            errno = EINTR;
            return 0;
        }
        const uint64_t at = static_cast<uint64_t>(stream_.Tell());
        const size_t got = stream_.Read(out, static_cast<size_t>(std::min<uint64_t>(bytes, budget_)));
        if (budget_ != UINT64_MAX) {
            budget_ -= got;
            NoteLinkStarts(at, {static_cast<const uint8_t*>(out), got});
        }
        return got;
    }

private:
    static constexpr uint64_t kHeaderRoom = uint64_t{1} << 20;
    // The library looks for a link's end in windows of 64 KiB: a few of them for each link.
    static constexpr uint64_t kLinkRoom = uint64_t{256} << 10;
    // No real link is under a few KiB (its codebooks alone are more), so links never earn
    // more than this many bytes of reading for each byte of the stream.
    static constexpr uint64_t kLinkRoomPerByte = 64;
    // A page header's capture pattern, version and flags; the flag that opens a link.
    static constexpr size_t kPatternBytes = 6;
    static constexpr uint8_t kFirstPageFlag = 0x02;

    // Grows the budget for each first page of a link not seen before, until links can earn
    // no more; a header split between two reads in a row is found in the bytes the first one
    // left.
    void NoteLinkStarts(uint64_t at, std::span<const uint8_t> bytes) {
        if (linkRoomLeft_ == 0) return;
        if (!tail_.empty() && at == tailEnd_) {
            std::vector<uint8_t> joint(tail_);
            joint.insert(joint.end(), bytes.begin(), bytes.begin() + std::min(bytes.size(), kPatternBytes - 1));
            FindLinkStarts(tailEnd_ - tail_.size(), joint, tail_.size());
        }
        FindLinkStarts(at, bytes, bytes.size());
        const size_t kept = std::min(bytes.size(), kPatternBytes - 1);
        tail_.assign(bytes.end() - kept, bytes.end());
        tailEnd_ = at + bytes.size();
    }
    // Looks at the pages that begin among the first `starts` bytes.
    void FindLinkStarts(uint64_t at, std::span<const uint8_t> bytes, size_t starts) {
        for (size_t i = 0; i < starts && i + kPatternBytes <= bytes.size(); ++i) {
            const uint8_t* p = bytes.data() + i;
            if (std::memcmp(p, "OggS", 4) != 0 || p[4] != 0 || (p[5] & kFirstPageFlag) == 0) continue;
            // The first link's search is in the budget already.
            if (!linkStarts_.insert(at + i).second || linkStarts_.size() == 1) continue;
            const uint64_t room = std::min(kLinkRoom, linkRoomLeft_);
            linkRoomLeft_ -= room;
            budget_ += room;
        }
    }

    ByteStream& stream_;
    uint64_t budget_ = UINT64_MAX;
    uint64_t linkRoomLeft_ = 0;
    std::set<uint64_t> linkStarts_;
    std::vector<uint8_t> tail_;  // the last bytes of the previous read, which ended at tailEnd_
    uint64_t tailEnd_ = 0;
};

size_t StreamRead(void* out, size_t size, size_t count, void* source) {
    if (size == 0) return 0;
    return static_cast<ReadSide*>(source)->Read(out, size * count) / size;
}
int StreamSeek(void* source, ogg_int64_t offset, int whence) {
    return static_cast<ReadSide*>(source)->Stream().Seek(offset, whence) ? 0 : -1;
}
long StreamTell(void* source) { return static_cast<long>(static_cast<ReadSide*>(source)->Stream().Tell()); }

// Vorbis orders the channels of three to eight its own way: for each, the place of that
// speaker in the WAVE order the fold's weights are given in.
constexpr uint8_t kVorbisToWaveOrder[6][8] = {
    {0, 2, 1},                 // left, centre, right
    {0, 1, 2, 3},              // front left and right, back left and right
    {0, 2, 1, 3, 4},           // 5.0
    {0, 2, 1, 4, 5, 3},        // 5.1: the low-frequency channel last
    {0, 2, 1, 5, 6, 4, 3},     // 6.1: sides, back centre, low frequency
    {0, 2, 1, 6, 7, 4, 5, 3},  // 7.1: sides, backs, low frequency
};

class OggReader final : public PartedReader {
public:
    // `owned`, when given, is the stream itself, kept as long as the reader.
    OggReader(ByteStream& stream, std::unique_ptr<ByteStream> owned) : owned_(std::move(owned)), side_{stream} {}
    ~OggReader() override {
        if (open_) ov_clear(&file_);
    }

    bool Open(std::string* error) {
        ov_callbacks callbacks{StreamRead, StreamSeek, nullptr, StreamTell};
        side_.BeginOpen();
        if (ov_open_callbacks(&side_, &file_, nullptr, 0, callbacks) != 0)
            return Fail(error, "not an Ogg Vorbis stream");
        side_.EndOpen();
        open_ = true;
        // The library's open leaves a chained stream past its first link when that link is
        // short: reading begins at the first frame all the same.
        if (ov_streams(&file_) > 1 && ov_pcm_seek(&file_, 0) != 0) return Fail(error, "damaged chained Vorbis stream");
        std::vector<SoundPart> links;
        for (int link = 0; link < ov_streams(&file_); ++link) {
            const vorbis_info* info = ov_info(&file_, link);
            if (!info) return Fail(error, "damaged chained Vorbis stream");
            links.push_back({LinkFormat(*info), FramesOf(ov_pcm_total(&file_, link))});
        }
        if (!TakeParts(std::move(links), FramesOf(ov_pcm_total(&file_, -1))))
            return Fail(error, "Vorbis of more than eight channels or an unplayable sample rate");
        return true;
    }

    std::vector<std::string> Comments() {
        std::vector<std::string> comments;
        if (const vorbis_comment* c = ov_comment(&file_, -1))
            for (int i = 0; i < c->comments; ++i)
                comments.emplace_back(c->user_comments[i], static_cast<size_t>(c->comment_lengths[i]));
        return comments;
    }

private:
    size_t ReadPart(std::span<uint8_t> out, PcmFormat& part) override {
        for (;;) {
            int link = 0;
            const long n = ov_read(&file_, reinterpret_cast<char*>(out.data()),
                                   static_cast<int>(std::min<size_t>(out.size(), 1 << 20)), 0, 2, 1, &link);
            if (n == OV_HOLE) continue;  // a gap in the data: play on from the next page
            if (n < 0) error_ = "Vorbis decode error";
            if (n <= 0) return 0;
            const vorbis_info* info = ov_info(&file_, link);
            part = info ? LinkFormat(*info) : PcmFormat{0, 0, 16};
            return static_cast<size_t>(n);
        }
    }

    bool SeekSource(uint64_t frame) override { return ov_pcm_seek(&file_, static_cast<ogg_int64_t>(frame)) == 0; }

    std::vector<StereoWeights> FoldWeights(uint16_t channels) const override {
        const std::vector<StereoWeights> waveOrder = DownMixWeights(channels, 0);
        std::vector<StereoWeights> weights(channels);
        for (size_t c = 0; c < channels; ++c) weights[c] = waveOrder[kVorbisToWaveOrder[channels - 3][c]];
        return weights;
    }

    // A link of more channels or another rate than any sound has is refused by its numbers.
    static PcmFormat LinkFormat(const vorbis_info& info) {
        const auto channels = static_cast<uint16_t>(std::clamp(info.channels, 0, int{UINT16_MAX}));
        const auto rate = static_cast<uint32_t>(std::clamp<long>(info.rate, 0, UINT32_MAX));
        return PcmFormat{channels, rate, 16};
    }
    static uint64_t FramesOf(ogg_int64_t total) { return total > 0 ? static_cast<uint64_t>(total) : 0; }
    static bool Fail(std::string* error, const char* why) {
        if (error) *error = why;
        return false;
    }

    std::unique_ptr<ByteStream> owned_;
    ReadSide side_;
    OggVorbis_File file_{};
    bool open_ = false;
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
