#include "platform/sound/wav_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>

#include "platform/sound/sound_device.h"
#include "platform/system/files.h"

namespace platform {

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - (kHeaderBytes - 8);
// The sizes a header names when it is written before its sound to a stream that cannot seek
// back: as long as the reader reads, as streaming writers mark it.
constexpr uint32_t kUnknownSize = 0xFFFFFFFFu;

void PutLe(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

std::array<uint8_t, kHeaderBytes> OutputHeader(uint32_t dataBytes) {
    std::array<uint8_t, kHeaderBytes> h{};
    auto tag = [&](int at, const char* text) { std::copy_n(text, 4, h.begin() + at); };
    tag(0, "RIFF");
    PutLe(&h[4], dataBytes == kUnknownSize ? kUnknownSize : dataBytes + kHeaderBytes - 8, 4);
    tag(8, "WAVE");
    tag(12, "fmt ");
    PutLe(&h[16], 16, 4);
    PutLe(&h[20], 1, 2);
    PutLe(&h[22], 2, 2);
    PutLe(&h[24], kMixRate, 4);
    PutLe(&h[28], kMixRate * 4, 4);
    PutLe(&h[32], 4, 2);
    PutLe(&h[34], 16, 2);
    tag(36, "data");
    PutLe(&h[40], dataBytes, 4);
    return h;
}

std::string TemporaryName(const std::string& path) { return path + ".part"; }

// Whatever stood at the name (a link planted there, the file of a killed run) is removed,
// never followed.
std::FILE* StreamOf(int fd) {
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) ::close(fd);
    return file;
}

std::FILE* CreateAfresh(const std::string& path) {
    ::unlink(path.c_str());
    return StreamOf(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
}

}  // namespace

std::unique_ptr<WavCapture> WavCapture::Create(const std::string& path) {
    const WritePlace place = OpenWritePlace(AT_FDCWD, path);
    if (place.holds == NameHolds::Refused) return nullptr;
    const bool inPlace = place.holds == NameHolds::Stream;
    std::FILE* file = inPlace ? StreamOf(place.fd) : CreateAfresh(TemporaryName(path));
    if (!file) return nullptr;
    std::unique_ptr<WavCapture> capture(new WavCapture(file, path, inPlace));
    auto header = OutputHeader(inPlace ? kUnknownSize : 0);
    capture->failed_ = std::fwrite(header.data(), 1, header.size(), file) != header.size();
    return capture;
}

WavCapture::WavCapture(std::FILE* file, std::string path, bool inPlace)
    : file_(file), path_(std::move(path)), inPlace_(inPlace) {}

WavCapture::~WavCapture() {
    if (file_) std::fclose(file_);
}

void WavCapture::Append(std::span<const int16_t> samples) {
    static_assert(std::endian::native == std::endian::little, "samples are written as they lie in memory");
    if (!file_ || failed_) return;
    uint32_t room = (kMaxDataBytes - dataBytes_) / 4 * 4;
    size_t bytes = std::min<size_t>(samples.size_bytes(), room);
    if (std::fwrite(samples.data(), 1, bytes, file_) != bytes) failed_ = true;
    dataBytes_ += static_cast<uint32_t>(bytes);
}

bool WavCapture::Finish() {
    if (!file_) return false;
    if (inPlace_) return CloseStream();
    auto header = OutputHeader(dataBytes_);
    bool ok = !failed_ && std::fseek(file_, 0, SEEK_SET) == 0 &&
              std::fwrite(header.data(), 1, header.size(), file_) == header.size();
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok) ok = std::rename(TemporaryName(path_).c_str(), path_.c_str()) == 0;
    if (!ok) std::remove(TemporaryName(path_).c_str());
    return ok;
}

bool WavCapture::CloseStream() {
    const bool ok = std::fclose(file_) == 0 && !failed_;
    file_ = nullptr;
    return ok;
}

}  // namespace platform
