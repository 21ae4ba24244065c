/*
 * Checks the decoding of still and animated cursor files from bytes built in memory.
 * AnimatedCursor wraps two copies of the one-bit cursor in RIFF chunks made by Chunk, with a play
 * order made by Sequence. The refusal tests build a fresh file for each case, of a kind that
 * another test shows to decode, and then break one thing, so a refusal can be put down to that
 * change.
 */
#include "platform/window/cursors.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/platform/cursor_files.h"

namespace {

using namespace cursor_files;

// Overwrites four bytes in place, lowest byte first as the file stores its numbers. The buffer
// must already reach at + 4, since nothing is grown or checked here.
void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(Cursors, OneBitCursorUsesPaletteMaskAndHotspot) {
    const std::optional<platform::CursorImage> picture = platform::DecodeCursor(OneBitCursor());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 2);
    EXPECT_EQ(picture->height, 2);
    EXPECT_EQ(picture->hotX, 1);
    EXPECT_EQ(picture->hotY, 0);
    // Pixels come out top row first, though the file stores the bottom row first. The top XOR byte
    // 0x80 picks palette entries 1 and 0, white and black; the top AND byte 0x40 marks the second
    // pixel, which becomes 0x00000000.
    EXPECT_EQ(picture->argb, (std::vector<uint32_t>{0xFFFFFFFF, 0x00000000, 0xFF000000, 0xFFFFFFFF}));
}

// Two 3-byte pixels take 6 bytes, and rows are padded to a multiple of four, hence 8.
TEST(Cursors, TrueColourCursorIsStoredBottomUpInBgr) {
    // Rows of 8 bytes: bottom blue, black; top red, green. The mask hides the bottom black.
    const Bytes file = Cursor(24, 0, 1, {}, {0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0},
                              {0x40, 0, 0, 0, 0x00, 0, 0, 0});
    const std::optional<platform::CursorImage> picture = platform::DecodeCursor(file);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->hotY, 1);
    EXPECT_EQ(picture->argb, (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00000000}));
}

TEST(Cursors, MalformedCursorFilesAreRefused) {
    // The undamaged file has 86 bytes: 22 of directory, then a 64-byte image. The values past the
    // end also catch sums that wrap in 32 bits: offset 0xFFFFFFF0 plus 64 gives 48, which would
    // seem to lie inside the file. One bit per pixel can index two colours, so a palette of 3 is
    // too large.
    const struct {
        const char* name;
        std::function<void(Bytes&)> spoil;
    } cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }},
        {"directory cut", [](Bytes& b) { b.resize(10); }},
        {"header cut", [](Bytes& b) { b.resize(kImageAt + 20); }},
        {"mask cut", [](Bytes& b) { b.pop_back(); }},
        {"bitmap file type", [](Bytes& b) { b[kTypeAt] = 0; }},
        {"image past the end", [](Bytes& b) { Set32(b, kImageOffsetAt, 0xFFFFFFF0); }},
        {"image size past the end", [](Bytes& b) { Set32(b, kImageSizeAt, 0xFFFFFFFF); }},
        {"zero width", [](Bytes& b) { Set32(b, kWidthAt, 0); }},
        {"huge width", [](Bytes& b) { Set32(b, kWidthAt, 0x7FFFFFFF); }},
        {"odd height", [](Bytes& b) { Set32(b, kHeightAt, 3); }},
        {"negative height", [](Bytes& b) { Set32(b, kHeightAt, 0xFFFFFFFC); }},
        {"16 bits", [](Bytes& b) { b[kBitsAt] = 16; }},
        {"compressed", [](Bytes& b) { b[kCompressionAt] = 1; }},
        {"palette larger than the depth", [](Bytes& b) { b[kColoursUsedAt] = 3; }},
        {"png image", [](Bytes& b) { b[kImageAt] = 0x89, b[kImageAt + 1] = 'P', b[kImageAt + 2] = 'N', b[kImageAt + 3] = 'G'; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = OneBitCursor();
        c.spoil(file);
        EXPECT_FALSE(platform::DecodeCursor(file));
    }
}

