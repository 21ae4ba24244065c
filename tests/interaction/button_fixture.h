#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "host/app/interpreter.h"
#include "host/app/startup.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/app_context.h"
#include "host/core/state/input_state.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "host/graphics/text/text_buttons.h"
#include "host/interaction/button_list.h"
#include "host/interaction/button_table.h"
#include "host/interaction/waits.h"
#include "platform/system/clock.h"
#include "platform/window/window.h"
#include "tests/interpreter/script_fixture.h"
#include "tests/support/timed_actions.h"
#include "tests/support/virtual_clock.h"

namespace zent::test {

// Buttons over sprites in a headless window under the virtual clock, with player input
// scheduled at set times of the wait under test. The persistent files the waits write after a
// second go to a private folder.
class ButtonFixture : public ScriptFixture {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(platform::InitDisplay(true));
        zent_test::UseVirtualClock();
        platform::CreateMainWindow(Screen().width, Screen().height, Procedure);
        RecreateScreenSurfaces();
    }

    void SetUp() override {
        ScriptFixture::SetUp();
        Reset();
        char pattern[] = "/tmp/zent-buttons-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }

    void TearDown() override {
        Reset();  // the sprites a case showed would stay on the next program's screens
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
        ScriptFixture::TearDown();
    }

    // Every case of a table starts from here.
    static void Reset() {
        zent_test::ForgetTimedActions();
        for (int key = 1; key < 256; ++key)  // keys a case left held
            if (platform::AsyncKeyState(key)) Key(key, false);
        Move(0, 0);
        while (platform::ProcessOneMessage()) {
        }
        Input() = PlayerInput{};
        Interpreter().skipMode = false;
        Dispatcher().resetRequested = false;
        ClickWait().timedClick = false;
        ClearButtons();
        ButtonListState& list = ButtonList();
        list.defs = ButtonDefinitions{};
        list.switches = ButtonWaitSwitches{};
        list.textWait = list.selectWait = false;
        SurfaceReset(list.image);
        TextButtons().entries.clear();
        for (size_t n = 0; n < kSpriteCount; ++n) Scene().spriteTags.Set(n, "");
        SpriteTable& sprites = Sprites();
        for (DIBSurface& surface : sprites.surfaces) SurfaceReset(surface);
        sprites.x.fill(0);  // where a case moved a sprite
        sprites.y.fill(0);
        sprites.visible.fill(0);
    }

    // Runs `action` `ms` after now, from inside whatever wait pumps the messages then.
    static void After(uint32_t ms, std::function<void()> action) { zent_test::After(ms, std::move(action)); }

    // A `width` x `height` sprite of `cells` cells at (x, y); with `keyLeftHalf` every cell's left
    // half is the transparent colour of its top-left pixel.
    static void MakeSprite(int n, int x, int y, int width, int height, int cells = 1, bool keyLeftHalf = false) {
        DIBSurface& surface = Sprites().surfaces[n];
        ASSERT_TRUE(SurfaceCreateBlank(surface, width * cells, height));
        SurfaceMakeContext(surface);
        SurfaceFillRect(surface, 0x00FF00, 0, 0, width * cells, height);
        if (keyLeftHalf)
            for (int c = 0; c < cells; ++c)
                SurfaceFillRect(surface, 0xFF00FF, c * width, 0, c * width + width / 2, height);
        surface.transMode = keyLeftHalf ? kTransTopLeft : kTransOpaque;
        surface.cellCount = cells;
        surface.cellDelay = kStillCellDelay;
        surface.animMode = kAnimStill;
        Scene().spriteTags.Set(n, "sprite" + std::to_string(n) + ".bmp");
        Sprites().x[n] = x;
        Sprites().y[n] = y;
        Sprites().visible[n] = 1;
    }

    static void Click(int x, int y) {
        platform::InjectInput({platform::msg::MouseMove, 0, platform::MakePointParam(x, y)});
        platform::InjectInput({platform::msg::LButtonDown, 0, platform::MakePointParam(x, y)});
        platform::InjectInput({platform::msg::LButtonUp, 0, platform::MakePointParam(x, y)});
    }
    static void Move(int x, int y) {
        platform::InjectInput({platform::msg::MouseMove, 0, platform::MakePointParam(x, y)});
    }
    static void Key(int virtualKey, bool down) { platform::InjectKey(virtualKey, down); }
    // Pressed now and released `holdMs` later.
    static void Press(int virtualKey, uint32_t holdMs) {
        Key(virtualKey, true);
        After(holdMs, [virtualKey] { Key(virtualKey, false); });
    }
    static void Wheel(bool up) {
        const uint16_t delta = static_cast<uint16_t>(up ? 120 : -120);
        platform::InjectInput({platform::msg::MouseWheel, uintptr_t{delta} << 16, 0});
    }

    template <typename Wait>
    static uint32_t Timed(Wait wait) {
        const uint32_t start = platform::TickCount();
        wait();
        return platform::TickCount() - start;
    }

private:
    static intptr_t Procedure(const platform::Message& message) {
        if (message.id == platform::msg::Destroy) return 0;
        if (message.id == platform::msg::Timer) {
            zent_test::RunTimedAction(message);
            return 0;
        }
        return MainWndProc(message);
    }

    std::string folder_;
    std::filesystem::path previous_;
};

}  // namespace zent::test
