/*
 * Decodes Windows cursor, icon and animated cursor files into 0xAARRGGBB pictures and keeps track
 * of the pointer on screen. DecodeCursorFile picks the decoder by the leading tag and gives both
 * kinds one shape, pictures plus steps, a still pointer being a single step. UseCursorFile makes
 * SDL cursors from the pictures, stores all of it in one shared state and shows step 0;
 * AnimateCursor then has to be called repeatedly to move on. A system pointer only takes the
 * custom one's place, which stays decoded until another file replaces it or UseArrowCursor drops
 * it.
 */
#include "platform/window/cursors.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/system/clock.h"
#include "platform/system/riff_file.h"
#include "platform/window/window.h"

namespace platform {
namespace {

// Bounds-checked little-endian reads: these files come from games and may be broken.
struct ByteReader {
    std::span<const uint8_t> bytes;

    // Compares by subtraction, so a huge offset or count from the file cannot wrap around: in 100
    // bytes, offset 90 with count 20 fails because only 10 remain. The readers below check nothing
    // themselves, so a successful call has to cover their range first.
    bool Has(size_t offset, size_t count) const {
        return offset <= bytes.size() && count <= bytes.size() - offset;
    }
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }
    uint32_t U32(size_t at) const {
        return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
               static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    }
    bool Tag(size_t at, const char* fourCc) const { return std::memcmp(bytes.data() + at, fourCc, 4) == 0; }
};

constexpr uint16_t kIconType = 1;
constexpr uint16_t kCursorType = 2;
constexpr size_t kDirectoryHeader = 6;
constexpr size_t kDirectoryEntry = 16;
constexpr size_t kInfoHeader = 40;
constexpr int32_t kLargestSide = 256;
constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G'};

// Byte offsets inside one image, counted from its header: the palette, the colour (XOR) rows, then
// the 1-bit mask (AND) rows. The palette size counts entries of four bytes and stays 0 above 8
// bits.
struct BitmapLayout {
    int32_t width = 0;
    int32_t height = 0;  // of the picture, half the header's
    uint16_t bits = 0;
    size_t paletteAt = 0;
    size_t paletteSize = 0;
    size_t xorAt = 0;
    size_t xorStride = 0;
    size_t andAt = 0;
    size_t andStride = 0;
};

// Rows are padded to whole 32-bit words: 33 pixels of 1 bit take (33 + 31) / 32 * 4 = 8 bytes.
size_t RowStride(int32_t width, uint16_t bits) { return (static_cast<size_t>(width) * bits + 31) / 32 * 4; }

std::optional<BitmapLayout> ReadBitmapLayout(const ByteReader& image) {
    if (!image.Has(0, kInfoHeader)) return std::nullopt;
    const uint32_t headerSize = image.U32(0);
    const auto width = static_cast<int32_t>(image.U32(4));
    const auto doubledHeight = static_cast<int32_t>(image.U32(8));
    BitmapLayout l;
    l.bits = image.U16(14);
    const uint32_t compression = image.U32(16);
    const uint32_t coloursUsed = image.U32(32);
    if (headerSize < kInfoHeader || compression != 0) return std::nullopt;
    // The header's height counts colour and mask rows together, so a 32-pixel picture says 64 and
    // an odd value is malformed. A negative height fails here too.
    if (width < 1 || width > kLargestSide || doubledHeight < 2 || doubledHeight > 2 * kLargestSide ||
        doubledHeight % 2 != 0)
        return std::nullopt;
    if (l.bits != 1 && l.bits != 4 && l.bits != 8 && l.bits != 24 && l.bits != 32) return std::nullopt;
    l.width = width;
    l.height = doubledHeight / 2;
    if (l.bits <= 8) {
        const size_t fullPalette = size_t{1} << l.bits;
        // Zero means a full palette, 16 entries for 4 bits. A smaller count matters as well,
        // because the colour rows start right after the last entry present.
        l.paletteSize = coloursUsed == 0 ? fullPalette : coloursUsed;
        if (l.paletteSize > fullPalette) return std::nullopt;
    }
    l.paletteAt = headerSize;
    l.xorAt = l.paletteAt + l.paletteSize * 4;
    l.xorStride = RowStride(l.width, l.bits);
    l.andAt = l.xorAt + l.xorStride * static_cast<size_t>(l.height);
    l.andStride = RowStride(l.width, 1);
    // The mask lies last, so this one check also covers the palette and the colour rows before it.
    // The pixel loops rely on it and read without checks.
    if (!image.Has(l.andAt, l.andStride * static_cast<size_t>(l.height))) return std::nullopt;
    return l;
}

// Entries are stored blue, green, red; the fourth byte is ignored and alpha stays 0 until
// ApplyMask sets it.
uint32_t PaletteColour(const ByteReader& image, const BitmapLayout& l, size_t index) {
    if (index >= l.paletteSize) return 0;  // an index past a short palette is black
    const size_t at = l.paletteAt + index * 4;
    return static_cast<uint32_t>(image.bytes[at + 2]) << 16 | static_cast<uint32_t>(image.bytes[at + 1]) << 8 |
           image.bytes[at];
}

// The colour of one XOR pixel as 0xAARRGGBB; alpha is only meaningful for 32 bits.
uint32_t XorPixel(const ByteReader& image, const BitmapLayout& l, int32_t x, size_t rowAt) {
    const auto ux = static_cast<size_t>(x);
    switch (l.bits) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts it right by 5.
        case 1: return PaletteColour(image, l, image.bytes[rowAt + ux / 8] >> (7 - ux % 8) & 1);
        // The even pixel sits in the high half: byte 0x3A gives index 3, then 10.
        case 4: return PaletteColour(image, l, image.bytes[rowAt + ux / 2] >> (ux % 2 ? 0 : 4) & 0xF);
        case 8: return PaletteColour(image, l, image.bytes[rowAt + ux]);
        case 24: {
            const uint8_t* p = image.bytes.data() + rowAt + ux * 3;
            return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
        }
        default: return image.U32(rowAt + ux * 4);
    }
}

