/*
 * Loads pictures into sprites and edits the list of screen effect states on behalf of Lua. For an
 * emoji folder, the file name gives number, mask and cell count; the host decodes the picture, and
 * its cells are rearranged into a memory sprite keyed by the number. A single picture goes into a
 * host sprite instead, which is first created blank through Lua and then overwritten. The screen
 * functions share one state list whose entry 0 scripts cannot insert before, remove or hide. The
 * Lua entry points make sure of initialization before they use the host bindings.
 */
#include "layer/shell/image_loaders.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <regex>
#include <string_view>

#include "layer/effects/kernels/kernel_conventions.h"
#include "layer/shell/effect_state.h"
#include "layer/shell/lua_arguments.h"
#include "layer/shell/lua_glue.h"
#include "layer/shell/memory_sprites.h"
#include "layer/shell/morrow_exports.h"
#include "layer/shell/plugin_bindings.h"
#include "platform/system/files.h"

namespace zent::morrow {
namespace {

// Needs four bytes from `at` on. The cast to unsigned keeps bytes from 128 up from spreading their
// sign bit over the value.
uint32_t BigEndian32(std::string_view bytes, std::size_t at) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// Whether the PNG file carries transparency of its own (an alpha channel or a tRNS chunk).
// Such a file is decoded with its alpha as the mask half; a file without it is taken as
// painted with its mask beside the colour already.
bool PngHasTransparency(const std::string& path) {
    const std::optional<std::string> file = platform::ReadWholeFile(path, platform::kLargestPictureFile);
    // The signature takes 8 bytes and the IHDR chunk 25, so 33 bytes guarantee that the colour
    // type at offset 25 can be read. Types 4 and 6 have an alpha channel.
    if (!file || file->size() < 33 || file->compare(1, 3, "PNG") != 0) return false;
    const uint8_t colourType = static_cast<uint8_t>((*file)[25]);
    if (colourType == 4 || colourType == 6) return true;
    // Walks the chunks from just after the signature. A tRNS chunk has to precede the image data,
    // so the first IDAT settles the answer.
    for (std::size_t at = 8; at + 8 <= file->size();) {
        const std::string_view type = std::string_view(*file).substr(at + 4, 4);
        if (type == "tRNS") return true;
        if (type == "IDAT") return false;
        // Length, type and checksum take 12 bytes besides the data: IHDR with 13 bytes of data
        // leads from 8 to 33.
        at += 12 + static_cast<std::size_t>(BigEndian32(*file, at));
    }
    return false;
}

std::string EmojiImageSpec(const EmojiFileName& name, const std::string& path) {
    return name.hasMask && PngHasTransparency(path) ? ":a;" + path : path;
}

// Accepts a text only if the whole of it is a number from 1 up. Empty text, trailing characters
// and values too large for 32 bits give nullopt.
std::optional<int32_t> PositiveNumber(const std::string& digits) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size() || value < 1) return std::nullopt;
    return value;
}

void CopyRowPart(const uint8_t* sourceRow, int32_t sourceColumn, uint8_t* destinationRow, int32_t destinationColumn,
                 int32_t pixels) {
    std::memcpy(destinationRow + destinationColumn * 3, sourceRow + sourceColumn * 3,
                static_cast<std::size_t>(pixels) * 3);
}

// The state list is never left without the sprite pass's state 0.
std::deque<SpriteEffectState>& ScreenStates() {
    std::deque<SpriteEffectState>& states = EffectStateRecord().states;
    if (states.empty()) states.emplace_back();
    return states;
}

}  // namespace

std::optional<EmojiFileName> ParseEmojiFileName(const std::string& fileName) {
    // For 12_c4.png the groups are 12, c and 4: number 12, no mask, four cells. For 5.png the last
    // two are empty, which means a mask and a cell count still to be derived.
    static const std::regex pattern(R"([^\\]*?(\d*)_?([ac]?)(\d*)_?[a-zA-Z]*?\.[pP][nN][gG]$)");
    std::smatch groups;
    if (!std::regex_search(fileName, groups, pattern)) return std::nullopt;
    return EmojiFileName{groups[1].str(), groups[2].str() != "c", groups[3].str()};
}

