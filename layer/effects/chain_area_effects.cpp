// "area", "addmask", "areacolor", "areainit" and "macroinit": they change no pixels but
// choose where the following effects of the chain act.
#include <algorithm>
#include <regex>

#include "layer/effects/chain_effects.h"
#include "layer/effects/effect_keywords.h"
#include "layer/effects/kernels/area_masks.h"

namespace zent::morrow {
namespace {

// Kept in 64 bits and unclamped: numbers beyond the cell stay as read until SetArea or AddMask
// clamps them.
struct AreaFields {
    int64_t left;
    int64_t top;
    int64_t right;
    int64_t bottom;
};

// Cell coordinates, top row first; the percent forms take shares of the last column and row.
AreaFields ReadAreaFields(const EffectRun& run, bool percent) {
    // Digits only, each part optional. "10,,50" sets left to 10 and right to 50, while top stays 0
    // and bottom stays the last row.
    static const std::regex pattern(R"(^([\d]*),?([\d]*),?([\d]*),?([\d]*))");
    AreaFields area{0, 0, run.width - 1, run.height - 1};
    std::smatch fields;
    if (!SearchArguments(run.args, pattern, fields)) return area;
    int64_t* const targets[4] = {&area.left, &area.top, &area.right, &area.bottom};
    for (int i = 0; i < 4; ++i) {
        // An empty field keeps its default, which is already a pixel index and so must not go
        // through the percent conversion.
        if (fields[i + 1].length() == 0) continue;
        const int64_t n = DecimalField(fields, i + 1, 0);
        const int32_t extent = (i % 2 == 0) ? run.width : run.height;
        *targets[i] = percent ? PercentOfLastIndex(n, extent) : n;
    }
    return area;
}

// Clamps before narrowing, so a large 64-bit value cannot wrap into the valid range.
int32_t ClampInto(int64_t value, int32_t low, int32_t high) {
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(value, low), high));
}

void SetArea(EffectRun& run, bool percent) {
    const AreaFields fields = ReadAreaFields(run, percent);
    TopDownRect area;
    area.left = run.cellLeft + ClampInto(fields.left, 0, run.width - 1);
    // Unlike bottom, right is not raised to left: "80,0,20" in a cell 100 wide gives columns 80 to
    // 20, which hold nothing.
    area.right = run.cellLeft + ClampInto(fields.right, 0, run.width - 1);  // may stay left of left
    area.top = ClampInto(fields.top, 0, run.height - 1);
    area.bottom = std::max(area.top, ClampInto(fields.bottom, 0, run.height - 1));
    // The area keeps the rectangle as asked for, while the working rectangle is also cut by the
    // draw area; RunBlend places a single picture by the first and ends its tiles by the second.
    run.area = StoredRows(area, run.height);
    run.working = StoredRows(CutByDrawArea(area, run), run.height);
    run.areaUsed = true;
}

void AddMask(EffectRun& run, bool percent) {
    const AreaFields fields = ReadAreaFields(run, percent);
    TopDownRect rect;
    const int32_t left = ClampInto(fields.left, 0, run.width - 1);
    const int32_t top = ClampInto(fields.top, 0, run.height - 1);
    rect.left = run.cellLeft + left;
    // Raised to left here, so before the cut the rectangle spans at least one column and one row.
    rect.right = run.cellLeft + std::max(left, ClampInto(fields.right, 0, run.width - 1));
    rect.top = top;
    rect.bottom = std::max(top, ClampInto(fields.bottom, 0, run.height - 1));
    kernels::AddMaskKernel(StoredRows(CutByDrawArea(rect, run), run.height), run.stride, run.effectMask);
    run.areaUsed = true;
}

}  // namespace

void RunArea(EffectRun& run) { SetArea(run, false); }
void RunAreaPercent(EffectRun& run) { SetArea(run, true); }
void RunAddMask(EffectRun& run) { AddMask(run, false); }
void RunAddMaskPercent(EffectRun& run) { AddMask(run, true); }

void RunAreaColor(EffectRun& run) {
    static const std::regex pattern(R"(^(\-?\d*),?(\-?\d*))");
    float centre = 0.0f;
    float width = 60.0f;
    std::smatch fields;
    if (SearchArguments(run.args, pattern, fields)) {
        // An empty first field, as in ",30", makes std::stoi throw before the kernel runs or
        // areaUsed is set.
        centre = static_cast<float>(std::stoi(fields[1].str()));  // a given text must name the hue
        width = static_cast<float>(DecimalField(fields, 2, 60));
    }
    kernels::AreaColorKernel(run.Frame(), width, kernels::NormaliseTargetHue(centre));
    run.areaUsed = true;
}

void RunAreaInit(EffectRun& run) {
    run.area = StoredRows(run.WholeCell(), run.height);
    run.working = run.area;
    // Clears the mask for the whole buffer, not just this cell, including its one extra byte.
    std::fill_n(run.effectMask, run.ImageBytes() + 1, uint8_t{0});
    run.areaUsed = false;
}

// Later blends that read the snapshot then see the picture as it stands at this point of the
// chain.
void RunMacroInit(EffectRun& run) { TakeSnapshot(run); }

}  // namespace zent::morrow
