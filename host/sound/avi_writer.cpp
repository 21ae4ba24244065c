#include "host/sound/avi_writer.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "platform/system/sjis_text.h"
#include "platform/system/streamed_file.h"
#include "platform/window/message_box.h"

namespace zent {
namespace {

constexpr uint32_t kAvifHasIndex = 0x10;
constexpr uint32_t kAviifKeyFrame = 0x10;
constexpr uint32_t kQualityDefault = 0xFFFFFFFF;
constexpr std::string_view kFrameChunkId = "00db";  // stream 0, uncompressed DIB
constexpr std::string_view kStreamName{"Video #1", 9};  // with its terminating NUL
constexpr uint64_t kChunkHeaderBytes = 8;
constexpr uint64_t kIndexEntryBytes = 16;
constexpr uint64_t kMaxFileBytes = 0xFFFFFFFFull;  // every size and offset field is 32 bits

// RIFF fields, little-endian whatever the host.
class RiffBytes {
public:
    void U16(uint16_t v) { Put(v, 2); }
    void U32(uint32_t v) { Put(v, 4); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void FourCc(std::string_view code) { bytes_.append(code.substr(0, 4)); }
    void Text(std::string_view text) { bytes_.append(text); }
    void Chunk(std::string_view id, const RiffBytes& content) {
        FourCc(id);
        U32(static_cast<uint32_t>(content.bytes_.size()));
        bytes_.append(content.bytes_);
        if (content.bytes_.size() % 2) bytes_.push_back('\0');
    }
    void List(std::string_view type, const RiffBytes& content) {
        FourCc("LIST");
        U32(static_cast<uint32_t>(4 + content.bytes_.size()));
        FourCc(type);
        bytes_.append(content.bytes_);
    }
    const std::string& Bytes() const { return bytes_; }

private:
    void Put(uint32_t v, int count) {
        for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    }
    std::string bytes_;
};

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

struct AviCaptureState {
    // The AVI, written whole when the capture is finished and only then put at its name, so
    // whatever stood there (a link, a file) is replaced and never written through; a device or
    // a pipe takes the file in order, as it never seeks back.
    std::unique_ptr<platform::StreamedFileWriter> file;
    std::string name;  // as the script gave it
    File spool;  // frame data as written, in any order; assembled by index at the end
    BitmapInfoHeader format{};
    uint32_t rate = 0;
    uint32_t announcedLength = 0;
    uint32_t frameBytes = 0;
    std::map<uint32_t, uint64_t> frames;  // frame index -> spool position of its data
    uint64_t spoolEnd = 0;
};

AviCaptureState& Capture() {
    static AviCaptureState state;
    return state;
}

uint32_t Saturated(uint64_t value) { return static_cast<uint32_t>(std::min<uint64_t>(value, 0xFFFFFFFFull)); }

RiffBytes MainHeader(const AviCaptureState& s, uint32_t length) {
    RiffBytes h;
    h.U32(1000000 / s.rate);
    h.U32(Saturated(uint64_t{s.frameBytes} * s.rate));
    h.U32(0);  // padding granularity
    h.U32(kAvifHasIndex);
    h.U32(length);
    h.U32(0);  // initial frames
    h.U32(1);  // streams
    h.U32(s.frameBytes);
    h.I32(s.format.width);
    h.I32(s.format.height);
    for (int i = 0; i < 4; ++i) h.U32(0);
    return h;
}

RiffBytes StreamHeader(const AviCaptureState& s, uint32_t length) {
    RiffBytes h;
    h.FourCc("vids");
    h.FourCc("DIB ");
    h.U32(0);  // flags
    h.U16(0);  // priority
    h.U16(0);  // language
    h.U32(0);  // initial frames
    h.U32(1);  // scale
    h.U32(s.rate);
    h.U32(0);  // start
    h.U32(length);
    h.U32(0);  // suggested buffer size
    h.U32(kQualityDefault);
    h.U32(0);  // sample size
    h.U16(0);
    h.U16(0);
    h.U16(static_cast<uint16_t>(s.format.width));
    h.U16(static_cast<uint16_t>(s.format.height));
    return h;
}

RiffBytes FormatHeader(const BitmapInfoHeader& f) {
    RiffBytes h;
    h.U32(f.size);
    h.I32(f.width);
    h.I32(f.height);
    h.U16(f.planes);
    h.U16(f.bitCount);
    h.U32(f.compression);
    h.U32(f.sizeImage);
    h.I32(f.xPelsPerMeter);
    h.I32(f.yPelsPerMeter);
    h.U32(f.clrUsed);
    h.U32(f.clrImportant);
    return h;
}

// Where the frames of a finished file lie: `filled` of the `length` positions hold a frame,
// the others an empty chunk.
struct Layout {
    uint64_t length = 0;
    uint64_t filled = 0;
};

uint64_t MoviDataBytes(const AviCaptureState& s, Layout l) {
    return l.length * kChunkHeaderBytes + l.filled * s.frameBytes;
}

// Everything before the first frame chunk, ending with the "movi" list's header; its size
// does not depend on the frames.
std::string HeaderBlock(const AviCaptureState& s, Layout l) {
    RiffBytes name;
    name.Text(kStreamName);
    RiffBytes strl;
    strl.Chunk("strh", StreamHeader(s, static_cast<uint32_t>(l.length)));
    strl.Chunk("strf", FormatHeader(s.format));
    strl.Chunk("strn", name);
    RiffBytes hdrl;
    hdrl.Chunk("avih", MainHeader(s, static_cast<uint32_t>(l.length)));
    hdrl.List("strl", strl);
    RiffBytes head;
    head.List("hdrl", hdrl);
    const uint64_t moviListBytes = 4 + MoviDataBytes(s, l);
    const uint64_t indexBytes = kChunkHeaderBytes + l.length * kIndexEntryBytes;
    RiffBytes file;
    file.FourCc("RIFF");
    file.U32(static_cast<uint32_t>(4 + head.Bytes().size() + kChunkHeaderBytes + moviListBytes + indexBytes));
    file.FourCc("AVI ");
    file.Text(head.Bytes());
    file.FourCc("LIST");
    file.U32(static_cast<uint32_t>(moviListBytes));
    file.FourCc("movi");
    return file.Bytes();
}

uint64_t FileBytes(const AviCaptureState& s, Layout l) {
    return HeaderBlock(s, Layout{}).size() + MoviDataBytes(s, l) + kChunkHeaderBytes + l.length * kIndexEntryBytes;
}

bool Put(FILE* spool, std::string_view bytes) { return std::fwrite(bytes.data(), 1, bytes.size(), spool) == bytes.size(); }

std::string ChunkHeader(uint32_t size) {
    RiffBytes h;
    h.FourCc(kFrameChunkId);
    h.U32(size);
    return h.Bytes();
}

uint32_t StreamLength(const AviCaptureState& s) {
    const uint32_t written = s.frames.empty() ? 0 : s.frames.rbegin()->first + 1;
    return std::max(s.announcedLength, written);
}

bool UsableFormat(const BitmapInfoHeader& f) {
    return f.bitCount == 24 && f.compression == 0 && f.width > 0 && f.height > 0 && f.width <= 0xFFFF &&
           f.height <= 0xFFFF;
}

uint64_t FrameBytesOf(const BitmapInfoHeader& f) {
    return (uint64_t{static_cast<uint32_t>(f.width)} * 24 + 31) / 32 * 4 * static_cast<uint32_t>(f.height);
}

// Each position's chunk in index order, so that the first index entry names the first chunk
// and a frame written out of order or twice still lies where a reader expects it.
bool WriteFrameChunks(const AviCaptureState& s, uint32_t length) {
    std::string data(s.frameBytes, '\0');
    for (uint32_t index = 0; index < length; ++index) {
        const auto frame = s.frames.find(index);
        if (frame == s.frames.end()) {
            if (!s.file->Write(ChunkHeader(0))) return false;
            continue;
        }
        if (std::fseek(s.spool.get(), static_cast<long>(frame->second), SEEK_SET) != 0 ||
            std::fread(data.data(), 1, data.size(), s.spool.get()) != data.size() ||
            !s.file->Write(ChunkHeader(s.frameBytes)) || !s.file->Write(data))
            return false;
    }
    return true;
}

bool WriteIndex(const AviCaptureState& s, uint32_t length) {
    RiffBytes entries;
    uint32_t offset = 4;  // from the "movi" list type
    for (uint32_t index = 0; index < length; ++index) {
        const uint32_t size = s.frames.contains(index) ? s.frameBytes : 0;
        entries.FourCc(kFrameChunkId);
        entries.U32(size ? kAviifKeyFrame : 0);
        entries.U32(offset);
        entries.U32(size);
        offset += static_cast<uint32_t>(kChunkHeaderBytes) + size;
    }
    RiffBytes index;
    index.Chunk("idx1", entries);
    return s.file->Write(index.Bytes());
}

}  // namespace

int AviWriteOpen(std::string_view fileName, int32_t rate, int32_t frameCount, const BitmapInfoHeader& format) {
    AviWriteClose();
    if (rate < 1 || !UsableFormat(format)) return 0;
    AviCaptureState& s = Capture();
    s = AviCaptureState{};
    s.format = format;
    s.rate = static_cast<uint32_t>(rate);
    s.announcedLength = static_cast<uint32_t>(std::max(frameCount, 0));
    if (FrameBytesOf(format) > kMaxFileBytes) return 0;
    s.frameBytes = static_cast<uint32_t>(FrameBytesOf(format));
    if (FileBytes(s, Layout{s.announcedLength, 0}) > kMaxFileBytes) return 0;
    s.file = std::make_unique<platform::StreamedFileWriter>();
    s.name = fileName;
    s.spool.reset(std::tmpfile());
    if (!s.file->Open(fileName) || !s.spool) {
        s = AviCaptureState{};
        return 0;
    }
    return 1;
}

int AviWriteFrame(std::span<const uint8_t> pixels, int32_t frameIndex) {
    AviCaptureState& s = Capture();
    if (!s.file || frameIndex < 0 || pixels.size() < s.frameBytes) return 0;
    const auto index = static_cast<uint32_t>(frameIndex);
    const Layout after{std::max<uint64_t>(StreamLength(s), uint64_t{index} + 1),
                       s.frames.size() + (s.frames.contains(index) ? 0 : 1)};
    if (FileBytes(s, after) > kMaxFileBytes) return 0;
    if (std::fseek(s.spool.get(), static_cast<long>(s.spoolEnd), SEEK_SET) != 0 ||
        !Put(s.spool.get(), std::string_view(reinterpret_cast<const char*>(pixels.data()), s.frameBytes)))
        return 0;
    s.frames[index] = s.spoolEnd;
    s.spoolEnd += s.frameBytes;
    return 1;
}

int AviWriteClose() {
    AviCaptureState& s = Capture();
    if (!s.file) return 1;
    const uint32_t length = StreamLength(s);
    const bool written = s.file->Write(HeaderBlock(s, Layout{length, s.frames.size()})) &&
                         WriteFrameChunks(s, length) && WriteIndex(s, length) && s.file->Commit();
    s = AviCaptureState{};
    return written ? 1 : 0;
}

void FinishAviCaptureAtTheEnd() {
    const std::string name = Capture().name;
    if (!AviWriteClose())
        platform::ShowMessageBox(SJ("AVIファイルへの書き込みに失敗しました。") + "\n" + name, SJ("エラー"));
}

}  // namespace zent
