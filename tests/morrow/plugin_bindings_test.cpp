/*
 * Tests that the plug-in's table of function pointers and screen sizes leads to the running
 * program's own exports and Lua bridge. The fixture binds the table before each test; Initialize
 * can then be called again to add an effect state and read the screen anew.
 */
#include <gtest/gtest.h>

#include "include/zent/host_exports.h"
#include "layer/shell/effect_state.h"
#include "tests/morrow/morrow_fixture.h"

namespace zent::test {
namespace {

using BindingsTest = MorrowTest;

TEST_F(BindingsTest, BindsTheRunningProgramsExportsAndTheLuaBridge) {
    const morrow::PluginBindings& b = morrow::Bindings();
    EXPECT_EQ(b.getSpriteDIB, &::GetSpriteDIB);
    EXPECT_EQ(b.allocDIB, &::AllocDIB);
    EXPECT_EQ(b.doString, LuaEntries().dostring) << "the same bridge as the host's";
    EXPECT_EQ(b.screenWidth, kScreenWidth);
    // 16 pixels at 3 bytes give 48, which needs no padding.
    EXPECT_EQ(b.screenStride, 48);
}

TEST_F(BindingsTest, EachInitializeAddsAStateAndRereadsTheScreenWithoutBindingAgain) {
    const auto before = morrow::EffectStateRecord().states.size();
    const auto boundSpriteData = morrow::Bindings().getSpriteData;
    Screen().width = 10;
    Initialize("ignored");
    Initialize("");
    // The text passed makes no difference to the count: both calls add one state.
    EXPECT_EQ(morrow::EffectStateRecord().states.size(), before + 2);
    EXPECT_EQ(morrow::Bindings().getSpriteData, boundSpriteData);
    EXPECT_EQ(morrow::Bindings().screenWidth, 10);
    EXPECT_EQ(morrow::Bindings().screenStride, 32) << "30 bytes padded to a multiple of 4";
    Screen().width = kScreenWidth;
    Initialize("");  // the tests after find the plug-in bound to the fixture's screen again
}

TEST_F(BindingsTest, ForwardersDescribeEmptySpritesAsEmpty) {
    PlainSprite(2, 3, 2, 0x102030);
    int cellWidth = -1, height = -1, cells = -1;
    EXPECT_EQ(morrow::HostGetSpriteData(2, &cellWidth, &height, &cells), 1);
    EXPECT_EQ(cellWidth, 3);
    DibInfo info{};
    morrow::HostGetSpriteDIB(2, &info);
    EXPECT_EQ(info.width, 3);
    // info still describes sprite 2 here, so a width of 0 proves that the call overwrites it for
    // an empty sprite.
    morrow::HostGetSpriteDIB(4, &info);
    EXPECT_EQ(info.width, 0);
}

}  // namespace
}  // namespace zent::test
