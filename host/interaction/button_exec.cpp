// `bexec`: the wait over the button table.
#include <optional>
#include <string>
#include <string_view>

#include "host/core/dispatch/interpreter_state.h"
#include "host/core/state/input_state.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "host/interaction/button_input.h"
#include "host/interaction/button_table.h"
#include "host/interaction/button_waits.h"
#include "host/interaction/key_names.h"
#include "host/interaction/waits.h"
#include "host/sound/sound_services.h"
#include "platform/system/clock.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"

namespace zent {
namespace {

constexpr int kNotYetHitTested = -2;  // the first pass runs the specs whatever it finds

// State of one wait, made anew by each ButtonExec. `hovered` is an index into the button table,
// not a button id; -1 means that no button is hit.
struct ExecRun {
    int hovered = kNotYetHitTested;
    KeyRepeatGuard keys;
};

// A release still queued from before the wait only brings the player out of skip or auto mode.
void DropQueuedReleases() {
    for (uint32_t id : {platform::msg::LButtonUp, platform::msg::RButtonUp, platform::msg::MButtonUp}) {
        while (platform::RemoveMessage(id, id)) {
            Input().autoMode = false;
            Interpreter().skipMode = false;
        }
    }
}

// Runs specs only when the hit has changed since the last pass. With three buttons and a hit on
// index 1, it runs normal 0, hover 1, normal 2, in table order.
void FollowPointer(ExecRun& run) {
    int x, y;
    ClientPointer(x, y);
    const int hit = SpriteButtonHitTest(x, y);
    if (hit == run.hovered) return;
    const ButtonTable& table = Buttons();
    for (int32_t i = 0; i < table.count; ++i) {
        const ButtonRecord& button = table.buttons[static_cast<size_t>(i)];
        ExecButtonSpec(i == hit ? button.hoverSpec : button.normalSpec);
    }
    // The default spec runs after all the normal specs, so where both touch the same sprite the
    // default has the last word.
    if (hit == -1) ExecButtonSpec(table.defaultSpec);
    run.hovered = hit;
    // Shown once after all the specs, so the change of hover appears as one picture.
    ShowDirtyArea();
}

// Turns a choice into the result word: a button with id 12 runs its click spec, shows the outcome
// and gives "S12". It trusts `hovered`, so FollowPointer has to run earlier in the same pass.
std::string Choose(const ExecRun& run) {
    if (run.hovered < 0) return "LCLICK";
    const ButtonRecord& button = Buttons().buttons[static_cast<size_t>(run.hovered)];
    ExecButtonSpec(button.clickSpec);
    ShowDirtyArea();
    return "S" + std::to_string(button.id);
}

// Reports one input per call, in the order left, right, middle, wheel, and clears just that one.
// Others pending at the same time stay set until the next ButtonExec zeroes them.
std::optional<std::string> PendingClick(const ExecRun& run) {
    ClickState& clicks = Clicks();
    // A held left button is turned into a click here, so it takes the same path as a real one,
    // even if it was pressed before the wait began.
    if (Buttons().leftHeldClicks && IsKeyDown(platform::vk::LButton)) clicks.leftClick = 1;
    if (clicks.leftClick) {
        clicks.leftClick = 0;
        return Choose(run);
    }
    if (clicks.rightClick) {
        clicks.rightClick = 0;
        return "RCLICK";
    }
    if (clicks.middleClick) {
        clicks.middleClick = 0;
        return "MCLICK";
    }
    if (clicks.wheel == 0) return std::nullopt;
    const bool up = clicks.wheel > 0;
    clicks.wheel = 0;
    return up ? "WHEELUP" : "WHEELDOWN";
}

// A clock below the start has wrapped and counts as past.
bool TimedOut(uint32_t now) {
    const ButtonTable& table = Buttons();
    if (table.timeoutMs == kNoButtonTimeout) return false;
    // With start 1000 and timeout 500, tick 1500 is still in time and 1501 is past. The sum is
    // made in 64 bits: a start of 4294967000 plus 500 does not wrap to a small number, which would
    // end the wait at once.
    const bool passed = int64_t{now} > int64_t{table.startTime} + table.timeoutMs || now < table.startTime;
    // Playing music only holds the timeout back. Once it stops, the next pass finds the time still
    // passed and ends the wait.
    const bool musicPlays = table.timeoutWaitsForMusic && OggPlayerBound() && OggIsPlaying(0) != 0;
    return passed && !musicPlays;
}

// The mode that is reported is also switched off. If both are on, SKIP is reported first and auto
// mode stays on.
std::optional<std::string> ModeWord() {
    if (Interpreter().skipMode) {
        Interpreter().skipMode = false;
        return "SKIP";
    }
    if (Input().autoMode) {
        Input().autoMode = false;
        return "AUTO";
    }
    return std::nullopt;
}

constexpr std::string_view kNamedKeyWords[] = {"CTRL", "F1",  "F2",  "F3",  "F4",     "F5",       "F6",    "F7", "F8",
                                               "F9",   "F10", "F11", "F12", "PAGEUP", "PAGEDOWN", "SHIFT", "ESC"};

// Letters, digits and the named keys end the wait while held, without a repeat guard.
std::optional<std::string> HeldKeyWord() {
    // Virtual key codes of letters and digits equal their ASCII characters, so one variable serves
    // as both key and word. With several keys held, the first in loop order wins: letters, then
    // digits, then the named keys.
    for (char key = 'A'; key <= 'Z'; ++key)
        if (IsKeyDown(key)) return std::string(1, key);
    for (char key = '0'; key <= '9'; ++key)
        if (IsKeyDown(key)) return std::string(1, key);
    for (std::string_view word : kNamedKeyWords)
        if (IsKeyDown(VirtualKeyOfScriptName(word))) return std::string(word);
    return std::nullopt;
}

// Warps the pointer to the middle of the sprite's cell: x 100 with a cell width of 60 gives 130.
// The hover specs are not run here; the next pass does that when FollowPointer sees the new
// position. A button whose id is not a sprite number leaves the pointer where it is.
void PutPointerOnButton(int32_t index) {
    const int id = Buttons().buttons[static_cast<size_t>(index)].id;
    if (!IsSpriteNumber(id)) return;
    const SpriteTable& sprites = Sprites();
    const DIBSurface& surface = sprites.surfaces[static_cast<size_t>(id)];
    platform::WarpPointer(sprites.x[static_cast<size_t>(id)] + SurfaceCellWidth(surface) / 2,
                          sprites.y[static_cast<size_t>(id)] + surface.desc.height / 2);
}

// Steps through the table with wrap-around. Among four buttons, back from index 0 or from no
// button goes to 3, and forward from 3 or from no button goes to 0.
void MovePointer(const ExecRun& run, bool back) {
    const int32_t count = Buttons().count;
    if (count == 0) return;
    if (back)
        PutPointerOnButton(run.hovered <= 0 ? count - 1 : run.hovered - 1);
    else
        PutPointerOnButton(run.hovered < 0 || run.hovered >= count - 1 ? 0 : run.hovered + 1);
}

struct GuardedKey {
    std::string_view word;
    int virtualKey;
};

constexpr GuardedKey kGuardedKeys[] = {{"SPACE", platform::vk::Space}, {"RETURN", platform::vk::Return},
                                       {"UP", platform::vk::Up},       {"DOWN", platform::vk::Down},
                                       {"LEFT", platform::vk::Left},   {"RIGHT", platform::vk::Right}};

// SPACE and RETURN choose, the arrows move the pointer between the buttons; with `bcursor`
// each ends the wait with its name instead.
std::optional<std::string> GuardedKeyAction(ExecRun& run, uint32_t now) {
    for (const GuardedKey& key : kGuardedKeys) {
        // All six keys share one guard, so acting on one blocks the others for 125 ms too. After
        // an arrow the loop goes on, but Ready(now) is then false, so at most one key acts in a
        // pass.
        if (!IsKeyDown(key.virtualKey) || !run.keys.Ready(now)) continue;
        run.keys.Acted(now);
        if (Buttons().cursorKeysAsWords) return std::string(key.word);
        switch (key.virtualKey) {
        case platform::vk::Space:
        case platform::vk::Return: return Choose(run);
        case platform::vk::Up:
        case platform::vk::Left: MovePointer(run, true); break;
        default: MovePointer(run, false); break;
        }
    }
    return std::nullopt;
}

// One pass of the wait; a value ends it, nullopt keeps it going. The order sets the priority: a
// click beats a timeout, which beats the modes and then the keys.
std::optional<std::string> RunPass(ExecRun& run) {
    platform::ProcessOneMessage();
    // An empty string is still a value, so an interrupted wait ends with an empty result instead
    // of looping on.
    if (WaitInterrupted()) return std::string();
    const uint32_t now = platform::TickCount();
    // Must come before PendingClick and GuardedKeyAction, which choose whatever `run.hovered`
    // names.
    FollowPointer(run);
    if (std::optional<std::string> word = PendingClick(run)) return word;
    if (TimedOut(now)) return "TIMEOUT";
    if (std::optional<std::string> word = ModeWord()) return word;
    if (std::optional<std::string> word = HeldKeyWord()) return word;
    return GuardedKeyAction(run, now);
}

}  // namespace

std::string ButtonExec() {
    DropQueuedReleases();
    ButtonTable& table = Buttons();
    // Stamped only when unset, so a second wait on the same table goes on counting from the first
    // one's start. ClearButtons and SetButtonTimeout unset it.
    if (table.startTime == kButtonStartUnset) table.startTime = platform::TickCount();
    ExecRun run;
    platform::ProcessOneMessage();
    ShowWholeScreen();
    ClickState& clicks = Clicks();
    // Zeroed last, after the message step and the first picture, so that input gathered before the
    // loop cannot choose a button.
    clicks.leftClick = clicks.rightClick = clicks.middleClick = clicks.wheel = 0;
    for (;;) {
        if (std::optional<std::string> result = RunPass(run)) return *result;
        UpdateAnimation();
        platform::SleepMs(1);
    }
}

}  // namespace zent