std::optional<EmojiCells> EmojiCellLayout(const EmojiFileName& name, int32_t width, int32_t height) {
    if (width < 1 || height < 1) return std::nullopt;
    const int32_t parts = name.hasMask ? 2 : 1;
    std::optional<int32_t> cells = PositiveNumber(name.cellCount);
    // Without a count the cells are taken as square: a masked picture of 256 x 32 has 256 / 2 / 32
    // = 4 cells. A picture too narrow for one square cell gives 0 and is refused below.
    if (name.cellCount.empty()) cells = width / parts / height;
    if (!cells || *cells < 1) return std::nullopt;
    const int32_t cellWidth = width / *cells / parts;
    // More cells than pixel columns would leave cells of width 0.
    if (cellWidth < 1) return std::nullopt;
    return EmojiCells{*cells, cellWidth};
}

// Copies the pixels, so the caller still owns the picture and may free it afterwards. Palette
// pictures are refused because the copying assumes three bytes per pixel.
bool StoreEmojiSprite(const EmojiFileName& name, const DibInfo& picture) {
    if (!picture.bits || picture.paletteColours != 0) return false;
    const std::optional<EmojiCells> layout = EmojiCellLayout(name, picture.width, picture.height);
    if (!layout) return false;
    MemorySprite sprite;
    sprite.cellWidth = layout->cellWidth;
    sprite.height = picture.height;
    sprite.cellCount = layout->cellCount;
    sprite.hasMask = name.hasMask;
    sprite.stride = kernels::Stride24(sprite.PixelWidth());
    // The sizes and the stride must be set by now, as the sprite is all that the allocation is
    // given.
    AllocateMemorySpritePixels(sprite);
    const int32_t sourceStride = kernels::Stride24(picture.width);
    const int32_t cellWidth = sprite.cellWidth;
    // Taken from the picture and not from the cells, so columns lost to rounding do not shift the
    // mask. A width of 70 with 2 cells gives cells of 17, yet the mask starts at 35, not 34.
    const int32_t maskHalf = picture.width / 2;
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t* from = static_cast<const uint8_t*>(picture.bits) + static_cast<std::ptrdiff_t>(y) * sourceStride;
        uint8_t* to = sprite.pixels.data() + static_cast<std::ptrdiff_t>(y) * sprite.stride;
        if (!sprite.hasMask) {
            CopyRowPart(from, 0, to, 0, cellWidth * sprite.cellCount);
            continue;
        }
        // The picture has its colour cells first and then its mask cells; the sprite wants each
        // colour cell followed by its mask. With two cells of 32, colour moves from 0 and 32 to 0
        // and 64, and mask from 64 and 96 to 32 and 96.
        for (int32_t c = 0; c < sprite.cellCount; ++c) {
            CopyRowPart(from, c * cellWidth, to, 2 * c * cellWidth, cellWidth);
            CopyRowPart(from, maskHalf + c * cellWidth, to, 2 * c * cellWidth + cellWidth, cellWidth);
        }
    }
    // A later file with the same number replaces the earlier sprite.
    MemorySprites()["@EMOJI" + name.number] = std::move(sprite);
    return true;
}

void LoadEmojiFolder(const std::string& cp932Folder) {
    const FolderListing listing = ScanPngFolder(cp932Folder);
    if (!listing.ok) return;
    const PluginBindings& b = Bindings();
    for (const std::string& path : listing.paths) {
        const std::size_t slash = path.find_last_of('\\');
        const std::optional<EmojiFileName> name =
            ParseEmojiFileName(path.substr(slash == std::string::npos ? 0 : slash + 1));
        if (!name) continue;
        DibInfo picture{};
        b.allocDIB(&picture, EmojiImageSpec(*name, path).c_str());
        if (picture.width > 0) StoreEmojiSprite(*name, picture);
        // Freed whether or not the picture was stored, since the sprite holds its own copy.
        if (picture.bits) b.freeDIB(&picture);
    }
}

// For sprite 5 with 4 cells of a 128 x 32 picture this gives ZTSpLoad(5,':a/4;>128,32,#ffffff');
std::string BlankMaskedSpriteText(int32_t sprite, int32_t cells, int32_t width, int32_t height) {
    return "ZTSpLoad(" + std::to_string(sprite) + ",':a/" + std::to_string(cells) + ";>" + std::to_string(width) + "," +
           std::to_string(height) + ",#ffffff');";
}

