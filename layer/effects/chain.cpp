#include "layer/effects/chain.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <string_view>

#include "layer/effects/effect_keywords.h"
#include "layer/shell/lua_glue.h"
#include "layer/shell/plugin_bindings.h"
#include "platform/system/program_exit.h"
#include "platform/system/sjis_text.h"
#include "platform/window/message_box.h"

namespace zent::morrow {
namespace {

// An area mask kept from run to run. It only grows: a sprite command hands its mask on from
// one cell to the next. Only the bytes an area effect may have set are cleared for a fresh run,
// so that an effect without an area does not pay for clearing a mask the size of the picture.
struct AreaMaskBank {
    std::vector<uint8_t> bytes;
    std::size_t maySetBytes = 0;  // the leading bytes that may hold a protected pixel
};

// The area masks of sprite runs and of screen runs, and the sprite runs' snapshot.
struct ChainBanks {
    AreaMaskBank spriteMask;
    AreaMaskBank layerMask;
    std::vector<uint8_t> spriteSnapshot;
};

ChainBanks& Banks() {
    static ChainBanks banks;
    return banks;
}

int32_t Limit(int32_t value, int32_t low, int32_t high) { return std::min(std::max(value, low), high); }

bool IsBlendEffect(std::string_view name) {
    static constexpr std::array<std::string_view, 8> kBlendNames = {"ble", "absble", "revble", "absrevble",
                                                                    "pat", "abspat", "revpat", "absrevpat"};
    return std::find(kBlendNames.begin(), kBlendNames.end(), name) != kBlendNames.end();
}

EffectRun RunGeometry(uint8_t* pixels, const EffectContext* context) {
    EffectRun run;
    run.pixels = pixels;
    if (context != nullptr && context->target >= 0) {
        run.width = context->cellWidth;
        run.height = context->height;
        run.stride = context->stride;
        run.maskBeside = context->maskBeside;
        run.target = context->target;
        run.cellLeft = kernels::CellLeft(context->cell, run.width, run.maskBeside);
    } else {
        run.width = Bindings().screenWidth;
        run.height = Bindings().screenHeight;
        run.stride = kernels::Stride24(run.width);
    }
    run.cellRight = run.cellLeft + run.width - 1;
    return run;
}

void ClampDrawArea(DrawArea& area, const EffectRun& run) {
    area.left = Limit(area.left, run.cellLeft, run.cellRight);
    area.right = Limit(area.right, run.cellLeft, run.cellRight);
    area.top = Limit(area.top, 0, run.height - 1);
    area.bottom = Limit(area.bottom, 0, run.height - 1);
}

// The first active layer state from the current index on, else from 1 again: an index left
// beyond a list that has since shrunk must not stop the layer effects for good.
SpriteEffectState* NextLayerState(EffectStates& record) {
    const int32_t count = static_cast<int32_t>(record.states.size());
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (int32_t i = pass == 0 ? record.layerStateIndex : 1; i < count; ++i) {
            if (record.states[i].active) {
                record.layerStateIndex = i;
                return &record.states[i];
            }
        }
    }
    return nullptr;
}

void AdvanceLayerIndex(EffectStates& record) {
    const int32_t count = static_cast<int32_t>(record.states.size());
    for (int32_t i = record.layerStateIndex + 1; i < count; ++i) {
        if (record.states[i].active) {
            record.layerStateIndex = i;
            return;
        }
    }
    record.layerStateIndex = 1;
}

bool WorkingRowsUnchanged(const EffectRun& run, const std::vector<uint8_t>& snapshot) {
    if (snapshot.size() < run.ImageBytes()) return false;
    const kernels::ClipRect& rect = run.working;
    if (rect.IsEmpty()) return true;
    const std::size_t bytes = static_cast<std::size_t>(rect.lastColumn - rect.firstColumn + 1) * 3;
    for (int32_t y = rect.firstRow; y <= rect.lastRow; ++y) {
        const std::ptrdiff_t offset = kernels::PixelOffset(rect.firstColumn, y, run.stride);
        if (std::memcmp(run.pixels + offset, snapshot.data() + offset, bytes) != 0) return false;
    }
    return true;
}

void CopyWorkingRows(const EffectRun& run, const std::vector<uint8_t>& from) {
    const kernels::ClipRect& rect = run.working;
    if (rect.IsEmpty() || from.size() < run.ImageBytes()) return;
    const std::size_t bytes = static_cast<std::size_t>(rect.lastColumn - rect.firstColumn + 1) * 3;
    for (int32_t y = rect.firstRow; y <= rect.lastRow; ++y) {
        const std::ptrdiff_t offset = kernels::PixelOffset(rect.firstColumn, y, run.stride);
        std::memcpy(run.pixels + offset, from.data() + offset, bytes);
    }
}

// A screen pass whose text and pixels are as last time gets its last result back.
bool RestoreCachedLayerResult(EffectRun& run) {
    SpriteEffectState& state = *run.state;
    if (state.effectText.empty() || state.effectText != state.lastAppliedText) return false;
    if (!WorkingRowsUnchanged(run, state.inputSnapshot)) return false;
    CopyWorkingRows(run, state.cachedResult);
    return true;
}

// Blend effects before "macrohead" layer the picture over itself as it was before the chain.
void SnapshotForBlends(EffectRun& run) {
    const SpriteEffectState& state = *run.state;
    for (int32_t i = 0; i < state.usedCount; ++i) {
        const std::string& name = state.slots[i].name;
        if (name == "macrohead") return;
        if (IsBlendEffect(name)) {
            TakeSnapshot(run);
            return;
        }
    }
}

uint8_t* PrepareMask(AreaMaskBank& mask, std::size_t imageBytes, bool clear) {
    if (clear) {
        std::fill_n(mask.bytes.begin(), std::min(mask.maySetBytes, mask.bytes.size()), uint8_t{0});
        mask.maySetBytes = 0;
    }
    if (mask.bytes.size() < imageBytes + 1) mask.bytes.resize(imageBytes + 1, 0);
    return mask.bytes.data();
}

// Every effect that sets protected pixels marks the run's area as used.
void NoteMaskUse(AreaMaskBank& mask, const EffectRun& run) {
    if (run.areaUsed) mask.maySetBytes = std::max(mask.maySetBytes, run.ImageBytes() + 1);
}

// A later flush of the same command resumes the area the previous one left.
void ResumeArea(EffectRun& run, const EffectContext& context) {
    const kernels::ClipRect area{Limit(run.cellLeft + context.areaLeftMargin, run.cellLeft, run.cellRight),
                                 Limit(run.cellRight - context.areaRightMargin, run.cellLeft, run.cellRight),
                                 Limit(context.areaTop, 0, run.height - 1),
                                 Limit(context.areaBottom, 0, run.height - 1)};
    run.area = area;
    run.working = area;
}

void HandAreaToNextCell(const EffectRun& run, EffectContext& context) {
    context.areaLeftMargin = run.area.firstColumn - run.cellLeft;
    context.areaTop = run.area.firstRow;
    context.areaRightMargin = run.cellRight - run.area.lastColumn;
    context.areaBottom = run.area.lastRow;
}

void RecordAppliedEffect(const EffectRun& run) {
    if (run.target < 0 || run.name.empty() || run.context->cell != run.context->firstCell) return;
    RunLuaDeferrable(AppendAppliedEffectText(run.target, run.name, run.strength, run.args));
}

void ShowChainFailure(const EffectRun& run) {
    const std::string where = run.target >= 0 ? SJ("スプライト") + std::to_string(run.target) + SJ("番")
                                              : SJ("レイヤー");
    const std::string text =
        where +
        SJ("へのエフェクト適用中に内部エラーが発生しました。\nオプションおよび引数を確認してください。\n"
           "--------------------\n") +
        run.name + "(" + std::to_string(StrengthPercent(run.strength)) + ")" + run.args;
    platform::ShowMessageBox(text, SJ("ZTMorrow内部エラー"));
}

// False when the chain must stop: an unknown failure leaves the rest of the chain unrun.
bool RunSlot(EffectRun& run, const EffectSlot& slot) {
    run.name = slot.name;
    run.strength = slot.strength;
    run.args = slot.args;
    try {
        RecordAppliedEffect(run);
        if (const EffectHandler handler = FindEffect(run.name)) handler(run);
    } catch (const std::exception& failure) {
        ShowErrorBox(failure.what());
    } catch (const std::string& failure) {
        ShowErrorBox(failure);
    } catch (const platform::ProgramExit&) {
        throw;  // the program's end is no failure of the effect
    } catch (...) {
        ShowChainFailure(run);
        return false;
    }
    return true;
}

bool RunSlots(EffectRun& run) {
    // The count is read again before each slot: an effect may change the list it runs from.
    // An effect given up because the engine must end leaves the rest of the list undone: a
    // later one would work on, or write out, a picture half made.
    for (int32_t i = 0; i < run.state->usedCount && !kernels::MustGiveUp(); ++i) {
        if (!RunSlot(run, run.state->slots[i])) return false;
    }
    return true;
}

void FinishLayerRun(EffectRun& run, EffectStates& record) {
    SpriteEffectState& state = *run.state;
    state.cachedResult.assign(run.pixels, run.pixels + run.ImageBytes());
    state.lastAppliedText = state.effectText;
    AdvanceLayerIndex(record);
}

void FinishSpriteRun(const EffectRun& run, EffectContext& context) {
    if (context.cell >= 0 && context.cell == context.lastCell) {
        HandAreaToNextCell(run, context);
        if (context.snapshotTaken) {
            std::vector<uint8_t>().swap(Banks().spriteSnapshot);
            context.snapshotTaken = false;
        }
    }
    context.areaUsed = run.areaUsed;
}

void StartRectangles(EffectRun& run) {
    run.area = StoredRows(run.WholeCell(), run.height);
    run.working = StoredRows(CutByDrawArea(run.WholeCell(), run), run.height);
}

}  // namespace

