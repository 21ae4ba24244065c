// Every example on the authors' page of commands runs in the real engine and shows what the
// page says it shows: pixels of the screen or of a file it writes, and the texts it prints.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/audio/sound_files.h"
#include "tests/e2e/captured_mix.h"
#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"
#include "tests/support/commands_page.h"

namespace e2e {
namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00;
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;
// Far above the mixer's silence, far below a tone at full volume.
constexpr int kHeardPeak = 1000;

struct Pixel {
    int x, y;
    uint32_t rgb;
};

// Kernels that round floats may land a level away in another build.
bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int difference = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (difference < -2 || difference > 2) return false;
    }
    return true;
}

// Each run takes the shot "example" at 2000 ms, while the example's game waits for the click
// that follows.
constexpr const char* kInput = "2000 shot example\n2100 click 1 1\n";

// When, in ms of the engine's clock, the run's sound is heard.
struct Heard {
    uint32_t fromMs, toMs;
};

// What one example shows.
struct Expected {
    const char* example;
    std::vector<Pixel> screen{};  // pixels of the shot
    std::string said{};           // a text the run prints (message boxes print "caption: text")
    const char* file = nullptr;   // a picture the example writes into the game folder
    int fileWidth = 0, fileHeight = 0;
    std::vector<Pixel> filePixels{};
    int exitCode = 0;
    void (*furnish)(const GameFolder&) = nullptr;  // puts the files the page says its folder holds
    std::optional<Heard> heard{};
};

// The Ogg music game: the decoder's file, an intro of half a second and a loop part of 0.3 s.
void FurnishOggMusic(const GameFolder& game) {
    game.WriteBytes("oggdec.dll", "");
    game.WriteBytes("intro.ogg", zentrel::test::EncodeOgg(44100 / 2));
    game.WriteBytes("loop.ogg", zentrel::test::EncodeOgg(44100 * 3 / 10));
}

// The examples that a test of their own runs.
const std::set<std::string> kTestedElsewhere = {"first-game"};

const Expected kExpected[] = {
    {.example = "first-line", .said = "screen: 1024 x 768"},
    {.example = "if", .said = "if: yes"},
    // The line without ">" is the command "hello": a script error once the first page is clicked.
    {.example = "english", .said = "\"hello\"", .exitCode = 1},
    {.example = "csveof", .said = "row: apple 3\nrow: pear 5\n"},
    // The line of the save runs again after the load: %1 is 1 again, not 0 nor 2.
    {.example = "load-resumes", .said = "load: run 1, value 1\nload: run 2, value 1\n"},
    {.example = "btnwait-timeout", .said = "btnwait: -2 after 1000 ms"},
    {.example = "bexec-timeout", .said = "bexec: TIMEOUT -1"},
    // The name line of the text subroutine, then the line with the variables' values.
    {.example = "speaker", .said = "page: 太郎：\n花子さん、りんごを３個どうぞ。"},
    {.example = "fileinfo", .said = "fileinfo:\t0.txt\t0\t0"},
    // The command of system.lua reads its argument from the script line.
    {.example = "lua", .said = "greet: Hello, Lua."},
    {.example = "lua-plugin", .said = "spexist: true false"},
    // Sprites 5 and 6 as the game loads them.
    {"effects-game", {{100, 100, kRed}, {120, 100, kGreen}, {159, 139, kBlue}, {160, 100, kWhite}, {200, 100, kRed}}},
    // A blur mixes red and green where they meet; the brown shades keep the bands apart.
    {"effects",
     {{110, 120, kRed},
      {120, 120, 0x718D00},
      {130, 120, kGreen},
      {210, 120, 0x4C3B2B},
      {230, 120, 0x967555},
      {250, 120, 0x1D1610}}},
    {"strength", {{105, 120, 0x7F7F7F}, {125, 120, 0x7F7F7F}, {145, 120, 0x7F7F7F}, {205, 120, kRed}}},
    {"crop",
     {{110, 105, kRed},
      {119, 124, kRed},
      {120, 105, kGreen},
      {139, 124, kGreen},
      {109, 110, kWhite},
      {140, 110, kWhite},
      {115, 104, kWhite},
      {115, 125, kWhite}}},
    {"expand", {{100, 100, kRed}, {159, 139, kBlue}, {95, 120, kWhite}}, "size: 80 x 50"},
    // Half-size copies: 30 x 20, bands of 10 pixels that mix where they meet.
    {"save",
     {{300, 100, kRed},
      {315, 110, kGreen},
      {329, 119, kBlue},
      {330, 110, kWhite},
      {310, 120, kWhite},
      {100, 100, kRed}}},
    {"load", {{100, 100, kRed}, {115, 110, kGreen}, {129, 119, kBlue}, {130, 110, kWhite}, {110, 120, kWhite}}},
    {"merge",
     {{120, 110, kBlack},
      {129, 119, kBlack},
      {119, 110, kRed},
      {130, 119, kGreen},
      {125, 120, kGreen},
      {5, 5, kWhite}}},
    {"clear", {{200, 100, kRed}, {259, 139, kBlue}, {300, 100, kWhite}}},
    {"output", {}, "", "bands.png", 30, 20, {{2, 2, kRed}, {15, 10, kGreen}, {27, 17, kBlue}}},
    {"cell", {{100, 210, kYellow}, {114, 239, kYellow}, {115, 210, kBlue}, {129, 239, kBlue}, {130, 210, kWhite}}},
    // Long after the intro's half second, the loop part still sounds.
    {.example = "loopbgm-ogg", .said = "loopbgm: the loop part plays", .furnish = FurnishOggMusic, .heard = Heard{900, 1500}},
};

