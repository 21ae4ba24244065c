// The sprite sub-commands of a message: they copy sprites to and from memory sprites,
// re-create host sprites at a new size, paste one image onto another and write PNG files.
#include <algorithm>
#include <array>
#include <cstring>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "layer/effects/kernels/kernel_conventions.h"
#include "layer/shell/lua_glue.h"
#include "layer/shell/memory_sprites.h"
#include "layer/shell/message_command_pass.h"
#include "layer/shell/plugin_bindings.h"
#include "layer/shell/sprite_merge.h"
#include "platform/gdi/png_file.h"

namespace zent::morrow {
namespace {

// Where a re-created sprite is put when the command names no position.
struct ScreenPlace {
    int32_t x;
    int32_t y;
    int32_t alpha;
};

// One pixel past the right and bottom screen edges: a screen of 800 by 600 gives (801, 601) with
// alpha 255. The size is read from the bindings on each call, so it follows a later
// InitializePlugin.
ScreenPlace OffScreenPlace() { return {Bindings().screenWidth + 1, Bindings().screenHeight + 1, 255}; }

// An empty capture means the script left the field out. The patterns also let a lone "-" through;
// std::stoi throws on that, as it does on a number beyond 32 bits, and nothing here catches it.
int32_t FieldOr(const std::smatch& fields, int group, int32_t fallback) {
    return fields[group].length() == 0 ? fallback : std::stoi(fields[group].str());
}

// Sizes a script asks for are held to this on every side, so that no row or image size
// overflows; a command asking for more fails like one with a malformed number.
constexpr int64_t kMaxImageSide = 65536;

// Shares the base std::logic_error with the exceptions std::stoi throws, so one handler can cover
// both an oversized and a malformed number.
class ImageTooLarge : public std::length_error {
public:
    ImageTooLarge() : std::length_error("image size") {}
};

// Takes 64 bits so that callers can multiply or add first and narrow only here. Negative values
// down to -65536 pass, because margins and paste positions come through here too; a caller that
// needs a positive size has to enforce it itself.
int32_t CheckedSide(int64_t side) {
    if (side > kMaxImageSide || side < -kMaxImageSide) throw ImageTooLarge();
    return static_cast<int32_t>(side);
}

// A number with an optional "p": percent of the base, integer arithmetic.
int32_t SizeField(const std::smatch& fields, int group, int32_t base) {
    const int64_t n = std::stoi(fields[group].str());
    const bool percent = fields[group + 1].length() > 0;
    // Multiplies before dividing and drops the fraction: "50p" of a base of 33 is 1650 / 100 = 16.
    // Without the "p" the number is taken as pixels and the base is ignored.
    return CheckedSide(percent ? static_cast<int64_t>(base) * n / 100 : n);
}

// Each field falls back on its own, so a command may give only x and keep the y and alpha of the
// fallback. The group numbers are parameters because the commands keep their place in different
// captures.
ScreenPlace PlaceFields(const std::smatch& fields, int xGroup, int yGroup, int alphaGroup, ScreenPlace fallback) {
    return {FieldOr(fields, xGroup, fallback.x), FieldOr(fields, yGroup, fallback.y),
            FieldOr(fields, alphaGroup, fallback.alpha)};
}

// The target's number written as text serves both uses of a name: as a key among the memory
// sprites, and, after "!", as a host sprite number read back with std::stoi.
std::string DefaultedName(const std::string& name, int32_t target) {
    return name.empty() || name == "self" ? std::to_string(target) : name;
}

// A view that owns nothing: its bits point into the memory sprite's own buffer and dangle once
// that buffer is reallocated or the sprite is erased or replaced.
SpriteImage ImageOf(MemorySprite& sprite) {
    return {sprite.pixels.data(), sprite.PixelWidth(), sprite.cellWidth, sprite.height,
            sprite.cellCount,     sprite.stride,       sprite.hasMask};
}

// The cast comes before the multiplication so that the product is formed in size_t and not in
// 32-bit arithmetic.
std::size_t ImageBytes(const SpriteImage& image) { return static_cast<std::size_t>(image.stride) * image.height; }

// Taken before a host sprite is re-created, since the source may be that very sprite and its old
// bits must not be read afterwards.
std::vector<uint8_t> CopyPixels(const SpriteImage& image) {
    return std::vector<uint8_t>(image.bits, image.bits + ImageBytes(image));
}

// The host makes a blank bitmap of the asked size; the plug-in then fills its pixels.
std::optional<SpriteImage> RecreateHostSprite(int32_t sprite, int32_t cellCount, int32_t cellWidth, int32_t height,
                                              bool withMask, bool hide, ScreenPlace place) {
    // A refusal comes back as an empty result before any Lua has run, so the sprite keeps its old
    // bitmap.
    if (sprite == kDirectCallTarget || cellWidth < 1 || height < 1) return std::nullopt;
    // The bitmap holds all cells side by side, doubled when masks are present: 3 cells of 40
    // pixels with masks make 3 * 40 * 2 = 240. The side limit therefore applies to the whole row
    // and not only to one cell.
    const int32_t width = CheckedSide(static_cast<int64_t>(cellWidth) * cellCount * (withMask ? 2 : 1));
    CheckPictureSize(width, height);
    // These calls must run at once and not be deferred, because the bitmap they make is read back
    // a few lines below.
    RunLuaNow(RecreateSpriteText(sprite, cellCount, width, height, withMask));
    if (hide) RunLuaNow(HideSpriteText(sprite));
    RunLuaNow(MoveSpriteText(sprite, place.x, place.y, place.alpha));
    std::optional<SpriteImage> image = ReadSpriteImage(sprite);
    // The new bitmap is accepted only if its shape is exactly the one asked for. Callers compute
    // their pixel offsets from the asked size, so a different shape would send their writes to the
    // wrong place.
    const bool asked = image && image->cellWidth == cellWidth && image->height == height &&
                       image->cellCount == cellCount && image->maskBeside == withMask;
    return asked ? image : std::nullopt;
}

// Scales the whole bitmap in one go, cells and masks together. Cell borders line up only if both
// sides have the same cell count and mask layout, which Save and Load ensure. Only the dimensions
// of sourceShape are used; the pixels come from the copy.
void ResampleInto(const SpriteImage& destination, const std::vector<uint8_t>& source, const SpriteImage& sourceShape) {
    ResizePixels(destination.bits, destination.bitmapWidth, destination.height, source.data(), sourceShape.bitmapWidth,
                 sourceShape.height, 3);
}

// The new cell size of save and load: the width defaults to the source's, the height follows
// the width's scale when it is not given.
struct CellSize {
    int32_t width;
    int32_t height;
};
CellSize ScaledCellSize(const std::smatch& fields, const SpriteImage& source) {
    // The width is settled first, since the height may depend on it: a 100 by 50 cell with "50p"
    // and no height becomes 50 wide and 50 * 50 / 100 = 25 high.
    const int32_t width =
        std::max(1, fields[3].length() == 0 ? source.cellWidth : SizeField(fields, 3, source.cellWidth));
    const int32_t height = fields[5].length() == 0
                               ? CheckedSide(static_cast<int64_t>(source.height) * width / source.cellWidth)
                               : SizeField(fields, 5, source.height);
    // Rounding down can reach zero, as with a height of 3 scaled from width 100 to 20 (60 / 100 =
    // 0), so one row is kept.
    return {width, std::max(1, height)};
}

// Groups: 1 is "!", 2 the name, 3 and 4 the width and its "p", 5 and 6 the height and its "p", 7
// to 9 x, y and alpha. Every part is optional, so even an empty text matches and callers skip the
// check. The name also takes digits: "50p" alone is a name, while ",50p" is a width.
const std::regex& SaveLoadPattern() {
    static const std::regex pattern(R"(^(!?)(@?[a-zA-Z_\d]*),?(\d*)(p?),?(\d*)(p?),?(\-?[\d]*),?(\-?[\d]*),?([\d]*))");
    return pattern;
}

// Groups: 1 is "!", 2 the name, then four numbers at 3, 5, 7 and 9, each followed by its "p"
// group, and three plain numbers at 11 to 13. The name slot takes leading digits, so numbers
// without a name start with a comma: ",0,0,49,49" fills groups 3, 5, 7 and 9.
const std::regex& CropPattern() {
    static const std::regex pattern(
        R"(^@?(!?)(@?[a-zA-Z_\d]*),?(\-?\d*)(p?),?(\-?\d*)(p?),?(\-?\d*)(p?),?(\-?\d*)(p?),?(\-?\d*),?(\-?\d*),?(\-?\d*))");
    return pattern;
}

// The trailing letter of the command name is the whole switch: saveh, loadh, croph, expandh and
// mergeh hide the re-created sprite. A new sub-command ending in "h" that asks this function would
// hide its result as well.
bool HidesResult(const std::string& name) { return name.size() > 1 && name.back() == 'h'; }

void Save(SpritePass& pass, const EffectSlot& slot) {
    std::smatch fields;
    std::regex_search(slot.args, fields, SaveLoadPattern());
    const std::optional<SpriteImage> source = ReadSpriteImage(pass.target);
    if (!source) return;
    const std::string name = DefaultedName(fields[2].str(), pass.target);
    const CellSize size = ScaledCellSize(fields, *source);
    const ScreenPlace place = PlaceFields(fields, 7, 8, 9, OffScreenPlace());
    // The copy is needed for "!self", where the sprite being re-created is also the source.
    const std::vector<uint8_t> pixels = CopyPixels(*source);
    // With "!" the name is a host sprite number, and a name that does not start with a digit makes
    // std::stoi throw. Without it the result goes to a memory sprite.
    if (fields[1].length() > 0) {
        const std::optional<SpriteImage> canvas = RecreateHostSprite(std::stoi(name), source->cellCount, size.width,
                                                                     size.height, source->maskBeside,
                                                                     HidesResult(slot.name), place);
        if (canvas) ResampleInto(*canvas, pixels, *source);
    } else {
        MemorySprite copy;
        copy.cellWidth = size.width;
        copy.height = size.height;
        copy.cellCount = source->cellCount;
        copy.x = place.x;
        copy.y = place.y;
        copy.alpha = place.alpha;
        copy.hasMask = source->maskBeside;
        // Rows are padded to a multiple of 4 bytes: one cell of 33 pixels without a mask takes 99
        // bytes and is stored as 100.
        copy.stride = kernels::Stride24(CheckedSide(int64_t{size.width} * copy.cellCount * (copy.hasMask ? 2 : 1)));
        // Comes after the sizes and the stride have been filled in, and before ImageOf takes a
        // pointer to the pixels.
        AllocateMemorySpritePixels(copy);
        ResampleInto(ImageOf(copy), pixels, *source);
        // Replaces an earlier memory sprite of the same name. The move hands over the pixels
        // without copying them, so copy is not to be used after this.
        MemorySprites()[name] = std::move(copy);
    }
    RunLuaDeferrable(AppendSaveText(pass.target, slot.name, slot.args));
}

// The reverse of Save: the pass's target is re-created in the source's shape, scaled if asked, and
// filled from a memory sprite or, with "!", from another host sprite.
void Load(SpritePass& pass, const EffectSlot& slot) {
    std::smatch fields;
    std::regex_search(slot.args, fields, SaveLoadPattern());
    const std::string name = DefaultedName(fields[2].str(), pass.target);
    std::optional<SpriteImage> source;
    ScreenPlace fallback = OffScreenPlace();
    if (fields[1].length() > 0) {
        source = ReadSpriteImage(std::stoi(name));
    } else if (auto found = MemorySprites().find(name); found != MemorySprites().end()) {
        source = ImageOf(found->second);
        // The place stored by Save becomes the default here, so a load without coordinates puts
        // the sprite there. A host source has no stored place and keeps the off-screen one.
        fallback = {found->second.x, found->second.y, found->second.alpha};
    }
    if (!source) return;
    const CellSize size = ScaledCellSize(fields, *source);
    const std::vector<uint8_t> pixels = CopyPixels(*source);
    const std::optional<SpriteImage> canvas =
        RecreateHostSprite(pass.target, source->cellCount, size.width, size.height, source->maskBeside,
                           HidesResult(slot.name), PlaceFields(fields, 7, 8, 9, fallback));
    if (canvas) ResampleInto(*canvas, pixels, *source);
    // The target has a new bitmap, possibly with another cell count, so it is set again with all
    // cells selected and an earlier cell choice does not carry over.
    pass.SwitchTarget(pass.target, -1);
}

// Distances outward from each edge of a cell, in pixels.
struct Margins {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Re-creates the target with margins around every cell (negative ones cut), keeping the old
// pixels where they were on the screen; a new canvas always carries a mask.
std::optional<SpriteImage> Regrow(const SpritePass& pass, const SpriteImage& old, Margins m, bool hide,
                                  ScreenPlace place) {
    const int32_t width = CheckedSide(static_cast<int64_t>(old.cellWidth) + m.left + m.right);
    const int32_t height = CheckedSide(static_cast<int64_t>(old.height) + m.top + m.bottom);
    // A cut that leaves no pixels ends here, before the host sprite is touched.
    if (width < 1 || height < 1) return std::nullopt;
    const std::vector<uint8_t> pixels = CopyPixels(old);
    // The canvas moves by the left and top margins: with x = 200 and a left margin of 10 it is
    // placed at 190, so the old column 0 still shows at 200.
    const std::optional<SpriteImage> canvas = RecreateHostSprite(pass.target, old.cellCount, width, height, true, hide,
                                                                 {place.x - m.left, place.y - m.top, place.alpha});
    if (!canvas) return std::nullopt;
    for (int32_t c = 0; c < old.cellCount; ++c) {
        const int32_t oldLeft = kernels::CellLeft(c, old.cellWidth, old.maskBeside);
        const int32_t newLeft = kernels::CellLeft(c, width, true);
        // Only the overlap of the canvas and the shifted old cell is visited. With a top margin of
        // -10 the loop starts at row 0 and reads old row 10; with +10 it starts at row 10 and
        // reads old row 0.
        for (int32_t row = std::max(0, m.top); row < std::min(height, m.top + old.height); ++row) {
            // Rows are counted from the top but stored bottom row first, so both indices are
            // flipped, each with its own height.
            const int32_t oldRow = old.height - 1 - (row - m.top);
            const int32_t newRow = height - 1 - row;
            for (int32_t col = std::max(0, m.left); col < std::min(width, m.left + old.cellWidth); ++col) {
                const uint8_t* from = pixels.data() + kernels::PixelOffset(oldLeft + col - m.left, oldRow, old.stride);
                uint8_t* to = canvas->bits + kernels::PixelOffset(newLeft + col, newRow, canvas->stride);
                std::memcpy(to, from, 3);
                // A mask value of 0 is fully opaque, which is what pixels from an image without a
                // mask have to become.
                to[kernels::MaskOffset(width)] = old.maskBeside ? from[kernels::MaskOffset(old.cellWidth)] : 0;
            }
        }
    }
    return canvas;
}

void Crop(SpritePass& pass, const EffectSlot& slot) {
    std::smatch fields;
    std::regex_search(slot.args, fields, CropPattern());
    const std::optional<SpriteImage> image = ReadSpriteImage(pass.target);
    // All four corner values are required; with any of them left out the crop does nothing.
    if (!image || fields[3].length() == 0 || fields[5].length() == 0 || fields[7].length() == 0 ||
        fields[9].length() == 0) {
        return;
    }
    const int32_t x1 = SizeField(fields, 3, image->cellWidth);
    const int32_t y1 = SizeField(fields, 5, image->height);
    const int32_t x2 = SizeField(fields, 7, image->cellWidth);
    const int32_t y2 = SizeField(fields, 9, image->height);
    // Both corners are inclusive, hence the + 1. In a cell 100 wide, x from 10 to 59 gives left
    // -10 and right 59 + 1 - 100 = -40, leaving 50 columns. A corner outside the cell gives a
    // positive margin and enlarges the canvas.
    const Margins margins{-x1, -y1, x2 + 1 - image->cellWidth, y2 + 1 - image->height};
    Regrow(pass, *image, margins, HidesResult(slot.name), PlaceFields(fields, 11, 12, 13, OffScreenPlace()));
}

void Expand(SpritePass& pass, const EffectSlot& slot) {
    std::smatch fields;
    std::regex_search(slot.args, fields, CropPattern());
    const std::optional<SpriteImage> image = ReadSpriteImage(pass.target);
    if (!image) return;
    std::vector<int32_t> values;
    // Reading stops at the first empty field, so the count of leading values alone picks the
    // layout below.
    for (int group : {3, 5, 7, 9}) {
        if (fields[group].length() == 0) break;
        values.push_back(CheckedSide(std::stoi(fields[group].str())));
    }
    Margins m;
    switch (values.size()) {
        case 1: m = {values[0], values[0], values[0], values[0]}; break;
        case 2: m = {values[0], values[1], values[0], values[1]}; break;
        // The values are top, sides, bottom, while Margins is ordered left, top, right, bottom: 5,
        // 10, 20 puts 5 above, 10 on both sides and 20 below.
        case 3: m = {values[1], values[0], values[1], values[2]}; break;
        case 4: m = {values[0], values[1], values[2], values[3]}; break;
        default: return;
    }
    Regrow(pass, *image, m, HidesResult(slot.name), PlaceFields(fields, 11, 12, 13, OffScreenPlace()));
}

// Pastes source cell min(c, last) onto each worked cell c of the target at (x, y), top-down.
void PasteOnto(const SpritePass& pass, const SpriteImage& target, const SpriteImage& source, int32_t x, int32_t y,
               float strength) {
    // A negative cell stands for all cells; a chosen one makes the loop run once, or not at all if
    // the target turns out to have no cells.
    const int32_t first = pass.cell < 0 ? 0 : pass.cell;
    const int32_t last = pass.cell < 0 ? target.cellCount - 1 : std::min(pass.cell, target.cellCount - 1);
    for (int32_t c = first; c <= last; ++c) {
        const int32_t targetLeft = kernels::CellLeft(c, target.cellWidth, target.maskBeside);
        // A source with fewer cells repeats its last one: 2 source cells on 4 target cells are
        // used as 0, 1, 1, 1.
        const int32_t sourceLeft =
            kernels::CellLeft(std::min(c, source.cellCount - 1), source.cellWidth, source.maskBeside);
        // Parts of the source outside the target are skipped: with y = -5 the loop starts at
        // target row 0 and source row 5.
        for (int32_t row = std::max(0, y); row < std::min(target.height, y + source.height); ++row) {
            const int32_t sourceRow = source.height - 1 - (row - y);
            const int32_t targetRow = target.height - 1 - row;
            for (int32_t col = std::max(0, x); col < std::min(target.cellWidth, x + source.cellWidth); ++col) {
                const uint8_t* s = source.bits + kernels::PixelOffset(sourceLeft + col - x, sourceRow, source.stride);
                uint8_t* d = target.bits + kernels::PixelOffset(targetLeft + col, targetRow, target.stride);
                // A null mask pointer tells MergePixel that this side has no mask plane.
                MergePixel(s, source.maskBeside ? s + kernels::MaskOffset(source.cellWidth) : nullptr, d,
                           target.maskBeside ? d + kernels::MaskOffset(target.cellWidth) : nullptr, strength);
            }
        }
    }
}

void Merge(SpritePass& pass, const EffectSlot& slot) {
    std::smatch fields;
    std::regex_search(slot.args, fields, CropPattern());
    // "mergew" draws straight into the existing bitmap and clips at its edges; the other two forms
    // may enlarge the canvas to hold the whole source.
    const bool inPlace = slot.name == "mergew";
    // Enlarging goes through RecreateHostSprite, which refuses this target, so only the in-place
    // form gets past here.
    if (!inPlace && pass.target == kDirectCallTarget) return;
    const std::string name = fields[2].str();
    std::optional<SpriteImage> source;
    if (fields[1].length() > 0) {
        source = ReadSpriteImage(std::stoi(name));
    } else if (auto found = MemorySprites().find(name); found != MemorySprites().end()) {
        source = ImageOf(found->second);
    }
    std::optional<SpriteImage> target = ReadSpriteImage(pass.target);
    if (!source || !target) return;
    // Percentages refer to the target's cell and not to the pasted image: "50p" on a target 200
    // wide puts the left edge at 100.
    const int32_t x = fields[3].length() == 0 ? 0 : SizeField(fields, 3, target->cellWidth);
    const int32_t y = fields[5].length() == 0 ? 0 : SizeField(fields, 5, target->height);
    if (inPlace) {
        PasteOnto(pass, *target, *source, x, y, slot.strength);
        return;
    }
    std::vector<uint8_t> sourcePixels = CopyPixels(*source);  // the source may be the target
    // Keeps the source's shape but points at the copied pixels, so sourcePixels has to live until
    // the paste is done.
    SpriteImage sourceCopy = *source;
    sourceCopy.bits = sourcePixels.data();
    // Each margin is how far the source sticks out on that side. On a target 100 wide, a source 40
    // wide at x = 80 needs 80 + 40 - 100 = 20 on the right; at x = -10 it needs 10 on the left and
    // none on the right.
    const Margins m{std::max(0, -x), std::max(0, -y),
                    std::max(0, CheckedSide(int64_t{x} + source->cellWidth - target->cellWidth)),
                    std::max(0, CheckedSide(int64_t{y} + source->height - target->height))};
    // When the source fits, the existing bitmap is kept, and the place fields and the hiding form
    // have no effect.
    if (m.left > 0 || m.top > 0 || m.right > 0 || m.bottom > 0) {
        // The first two number pairs were x and y, so the place sits in groups 7, 9 and 11; the
        // groups between them hold the "p" marks.
        target = Regrow(pass, *target, m, HidesResult(slot.name), PlaceFields(fields, 7, 9, 11, OffScreenPlace()));
        if (!target) return;
    }
    // The old origin has moved by the left and top margins, so the paste position moves with it: x
    // = -10 with a left margin of 10 becomes column 0.
    PasteOnto(pass, *target, sourceCopy, x + m.left, y + m.top, slot.strength);
}

void Clear(SpritePass& pass, const EffectSlot& slot) {
    static const std::regex named(R"(^(@?[a-zA-Z_\d]+),?(.*))");
    std::smatch fields;
    // Without a name the key is the target's number, the same one a nameless Save stores under.
    // Erasing a key that does not exist changes nothing.
    const std::string name = std::regex_search(slot.args, fields, named) ? fields[1].str()
                                                                         : std::to_string(pass.target);
    MemorySprites().erase(name);
}

// The first cell's picture top row first, as 8-bit RGB (rows padded to 4 bytes) or, for a
// single cell with a mask, RGBA with alpha = 255 - mask.
struct OutputPicture {
    std::vector<uint8_t> bytes;
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 3;
    // RGBA rows are a multiple of 4 bytes by nature and need no padding.
    int32_t Stride() const { return channels == 4 ? width * 4 : kernels::Stride24(width); }
};

OutputPicture PictureOf(const SpriteImage& image) {
    OutputPicture picture;
    picture.width = image.cellWidth;
    picture.height = image.height;
    // Only a single-cell sprite keeps its transparency; with several cells the first cell's
    // colours are written and its mask is dropped.
    picture.channels = image.cellCount == 1 && image.maskBeside ? 4 : 3;
    picture.bytes.assign(static_cast<std::size_t>(picture.Stride()) * picture.height, 0);
    for (int32_t row = 0; row < image.height; ++row) {
        // Offset 0 is the left edge of the first cell; the row is flipped because the bitmap is
        // stored bottom row first.
        const uint8_t* from = image.bits + kernels::PixelOffset(0, image.height - 1 - row, image.stride);
        uint8_t* to = picture.bytes.data() + static_cast<std::size_t>(row) * picture.Stride();
        for (int32_t col = 0; col < image.cellWidth; ++col, from += 3, to += picture.channels) {
            // The bitmap stores blue, green, red; the picture wants red first.
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            // The mask counts the other way round from alpha: mask 0 gives alpha 255, mask 200
            // gives 55.
            if (picture.channels == 4) to[3] = static_cast<uint8_t>(255 - from[kernels::MaskOffset(image.cellWidth)]);
        }
    }
    return picture;
}

OutputPicture Resized(const OutputPicture& picture, int32_t width, int32_t height) {
    if (width == picture.width && height == picture.height) return picture;
    CheckPictureSize(width, height);
    OutputPicture resized;
    resized.width = width;
    resized.height = height;
    resized.channels = picture.channels;
    resized.bytes.assign(static_cast<std::size_t>(resized.Stride()) * height + 1, 0);
    ResizePixels(resized.bytes.data(), width, height, picture.bytes.data(), picture.width, picture.height,
                 picture.channels);
    return resized;
}

void Output(SpritePass& pass, const EffectSlot& slot) {
    static const std::regex nameAndRest(R"(^([^,]+),?(.*))");
    static const std::regex restOnly(R"(^,?(.*))");
    static const std::regex sizePattern(R"(^([\d]*)(p?),?([\d]*)(p?))");
    static const std::regex pngSuffix(R"(\.[pP][nN][gG]$)");
    std::smatch fields;
    std::string name = "output.png";
    std::string rest;
    // The name is everything up to the first comma and needs at least one character, so ",50p"
    // falls through to the second pattern and keeps the default name.
    if (std::regex_search(slot.args, fields, nameAndRest)) {
        name = fields[1].str();
        rest = fields[2].str();
    } else if (std::regex_search(slot.args, fields, restOnly)) {
        rest = fields[1].str();
    }
    // The suffix test ignores case: "a.PNG" stays as it is, "a" becomes "a.png".
    if (!std::regex_search(name, pngSuffix)) name += ".png";
    const std::optional<SpriteImage> image = ReadSpriteImage(pass.target);
    if (!image) return;
    // The match results hold iterators into rest, so that string must stay unchanged while the
    // fields are read below.
    std::regex_search(rest, fields, sizePattern);
    const int32_t width =
        std::max(1, fields[1].length() == 0 ? image->cellWidth : SizeField(fields, 1, image->cellWidth));
    const int32_t height = std::max(1, fields[3].length() == 0
                                           ? CheckedSide(static_cast<int64_t>(image->height) * width / image->cellWidth)
                                           : SizeField(fields, 3, image->height));
    const OutputPicture picture = Resized(PictureOf(*image), width, height);
    platform::WritePngFile(name, picture.bytes.data(), picture.width, picture.height, picture.channels,
                           picture.Stride(), kernels::GoesOn);
}

// The cell of the target the following effects work on; -1 = all.
void SelectCell(SpritePass& pass, const EffectSlot& slot) {
    // Parsed before anything is changed, so an empty or malformed argument throws and leaves the
    // earlier cell choice in place.
    const int32_t cell = std::stoi(slot.args);
    const std::optional<SpriteImage> image = ReadSpriteImage(pass.target);
    // On a sprite of 4 cells, 9 becomes 3 and -5 becomes -1; if the sprite is not loaded, all
    // cells are selected.
    pass.cell = image ? std::clamp(cell, -1, image->cellCount - 1) : -1;
}

using SubCommand = void (*)(SpritePass& pass, const EffectSlot& slot);
struct SubCommandRow {
    std::string_view name;
    SubCommand run;
};
// Variants share one function, which tells them apart by slot.name, so a new row also has to fit
// the name checks in HidesResult and Merge.
constexpr std::array kSubCommands = {
    SubCommandRow{"save", Save},     SubCommandRow{"saveh", Save},      SubCommandRow{"load", Load},
    SubCommandRow{"loadh", Load},    SubCommandRow{"crop", Crop},       SubCommandRow{"croph", Crop},
    SubCommandRow{"expand", Expand}, SubCommandRow{"expandh", Expand},  SubCommandRow{"merge", Merge},
    SubCommandRow{"mergeh", Merge},  SubCommandRow{"mergew", Merge},    SubCommandRow{"clear", Clear},
    SubCommandRow{"output", Output}, SubCommandRow{"cell", SelectCell},
};

// The pointer refers to the constant table and stays valid for the whole run; null means the name
// is not a sub-command.
const SubCommandRow* FindSubCommand(std::string_view name) {
    for (const SubCommandRow& row : kSubCommands) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

}  // namespace

bool IsSpriteSubCommand(std::string_view name) { return FindSubCommand(name) != nullptr; }

std::vector<std::string_view> SpriteSubCommands() {
    std::vector<std::string_view> names;
    for (const SubCommandRow& row : kSubCommands) names.push_back(row.name);
    return names;
}

// An unknown name is ignored without a sign. Exceptions from malformed numbers or oversized images
// pass through to the caller.
void RunSpriteSubCommand(SpritePass& pass, const EffectSlot& slot) {
    if (const SubCommandRow* row = FindSubCommand(slot.name)) row->run(pass, slot);
}

}  // namespace zent::morrow