void LoadImageIntoSprite(int32_t sprite, const std::string& cp932File, int32_t cells) {
    const PluginBindings& b = Bindings();
    DibInfo picture{};
    b.allocDIB(&picture, cp932File.c_str());
    // The host has reported a file it could not load; a palette picture is not 24-bit rows.
    if (picture.width > 0 && picture.height > 0 && picture.paletteColours == 0) {
        // Has to run before the sprite's DIB is fetched, because it creates the canvas that the
        // picture is copied into.
        RunLuaNow(BlankMaskedSpriteText(sprite, cells, picture.width, picture.height));
        DibInfo canvas{};
        HostGetSpriteDIB(sprite, &canvas);
        // The rows are copied as one block, which needs the same size and pixel format on both
        // sides. Otherwise the sprite stays as the Lua text made it.
        if (canvas.bits && canvas.width == picture.width && canvas.height == picture.height &&
            canvas.paletteColours == 0)
            std::memcpy(canvas.bits, picture.bits,
                        static_cast<std::size_t>(kernels::Stride24(picture.width)) * picture.height);
    }
    if (picture.bits) b.freeDIB(&picture);
}

// Positions run from 1 to the current size, where the size itself appends. Position 0 is refused
// so that state 0 stays in front.
bool InsertScreenState(int32_t position, bool active, int32_t sprite) {
    std::deque<SpriteEffectState>& states = ScreenStates();
    if (position < 1 || position > static_cast<int32_t>(states.size())) return false;
    SpriteEffectState state;
    state.active = active;
    state.spriteNumber = sprite;
    states.insert(states.begin() + position, std::move(state));
    return true;
}

void RemoveScreenState(int32_t position) {
    std::deque<SpriteEffectState>& states = ScreenStates();
    const int32_t last = static_cast<int32_t>(states.size()) - 1;
    if (last < 1) return;
    // Positions out of range are pulled in, not refused: with three states, 9 removes the last one
    // and 0 removes state 1.
    states.erase(states.begin() + std::clamp(position, 1, last));
}

void ResetScreenStates() {
    EffectStateRecord().states.clear();
    // Called for its side effect of putting a fresh state 0 into the emptied list.
    ScreenStates();
}

bool SetScreenStateVisible(int32_t position, bool shown) {
    std::deque<SpriteEffectState>& states = ScreenStates();
    // Unlike insertion, the position must name an existing state, so the size itself is out of
    // range.
    if (position < 1 || position >= static_cast<int32_t>(states.size())) return false;
    states[static_cast<std::size_t>(position)].active = shown;
    return true;
}

}  // namespace zent::morrow

using zent::morrow::Bindings;

extern "C" int ZTZTloademojisprite(LuaStateHandle L) {
    if (!zent::morrow::EnsureInitialized()) return 0;
    zent::morrow::LoadEmojiFolder(zent::morrow::TextArgument(L, 1));
    return 0;
}

extern "C" int ZTZTloadbmp(LuaStateHandle L) {
    if (!zent::morrow::EnsureInitialized()) return 0;
    const zent::morrow::PluginBindings& b = Bindings();
    // The cell count is optional and defaults to 1 when the script passes two arguments.
    const int32_t cells = b.getTop(L) > 2 ? b.toInteger(L, 3) : 1;
    zent::morrow::LoadImageIntoSprite(b.toInteger(L, 1), zent::morrow::TextArgument(L, 2), cells);
    return 0;
}

// The first argument picks the action, and an unknown word does nothing. Missing arguments mean
// position 1 and true. The functions' success values are dropped, so a script is not told of a
// refused position.
extern "C" int ZTZTchangescreen(LuaStateHandle L) {
    if (!zent::morrow::EnsureInitialized()) return 0;
    using zent::morrow::OptionalBoolean;
    using zent::morrow::OptionalInteger;
    const std::string word = zent::morrow::TextArgument(L, 1);
    if (word == "insert") {
        zent::morrow::InsertScreenState(OptionalInteger(L, 2, 1), OptionalBoolean(L, 3, true),
                                        OptionalInteger(L, 4, -1));
    } else if (word == "remove") {
        zent::morrow::RemoveScreenState(OptionalInteger(L, 2, 1));
    } else if (word == "reset") {
        zent::morrow::ResetScreenStates();
    } else if (word == "visible") {
        zent::morrow::SetScreenStateVisible(OptionalInteger(L, 2, 1), OptionalBoolean(L, 3, true));
    }
    return 0;
}
