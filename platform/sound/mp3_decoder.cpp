#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/sound/sound_decoders.h"

namespace platform {

namespace {

struct MemorySource {
    std::vector<uint8_t> bytes;
    size_t at = 0;

    static mpg123_ssize_t Read(void* source, void* out, size_t count) {
        auto* s = static_cast<MemorySource*>(source);
        size_t n = std::min(count, s->bytes.size() - s->at);
        if (n == 0) return 0;
        std::memcpy(out, s->bytes.data() + s->at, n);
        s->at += n;
        return static_cast<mpg123_ssize_t>(n);
    }
    static off_t Seek(void* source, off_t offset, int whence) {
        auto* s = static_cast<MemorySource*>(source);
        off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? off_t(s->at) : off_t(s->bytes.size());
        if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
        off_t target = base + offset;
        if (target < 0 || target > off_t(s->bytes.size())) return -1;
        s->at = static_cast<size_t>(target);
        return target;
    }
};

void InitialiseLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

class Mp3Reader final : public PcmReader {
public:
    explicit Mp3Reader(std::vector<uint8_t> file) : source_{std::move(file)} {}
    ~Mp3Reader() override {
        if (handle_) {
            mpg123_close(handle_);
            mpg123_delete(handle_);
        }
    }

    bool Open(std::string* error) {
        InitialiseLibraryOnce();
        handle_ = mpg123_new(nullptr, nullptr);
        if (!handle_) return Fail(error, "cannot start the MP3 decoder");
        mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // Always 16-bit signed at the stream's own rate; the mixer resamples.
        mpg123_format_none(handle_);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i) mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_replace_reader_handle(handle_, MemorySource::Read, MemorySource::Seek, nullptr) != MPG123_OK ||
            mpg123_open_handle(handle_, &source_) != MPG123_OK)
            return Fail(error, "cannot open the MP3 stream");
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK) return Fail(error, "no MPEG audio frame found");
        format_ = PcmFormat{static_cast<uint16_t>(channels), static_cast<uint32_t>(rate), 16};
        if (!IsPlayableFormat(format_)) return Fail(error, "unplayable MP3 format");
        mpg123_scan(handle_);
        off_t length = mpg123_length(handle_);
        length_ = length > 0 ? static_cast<uint64_t>(length) : 0;
        return true;
    }

    PcmFormat Format() const override { return format_; }
    uint64_t LengthFrames() const override { return length_; }
    const std::string& Error() const override { return error_; }

    size_t Read(std::span<uint8_t> out) override {
        size_t wanted = out.size() / format_.BlockBytes() * format_.BlockBytes();
        size_t got = 0;
        while (got < wanted && error_.empty()) {
            size_t done = 0;
            int result = mpg123_read(handle_, out.data() + got, wanted - got, &done);
            got += done;
            if (result == MPG123_NEW_FORMAT && !SameFormat()) error_ = "MP3 stream changes format";
            if (result == MPG123_DONE || (done == 0 && result == MPG123_OK)) break;
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT) error_ = mpg123_strerror(handle_);
        }
        return got / format_.BlockBytes() * format_.BlockBytes();
    }

    bool SeekFrame(uint64_t frame) override {
        if (mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET) < 0) return false;
        error_.clear();
        return true;
    }

private:
    bool Fail(std::string* error, const char* why) {
        if (error) *error = why;
        return false;
    }
    bool SameFormat() {
        long rate = 0;
        int channels = 0, encoding = 0;
        mpg123_getformat(handle_, &rate, &channels, &encoding);
        return channels == format_.channels && static_cast<uint32_t>(rate) == format_.sampleRate;
    }

    MemorySource source_;
    mpg123_handle* handle_ = nullptr;
    PcmFormat format_;
    uint64_t length_ = 0;
    std::string error_;
};

}  // namespace

std::unique_ptr<PcmReader> OpenMp3Reader(std::vector<uint8_t> file, std::string* error) {
    auto reader = std::make_unique<Mp3Reader>(std::move(file));
    if (!reader->Open(error)) return nullptr;
    return reader;
}

DecodeResult DecodeMp3File(std::span<const uint8_t> file) { return DecodeWithReader(OpenMp3Reader, file); }

}  // namespace platform
