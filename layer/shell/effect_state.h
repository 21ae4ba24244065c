// What the effects plug-in remembers per sprite and per layer between calls: the effect lists
// that Message records and Draw applies, and the record that hands one sprite cell to the
// effect chain.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace zent::morrow {

// One recorded effect (or sprite sub-command, or "[sp]" target switch).
struct EffectSlot {
    std::string name;
    float strength = 1.0f;  // the "(n)" after the name as n x 0.01
    std::string args;
    int32_t cell = -1;  // -1 = every cell
};

constexpr int32_t kEffectSlotCount = 256;
constexpr int32_t kMaxRecordedSlots = 255;  // one slot is never filled

struct SpriteEffectState {
    int32_t spriteNumber = -1;           // entry of the Lua mirror that names this state
    bool active = false;                 // the layer pass of Draw handles active states only
    std::vector<uint8_t> inputSnapshot;  // the layer pass's input and result, screen-sized
    std::vector<uint8_t> cachedResult;
    std::string lastAppliedText;
    std::string effectText;  // commands since the last reset, joined without separator
    int32_t usedCount = 0;
    std::array<EffectSlot, kEffectSlotCount> slots;

    // Empties the effect list and its text; reports whether any slot was filled.
    bool Reset();
    // Drops the list but keeps the text (what an empty message does).
    void ClearSlots();
    // False once kMaxRecordedSlots slots are filled; the slot is then dropped.
    bool Append(EffectSlot slot);
};

// Handed to ApplyEffectChain for one cell of a sprite; field order is the record's own.
struct EffectContext {
    int32_t target = -1;
    bool maskBeside = false;  // each colour cell is followed by its mask cell
    int32_t cellWidth = 0;
    int32_t height = 0;
    int32_t cellCount = 0;
    int32_t cell = 0;
    int32_t firstCell = 0;
    int32_t lastCell = 0;
    int32_t stride = 0;
    bool snapshotTaken = false;
    bool firstRun = false;
    bool areaUsed = false;
    // The area rectangle left by the previous cell: column margins from the cell's sides and
    // the first and last stored row.
    int32_t areaLeftMargin = 0;
    int32_t areaTop = 0;
    int32_t areaRightMargin = 999999;
    int32_t areaBottom = 999999;
};

// Sprite number that stands for the caller's own buffer of a direct effect call.
constexpr int32_t kDirectCallTarget = 464939;

// The 24-bit buffer of a direct effect call: one cell with its mask beside it.
struct DirectCallBuffer {
    uint8_t* bits = nullptr;
    int32_t cellWidth = 0;
    int32_t height = 0;
};

struct EffectStates {
    // State 0 is the sprite pass's scratch list; states 1 and up are layer states. A deque keeps
    // references to states valid while new ones are appended.
    std::deque<SpriteEffectState> states;
    std::array<EffectSlot, kEffectSlotCount> spriteCommandSlots;
    int32_t spriteCommandCount = 0;
    bool chainReady = false;      // set by the first non-empty message
    int32_t layerStateIndex = 1;  // the state the next Draw call handles
    DirectCallBuffer directCall;
};

EffectStates& EffectStateRecord();

// Each Initialize adds one inactive state; the first becomes the sprite pass's scratch state.
SpriteEffectState& AppendEffectState();

}  // namespace zent::morrow
