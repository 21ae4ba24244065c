/*
 * Keeps two process-wide maps, one of pictures and one of palettes, fills them from folders of PNG
 * files, answers scripts' questions about them and resamples pixel blocks. A load runs from the
 * Lua export through ForEachPngInFolder, which lists the folder, strips each file name to its
 * stem, has the host decode the file and passes the picture to StoreBlendSource or StorePalette.
 * Both store under "@" plus the stem, so a later file with the same stem replaces the earlier one.
 * The exports call EnsureInitialized before they touch the bridge.
 */
#include "layer/shell/memory_sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "include/zent/dib_info.h"
#include "layer/effects/kernels/kernel_conventions.h"
#include "layer/shell/lua_arguments.h"
#include "layer/shell/morrow_exports.h"
#include "layer/shell/plugin_bindings.h"
#include "platform/system/codepage.h"
#include "platform/system/files.h"
#include "platform/system/sjis_text.h"

namespace zent::morrow {
namespace {

struct ImageMaps {
    MemorySpriteMap sprites;
    PaletteMap palettes;
};

// Built at first use. References to entries stay valid while other names are added, since
// unordered_map does not move its elements.
ImageMaps& Maps() {
    static ImageMaps maps;
    return maps;
}

// Start offsets of the characters of a code page 932 text (a lead byte and its trail byte are
// one character).
std::vector<std::size_t> CharacterStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        starts.push_back(i);
        // A lead byte at the very end has no trail byte and counts as a character of its own,
        // which keeps the index inside the text.
        if (platform::IsSjisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ++i;
    }
    return starts;
}

// Looks at the last character, not the last byte: in code page 932 a trail byte can be 0x5C, the
// code of '\', and a folder name ending in such a character has no separator.
bool EndsWithSeparator(std::string_view path) {
    const std::vector<std::size_t> starts = CharacterStarts(path);
    if (starts.empty()) return false;
    const std::size_t last = starts.back();
    return last + 1 == path.size() && (path[last] == '\\' || path[last] == '/');
}

bool IsPngSuffix(std::string_view three) {
    auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    return three.size() == 3 && lower(three[0]) == 'p' && lower(three[1]) == 'n' && lower(three[2]) == 'g';
}

// The file name without "?png" at its end (any one character, then png in any case), or
// nothing when the name does not end that way or has nothing before it.
std::optional<std::string> PngStem(std::string_view name) {
    const std::vector<std::size_t> starts = CharacterStarts(name);
    // Five characters are the least that can match: one for the stem, any one character, then p, n
    // and g.
    if (starts.size() < 5) return std::nullopt;
    const std::size_t suffix = starts[starts.size() - 3];
    // The offset test makes sure the last three characters are one byte each. For "ab.png" the
    // suffix starts at 3, 3 + 3 equals the length 6, and the stem ends at offset 2, giving "ab".
    if (suffix + 3 != name.size() || !IsPngSuffix(name.substr(suffix))) return std::nullopt;
    return std::string(name.substr(0, starts[starts.size() - 4]));
}

// Loads every PNG file of the folder through the host and hands each picture (24-bit, with
// its mask beside the colour) to `use` under its file stem; the host's copy is freed after.
void ForEachPngInFolder(const std::string& folder, const std::function<void(const std::string&, const DibInfo&)>& use) {
    const FolderListing listing = ScanPngFolder(folder);
    if (!listing.ok) return;
    const PluginBindings& b = Bindings();
    // Must agree with the prefix ScanPngFolder puts before each name: both "img" and "img/" give
    // 4, the first because a separator is added there.
    const std::size_t nameStart = folder.size() + (EndsWithSeparator(folder) ? 0 : 1);
    for (const std::string& path : listing.paths) {
        const std::optional<std::string> stem = PngStem(std::string_view(path).substr(nameStart));
        if (!stem) continue;
        // Zeroed so that a load that fills in nothing is seen below as size 0 and null bits.
        DibInfo info{};
        b.allocDIB(&info, (":a;" + path).c_str());  // the alpha as a mask beside the colour
        // Pictures with a palette are passed over, as the callbacks read 3 bytes a pixel. `use`
        // has to copy what it wants to keep, because the bits are freed on the next line, for
        // rejected pictures as well.
        if (info.width > 0 && info.height > 0 && info.bits && info.paletteColours == 0) use(*stem, info);
        if (info.bits) b.freeDIB(&info);
    }
}

void StoreBlendSource(const std::string& stem, const DibInfo& info) {
    MemorySprite sprite;
    // The decoded width covers colour and mask: a 100 pixel wide file arrives as 200 and gives a
    // cell of 100. The stride is taken from the full width, so that the rows can be copied in one
    // block.
    sprite.cellWidth = info.width / 2;
    sprite.height = info.height;
    sprite.cellCount = 1;
    sprite.hasMask = true;
    sprite.stride = kernels::Stride24(info.width);
    // Needs cell size, cell count and stride to be set already, since the block is sized from
    // them.
    AllocateMemorySpritePixels(sprite);
    std::memcpy(sprite.pixels.data(), info.bits, static_cast<std::size_t>(sprite.stride) * sprite.height);
    MemorySprites()["@" + stem] = std::move(sprite);
}

// The colours of the picture's visible pixels in stored order (bottom row first), repeats
// included, at most 256.
void StorePalette(const std::string& stem, const DibInfo& info) {
    Palette& palette = Palettes()["@" + stem];
    // Loading a name again starts over; colours beyond the new count stay in the arrays and carry
    // no meaning. A picture without visible pixels leaves an entry with count 0.
    palette.count = 0;
    const int32_t stride = kernels::Stride24(info.width);
    const int32_t half = info.width / 2;
    const auto* bits = static_cast<const uint8_t*>(info.bits);
    for (int32_t y = 0; y < info.height; ++y) {
        for (int32_t x = 0; x < half; ++x) {
            // Tested before the write, so index 255 is the last one filled.
            if (palette.count == 256) return;
            const uint8_t* pixel = bits + kernels::PixelOffset(x, y, stride);
            // The mask pixel lies half the picture's width to the right in the same row; 255 there
            // marks a pixel that is left out.
            if (pixel[kernels::MaskOffset(half)] == 255) continue;
            palette.blue[palette.count] = pixel[0];
            palette.green[palette.count] = pixel[1];
            palette.red[palette.count] = pixel[2];
            ++palette.count;
        }
    }
}

// One axis of the resampling: the two source indexes and the weight of the first.
struct AxisSample {
    int32_t i0 = 0;
    int32_t i1 = 0;
    float w0 = 1.0f;
};

// Maps a destination index to source position s = index * ratio - 0.5, held at 0 or above.
// Enlarging blends the two neighbours of s: from 2 to 4 pixels (ratio 0.5), index 2 gives s = 0.5,
// indexes 0 and 1, weight 0.5. At or beyond the last source pixel the first index takes the whole
// weight.
AxisSample SampleAxis(int32_t destination, float ratio, int32_t size, bool enlarging, bool inclusiveEnd) {
    float s = static_cast<float>(destination) * ratio - 0.5f;
    if (s < 0.0f) s = 0.0f;
    const int32_t last = size - 1;
    AxisSample a;
    if (enlarging) {
        a.i0 = std::min(static_cast<int32_t>(std::floor(s)), last);
        a.i1 = std::clamp(static_cast<int32_t>(std::ceil(s)), 0, last);
        a.w0 = s >= static_cast<float>(last) ? 1.0f : 1.0f - (s - std::floor(s));
        return a;
    }
    // Shrinking takes its two samples d to either side of s. From 4 to 2 pixels, ratio is 2 and d
    // is 0.5; index 1 gives s = 1.5, source indexes 1 and 2, and weight (2 - 0.5) * 0.5 = 0.75 for
    // the first.
    const float d = 1.0f / ratio;
    a.i0 = std::clamp(static_cast<int32_t>(std::floor(s - d)), 0, last);
    a.i1 = std::clamp(static_cast<int32_t>(std::floor(s + d)), 0, last);
    const bool atEnd = inclusiveEnd ? s >= static_cast<float>(last) : s > static_cast<float>(last);
    a.w0 = atEnd ? 1.0f : std::clamp((ratio - (s - static_cast<float>(a.i0))) * d, 0.0f, 1.0f);
    return a;
}

// Rounds a row up to a multiple of 4 bytes: 5 pixels of 3 bytes are 15, stored as 16.
int32_t RowBytes(int32_t width, int32_t bytesPerPixel) { return (width * bytesPerPixel + 3) & ~3; }

}  // namespace