kernels::KernelFrame EffectRun::Frame() const {
    return {pixels, stride, effectMask, width, height, working, area, cellLeft, strength};
}

kernels::FilterTarget EffectRun::Filter() const {
    return {pixels, stride, effectMask, {cellLeft, cellRight, height}, working, strength};
}

const uint8_t* EffectRun::Snapshot() const {
    if (context == nullptr) return state->inputSnapshot.empty() ? nullptr : state->inputSnapshot.data();
    const std::vector<uint8_t>& snapshot = Banks().spriteSnapshot;
    return snapshot.empty() ? nullptr : snapshot.data();
}

TopDownRect CutByDrawArea(TopDownRect rect, const EffectRun& run) {
    const DrawArea& cut = run.drawArea;
    if (cut.left != 0 && cut.left > rect.left) rect.left = Limit(cut.left, run.cellLeft, run.cellRight);
    if (cut.right != 0 && cut.right < rect.right) rect.right = Limit(cut.right, run.cellLeft, run.cellRight);
    if (cut.top != 0 && cut.top > rect.top) rect.top = Limit(cut.top, 0, run.height - 1);
    if (cut.bottom != 0 && cut.bottom < rect.bottom) rect.bottom = Limit(cut.bottom, 0, run.height - 1);
    return rect;
}