bool HasAlphaChannel(const CursorImage& picture) {
    return std::any_of(picture.argb.begin(), picture.argb.end(), [](uint32_t p) { return (p >> 24) != 0; });
}

// A pixel whose mask bit is set lets the screen through; where its colour is not black the
// screen would be inverted, which a colour pointer cannot do, so the colour is shown instead.
void ApplyMask(const ByteReader& image, const BitmapLayout& l, CursorImage& picture) {
    for (int32_t y = 0; y < l.height; ++y) {
        // Mask rows are stored bottom row first, like the colour rows, but with their own stride.
        const size_t rowAt = l.andAt + static_cast<size_t>(l.height - 1 - y) * l.andStride;
        for (int32_t x = 0; x < l.width; ++x) {
            uint32_t& pixel = picture.argb[static_cast<size_t>(y * l.width + x)];
            const bool screenShows = image.bytes[rowAt + static_cast<size_t>(x) / 8] >> (7 - x % 8) & 1;
            const bool black = (pixel & 0xFFFFFF) == 0;
            // Palette and 24-bit colours arrive with alpha 0, so a pixel that is kept has to be
            // made opaque here.
            pixel = screenShows && black ? 0 : (pixel | 0xFF000000u);
        }
    }
}

std::optional<CursorImage> DecodeBitmap(const ByteReader& image) {
    const std::optional<BitmapLayout> layout = ReadBitmapLayout(image);
    if (!layout) return std::nullopt;
    const BitmapLayout& l = *layout;
    CursorImage picture;
    picture.width = l.width;
    picture.height = l.height;
    picture.argb.resize(static_cast<size_t>(l.width) * static_cast<size_t>(l.height));
    for (int32_t y = 0; y < l.height; ++y) {
        // The file stores the bottom row first and the picture wants the top one: with 32 rows, y
        // = 0 reads stored row 31.
        const size_t rowAt = l.xorAt + static_cast<size_t>(l.height - 1 - y) * l.xorStride;
        for (int32_t x = 0; x < l.width; ++x)
            picture.argb[static_cast<size_t>(y * l.width + x)] = XorPixel(image, l, x, rowAt);
    }
    // One pixel with alpha is enough for a 32-bit picture to keep its own alpha and ignore the
    // mask. With alpha 0 throughout it would be invisible, so the mask decides instead.
    if (l.bits != 32 || !HasAlphaChannel(picture)) ApplyMask(image, l, picture);
    return picture;
}

