#include <gtest/gtest.h>

#include <vector>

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
