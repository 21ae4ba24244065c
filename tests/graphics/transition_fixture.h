#pragma once
// A small screen with an old picture shown and a new one composed, the virtual clock, and a
// record of every frame a transition or effect shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/core/dispatch/interpreter_state.h"
#include "host/core/engine/app_context.h"
#include "host/core/state/input_state.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/transitions/effect_settings.h"
#include "host/graphics/transitions/picture_ops.h"
#include "host/graphics/transitions/window_picture.h"
#include "platform/system/clock.h"
#include "tests/graphics/image_fixtures.h"

namespace zent::test {

// Width a multiple of 8 and height of 6, so the scrolls end exactly on the new picture.
constexpr int kScreenW = 48;
constexpr int kScreenH = 36;

inline uint32_t OldColour(int x, int y) { return static_cast<uint32_t>((10 + x) << 16 | (20 + y) << 8 | 30); }
inline uint32_t NewColour(int x, int y) {
    return static_cast<uint32_t>((200 - x) << 16 | (150 + y) << 8 | (90 + (x + y) % 50));
}

inline void Paint(DIBSurface& surface, uint32_t (*colour)(int, int)) {
    for (int y = 0; y < surface.desc.height; ++y) {
        for (int x = 0; x < surface.desc.width; ++x) {
            const uint32_t c = colour(x, y);
            uint8_t* p = WritablePixel(surface, x, y);
            p[0] = c & 0xFF, p[1] = c >> 8 & 0xFF, p[2] = c >> 16 & 0xFF;
        }
    }
}

// First place where two screen-sized surfaces differ, or "" when they are equal.
inline std::string FirstDifference(const DIBSurface& a, const DIBSurface& b) {
    for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x)
            if (PixelOf(a, x, y) != PixelOf(b, x, y)) return "differs at " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

// One shown frame: the clock when it was shown and a copy of its pixels.
struct ShownFrame {
    uint32_t time = 0;
    DIBSurface picture;
    uint32_t At(int x, int y) const { return PixelOf(picture, x, y); }
};

struct FrameLog {
    std::vector<std::unique_ptr<ShownFrame>> frames;
    size_t eventFrame = SIZE_MAX;  // `event` happens while this frame is shown
    std::function<void()> event;
};

inline FrameLog& Shown() {
    static FrameLog log;
    return log;
}

inline void RecordFrame(const DIBSurface& picture) {
    auto frame = std::make_unique<ShownFrame>();
    frame->time = platform::TickCount();
    SurfaceCreateBlank(frame->picture, picture.desc.width, picture.desc.height);
    PlaceWhole(frame->picture, picture, 0, 0);
    Shown().frames.push_back(std::move(frame));
    if (Shown().frames.size() - 1 == Shown().eventFrame) Shown().event();
}

class TransitionTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        platform::UseVirtualClock(true);
        Screen().width = kScreenW;
        Screen().height = kScreenH;
        RecreateScreenSurfaces();
        Paint(Screens().screen, OldColour);
        Paint(Screens().newPicture, NewColour);
        Transitions() = TransitionSettings{};
        Input() = PlayerInput{};
        Interpreter().skipMode = false;
        Composition() = CompositionState{};
        Dirty().area = ScreenRect{};
        Shown() = FrameLog{};
        SetFramePresentedObserver(RecordFrame);
        start_ = platform::TickCount();
    }
    void TearDown() override {
        SetFramePresentedObserver(nullptr);
        Shown() = FrameLog{};
        Interpreter().skipMode = false;
        Input() = PlayerInput{};
        Composition() = CompositionState{};
        Screen() = ScreenGeometry{};
        LoaderTest::TearDown();
    }

    static const std::vector<std::unique_ptr<ShownFrame>>& Frames() { return Shown().frames; }
    static const ShownFrame& FrameAt(size_t k) { return *Shown().frames.at(k); }
    static void ClickAtFrame(size_t k) {
        Shown().eventFrame = k;
        Shown().event = [] { Clicks().leftClick = 1; };
    }
    uint32_t Elapsed() const { return platform::TickCount() - start_; }

    uint32_t start_ = 0;
};

}  // namespace zent::test