Bytes Chunk(const char* tag, const Bytes& body) {
    Bytes b;
    PutTag(b, tag);
    Put32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    // RIFF chunks start at even offsets. The pad byte is not counted in the size: a 3-byte body
    // keeps size 3 but takes 4 bytes.
    if (body.size() % 2) b.push_back(0);
    return b;
}

// Two frames, four steps: 0, 1, 1, 0 with their own rates.
Bytes AnimatedCursor(const Bytes& sequence) {
    Bytes header;
    for (uint32_t v : {36u, 2u, 4u, 0u, 0u, 0u, 0u, 5u, 1u}) Put32(header, v);
    Bytes rates;
    for (uint32_t v : {10u, 20u, 30u, 40u}) Put32(rates, v);
    Bytes frames;
    PutTag(frames, "fram");
    for (int i = 0; i < 2; ++i) {
        const Bytes icon = Chunk("icon", OneBitCursor());
        frames.insert(frames.end(), icon.begin(), icon.end());
    }
    Bytes body;
    PutTag(body, "ACON");
    for (const Bytes& chunk : {Chunk("anih", header), Chunk("rate", rates), Chunk("seq ", sequence), Chunk("LIST", frames)})
        body.insert(body.end(), chunk.begin(), chunk.end());
    Bytes file;
    PutTag(file, "RIFF");
    // Counts what follows this field, the ACON tag included, but not the first 8 bytes.
    Put32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

Bytes Sequence(std::initializer_list<uint32_t> frames) {
    Bytes b;
    for (uint32_t f : frames) Put32(b, f);
    return b;
}

TEST(Cursors, AnimatedCursorKeepsFramesOrderAndRates) {
    const std::optional<platform::CursorAnimation> animation =
        platform::DecodeAnimatedCursor(AnimatedCursor(Sequence({0, 1, 1, 0})));
    ASSERT_TRUE(animation);
    ASSERT_EQ(animation->frames.size(), 2u);
    EXPECT_EQ(animation->frames[1].argb[0], 0xFFFFFFFFu);
    ASSERT_EQ(animation->steps.size(), 4u);
    const uint32_t frames[] = {0, 1, 1, 0};
    const uint32_t jiffies[] = {10, 20, 30, 40};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(animation->steps[i].frame, frames[i]);
        EXPECT_EQ(animation->steps[i].jiffies, jiffies[i]);
    }
}

TEST(Cursors, MalformedAnimatedCursorsAreRefused) {
    // ACON stands at byte 8, the first chunk's tag at 12 and its size at 16. That chunk's body
    // starts at 20, and 20 plus 0xFFFFFFF0 would wrap to 4 in 32 bits.
    const struct {
        const char* name;
        std::function<void(Bytes&)> spoil;
    } cases[] = {
        {"cut in a frame", [](Bytes& b) { b.resize(b.size() - 3); }},
        {"riff size past the end", [](Bytes& b) { Set32(b, 4, 0xFFFFFFF0); }},
        {"chunk size past the end", [](Bytes& b) { Set32(b, 16, 0xFFFFFFF0); }},
        {"not ACON", [](Bytes& b) { b[8] = 'X'; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = AnimatedCursor(Sequence({0, 1, 1, 0}));
        c.spoil(file);
        EXPECT_FALSE(platform::DecodeAnimatedCursor(file));
    }
    // The chunk sizes agree in both files, so only the sequence is wrong: two frames allow indexes
    // 0 and 1, and the header announces four steps.
    EXPECT_FALSE(platform::DecodeAnimatedCursor(AnimatedCursor(Sequence({0, 2, 1, 0})))) << "frame out of range";
    EXPECT_FALSE(platform::DecodeAnimatedCursor(AnimatedCursor(Sequence({0, 1})))) << "sequence too short";
}

}  // namespace
