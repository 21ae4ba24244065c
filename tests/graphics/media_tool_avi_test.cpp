/*
 * Writes small AVI captures and reads them back with a parser of its own to check the headers,
 * frames and index. The writer holds one capture at a time and hands out no handle: AviWriteOpen
 * starts it, AviWriteFrame stores a frame at a given index, and AviWriteClose finishes the file. A
 * file is therefore parsed only after a close, or after a second open, which finishes the first
 * capture. Children walks the RIFF chunks, AviFile gathers the ones the tests need, and Indexed
 * follows an index entry to its frame. The remaining tests cover frame counts, refused requests
 * and a link at the capture's name.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/sound/avi_writer.h"
#include "tests/graphics/archive_writers.h"

namespace zent::test {
namespace {

// 5 pixels of 3 bytes make 15, so each row carries one byte of padding: 16 x 3 = 48 a frame.
constexpr int kWidth = 5;
constexpr int kHeight = 3;
constexpr uint32_t kFrameBytes = 48;

// The defaults give the usable 24-bit format, and a test changes one argument to get a refused
// one. The resolution field has no bearing on the frame size. It is non-zero so that the later
// comparison shows whether the header was stored whole.
BitmapInfoHeader VideoFormat(int width = kWidth, int height = kHeight, uint16_t bitCount = 24) {
    BitmapInfoHeader h{};
    h.size = kBitmapInfoHeaderSize;
    h.width = width;
    h.height = height;
    h.planes = 1;
    h.bitCount = bitCount;
    h.xPelsPerMeter = 2835;
    return h;
}

// More bytes than a frame, so a test sees that only the frame's own bytes are stored.
std::vector<uint8_t> Frame(uint8_t value) { return std::vector<uint8_t>(kFrameBytes + 12, value); }

// Reads four bytes, lowest first, as RIFF stores them. Each goes through uint8_t because char may
// be signed, and a byte above 0x7F would otherwise set all the higher bits.
uint32_t U32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
int16_t I16(const std::string& b, size_t at) {
    return static_cast<int16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

struct Chunk {
    std::string id;    // "LIST" chunks carry their list type here instead
    size_t data = 0;   // where the content starts (behind the list type for lists)
    uint32_t size = 0; // content bytes (without the list type)
};

// The chunks between `begin` and `end`; each must lie wholly inside.
std::vector<Chunk> Children(const std::string& b, size_t begin, size_t end) {
    // Steps from header to header: four letters, a 32-bit size, then the content. The checks are
    // EXPECT because GoogleTest's ASSERT macros need a function that returns void.
    std::vector<Chunk> chunks;
    for (size_t at = begin; at < end;) {
        EXPECT_LE(at + 8, end);
        Chunk c{b.substr(at, 4), at + 8, U32(b, at + 4)};
        EXPECT_LE(c.data + c.size, end) << c.id;
        // Content of odd length is followed by a pad byte that the size does not count. The step
        // is worked out before the next line changes c, since a list's own size is shortened
        // there.
        const size_t next = c.data + c.size + (c.size & 1);
        // The size of a list includes its 4-byte type. The type becomes the id, and the content
        // starts 12 bytes in instead of 8.
        if (c.id == "LIST") c = Chunk{b.substr(at + 8, 4), at + 12, c.size - 4};
        chunks.push_back(c);
        at = next;
    }
    return chunks;
}

std::vector<std::string> Ids(const std::vector<Chunk>& chunks) {
    std::vector<std::string> ids;
    for (const Chunk& c : chunks) ids.push_back(c.id);
    return ids;
}

struct IndexEntry {
    std::string id;
    uint32_t flags, offset, size;
};

// A file that cannot be opened gives an empty string, which AviFile then reports as missing.
// Binary mode keeps the bytes unchanged.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The parts of a written capture a player reads.
struct AviFile {
    std::string bytes;
    Chunk avih, strh, strf, strn, movi;
    std::vector<IndexEntry> index;

    // Parses the whole file at once. A constructor cannot use ASSERT, so failures are recorded and
    // it returns early, leaving the index empty. That is why the tests assert the index size
    // before they read an entry.
    explicit AviFile(const std::string& path) {
        bytes = ReadAll(path);
        if (bytes.size() < 12) {
            ADD_FAILURE() << "no file";
            return;
        }
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        // The RIFF size leaves out the 8 bytes of its own header.
        EXPECT_EQ(U32(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(bytes.substr(8, 4), "AVI ");
        const std::vector<Chunk> top = Children(bytes, 12, bytes.size());
        EXPECT_EQ(Ids(top), (std::vector<std::string>{"hdrl", "movi", "idx1"}));
        // The lines below index top directly, so a file with other chunks must stop here.
        if (top.size() != 3) return;
        const std::vector<Chunk> hdrl = Children(bytes, top[0].data, top[0].data + top[0].size);
        EXPECT_EQ(Ids(hdrl), (std::vector<std::string>{"avih", "strl"}));
        const std::vector<Chunk> strl = Children(bytes, hdrl[1].data, hdrl[1].data + hdrl[1].size);
        EXPECT_EQ(Ids(strl), (std::vector<std::string>{"strh", "strf", "strn"}));
        avih = hdrl[0], strh = strl[0], strf = strl[1], strn = strl[2], movi = top[1];
        // Each index entry is 16 bytes: chunk id, flags, offset and size.
        for (size_t at = top[2].data; at < top[2].data + top[2].size; at += 16)
            index.push_back({bytes.substr(at, 4), U32(bytes, at + 4), U32(bytes, at + 8), U32(bytes, at + 12)});
    }

    // The chunk an index entry points at: offsets count from the "movi" list type.
    Chunk Indexed(const IndexEntry& e) const {
        // movi.data lies just behind the list type, so 4 is taken off to reach it. The first
        // frame's offset is 4 and leads back to movi.data.
        const size_t at = movi.data - 4 + e.offset;
        return Chunk{bytes.substr(at, 4), at + 8, U32(bytes, at + 4)};
    }
    uint32_t Field(const Chunk& c, size_t at) const { return U32(bytes, c.data + at); }
};

class AviWriterTest : public ::testing::Test {
protected:
    // Closes what a failed test left open, so that the next test does not start with that capture.
    // With nothing open the call does nothing.
    void TearDown() override { AviWriteClose(); }
    // The writer is given bare names and places them in the temporary game folder. The tests need
    // the full path to read the files back.
    std::string Path(const std::string& name) const { return folder_.path() + "/" + name; }
    TempGameFolder folder_;
};

TEST_F(AviWriterTest, HeadersDescribeOneUncompressedVideoStreamAndTheIndexFindsEachFrameAtItsIndex) {
    const BitmapInfoHeader format = VideoFormat();
    ASSERT_EQ(AviWriteOpen("cap.avi", 30, 2, format), 1);
    // Index 1 is written before index 0, so the order in the file shows whether frames are placed
    // by index or by time of writing.
    ASSERT_EQ(AviWriteFrame(Frame(0x11), 1), 1);  // written out of order
    ASSERT_EQ(AviWriteFrame(Frame(0x22), 0), 1);
    AviWriteClose();
    EXPECT_EQ(AviWriteFrame(Frame(0x33), 2), 0) << "the capture is closed";

    AviFile avi(Path("cap.avi"));
    ASSERT_EQ(avi.avih.size, 56u);
    // In order: microseconds per frame (1000000 / 30 = 33333), bytes per second (48 * 30 = 1440),
    // padding, flags, frames, initial frames, streams, buffer size, width and height.
    const std::vector<uint32_t> mainHeader = {33333, kFrameBytes * 30, 0, 0x10, 2, 0, 1, kFrameBytes, kWidth, kHeight};
    for (size_t i = 0; i < mainHeader.size(); ++i) EXPECT_EQ(avi.Field(avi.avih, 4 * i), mainHeader[i]) << "avih " << i;

    ASSERT_EQ(avi.strh.size, 56u);
    EXPECT_EQ(avi.bytes.substr(avi.strh.data, 8), "vidsDIB ");
    // flags, priority and language, initial frames, scale, rate, start, length, buffer, quality, sample size
    const std::vector<uint32_t> streamHeader = {0, 0, 0, 1, 30, 0, 2, 0, 0xFFFFFFFF, 0};
    for (size_t i = 0; i < streamHeader.size(); ++i)
        EXPECT_EQ(avi.Field(avi.strh, 8 + 4 * i), streamHeader[i]) << "strh " << i;
    // The frame rectangle follows the 8 bytes of type and handler and ten 32-bit fields: 8 + 40 =
    // 48. It holds four 16-bit values, left, top, right and bottom.
    const size_t frame = avi.strh.data + 48;
    EXPECT_EQ((std::vector<int16_t>{I16(avi.bytes, frame), I16(avi.bytes, frame + 2), I16(avi.bytes, frame + 4),
                                    I16(avi.bytes, frame + 6)}),
              (std::vector<int16_t>{0, 0, kWidth, kHeight}));

    ASSERT_EQ(avi.strf.size, 40u);
    EXPECT_EQ(std::memcmp(avi.bytes.data() + avi.strf.data, &format, 40), 0);
    // "Video #1" and its NUL make 9 bytes. The pad byte behind them is in the file but not in the
    // size.
    EXPECT_EQ(avi.strn.size, 9u);
    EXPECT_EQ(avi.bytes.substr(avi.strn.data, 10), std::string("Video #1\0\0", 10));  // NUL, then the pad byte

    ASSERT_EQ(avi.index.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const IndexEntry& e = avi.index[static_cast<size_t>(i)];
        EXPECT_EQ(e.id, "00db");
        EXPECT_EQ(e.flags, 0x10u);  // key frame
        EXPECT_EQ(e.size, kFrameBytes);
        const Chunk c = avi.Indexed(e);
        EXPECT_EQ(c.id, "00db");
        EXPECT_EQ(c.size, kFrameBytes);
        EXPECT_GE(c.data, avi.movi.data);
        EXPECT_LE(c.data + c.size, avi.movi.data + avi.movi.size);
        // A frame takes 8 bytes of header and 48 of pixels, so the offsets are 4 and 60.
        EXPECT_EQ(e.offset, 4 + (8 + kFrameBytes) * static_cast<uint32_t>(i));  // in frame order
        // Frame 0 holds 0x22, the second write. Frame() supplies 60 bytes, and the 12 beyond the
        // frame must not appear.
        EXPECT_EQ(avi.bytes.substr(c.data, c.size), std::string(kFrameBytes, i == 0 ? '\x22' : '\x11')) << i;
    }
}

// One pattern of writes and the file it should give. The expected length is the announced one or
// the highest index written plus one, whichever is larger.
struct LengthCase {
    const char* name;
    int32_t announced;
    std::vector<int32_t> writes;          // frame indexes, in the order written
    std::vector<uint32_t> indexedSizes;   // the size each index entry names
    std::vector<uint8_t> firstBytes;      // the first data byte of each non-empty frame
};

// Takes the temporary folder and the closing TearDown from AviWriterTest and adds the parameter.
class AviLength : public AviWriterTest, public ::testing::WithParamInterface<LengthCase> {};

// A frame written writes the value of its position in `writes` plus one.
TEST_P(AviLength, PositionsNeverWrittenBecomeEmptyFramesAndTheLastWriteOfAnIndexWins) {
    const LengthCase& c = GetParam();
    ASSERT_EQ(AviWriteOpen("len.avi", 10, c.announced, VideoFormat()), 1);
    for (size_t i = 0; i < c.writes.size(); ++i) ASSERT_EQ(AviWriteFrame(Frame(static_cast<uint8_t>(i + 1)), c.writes[i]), 1);
    AviWriteClose();

    AviFile avi(Path("len.avi"));
    const auto length = static_cast<uint32_t>(c.indexedSizes.size());
    // Both headers carry the frame count, at byte 16 of avih and byte 32 of strh, and both must
    // match the index.
    EXPECT_EQ(avi.Field(avi.avih, 16), length);
    EXPECT_EQ(avi.Field(avi.strh, 32), length);
    ASSERT_EQ(avi.index.size(), c.indexedSizes.size());
    std::vector<uint8_t> firstBytes;
    uint32_t nextOffset = 4;  // chunks follow each other in frame order
    for (size_t i = 0; i < avi.index.size(); ++i) {
        const IndexEntry& e = avi.index[i];
        EXPECT_EQ(e.offset, nextOffset) << i;
        // An empty frame still takes its 8-byte header. In the first case the sizes 0, 48, 0, 0
        // give the offsets 4, 12, 68 and 76.
        nextOffset += 8 + e.size;
        EXPECT_EQ(e.size, c.indexedSizes[i]) << i;
        // Only a frame with data is marked as a key frame. An empty one has no flags.
        EXPECT_EQ(e.flags, e.size ? 0x10u : 0u) << i;
        const Chunk chunk = avi.Indexed(e);
        EXPECT_EQ(chunk.id, "00db");
        EXPECT_EQ(chunk.size, e.size);
        if (e.size) firstBytes.push_back(static_cast<uint8_t>(avi.bytes[chunk.data]));
    }
    EXPECT_EQ(firstBytes, c.firstBytes);
}

// In the case with index 0 written twice, the third write carries the value 3 and replaces the
// first, so the frames begin with 3 and 2. In the case with nothing announced, a single write at
// index 2 makes three frames, the first two empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, AviLength,
    ::testing::Values(LengthCase{"AnnouncedLongerThanWritten", 4, {1}, {0, kFrameBytes, 0, 0}, {1}},
                      LengthCase{"WrittenPastTheAnnouncedLength", 0, {2}, {0, 0, kFrameBytes}, {1}},
                      LengthCase{"IndexWrittenTwice", 2, {0, 1, 0}, {kFrameBytes, kFrameBytes}, {3, 2}},
                      LengthCase{"NothingWritten", 0, {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each refused open is followed by no close, and the frame written after them must fail too. Once
// a capture is open, a bad index or a short buffer costs only that frame: the last write still
// succeeds.
TEST_F(AviWriterTest, UnusableRequestsAreRefusedWithoutTouchingAFile) {
    EXPECT_EQ(AviWriteFrame(Frame(1), 0), 0) << "no capture open";
    AviWriteClose();  // nothing open: nothing happens

    EXPECT_EQ(AviWriteOpen("a.avi", 0, 1, VideoFormat()), 0) << "rate 0";
    EXPECT_EQ(AviWriteOpen("a.avi", 30, 1, VideoFormat(kWidth, kHeight, 8)), 0) << "8-bit format";
    EXPECT_EQ(AviWriteOpen("a.avi", 30, 1, VideoFormat(0, kHeight)), 0) << "no width";
    // At 48 bytes a frame, 0x7FFFFFFF frames come to about 100 GB, far beyond what a 32-bit size
    // can express.
    EXPECT_EQ(AviWriteOpen("a.avi", 30, 0x7FFFFFFF, VideoFormat()), 0) << "length past the 32-bit file size";
    EXPECT_EQ(AviWriteOpen("missing-folder/a.avi", 30, 1, VideoFormat()), 0) << "folder missing";
    EXPECT_EQ(AviWriteFrame(Frame(1), 0), 0) << "a refused request leaves no capture open";

    ASSERT_EQ(AviWriteOpen("a.avi", 30, 1, VideoFormat()), 1);
    EXPECT_EQ(AviWriteFrame(Frame(1), -1), 0) << "negative index";
    EXPECT_EQ(AviWriteFrame(std::vector<uint8_t>(kFrameBytes - 1, 1), 0), 0) << "short of a frame";
    EXPECT_EQ(AviWriteFrame(Frame(1), 0x7FFFFFFF), 0) << "index past the 32-bit file size";
    EXPECT_EQ(AviWriteFrame(Frame(1), 0), 1);
}

TEST_F(AviWriterTest, OpeningAgainFinishesTheCaptureStillOpen) {
    ASSERT_EQ(AviWriteOpen("first.avi", 30, 1, VideoFormat()), 1);
    ASSERT_EQ(AviWriteFrame(Frame(7), 0), 1);
    ASSERT_EQ(AviWriteOpen("second.avi", 30, 1, VideoFormat()), 1);
    // Read while second.avi is still open: the first file must be complete once the second open
    // returns. TearDown closes the second.
    AviFile first(Path("first.avi"));
    ASSERT_EQ(first.index.size(), 1u);
    EXPECT_EQ(first.index[0].size, kFrameBytes);
}

// The capture takes its name only when finished: a link planted there is replaced, never
// written through, and a capture the program never finishes leaves what stood there.
TEST_F(AviWriterTest, ALinkAtTheCapturesNameIsReplacedNeverWrittenThrough) {
    const std::string theirs = "theirs";
    folder_.Write("theirs.txt", std::span(reinterpret_cast<const uint8_t*>(theirs.data()), theirs.size()));
    std::filesystem::create_symlink(Path("theirs.txt"), Path("cap.avi"));
    ASSERT_EQ(AviWriteOpen("cap.avi", 30, 1, VideoFormat()), 1);
    ASSERT_EQ(AviWriteFrame(Frame(7), 0), 1);
    // Until the close the link must stand untouched, although a frame has already been written.
    EXPECT_TRUE(std::filesystem::is_symlink(Path("cap.avi"))) << "unfinished";
    AviWriteClose();
    // The link's target keeps its text, and the name now belongs to a regular file that holds the
    // whole capture.
    EXPECT_EQ(ReadAll(Path("theirs.txt")), theirs);
    EXPECT_FALSE(std::filesystem::is_symlink(Path("cap.avi")));
    AviFile written(Path("cap.avi"));
    ASSERT_EQ(written.index.size(), 1u);
    EXPECT_EQ(written.index[0].size, kFrameBytes);
}

}  // namespace
}  // namespace zent::test
