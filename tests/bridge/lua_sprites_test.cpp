/*
 * Drives the sprite, input, clock and animation functions of the Lua bridge against the engine's
 * global state on a small screen. The fixture puts that state into a known form before each test
 * and back to defaults afterwards. Tests run Lua statements, then look either at values returned
 * to Lua, at the engine's tables, at the dirty rectangle, or at pixels of the shown screen. Pixels
 * change only after a redraw, so a test calls ZTUpdate, or lets the animation step do it, before
 * it reads them.
 */
#include <array>
#include <string>
#include <utility>

#include "host/app/interpreter.h"
#include "host/app/startup.h"
#include "host/core/dispatch/lua_calls.h"
#include "host/core/engine/app_context.h"
#include "host/core/state/input_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/surfaces/image_loader.h"
#include "platform/system/clock.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"
#include "tests/bridge/lua_fixture.h"
#include "tests/graphics/composition_fixtures.h"

namespace zent::test {
namespace {

// Screen rectangles in these tests have inclusive edges, so the whole screen is 0, 0, 63, 47.
// Expected rectangles below depend on both sizes.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Three cells of 10 x 10: red, green, blue; made by the tag, no file needed.
constexpr const char* kThreeCells = ":c/3;>30,10,#ff0000#00ff00#0000ff";

// The public using-declaration opens ForgetScene to a fixture that does not derive from
// SmallScreenTest. It is called without an object; TestBody is there only because Google Test
// declares it pure virtual.
struct SceneReset : SmallScreenTest {
    using SmallScreenTest::ForgetScene;
    void TestBody() override {}
};

// An array can be compared in one EXPECT_EQ and prints all four edges on failure.
std::array<int32_t, 4> Rect(const ScreenRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Lua drives the sprites of a 64 x 48 screen; the clock is virtual.
class LuaSpritesTest : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        // Must be read before the switch below, as TearDown gives the clock back in this state.
        wasVirtualClock_ = platform::IsVirtualClock();
        platform::UseVirtualClock(true);
        platform::AdvanceVirtualClock(1000);  // well past the animation call's first interval
        ImageLoader() = ImageLoaderSettings{};
        UseSmallScreen();
        Input() = PlayerInput{};
        Interpreter().skipMode = false;
        LuaAnimation() = LuaAnimationSwitch{};
    }
    // Undoes SetUp in reverse spirit: the scene goes first, then the default geometry is put back
    // with its constants and surfaces, and the Lua fixture is closed last because the steps before
    // it still belong to a running test.
    void TearDown() override {
        SceneReset::ForgetScene();
        Screen() = ScreenGeometry{};
        DeriveScreenConstants();
        RecreateScreenSurfaces();
        Input() = PlayerInput{};
        Interpreter().skipMode = false;
        LuaAnimation() = LuaAnimationSwitch{};
        platform::UseVirtualClock(wasVirtualClock_);
        LuaFixture::TearDown();
    }

    static void UseSmallScreen() {
        SceneReset::ForgetScene();
        // The size has to be in place before the constants are derived and the surfaces are made
        // again, or both would still follow the old screen.
        Screen().width = kWidth;
        Screen().height = kHeight;
        DeriveScreenConstants();
        RecreateScreenSurfaces();
    }

    // What the Lua expression returns, every value through tostring, joined by commas.
    static std::string Values(const std::string& utf8Expression) {
        // The expression's results become the arguments of a vararg function. select('#', ...)
        // also counts nils, which a table length would not do reliably, and the extra parentheses
        // cut select(i, ...) to one value, since it returns everything from i on. An expression
        // that returns nothing gives an empty string.
        Lua("zt_values = (function(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...)))"
            " end return table.concat(t, ',') end)(" + utf8Expression + ")");
        return GlobalText("zt_values");
    }

    // The dirty rectangle that the Lua statements leave, starting from an empty one.
    static std::array<int32_t, 4> DirtyAfter(const std::string& utf8Statements) {
        // Emptied first, so that what is read back comes from these statements alone and not from
        // earlier loads or moves in the test.
        Dirty() = DirtyRect{};
        Lua(utf8Statements);
        return Rect(Dirty().area);
    }

