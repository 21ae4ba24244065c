// Pointer files of a game (.cur and .ani, told apart by their first bytes as the engine does):
// each input is decoded, then shown as the custom pointer of a headless window and animated
// for a while. Every input must give pictures that hold all their pixels and steps that name
// pictures that exist, or be refused; never a crash or a read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/system/clock.h"
#include "platform/window/cursors.h"
#include "platform/window/window.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr uint32_t kStepMs = 50;
constexpr int kSteps = 8;

void CheckPicture(const platform::CursorImage& picture) {
    const bool whole = picture.width > 0 && picture.height > 0 &&
                       picture.argb.size() == static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    const bool hotSpotInside =
        picture.hotX >= 0 && picture.hotX < picture.width && picture.hotY >= 0 && picture.hotY < picture.height;
    if (!whole || !hotSpotInside) std::abort();
}

void CheckDecoded(std::span<const uint8_t> file) {
    if (file.size() >= 4 && std::memcmp(file.data(), "RIFF", 4) == 0) {
        const auto animation = platform::DecodeAnimatedCursor(file);
        if (!animation) return;
        if (animation->steps.empty()) std::abort();
        for (const platform::CursorImage& frame : animation->frames) CheckPicture(frame);
        for (const platform::CursorAnimation::Step& step : animation->steps)
            if (step.frame >= animation->frames.size()) std::abort();
        return;
    }
    if (const auto picture = platform::DecodeCursor(file)) CheckPicture(*picture);
}

// Touches the last pixel of each picture shown, so a short one shows.
void AnimateShownPointer() {
    for (int step = 0; step < kSteps; ++step) {
        platform::AdvanceVirtualClock(kStepMs);
        platform::AnimateCursor();
        if (const platform::CursorImage* shown = platform::ShownCursorImage()) {
            volatile uint32_t sink = shown->argb.at(shown->argb.size() - 1);
            (void)sink;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zent::fuzz::EnterScratchFolder();
    platform::InitDisplay(true);
    platform::UseVirtualClock(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckDecoded(std::span<const uint8_t>(data, size));
    zent::fuzz::WriteInput("pointer.ani", data, size);
    if (platform::UseCursorFile("pointer.ani")) AnimateShownPointer();
    platform::UseArrowCursor();  // the next input's file has the same name but must be read again
    return 0;
}
