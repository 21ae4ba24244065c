#include "platform/sound/wav_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/sound/sound_device.h"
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
// An output that has taken nothing this long since it first refused bytes, when the mixer or the
// end must wait for it, has stalled.
constexpr int64_t kStallMs = 3000;
// How often the mixer's wait looks whether the engine must end.
constexpr int kEndLookMs = 50;

// The output's reader is a process outside the engine and lives in real time: the engine's
// clock, virtual under test, stands still while the mixer waits for it.
int64_t RealMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::unique_ptr<WavCapture> WavCapture::Create(const std::string& path) {
    std::unique_ptr<WavCapture> capture(new WavCapture(path));
    if (!capture->file_.Create(AT_FDCWD, path, NameChosenBy::Person)) return nullptr;
    const bool stream = capture->file_.WritesInPlace();
    const int fd = capture->file_.Descriptor();
    // A stream is given what it takes at once; the mixer waits only where Write says.
    if (stream && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) return nullptr;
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
        if (!stalledSinceMs_) stalledSinceMs_ = RealMs();
        if (flush == Flush::AsItTakes || (flush == Flush::UntilRoom && Waiting() <= kMostWaitingBytes)) return;
        if (!AwaitRoom(flush)) return;
    }
}

// False when the output stalled (the capture has failed) or, for the mixer, once the engine
// must end: the end is served first, and Finish writes what waits.
bool WavCapture::AwaitRoom(Flush flush) {
    pollfd output{file_.Descriptor(), POLLOUT, 0};
    for (;;) {
        const int64_t left = *stalledSinceMs_ + kStallMs - RealMs();
        if (left <= 0) {
            Fail(("nothing was taken for " + std::to_string(kStallMs / 1000) + " seconds").c_str());
            return false;
        }
        if (flush == Flush::UntilRoom && LongWorkMustEnd()) return false;
        const int ready = ::poll(&output, 1, static_cast<int>(std::min<int64_t>(left, kEndLookMs)));
        if (ready > 0) return true;  // room, or an error the next write names
        if (ready < 0 && errno != EINTR) {
            Fail(std::strerror(errno));
            return false;
        }
    }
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
