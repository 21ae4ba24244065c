/*
 * Lets a decoder read a region of a file on demand. OpenFileStream bounds the region by the file's
 * real size and hands the open file to a FileRegionStream, whose Seek gets its targets from
 * SeekTarget. Positions count from the region's start and stay within 0 to size, which keeps the
 * unsigned size_ - at_ in Read from wrapping.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/sound/sound_decoders.h"
#include "platform/system/files.h"

namespace platform {
namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// A region of an open file, read where it lies as the decoder asks.
class FileRegionStream final : public ByteStream {
public:
    FileRegionStream(FILE* file, uint64_t base, uint64_t size) : file_(file), base_(base), size_(size) {}

    size_t Read(void* out, size_t bytes) override {
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(bytes, size_ - at_));
        if (wanted == 0) return 0;
        // pread takes its own offset, so the FILE's position plays no part. A failed read returns
        // 0, just as the end does.
        const ssize_t got = ::pread(::fileno(file_.get()), out, wanted, static_cast<off_t>(base_ + at_));
        if (got <= 0) return 0;
        at_ += static_cast<uint64_t>(got);
        return static_cast<size_t>(got);
    }
    bool Seek(int64_t offset, int whence) override {
        const std::optional<uint64_t> target = SeekTarget(at_, size_, offset, whence);
        if (target) at_ = *target;
        return target.has_value();
    }
    int64_t Tell() const override { return static_cast<int64_t>(at_); }

private:
    std::unique_ptr<FILE, FileCloser> file_;
    uint64_t base_;
    uint64_t size_;
    uint64_t at_ = 0;
};

}  // namespace

std::optional<uint64_t> SeekTarget(uint64_t at, uint64_t size, int64_t offset, int whence) {
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return std::nullopt;
    const uint64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? at : size;
    // Adding 1 before negating keeps the lowest int64_t from overflowing: -10 becomes 9 + 1 = 10,
    // allowed when from is at least 10. A target equal to size is valid.
    if (offset < 0 ? uint64_t(-(offset + 1)) + 1 > from : uint64_t(offset) > size - from) return std::nullopt;
    return from + static_cast<uint64_t>(offset);
}

std::unique_ptr<ByteStream> OpenFileStream(const char* path, uint64_t offset, uint64_t size, uint64_t largestFile) {
    std::unique_ptr<FILE, FileCloser> file(OpenFileAtPathOrName(path));
    struct stat st;
    if (!file || ::fstat(::fileno(file.get()), &st) != 0) return nullptr;
    const auto fileSize = static_cast<uint64_t>(st.st_size);
    if (offset > fileSize) return nullptr;
    // A size of 0 means up to the end of the file; one reaching past the end is cut to fit.
    const uint64_t region = size == 0 ? fileSize - offset : std::min(size, fileSize - offset);
    if (region == 0 || region > largestFile) return nullptr;
    return std::make_unique<FileRegionStream>(file.release(), offset, region);
}

}  // namespace platform
