#include <string>

#include "host/core/dispatch/dll_cache.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/script_text.h"
#include "tests/interpreter/script_fixture.h"

namespace zent::test {
namespace {

using FatalErrorTextTest = GameFolderFixture;

int32_t PositionOf(const std::string& needle) {
    return static_cast<int32_t>(std::string(Script().Data(), static_cast<size_t>(Script().length)).find(needle));
}

std::string TextAt(int32_t position) {
    Script().position = position;
    return platform::Cp932ToUtf8(BuildFatalErrorText(platform::Utf8ToCp932("エラーです")));
}

TEST_F(FatalErrorTextTest, ZeroPaddedFileNameWhenOnlyThatExists) {
    WriteScript("00.txt", "bad\n");
    LoadScript();
    EXPECT_EQ(TextAt(3), "エラーです\n\n00.txt line:1\nbad");
}

TEST_F(FatalErrorTextTest, LineCountsRestartInEachFile) {
    WriteScript("0.txt", "a\nb");
    WriteScript("3.txt", "first\nsecond line");
    LoadScript();
    // The excerpt reaches three newlines back (here through the empty lines of absent files 1
    // and 2): earlier lines begin with '|', the current one with '>'.
    EXPECT_EQ(TextAt(PositionOf("second") + 6), "エラーです\n\n3.txt line:2\n\n|\n|first\n>second");
}

TEST_F(FatalErrorTextTest, ExcerptFromTheStartOfTheText) {
    WriteScript("0.txt", "one\ntwo");
    LoadScript();
    EXPECT_EQ(TextAt(PositionOf("two") + 2), "エラーです\n\n0.txt line:2\none\n>tw");
}

TEST_F(FatalErrorTextTest, ContainersNameTheContainerLine) {
    std::string text = "l1\nl2\nl3";
    for (char& c : text) c = static_cast<char>(c ^ 0x9D);
    WriteBytes("zentipt.zat", text);
    LoadScript();
    EXPECT_EQ(TextAt(PositionOf("l3") + 1), "エラーです\n\nzentipt.zat line:3\nl1\n|l2\n>l");
}

TEST_F(FatalErrorTextTest, ZtExecCallNamesTheCommand) {
    WriteScript("0.txt", "x\n");
    LoadScript();
    int32_t appended = Script().length + 1;  // commands run from Lua are appended behind the text
    std::string command = "bg 1";
    std::copy(command.begin(), command.end(), Script().text.begin() + appended);
    SetZtExecCommandStart(appended);
    EXPECT_EQ(TextAt(appended + 3), "エラーです\n\nZTExec呼び出し:bg 1");
    SetZtExecCommandStart(-1);
}

TEST_F(FatalErrorTextTest, ReportEndsTheProgramWithNonZeroCode) {
    WriteScript("0.txt", "x\n");
    LoadScript();
    try {
        FatalScriptError(platform::Utf8ToCp932("構文エラー"), "m");
        FAIL();
    } catch (const platform::ProgramExit& end) {
        EXPECT_NE(end.code, 0);
    }
    EXPECT_EQ(LastFatal().caption, "構文エラー");
}

TEST(DllCache, EachDistinctNameTakesASlotAndMissingOnesAreRemembered) {
    // The test library is built beside the test programs, where the loader looks last.
    EXPECT_NE(GetDllProc("zent_test_plugin.dll", "ZentTestEntry"), nullptr);
    EXPECT_EQ(GetDllProc("zent_test_plugin.dll", "NoSuchEntry"), nullptr);
    EXPECT_NE(GetDllProc("ZENT_TEST_PLUGIN.DLL", "ZentTestEntry"), nullptr);  // a second slot, same file
    for (int i = 0; i < 254; ++i) EXPECT_EQ(GetDllProc("missing" + std::to_string(i) + ".dll", "x"), nullptr);
    // 256 slots are now taken: a further name is refused without loading, known names still work.
    EXPECT_EQ(GetDllProc("dll\\zent_test_plugin.dll", "ZentTestEntry"), nullptr);
    EXPECT_NE(GetDllProc("zent_test_plugin.dll", "ZentTestEntry"), nullptr);
    FreeDllCache();
    EXPECT_NE(GetDllProc("dll\\zent_test_plugin.dll", "ZentTestEntry"), nullptr);
    FreeDllCache();
}

}  // namespace
}  // namespace zent::test
