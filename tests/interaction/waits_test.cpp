/*
 * Checks what goes on while a script waits: picture cells step, layer timers fire, and clicks,
 * keys, elapsed time or a finished voice end the wait. Time comes from a virtual clock, so the
 * tests either advance it directly or let a wait run it forward. After() schedules input for a
 * given moment, TestWindowProcedure runs it when its timer message arrives, and Timed() measures
 * how long the wait took. Table tests call SetUp() for each row, since input, voice and wait state
 * are shared by the whole program.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "host/app/interpreter.h"
#include "host/app/startup.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/app_context.h"
#include "host/core/state/input_state.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/layer_plugins.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "host/graphics/transitions/transitions.h"
#include "host/interaction/waits.h"
#include "host/sound/sound_services.h"
#include "platform/system/clock.h"
#include "platform/window/window.h"
#include "tests/sound/wave_fixtures.h"
#include "tests/support/timed_actions.h"
#include "tests/support/virtual_clock.h"

namespace zent {
namespace {

using zent_test::After;

// The engine's own timers stay out of the waits under test.
intptr_t TestWindowProcedure(const platform::Message& message) {
    // Destroy is answered here and does not reach MainWndProc, so closing the test window does not
    // start the engine's own handling of it.
    if (message.id == platform::msg::Destroy) return 0;
    if (message.id == platform::msg::Timer) {
        zent_test::RunTimedAction(message);
        return 0;
    }
    return MainWndProc(message);
}

void ReleaseLeftButton() { platform::InjectInput({platform::msg::LButtonUp, 0, platform::MakePointParam(5, 5)}); }

class WaitsTest : public ::testing::Test {
protected:
    // The surfaces are made last because they belong to the screen the tests compose on and read
    // pixels from.
    static void SetUpTestSuite() {
        ASSERT_TRUE(platform::InitDisplay(true));
        zent_test::UseVirtualClock();
        platform::CreateMainWindow(Screen().width, Screen().height, TestWindowProcedure);
        RecreateScreenSurfaces();
    }

    void SetUp() override {
        zent_test::ForgetTimedActions();
        // Leftover messages are processed before the state below is reset, so that a click or key
        // they still report is wiped with the rest.
        while (platform::ProcessOneMessage()) {
        }
        Input() = PlayerInput{};
        Interpreter().skipMode = false;
        Dispatcher().resetRequested = false;
        Voices() = VoiceState{};
        ClickWaitState& wait = ClickWait();
        wait.cursorKind = kNoClickCursor;
        wait.autoTimeMs = 0;
        wait.messageCharacters = 0;
        wait.timedClick = false;
    }

    // Sprites left visible would be stepped and drawn by the next test's UpdateAnimation, so both
    // the tags and the visible flags are cleared.
    void TearDown() override {
        for (size_t n = 0; n < kSpriteCount; ++n) Scene().spriteTags.Set(n, "");
        for (int32_t& visible : Sprites().visible) visible = 0;
    }

    template <typename Wait>
    static uint32_t Timed(Wait wait) {
        // The difference is taken in unsigned 32-bit arithmetic, so it stays right even if the
        // tick count wraps between the two readings.
        const uint32_t start = platform::TickCount();
        wait();
        return platform::TickCount() - start;
    }
};

// Three 10-pixel cells, red, green and blue, on sprite 7 at (20, 30).
constexpr uint32_t kCellColours[] = {0x0000FF, 0x00FF00, 0xFF0000};  // 0x00BBGGRR
constexpr int kAnimatedSprite = 7;
// Milliseconds per cell; the tests advance the clock by 101 so that a delay has clearly passed.
constexpr int32_t kCellDelay = 100;

// Returns the surface inside the sprite table itself, so a test can change its cell or start time
// and see what UpdateAnimation makes of it.
DIBSurface& ShowAnimatedSprite(int32_t mode) {
    DIBSurface& surface = Sprites().surfaces[kAnimatedSprite];
    EXPECT_TRUE(SurfaceCreateBlank(surface, 30, 10));
    // Cell n covers x from 10n up to 10n + 10, so the blue cell 2 fills 20 to 30.
    for (int cell = 0; cell < 3; ++cell) SurfaceFillRect(surface, kCellColours[cell], 10 * cell, 0, 10 * cell + 10, 10);
    surface.transMode = kTransOpaque;
    surface.cellCount = 3;
    surface.cell = 0;
    surface.cellDelay = kCellDelay;
    surface.animMode = mode;
    surface.animStep = 1;
    // The first delay counts from now, whatever the clock showed when an earlier case ran.
    surface.animStart = platform::TickCount();
    Scene().spriteTags.Set(kAnimatedSprite, "anim.bmp");
    Sprites().x[kAnimatedSprite] = 20;
    Sprites().y[kAnimatedSprite] = 30;
    Sprites().visible[kAnimatedSprite] = 1;
    // The composed picture only reaches the screen surface through the instant transition, and the
    // screen surface is what ScreenColourAt reads.
    ComposeScreen(nullptr);
    RunTransition("", kEffectInstant, 0, nullptr);
    return surface;
}

uint32_t ScreenColourAt(int x, int y) {
    const DIBDescriptor& d = Screens().screen.desc;
    const uint8_t* p = d.bits + SurfaceRowAddress(d, y) + 3 * x;
    // Pixels are stored as blue, green, red. Putting the first byte on top gives the 0x00BBGGRR
    // form of kCellColours: the bytes 00 00 FF become 0x0000FF, red.
    return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

struct CellCase {
    const char* name;
    int32_t mode;
    std::vector<int32_t> cells;  // after each delay
};

TEST_F(WaitsTest, CellsStepByModeAndTheScreenFollows) {
    const CellCase cases[] = {
        {"loop", 0, {1, 2, 0, 1, 2, 0}},
        {"stop at the last cell", 1, {1, 2, 2, 2, 2, 2}},
        {"back and forth", 2, {1, 2, 1, 0, 1, 2}},
        {"still picture", kAnimStill, {0, 0, 0, 0, 0, 0}},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        DIBSurface& surface = ShowAnimatedSprite(c.mode);
        std::vector<int32_t> seen;
        for (size_t step = 0; step < c.cells.size(); ++step) {
            platform::AdvanceVirtualClock(kCellDelay + 1);
            UpdateAnimation();
            seen.push_back(surface.cell);
            // The point (25, 35) lies inside the 10-pixel cell shown at (20, 30), so its colour
            // tells which cell was really drawn and not just counted.
            EXPECT_EQ(ScreenColourAt(25, 35), kCellColours[surface.cell]) << "after step " << step;
        }
        EXPECT_EQ(seen, c.cells);
    }
}

// A still picture or string sprite never steps, not even when the clock runs below its start,
// which counts as a long time for every animated picture; and no step leaves the cells there are.
TEST_F(WaitsTest, AnimationNeverReachesACellThatDoesNotExist) {
    DIBSurface& still = ShowAnimatedSprite(kAnimStill);
    still.cellDelay = kStringSpriteCellDelay;
    still.animStart = platform::TickCount() + 1000;
    UpdateAnimation();
    EXPECT_EQ(still.cell, 0);
    DIBSurface& restored = ShowAnimatedSprite(2);
    // With three cells, a step from 5 has to end at 2, the last one that exists.
    restored.cell = 5;  // as an old save may hold it
    platform::AdvanceVirtualClock(kCellDelay + 1);
    UpdateAnimation();
    EXPECT_EQ(restored.cell, 2);
}

int gTimerCalls = 0;
// The slot takes a plain function, so the count has to live in a global that the test resets
// itself.
int CountTimerCall() {
    ++gTimerCalls;
    return 0;
}

// Two sprites on one layer share its timer; a layer number without a slot is passed over.
TEST_F(WaitsTest, LayerTimerRunsOncePerInterval) {
    LayerPluginRecord& slot = LayerPlugins()[3];
    slot.interval = 50;
    slot.timer = CountTimerCall;
    slot.lastTick = platform::TickCount();
    gTimerCalls = 0;
    for (int n : {1, 2, 4}) Sprites().visible[n] = 1;
    Scene().spriteTags.Set(1, "*3");
    Scene().spriteTags.Set(2, "*3");
    Scene().spriteTags.Set(4, "*32");
    // The clock stands at 30, 51, 61 and 102 ms after the start. The timer is due at 51 and,
    // counted from there, again at 102; a call per sprite would give 4 instead of 2.
    for (uint32_t ms : {30u, 21u, 10u, 41u}) {
        platform::AdvanceVirtualClock(ms);
        UpdateAnimation();
    }
    EXPECT_EQ(gTimerCalls, 2);
    // Emptying the slot removes the callback, which later UpdateAnimation calls would otherwise
    // still run.
    slot = LayerPluginRecord{};
}

enum class Interruption { Click, SkipCharacter, SkipKey };

struct TimedWaitCase {
    const char* name;
    Interruption input;
    bool clickable;
    // Earliest end in milliseconds; the test allows 3 ms more for the steps of the wait loop.
    uint32_t endsAt;
};

TEST_F(WaitsTest, TimedWaitEndsEarlyOnlyWhenClickable) {
    const TimedWaitCase cases[] = {
        {"click", Interruption::Click, true, 300},
        {"click ignored", Interruption::Click, false, 1000},
        {"skip mode", Interruption::SkipCharacter, true, 300},
        {"skip mode ignored", Interruption::SkipCharacter, false, 1000},
        {"skip key", Interruption::SkipKey, true, 300},
    };
    for (const TimedWaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ReleaseLeftButton();  // a release from before the wait is dropped
        // The input arrives in the middle of the 1000 ms wait. A clickable wait must end at 300,
        // any other runs its full time.
        After(300, [&c] {
            if (c.input == Interruption::Click) ReleaseLeftButton();
            else if (c.input == Interruption::SkipCharacter) platform::InjectInput({platform::msg::Char, 'n', 0});
            else platform::InjectKey(platform::vk::Control, true);
        });
        const uint32_t elapsed = Timed([&] { WaitMilliseconds(1000, c.clickable); });
        EXPECT_GE(elapsed, c.endsAt);
        EXPECT_LE(elapsed, c.endsAt + 3);
        // The key state outlasts the case, so Control is let go before the next wait could see it
        // held.
        platform::InjectKey(platform::vk::Control, false);
    }
}

struct ReturnCase {
    const char* name;
    bool heldAtStart;
    std::vector<std::pair<uint32_t, bool>> presses;  // time, down
    uint32_t endsAt;
};

TEST_F(WaitsTest, ReturnMustBePressedAndReleasedDuringTheWait) {
    const ReturnCase cases[] = {
        {"held from before", true, {{200, false}, {400, true}, {600, false}}, 600},
        {"pressed during the wait", false, {{200, true}, {300, false}}, 300},
    };
    for (const ReturnCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.heldAtStart) {
            // The press is processed before the wait begins, so the wait starts with Return
            // already down. Its release at 200 must not count; the press at 400 and the release at
            // 600 do.
            platform::InjectKey(platform::vk::Return, true);
            while (platform::ProcessOneMessage()) {
            }
        }
        // `down` is captured by value because the action runs during the wait, after this loop has
        // ended.
        for (auto [at, down] : c.presses) After(at, [down] { platform::InjectKey(platform::vk::Return, down); });
        const uint32_t elapsed = Timed([] { WaitMilliseconds(2000, true); });
        EXPECT_GE(elapsed, c.endsAt);
        EXPECT_LE(elapsed, c.endsAt + 3);
    }
}

struct AutoCase {
    const char* name;
    uint32_t voiceEndsAt;
    uint32_t endsAt;
};

// Auto mode with 50 ms per character over a 20-character message.
TEST_F(WaitsTest, AutoModeWaitsForTheTimeAndTheVoice) {
    const AutoCase cases[] = {
        {"voice shorter than the time", 300, 1000},
        {"voice longer than the time", 1500, 1500},
    };
    for (const AutoCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Input().autoMode = true;
        // A negative time counts per character: 50 ms times 20 characters gives 1000 ms. The wait
        // lasts for the longer of this and the voice, so the 1500 ms voice holds it until 1500.
        ClickWait().autoTimeMs = -50;
        ClickWait().messageCharacters = 20;
        const std::string voice = "voice" + std::to_string(c.voiceEndsAt) + ".wav";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // WavePlay opens it.
        std::ofstream(voice, std::ios::binary) << test::ToneWave(c.voiceEndsAt);
        WavePlay(voice, false);
        Voices().waveVoicePlaying = true;
        const uint32_t elapsed = Timed([] { WaitClick(); });
        WaveStopAndClean();
        EXPECT_GE(elapsed, c.endsAt);
        EXPECT_LE(elapsed, c.endsAt + 4);
        // Running out of time ends this one wait but leaves auto mode on.
        EXPECT_TRUE(Input().autoMode);
    }
}

TEST_F(WaitsTest, ClickWaitEndsOnAClickButNotOnAReleaseThatLeavesAutoMode) {
    Input().autoMode = true;
    ClickWait().autoTimeMs = 5000;
    // The release at 100 ms is spent on leaving auto mode, and the one at 200 ms ends the wait.
    // Both are used up, so no left click is counted afterwards.
    After(100, ReleaseLeftButton);
    After(200, ReleaseLeftButton);
    const uint32_t elapsed = Timed([] { WaitClick(); });
    EXPECT_GE(elapsed, 200u);
    EXPECT_LE(elapsed, 204u);
    EXPECT_FALSE(Input().autoMode);
    EXPECT_EQ(Clicks().leftClick, 0);
}

struct MessageCase {
    const char* name;
    platform::Message message;
    bool spaceAndEscapeReported;
    int32_t leftClick;
    int32_t wheel;
};

TEST_F(WaitsTest, WindowProcedureTurnsInputIntoClicks) {
    // The wheel distance travels in the high word of the first parameter, hence the shift by 16
    // below.
    const uint16_t up = 120;
    const MessageCase cases[] = {
        {"left release", {platform::msg::LButtonUp, 0, 0}, false, 1, 0},
        {"space", {platform::msg::Char, ' ', 0}, false, 1, 0},
        {"space reported by useescspc", {platform::msg::Char, ' ', 0}, true, 0, 0},
        {"carriage return", {platform::msg::Char, '\r', 0}, false, 1, 0},
        {"wheel up", {platform::msg::MouseWheel, uintptr_t{up} << 16, 0}, false, 0, 120},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Input().spaceAndEscapeReported = c.spaceAndEscapeReported;
        // Calling the procedure directly leaves the queue out, so the counters show what this one
        // message did.
        MainWndProc(c.message);
        EXPECT_EQ(Clicks().leftClick, c.leftClick);
        EXPECT_EQ(Clicks().wheel, c.wheel);
    }
}

TEST_F(WaitsTest, CharacterNStartsSkipModeThroughTheMenuCommand) {
    platform::InjectInput({platform::msg::Char, 'n', 0});
    // Handling 'n' may post a further message, so the queue is run until it is empty. The 'x'
    // below ends skip mode within a single message.
    while (platform::ProcessOneMessage()) {
    }
    EXPECT_TRUE(Interpreter().skipMode);
    platform::InjectInput({platform::msg::Char, 'x', 0});
    platform::ProcessOneMessage();
    EXPECT_FALSE(Interpreter().skipMode);
}

}  // namespace
}  // namespace zent
