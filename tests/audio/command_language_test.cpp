/*
 * Checks the text commands that drive the sound manager, from cutting a line at its bars to the
 * calls that result. The token tests call the parsing helpers directly. The others go through a
 * fixture that hands each command to ExecuteCommand with a manager that writes its calls down as
 * strings, so a test can compare their order and arguments exactly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "audio/command_language.h"
#include "audio/text_numbers.h"

namespace zentrel {
namespace {

TEST(AudioCommandTokens, NextTokenSplitsAtTheFirstBar) {
    struct Case {
        std::string rest, token, left;
    } cases[] = {
        {"PLAY|bgm|0", "PLAY", "bgm|0"}, {"bgm", "bgm", ""}, {"|x", "", "x"}, {"a|", "a", ""}, {"", "", ""},
    };
    for (Case c : cases) {
        // The token starts filled, so the cases with an empty token also prove that the old
        // contents are replaced.
        std::string token = "old", rest = c.rest;
        NextToken(token, rest);
        EXPECT_EQ(token, c.token) << c.rest;
        EXPECT_EQ(rest, c.left) << c.rest;
    }
}

TEST(AudioCommandTokens, UpperCasingKeepsShiftJisTrailBytes) {
    // The literals are split because a hex escape takes every hex digit after it: unsplit, \x83ab
    // would be one oversized escape. Byte 0x83 leads a two-byte character, so the 'a' after it
    // must stay while the 'b' is raised.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"play", "PLAY"},
        {"Play1", "PLAY1"},
        {"\x83" "a" "b", "\x83" "a" "B"},  // 'a' is the trail byte of a two-byte character
        {"ab\xE0", "AB\xE0"},              // a lead byte that ends the keyword ends the pass
        {"\xA0x", "\xA0X"},                // half-width katakana is a single byte
    };
    for (Case c : cases) {
        std::string keyword = c.in;
        UpperCaseKeyword(keyword);
        EXPECT_EQ(keyword, c.out) << c.in;
    }
}

// Digits are joined across other characters, and a minus sign negates the whole even from the
// middle: 12-3 gives 123 and then -123. No digits at all give 0, not an error.
TEST(AudioCommandTokens, NumbersAndModesAreReadLeniently) {
    struct Case {
        std::string text;
        int32_t value;
    } numbers[] = {{"", 0}, {"8000", 8000}, {"12-3", -123}, {"abc", 0}, {"-", 0}, {"1,000", 1000}, {"-5x0", -50}};
    for (Case c : numbers) EXPECT_EQ(ParseLenientInt(c.text), c.value) << c.text;
    EXPECT_EQ(ParseLoadMode("0"), kLoadStatic);
    EXPECT_EQ(ParseLoadMode("1x"), kLoadStreamed);
    EXPECT_EQ(ParseLoadMode(""), kLoadAutomatic);
    EXPECT_EQ(ParseLoadMode("2"), kLoadAutomatic);
}

// Records what the commands ask of the manager; it plays nothing.
class RecordingManager : public CResourceManager {
public:
    std::vector<std::string> calls;
    // A call is written down whether or not it succeeds, so a refused step still shows in the
    // list.
    bool loadSucceeds = true;
    bool panSucceeds = true;
    bool playing = false;

    bool Load(const std::string& n, const std::string& f, int mode) override {
        return Note("Load " + n + " " + f + " " + std::to_string(mode), loadSucceeds);
    }
    bool Free(const std::string& n, int ms) override { return Note("Free " + n + " " + std::to_string(ms), true); }
    bool Play(const std::string& n, int ms) override { return Note("Play " + n + " " + std::to_string(ms), true); }
    bool PlayFree(const std::string& n, int ms) override { return Note("PlayFree " + n + " " + std::to_string(ms), true); }
    bool PlayLoop(const std::string& n, int ms) override { return Note("PlayLoop " + n + " " + std::to_string(ms), true); }
    bool Stop(const std::string& n, int ms) override { return Note("Stop " + n + " " + std::to_string(ms), true); }
    bool SetPan(const std::string& n, int p, int ms) override {
        return Note("SetPan " + n + " " + std::to_string(p) + " " + std::to_string(ms), panSucceeds);
    }
    bool SetVolume(const std::string& n, int v, int ms) override {
        return Note("SetVolume " + n + " " + std::to_string(v) + " " + std::to_string(ms), true);
    }
    bool IsPlaying(const std::string&) override { return playing; }
    bool ResetAll() override { return Note("ResetAll", true); }

private:
    bool Note(std::string call, bool result) {
        calls.push_back(std::move(call));
        return result;
    }
};

class AudioCommands : public ::testing::Test {
protected:
    int Run(const std::string& command) {
        // Each check sees the calls of its own command alone; text is not reset and carries over
        // between runs in one test.
        manager.calls.clear();
        CommandContext context{manager, nullptr, text};
        return ExecuteCommand(context, command);
    }
    RecordingManager manager;
    char text[256] = "untouched";
};

TEST_F(AudioCommands, KeywordsAreUpperCasedButArgumentsKeepTheirCase) {
    EXPECT_EQ(Run("play|bgm|0"), 1);
    EXPECT_EQ(manager.calls, std::vector<std::string>{"Play bgm 0"});
    Run("Play|BGM|250");
    EXPECT_EQ(manager.calls, std::vector<std::string>{"Play BGM 250"});
    Run("VOLUME|bgm|12-3");
    EXPECT_EQ(manager.calls, std::vector<std::string>{"SetVolume bgm -123 0"});
    Run("VOLUME|bgm|abc|x");
    EXPECT_EQ(manager.calls, std::vector<std::string>{"SetVolume bgm 0 0"});
    EXPECT_STREQ(text, "untouched");
}

TEST_F(AudioCommands, UnknownKeywordsDoNothingAndTheEmptyCommandResetsAll) {
    EXPECT_EQ(Run("PLAYX|bgm"), 0);
    EXPECT_TRUE(manager.calls.empty());
    // An empty command is a reset, not an unknown keyword: it returns 1 and makes the same call as
    // RESETSTATE.
    EXPECT_EQ(Run(""), 1);
    EXPECT_EQ(manager.calls, std::vector<std::string>{"ResetAll"});
    EXPECT_EQ(Run("resetstate"), 1);
    EXPECT_EQ(manager.calls, std::vector<std::string>{"ResetAll"});
    EXPECT_EQ(Run("MP3CODEC"), 1);
}

TEST_F(AudioCommands, PlayExLoadsSetsLevelsAndPlaysInOrder) {
    // After the name and file come mode, volume, pan and time. The mode text 1 arrives as 2, the
    // streamed mode, because 0 stands for automatic. Volume and pan are set with a time of 0
    // before the sound starts, and 2000 goes to the play call.
    EXPECT_EQ(Run("PLAYEX|bgm|music/bgm01.ogg|1|8000|-20|2000"), 1);
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"Load bgm music/bgm01.ogg 2", "SetVolume bgm 8000 0",
                                                       "SetPan bgm -20 0", "PlayFree bgm 2000"}));
    EXPECT_EQ(Run("PLAYLOOPEX|bgm|a.ogg"), 1);
    EXPECT_EQ(manager.calls.back(), "PlayLoop bgm 0");
}

TEST_F(AudioCommands, PlayExStopsAtAFailedStepAndFreesWhatItLoaded) {
    manager.loadSucceeds = false;
    EXPECT_EQ(Run("PLAYEX|x|missing.ogg"), 0);
    EXPECT_EQ(manager.calls, std::vector<std::string>{"Load x missing.ogg 0"});
    manager.loadSucceeds = true;
    manager.panSucceeds = false;
    // The load has succeeded by the time the pan fails, so the sound is freed and never played;
    // after the failed load above there is nothing to free.
    EXPECT_EQ(Run("PLAYEX|x|se.wav|0|10000|0|0"), 0);
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"Load x se.wav 1", "SetVolume x 10000 0", "SetPan x 0 0", "Free x 0"}));
}

TEST_F(AudioCommands, AnExclamationMarkNameIsGeneratedAndHandedBackBeforeTheLoad) {
    manager.loadSucceeds = false;
    // The load fails here, yet text already holds the name, so it is written before the load is
    // tried.
    EXPECT_EQ(Run("LOAD|!|se.wav|0"), 0);
    ASSERT_EQ(manager.calls.size(), 1u);
    EXPECT_TRUE(std::regex_match(text, std::regex("z-[0-9a-f]{32}"))) << text;
    EXPECT_EQ(manager.calls[0], std::string("Load ") + text + " se.wav 1");
}

TEST_F(AudioCommands, WaitingEndsAtOnceForUnknownAndLoopingSounds) {
    EXPECT_EQ(Run("WAITPLAYING|nothing"), 0);
    manager.playing = false;
    EXPECT_EQ(Run("PLAYEXWAIT|se|se.wav"), 1);  // nothing plays: the wait ends at once
}

}  // namespace
}  // namespace zentrel
