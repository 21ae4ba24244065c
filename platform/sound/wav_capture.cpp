#include "platform/sound/wav_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/sound/sound_device.h"
#include "platform/system/bounded_writes.h"
#include "platform/system/clock.h"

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

// What waits is handed to the output in pieces of about a tenth of a second, not at each of
// the mixer's slices.
constexpr size_t kWritePieceBytes = 16384;
// What may wait for a slow output before the mixer waits for it: 24 seconds of sound.
constexpr size_t kMostWaitingBytes = size_t{4} << 20;
}  // namespace

std::unique_ptr<WavCapture> WavCapture::Create(const std::string& path) {
    std::unique_ptr<WavCapture> capture(new WavCapture(path));
    if (!capture->file_.Create(AT_FDCWD, path, NameChosenBy::Person)) return nullptr;
    // A stream, non-blocking, is given what it takes at once; the mixer waits only where Write says.
    const bool stream = capture->file_.WritesInPlace();
    const auto header = OutputHeader(stream ? kUnknownSize : 0);
    capture->Queue(header.data(), header.size());
    return capture;
}

void WavCapture::Append(std::span<const int16_t> samples) {
    static_assert(std::endian::native == std::endian::little, "samples are written as they lie in memory");
    if (failed_) return;
    const uint32_t room = (kMaxDataBytes - dataBytes_) / 4 * 4;
    const size_t bytes = std::min<size_t>(samples.size_bytes(), room);
    Queue(samples.data(), bytes);
    dataBytes_ += static_cast<uint32_t>(bytes);
    if (Waiting() >= kWritePieceBytes) Write(Waiting() > kMostWaitingBytes ? Flush::UntilRoom : Flush::AsItTakes);
}

bool WavCapture::Finish() {
    if (failed_) return false;
    Write(Flush::Whole);
    if (failed_) return false;
    if ((file_.WritesInPlace() || FillInHeader()) && file_.Commit(true)) return true;
    Fail(std::strerror(errno));
    return false;
}

void WavCapture::Queue(const void* bytes, size_t size) {
    if (taken_ > 0 && taken_ >= waiting_.size() / 2) {
        waiting_.erase(0, taken_);
        taken_ = 0;
    }
    waiting_.append(static_cast<const char*>(bytes), size);
}

void WavCapture::Write(Flush flush) {
    while (!failed_ && Waiting() > 0) {
        const ssize_t n = ::write(file_.Descriptor(), waiting_.data() + taken_, Waiting());
        if (n > 0) {
            taken_ += static_cast<size_t>(n);
            stalledSinceMs_.reset();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return Fail(std::strerror(errno));
        if (!stalledSinceMs_) stalledSinceMs_ = RealTimeMs();
        if (flush == Flush::AsItTakes || (flush == Flush::UntilRoom && Waiting() <= kMostWaitingBytes)) return;
        if (!AwaitRoom(flush)) return;
    }
}

// False when the output stalled (the capture has failed) or, for the mixer, once the engine
// must end: the end is served first, and Finish writes what waits.
bool WavCapture::AwaitRoom(Flush flush) {
    switch (
        AwaitOutputRoom(file_.Descriptor(), *stalledSinceMs_, flush == Flush::UntilRoom ? LongWorkMustEnd : nullptr)) {
        case OutputRoom::Ready: return true;
        case OutputRoom::Stalled:
            Fail(("nothing was taken for " + std::to_string(kOutputStallMs / 1000) + " seconds").c_str());
            return false;
        case OutputRoom::Failed: Fail(std::strerror(errno)); return false;
        case OutputRoom::GivenUp: break;
    }
    return false;
}

bool WavCapture::FillInHeader() {
    const auto header = OutputHeader(dataBytes_);
    return ::pwrite(file_.Descriptor(), header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
}

// What failed is said once, and the capture gives up its file: a stream is closed, so that its
// reader sees the end, and a write file is removed, leaving the previous file as it was.
void WavCapture::Fail(const char* reason) {
    failed_ = true;
    std::string().swap(waiting_);
    taken_ = 0;
    file_.Discard();
    std::fprintf(stderr, "zent: cannot write the audio file %s: %s\n", path_.c_str(), reason);
}

}  // namespace platform
