/*
 * Compares the Lua source that the glue functions generate with the exact bytes expected, then
 * checks when such text is run. The text cases need no host: they call a builder and compare its
 * string. The run tests use the host fixture, whose log records the executed texts in order, and
 * switch its streaming flag to see which texts wait. Text handed over as deferrable during
 * streaming runs only once RunDeferredLua is called.
 */
#include <gtest/gtest.h>

#include <string>

#include "layer/shell/lua_glue.h"
#include "platform/system/sjis_text.h"
#include "tests/morrow/effect_test_host.h"

namespace zent::morrow {
namespace {

using testing::LuaLog;

struct TextCase {
  // Becomes the last part of the test name, so it must be unique and made of letters, digits or
  // underscores.
  const char* label;
  std::string text;
  std::string expected;
};

class LuaGlueTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(LuaGlueTextTest, MatchesByteForByte) { EXPECT_EQ(GetParam().text, GetParam().expected); }

// Spaces count, including the odd ones in ZTZTsprite[ 3 ]. Japanese parts are compared in code
// page 932, hence SJ around them. The long brackets carry the command unescaped, so the line break
// in "blur(50)@2\nx" arrives as it is. Cell -1 means all cells and leaves the number out: [7]
// instead of [7,2]. Strengths appear as percent, 0.5 as 50 and -0.25 as -25. A save joins name and
// argument with an @, so "@copy" yields two in a row.
INSTANTIATE_TEST_SUITE_P(
    Texts, LuaGlueTextTest,
    ::testing::Values(
        TextCase{"ClearA", ClearMirrorText(MirrorReset::kFirstSpritePrefix, -1),
                 SJ("--ZTMorrow内部処理A\n") +
                     "if(ZTZTsprite and ZTZTsprite[-1])then ZTZTsprite[-1].effect='' end"},
        TextCase{"ClearB", ClearMirrorText(MirrorReset::kLayerReset, 12),
                 SJ("--ZTMorrow内部処理B\n") +
                     "if(ZTZTsprite and ZTZTsprite[12])then ZTZTsprite[12].effect='' end"},
        TextCase{"CommandC", AppendCommandText(3, "blur(50)@2\nx"),
                 SJ("--ZTMorrow内部処理C\n") +
                     "if(ZTZTsprite and ZTZTsprite[3])then ZTZTsprite[ 3 ].effect=ZTZTsprite[ 3 "
                     "].effect..[=======[blur(50)@2\nx]=======]..';'; end"},
        TextCase{"TargetDWithCell", AppendTargetText(7, 2),
                 SJ("--ZTMorrow内部処理D\n") +
                     "if(ZTZTsprite and ZTZTsprite[7])then ZTZTsprite[7].effect=(ZTZTsprite[7]."
                     "effect or '')..'[7,2]' end"},
        TextCase{"TargetDAllCells", AppendTargetText(7, -1),
                 SJ("--ZTMorrow内部処理D\n") +
                     "if(ZTZTsprite and ZTZTsprite[7])then ZTZTsprite[7].effect=(ZTZTsprite[7]."
                     "effect or '')..'[7]' end"},
        TextCase{"AreaInitE", AppendAreaInitText(4),
                 "if(ZTZTsprite and ZTZTsprite[4])then ZTZTsprite[4].effect=(ZTZTsprite[4].effect "
                 "or '')..'areainit;' end"},
        TextCase{"SaveF", AppendSaveText(4, "save", "@copy,50p"),
                 "if(ZTZTsprite and ZTZTsprite[4])then ZTZTsprite[ 4 ].effect=ZTZTsprite[ 4 "
                 "].effect..[=======[save@@copy,50p]=======]..';'; end"},
        TextCase{"AppliedEffect", AppendAppliedEffectText(5, "blur", 0.5f, "3"),
                 "if(ZTZTsprite and ZTZTsprite[5])then ZTZTsprite[5 ].effect=(ZTZTsprite[5].effect "
                 "or '')..'blur(50)'..[======[3]======]..';' end"},
        TextCase{"Redraw", RedrawSpriteText(9),
                 "local lx,ly=ZTSpGetPos(9) local w,h=ZTSpGetInfo(9) ZTInvalidate(lx,ly,lx+w,ly+h)"},
        TextCase{"RecreateWithMask", RecreateSpriteText(9, 3, 60, 20, true),
                 "ZTSpLoad(9,':a/3;>60,20,#ffffff');"},
        TextCase{"RecreateWithoutMask", RecreateSpriteText(9, 1, 10, 20, false),
                 "ZTSpLoad(9,':c/1;>10,20,#ffffff');"},
        TextCase{"Hide", HideSpriteText(9), "ZTSpVisible(9,false);"},
        TextCase{"Move", MoveSpriteText(9, -3, 641, 255), "ZTSpMove(9,-3,641,255);"},
        TextCase{"ParseError", ParseErrorText("[5]blur(x"),
                 "alert([======[" +
                     SJ("命令解析中に内部エラーが発生しました。\n渡した文字列を確認してください。\n") +
                     "--------------------\n[5]blur(x]======],[[" + SJ("ZTMorrow内部エラー") + "]])"},
        TextCase{"SpriteError", SpriteErrorText("cell", -0.25f, "x"),
                 "alert([======[" +
                     SJ("スプライトへの命令を個別処理中に内部エラーが発生しました。\n"
                        "引数を確認してください。\n") +
                     "--------------------\ncell(-25)x]======],[[" + SJ("ZTMorrow内部エラー") +
                     "]])"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.label); });

TEST(LuaGlueStrength, PercentIsTruncatedNotRounded) {
  EXPECT_EQ(StrengthPercent(1.0f), 100);
  EXPECT_EQ(StrengthPercent(0.5f), 50);
  EXPECT_EQ(StrengthPercent(-0.5f), -50);
  // 0.123 is 12.3 percent, and the fraction is dropped because the generated text takes a whole
  // number.
  EXPECT_EQ(StrengthPercent(0.123f), 12);
}

class LuaGlueRunTest : public testing::EffectHostTest {};

TEST_F(LuaGlueRunTest, DeferrableTextsWaitWhileStreamingWorksAndRunInOrder) {
  SetStreamWorking(true);
  RunLuaDeferrable("first");
  RunLuaNow("now");
  RunLuaDeferrable("second");
  // "now" overtakes "first" although it was issued later, since RunLuaNow ignores the streaming
  // flag.
  EXPECT_EQ(LuaLog(), (std::vector<std::string>{"now"}));
  SetStreamWorking(false);
  // Clearing the flag does not run the waiting texts by itself in this test; this call does,
  // oldest first.
  RunDeferredLua();
  EXPECT_EQ(LuaLog(), (std::vector<std::string>{"now", "first", "second"}));
  // The queue was emptied by the first call, so a second one must not run the texts again.
  RunDeferredLua();
  EXPECT_EQ(LuaLog().size(), 3u);
}

TEST_F(LuaGlueRunTest, UnboundBridgeRunsNothing) {
  // Without this function there is no way into Lua. Both ways of running a text have to return
  // quietly instead of calling through the null pointer.
  Bindings().doString = nullptr;
  RunLuaNow("x");
  RunLuaDeferrable("y");
  EXPECT_TRUE(LuaLog().empty());
}

}  // namespace
}  // namespace zent::morrow
