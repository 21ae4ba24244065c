/*
 * Checks the window's message queue, key and pointer state, timers, hooks and held painting, then
 * the frames of further windows. Tests inject input, drain the queue through ProcessOneMessage,
 * and compare what the recording procedures and hooks noted. The clock is virtual, so timers and
 * the scripted shot fall at exact times. The main window serves the whole suite and the lists live
 * as long as the process, so tests take out their hooks and timers, and the lists of the hooks and
 * of the further window are emptied by the tests that use them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <stb_image.h>

#include "platform/automation/scripted_input.h"
#include "platform/system/clock.h"
#include "platform/window/top_windows.h"
#include "platform/window/window.h"
#include "tests/support/scripted_lines.h"

namespace {

// Emptied by SetUp, after the queue has been drained into it.
std::vector<platform::Message>& Received() {
    static std::vector<platform::Message> messages;
    return messages;
}

// Keeps timer ticks as well, which the timer test counts.
intptr_t Record(const platform::Message& m) {
    Received().push_back(m);
    return 0;
}

class WindowTest : public ::testing::Test {
protected:
    // The client area of 64 x 48 is also the size of the frames that the paint test presents.
    static void SetUpTestSuite() {
        ASSERT_TRUE(platform::InitDisplay(true));
        platform::UseVirtualClock(true);
        platform::CreateMainWindow(64, 48, Record);
    }
    // Input left from earlier is forgotten and the queue drained before the list is cleared, so
    // the positions and counts checked in a test begin with its own messages.
    void SetUp() override {
        zent_test::ForgetEarlierInput();
        while (platform::ProcessOneMessage()) {
        }
        Received().clear();
    }
    void Pump() {
        while (platform::ProcessOneMessage()) {
        }
    }
};

TEST_F(WindowTest, AltEnterBecomesTheAcceleratorCommand) {
    // The flag asks for Alt. The accelerator stays registered for the tests after this one, where
    // Return without Alt must still type.
    platform::AddAccelerator(platform::vk::Return, true, 40029);
    // Alt goes down before Return and comes up after it, so it is held at the moment the
    // accelerator is matched.
    platform::InjectKey(platform::vk::Menu, true);
    platform::InjectKey(platform::vk::Return, true);
    platform::InjectKey(platform::vk::Return, false);
    platform::InjectKey(platform::vk::Menu, false);
    Pump();
    // Searches for the command instead of comparing the whole list, since the Alt key may bring
    // messages of its own.
    bool sawCommand = false;
    for (const platform::Message& m : Received())
        if (m.id == platform::msg::Command && m.wParam == 40029) sawCommand = true;
    EXPECT_TRUE(sawCommand);
}

TEST_F(WindowTest, ReturnWithoutAltTypesACarriageReturn) {
    platform::InjectKey(platform::vk::Return, true);
    EXPECT_EQ(platform::AsyncKeyState(platform::vk::Return), 0);  // not until the message is taken
    Pump();
    // 0x8000 is the bit for a key held down; it goes once the release has been taken from the
    // queue as well.
    EXPECT_EQ(platform::AsyncKeyState(platform::vk::Return), 0x8000);
    platform::InjectKey(platform::vk::Return, false);
    Pump();
    // An ASSERT, since the lines below index into the list.
    ASSERT_GE(Received().size(), 3u);
    EXPECT_EQ(Received()[0].id, platform::msg::KeyDown);
    EXPECT_EQ(Received()[1].id, platform::msg::Char);
    EXPECT_EQ(Received()[1].wParam, 13u);
    EXPECT_EQ(platform::AsyncKeyState(platform::vk::Return), 0);
}

TEST_F(WindowTest, RemovingOneKindLeavesTheOthersInOrder) {
    platform::PostMessage(platform::msg::User + 10, 1);
    platform::InjectInput({platform::msg::LButtonUp, 0, platform::MakePointParam(5, 6)});
    platform::PostMessage(platform::msg::User + 11, 2);
    // The two ids are the ends of a range, so naming one twice takes that kind alone. The message
    // is handed back here and does not reach the procedure, which gets only the two posted around
    // it.
    std::optional<platform::Message> up = platform::RemoveMessage(platform::msg::LButtonUp, platform::msg::LButtonUp);
    ASSERT_TRUE(up);
    EXPECT_EQ(platform::PointParamX(up->lParam), 5);
    Pump();
    ASSERT_EQ(Received().size(), 2u);
    EXPECT_EQ(Received()[0].wParam, 1u);
    EXPECT_EQ(Received()[1].wParam, 2u);
    // The last message the pump processed, which is the second posted one.
    EXPECT_EQ(platform::LastMessage().wParam, 2u);
}

TEST_F(WindowTest, TimersTickWhileTheQueueIsIdle) {
    platform::SetTimer(1, 30);
    int ticks = 0;
    uint32_t start = platform::TickCount();
    // An unsigned difference, which stays right when the tick count wraps. The loop can end only
    // because waiting with an empty queue moves the virtual clock on.
    while (platform::TickCount() - start < 100) {
        platform::ProcessOneMessageOrSleep();
    }
    // Ticks are due at 30, 60 and 90; the next, at 120, lies past the 100 the loop runs for, so
    // three are expected.
    for (const platform::Message& m : Received())
        if (m.id == platform::msg::Timer && m.wParam == 1) ++ticks;
    // Stopped before the check, so that no tick of it reaches a later test.
    platform::KillTimer(1);
    EXPECT_EQ(ticks, 3);
}

TEST_F(WindowTest, MouseMessagesCarryPositionAndButtons) {
    platform::InjectInput({platform::msg::LButtonDown, 0, platform::MakePointParam(12, 34)});
    // Injected with no button flags: the flag checked below comes from the press before it, which
    // the window remembers.
    platform::InjectInput({platform::msg::MouseMove, 0, platform::MakePointParam(13, 35)});
    platform::InjectInput({platform::msg::LButtonUp, 0, platform::MakePointParam(13, 35)});
    Pump();
    ASSERT_EQ(Received().size(), 3u);
    EXPECT_EQ(Received()[1].wParam & platform::mk::LButton, platform::mk::LButton);
    int x = 0, y = 0;
    platform::PointerPosition(x, y);
    EXPECT_EQ(x, 13);
    EXPECT_EQ(y, 35);
}

}  // namespace

namespace {

// Shared by both logging hooks, so the order of its entries is the order in which they were
// called.
std::vector<std::string>& HookLog() {
    static std::vector<std::string> log;
    return log;
}

// The older hook passes everything on; the newer takes key-downs of A.
std::optional<intptr_t> OlderHook(const platform::Message& m) {
    if (m.id == platform::msg::KeyDown) HookLog().push_back("older");
    return std::nullopt;
}

// Logs before it decides, so a key it takes shows too. A value takes the message and becomes its
// result; nullopt passes it on to the next hook.
std::optional<intptr_t> NewerHook(const platform::Message& m) {
    if (m.id != platform::msg::KeyDown) return std::nullopt;
    HookLog().push_back("newer");
    if (m.wParam == 'A') return 7;
    return std::nullopt;
}

// A hook that holds back the painting of the picture's top-left corner.
std::optional<intptr_t> HoldCorner(const platform::Message& m) {
    // The parameter is a pointer only when it is not zero; a Paint without one has nothing to
    // hold. The rectangle covers columns and rows 0 and 1.
    if (m.id == platform::msg::Paint && m.lParam != 0)
        reinterpret_cast<platform::PaintUpdate*>(m.lParam)->held.push_back({0, 0, 2, 2});
    return std::nullopt;
}

TEST_F(WindowTest, HooksSeeMessagesNewestFirstAndMayTakeThem) {
    platform::AddWindowHook(OlderHook);
    platform::AddWindowHook(NewerHook);
    // If adding it again made it the newest, "older" would come before "newer" in the log.
    platform::AddWindowHook(OlderHook);  // already in the chain: stays where it is
    platform::InjectKey('A', true);
    platform::InjectKey('B', true);
    Pump();
    // A is logged once, as the newer hook takes it; B passes both hooks and goes on to the
    // procedure.
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"newer", "newer", "older"}));
    std::vector<uintptr_t> keysDown;  // the characters the keys type come beside them
    for (const platform::Message& m : Received())
        if (m.id == platform::msg::KeyDown) keysDown.push_back(m.wParam);
    EXPECT_EQ(keysDown, std::vector<uintptr_t>{'B'}) << "the taken key never reaches the procedure";
    platform::RemoveWindowHook(NewerHook);
    platform::RemoveWindowHook(OlderHook);
    HookLog().clear();
    // A is still down from before, so it is released first and the next press is a fresh one.
    platform::InjectKey('A', false);
    platform::InjectKey('A', true);
    Pump();
    EXPECT_TRUE(HookLog().empty());
    // Leaves neither key held for the tests after.
    platform::InjectKey('A', false);
    platform::InjectKey('B', false);
    Pump();
}

TEST_F(WindowTest, APaintHookHoldsItsRectangleAtTheLastPictureShown) {
    const std::string folder = ::testing::TempDir();
    const std::string input = folder + "held_corner.input";
    // A picture left by an earlier run could otherwise be read in place of this one.
    std::remove((folder + "held_corner.png").c_str());
    std::FILE* f = std::fopen(input.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The time in the file is a reading of the clock, not a delay: the shot falls due 50 after
    // now, and the sleep of 100 below carries the virtual clock past it.
    std::fprintf(f, "%u shot held_corner\n", platform::TickCount() + 50);
    std::fclose(f);
    ASSERT_FALSE(platform::LoadScriptedInput(input).has_value());
    platform::SetShotFolder(folder);
    // A row of 64 * 3 = 192 bytes is a multiple of four, so it needs no padding. Frames of one
    // colour make the order of rows and channels irrelevant.
    std::vector<uint8_t> white(64 * 48 * 3, 0xFF);
    std::vector<uint8_t> black(64 * 48 * 3, 0x00);
    platform::PresentFrame(white.data(), 64, 48, 64 * 3);
    // Added only once the white frame is shown, so the corner has white to keep while the black
    // frame is drawn round it.
    platform::AddWindowHook(HoldCorner);
    platform::PresentFrame(black.data(), 64, 48, 64 * 3);
    platform::RemoveWindowHook(HoldCorner);
    platform::SleepMs(100);
    Pump();
    platform::ClearScriptedInput();
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load((folder + "held_corner.png").c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    // The index is (y * width + x) * 3, here the pixel at 1, 1, the last inside the held 2 x 2
    // corner. The two below are the first beyond it on each side.
    EXPECT_EQ(pixels[(1 * 64 + 1) * 3], 0xFF) << "inside the held corner";
    EXPECT_EQ(pixels[(1 * 64 + 2) * 3], 0x00) << "right of it";
    EXPECT_EQ(pixels[(2 * 64 + 1) * 3], 0x00) << "below it";
    stbi_image_free(pixels);
}


// A client area of 200 x 80: the frame is 4 pixels round it with a caption of 24 above, and the
// boxes of 36 pixels end at its right edge; a thin frame is 2 pixels.
TEST(WindowFrameTest, EachPointOfTheFrameHasItsArea) {
    using namespace platform;
    // Without the first flag there is no frame, and a point outside the client area gives 0; the
    // second chooses the wide sizing frame over the thin one.
    const FrameShape sizing{true, true};
    const FrameShape thin{true, false};
    const FrameShape fullScreen{false, true};
    // Counted back from 200, close covers x 164 to 199, maximize 128 to 163 and minimize 92 to
    // 127. The caption is y -24 to -1 and the top edge -28 to -25. Corners reach along the edges
    // beyond the frame's 4 pixels, so 10, -28 is still top left.
    const struct {
        FrameShape shape;
        int x, y;
        int area;
    } cases[] = {
        {sizing, 0, 0, ht::Client},        {sizing, 199, 79, ht::Client},     {sizing, 50, -12, ht::Caption},
        {sizing, 100, -12, ht::MinButton}, {sizing, 140, -1, ht::MaxButton},  {sizing, 199, -24, ht::Close},
        {sizing, -1, 40, ht::Left},        {sizing, 200, 40, ht::Right},      {sizing, 100, -27, ht::Top},
        {sizing, 100, 80, ht::Bottom},     {sizing, -4, -28, ht::TopLeft},    {sizing, 10, -28, ht::TopLeft},
        {sizing, 203, -28, ht::TopRight},  {sizing, -1, 75, ht::BottomLeft},  {sizing, 203, 83, ht::BottomRight},
        {sizing, -5, 0, 0},                {sizing, 204, 0, 0},               {sizing, 0, 84, 0},
        {thin, -1, 40, ht::Border},        {thin, 100, -25, ht::Border},      {thin, 50, -12, ht::Caption},
        {fullScreen, 0, 0, ht::Client},    {fullScreen, -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(HitTestFrame(c.shape, 200, 80, c.x, c.y), c.area);
    }
}

// Kept apart from Received, so messages of the further window never mix with the main window's.
std::vector<platform::Message>& FurtherReceived() {
    static std::vector<platform::Message> messages;
    return messages;
}

intptr_t RecordFurther(platform::TopWindowId, const platform::Message& m) {
    FurtherReceived().push_back(m);
    return 0;
}

// Empties the list as it reads it, so each step's ids stand alone. Parameters of those messages
// must be looked at, or copied, before this is called.
std::vector<uint32_t> FurtherIds() {
    std::vector<uint32_t> ids;
    for (const platform::Message& m : FurtherReceived()) ids.push_back(m.id);
    FurtherReceived().clear();
    return ids;
}

// The procedure is asked for the cursor before each mouse event; the frame's presses move,
// size and close the window and never reach it as client mouse messages.
TEST_F(WindowTest, AFurtherWindowsFrameMovesSizesAndClosesIt) {
    using namespace platform;
    using namespace platform::msg;
    const TopWindowId window = CreateTopWindow(200, 80, true, RecordFurther);
    ASSERT_NE(window, 0u);
    const ClientRect start = TopWindowClient(window);
    // The fourth field sends the message to this window. Points count from its client area, so a
    // negative y is in the caption or above it.
    const auto inject = [window](uint32_t id, int x, int y) { InjectInput({id, 0, MakePointParam(x, y), window}); };
    // SetCursor carries the area under the pointer in its low 16 bits and the id of the mouse
    // message above them.
    const auto cursorAsked = [](int area, uint32_t mouse) { return static_cast<intptr_t>(area | mouse << 16); };

    inject(LButtonDown, 10, 10);
    inject(LButtonUp, 10, 10);
    Pump();
    EXPECT_EQ(FurtherReceived().at(0).lParam, cursorAsked(ht::Client, LButtonDown));
    EXPECT_EQ(FurtherIds(), (std::vector<uint32_t>{SetCursor, LButtonDown, SetCursor, LButtonUp}));

    // x 50 lies left of the minimize box, so the press takes the caption and starts a move.
    inject(LButtonDown, 50, -12);
    inject(MouseMove, 80, -2);  // relative to where the window was at the press
    // The same point as the move before it: both count from the window's place at the press, so
    // the window ends 30 right and 10 down, not twice that. The pointer is then over the same spot
    // of the caption.
    inject(LButtonUp, 80, -2);
    Pump();
    EXPECT_EQ(FurtherReceived().at(0).lParam, cursorAsked(ht::Caption, LButtonDown));
    EXPECT_EQ(FurtherReceived().back().lParam, cursorAsked(ht::Caption, LButtonUp));
    EXPECT_EQ(FurtherIds(), (std::vector<uint32_t>{SetCursor, Moving, Move, Moving, Move, SetCursor}));
    const ClientRect moved = TopWindowClient(window);
    EXPECT_EQ(moved.x, start.x + 30);
    EXPECT_EQ(moved.y, start.y + 10);

    // x 201 is on the right edge, which begins at 200. The release alone sizes the window: 30 to
    // the right makes the width 230, and the 10 down is ignored, as this edge changes only the
    // width.
    inject(LButtonDown, 201, 40);
    inject(LButtonUp, 231, 50);
    Pump();
    // Copied first, since the next line empties the list.
    const std::vector<Message> sizing = FurtherReceived();
    EXPECT_EQ(FurtherIds(), (std::vector<uint32_t>{SetCursor, Sizing, Size, SetCursor}));
    EXPECT_EQ(sizing.at(1).wParam, 2u) << "the right edge";
    EXPECT_EQ(PointParamX(sizing.at(2).lParam), 230);
    EXPECT_EQ(PointParamY(sizing.at(2).lParam), 80);

    // The window is now 230 wide, so the close box covers x 194 to 229. The first release is over
    // the caption and does nothing; the second is on the box. Each press and release asks for the
    // cursor, which makes four SetCursor before the one Close.
    inject(LButtonDown, 220, -12);
    inject(LButtonUp, 10, -12);
    inject(LButtonDown, 220, -12);
    inject(LButtonUp, 220, -12);
    Pump();
    EXPECT_EQ(FurtherIds(), (std::vector<uint32_t>{SetCursor, SetCursor, SetCursor, SetCursor, Close}))
        << "a box acts only when the button comes up on it";
    // RecordFurther only notes the Close, so the test destroys the window itself.
    DestroyTopWindow(window);
}

}  // namespace
