/*
 * Stores the buttons of the `bexec` wait and runs their specs, short texts of sprite and sound
 * operations. ExecButtonSpec reads an operation letter and passes the text position by reference
 * to its Op function, which moves it past the operands, so the loop resumes at the next letter.
 * Numbers go through ParseButtonNumber and sprite numbers through RequireButtonSprite before a
 * table is indexed. The table and its wait options are one shared state that the setters change
 * and the wait reads.
 */
#include "host/interaction/button_table.h"

#include <algorithm>
#include <utility>

#include "host/core/engine/fatal_error.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/picture_steps.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "host/sound/sound_services.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// Eighteen digits fit in an int64_t whatever they are; nineteen may not, so the limit keeps the
// sum in ParseButtonNumber from overflowing.
constexpr size_t kMaxSpecDigits = 18;

[[noreturn]] void SpecError(std::string_view spec) {
    FatalScriptError(SJ("エラー"), Format(SJ("拡張ボタン指定が間違っています：%s").c_str(), std::string(spec).c_str()));
}

// Clamps before narrowing: 3000000000 becomes 2147483647 instead of a negative coordinate.
int32_t SpecCoordinate(int64_t value) { return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX)); }

// False at or past the end of the text, so callers may look ahead without a bounds check of their
// own.
bool NextIs(size_t position, std::string_view spec, char c) { return position < spec.size() && spec[position] == c; }

void HideSprite(int n) {
    Sprites().visible[static_cast<size_t>(n)] = 0;
    InvalidateSprite(n);
}

// "C5" hides sprite 5 if it is in use and visible. "C5-8" hides 5 to 8 without that test, and a
// reversed range such as "C8-5" hides nothing.
void OpHide(size_t& position, std::string_view spec) {
    const int first = RequireButtonSprite(ParseButtonNumber(position, spec));
    if (!NextIs(position, spec, '-')) {
        if (SpriteInUse(first) && Sprites().visible[static_cast<size_t>(first)]) HideSprite(first);
        return;
    }
    ++position;
    const int last = RequireButtonSprite(ParseButtonNumber(position, spec));
    for (int k = first; k <= last; ++k) HideSprite(k);
}

// The separators of M are taken as they come, whatever they are.
void SkipSeparator(size_t& position, std::string_view spec) {
    if (position < spec.size()) ++position;
}

// "M3,100,200" shows sprite 3 at (100, 200). All operands are read before the test for an unused
// sprite, so the position is past them even when nothing is moved.
void OpMove(size_t& position, std::string_view spec) {
    const int n = RequireButtonSprite(ParseButtonNumber(position, spec));
    SkipSeparator(position, spec);
    const int32_t x = SpecCoordinate(ParseButtonNumber(position, spec));
    SkipSeparator(position, spec);
    const int32_t y = SpecCoordinate(ParseButtonNumber(position, spec));
    if (!SpriteInUse(n)) return;
    SpriteTable& sprites = Sprites();
    sprites.visible[static_cast<size_t>(n)] = 1;
    // Invalidated before and after the move: first the old place, which must be redrawn without
    // the sprite, then the new one.
    InvalidateSprite(n);
    sprites.x[static_cast<size_t>(n)] = x;
    sprites.y[static_cast<size_t>(n)] = y;
    InvalidateSprite(n);
}

// "P4,2" shows sprite 4 with cell 2; "P4" alone means cell 0. A cell beyond the last is brought
// back to the last one.
void OpPattern(size_t& position, std::string_view spec) {
    const int n = RequireButtonSprite(ParseButtonNumber(position, spec));
    int64_t cell = 0;
    if (NextIs(position, spec, ',')) {
        ++position;
        cell = ParseButtonNumber(position, spec);
    }
    if (!SpriteInUse(n)) return;
    SpriteTable& sprites = Sprites();
    DIBSurface& surface = sprites.surfaces[static_cast<size_t>(n)];
    const int32_t shown = ExistingCell(n, static_cast<int32_t>(std::min<int64_t>(cell, INT32_MAX)));
    // A hidden sprite counts as changed even when the cell is the same, since it has to appear.
    // Otherwise an equal cell causes no redraw.
    const bool changed = surface.cell != shown || !sprites.visible[static_cast<size_t>(n)];
    surface.cell = shown;
    if (!changed) return;
    sprites.visible[static_cast<size_t>(n)] = 1;
    InvalidateSprite(n);
}

