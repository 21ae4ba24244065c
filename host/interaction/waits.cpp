/*
 * Holds the script until time runs out, the player acts or the wait is interrupted, while messages
 * and animation keep running in polling loops. WaitMilliseconds and WaitClick both drop queued
 * releases and characters before they start. WaitClick puts the cursor over a saved piece of the
 * screen, lets RunClickWaitPasses poll, then restores that piece; the shared ClickWaitState
 * carries the cursor, its position and the times between these steps. Flags set by the system menu
 * outlive the wait, and FinishMenuWait settles them afterwards.
 */
#include "host/interaction/waits.h"
#include "host/interaction/button_input.h"

#include <optional>

#include "host/core/dispatch/dispatcher.h"
#include "host/core/dispatch/interpreter_state.h"
#include "host/core/engine/engine_hooks.h"
#include "host/core/state/input_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/composition/sprite_blit.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/interaction/lookback.h"
#include "host/sound/mci_wave.h"
#include "host/sound/sound_services.h"
#include "platform/system/clock.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"

namespace zent {
namespace {

// Elapsed time; a clock below `start` wrapped and counts as a long time.
bool TimeHasPassed(uint32_t start, uint32_t now, int64_t ms) { return static_cast<int64_t>(now - start) >= ms; }

// RETURN ends a clickable timed wait only when it is seen up, then pressed and released, so a
// key still held from before the wait does not end it.
enum class ReturnKeyStep { Unchanged, Advanced, Released };

// The caller starts `state` at 0; 1 means the key was seen up, 2 that it went down after that.
// Letting go of a key held from before is therefore Advanced, not Released.
ReturnKeyStep WatchReturnKey(int& state) {
    const bool down = IsKeyDown(platform::vk::Return);
    if (state == 0 && !down) state = 1;
    else if (state == 1 && down) state = 2;
    else if (state == 2 && !down) return ReturnKeyStep::Released;
    else return ReturnKeyStep::Unchanged;
    return ReturnKeyStep::Advanced;
}

// An mp3 voice decides alone. A wave voice that has played out clears its flag, and the answer
// then depends on the voice channel.
bool VoiceHasEnded() {
    VoiceState& voices = Voices();
    if (voices.mp3VoicePlaying) return Mp3VoiceCompleted();
    if (voices.waveVoicePlaying) {
        if (WaveOncePlaying() != 0) return false;
        voices.waveVoicePlaying = false;  // played out
    }
    return !ChannelStillPlaying(kVoiceChannel);
}

// Zero or more is the whole wait; a negative value is a time per character, so -50 with 20
// characters gives 1000 ms. Widening comes before the negation, which keeps the lowest int32 from
// overflowing.
int64_t AutoModeWaitMs() {
    const ClickWaitState& wait = ClickWait();
    if (wait.autoTimeMs >= 0) return wait.autoTimeMs;
    return static_cast<int64_t>(wait.messageCharacters) * -static_cast<int64_t>(wait.autoTimeMs);
}

DIBSurface* CursorOfKind(int32_t kind) {
    ClickWaitState& wait = ClickWait();
    DIBSurface* cursor = kind == kLineEndCursor ? &wait.lineCursor : kind == kPageEndCursor ? &wait.pageCursor : nullptr;
    return cursor && SurfaceIsLoaded(*cursor) ? cursor : nullptr;
}

void DrawCursorOnScreen(const DIBSurface& cursor) {
    BlitSpriteCell(nullptr, cursor, ClickWait().cursorX, ClickWait().cursorY, Screens().screen);
    ShowScreenSurface();
}

// The saved piece gives the size but not the place, so cursorX and cursorY must not change while a
// cursor is shown.
void RestoreUnderCursor() {
    ClickWaitState& wait = ClickWait();
    const DIBDescriptor& saved = wait.cursorBackground.desc;
    SurfaceBltFrom(Screens().screen, wait.cursorX, wait.cursorY, saved.width, saved.height, wait.cursorBackground, 0, 0);
}

void ShowClickCursor() {
    ClickWaitState& wait = ClickWait();
    DIBSurface* cursor = CursorOfKind(wait.cursorKind);
    if (!cursor) return;
    const int width = SurfaceCellWidth(*cursor) + 1;
    const int height = cursor->desc.height + 1;
    // Without a background there is nothing to restore from, so the wait goes on with no cursor
    // and shownCursor stays null.
    if (!SurfaceCreateBlank(wait.cursorBackground, width, height)) return;
    SurfaceBltFrom(wait.cursorBackground, 0, 0, width, height, Screens().screen, wait.cursorX, wait.cursorY);
    DrawCursorOnScreen(*cursor);
    wait.shownCursor = cursor;
}

void AnimateClickCursor() {
    DIBSurface* cursor = ClickWait().shownCursor;
    if (!cursor || !AdvanceCell(*cursor, platform::TickCount())) return;
    // The old cell is erased first, or its pixels would stay wherever the new cell does not cover
    // them.
    RestoreUnderCursor();
    DrawCursorOnScreen(*cursor);
}

void RemoveClickCursor() {
    ClickWaitState& wait = ClickWait();
    // A right click in subroutine mode removes the cursor during the wait; the removal at the end
    // of WaitClick then does nothing.
    if (!wait.shownCursor) return;
    RestoreUnderCursor();
    ShowScreenSurface();
    wait.shownCursor = nullptr;
}

void PlayClickSound(int32_t kind) {
    const ClickWaitState& wait = ClickWait();
    const std::string& sound = kind == kLineEndCursor ? wait.lineClickSound : wait.pageClickSound;
    if (kind == kLineEndCursor || kind == kPageEndCursor) PlayMenuSound(sound);
}

enum class ClickWaitEnd { Click, Other };

// A right click or ESC opens the system menu; a wheel turned up opens the lookback view.
std::optional<ClickWaitEnd> OpenMenusOnRequest(bool dispatched) {
    if (Clicks().rightClick || IsKeyDown(platform::vk::Escape)) {
        // Waits until ESC is up, or the next pass could take the same press as a new request.
        WaitForKeyRelease(platform::vk::Escape);
        Clicks().rightClick = 0;
        const bool subroutine = SystemMenu().rightClickMode == kRightClickSubroutine;
        if (subroutine) {
            RemoveClickCursor();
            ClickWait().cursorKind = kNoClickCursor;
        }
        Hooks().systemMenu(kSystemMenuFromRightClick);
        // A subroutine, a chosen reset or a loaded game ends the wait; after anything else the
        // wait goes on with the same cursor.
        if (subroutine || SystemMenu().resetFromMenu || SystemMenu().saveLoaded) return ClickWaitEnd::Other;
        return std::nullopt;
    }
    // Only a new wheel message: the last message stays a wheel turn until another one comes.
    if (dispatched && platform::LastMessage().id == platform::msg::MouseWheel && Input().lastDetailX > 0)
        LookbackView();
    return std::nullopt;
}

// Automatic and timed ends are both measured from `start`. A timed click wait ignores clicks, the
// skip key, skip mode and the menus. Only a left click or the skip key counts as Click, which is
// what lets the caller play the sound.
ClickWaitEnd RunClickWaitPasses(uint32_t start) {
    ClickWaitState& wait = ClickWait();
    while (!WaitInterrupted()) {
        const uint32_t now = platform::TickCount();
        if (Input().autoMode && AutoModeMayEnd(start, now)) return ClickWaitEnd::Other;
        if (wait.timedClick && TimeHasPassed(start, now, wait.timedClickMs)) return ClickWaitEnd::Other;
        const bool dispatched = platform::ProcessOneMessage() != 0;
        if (!wait.timedClick) {
            if (Clicks().leftClick || IsSkipKeyDown()) {
                // The click is used up here; left set, it would also fire an armed click trap at a
                // later statement.
                Clicks().leftClick = 0;
                return ClickWaitEnd::Click;
            }
            if (Interpreter().skipMode) return ClickWaitEnd::Other;
            if (wait.cursorKind != kNoClickCursor)
                if (std::optional<ClickWaitEnd> end = OpenMenusOnRequest(dispatched)) return *end;
        }
        UpdateAnimation();
        platform::SleepMs(1);
        AnimateClickCursor();
    }
    return ClickWaitEnd::Other;
}

}  // namespace

// The filter covers one message id at a time, so other messages stay queued. Clicks already
// recorded in Clicks() are not touched; WaitClick clears those itself.
void DropQueuedClicksAndCharacters() {
    while (platform::RemoveMessage(platform::msg::LButtonUp, platform::msg::LButtonUp)) {
    }
    while (platform::RemoveMessage(platform::msg::Char, platform::msg::Char)) {
    }
}

void FinishMenuWait() {
    RunResetChosenFromMenu();
    // Left set, this flag would end a later click wait as soon as a right click had opened the
    // menu.
    SystemMenu().saveLoaded = false;
}

void RunMenuReset() {
    // Cleared before the hook runs, so a check made during the reset does not start another one.
    SystemMenu().resetFromMenu = false;
    Hooks().resetGame();
}

// Both times run side by side: a 3000 ms voice with an automatic time of 1000 ms ends the wait at
// about 3000 ms, not 4000.
bool AutoModeMayEnd(uint32_t start, uint32_t now) {
    return VoiceHasEnded() && TimeHasPassed(start, now, AutoModeWaitMs());
}

void WaitMilliseconds(uint32_t ms, bool clickable) {
    DropQueuedClicksAndCharacters();
    const uint32_t start = platform::TickCount();
    int returnKeyState = 0;
    if (WaitInterrupted()) return;
    for (;;) {
        const bool dispatched = platform::ProcessOneMessage() != 0;
        if (dispatched && clickable) {
            if (platform::LastMessage().id == platform::msg::LButtonUp || IsSkipKeyDown()) return;
            const ReturnKeyStep step = WatchReturnKey(returnKeyState);
            if (step == ReturnKeyStep::Released) return;
            // This skips the time check, but at most twice per wait, since the key's state only
            // moves from 0 to 1 to 2.
            if (step == ReturnKeyStep::Advanced) continue;
        }
        if (clickable && Interpreter().skipMode) return;
        UpdateAnimation();
        const uint32_t now = platform::TickCount();
        if (TimeHasPassed(start, now, ms) || WaitInterrupted()) return;
        if (!dispatched) platform::SleepMs(1);  // nothing to do until the next message or tick
    }
}

void WaitClick() {
    ClickWaitState& wait = ClickWait();
    // Handled before the clearing below, so a click that this message records is dropped too.
    platform::ProcessOneMessage();
    DropQueuedClicksAndCharacters();
    Clicks().leftClick = 0;
    Clicks().rightClick = 0;
    if (!wait.timedClick && (IsSkipKeyDown() || Interpreter().skipMode)) {
        wait.cursorKind = kNoClickCursor;
        return;
    }
    ShowClickCursor();
    const int32_t kind = wait.cursorKind;
    if (RunClickWaitPasses(platform::TickCount()) == ClickWaitEnd::Click && !Interpreter().skipMode)
        PlayClickSound(kind);
    RemoveClickCursor();
    // The kind lasts for one wait: it has to be set again before the next, which otherwise shows
    // no cursor, plays no sound and opens no menu.
    wait.cursorKind = kNoClickCursor;
}

}  // namespace zent
