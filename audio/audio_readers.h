#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "audio/byte_source.h"

namespace zentrel {

// Sounds of more frames than this are streamed when the load mode is automatic.
constexpr uint32_t kLongSoundFrames = 132300;

// The PCM a reader delivers.
struct WaveFormat {
    uint16_t formatTag = 1;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t bytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

// Turns a byte source into PCM sample frames with a length and a pair of loop points.
class CAudio_WaveReader {
public:
    virtual ~CAudio_WaveReader() = default;
    virtual bool Open(SourcePtr source) = 0;
    // Decoded PCM bytes; false when nothing could be read. `got` may be null.
    virtual bool Read(void* buffer, uint32_t bytes, uint32_t* got) = 0;
    virtual bool Seek(uint32_t frame) = 0;
    virtual bool IsEnd() const = 0;
    virtual WaveFormat GetFormat() const = 0;
    virtual uint32_t GetLength() const = 0;
    // Whether GetLength is what Read gives: plain PCM held in the file. A decoder's length is
    // what the file claims, which may lie.
    virtual bool LengthIsHeld() const { return false; }

    uint32_t GetLoopStart() const { return loopStart_; }
    void SetLoopStart(uint32_t frame) { loopStart_ = frame; }
    uint32_t GetLoopEnd() const { return loopEnd_; }
    void SetLoopEnd(uint32_t frame) { loopEnd_ = frame; }
    bool IsLong() const { return GetLength() > kLongSoundFrames; }

protected:
    void SpanWholeSound() { loopStart_ = 0, loopEnd_ = GetLength(); }

    uint32_t loopStart_ = 0;
    uint32_t loopEnd_ = 0;
};

// Ogg Vorbis through vorbisfile; loop points from the LOOPSTART/LOOPEND/LOOPLENGTH comments.
std::unique_ptr<CAudio_WaveReader> MakeOggReader();
// RIFF WAVE holding plain 8- or 16-bit PCM.
std::unique_ptr<CAudio_WaveReader> MakePlainWavReader();
// Compressed RIFF WAVE (ADPCM, MPEG layer 3 ...) and bare MPEG layer 3 files.
std::unique_ptr<CAudio_WaveReader> MakeCompressedReader();

// Applies a ".sli" text: Link{From=<loop end>;To=<loop start>;}.
void ParseLoopFile(std::string_view text, CAudio_WaveReader& reader);

}  // namespace zentrel
