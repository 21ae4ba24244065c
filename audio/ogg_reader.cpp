#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "audio/audio_readers.h"
#include "audio/text_numbers.h"

namespace zentrel {
namespace {

constexpr size_t kLoopValueBytes = 31;

size_t OggReadCallback(void* ptr, size_t size, size_t count, void* data) {
    const size_t bytes = std::min<size_t>(size * count, UINT32_MAX);
    return static_cast<IAudio_ReadFile*>(data)->Read(ptr, static_cast<uint32_t>(bytes));
}

int OggSeekCallback(void* data, ogg_int64_t offset, int whence) {
    auto* source = static_cast<IAudio_ReadFile*>(data);
    bool done = false;
    if (whence == SEEK_SET) done = source->Seek(offset, false);
    else if (whence == SEEK_CUR) done = source->Seek(offset, true);
    else if (whence == SEEK_END) done = source->Seek(int64_t{source->GetSize()} + offset, false);
    return done ? 0 : -1;
}

long OggTellCallback(void* data) { return static_cast<long>(static_cast<IAudio_ReadFile*>(data)->Tell()); }

// The source's reference belongs to the reader, which outlives the vorbisfile state.
int OggCloseCallback(void*) { return 0; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Loop points as the comments give them; negative frames make no sense and count as 0.
struct LoopComments {
    int32_t start = 0, end = 0, length = 0;
    void Take(std::string_view comment) {
        auto value = [&](size_t prefixBytes) {
            const int32_t v = ParseLenientInt(comment.substr(prefixBytes, kLoopValueBytes));
            return std::max(v, 0);
        };
        if (StartsWithNoCase(comment, "loopin=")) start = value(7);
        else if (StartsWithNoCase(comment, "loopstart=")) start = value(10);
        else if (StartsWithNoCase(comment, "loopout=")) end = value(8);
        else if (StartsWithNoCase(comment, "loopend=")) end = value(8);
        else if (StartsWithNoCase(comment, "looplength=")) length = value(11);
    }
};

class CAudio_OggFileReader final : public CAudio_WaveReader {
public:
    ~CAudio_OggFileReader() override { Close(); }

    bool Open(SourcePtr source) override {
        if (open_ || !source) return false;
        source_ = std::move(source);
        const ov_callbacks callbacks{OggReadCallback, OggSeekCallback, OggCloseCallback, OggTellCallback};
        if (ov_open_callbacks(source_.get(), &file_, nullptr, 0, callbacks) != 0) {
            source_.reset();
            return false;
        }
        open_ = true;
        const vorbis_info* info = ov_info(&file_, -1);
        const ogg_int64_t total = ov_pcm_total(&file_, -1);
        if (!ov_seekable(&file_) || !info || info->channels < 1 || info->channels > 2 || total < 0 || total > UINT32_MAX) {
            Close();
            return false;
        }
        format_.channels = static_cast<uint16_t>(info->channels);
        format_.sampleRate = static_cast<uint32_t>(info->rate);
        format_.bitsPerSample = 16;
        format_.blockAlign = static_cast<uint16_t>(format_.channels * 2);
        format_.bytesPerSecond = format_.sampleRate * format_.blockAlign;
        length_ = static_cast<uint32_t>(total);
        ReadLoopComments();
        return true;
    }

    bool Read(void* buffer, uint32_t bytes, uint32_t* got) override {
        uint32_t delivered = 0;
        auto* out = static_cast<char*>(buffer);
        while (open_ && delivered < bytes) {
            int stream = 0;
            const long n = ov_read(&file_, out + delivered, static_cast<int>(std::min<uint32_t>(bytes - delivered, 1u << 20)), 0, 2, 1, &stream);
            if (n < 1) {
                end_ = true;
                break;
            }
            delivered += static_cast<uint32_t>(n);
        }
        if (got) *got = delivered;
        return true;
    }

    bool Seek(uint32_t frame) override {
        if (!open_ || ov_pcm_seek(&file_, frame) != 0) return false;
        end_ = false;
        return true;
    }

    bool IsEnd() const override { return end_; }
    WaveFormat GetFormat() const override { return format_; }
    uint32_t GetLength() const override { return length_; }

private:
    void Close() {
        if (open_) ov_clear(&file_);
        open_ = false;
        source_.reset();
    }

    void ReadLoopComments() {
        LoopComments loop;
        if (const vorbis_comment* comments = ov_comment(&file_, -1))
            for (int i = 0; i < comments->comments; ++i)
                loop.Take(std::string_view(comments->user_comments[i], static_cast<size_t>(comments->comment_lengths[i])));
        loopStart_ = static_cast<uint32_t>(loop.start);
        loopEnd_ = loop.length != 0 ? loopStart_ + static_cast<uint32_t>(loop.length) : static_cast<uint32_t>(loop.end);
        if (loopEnd_ == 0) loopEnd_ = length_;
    }

    SourcePtr source_;
    OggVorbis_File file_{};
    bool open_ = false;
    bool end_ = false;
    WaveFormat format_;
    uint32_t length_ = 0;
};

}  // namespace

std::unique_ptr<CAudio_WaveReader> MakeOggReader() { return std::make_unique<CAudio_OggFileReader>(); }

}  // namespace zentrel