std::optional<CursorImage> DecodeFirstImage(const ByteReader& file) {
    if (!file.Has(0, kDirectoryHeader + kDirectoryEntry)) return std::nullopt;
    const uint16_t type = file.U16(2);
    if (file.U16(0) != 0 || (type != kCursorType && type != kIconType) || file.U16(4) == 0) return std::nullopt;
    const size_t entry = kDirectoryHeader;
    const uint32_t size = file.U32(entry + 8);
    const uint32_t offset = file.U32(entry + 12);
    if (!file.Has(offset, size)) return std::nullopt;
    const ByteReader image{file.bytes.subspan(offset, size)};
    if (image.Has(0, sizeof kPngSignature) && std::memcmp(image.bytes.data(), kPngSignature, sizeof kPngSignature) == 0)
        return std::nullopt;
    std::optional<CursorImage> picture = DecodeBitmap(image);
    if (!picture) return std::nullopt;
    // Only a cursor's directory entry holds a hot spot in these two fields; in an icon they mean
    // something else, so its hot spot stays at 0, 0. A value outside the picture is pulled to the
    // edge: 40 in a 32-pixel width becomes 31.
    if (type == kCursorType) {
        picture->hotX = std::min<int32_t>(file.U16(entry + 4), picture->width - 1);
        picture->hotY = std::min<int32_t>(file.U16(entry + 6), picture->height - 1);
    }
    return picture;
}

// --- Animated cursors ---

constexpr size_t kChunkHeader = 8;
constexpr size_t kAniHeaderSize = 36;
constexpr uint32_t kFramesAreIcons = 1;

// A view into the file's bytes, valid only while they are. The id is four characters without a
// terminator, so it is compared with IsChunk and not as a string.
struct Chunk {
    const char* id;
    ByteReader body;
};

// Walks the chunks of a RIFF body; false when one runs past the end.
template <typename Visit>
bool ForEachChunk(const ByteReader& body, Visit visit) {
    size_t at = 0;
    while (at < body.bytes.size()) {
        if (!body.Has(at, kChunkHeader)) return false;
        const uint32_t size = body.U32(at + 4);
        if (!body.Has(at + kChunkHeader, size)) return false;
        // A visitor that returns false ends the walk and makes the whole result false.
        if (!visit(Chunk{reinterpret_cast<const char*>(body.bytes.data() + at),
                         ByteReader{body.bytes.subspan(at + kChunkHeader, size)}}))
            return false;
        // Chunks start at even offsets: a body of 5 bytes moves on by 8 + 5 + 1 = 14. If the last
        // padding byte is absent, the loop simply ends.
        at += kChunkHeader + size + (size & 1);
    }
    return true;
}

bool IsChunk(const Chunk& chunk, const char* id) { return std::memcmp(chunk.id, id, 4) == 0; }

std::optional<std::vector<uint32_t>> ReadWords(const ByteReader& body, uint32_t count) {
    // Checked before the vector is made, so a count from the file cannot ask for more memory than
    // the chunk's own length.
    if (!body.Has(0, size_t{count} * 4)) return std::nullopt;
    std::vector<uint32_t> words(count);
    for (uint32_t i = 0; i < count; ++i) words[i] = body.U32(size_t{i} * 4);
    return words;
}

// Collected first and interpreted afterwards, so the chunks may come in any order. A repeated
// header, rate or sequence chunk replaces the earlier one, while the frames of several lists add
// up.
struct AniChunks {
    std::optional<ByteReader> header;
    std::optional<ByteReader> rates;
    std::optional<ByteReader> sequence;
    std::vector<CursorImage> frames;
};

bool ReadFrameList(const ByteReader& list, std::vector<CursorImage>& frames) {
    if (!list.Has(0, 4) || !list.Tag(0, "fram")) return true;  // another LIST (INFO) is skipped
    return ForEachChunk(ByteReader{list.bytes.subspan(4)}, [&](const Chunk& chunk) {
        if (!IsChunk(chunk, "icon")) return true;
        std::optional<CursorImage> frame = DecodeFirstImage(chunk.body);
        if (frame) frames.push_back(std::move(*frame));
        // One undecodable frame fails the whole file; leaving it out would shift the indices the
        // steps use.
        return frame.has_value();
    });
}