// "S2,(a.wav)" plays a.wav on channel 2, and "S2,()" stops that channel.
void OpSound(size_t& position, std::string_view spec) {
    const int64_t channel = ParseButtonNumber(position, spec);
    if (channel >= kSoundChannelCount || !NextIs(position, spec, ',') || !NextIs(position + 1, spec, '('))
        SpecError(spec);
    position += 2;
    // Without a closing parenthesis, find gives npos and the limit turns it into the text's end:
    // the rest is the file name.
    const size_t close = std::min(spec.find(')', position), spec.size());
    const std::string file(spec.substr(position, close - position));
    position = std::min(close + 1, spec.size());
    if (file.empty())
        SoundChannelStop(static_cast<int>(channel));
    else
        DWavePlay(static_cast<int>(channel), file, false);
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

ButtonTable& Buttons() {
    static ButtonTable table;
    return table;
}

void ClearButtons() {
    ButtonTable& table = Buttons();
    // Old records stay in the array; readers go by `count`, and AddButton overwrites them.
    table.count = 0;
    table.startTime = kButtonStartUnset;
    table.timeoutMs = kNoButtonTimeout;
    table.defaultSpec.clear();
    table.timeoutWaitsForMusic = false;
    table.transparentHit = false;
    table.leftHeldClicks = false;
    table.cursorKeysAsWords = false;
}

void SetButtonTimeout(int32_t ms) {
    Buttons().timeoutMs = ms;
    // Unsetting the start makes the next wait count the new timeout from its own beginning.
    Buttons().startTime = kButtonStartUnset;
}

void SetButtonDefImage(std::string_view spec) { Buttons().defaultSpec = spec; }
void SetButtonCursorKeys() { Buttons().cursorKeysAsWords = true; }
void SetButtonLeftHeld() { Buttons().leftHeldClicks = true; }
void SetButtonTransparentHit() { Buttons().transparentHit = true; }
void SetButtonTimeoutWaitsForMusic(bool on) { Buttons().timeoutWaitsForMusic = on; }

void AddButton(int32_t id, std::string normalSpec, std::string hoverSpec, std::string clickSpec) {
    ButtonTable& table = Buttons();
    // Tested before the write, so `count` stays within the fixed array.
    if (table.count >= kMaxTableButtons) FatalScriptError(SJ("エラー"), SJ("ボタンが多すぎます。"));
    table.buttons[static_cast<size_t>(table.count++)] =
        ButtonRecord{id, std::move(normalSpec), std::move(hoverSpec), std::move(clickSpec)};
}

// Gathers the ids in table order for the overload that tests sprites. The result is used as an
// index into the table, so this order must match it.
int SpriteButtonHitTest(int x, int y) {
    const ButtonTable& table = Buttons();
    std::array<int32_t, kMaxTableButtons> sprites{};
    for (int32_t i = 0; i < table.count; ++i)
        sprites[static_cast<size_t>(i)] = table.buttons[static_cast<size_t>(i)].id;
    return SpriteButtonHitTest(std::span<const int32_t>(sprites.data(), static_cast<size_t>(table.count)),
                               table.transparentHit, x, y);
}

// Moves `position` past the digits. Where no digit stands, it returns 0 and leaves the position
// alone, so a missing operand reads as 0.
int64_t ParseButtonNumber(size_t& position, std::string_view spec) {
    std::string digits;
    while (position < spec.size() && spec[position] >= '0' && spec[position] <= '9') {
        digits += spec[position++];
        if (digits.size() > kMaxSpecDigits)
            FatalScriptError(SJ("構文エラー"), Format(SJ("数字が長すぎます。:%s").c_str(), digits.c_str()));
    }
    int64_t value = 0;
    for (char d : digits) value = value * 10 + (d - '0');
    return value;
}

// Operations take effect from left to right: "C1P2,3" hides sprite 1, then shows cell 3 of sprite
// 2. An empty spec does nothing. A bad letter is found only when reached, after the operations
// before it have run.
void ExecButtonSpec(std::string_view spec) {
    size_t position = 0;
    while (position < spec.size()) {
        const char c = spec[position++];
        switch (LowerAscii(c)) {
        case ' ':
        case '\t': break;
        case 'c': OpHide(position, spec); break;
        case 'm': OpMove(position, spec); break;
        case 'p': OpPattern(position, spec); break;
        case 's': OpSound(position, spec); break;
        default: SpecError(spec);
        }
    }
}

// Takes 64 bits so that the range is tested before narrowing; 4294967301 cut to 32 bits would pass
// as sprite 5.
int RequireButtonSprite(int64_t n) {
    if (n < 0 || n >= kSpriteCount) {
        const std::string message = Format(SJ("スプライト番号%lldは0～999です。").c_str(), static_cast<long long>(n));
        FatalScriptError(SJ("エラー"), message);
    }
    return static_cast<int>(n);
}

int32_t ExistingCell(int n, int32_t cell) {
    const DIBSurface& surface = Sprites().surfaces[static_cast<size_t>(n)];
    // The inner max keeps the upper bound at 0 for a surface without cells, as std::clamp needs
    // bounds in order. With four cells, 9 becomes 3.
    return std::clamp(cell, 0, std::max(surface.cellCount - 1, 0));
}

}  // namespace zent
