#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "host/core/dispatch/dll_cache.h"
#include "host/graphics/surfaces/alpha_table.h"
#include "host/graphics/transitions/transitions.h"
#include "tests/graphics/transition_fixture.h"
#include "tests/support/test_effect_plugin.h"

namespace zent::test {
namespace {

constexpr const char* kEffectPlugin = "zent_test_effect.dll";

uint8_t Channel(uint32_t colour, int shift) { return static_cast<uint8_t>(colour >> shift); }

// new x level / 255 + old x (255 - level) / 255 on the channel at `shift`, as the blends take it.
uint32_t BlendChannel(uint32_t newColour, uint32_t oldColour, int level, int shift) {
    const AlphaTable& t = Alpha();
    return static_cast<uint32_t>(t[Channel(newColour, shift)][level] + t[Channel(oldColour, shift)][255 - level]) << shift;
}

uint32_t Blend(uint32_t newColour, uint32_t oldColour, int level) {
    return BlendChannel(newColour, oldColour, level, 16) | BlendChannel(newColour, oldColour, level, 8) |
           BlendChannel(newColour, oldColour, level, 0);
}

// The rule image's grey levels, 4 x 3 pixels, repeated over the screen.
int RuleLevel(int x, int y) { return 60 * (x % 4) + 20 * (y % 3); }

class TransitionRun : public TransitionTest {
protected:
    void WriteRule(const std::string& name, int bitCount) {
        BmpSpec spec;
        spec.bitCount = bitCount;
        spec.width = 4;
        spec.height = 3;
        if (bitCount == 8) {
            for (uint32_t g = 0; g < 256; ++g) spec.palette.push_back(g * 0x010101);
            spec.pixel = [](int x, int y) { return static_cast<uint32_t>(RuleLevel(x, y)); };
        } else {
            spec.pixel = [](int x, int y) { return static_cast<uint32_t>(RuleLevel(x, y)) * 0x010101; };
        }
        Write(name, MakeBmp(spec));
    }

    static void Run(int32_t type, int32_t ms, std::string_view image = "", const ScreenRect* area = nullptr) {
        RunTransition(image, type, ms, area);
    }