    // Reads the shown surface, which a sprite call alone does not touch; the area must be dirty
    // and then updated.
    static uint32_t Shown(int x, int y) { return Pixel(Screens().screen, x, y); }
    static std::string Tag(int n) { return Scene().spriteTags[n].data(); }

private:
    bool wasVirtualClock_ = false;
};

const std::array<int32_t, 4> kNothingDirty{0, 0, 0, 0};

struct ArgumentCase {
    const char* call;
    const char* message;
};

TEST_F(LuaSpritesTest, WrongArgumentsRaiseTheFunctionsOwnTextAndChangeNothing) {
    // The calls fail through a missing argument or one of the wrong type. Numbers are not taken
    // for booleans, as ZTSpVisible(1, 1) and ZTMouseMode(0) show.
    const ArgumentCase cases[] = {
        {"ZTSpLoad(1, {})", "ZTSpLoadの引数が間違っています。ZTSpLoad(num,filename)"},
        {"ZTSpMove(1, 2, 3)", "ZTSpMoveの引数が間違っています。ZTSpMove(num,lx,ly,alpha)"},
        {"ZTSpClear('a')", "ZTSpClearの引数が間違っています。ZTSpClear(num)"},
        {"ZTSpVisible(1, 1)", "ZTSpVisibleの引数が間違っています。ZTSpVisible(num,isvisible)"},
        {"ZTSpCell(1, true)", "ZTSpCellの引数が間違っています。ZTSpCell(num,cell)"},
        {"ZTSpGetInfo()", "ZTSpGetInfoの引数が間違っています。ZTSpGetInfo(num)"},
        {"ZTSpGetPos({})", "ZTSpGetPosの引数が間違っています。ZTSpGetPos(num)"},
        {"ZTSp2Load(true, 'x')", "ZTSp2Loadの引数が間違っています。ZTSp2Load(num,filename)"},
        {"ZTSp2Move(1, 2, 3, 4, 5, 6, 7)",
         "ZTSp2Moveの引数が間違っています。ZTSp2Move(num,cx,cy,xs,ys,rot,alpha,ope)\nope:0普通1加算2減算"},
        {"ZTSp2Clear(nil)", "ZTSp2Clearの引数が間違っています。ZTSp2Clear(num)"},
        {"ZTSp2Visible(1, 'yes')", "ZTSp2Visibleの引数が間違っています。ZTSp2Visible(num,isvisible)"},
        {"ZTSp2GetInfo(false)", "ZTSp2GetInfoの引数が間違っています。ZTSp2GetInfo(num)"},
        {"ZTSp2GetPos()", "ZTSp2GetPosの引数が間違っています。ZTSp2GetPos(num)"},
        {"ZTInvalidate(0, 0, 10)", "ZTInvalidateの引数が間違っています。ZTInvalidate(lx,uy,rx,dy)"},
        {"ZTGetKey(nil)", "ZTGetKeyの引数が間違っています。ZTGetKey(keycodestr)"},
        {"ZTMouseMode(0)", "ZTMouseModeの引数が間違っています。ZTMouseMode(mode)"},
        {"ZTSleep('x')", "ZTSleepの引数が間違っています。ZTSleep(waitms)"},
        {"ZTOkBox('text')", "ZTOkBoxの引数が間違っています。ZTOkBox(text,title)"},
        {"ZTYesNoBox({}, 'title')", "ZTYesNoBoxの引数が間違っています。ZTYesNoBox(text,title)"},
        {"ZTLuaAnimationMode(1)", "ZTLuaAnimationModeの引数が間違っています。ZTLuaAnimationMode(boolswitch)"},
        {"ZTLuaAnimationInterval({})",
         "ZTLuaAnimationIntervalの引数が間違っています。ZTLuaAnimationInterval(intervalms)"},
    };
    for (const ArgumentCase& c : cases) EXPECT_EQ(LuaErrorOf(c.call), c.message) << c.call;
    // Slot 1 is the one most of the failed calls named; it must still be empty in both sprite
    // tables, with nothing marked for redrawing.
    EXPECT_EQ(Tag(1), "");
    EXPECT_EQ(Sprite2Table()[1].name[0], '\0');
    EXPECT_FALSE(LuaAnimation().on);
    EXPECT_EQ(Rect(Dirty().area), kNothingDirty);
}

TEST_F(LuaSpritesTest, NumbersOutsideTheTablesAreLuaErrorsNamingTheNumber) {
    // The two families have tables of different size: 256 is already refused by ZTSp2Load, while
    // ZTSpLoad is tried with 1000. The message ends with the number as the script gave it.
    const ArgumentCase cases[] = {
        {"ZTSpLoad(1000, 'x')", "ZTSpLoadのスプライト番号が有効な領域を超えています。1000"},
        {"ZTSpMove(-1, 0, 0, 255)", "ZTSpMoveのスプライト番号が有効な領域を超えています。-1"},
        {"ZTSpGetPos(5000)", "ZTSpGetPosのスプライト番号が有効な領域を超えています。5000"},
        {"ZTSp2Load(256, 'x')", "ZTSp2Loadのスプライト番号が有効な領域を超えています。256"},
        {"ZTSp2Clear(-3)", "ZTSp2Clearのスプライト番号が有効な領域を超えています。-3"},
        {"ZTSp2GetInfo(999)", "ZTSp2GetInfoのスプライト番号が有効な領域を超えています。999"},
    };
    for (const ArgumentCase& c : cases) EXPECT_EQ(LuaErrorOf(c.call), c.message) << c.call;
}

TEST_F(LuaSpritesTest, GetFunctionsOfEmptySlotsRaiseTheirOwnText) {
    // Slot 4 is a valid number with nothing loaded, which is told apart from a number outside the
    // table.
    const ArgumentCase cases[] = {
        {"ZTSpGetInfo(4)", "ZTSpGetInfoがロードされていないスプライトの情報を得ようとしました。"},
        {"ZTSpGetPos(4)", "ZTSpGetPosがロードされていないスプライトの情報を得ようとしました。"},
        {"ZTSp2GetInfo(4)", "ZTSp2GetInfoがロードされていないスプライトの情報を得ようとしました。"},
        {"ZTSp2GetPos(4)", "ZTSp2GetPosがロードされていないスプライトの情報を得ようとしました。"},
    };
    for (const ArgumentCase& c : cases) EXPECT_EQ(LuaErrorOf(c.call), c.message) << c.call;
}

// A loaded sprite is shown at once, but beyond the right edge until it is moved.
TEST_F(LuaSpritesTest, LoadedSpriteWaitsBeyondTheRightEdgeUntilMoved) {
    Paint(Screens().background, kWidth, kHeight, Solid(0x202020));
    EXPECT_EQ(DirtyAfter(std::string("ZTSpLoad(5, '") + kThreeCells + "')"), kNothingDirty);
    EXPECT_EQ(Tag(5), kThreeCells);
    // The starting x is the screen width plus one, 64 + 1 = 65, with y 0 and full alpha.
    EXPECT_EQ(Values("ZTSpGetPos(5)"), "65,0,255");
    // Width, height and number of cells: the 30 pixel wide picture is shared by three cells of 10.
    EXPECT_EQ(Values("ZTSpGetInfo(5)"), "10,10,3");
    EXPECT_EQ(Sprites().visible[5], 1);

    // The load itself marked nothing dirty, so the whole screen is invalidated by hand to give the
    // update something to draw.
    Lua("ZTInvalidate(0, 0, 63, 47) ZTUpdate()");
    EXPECT_EQ(Shown(60, 0), 0x202020u);

    // The move repaints the old place (clipped to the screen) and the new one.
    EXPECT_EQ(DirtyAfter("ZTSpMove(5, 20, 30, 255)"), (std::array{20, 0, 63, 41}));
    // In the rectangle just checked, top 0 and right 63 come from the old place at x = 65, and
    // left 20 and bottom 30 + 10 + 1 = 41 from the new one.
    Lua("ZTUpdate()");
    EXPECT_EQ(Shown(20, 30), 0xFF0000u);
    EXPECT_EQ(Shown(29, 39), 0xFF0000u);
    // The sprite covers columns 20 to 29, so column 30 is the first that shows the background
    // again.
    EXPECT_EQ(Shown(30, 30), 0x202020u);
    // The update also empties the dirty rectangle; without that, later updates would keep
    // repainting this area.
    EXPECT_EQ(Rect(Dirty().area), kNothingDirty);

    // The alpha is kept as given; the blit draws an alpha past 254 at full strength.
    Lua("ZTSpMove(5, 20, 30, 300) ZTUpdate()");
    EXPECT_EQ(Values("ZTSpGetPos(5)"), "20,30,300");
    EXPECT_EQ(Shown(20, 30), 0xFF0000u);
}

TEST_F(LuaSpritesTest, CellsAreHeldToTheSpritesCells) {
    Lua(std::string("ZTSpLoad(5, '") + kThreeCells + "') ZTSpMove(5, 0, 0, 255)");
    // Cells count from 0, so with three of them 99 is held to 2 and -5 to 0, without an error.
    for (auto [cell, stored] : {std::pair{1, 1}, {99, 2}, {-5, 0}, {2, 2}}) {
        Lua("ZTSpCell(5, " + std::to_string(cell) + ")");
        EXPECT_EQ(Sprites().surfaces[5].cell, stored) << cell;
    }
    Lua("ZTSpCell(5, 1) ZTUpdate()");
    EXPECT_EQ(Shown(0, 0), 0x00FF00u);

    // An empty slot flagged visible takes no cell but is still repainted where it is.
    Sprites().visible[7] = 1;
    // With no surface the width and height count as 0, and the usual extra pixel at right and
    // bottom gives 4, 6, 5, 7.
    Sprites().x[7] = 4;
    Sprites().y[7] = 6;
    EXPECT_EQ(DirtyAfter("ZTSpCell(7, 2)"), (std::array{4, 6, 5, 7}));
    EXPECT_EQ(Sprites().surfaces[7].cell, 0);
}

// In mode 1 each cell carries its mask beside it, so one visible cell is half as wide.
TEST_F(LuaSpritesTest, CellWidthLeavesTheMaskOut) {
    Lua("ZTSpLoad(1, ':a/2;>40,8,#ffffff') ZTSp2Load(1, ':a/2;>40,8,#ffffff')");
    // 40 pixels over 2 cells are 20 each, and half of that is the mask, which leaves 10.
    EXPECT_EQ(Values("ZTSpGetInfo(1)"), "10,8,2");
    EXPECT_EQ(Values("ZTSp2GetInfo(1)"), "10,8");
}

TEST_F(LuaSpritesTest, ClearingAndHidingRepaintWhereTheSpriteWas) {
    Lua(std::string("ZTSpLoad(5, '") + kThreeCells + "') ZTSpMove(5, 10, 10, 255)");
    // The right and bottom edges are position + size + 1, so 10 + 10 + 1 = 21.
    EXPECT_EQ(DirtyAfter("ZTSpVisible(5, false)"), (std::array{10, 10, 21, 21}));
    // A second hide changes nothing and so asks for no repaint; only a real change of visibility
    // does.
    EXPECT_EQ(DirtyAfter("ZTSpVisible(5, false)"), kNothingDirty);
    EXPECT_EQ(DirtyAfter("ZTSpVisible(5, true)"), (std::array{10, 10, 21, 21}));

    EXPECT_EQ(DirtyAfter("ZTSpClear(5)"), (std::array{10, 10, 21, 21}));
    EXPECT_EQ(Tag(5), "");
    EXPECT_FALSE(SurfaceIsLoaded(Sprites().surfaces[5]));
    // Clearing drops the tag and the surface but leaves the visible flag set. The next clear finds
    // no loaded surface and marks nothing dirty in spite of that flag.
    EXPECT_EQ(Sprites().visible[5], 1);
    EXPECT_EQ(DirtyAfter("ZTSpClear(5)"), kNothingDirty);
    EXPECT_EQ(LuaErrorOf("ZTSpGetPos(5)"), "ZTSpGetPosがロードされていないスプライトの情報を得ようとしました。");
}

TEST_F(LuaSpritesTest, Sprite2LoadsWithNoSizeAndMovesWithItsRotationWithinATurn) {
    Lua(std::string("ZTSp2Load(3, '") + kThreeCells + "')");
    // The values come in the order of ZTSp2Move's arguments: centre, scale in percent, rotation,
    // alpha and operation. With scale 0 by 0 a new sprite has no area, and its centre sits at x =
    // 64, the screen width.
    EXPECT_EQ(Values("ZTSp2GetPos(3)"), "64,0,0,0,0,255,0");
    EXPECT_EQ(Values("ZTSp2GetInfo(3)"), "10,10");
    EXPECT_EQ(Sprite2Table()[3].visible, 1);

    // Whole turns are taken off and negative angles brought up: 725 - 720 = 5, -30 + 360 = 330,
    // and -720 ends at 0.
    for (auto [rotation, stored] : {std::pair{725, 5}, {-30, 330}, {360, 0}, {-720, 0}, {359, 359}}) {
        Lua("ZTSp2Move(3, 32, 24, 200, 100, " + std::to_string(rotation) + ", 128, 1)");
        EXPECT_EQ(Values("ZTSp2GetPos(3)"), "32,24,200,100," + std::to_string(stored) + ",128,1") << rotation;
    }

    // Twice as wide as high at 0 degrees: 20 x 10 around (32, 24).
    Lua("ZTSp2Move(3, 32, 24, 200, 100, 0, 255, 0) ZTInvalidate(0, 0, 63, 47) ZTUpdate()");
    // Half the size is 10 across and 5 down. Column 24 lies within 32 - 10 = 22, which it would
    // not without the doubled width, and row 17 lies above 24 - 5 = 19.
    EXPECT_EQ(Shown(32, 24), 0xFF0000u);
    EXPECT_EQ(Shown(24, 24), 0xFF0000u);
    EXPECT_EQ(Shown(32, 17), 0x000000u);
}

TEST_F(LuaSpritesTest, Sprite2ClearLeavesAHiddenSpriteAlone) {
    Lua(std::string("ZTSp2Load(3, '") + kThreeCells + "') ZTSp2Move(3, 32, 24, 100, 100, 0, 255, 0)");
    // The clear comes while the sprite is hidden, so it is ignored and the size can still be asked
    // for below.
    Lua("ZTSp2Visible(3, false) ZTSp2Clear(3)");
    EXPECT_EQ(Values("ZTSp2GetInfo(3)"), "10,10");
    EXPECT_EQ(Sprite2Table()[3].visible, 0);

    // The rectangle reaches 7 pixels from the centre each way. Half the diagonal of a 10 x 10
    // picture is about 7.07, so the area also has room for a turned sprite.
    EXPECT_EQ(DirtyAfter("ZTSp2Visible(3, true)"), (std::array{25, 17, 39, 31}));
    EXPECT_EQ(DirtyAfter("ZTSp2Clear(3)"), (std::array{25, 17, 39, 31}));
    EXPECT_EQ(LuaErrorOf("ZTSp2GetPos(3)"), "ZTSp2GetPosがロードされていないスプライトの情報を得ようとしました。");
    EXPECT_FALSE(SurfaceIsLoaded(Sprite2Table()[3].surface));
}

TEST_F(LuaSpritesTest, InvalidateGrowsTheDirtyRectangleWithinTheScreen) {
    // The result is the smallest rectangle around both: left from the second, right from the
    // first, top 6 and bottom 12.
    EXPECT_EQ(DirtyAfter("ZTInvalidate(5, 6, 7, 8) ZTInvalidate(2, 10, 3, 12)"), (std::array{2, 6, 7, 12}));
    EXPECT_EQ(DirtyAfter("ZTInvalidate(-10, -10, 1000, 1000)"), (std::array{0, 0, 63, 47}));
    // A rectangle wholly off the screen brings nothing on, and does no harm.
    Lua("ZTInvalidate(100, 100, 200, 200) ZTUpdate()");
    EXPECT_EQ(Values("ZTGetWindowSize()"), "64,48");
}

// The player's buttons and wheel reach the engine's window as messages; a Lua game takes them
// with ZTDoEvents and reads them once with ZTGetClick.
TEST_F(LuaSpritesTest, ClicksFromTheWindowAreReportedOnceAndCleared) {
    ASSERT_TRUE(platform::InitDisplay(true));
    // The engine's procedure takes the input; creating and closing this window starts or ends nothing.
    platform::CreateMainWindow(Screen().width, Screen().height, [](const platform::Message& message) -> intptr_t {
        // These two messages are kept from MainWndProc, which would otherwise run the engine's own
        // start and end work inside a test.
        if (message.id == platform::msg::Create || message.id == platform::msg::Destroy) return 0;
        return MainWndProc(message);
    });
    // A wheel message carries its distance in the high 16 bits. Going through uint16_t keeps the
    // sign of a negative delta from spreading: -120 becomes 0xFF88 and then 0xFF880000.
    const auto wheel = [](int16_t delta) { return static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16; };
    // At most two messages are injected before this runs, so eight rounds leave ample room to take
    // them all.
    const char* takeEvents = "for i = 1, 8 do ZTDoEvents() end";

    platform::InjectInput({platform::msg::RButtonDown, 0, platform::MakePointParam(3, 4)});
    platform::InjectInput({platform::msg::MouseWheel, wheel(-120), platform::MakePointParam(3, 4)});
    EXPECT_EQ(Values("ZTGetClick()"), "false,false,0,false,false") << "nothing before the events are taken";
    Lua(takeEvents);
    // The third value is the wheel and the fifth the right button going down. The second, the
    // right click, stays false until the button comes up.
    EXPECT_EQ(Values("ZTGetClick()"), "false,false,-120,false,true");
    // Reading is what clears the values; no further event is needed.
    EXPECT_EQ(Values("ZTGetClick()"), "false,false,0,false,false");

    platform::InjectInput({platform::msg::LButtonDown, 0, platform::MakePointParam(5, 6)});
    platform::InjectInput({platform::msg::LButtonUp, 0, platform::MakePointParam(5, 6)});
    Lua(takeEvents);
    // Pressing and releasing within one batch sets both the click and the button-down value, so a
    // quick click is not lost.
    EXPECT_EQ(Values("ZTGetClick()"), "true,false,0,true,false");

    platform::InjectInput({platform::msg::RButtonUp, 0, platform::MakePointParam(5, 6)});
    Lua(takeEvents);
    Lua("local left, right = ZTGetClick() zt_left, zt_right = tostring(left), tostring(right)");
    EXPECT_EQ(GlobalText("zt_left"), "false");
    EXPECT_EQ(GlobalText("zt_right"), "true");
    platform::DestroyMainWindow();
}

TEST_F(LuaSpritesTest, SkipModeWinsOverAutoMode) {
    struct Case {
        bool skip, automatic;
        const char* reported;
    };
    // With both modes on the answer is 1, the same as for skip alone.
    for (const Case& c : {Case{false, false, "0"}, Case{true, false, "1"}, Case{false, true, "2"}, Case{true, true, "1"}}) {
        Interpreter().skipMode = c.skip;
        Input().autoMode = c.automatic;
        EXPECT_EQ(Values("ZTGetSkip()"), c.reported) << c.skip << c.automatic;
    }
}

TEST_F(LuaSpritesTest, SleepMovesTheClockThatTimerReads) {
    // On the virtual clock ZTSleep advances the time itself, so the difference is exactly 250 and
    // the test does not wait. A negative wait leaves the clock where it is rather than turning it
    // back.
    Lua("zt_before = ZTTimer() ZTSleep(250) zt_slept = ZTTimer() - zt_before ZTSleep(-5)"
        " zt_negative = ZTTimer() - zt_before - zt_slept");
    EXPECT_EQ(GlobalText("zt_slept"), "250");
    EXPECT_EQ(GlobalText("zt_negative"), "0");
}

// The animation step calls the Lua function bound to ":animation" once its interval is over.
TEST_F(LuaSpritesTest, AnimationCallRunsWhenSwitchedOnAndItsIntervalHasPassed) {
    // The binding alone is not enough: the first ZTExecAnimation makes no call because the switch
    // is still off.
    LuaMaps().callbacks[":animation"] = "zt_anim";
    Lua("zt_calls = 0 function zt_anim() zt_calls = zt_calls + 1 return false end");
    Lua("ZTExecAnimation()");
    EXPECT_EQ(GlobalText("zt_calls"), "0");

    // SetUp moved the clock 1000 ms on, so the first step is due at once. The second comes at the
    // same instant and is held back by the interval of 100.
    Lua("ZTLuaAnimationInterval(100) ZTLuaAnimationMode(true) ZTExecAnimation() ZTExecAnimation()");
    EXPECT_EQ(GlobalText("zt_calls"), "1");
    // Exactly 100 ms later counts as over, so the call is made at the limit and not one tick after
    // it.
    Lua("ZTSleep(100) ZTExecAnimation()");
    EXPECT_EQ(GlobalText("zt_calls"), "2");
    // Switching on again starts the interval from the beginning of the clock.
    Lua("ZTLuaAnimationMode(true) ZTExecAnimation()");
    // No time passed since the second call, so this third one is due only to switching on again.
    EXPECT_EQ(GlobalText("zt_calls"), "3");
    Lua("ZTLuaAnimationMode(false) ZTSleep(500) ZTExecAnimation()");
    EXPECT_EQ(GlobalText("zt_calls"), "3");
    // The callbacks and their return values must leave nothing behind on the Lua stack.
    EXPECT_EQ(StackTop(), 0);
}

// The animation's redraw shows what the Lua function moved.
TEST_F(LuaSpritesTest, AnimationFunctionThatAsksForARedrawIsShown) {
    LuaMaps().callbacks[":animation"] = "zt_anim";
    Lua(std::string("ZTSpLoad(2, '") + kThreeCells + "')"
        " function zt_anim() ZTSpMove(2, 40, 20, 255) return true end");
    // The script never calls ZTUpdate. The true returned by zt_anim asks for the redraw, and (45,
    // 25) lies inside the red cell at 40 to 49 by 20 to 29.
    Lua("ZTLuaAnimationMode(true) ZTExecAnimation()");
    EXPECT_EQ(Shown(45, 25), 0xFF0000u);
}

}  // namespace
}  // namespace zent::test