std::optional<CursorAnimation> BuildAnimation(AniChunks& chunks) {
    if (!chunks.header || !chunks.header->Has(0, kAniHeaderSize) || chunks.frames.empty()) return std::nullopt;
    const ByteReader& header = *chunks.header;
    const uint32_t frameCount = header.U32(4);
    const uint32_t stepCount = header.U32(8);
    const uint32_t defaultRate = header.U32(28);
    if ((header.U32(32) & kFramesAreIcons) == 0 || frameCount != chunks.frames.size()) return std::nullopt;
    // The step count is only trusted once a sequence chunk or the frames bear it out.
    std::vector<uint32_t> order;
    if (chunks.sequence) {
        std::optional<std::vector<uint32_t>> read = ReadWords(*chunks.sequence, stepCount);
        if (!read) return std::nullopt;
        order = std::move(*read);
    } else {
        // Without a sequence each frame is shown once in file order, which only works when both
        // counts agree.
        if (stepCount != frameCount) return std::nullopt;
        for (uint32_t i = 0; i < stepCount; ++i) order.push_back(i);
    }
    // Each step lasts the header's default rate unless a rate chunk gives every step its own.
    std::vector<uint32_t> rates(stepCount, defaultRate);
    if (chunks.rates) {
        std::optional<std::vector<uint32_t>> read = ReadWords(*chunks.rates, stepCount);
        if (!read) return std::nullopt;
        rates = std::move(*read);
    }
    CursorAnimation animation;
    animation.frames = std::move(chunks.frames);
    for (uint32_t i = 0; i < stepCount; ++i) {
        // ShowStep and ShownCursorImage index the pictures by this number without checking it
        // again.
        if (order[i] >= frameCount) return std::nullopt;
        animation.steps.push_back({order[i], rates[i]});
    }
    // Reached with no steps when a sequence chunk comes with a step count of 0. Later code takes
    // an empty step list to mean that no custom pointer is loaded.
    if (animation.steps.empty()) return std::nullopt;
    return animation;
}

}  // namespace

std::optional<CursorImage> DecodeCursor(std::span<const uint8_t> file) { return DecodeFirstImage(ByteReader{file}); }

std::optional<CursorAnimation> DecodeAnimatedCursor(std::span<const uint8_t> file) {
    const ByteReader riff{file};
    if (!riff.Has(0, 12) || !riff.Tag(0, "RIFF") || !riff.Tag(8, "ACON")) return std::nullopt;
    const uint32_t size = riff.U32(4);
    // The RIFF size counts from byte 8 and includes the four bytes of "ACON", so the chunks take
    // size - 4 bytes from offset 12. Bytes after that are ignored.
    if (size < 4 || !riff.Has(8, size)) return std::nullopt;
    AniChunks chunks;
    const bool whole = ForEachChunk(ByteReader{file.subspan(12, size - 4)}, [&](const Chunk& chunk) {
        if (IsChunk(chunk, "anih")) chunks.header = chunk.body;
        else if (IsChunk(chunk, "rate")) chunks.rates = chunk.body;
        else if (IsChunk(chunk, "seq ")) chunks.sequence = chunk.body;
        else if (IsChunk(chunk, "LIST")) return ReadFrameList(chunk.body, chunks.frames);
        return true;
    });
    if (!whole) return std::nullopt;
    return BuildAnimation(chunks);
}

std::optional<std::string> ReadCursorFile(std::string_view name) {
    // A hundred frames of the largest picture a cursor holds, with room to spare.
    constexpr uint64_t kLargestCursorFile = 32ull << 20;
    RiffRead file = ReadRiffOrOtherFile(name, kLargestCursorFile);
    if (file.fault != RiffFault::None) return std::nullopt;
    return std::move(file.bytes);
}

// --- The pointer on screen ---

namespace {

constexpr uint32_t kJiffiesPerSecond = 60;

// Non-empty steps mean a custom pointer is loaded; customShown tells whether it, and not a system
// pointer, is the one in use.
struct PointerState {
    std::string name;  // the custom pointer's file
    std::vector<CursorImage> pictures;
    std::vector<SDL_Cursor*> frames;  // one per picture of the custom pointer; empty headless
    std::vector<CursorAnimation::Step> steps;
    size_t step = 0;
    uint32_t stepStartedMs = 0;
    bool customShown = false;
    bool visible = true;
    SDL_Cursor* system[5] = {};
};

PointerState& Pointer() {
    static PointerState state;
    return state;
}

// The surface borrows the picture's pixels and is needed only until the cursor is made. Null when
// either SDL call fails.
SDL_Cursor* MakeSdlCursor(CursorImage& picture) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(picture.argb.data(), picture.width, picture.height, 32,
                                                              picture.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, picture.hotX, picture.hotY);
    SDL_FreeSurface(surface);
    return cursor;
}

void FreeCustomCursor() {
    PointerState& p = Pointer();
    for (SDL_Cursor* cursor : p.frames) SDL_FreeCursor(cursor);
    p.frames.clear();
    p.pictures.clear();
    p.steps.clear();
    p.name.clear();
    p.customShown = false;
}

