#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "platform/sound/sound_decoders.h"

namespace platform {

namespace {

// The file's bytes as a seekable source for vorbisfile.
struct MemorySource {
    std::vector<uint8_t> bytes;
    size_t at = 0;

    static size_t Read(void* out, size_t size, size_t count, void* source) {
        auto* s = static_cast<MemorySource*>(source);
        if (size == 0) return 0;
        size_t items = std::min(count, (s->bytes.size() - s->at) / size);
        if (items == 0) return 0;
        std::memcpy(out, s->bytes.data() + s->at, items * size);
        s->at += items * size;
        return items;
    }
    static int Seek(void* source, ogg_int64_t offset, int whence) {
        auto* s = static_cast<MemorySource*>(source);
        ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(s->at) : ogg_int64_t(s->bytes.size());
        if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
        ogg_int64_t target = base + offset;
        if (target < 0 || target > ogg_int64_t(s->bytes.size())) return -1;
        s->at = static_cast<size_t>(target);
        return 0;
    }
    static long Tell(void* source) { return static_cast<long>(static_cast<MemorySource*>(source)->at); }
};

class OggReader final : public PcmReader {
public:
    explicit OggReader(std::vector<uint8_t> file) : source_{std::move(file)} {}
    ~OggReader() override {
        if (open_) ov_clear(&file_);
    }

    bool Open(std::string* error) {
        ov_callbacks callbacks{MemorySource::Read, MemorySource::Seek, nullptr, MemorySource::Tell};
        if (ov_open_callbacks(&source_, &file_, nullptr, 0, callbacks) != 0) return Fail(error, "not an Ogg Vorbis stream");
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

    MemorySource source_;
    OggVorbis_File file_{};
    bool open_ = false;
    PcmFormat format_;
    uint64_t length_ = 0;
    std::string error_;
};

}  // namespace

std::unique_ptr<PcmReader> OpenOggReader(std::vector<uint8_t> file, std::string* error) {
    auto reader = std::make_unique<OggReader>(std::move(file));
    if (!reader->Open(error)) return nullptr;
    return reader;
}

DecodeResult DecodeOggFile(std::span<const uint8_t> file) { return DecodeWithReader(OpenOggReader, file); }

}  // namespace platform
