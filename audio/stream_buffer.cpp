#include <algorithm>
#include <optional>
#include <vector>

#include "audio/sound_buffers.h"

namespace zentrel {

namespace {
// Segments kept written ahead of the play position.
constexpr uint32_t kSegmentsAhead = CStreamSoundBuffer::kSegments - 1;
// The worker looks for room this often: a small fraction of the ~2.8 s written ahead.
constexpr uint32_t kRefillPeriodMs = 16;

// A loop much shorter than a segment would cost a seek and a read, a system call each, for
// every pass: once the segment holds one whole pass, the passes that fit after it are copies.
uint32_t RepeatWholePasses(std::vector<uint8_t>& segment, uint32_t passStart, uint32_t end) {
    const uint32_t pass = end - passStart;
    while (pass > 0 && segment.size() - end >= pass) {
        std::copy_n(segment.begin() + passStart, pass, segment.begin() + end);
        end += pass;
    }
    return end;
}
}  // namespace

uint32_t StreamSegmentBytes(const WaveFormat& format) {
    const uint32_t block = format.blockAlign;
    const uint32_t bytes = block * format.sampleRate * 3 / 16;
    return (bytes + block - 1) / block * block;
}

CStreamSoundBuffer::~CStreamSoundBuffer() {
    // The refill worker may be waiting for the lock: it must not be held while it ends.
    refill_.reset();
    std::lock_guard guard(lock_);
    if (stream_) stream_->Stop();
}

bool CStreamSoundBuffer::Create(CDirectSound& device, CAudio_WaveReader& reader) {
    if (!device.Device()) return false;
    format_ = reader.GetFormat();
    if (format_.blockAlign == 0) return false;
    segmentBytes_ = StreamSegmentBytes(format_);
    stream_ = device.Device()->CreateStream({format_.channels, format_.sampleRate, format_.bitsPerSample}, RingBytes());
    if (!stream_ || segmentBytes_ == 0) return false;
    reader_ = &reader;
    refill_ = std::make_unique<platform::ClockTask>(
        [this] {
            std::lock_guard guard(lock_);
            if (stream_->IsPlaying()) TopUp();
            return kRefillPeriodMs;
        },
        kRefillPeriodMs);
    return true;
}

bool CStreamSoundBuffer::Play(bool rewind, bool loop) {
    std::lock_guard guard(lock_);
    if (!stream_) return false;
    stream_->Stop();
    if (rewind) {
        stream_->Restart();
        reader_->Seek(0);
        const uint64_t block = format_.blockAlign;
        readPosition_ = 0;
        loopStart_ = reader_->GetLoopStart() * block;
        loopEnd_ = reader_->GetLoopEnd() * block;
        totalLength_ = reader_->GetLength() * block;
        looping_ = loop;
        finished_ = false;
        TopUp();
    }
    stream_->Play(true);
    return true;
}

bool CStreamSoundBuffer::Stop() {
    std::lock_guard guard(lock_);
    if (stream_) stream_->Stop();
    return stream_ != nullptr;
}

bool CStreamSoundBuffer::IsPlaying() {
    std::lock_guard guard(lock_);
    return stream_ && stream_->IsPlaying();
}

bool CStreamSoundBuffer::SetRawVolume(int32_t v) {
    std::lock_guard guard(lock_);
    if (stream_) stream_->SetVolume(v);
    return stream_ != nullptr;
}

bool CStreamSoundBuffer::GetRawVolume(int32_t* out) {
    std::lock_guard guard(lock_);
    if (stream_) *out = stream_->Volume();
    return stream_ != nullptr;
}

bool CStreamSoundBuffer::SetRawPan(int32_t v) {
    std::lock_guard guard(lock_);
    if (stream_) stream_->SetPan(v);
    return stream_ != nullptr;
}

bool CStreamSoundBuffer::GetRawPan(int32_t* out) {
    std::lock_guard guard(lock_);
    if (stream_) *out = stream_->Pan();
    return stream_ != nullptr;
}

uint32_t CStreamSoundBuffer::RefillSegment() {
    std::lock_guard guard(lock_);
    std::vector<uint8_t> segment(segmentBytes_);
    uint32_t sum = 0;
    std::optional<uint32_t> passStart;  // where the last pass from the loop's start began
    while (sum < segmentBytes_) {
        uint64_t limit = totalLength_;
        if (looping_) {
            if (readPosition_ == loopEnd_ || reader_->IsEnd()) {
                // The reader stays at the loop's end, where the copies leave the position too.
                if (passStart && readPosition_ == loopEnd_) sum = RepeatWholePasses(segment, *passStart, sum);
                if (sum == segmentBytes_) break;
                // A loop that does not run forward plays its data once, then silence.
                if (loopStart_ >= loopEnd_ || !reader_->Seek(static_cast<uint32_t>(loopStart_ / format_.blockAlign))) break;
                readPosition_ = loopStart_;
                passStart = sum;
            }
            limit = loopEnd_;
        } else if (reader_->IsEnd()) {
            break;
        }
        const uint64_t left = limit > readPosition_ ? limit - readPosition_ : 0;
        const auto n = static_cast<uint32_t>(std::min<uint64_t>(left, segmentBytes_ - sum));
        uint32_t got = 0;
        if (n == 0 || !reader_->Read(segment.data() + sum, n, &got) || got == 0) break;
        readPosition_ += got;
        sum += got;
    }
    sum -= sum % format_.blockAlign;
    if (sum > 0) stream_->Append({segment.data(), sum});
    return sum;
}

// Keeps the stream written ahead; a sound that will play no more is finished, so the stream
// ends (and stops playing) once what was written has been heard.
void CStreamSoundBuffer::TopUp() {
    while (!finished_ && stream_->Queued() + segmentBytes_ <= kSegmentsAhead * segmentBytes_) {
        if (RefillSegment() > 0) continue;
        if (!looping_) {
            stream_->Finish();
            finished_ = true;
        }
        break;
    }
}

}  // namespace zentrel
