/*
 * Calls the plugin's Lua functions without a Lua interpreter. The fixture replaces the function
 * pointers in State() with small lambdas that read from Arguments() and push to Results(). Call
 * fills the first, empties the second, goes through CallFromLua and hands back what was pushed.
 * The tests then compare these values, and where a function has an outside effect they also look
 * at the file system, the process priority or the error output. Dialog answers have to be
 * scheduled, and injected input pumped, before the call that depends on them.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <utime.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "fennick/lua_calls.h"
#include "fennick/lua_functions.h"
#include "fennick/script_hosting.h"
#include "platform/system/codepage.h"
#include "tests/fennick/fennick_fixture.h"
#include "tests/support/scripted_lines.h"
#include "tests/support/temp_paths.h"

namespace fennick_test {
namespace {

using fennick::State;

// A Lua stack stand-in: the arguments a script passed and the values the function pushed.
struct Nil {
    // A std::variant can be compared only if its alternatives can, and the tests compare whole
    // vectors of LuaValue.
    bool operator==(const Nil&) const = default;
};
using LuaValue = std::variant<Nil, int, bool, std::string>;

std::vector<LuaValue>& Arguments() {
    static std::vector<LuaValue> values;
    return values;
}
std::vector<LuaValue>& Results() {
    static std::vector<LuaValue> values;
    return values;
}
const LuaValue* Argument(int index) {
    return index >= 1 && index <= static_cast<int>(Arguments().size()) ? &Arguments()[index - 1] : nullptr;
}
// Keeps the sprite numbers in the order they were asked for, which shows where a search stopped.
std::vector<int>& SpritesAsked() {
    static std::vector<int> sprites;
    return sprites;
}

class LuaFunctions : public FennickTest {
protected:
    void SetUp() override {
        FennickTest::SetUp();
        fennick::UtilityPluginState& s = State();
        s.zlGetTop = [](LuaStateHandle) { return static_cast<int>(Arguments().size()); };
        // An argument that was not passed and an explicit Nil both count as nil.
        s.zlIsNil = [](LuaStateHandle, int i) {
            const LuaValue* v = Argument(i);
            return (!v || std::holds_alternative<Nil>(*v)) ? 1 : 0;
        };
        // Only strings are handed out; an integer gives null. The pointer leads into Arguments()
        // and is good until the next Call replaces the values.
        s.zlToString = [](LuaStateHandle, int i) -> const char* {
            const LuaValue* v = Argument(i);
            if (v && std::holds_alternative<std::string>(*v)) return std::get<std::string>(*v).c_str();
            return nullptr;
        };
        s.zlToInteger = [](LuaStateHandle, int i) {
            const LuaValue* v = Argument(i);
            return v && std::holds_alternative<int>(*v) ? std::get<int>(*v) : 0;
        };
        s.zlPushInteger = [](LuaStateHandle, int v) { Results().emplace_back(v); };
        // Lua passes booleans as int, so the value is turned into a bool here to land in the bool
        // alternative and not the int one.
        s.zlPushBoolean = [](LuaStateHandle, int v) { Results().emplace_back(v != 0); };
        s.zlPushString = [](LuaStateHandle, const char* t) { Results().emplace_back(std::string(t)); };
        // A width of 0 is how a sprite that is not loaded looks, so only sprites 5 and 6 exist in
        // these tests.
        s.getSpriteDIB = [](int sprite, DibInfo* out) {
            SpritesAsked().push_back(sprite);
            out->width = (sprite == 5 || sprite == 6) ? 40 : 0;
        };
        Results().clear();
        SpritesAsked().clear();
    }

    static std::vector<LuaValue> Call(fennick::LuaFunction function, std::vector<LuaValue> arguments = {}) {
        Arguments() = std::move(arguments);
        Results().clear();
        const int count = fennick::CallFromLua(nullptr, function);
        EXPECT_EQ(count, static_cast<int>(Results().size()));
        return Results();
    }
};

std::vector<LuaValue> Texts(std::initializer_list<const char*> texts) {
    std::vector<LuaValue> values;
    for (const char* t : texts) values.emplace_back(std::string(t));
    return values;
}

TEST_F(LuaFunctions, UnboundWithoutTheBridgeNothingRunsAndTheNextCallTriesAgain) {
    // A game folder that ships no Lua bridge.
    const std::filesystem::path before = std::filesystem::current_path();
    const std::filesystem::path empty = zent::test::ProcessTempPath("no-bridge");
    std::filesystem::create_directories(empty);
    std::filesystem::current_path(empty);
    // Dropping the binding makes the next call look for the bridge again, this time in the empty
    // folder. The call then pushes nothing, and bound stays false so that a later call can try
    // once more.
    State().bound = false;
    EXPECT_TRUE(Call(fennick::LuaGetRate).empty());
    EXPECT_FALSE(State().bound);
    // The old folder has to come back before the empty one is removed, and other tests here use
    // file names relative to it.
    std::filesystem::current_path(before);
    std::filesystem::remove(empty);
}

TEST_F(LuaFunctions, SpexistIsTrueOnlyWhenEverySpriteIsLoaded) {
    EXPECT_EQ(Call(fennick::LuaSpriteExists), std::vector<LuaValue>{true}) << "no sprites named";
    EXPECT_EQ(Call(fennick::LuaSpriteExists, {5, 6}), std::vector<LuaValue>{true});
    EXPECT_EQ(Call(fennick::LuaSpriteExists, {5, 7, 6}), std::vector<LuaValue>{false});
    // The list covers all three calls: none from the first, 5 and 6 from the second, then 5 and 7.
    // The 6 after the missing 7 is not asked for.
    EXPECT_EQ(SpritesAsked(), (std::vector<int>{5, 6, 5, 7})) << "the first missing sprite ends the search";
}

TEST_F(LuaFunctions, ClipboardTextGoesOutAndComesBack) {
    // The text travels as code page 932 bytes, and the same bytes have to come back.
    const std::string text = platform::Utf8ToCp932("表示テキスト");
    EXPECT_EQ(Call(fennick::LuaSetClipboard, {LuaValue(text), LuaValue(std::string("second"))}),
              std::vector<LuaValue>{true});
    EXPECT_EQ(Call(fennick::LuaGetClipboard), std::vector<LuaValue>{text}) << "the first text that succeeds";
    EXPECT_EQ(Call(fennick::LuaSetClipboard), std::vector<LuaValue>{false}) << "no text to set";
}

TEST_F(LuaFunctions, RateIsTheScaleInWholePercent) {
    // The fraction is cut off, not rounded: 1.239 gives 123 and not 124.
    for (const auto& [scale, percent] : {std::pair{1.0, 100}, {1.5, 150}, {1.239, 123}, {0.5, 50}}) {
        State().scale = scale;
        EXPECT_EQ(Call(fennick::LuaGetRate), std::vector<LuaValue>{percent}) << scale;
    }
}

TEST_F(LuaFunctions, GetfiletimeGivesTheLocalModificationTimeAndRemembersThePath) {
    const std::string name = "filetime_probe.txt";
    std::ofstream(name) << "x";
    std::tm local{};
    local.tm_year = 2021 - 1900;
    // Months count from 0 in std::tm, so 2 is March, and the function is expected to answer 3.
    local.tm_mon = 2;
    local.tm_mday = 4;
    local.tm_hour = 5;
    local.tm_min = 6;
    local.tm_sec = 7;
    // A negative value lets mktime work out whether summer time applies, so the expected hour
    // holds in whatever time zone the test runs.
    local.tm_isdst = -1;
    const utimbuf times{std::mktime(&local), std::mktime(&local)};
    ASSERT_EQ(::utime(name.c_str(), &times), 0);

    const std::vector<LuaValue> expected{2021, 3, 4, 5, 6, 7};
    EXPECT_EQ(Call(fennick::LuaGetFileTime, Texts({"filetime_probe.txt"})), expected);
    EXPECT_EQ(Call(fennick::LuaGetFileTime), expected) << "asked again without a path";
    // A file that is not there gives no values at all, yet its path replaces the remembered one,
    // as the check of fileTimePath below shows.
    EXPECT_TRUE(Call(fennick::LuaGetFileTime, Texts({"no_such_file.txt"})).empty());
    EXPECT_TRUE(Call(fennick::LuaGetFileTime, {LuaValue(std::string(1024, 'a'))}).empty()) << "too long";
    EXPECT_EQ(State().fileTimePath, "no_such_file.txt") << "a refused path leaves the last one";
    std::filesystem::remove(name);
}

TEST_F(LuaFunctions, CancelledChoosecolorGivesTheInitialAndCustomColours) {
    zent_test::LimitRunTime(60000);
    // Call does not return while the dialog is open, so the answers are queued first, one for each
    // of the three calls.
    zent_test::ScheduleLines({{10, "answer cancel"}, {20, "answer cancel"}, {30, "answer cancel"}});
    const std::vector<LuaValue> chosen = Call(fennick::LuaChooseColour, Texts({"#ff0000,#00ff00"}));
    // Seventeen is the initial colour plus sixteen custom ones. The check has to stop the test
    // here, since the lines below index into the vector.
    ASSERT_EQ(chosen.size(), 17u);
    EXPECT_EQ(chosen[0], LuaValue(std::string("ff0000")));
    EXPECT_EQ(chosen[1], LuaValue(std::string("00ff00")));
    EXPECT_EQ(chosen[2], LuaValue(std::string("0000ff"))) << "the second default custom colour is blue";

    const std::vector<LuaValue> blank = Call(fennick::LuaChooseColour, Texts({"#ff0000, #00ff00"}));
    EXPECT_EQ(blank[0], LuaValue(std::string("ff0000")));
    EXPECT_EQ(blank[1], LuaValue(std::string("000000"))) << "the blank ends the list";
    EXPECT_EQ(Call(fennick::LuaChooseColour).front(), LuaValue(std::string("000000")));
    zent_test::EndRunTimeLimit();
}

TEST_F(LuaFunctions, ClicksAreReportedOnceThenCleared) {
    Run("makewindow");
    const uint32_t window = State().pluginWindow;
    const auto at = platform::MakePointParam(30, 40);
    for (uint32_t id : {platform::msg::LButtonDown, platform::msg::LButtonUp, platform::msg::RButtonDown})
        platform::InjectInput({id, 0, at, window});
    // The wheel movement sits in the upper 16 bits. 0xFF88 read as a signed number is -120, one
    // notch of 120 towards the user, and is reported as -1.
    platform::InjectInput({platform::msg::MouseWheel, static_cast<uintptr_t>(0xFF88) << 16, 0, window});
    PumpAll();
    // The right button is pressed but not released here, which leaves one of the four button flags
    // false.
    EXPECT_EQ(Call(fennick::LuaGetClick), (std::vector<LuaValue>{true, false, -1, true, true}));
    EXPECT_EQ(Call(fennick::LuaGetClick), (std::vector<LuaValue>{false, false, 0, false, false}));
}

TEST_F(LuaFunctions, MouseOffThePictureIsMinusOneUnlessAnArgumentAsksForThePoint) {
    struct Case {
        int x, y;
        std::vector<LuaValue> arguments;
        std::vector<LuaValue> expected;
    };
    // The picture is 800 wide, so x runs from 0 to 799 and 800 is already outside. A nil argument
    // counts as none; the 1 in the last case asks for the raw point, even at -5.
    const Case cases[] = {
        {120, 45, {}, {120, 45}},
        {-5, 20, {}, {-1, -1}},
        {800, 20, {}, {-1, -1}},
        {-5, 20, {Nil{}}, {-1, -1}},
        {-5, 20, {1}, {-5, 20}},
    };
    for (const Case& c : cases) {
        platform::WarpPointer(c.x, c.y);
        EXPECT_EQ(Call(fennick::LuaGetMouse, c.arguments), c.expected) << c.x << "," << c.y;
    }
}

TEST_F(LuaFunctions, GetkeyJoinsTheNamesAndNeedsAHeldKey) {
    platform::InjectKey('A', true);
    // The key counts as held only once its message has been handled, so the queue is emptied
    // before asking.
    while (platform::ProcessOneMessage()) {
    }
    EXPECT_EQ(Call(fennick::LuaGetKey, Texts({"left", "a"})), std::vector<LuaValue>{1});
    // One argument may hold several names with commas between them, and a single held key among
    // all the names is enough for 1.
    EXPECT_EQ(Call(fennick::LuaGetKey, Texts({"left", "A,comma"})), std::vector<LuaValue>{1});
    EXPECT_EQ(Call(fennick::LuaGetKey, Texts({"left", "Comma"})), std::vector<LuaValue>{0});
    EXPECT_EQ(Call(fennick::LuaGetKey), std::vector<LuaValue>{0});
    platform::InjectKey('A', false);
    while (platform::ProcessOneMessage()) {
    }
    EXPECT_EQ(Call(fennick::LuaGetKey, Texts({"a"})), std::vector<LuaValue>{0});
}

TEST_F(LuaFunctions, MkpathMakesTheFoldersButNotTheFileAfterTheLastSeparator) {
    std::filesystem::remove_all("mkpath_probe");
    // Backslashes separate folders as in a Windows path. The part after the last one, save.dat, is
    // taken as a file name and not created.
    EXPECT_TRUE(Call(fennick::LuaMakePath, Texts({"mkpath_probe\\inner\\save.dat"})).empty());
    EXPECT_TRUE(std::filesystem::is_directory("mkpath_probe/inner"));
    EXPECT_FALSE(std::filesystem::exists("mkpath_probe/inner/save.dat"));
    Call(fennick::LuaMakePath, Texts({"mkpath_probe_plain"}));
    EXPECT_FALSE(std::filesystem::exists("mkpath_probe_plain")) << "a bare name is a file";
    // Nothing is expected of a nil path beyond returning normally with a matching result count,
    // which Call checks.
    Call(fennick::LuaMakePath, {Nil{}});
    std::filesystem::remove_all("mkpath_probe");
}

TEST_F(LuaFunctions, CaptionAndExecutablePath) {
    EXPECT_TRUE(Call(fennick::LuaSetCaption, Texts({"caption"})).empty());
    const std::vector<LuaValue> path = Call(fennick::LuaGetExecutablePath);
    ASSERT_EQ(path.size(), 1u);
    // The answer is the full path with the program's name, not just its folder, so this check
    // depends on the test binary being called fennick_tests.
    EXPECT_TRUE(std::get<std::string>(path[0]).ends_with("/fennick_tests")) << std::get<std::string>(path[0]);
}

TEST_F(LuaFunctions, MacAddressIsEmptyOrSixUpperCaseHexPairs) {
    const std::vector<LuaValue> address = Call(fennick::LuaGetMacAddress);
    ASSERT_EQ(address.size(), 1u);
    const std::string text = std::get<std::string>(address[0]);
    if (text.empty()) return;  // a machine without a network adapter
    // Six pairs of digits and five colons make 17 characters; the colons stand at 2, 5, 8, 11 and
    // 14, where i % 3 is 2.
    ASSERT_EQ(text.size(), 17u);
    for (size_t i = 0; i < text.size(); ++i) {
        if (i % 3 == 2) EXPECT_EQ(text[i], ':');
        else EXPECT_TRUE(std::isdigit(text[i]) || (text[i] >= 'A' && text[i] <= 'F')) << text;
    }
}

TEST_F(LuaFunctions, SetpriorityLowersThePriorityAndIgnoresOtherWords) {
    const int before = ::getpriority(PRIO_PROCESS, 0);
    // The ignored word is tried first, while the priority is still untouched. After idle the
    // process sits at 19, the weakest nice value, and an ordinary user may not be allowed to go
    // back.
    Call(fennick::LuaSetPriority, Texts({"Below"}));
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), before) << "words are exact";
    EXPECT_TRUE(Call(fennick::LuaSetPriority, Texts({"idle"})).empty());
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), 19);
    ::setpriority(PRIO_PROCESS, 0, before);  // back where it was when the system allows it
}

TEST_F(LuaFunctions, SystemScriptsReportThatTheyCannotRun) {
    struct Case {
        std::vector<LuaValue> arguments;
        const char* message;
    };
    // Only the exact word js selects the JScript message; no second argument, or JS in capitals,
    // gives the VBScript one. The script text is repeated in the message, and without a script
    // nothing is written.
    const Case cases[] = {
        {Texts({"x = 1"}), ": VBScriptを実行できませんでした。\n-----------\nx = 1\n"},
        {Texts({"var x = ;", "js"}), ": JScriptを実行できませんでした。\n-----------\nvar x = ;\n"},
        {Texts({"x = 1", "JS"}), ": VBScriptを実行できませんでした。\n-----------\nx = 1\n"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(Call(fennick::LuaRunSystemScript, c.arguments).empty());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
    }
}

}  // namespace
}  // namespace fennick_test