std::optional<CursorAnimation> DecodeCursorFile(std::string_view name) {
    const std::optional<std::string> bytes = ReadCursorFile(name);
    if (!bytes) return std::nullopt;
    const std::span<const uint8_t> file(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
    if (file.size() >= 4 && std::memcmp(file.data(), "RIFF", 4) == 0) return DecodeAnimatedCursor(file);
    std::optional<CursorImage> still = DecodeCursor(file);
    if (!still) return std::nullopt;
    CursorAnimation single;
    single.frames.push_back(std::move(*still));
    // The duration is never read, since AnimateCursor skips pointers with fewer than two steps.
    single.steps.push_back({0, 0});
    return single;
}

// Also restarts the step's time, so a step shown again lasts its full length. The index must lie
// within the steps.
void ShowStep(size_t step) {
    PointerState& p = Pointer();
    p.step = step;
    p.stepStartedMs = TickCount();
    p.customShown = true;
    if (!p.frames.empty()) SDL_SetCursor(p.frames[p.steps[step].frame]);
}

// Made on first use and kept for later calls; after a failure the next call tries again. The list
// follows the order of SystemCursor, whose value is the index.
SDL_Cursor* SystemSdlCursor(SystemCursor cursor) {
    static const SDL_SystemCursor kinds[] = {SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_SIZEWE, SDL_SYSTEM_CURSOR_SIZENS,
                                             SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZENESW};
    const auto index = static_cast<size_t>(cursor);
    SDL_Cursor*& made = Pointer().system[index];
    if (!made) made = SDL_CreateSystemCursor(kinds[index]);
    return made;
}

}  // namespace

bool UseCursorFile(std::string_view name) {
    PointerState& p = Pointer();
    if (!p.steps.empty() && p.name == name) {
        // Coming back from a system pointer resumes at the step where the animation was left,
        // without reading the file again.
        if (!p.customShown) ShowStep(p.step);
        return true;
    }
    std::optional<CursorAnimation> animation = DecodeCursorFile(name);
    if (!animation) return false;
    // The new cursors are all made before the old pointer is freed, so a failure part way leaves
    // the old one untouched.
    std::vector<SDL_Cursor*> made;
    if (!IsHeadless()) {
        for (CursorImage& picture : animation->frames) {
            made.push_back(MakeSdlCursor(picture));
            if (made.back()) continue;
            // The last entry is null here, which SDL_FreeCursor ignores.
            for (SDL_Cursor* cursor : made) SDL_FreeCursor(cursor);
            return false;
        }
    }
    FreeCustomCursor();
    p.name = name;
    p.pictures = std::move(animation->frames);
    p.frames = std::move(made);
    p.steps = std::move(animation->steps);
    ShowStep(0);
    return true;
}

void UseSystemCursor(SystemCursor cursor) {
    Pointer().customShown = false;
    if (IsHeadless()) return;
    if (SDL_Cursor* shown = SystemSdlCursor(cursor)) SDL_SetCursor(shown);
}

void UseArrowCursor() {
    FreeCustomCursor();
    UseSystemCursor(SystemCursor::Arrow);
}

void ShowPointer(bool visible) {
    Pointer().visible = visible;
    if (!IsHeadless()) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

// The result points into the shared state and is good only until the custom pointer is replaced or
// dropped. It works headless too, because the pictures are kept without SDL cursors.
const CursorImage* ShownCursorImage() {
    const PointerState& p = Pointer();
    if (!p.visible || !p.customShown || p.steps.empty()) return nullptr;
    return &p.pictures[p.steps[p.step].frame];
}

std::string ShownCursorFile() {
    const PointerState& p = Pointer();
    return p.customShown ? p.name : std::string();
}

void AnimateCursor() {
    PointerState& p = Pointer();
    if (!p.customShown || p.steps.size() < 2) return;
    // 10 jiffies give 10 * 1000 / 60 = 166 ms. The product is taken in 64 bits because a large
    // rate from the file would overflow 32.
    const uint64_t dueMs = uint64_t{p.steps[p.step].jiffies} * 1000 / kJiffiesPerSecond;
    if (TickCount() - p.stepStartedMs < dueMs) return;
    // At most one step per call, timed from now, so a late call delays the animation and skips no
    // pictures. After the last step it starts over.
    ShowStep((p.step + 1) % p.steps.size());
}

}  // namespace platform
