#include "layer/effects/chain_blend_output_effects.h"

#include <algorithm>
#include <array>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "layer/effects/effect_keywords.h"
#include "layer/effects/kernels/blend_modes.h"
#include "layer/effects/kernels/corner.h"
#include "layer/effects/kernels/glyph_compositing.h"
#include "layer/effects/kernels/shadow.h"
#include "layer/effects/kernels/tone_curves.h"
#include "layer/shell/glyph_renderer.h"
#include "layer/shell/lua_glue.h"
#include "layer/shell/memory_sprites.h"
#include "layer/shell/message_command_pass.h"
#include "layer/shell/plugin_bindings.h"
#include "platform/gdi/png_file.h"

namespace zent::morrow {
namespace {

// ---------------------------------------------------------------------------------------------
// Blends

// A sprite number, or -1 for a text that names none; a name is no error here.
int32_t SpriteNumberOf(const std::string& text) {
    try {
        return std::stoi(text);
    } catch (const std::logic_error&) {
        return -1;
    }
}

// The part of the upper picture that is laid over the target.
struct BlendSource {
    const uint8_t* pixels = nullptr;
    int32_t cellWidth = 0;
    int32_t height = 0;
    int32_t cellCount = 1;
    int32_t stride = 0;
    bool hasMask = false;
};

struct BlendPlan {
    bool pattern = false;  // "pat": tiled over the working rectangle
    bool abs = false;      // the offsets add the two extra fields
    bool rev = false;      // the source is the kept picture
    std::string mode;
    const uint8_t* base = nullptr;
    BlendSource source;
    int64_t x = 0;
    int64_t y = 0;
    std::vector<uint8_t> pixelsCopy;  // the current picture, when it is the source
};

BlendPlan PlanFromName(const std::string& name) {
    static const std::regex absPrefix(R"(^(abs)(.+)$)");
    static const std::regex revPrefix(R"(^(rev)(.+)$)");
    BlendPlan plan;
    std::string rest = name;
    std::smatch prefix;
    if (std::regex_search(rest, prefix, absPrefix)) {
        plan.abs = true;
        rest = prefix[2].str();
    }
    if (std::regex_search(rest, prefix, revPrefix)) {
        plan.rev = true;
        rest = prefix[2].str();
    }
    plan.pattern = rest == "pat";
    plan.mode = plan.pattern ? "" : "mul";
    return plan;
}

void ReadOffsets(const std::smatch& fields, int firstGroup, BlendPlan& plan) {
    plan.x = DecimalField(fields, firstGroup, 0);
    plan.y = DecimalField(fields, firstGroup + 1, 0);
    if (plan.abs) {
        plan.x += DecimalField(fields, firstGroup + 2, 0);
        plan.y += DecimalField(fields, firstGroup + 3, 0);
    }
}

// The picture before the chain, or null when this sprite run holds none (a later flush of a
// command, or a blend behind "macrohead" without "macroinit"): a buffer left from another
// command may have another size.
const uint8_t* HeldSnapshot(const EffectRun& run) {
    return run.context == nullptr || run.context->snapshotTaken ? run.Snapshot() : nullptr;
}

BlendSource TargetShaped(const EffectRun& run, const uint8_t* pixels) {
    return {pixels,     run.width,     run.height, run.context != nullptr ? run.context->cellCount : 1,
            run.stride, run.maskBeside};
}

std::optional<BlendSource> HostSpriteSource(int32_t number) {
    const std::optional<SpriteImage> image = ReadSpriteImage(number);
    if (!image) return std::nullopt;
    return BlendSource{image->bits,      image->cellWidth, image->height,
                       image->cellCount, image->stride,    image->maskBeside};
}

std::optional<BlendSource> MemorySpriteSource(const MemorySprite& sprite) {
    const bool whole = sprite.cellWidth >= 1 && sprite.height >= 1 && sprite.cellCount >= 1 &&
                       static_cast<int64_t>(sprite.PixelWidth()) * 3 <= sprite.stride &&
                       sprite.pixels.size() >= static_cast<std::size_t>(sprite.stride) * sprite.height;
    if (!whole) return std::nullopt;
    return BlendSource{sprite.pixels.data(), sprite.cellWidth, sprite.height,
                       sprite.cellCount,     sprite.stride,    sprite.hasMask};
}

// The source text names no sprite: the target is blended with itself as it was before the
// chain. Without a mode word the source text is the mode ("!screen"), and the snapshot is the
// kept picture; with one, the current picture is kept and the roles swap through "rev".
bool PlanSelfSource(const EffectRun& run, const std::smatch& fields, BlendPlan& plan) {
    static const std::regex selfPattern(R"(^([a-zA-Z]*),?@?S?E?L?F?,?(\-?[\d]*),?(\-?[\d]*),?(\-?[\d]*),?(\-?[\d]*))");
    const uint8_t* snapshot = HeldSnapshot(run);
    if (snapshot == nullptr) return false;
    if (fields[1].length() == 0) {
        if (fields[3].length() > 0) plan.mode = fields[3].str();
        // The current picture is read at other offsets than it is written: blend from a copy.
        plan.pixelsCopy.assign(run.pixels, run.pixels + run.ImageBytes());
        plan.base = snapshot;
        plan.source = TargetShaped(run, plan.pixelsCopy.data());
        ReadOffsets(fields, 4, plan);
        return true;
    }
    plan.base = run.pixels;
    plan.source = TargetShaped(run, snapshot);
    plan.rev = !plan.rev;
    std::smatch self;
    std::regex_search(run.args, self, selfPattern);
    if (self[1].length() > 0) plan.mode = self[1].str();
    ReadOffsets(self, 2, plan);
    return true;
}

// False when the named source is missing: the slot then does nothing.
bool PlanSource(const EffectRun& run, const std::smatch& fields, BlendPlan& plan) {
    static const std::regex temporary(R"(^@TEMP)");
    std::string sourceText = fields[3].str();
    if (run.target < 0 && std::regex_search(sourceText, temporary)) sourceText += "_layer";
    const int32_t number = fields[2].length() == 0 ? SpriteNumberOf(sourceText) : -1;
    const auto named = MemorySprites().find(sourceText);
    if (number >= 0) {
        if (number == run.target) {
            plan.source = TargetShaped(run, HeldSnapshot(run));
            plan.rev = !plan.rev;
        } else {
            const std::optional<BlendSource> sprite = HostSpriteSource(number);
            if (!sprite) return false;
            plan.source = *sprite;
        }
    } else if (named != MemorySprites().end()) {
        const std::optional<BlendSource> sprite = MemorySpriteSource(named->second);
        if (!sprite) return false;
        plan.source = *sprite;
        // A saved copy of the target reads its mask as the target does, where it has one to read.
        if (std::regex_search(sourceText, temporary)) {
            plan.source.hasMask = plan.source.hasMask && run.maskBeside;
        }
    } else {
        return PlanSelfSource(run, fields, plan);
    }
    plan.base = run.pixels;
    if (fields[1].length() > 0) plan.mode = fields[1].str();
    ReadOffsets(fields, 4, plan);
    return plan.source.pixels != nullptr;
}

// Where the source's top-left corner lands (stored rows) and where tiles stop. False when a
// single placement misses the area.
bool PlaceSource(const EffectRun& run, const BlendPlan& plan, kernels::BlendJob& job) {
    const int64_t width = plan.source.cellWidth;
    const int64_t height = plan.source.height;
    int64_t column = plan.x;
    int64_t row = static_cast<int64_t>(run.height) - height - plan.y;
    if (plan.pattern) {
        column %= width;
        row %= height;
        if (column > 0) column -= width;
        if (row > 0) row -= height;
        job.originColumn = static_cast<int32_t>(run.cellLeft + column);
        job.originRow = static_cast<int32_t>(row);
        // Up to and including the last column and row, so a tile starting there is drawn too.
        job.endColumn = run.working.lastColumn + 1;
        job.endRow = run.working.lastRow + 1;
        return true;
    }
    column += run.cellLeft;
    const kernels::ClipRect& area = run.area;
    if (column > area.lastColumn || column + width <= area.firstColumn || row > area.lastRow ||
        row + height <= area.firstRow) {
        return false;
    }
    job.originColumn = static_cast<int32_t>(column);
    job.originRow = static_cast<int32_t>(row);
    job.endColumn = job.originColumn + 1;
    job.endRow = job.originRow + 1;
    return true;
}

kernels::BlendJob JobFor(const EffectRun& run, const BlendPlan& plan) {
    const BlendSource& source = plan.source;
    const int32_t cell = run.context != nullptr ? run.context->cell : 0;
    const int32_t sourceCell = std::clamp(cell, 0, std::max(source.cellCount, 1) - 1);
    kernels::BlendJob job;
    job.base = plan.base;
    job.output = run.pixels;
    job.targetStride = run.stride;
    job.source = source.pixels;
    job.sourceStride = source.stride;
    job.sourceCellColumn = kernels::CellLeft(sourceCell, source.cellWidth, source.hasMask);
    job.tileWidth = source.cellWidth;
    job.tileHeight = source.height;
    job.clip = run.area;
    job.strength = run.strength;
    job.useMask = source.hasMask ? 1 : 0;
    job.rev = plan.rev ? 1 : 0;
    job.areaMask = run.effectMask;
    job.targetWidth = run.width;
    job.sourceHasMask = job.useMask;
    job.targetHasMask = run.maskBeside ? 1 : 0;
    return job;
}

// ---------------------------------------------------------------------------------------------
// Shadows, alpha and corners

struct ShadowColour {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
};

// "#rrggbb" and three numbers; without the colour every field keeps its default.
ShadowColour ReadShadowFields(const EffectRun& run, std::smatch& fields) {
    static const std::regex pattern(
        R"(^#([\dA-Fa-f][\dA-Fa-f])([\dA-Fa-f][\dA-Fa-f])([\dA-Fa-f][\dA-Fa-f]),?(\d*),?(\d*),?(\d*))");
    // Searched even in an empty text, so that the fields read as empty afterwards.
    if (!std::regex_search(run.args, fields, pattern)) return {};
    auto hex = [&](int group) { return static_cast<uint8_t>(std::stoi(fields[group].str(), nullptr, 16)); };
    return {hex(3), hex(2), hex(1)};
}

bool CastsShadows(const EffectRun& run) { return run.maskBeside && run.target != 0; }

// The shifted mask copy of the shadows: the cell's columns, every row, all transparent.
std::vector<uint8_t> TransparentMaskCopy(const EffectRun& run) {
    return std::vector<uint8_t>(static_cast<std::size_t>(run.width) * 3 * run.height + 1, 255);
}

uint8_t ThresholdField(const std::smatch& fields, int group, int32_t fallback) {
    return static_cast<uint8_t>(std::min(DecimalField(fields, group, fallback), 255));
}

// A reach beyond the cell's larger side finds nothing more, only takes longer.
int32_t BoundedShadowSize(int32_t size, const EffectRun& run) {
    const int32_t widest = std::max(run.width, run.height);
    return size / 1000 > widest ? widest * 1000 + size % 1000 : size;
}

// Corner radius: pixels, or with "p" percent of the working width.
double RadiusField(const std::smatch& fields, int group, int32_t workingWidth) {
    const double n = DecimalField(fields, group, 0);
    return fields[group + 1].length() > 0 ? n * workingWidth / 100.0 : n;
}

// Top-left, top-right, bottom-right, bottom-left; missing ones repeat the side they continue.
std::array<double, 4> ReadRadii(const EffectRun& run) {
    static const std::regex pattern(R"(^(\d*)(p?),?(\d*)(p?),?(\d*)(p?),?(\d*)(p?),?)");
    std::smatch fields;
    if (!SearchArguments(run.args, pattern, fields) || fields[1].length() == 0) {
        return {20.0, 20.0, 20.0, 20.0};
    }
    const int32_t workingWidth = run.working.lastColumn - run.working.firstColumn + 1;
    const double r1 = RadiusField(fields, 1, workingWidth);
    if (fields[3].length() == 0) return {r1, r1, r1, r1};
    const double r2 = RadiusField(fields, 3, workingWidth);
    if (fields[5].length() == 0) return {r1, r2, r2, r1};
    const double r3 = RadiusField(fields, 5, workingWidth);
    if (fields[7].length() == 0) return {r1, r2, r3, r1};
    return {r1, r2, r3, RadiusField(fields, 7, workingWidth)};
}

// ---------------------------------------------------------------------------------------------
// Tone curves

std::vector<std::pair<int32_t, int32_t>> TonePoints(const std::string& list) {
    static const std::regex point(R"((\-?[\d]+),?(\-?[\d]+),?)");
    std::vector<std::pair<int32_t, int32_t>> points;
    for (auto it = std::sregex_iterator(list.begin(), list.end(), point); it != std::sregex_iterator(); ++it) {
        points.emplace_back(std::stoi((*it)[1].str()), std::stoi((*it)[2].str()));
    }
    return points;
}

// A list without a complete point leaves its channel alone.
bool ToneTableOf(const std::string& list, kernels::ToneTable& table) {
    std::vector<std::pair<int32_t, int32_t>> points = TonePoints(list);
    if (points.empty()) {
        table = kernels::IdentityToneTable();
        return true;
    }
    return kernels::BuildToneTable(std::move(points), table);
}

// ---------------------------------------------------------------------------------------------
// Font

// The current cell as a target of its own: the glyph lands relative to the cell drawn now,
// not always on the first one.
kernels::KernelFrame CellFrame(const EffectRun& run) {
    kernels::KernelFrame frame = run.Frame();
    const std::ptrdiff_t cellOffset = kernels::PixelOffset(run.cellLeft, 0, run.stride);
    frame.pixels += cellOffset;
    frame.areaMask += cellOffset;
    for (kernels::ClipRect* rect : {&frame.clip, &frame.area}) {
        rect->firstColumn -= run.cellLeft;
        rect->lastColumn -= run.cellLeft;
    }
    frame.cellLeft = 0;
    return frame;
}

// ---------------------------------------------------------------------------------------------
// Output and save

// Sizes a script asks for are held to this on every side, so that no row or image size
// overflows; a larger one fails the slot like a malformed number.
constexpr int64_t kMaxImageSide = 65536;

int32_t CheckedSide(int64_t side) {
    if (side > kMaxImageSide) throw std::length_error("image size");
    return static_cast<int32_t>(std::max<int64_t>(side, 1));
}

struct CopySize {
    int32_t width;
    int32_t height;
};

// A number with an optional "p": percent of the base, integer arithmetic.
int64_t SizeField(const std::smatch& fields, int group, int32_t base) {
    const int64_t n = std::stoi(fields[group].str());
    return fields[group + 1].length() > 0 ? base * n / 100 : n;
}

// Without a width the copy keeps the target's size; without a height it keeps its proportions.
CopySize ReadCopySize(const std::smatch& fields, int widthGroup, const EffectRun& run) {
    if (fields[widthGroup].length() == 0) return {run.width, run.height};
    const int32_t width = CheckedSide(SizeField(fields, widthGroup, run.width));
    const int64_t height = fields[widthGroup + 2].length() == 0 ? static_cast<int64_t>(run.height) * width / run.width
                                                                : SizeField(fields, widthGroup + 2, run.height);
    const CopySize size{width, CheckedSide(height)};
    CheckPictureSize(size.width, size.height);
    return size;
}

// A slot that runs once: later passes find it nameless, and the changed text keeps the
// screen cache from handing back a result made before it ran. Slots of the same name and
// arguments before this one have emptied themselves already.
void RetireSlot(EffectRun& run, const char* marker) {
    SpriteEffectState& state = *run.state;
    for (int32_t i = 0; i < state.usedCount; ++i) {
        EffectSlot& slot = state.slots[i];
        if (slot.name == run.name && slot.args == run.args) {
            slot.name.clear();
            break;
        }
    }
    state.effectText += marker;
}

struct ScreenPlace {
    int32_t x;
    int32_t y;
    int32_t alpha;
};

void ScaleScreenInto(const EffectRun& run, uint8_t* destination, CopySize size) {
    ResizePixels(destination, size.width, size.height, run.pixels, run.width, run.height, 3);
}

// The host makes the sprite a blank one-cell picture of the size; the screen is scaled into it.
void SaveToSprite(const EffectRun& run, int32_t number, CopySize size, ScreenPlace place, bool hide) {
    RunLuaNow(RecreateSpriteText(number, 1, size.width, size.height, false));
    const std::optional<SpriteImage> canvas = ReadSpriteImage(number);
    if (canvas && canvas->cellWidth == size.width && canvas->height == size.height && canvas->cellCount == 1 &&
        !canvas->maskBeside) {
        ScaleScreenInto(run, canvas->bits, size);
    }
    if (hide) RunLuaNow(HideSpriteText(number));
    RunLuaNow(MoveSpriteText(number, place.x, place.y, place.alpha));
}

void SaveToMemory(const EffectRun& run, const std::string& name, CopySize size, ScreenPlace place) {
    MemorySprite copy;
    copy.cellWidth = size.width;
    copy.height = size.height;
    copy.cellCount = 1;
    copy.x = place.x;
    copy.y = place.y;
    copy.alpha = place.alpha;
    copy.stride = kernels::Stride24(size.width);
    AllocateMemorySpritePixels(copy);
    ScaleScreenInto(run, copy.pixels.data(), size);
    MemorySprites()[name] = std::move(copy);
}

void SaveScreen(EffectRun& run, bool hide) {
    static const std::regex pattern(R"(^(!?)(@?[a-zA-Z_\d]*),?(\d*)(p?),?(\d*)(p?),?(\-?[\d]*),?(\-?[\d]*),?([\d]*))");
    static const std::regex temporary(R"(^@TEMP)");
    std::smatch fields;
    if (!SearchArguments(run.args, pattern, fields)) return;
    std::string destination = fields[2].str();
    if (std::regex_search(destination, temporary)) destination += "_layer";
    const int32_t number = fields[1].length() == 0 ? SpriteNumberOf(destination) : -1;
    CopySize size{run.width, run.height};
    ScreenPlace place{Bindings().screenWidth + 1, Bindings().screenHeight + 1, 255};
    if (fields[3].length() > 0) {
        size = ReadCopySize(fields, 3, run);
        place = {DecimalField(fields, 7, place.x), DecimalField(fields, 8, place.y),
                 DecimalField(fields, 9, place.alpha)};
    }
    if (number >= 0) {
        SaveToSprite(run, number, size, place, hide);
    } else if (!destination.empty()) {
        SaveToMemory(run, destination, size, place);
    }
}

bool IsScreenPass(const EffectRun& run) { return run.target < 0; }

// A picture the kernels left half made because the engine must end never replaces the file, and
// the encoding of the largest ones is itself given up between rows.
void WritePngUnlessGivenUp(const std::string& name, const uint8_t* pixels, int32_t width, int32_t height,
                           int32_t stride) {
    platform::WritePngFile(name, pixels, width, height, 3, stride, kernels::GoesOn);
}

}  // namespace

void RunBlend(EffectRun& run) {
    static const std::regex pattern(
        R"(^([a-zA-Z]*),?@?(!?)(@?[a-zA-Z_\d]*),?(\-?[\d]*),?(\-?[\d]*),?(\-?[\d]*),?(\-?[\d]*))");
    BlendPlan plan = PlanFromName(run.name);
    std::smatch fields;
    std::regex_search(run.args, fields, pattern);  // every part is optional: it always matches
    if (!PlanSource(run, fields, plan)) return;
    kernels::BlendJob job = JobFor(run, plan);
    if (!PlaceSource(run, plan, job)) return;
    kernels::BlendKernel(kernels::BlendModeFromKeyword(plan.mode), job);
}

void RunSimpleShadow(EffectRun& run) {
    if (!CastsShadows(run)) return;
    std::smatch fields;
    const ShadowColour colour = ReadShadowFields(run, fields);
    std::vector<uint8_t> maskCopy = TransparentMaskCopy(run);
    kernels::SimpleShadowJob job;
    job.target = run.pixels;
    job.stride = run.stride;
    job.cellWidth = run.width;
    job.height = run.height;
    job.cellLeft = run.cellLeft;
    job.areaMask = run.effectMask;
    job.clip = run.working;
    job.work = maskCopy.data();
    job.dx = DecimalField(fields, 4, 2);
    job.dy = DecimalField(fields, 5, 2);
    job.threshold = ThresholdField(fields, 6, 180);
    job.shadowB = colour.blue;
    job.shadowG = colour.green;
    job.shadowR = colour.red;
    job.strength = run.strength;
    kernels::ShadowMaskCopyKernel(job);
    kernels::ShadowWeights weights;
    kernels::ShadowAlphaTable(weights);
    kernels::SimpleShadowKernel(job, weights);
}

void RunShadow(EffectRun& run) {
    if (!CastsShadows(run)) return;
    std::smatch fields;
    const ShadowColour colour = ReadShadowFields(run, fields);
    kernels::OutlineShadow shadow;
    shadow.b = colour.blue;
    shadow.g = colour.green;
    shadow.r = colour.red;
    shadow.size = BoundedShadowSize(DecimalField(fields, 4, 1024), run);
    shadow.offsetMode = fields[5].str() == "1";
    shadow.threshold = DecimalField(fields, 6, 255);
    std::vector<uint8_t> maskCopy = TransparentMaskCopy(run);
    const kernels::WorkImage copy{maskCopy.data(), run.width * 3, run.cellLeft};
    const kernels::FilterTarget target = run.Filter();
    kernels::OutlineShadowMaskCopyKernel(target, shadow, copy);
    kernels::ShadowTables tables;
    kernels::OutlineShadowTablesKernel(shadow, tables);
    kernels::OutlineShadowKernel(target, shadow, copy, tables);
}

void RunAlpha(EffectRun& run) {
    if (!run.maskBeside) return;
    float factor = 1.0f;
    try {
        factor = static_cast<float>(LeadingNumber(run.args, 100)) / 100.0f;
    } catch (const std::logic_error&) {
        // A text that is no number leaves the alpha as it is.
    }
    kernels::AlphaScaleKernel(run.Frame(), factor * run.strength);
}

void RunRound(EffectRun& run) {
    if (!run.maskBeside) return;
    kernels::RoundCornersKernel(run.Filter(), ReadRadii(run));
}

void RunTone(EffectRun& run) {
    static const std::regex lists(R"(^(\[?)([^\]]*)\]?,?\[?([^\]]*)\]?,?\[?([^\]]*)\]?)");
    std::smatch fields;
    std::regex_search(run.args, fields, lists);  // every part is optional: it always matches
    kernels::ToneTables tables;
    if (!ToneTableOf(fields[2].str(), tables.red) || !ToneTableOf(fields[3].str(), tables.green) ||
        !ToneTableOf(fields[4].str(), tables.blue)) {
        return;
    }
    if (fields[1].length() == 0) kernels::ToneCopyKernel(tables);
    kernels::ToneKernel(run.Frame(), tables);
}

void RunHdr(EffectRun& run) {
    static const std::regex pattern(R"((\-?[\d]*),?(\-?[\d]*))");
    std::smatch fields;
    kernels::HdrSettings settings;
    if (SearchArguments(run.args, pattern, fields)) {
        settings.darkWeight = static_cast<float>(DecimalField(fields, 1, 30)) / 100.0f;
        settings.brightWeight = static_cast<float>(DecimalField(fields, 2, 40)) / 100.0f;
    }
    kernels::HdrKernel(run.Frame(), settings);
}

void RunFont(EffectRun& run) {
    static const std::regex pattern(R"(^([\d]*),?([\d]*),?([\d]*),?([\d]*),?([\s\S]*))");
    std::smatch fields;
    if (!SearchArguments(run.args, pattern, fields)) return;
    const int32_t width = DecimalField(fields, 3, 0);
    const int32_t height = DecimalField(fields, 4, 0);
    if (width < 1 || height < 1) return;  // nothing to draw into
    CheckPictureSize(CheckedSide(width), CheckedSide(height));
    std::vector<uint8_t> glyphs(static_cast<std::size_t>(width) * 4 * height + 1, 0);
    const std::string params = fields[5].str();
    DrawGlyphText(glyphs.data(), width, height, params.c_str());
    const kernels::GlyphImage image{glyphs.data(), width, height, DecimalField(fields, 1, 0),
                                    DecimalField(fields, 2, 0)};
    kernels::FontCompositeKernel(CellFrame(run), image, run.maskBeside);
}

void RunOutput(EffectRun& run) {
    static const std::regex nameAndRest(R"(^([^,]+),?(.*))");
    static const std::regex pngSuffix(R"(\.[pP][nN][gG]$)");
    static const std::regex restOnly(R"(^,?(.*))");
    static const std::regex sizePattern(R"(^([\d]*)(p?),?([\d]*)(p?),?([\d]*))");
    if (!IsScreenPass(run)) return;
    RetireSlot(run, "[output]");
    std::smatch fields;
    std::string name = "output.png";
    std::string sizeText;
    if (std::regex_search(run.args, fields, nameAndRest)) {
        name = fields[1].str();
        sizeText = fields[2].str();
        if (!std::regex_search(name, pngSuffix)) name += ".png";
    } else if (std::regex_search(run.args, fields, restOnly)) {
        sizeText = fields[1].str();
    }
    std::regex_search(sizeText, fields, sizePattern);
    const CopySize size = ReadCopySize(fields, 1, run);

    std::vector<uint8_t> topDown(run.ImageBytes() + 1, 0);
    kernels::OutputConvertKernel(run.Frame(), topDown.data());
    if (size.width == run.width && size.height == run.height) {
        WritePngUnlessGivenUp(name, topDown.data(), run.width, run.height, run.stride);
        return;
    }
    const int32_t stride = kernels::Stride24(size.width);
    std::vector<uint8_t> scaled(static_cast<std::size_t>(stride) * size.height + 1, 0);
    ResizePixels(scaled.data(), size.width, size.height, topDown.data(), run.width, run.height, 3);
    WritePngUnlessGivenUp(name, scaled.data(), size.width, size.height, stride);
}

void RunSave(EffectRun& run) {
    if (IsScreenPass(run)) SaveScreen(run, false);
}

void RunSaveHidden(EffectRun& run) {
    if (IsScreenPass(run)) SaveScreen(run, true);
}

void RunSaveOnce(EffectRun& run) {
    if (!IsScreenPass(run)) return;
    RetireSlot(run, "[save]");
    SaveScreen(run, false);
}

}  // namespace zent::morrow