kernels::ClipRect StoredRows(const TopDownRect& rect, int32_t height) {
    return {rect.left, rect.right, height - 1 - rect.bottom, height - 1 - rect.top};
}

void TakeSnapshot(EffectRun& run) {
    if (run.context == nullptr) {
        run.state->inputSnapshot.assign(run.pixels, run.pixels + run.ImageBytes());
        return;
    }
    std::vector<uint8_t>& snapshot = Banks().spriteSnapshot;
    snapshot.assign(run.ImageBytes() + 1, 0);
    std::memcpy(snapshot.data(), run.pixels, run.ImageBytes());
    run.context->snapshotTaken = true;
}

void ApplyEffectChain(uint8_t* pixels, DrawArea* drawArea, EffectContext* context) {
    EffectStates& record = EffectStateRecord();
    if (!record.chainReady || pixels == nullptr || drawArea == nullptr) return;
    EffectRun run = RunGeometry(pixels, context);
    if (run.width < 1 || run.height < 1 || run.stride < run.width * 3) return;
    run.context = context;
    if (context == nullptr) {
        run.state = NextLayerState(record);
    } else if (!record.states.empty()) {
        run.state = &record.states[0];
    }
    if (run.state == nullptr) return;

    ClampDrawArea(*drawArea, run);
    run.drawArea = *drawArea;
    StartRectangles(run);

    const bool fresh = context == nullptr || context->firstRun;
    if (context == nullptr) {
        if (RestoreCachedLayerResult(run)) {
            AdvanceLayerIndex(record);
            return;
        }
        TakeSnapshot(run);
    } else if (fresh) {
        SnapshotForBlends(run);
    }
    AreaMaskBank& mask = context == nullptr ? Banks().layerMask : Banks().spriteMask;
    run.effectMask = PrepareMask(mask, run.ImageBytes(), fresh);
    if (!fresh) ResumeArea(run, *context);
    run.areaUsed = context != nullptr && context->areaUsed;

    const bool ranThrough = RunSlots(run);
    NoteMaskUse(mask, run);
    if (!ranThrough) return;
    if (context == nullptr) {
        FinishLayerRun(run, record);
    } else {
        FinishSpriteRun(run, *context);
    }
}

}  // namespace zent::morrow
