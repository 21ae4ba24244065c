#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zent {

constexpr int32_t kMaxTableButtons = 256;
constexpr int32_t kNoButtonTimeout = -1;
constexpr uint32_t kButtonStartUnset = 0xFFFFFFFF;  // the next `bexec` starts the time-out period

// One image button of `bexec`: a sprite and the specs run as it goes normal, hovered or chosen.
struct ButtonRecord {
    int32_t id = 0;  // the sprite number, also what the wait reports
    std::string normalSpec;
    std::string hoverSpec;
    std::string clickSpec;
};

// The buttons `bexec` offers, filled by `bsp` and emptied by `bclear`.
struct ButtonTable {
    int32_t timeoutMs = kNoButtonTimeout;
    uint32_t startTime = kButtonStartUnset;  // kept across waits until `btime` or `bclear`
    int32_t count = 0;
    bool timeoutWaitsForMusic = false;  // the time-out waits until the Ogg music has stopped
    bool transparentHit = false;        // `btrans`
    bool leftHeldClicks = false;        // `bdown`
    bool cursorKeysAsWords = false;     // `bcursor`
    std::array<ButtonRecord, kMaxTableButtons> buttons;
    std::string defaultSpec;  // `bdef`: run while the pointer is over no button
};

ButtonTable& Buttons();

void ClearButtons();
void SetButtonTimeout(int32_t ms);
void SetButtonDefImage(std::string_view spec);
void SetButtonCursorKeys();
void SetButtonLeftHeld();
void SetButtonTransparentHit();
void SetButtonTimeoutWaitsForMusic(bool on);
// A 257th button is a fatal script error.
void AddButton(int32_t id, std::string normalSpec, std::string hoverSpec, std::string clickSpec);

// Index of the table button under the client point, the later one winning; -1 for none.
int SpriteButtonHitTest(int x, int y);

// Runs a button spec: C hides, M moves, P shows a cell, S plays or stops a sound. A malformed
// spec, or a sprite or channel number outside its table, is a fatal script error.
void ExecButtonSpec(std::string_view spec);
// The unsigned decimal number at `position` (0 when no digit is there); the position moves
// behind its digits. 19 digits or more are a fatal script error.
int64_t ParseButtonNumber(size_t& position, std::string_view spec);

// A sprite number a spec or a button definition names; one outside the table is a fatal
// script error.
int RequireButtonSprite(int64_t n);

// `cell` held to the cells sprite `n` has: a cell past them would draw nothing, and a button
// whose hover look asks for a second cell of a one-cell picture would vanish as it is hovered.
int32_t ExistingCell(int n, int32_t cell);

}  // namespace zent