    static bool ShowsNew(const ShownFrame& frame, int x, int y) { return frame.At(x, y) == NewColour(x, y); }
    static bool ShowsOld(const ShownFrame& frame, int x, int y) { return frame.At(x, y) == OldColour(x, y); }
};

// Every transition that ends in the final copy leaves the new picture on the screen.
class EveryTransition : public TransitionRun, public ::testing::WithParamInterface<int32_t> {};

TEST_P(EveryTransition, EndsWithTheNewPictureOnTheScreen) {
    WriteRule("rule.bmp", 24);
    Run(GetParam(), 600, "rule.bmp");
    EXPECT_EQ(FirstDifference(Screens().screen, Screens().newPicture), "");
    EXPECT_TRUE(Dirty().IsEmpty());
    if (GetParam() > kEffectInstant) {
        EXPECT_FALSE(Frames().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Types, EveryTransition, ::testing::Values(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18));

TEST_F(TransitionRun, MosaicOutAndHoldLeaveTheNewPictureToTheNextRefresh) {
    Run(kEffectMosaicOut, 100);
    // One block of 80 pixels covers the small screen: the colour of the bottom-left pixel.
    EXPECT_EQ(PixelOf(Screens().screen, 30, 5), OldColour(0, kScreenH - 1));
    EXPECT_EQ(Frames().size(), 5u);
    EXPECT_EQ(Dirty().area.right, kScreenW - 1);
    EXPECT_EQ(Dirty().area.bottom, kScreenH - 1);

    Paint(Screens().screen, OldColour);
    Dirty().area = ScreenRect{};
    Run(kEffectHold, 100);
    EXPECT_EQ(Frames().size(), 15u);
    EXPECT_EQ(Elapsed(), 100u + 10 * 10);
    EXPECT_EQ(PixelOf(Screens().screen, 7, 7), OldColour(7, 7));
    EXPECT_EQ(PixelOf(Screens().effect, 7, 7), OldColour(7, 7));
    EXPECT_EQ(Dirty().area.right, kScreenW - 1);
}

// Frame k of a stepped transition is shown at k step lengths; what it shows, probed pixel by pixel.
struct SteppedCase {
    int32_t type;
    int32_t ms;
    uint32_t stepMs;
    size_t frame;
    int x, y;
    bool isNew;  // otherwise the old picture's pixel
};

void PrintTo(const SteppedCase& c, std::ostream* out) {
    *out << "type " << c.type << ", frame " << c.frame << " at (" << c.x << ", " << c.y << ")";
}

class SteppedFrames : public TransitionRun, public ::testing::WithParamInterface<SteppedCase> {};

TEST_P(SteppedFrames, ShowTheLinesOfEachStep) {
    const SteppedCase& c = GetParam();
    Run(c.type, c.ms);
    ASSERT_LT(c.frame, Frames().size());
    const ShownFrame& frame = FrameAt(c.frame);
    EXPECT_EQ(frame.time, start_ + c.stepMs * c.frame);
    EXPECT_TRUE(c.isNew ? ShowsNew(frame, c.x, c.y) : ShowsOld(frame, c.x, c.y));
}

INSTANTIATE_TEST_SUITE_P(
    Types, SteppedFrames,
    ::testing::Values(SteppedCase{2, 160, 10, 0, 0, 5, true}, SteppedCase{2, 160, 10, 0, 1, 5, false},
                      SteppedCase{2, 160, 10, 0, 32, 5, true}, SteppedCase{2, 160, 10, 5, 5, 9, true},
                      SteppedCase{2, 160, 10, 5, 6, 9, false}, SteppedCase{3, 160, 10, 0, 15, 0, true},
                      SteppedCase{3, 160, 10, 0, 14, 0, false}, SteppedCase{4, 320, 20, 2, 3, 18, true},
                      SteppedCase{4, 320, 20, 2, 3, 19, false}, SteppedCase{5, 320, 20, 1, 3, 14, true},
                      // The sweep's lead runs 24 columns a step, 24 lines 23 apart behind it.
                      SteppedCase{6, 640, 1, 1, 24, 3, true}, SteppedCase{6, 640, 1, 1, 1, 3, true},
                      SteppedCase{6, 640, 1, 1, 2, 3, false}, SteppedCase{8, 2240, 4, 1, 0, 1, true},
                      SteppedCase{8, 2240, 4, 1, 0, 2, false}));

// After k + 1 steps of a scroll the old picture has moved 8 (k + 1) pixels and the new one
// follows right behind it.
TEST_F(TransitionRun, ScrollsCarryTheNewPictureInBehindTheOld) {
    Run(kEffectScrollRight, 10667);  // 10 ms a step on a 48-pixel screen
    ASSERT_EQ(Frames().size(), 6u);
    EXPECT_EQ(FrameAt(1).time, start_ + 10);
    EXPECT_EQ(FrameAt(0).At(0, 4), NewColour(40, 4));
    EXPECT_EQ(FrameAt(0).At(8, 4), OldColour(0, 4));
    EXPECT_EQ(FrameAt(2).At(47, 4), OldColour(23, 4));
    EXPECT_EQ(FrameAt(5).At(0, 4), NewColour(0, 4));

    Shown() = FrameLog{};
    Paint(Screens().screen, OldColour);
    Run(kEffectScrollUp, 1000);
    ASSERT_EQ(Frames().size(), 6u);
    EXPECT_EQ(FrameAt(0).At(3, 30), NewColour(3, 0));
    EXPECT_EQ(FrameAt(0).At(3, 29), OldColour(3, 35));
    EXPECT_EQ(FrameAt(1).At(3, 0), OldColour(3, 12));
}

TEST_F(TransitionRun, CrossFadeRecomputesEveryOtherByteAtRisingLevels) {
    Run(kEffectCrossFade, 2560);  // a level each 10 ms
    ASSERT_EQ(Frames().size(), 255u);
    const uint32_t n0 = NewColour(0, 0), o0 = OldColour(0, 0), n1 = NewColour(1, 0), o1 = OldColour(1, 0);
    // Frame 0, level 1, from byte 0: blue and red of pixel 0, green of pixel 1.
    const uint32_t level1 = Blend(n0, o0, 1);
    EXPECT_EQ(FrameAt(0).At(0, 0), (level1 & 0xFF00FF) | (o0 & 0x00FF00));
    EXPECT_EQ(FrameAt(0).At(1, 0), (o1 & 0xFF00FF) | (Blend(n1, o1, 1) & 0x00FF00));
    // Frame 1, level 2, from byte 1: the green of pixel 0 moves on, its blue and red stay.
    EXPECT_EQ(FrameAt(1).time, start_ + 10);
    EXPECT_EQ(FrameAt(1).At(0, 0), (level1 & 0xFF00FF) | (Blend(n0, o0, 2) & 0x00FF00));
    EXPECT_EQ(FrameAt(254).At(0, 0) & 0xFF00FF, n0 & 0xFF00FF);  // level 255 is the new picture
}

TEST_F(TransitionRun, HardRuleTakesPixelsUpToTheThreshold) {
    WriteRule("rule.bmp", 24);
    Run(kEffectRuleHard, 2560, "rule.bmp");  // threshold 1 + k at frame k
    ASSERT_EQ(Frames().size(), 254u);
    EXPECT_EQ(FrameAt(19).time, start_ + 190);
    // The 4 x 3 rule repeats: (4, 3) has level 0, (5, 3) 60, (4, 4) 20.
    EXPECT_TRUE(ShowsNew(FrameAt(0), 4, 3));
    EXPECT_TRUE(ShowsOld(FrameAt(0), 5, 3));
    EXPECT_TRUE(ShowsOld(FrameAt(18), 4, 4));
    EXPECT_TRUE(ShowsNew(FrameAt(19), 4, 4));
    EXPECT_TRUE(ShowsOld(FrameAt(58), 45, 33));
    EXPECT_TRUE(ShowsNew(FrameAt(59), 45, 33));
}

// Every pixel of every frame, in an area whose left side and width fall between groups of
// four pixels: new once the threshold reaches its level, old before and outside the area.
TEST_F(TransitionRun, HardRuleOverAnAreaTakesExactlyThePixelsTheThresholdReached) {
    WriteRule("rule.bmp", 24);
    const ScreenRect area{5, 2, 21, 30};  // 17 columns
    Run(kEffectRuleHard, 2560, "rule.bmp", &area);
    ASSERT_EQ(Frames().size(), 254u);
    for (int k = 0; k < 254; ++k) {
        for (int y = 0; y < kScreenH; ++y) {
            for (int x = 0; x < kScreenW; ++x) {
                const bool inside = x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
                const bool taken = inside && RuleLevel(x, y) <= k + 1;
                ASSERT_TRUE(taken ? ShowsNew(FrameAt(k), x, y) : ShowsOld(FrameAt(k), x, y))
                    << "frame " << k << " pixel " << x << "," << y;
            }
        }
    }
}

TEST_F(TransitionRun, SoftRuleBlendsAcrossAnEdgeOf255Levels) {
    WriteRule("rule.bmp", 8);  // a palette picture
    Run(kEffectRuleSoft, 5120, "rule.bmp");  // threshold 1 + k at frame k
    ASSERT_EQ(Frames().size(), 511u);
    EXPECT_EQ(FrameAt(9).At(4, 3), Blend(NewColour(4, 3), OldColour(4, 3), 10));
    EXPECT_TRUE(ShowsOld(FrameAt(9), 4, 4));  // level 20: the edge has not reached it
    EXPECT_EQ(FrameAt(253).At(4, 3), Blend(NewColour(4, 3), OldColour(4, 3), 254));
    EXPECT_TRUE(ShowsNew(FrameAt(254), 4, 3));
    EXPECT_TRUE(ShowsNew(FrameAt(300), 4, 3));  // done pixels stay new
    EXPECT_EQ(FrameAt(20).At(4, 4), Blend(NewColour(4, 4), OldColour(4, 4), 1));
}

TEST_F(TransitionRun, MosaicInShowsBlocksOfTheNewPictureFromTheBottomLeft) {
    Run(kEffectMosaicIn, 100);  // blocks of 80 down to 5 on a narrow screen
    ASSERT_EQ(Frames().size(), 5u);
    EXPECT_EQ(FrameAt(1).time, start_ + 20);
    // Block 5: rows are counted from the bottom, so row 30 starts a block and row 34 lies in
    // the bottom one.
    EXPECT_EQ(FrameAt(4).At(7, 30), NewColour(5, 30));
    EXPECT_EQ(FrameAt(4).At(7, 34), NewColour(5, 35));
    EXPECT_EQ(FrameAt(0).At(40, 0), NewColour(0, kScreenH - 1));
}

TEST_F(TransitionRun, MosaicInStaysInsideItsArea) {
    const ScreenRect area{8, 8, 23, 23};
    Run(kEffectMosaicIn, 100, "", &area);
    EXPECT_EQ(PixelOf(Screens().screen, 8, 8), NewColour(8, 8));
    EXPECT_EQ(PixelOf(Screens().screen, 24, 8), OldColour(24, 8));
    EXPECT_EQ(PixelOf(Screens().screen, 0, 35), OldColour(0, 35));
}

// Durations that leave nothing to divide by finish at once with the new picture.
class ZeroDuration : public TransitionRun, public ::testing::WithParamInterface<std::pair<int32_t, int32_t>> {};

TEST_P(ZeroDuration, FinishesAtOnce) {
    WriteRule("rule.bmp", 24);
    Run(GetParam().first, GetParam().second, "rule.bmp");
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(Elapsed(), 0u);
    EXPECT_EQ(FirstDifference(Screens().screen, Screens().newPicture), "");
}

INSTANTIATE_TEST_SUITE_P(Types, ZeroDuration,
                         ::testing::Values(std::pair{10, 0}, std::pair{15, 0}, std::pair{15, 255}, std::pair{18, 0},
                                           std::pair{10, -40}));

TEST_F(TransitionRun, SteppedTransitionOfNoDurationOnlyKeepsTheWindowAnswering) {
    Run(kEffectBlindsRight, 0);
    EXPECT_EQ(Frames().size(), 16u);
    EXPECT_EQ(Elapsed(), 16u);  // one look at the message queue a frame
    EXPECT_EQ(FirstDifference(Screens().screen, Screens().newPicture), "");
}

TEST_F(TransitionRun, RuleImageThatDoesNotLoadEndsWithTheFinalCopy) {
    ImageLoader().noLoadError = true;
    Run(kEffectRuleHard, 1000, "missing.bmp");
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(FirstDifference(Screens().screen, Screens().newPicture), "");
}

struct SettingsCase {
    const char* name;
    int32_t speed;
    bool effectSkip, effectCut, skipMode;
    size_t frames;
    uint32_t stepMs;  // time between frames
};

class TransitionSettingsTable : public TransitionRun, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(TransitionSettingsTable, ChangeDurationAndType) {
    const SettingsCase& c = GetParam();
    Transitions().effectSpeed = c.speed;
    Transitions().effectSkip = c.effectSkip;
    Transitions().effectCut = c.effectCut;
    Interpreter().skipMode = c.skipMode;
    Run(kEffectBlindsRight, 1280);
    EXPECT_EQ(Frames().size(), c.frames) << c.name;
    if (c.frames > 1) {
        EXPECT_EQ(FrameAt(1).time - FrameAt(0).time, c.stepMs) << c.name;
    }
    EXPECT_EQ(FirstDifference(Screens().screen, Screens().newPicture), "") << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransitionSettingsTable,
    ::testing::Values(SettingsCase{"plain", 0, false, false, false, 16, 80},
                      SettingsCase{"speed 1 halves", 1, false, false, false, 16, 40},
                      SettingsCase{"speed 2 is instant", 2, false, false, false, 0, 0},
                      SettingsCase{"skipping with effect skip divides by 8", 0, true, false, true, 16, 10},
                      SettingsCase{"skipping with effect cut is instant", 0, true, true, true, 0, 0},
                      SettingsCase{"skipping alone changes nothing", 0, false, true, true, 16, 80},
                      SettingsCase{"effect skip without skipping", 0, true, true, false, 16, 80}));

TEST_F(TransitionRun, ClickWithEffectSkipShowsTheRestAtOnce) {
    Transitions().effectSkip = true;
    ClickAtFrame(3);
    Run(kEffectBlindsRight, 1600);
    EXPECT_EQ(Frames().size(), 4u);
    EXPECT_EQ(Clicks().leftClick, 0);
    EXPECT_EQ(FirstDifference(Screens().screen, Screens().newPicture), "");
}

TEST_F(TransitionRun, ClickThatStopsATransitionStaysForAnArmedTrap) {
    Transitions().effectSkip = true;
    Transitions().trapArmed = true;
    ClickAtFrame(0);
    Run(kEffectCrossFade, 1000);
    EXPECT_EQ(Frames().size(), 1u);
    EXPECT_EQ(Clicks().leftClick, 1);
}

TEST_F(TransitionRun, ClickWithoutEffectSkipIsDroppedAtTheEnd) {
    Clicks().leftClick = 1;  // from before the transition: dropped when it starts
    ClickAtFrame(2);
    Run(kEffectBlindsDown, 160);
    EXPECT_EQ(Frames().size(), 16u);
    EXPECT_EQ(Clicks().leftClick, 0);
}

// The animation step between frames may refresh part of the screen with the instant type; the
// window keeps the transition's progress around that part instead of flashing the old picture.
TEST_F(TransitionRun, RefreshBetweenFramesLandsInTheTransitionsFrame) {
    Shown().eventFrame = 2;
    Shown().event = [] {
        const ScreenRect part{36, 30, 40, 35};
        RunTransition("", kEffectInstant, 0, &part);
    };
    Run(kEffectBlindsRight, 160);
    ASSERT_EQ(Frames().size(), 17u);
    EXPECT_TRUE(ShowsNew(FrameAt(3), 1, 5));    // the blinds so far
    EXPECT_TRUE(ShowsNew(FrameAt(3), 37, 33));  // the refreshed part
    EXPECT_TRUE(ShowsOld(FrameAt(3), 37, 29));
    EXPECT_TRUE(ShowsNew(FrameAt(4), 37, 33));
}

TEST_F(TransitionRun, EffectBlankPausesAfterAllButTheInstantType) {
    Transitions().effectBlankMs = 500;
    Run(kEffectInstant, 1000);
    EXPECT_EQ(Elapsed(), 0u);
    Run(kEffectBlindsRight, 0);
    EXPECT_EQ(Elapsed(), 16u + 500);
}

TEST_F(TransitionRun, EmptyAreaDrawsNothingButEmptiesTheDirtyRectangle) {
    AddDirtyRect(0, 10, 0, 10);
    const ScreenRect area{10, 0, 9, kScreenH - 1};
    Run(kEffectBlindsRight, 160, "", &area);
    EXPECT_TRUE(Frames().empty());
    EXPECT_TRUE(Dirty().IsEmpty());
    EXPECT_EQ(PixelOf(Screens().screen, 10, 0), OldColour(10, 0));
}

TEST_F(TransitionRun, AreaIsClippedToTheScreenAndLimitsTheCopy) {
    const ScreenRect inside{4, 5, 9, 7};
    Run(kEffectInstant, 0, "", &inside);
    EXPECT_EQ(PixelOf(Screens().screen, 9, 7), NewColour(9, 7));
    EXPECT_EQ(PixelOf(Screens().screen, 10, 7), OldColour(10, 7));
    EXPECT_EQ(PixelOf(Screens().screen, 9, 8), OldColour(9, 8));
    const ScreenRect beyond{-5, -5, 100, 100};
    Run(kEffectInstant, 0, "", &beyond);
    EXPECT_EQ(FirstDifference(Screens().screen, Screens().newPicture), "");
}

TEST_F(TransitionRun, NothingHappensForTypeZero) {
    AddDirtyRect(0, 10, 0, 10);
    Run(kEffectNone, 1000);
    EXPECT_FALSE(Dirty().IsEmpty());
    EXPECT_EQ(PixelOf(Screens().screen, 0, 0), OldColour(0, 0));
}

TEST_F(TransitionRun, WrongTypesAndMissingImagesAreScriptErrors) {
    EXPECT_EQ(FatalOf([] { Run(50, 100); }), "エラー: 不正なエフェクト番号です。EFFECT命令をチェックしてください。");
    EXPECT_EQ(FatalOf([] { Run(kEffectUndefined, 100); }), "エラー: 未定義のエフェクトを使いました");
    EXPECT_EQ(FatalOf([] { Run(kEffectRuleSoft, 100, ""); }), "エラー: エフェクトの三番目の画像指定がありません。");
    EXPECT_EQ(FatalOf([] { Run(kEffectDll, 100, "no_such_effect.dll/x"); }), "エラー: エフェクトに指定したDLLが不正です");
    // An instant speed turns the rule transition into the final copy before the image is needed.
    Transitions().effectSpeed = 2;
    EXPECT_EQ(FatalOf([] { Run(kEffectRuleHard, 100, ""); }), "<no fatal error>");
}

class EffectPlugin : public TransitionRun {
protected:
    static const EffectCallRecord& LastCall() {
        auto last = reinterpret_cast<LastEffectCallProc>(GetDllProc(kEffectPlugin, "LastEffectCall"));
        if (!last) throw std::runtime_error("test effect plug-in not found");
        return *last();
    }
};

TEST_F(EffectPlugin, ReceivesTheSurfacesAreaParameterAndDuration) {
    const int before = LastCall().calls;
    const ScreenRect area{-10, 5, 1000, 20};
    Run(kEffectDll, 700, std::string(kEffectPlugin) + "/wipe/fast", &area);
    const EffectCallRecord& call = LastCall();
    EXPECT_EQ(call.calls, before + 1);
    EXPECT_EQ(call.windowDc, Screens().screen.dc);
    EXPECT_EQ(call.screenDc, Screens().screen.dc);
    EXPECT_EQ(call.newPictureDc, Screens().newPicture.dc);
    EXPECT_NE(call.newPictureDc, nullptr);
    EXPECT_EQ(call.screenBits, Screens().screen.desc.bits);
    EXPECT_EQ(call.newPictureBits, Screens().newPicture.desc.bits);
    EXPECT_EQ(call.area.left, 0);
    EXPECT_EQ(call.area.top, 5);
    EXPECT_EQ(call.area.right, kScreenW - 1);
    EXPECT_EQ(call.area.bottom, 20);
    EXPECT_STREQ(call.parameter, "wipe/fast");
    EXPECT_EQ(call.milliseconds, 700);
    // The plug-in drew nothing, and the host adds nothing after it.
    EXPECT_EQ(PixelOf(Screens().screen, 3, 3), OldColour(3, 3));

    Run(kEffectDll, 50, kEffectPlugin);
    EXPECT_STREQ(LastCall().parameter, "");
    EXPECT_EQ(LastCall().area.bottom, kScreenH - 1);
}

TEST_F(EffectPlugin, IsNotCalledWhenTransitionsAreInstantOrCut) {
    const int before = LastCall().calls;
    Transitions().effectSpeed = 2;
    Run(kEffectDll, 700, kEffectPlugin);
    EXPECT_EQ(FirstDifference(Screens().screen, Screens().newPicture), "");

    Transitions().effectSpeed = 0;
    Transitions().effectCut = true;  // effect skip off: shown as the instant type all the same
    Interpreter().skipMode = true;
    Paint(Screens().screen, OldColour);
    Run(kEffectDll, 700, kEffectPlugin);
    EXPECT_EQ(FirstDifference(Screens().screen, Screens().newPicture), "");
    EXPECT_EQ(LastCall().calls, before);
}

}  // namespace
}  // namespace zent::test
