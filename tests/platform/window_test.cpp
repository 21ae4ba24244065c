#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <stb_image.h>

#include "platform/automation/scripted_input.h"
#include "platform/system/clock.h"
#include "platform/window/window.h"

namespace {

std::vector<platform::Message>& Received() {
    static std::vector<platform::Message> messages;
    return messages;
}

intptr_t Record(const platform::Message& m) {
    Received().push_back(m);
    return 0;
}

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(platform::InitDisplay(true));
        platform::UseVirtualClock(true);
        platform::CreateMainWindow(64, 48, Record);
    }
    void SetUp() override {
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
    platform::AddAccelerator(platform::vk::Return, true, 40029);
    platform::InjectKey(platform::vk::Menu, true);
    platform::InjectKey(platform::vk::Return, true);
    platform::InjectKey(platform::vk::Return, false);
    platform::InjectKey(platform::vk::Menu, false);
    Pump();
    bool sawCommand = false;
    for (const platform::Message& m : Received())
        if (m.id == platform::msg::Command && m.wParam == 40029) sawCommand = true;
    EXPECT_TRUE(sawCommand);
}

TEST_F(WindowTest, ReturnWithoutAltTypesACarriageReturn) {
    platform::InjectKey(platform::vk::Return, true);
    EXPECT_EQ(platform::AsyncKeyState(platform::vk::Return), 0);  // not until the message is taken
    Pump();
    EXPECT_EQ(platform::AsyncKeyState(platform::vk::Return), 0x8000);
    platform::InjectKey(platform::vk::Return, false);
    Pump();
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
    std::optional<platform::Message> up = platform::RemoveMessage(platform::msg::LButtonUp, platform::msg::LButtonUp);
    ASSERT_TRUE(up);
    EXPECT_EQ(platform::PointParamX(up->lParam), 5);
    Pump();
    ASSERT_EQ(Received().size(), 2u);
    EXPECT_EQ(Received()[0].wParam, 1u);
    EXPECT_EQ(Received()[1].wParam, 2u);
    EXPECT_EQ(platform::LastMessage().wParam, 2u);
}

TEST_F(WindowTest, TimersTickWhileTheQueueIsIdle) {
    platform::SetTimer(1, 30);
    int ticks = 0;
    uint32_t start = platform::TickCount();
    while (platform::TickCount() - start < 100) {
        platform::ProcessOneMessageOrSleep();
    }
    for (const platform::Message& m : Received())
        if (m.id == platform::msg::Timer && m.wParam == 1) ++ticks;
    platform::KillTimer(1);
    EXPECT_EQ(ticks, 3);
}

TEST_F(WindowTest, MouseMessagesCarryPositionAndButtons) {
    platform::InjectInput({platform::msg::LButtonDown, 0, platform::MakePointParam(12, 34)});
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

std::vector<std::string>& HookLog() {
    static std::vector<std::string> log;
    return log;
}

// The older hook passes everything on; the newer takes key-downs of A.
std::optional<intptr_t> OlderHook(const platform::Message& m) {
    if (m.id == platform::msg::KeyDown) HookLog().push_back("older");
    return std::nullopt;
}

std::optional<intptr_t> NewerHook(const platform::Message& m) {
    if (m.id != platform::msg::KeyDown) return std::nullopt;
    HookLog().push_back("newer");
    if (m.wParam == 'A') return 7;
    return std::nullopt;
}

// A hook that holds back the painting of the picture's top-left corner.
std::optional<intptr_t> HoldCorner(const platform::Message& m) {
    if (m.id == platform::msg::Paint && m.lParam != 0)
        reinterpret_cast<platform::PaintUpdate*>(m.lParam)->held.push_back({0, 0, 2, 2});
    return std::nullopt;
}

TEST_F(WindowTest, HooksSeeMessagesNewestFirstAndMayTakeThem) {
    platform::AddWindowHook(OlderHook);
    platform::AddWindowHook(NewerHook);
    platform::AddWindowHook(OlderHook);  // already in the chain: stays where it is
    platform::InjectKey('A', true);
    platform::InjectKey('B', true);
    Pump();
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"newer", "newer", "older"}));
    ASSERT_EQ(Received().size(), 1u) << "the taken key never reaches the procedure";
    EXPECT_EQ(Received()[0].wParam, static_cast<uintptr_t>('B'));
    platform::RemoveWindowHook(NewerHook);
    platform::RemoveWindowHook(OlderHook);
    HookLog().clear();
    platform::InjectKey('A', false);
    platform::InjectKey('A', true);
    Pump();
    EXPECT_TRUE(HookLog().empty());
    platform::InjectKey('A', false);
    platform::InjectKey('B', false);
    Pump();
}

TEST_F(WindowTest, APaintHookHoldsItsRectangleAtTheLastPictureShown) {
    const std::string folder = ::testing::TempDir();
    const std::string input = folder + "held_corner.input";
    std::remove((folder + "held_corner.png").c_str());
    std::FILE* f = std::fopen(input.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "%u shot held_corner\n", platform::TickCount() + 50);
    std::fclose(f);
    ASSERT_FALSE(platform::LoadScriptedInput(input).has_value());
    platform::SetShotFolder(folder);
    std::vector<uint8_t> white(64 * 48 * 3, 0xFF);
    std::vector<uint8_t> black(64 * 48 * 3, 0x00);
    platform::PresentFrame(white.data(), 64, 48, 64 * 3);
    platform::AddWindowHook(HoldCorner);
    platform::PresentFrame(black.data(), 64, 48, 64 * 3);
    platform::RemoveWindowHook(HoldCorner);
    platform::SleepMs(100);
    Pump();
    platform::ClearScriptedInput();
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load((folder + "held_corner.png").c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[(1 * 64 + 1) * 3], 0xFF) << "inside the held corner";
    EXPECT_EQ(pixels[(1 * 64 + 2) * 3], 0x00) << "right of it";
    EXPECT_EQ(pixels[(2 * 64 + 1) * 3], 0x00) << "below it";
    stbi_image_free(pixels);
}

}  // namespace