std::size_t NameHash::operator()(std::string_view name) const {
    uint32_t hash = 2166136261u;
    for (const char c : name) {
        // The cast keeps bytes from 0x80 up from being sign-extended into the upper bits where
        // char is signed; the multiplication wraps modulo 2^32 as intended.
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

MemorySpriteMap& MemorySprites() { return Maps().sprites; }
PaletteMap& Palettes() { return Maps().palettes; }

void CheckPictureSize(int64_t width, int64_t height) {
    if (width > ZENT_LARGEST_PICTURE_SIDE || height > ZENT_LARGEST_PICTURE_SIDE) throw std::length_error("image size");
}

void AllocateMemorySpritePixels(MemorySprite& sprite) {
    // Widened before multiplying, so that a huge cell count cannot overflow and slip under the
    // limit. Mask columns are not counted.
    CheckPictureSize(int64_t{sprite.cellWidth} * sprite.cellCount, sprite.height);
    // Zero-fills the block; the spare byte means even a sprite of height 0 has a non-empty block.
    sprite.pixels.assign(static_cast<std::size_t>(sprite.stride) * std::max(sprite.height, 0) + 1, 0);
}

FolderListing ScanPngFolder(const std::string& cp932Folder) {
    FolderListing listing;
    if (!platform::FolderExists(cp932Folder)) return listing;
    const std::optional<std::string> onDisk = platform::FindPath(cp932Folder);
    std::error_code error;
    // The error_code form reports a folder that cannot be opened without throwing; `ok` then stays
    // false.
    std::filesystem::directory_iterator entries(onDisk.value_or(cp932Folder), error);
    if (error) return listing;
    std::vector<std::string> names;
    // Every entry is taken, other file types and subfolders included; PngStem sorts out the names
    // afterwards.
    for (const std::filesystem::directory_entry& entry : entries)
        names.push_back(platform::Utf8ToCp932(entry.path().filename().string()));
    // The file system's own order differs between machines; sorted, a run is repeatable.
    std::sort(names.begin(), names.end());
    // Built from the folder as the caller wrote it, not from the spelling found on disk, because
    // ForEachPngInFolder cuts the names off by the length of the caller's text.
    const std::string prefix = EndsWithSeparator(cp932Folder) ? cp932Folder : cp932Folder + "\\";
    for (const std::string& name : names) listing.paths.push_back(prefix + name);
    listing.ok = true;
    return listing;
}

// The caller guarantees that both buffers hold their padded rows and do not overlap. Impossible
// sizes or pixel formats leave the destination untouched, and resampling does not write the
// padding bytes.
void ResizePixels(uint8_t* destination, int32_t destinationWidth, int32_t destinationHeight, const uint8_t* source,
                  int32_t sourceWidth, int32_t sourceHeight, int32_t bytesPerPixel) {
    if (destinationWidth <= 0 || destinationHeight <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return;
    if (bytesPerPixel != 3 && bytesPerPixel != 4) return;
    const int32_t sourceStride = RowBytes(sourceWidth, bytesPerPixel);
    const int32_t destinationStride = RowBytes(destinationWidth, bytesPerPixel);
    // Equal sizes are copied outright. Sampling at ratio 1 would place pixel 1 at s = 0.5 and blur
    // it with its neighbour.
    if (destinationWidth == sourceWidth && destinationHeight == sourceHeight) {
        std::memcpy(destination, source, static_cast<std::size_t>(sourceStride) * sourceHeight);
        return;
    }
    const float ratioX = static_cast<float>(sourceWidth) / static_cast<float>(destinationWidth);
    const float ratioY = static_cast<float>(sourceHeight) / static_cast<float>(destinationHeight);
    const bool wider = destinationWidth >= sourceWidth;
    const bool taller = destinationHeight >= sourceHeight;
    // Each pass reads the source and writes just its own destination row, so rows can run in
    // parallel in any order.
    kernels::ParallelForWhenWorthIt(0, destinationHeight - 1, destinationStride, [&](int32_t y) {
        const AxisSample sy = SampleAxis(y, ratioY, sourceHeight, taller, false);
        const uint8_t* row0 = source + static_cast<std::ptrdiff_t>(sy.i0) * sourceStride;
        const uint8_t* row1 = source + static_cast<std::ptrdiff_t>(sy.i1) * sourceStride;
        uint8_t* out = destination + static_cast<std::ptrdiff_t>(y) * destinationStride;
        for (int32_t x = 0; x < destinationWidth; ++x) {
            const AxisSample sx = SampleAxis(x, ratioX, sourceWidth, wider, true);
            const std::ptrdiff_t c0 = static_cast<std::ptrdiff_t>(sx.i0) * bytesPerPixel;
            const std::ptrdiff_t c1 = static_cast<std::ptrdiff_t>(sx.i1) * bytesPerPixel;
            for (int32_t ch = 0; ch < bytesPerPixel; ++ch) {
                // The four weights add up to 1, so an area of one colour keeps its value apart
                // from rounding. A fourth byte per pixel is blended like the colours.
                const float value = row0[c0 + ch] * sx.w0 * sy.w0 + row0[c1 + ch] * (1.0f - sx.w0) * sy.w0 +
                                    row1[c0 + ch] * sx.w0 * (1.0f - sy.w0) +
                                    row1[c1 + ch] * (1.0f - sx.w0) * (1.0f - sy.w0);
                out[static_cast<std::ptrdiff_t>(x) * bytesPerPixel + ch] = kernels::TruncToByte(value);
            }
        }
    });
}

}  // namespace zent::morrow

using zent::morrow::Bindings;

extern "C" int ZTZTmemoryexist(LuaStateHandle L) {
    if (!zent::morrow::EnsureInitialized()) return 0;
    const zent::morrow::PluginBindings& b = Bindings();
    if (b.getTop(L) < 1) return 0;
    bool found = false;
    // By the value's own type: the string '5' names the memory sprite "5".
    const int type = b.type(L, 1);
    if (type == ZL_TNUMBER) {
        char key[64];
        // A number is looked up in its "%f" form: 5 becomes "5.000000", which is a different key
        // from the string "5".
        std::snprintf(key, sizeof key, "%f", b.toNumber(L, 1));
        found = zent::morrow::MemorySprites().count(key) > 0;
    } else if (type == ZL_TSTRING) {
        found = zent::morrow::MemorySprites().count(zent::morrow::TextArgument(L, 1)) > 0;
    }
    b.pushBoolean(L, found);
    return 1;
}

extern "C" int ZTZTmemorygetinfo(LuaStateHandle L) {
    if (!zent::morrow::EnsureInitialized()) return 0;
    const zent::morrow::PluginBindings& b = Bindings();
    const std::string key = zent::morrow::TextArgument(L, 1);
    const auto entry = zent::morrow::MemorySprites().find(key);
    if (entry == zent::morrow::MemorySprites().end()) {
        zent::morrow::ShowErrorBox(zent::SJ("メモリ上のスプライト") + key + zent::SJ("は登録されていません。"));
        // Three zeros keep the number of results the same as on success, so a script assigning
        // three variables gets numbers.
        for (int i = 0; i < 3; ++i) b.pushInteger(L, 0);
        return 3;
    }
    b.pushInteger(L, entry->second.cellWidth);
    b.pushInteger(L, entry->second.height);
    b.pushInteger(L, entry->second.cellCount);
    return 3;
}

extern "C" int ZTZTloadblendsource(LuaStateHandle L) {
    if (!zent::morrow::EnsureInitialized() || Bindings().getTop(L) < 1) return 0;
    zent::morrow::ForEachPngInFolder(zent::morrow::TextArgument(L, 1), zent::morrow::StoreBlendSource);
    return 0;
}

extern "C" int ZTZTloadpallete(LuaStateHandle L) {
    if (!zent::morrow::EnsureInitialized() || Bindings().getTop(L) < 1) return 0;
    zent::morrow::ForEachPngInFolder(zent::morrow::TextArgument(L, 1), zent::morrow::StorePalette);
    return 0;
}