const Expected* ExpectedOf(const std::string& name) {
    for (const Expected& expected : kExpected)
        if (name == expected.example) return &expected;
    return nullptr;
}

std::vector<commands_page::Example> PageExamples() {
    return commands_page::Examples(commands_page::ReadPage(ZENT_COMMANDS_PAGE));
}

void CheckPixels(const std::string& path, const std::vector<Pixel>& pixels, const std::string& what) {
    const ShotPicture picture(path);
    ASSERT_TRUE(picture.Loaded()) << what << ": no " << path;
    for (const Pixel& pixel : pixels)
        EXPECT_PRED2(Near, picture.Rgb(pixel.x, pixel.y), pixel.rgb) << what << " at " << pixel.x << "," << pixel.y;
}

TEST(CommandsPageExamplesE2E, EachExampleShowsWhatThePageSays) {
    const std::vector<commands_page::Example> examples = PageExamples();
    ASSERT_FALSE(examples.empty()) << "no examples on " << ZENT_COMMANDS_PAGE;
    for (const commands_page::Example& example : examples) {
        if (kTestedElsewhere.contains(example.name)) continue;
        SCOPED_TRACE(example.name);
        const Expected* expected = ExpectedOf(example.name);
        if (!expected) {
            ADD_FAILURE() << "the example \"" << example.name << "\" has no expectation here";
            continue;
        }
        ASSERT_FALSE(example.script.empty()) << "no game above the example to run it in";
        GameFolder game;
        game.WriteBytes("ztlua.dll", "");
        game.WriteScript("0.txt", example.script);
        for (const commands_page::ExampleFile& file : example.files) game.WriteScript(file.name, file.text);
        if (expected->furnish) expected->furnish(game);
        RunOptions options;
        if (expected->heard) options.extraArgs = {"--audio-out", game.Path() + "/mix.wav"};
        const RunResult run = RunEngineWithInput(game, kInput, options);
        EXPECT_EQ(run.exitCode, expected->exitCode) << run.err;
        if (!expected->said.empty()) {
            EXPECT_NE((run.err + run.out).find(expected->said), std::string::npos) << run.err << run.out;
        }
        if (expected->heard) {
            const CapturedMix mix(game.ReadBytes("mix.wav"));
            EXPECT_GT(mix.Peak(expected->heard->fromMs, expected->heard->toMs), kHeardPeak) << "the sound";
        }
        if (!expected->screen.empty()) CheckPixels(game.Path() + "/example.png", expected->screen, "the screen");
        if (expected->file) {
            const ShotPicture file(game.Path() + "/" + expected->file);
            ASSERT_TRUE(file.Loaded()) << expected->file << " was not written";
            EXPECT_EQ(file.Width(), expected->fileWidth);
            EXPECT_EQ(file.Height(), expected->fileHeight);
            CheckPixels(game.Path() + "/" + expected->file, expected->filePixels, expected->file);
        }
    }
}

// An expectation whose example is gone from the page checks nothing: the page and this table
// name the same examples.
TEST(CommandsPageExamplesE2E, EveryExpectationHasItsExample) {
    const std::vector<commands_page::Example> examples = PageExamples();
    for (const Expected& expected : kExpected)
        EXPECT_TRUE(commands_page::ExampleNamed(examples, expected.example)) << expected.example;
    for (const std::string& name : kTestedElsewhere) EXPECT_TRUE(commands_page::ExampleNamed(examples, name)) << name;
}

}  // namespace
}  // namespace e2e
