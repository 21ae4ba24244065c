#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/sound/sound_decoders.h"
#include "platform/sound/sound_parts.h"

namespace platform {

namespace {

// The file's bytes as the library reads them; the reader keeps the bytes.
struct MemorySource {
    std::span<const uint8_t> bytes;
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

struct HandleCloser {
    void operator()(mpg123_handle* handle) const {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};
using HandlePtr = std::unique_ptr<mpg123_handle, HandleCloser>;

// A decoder over `source`: always 16-bit signed at each frame's own rate and channels.
HandlePtr OpenHandle(MemorySource& source) {
    InitialiseLibraryOnce();
    HandlePtr handle(mpg123_new(nullptr, nullptr));
    if (!handle) return nullptr;
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_format_none(handle.get());
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) mpg123_format(handle.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_replace_reader_handle(handle.get(), MemorySource::Read, MemorySource::Seek, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle.get(), &source) != MPG123_OK)
        return nullptr;
    return handle;
}

PcmFormat HandleFormat(mpg123_handle* handle) {
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK) return PcmFormat{0, 0, 16};
    return PcmFormat{static_cast<uint16_t>(channels), static_cast<uint32_t>(rate), 16};
}

// The runs of frames of one format the file holds (files joined end to end may differ), read
// from the frames' headers without decoding them.
std::vector<SoundPart> ScanParts(std::span<const uint8_t> file) {
    MemorySource source{file};
    HandlePtr handle = OpenHandle(source);
    std::vector<SoundPart> parts;
    for (int result = MPG123_OK; handle && (result == MPG123_OK || result == MPG123_NEW_FORMAT);) {
        result = mpg123_framebyframe_next(handle.get());
        if (result == MPG123_NEW_FORMAT) parts.push_back({HandleFormat(handle.get()), 0});
        if ((result == MPG123_OK || result == MPG123_NEW_FORMAT) && !parts.empty())
            parts.back().frames += static_cast<uint64_t>(std::max(mpg123_spf(handle.get()), 0));
    }
    return parts;
}

class Mp3Reader final : public PartedReader {
public:
    explicit Mp3Reader(std::vector<uint8_t> file) : file_(std::move(file)), source_{file_} {}

    bool Open(std::string* error) {
        if (!OpenAtStart()) return Fail(error, "no MPEG audio frame found");
        std::vector<SoundPart> parts = ScanParts(file_);
        severalParts_ = parts.size() > 1;
        // The library's scan makes its seeks exact within one file; it leaves joined files read
        // otherwise than from a fresh opening, and their places are found by reading anyway.
        if (!severalParts_) mpg123_scan(handle_.get());
        const off_t length = severalParts_ ? 0 : mpg123_length(handle_.get());
        if (!TakeParts(std::move(parts), length > 0 ? static_cast<uint64_t>(length) : 0))
            return Fail(error, "unplayable MP3 format");
        return true;
    }

private:
    // A change of format ends a read with the frames decoded before it, in the format before.
    size_t ReadPart(std::span<uint8_t> out, PcmFormat& part) override {
        for (;;) {
            size_t done = 0;
            const int result = mpg123_read(handle_.get(), out.data(), out.size(), &done);
            part = part_;
            if (result == MPG123_NEW_FORMAT) part_ = HandleFormat(handle_.get());
            else if (result != MPG123_OK && result != MPG123_DONE) error_ = mpg123_strerror(handle_.get());
            if (done > 0 || result != MPG123_NEW_FORMAT) return done;
        }
    }

    // The library counts a frame's place by the first file's own numbers: in files joined end
    // to end, a place in a later one is found by reading up to it from a fresh opening (its seek
    // to the start may leave the later files' frames elsewhere than the first reading did).
    bool SeeksAcrossParts() const override { return false; }

    bool SeekSource(uint64_t frame) override {
        if (severalParts_) return frame == 0 && OpenAtStart();
        if (mpg123_seek(handle_.get(), static_cast<off_t>(frame), SEEK_SET) < 0) return false;
        part_ = HandleFormat(handle_.get());
        return true;
    }

    bool OpenAtStart() {
        source_.at = 0;
        handle_ = OpenHandle(source_);
        part_ = handle_ ? HandleFormat(handle_.get()) : PcmFormat{0, 0, 16};
        return part_.channels != 0;
    }

    static bool Fail(std::string* error, const char* why) {
        if (error) *error = why;
        return false;
    }

    std::vector<uint8_t> file_;
    MemorySource source_;
    HandlePtr handle_;
    PcmFormat part_;  // the format of the frames the next read gives
    bool severalParts_ = false;
};

}  // namespace

std::unique_ptr<PcmReader> OpenMp3Reader(std::vector<uint8_t> file, std::string* error) {
    auto reader = std::make_unique<Mp3Reader>(std::move(file));
    if (!reader->Open(error)) return nullptr;
    return reader;
}

DecodeResult DecodeMp3File(std::span<const uint8_t> file) { return DecodeWithReader(OpenMp3Reader, file); }

}  // namespace platform
