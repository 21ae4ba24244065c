#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/sound/sound_device.h"

namespace platform {

// Decoders turn file bytes into PCM the mixer plays. Malformed input gives an error text,
// never a crash; output is bounded so a lying header cannot ask for unbounded memory.

// A RIFF WAVE format record as the "fmt " chunk holds it.
struct WaveFormatRecord {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint32_t bytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    std::vector<uint8_t> extra;  // the bytes after the size field (codec parameters)
};
constexpr uint16_t kWaveTagPcm = 1;
constexpr uint16_t kWaveTagMsAdpcm = 2;
constexpr uint16_t kWaveTagImaAdpcm = 0x11;
constexpr uint16_t kWaveTagMpegLayer3 = 0x55;

// Reads the fields of a "fmt " chunk body (16 bytes or more); nothing when too short.
std::optional<WaveFormatRecord> ParseWaveFormatRecord(std::span<const uint8_t> chunk);
// The tag of the format the samples are in: an extensible record's sub-format, else its own.
uint16_t EffectiveWaveTag(const WaveFormatRecord& format);

// Decoded output larger than this is refused (about 50 minutes of CD-quality sound).
constexpr uint64_t kMaxDecodedBytes = 512ull << 20;
// The largest sound file read whole: sound data over a quarter of kMaxDecodedBytes is refused
// (the densest formats decode to four times their bytes, and compressed ones to more), and
// the rest is room for the headers and chunks around it.
constexpr uint64_t kLargestSoundFile = kMaxDecodedBytes / 4 + (16ull << 20);

struct DecodedSound {
    PcmFormat format;
    std::vector<uint8_t> pcm;  // whole blocks
};

struct DecodeResult {
    std::optional<DecodedSound> sound;
    std::string error;  // why not, when `sound` is empty
};

// A pull decoder for streaming: PCM comes out in the reader's format.
class PcmReader {
public:
    virtual ~PcmReader() = default;
    virtual PcmFormat Format() const = 0;
    virtual uint64_t LengthFrames() const = 0;  // 0 when the file does not say
    // Fills up to `out.size()` bytes (whole blocks); 0 at the end or on a decode error.
    virtual size_t Read(std::span<uint8_t> out) = 0;
    virtual bool SeekFrame(uint64_t frame) = 0;
    // Set when a decode error cut the sound short (Read then gives 0).
    virtual const std::string& Error() const = 0;
};

// Bytes a streaming decoder pulls as it plays, for a sound that is not read whole.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    virtual size_t Read(void* out, size_t bytes) = 0;  // 0 at the end
    virtual bool Seek(int64_t offset, int whence) = 0;  // whence: SEEK_SET, SEEK_CUR or SEEK_END
    virtual int64_t Tell() const = 0;
};

// Where a seek lands in a stream of `size` bytes that stands at `at`: nothing when `whence` is
// none of SEEK_SET, SEEK_CUR and SEEK_END, or the place is outside the stream.
std::optional<uint64_t> SeekTarget(uint64_t at, uint64_t size, int64_t offset, int whence);

// The bytes of a sound file read as it plays: `size` bytes from `offset` (an archive's entry),
// or from `offset` to the end when `size` is 0. `path` is an on-disk path or a name as a script
// wrote it. Nothing when the file is missing or no regular file, or when what it holds there
// is empty or over `largestFile` bytes: a damaged sound, refused before any of it is read.
std::unique_ptr<ByteStream> OpenFileStream(const char* path, uint64_t offset, uint64_t size, uint64_t largestFile);

// An Ogg Vorbis reader pulling from `stream`, which must outlive it; the stream's user comments
// ("LOOPSTART=44100" and the like) go to `comments` when given. Links of other formats, and
// links of three to eight channels, come out in the one format of the whole (see sound_parts.h).
// Nothing (and `error` set) when the stream is no seekable Vorbis of one to eight channels.
std::unique_ptr<PcmReader> OpenOggStream(ByteStream& stream, std::vector<std::string>* comments, std::string* error);
// The same over a stream the reader keeps; nothing when `stream` is null.
std::unique_ptr<PcmReader> OpenOggStream(std::unique_ptr<ByteStream> stream, std::string* error);

// Each reader keeps its own copy of the bytes. Nothing (and `error` set) when they do not parse.
std::unique_ptr<PcmReader> OpenWaveReader(std::vector<uint8_t> file, std::string* error);
std::unique_ptr<PcmReader> OpenOggReader(std::vector<uint8_t> file, std::string* error);
std::unique_ptr<PcmReader> OpenMp3Reader(std::vector<uint8_t> file, std::string* error);

// Whole-file decoding. DecodeSoundFile picks the decoder by the bytes (RIFF, OggS, else MP3).
DecodeResult DecodeWaveFile(std::span<const uint8_t> file);
DecodeResult DecodeOggFile(std::span<const uint8_t> file);
DecodeResult DecodeMp3File(std::span<const uint8_t> file);
DecodeResult DecodeSoundFile(std::span<const uint8_t> file);

// The data of a WAVE file whose chunks were found by the caller: PCM is copied (a partial last
// block dropped), IMA and MS ADPCM are decoded to 16-bit PCM, MPEG layer 3 goes to mpg123.
DecodeResult DecodeWaveData(const WaveFormatRecord& format, std::span<const uint8_t> data);

// What a reader gives until its end or a decode error, in memory that grows as it comes,
// whatever length the file claims; nothing when it runs past kMaxDecodedBytes.
std::optional<DecodedSound> ReadUntilStopped(PcmReader& reader);
// Reads everything a reader gives, within kMaxDecodedBytes; a decode error fails it.
DecodeResult ReadAll(PcmReader& reader);
// Opens a reader of that kind over a copy of the file and reads it whole.
DecodeResult DecodeWithReader(std::unique_ptr<PcmReader> (*open)(std::vector<uint8_t>, std::string*),
                              std::span<const uint8_t> file);

}  // namespace platform
