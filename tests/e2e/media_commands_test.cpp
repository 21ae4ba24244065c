#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "tests/e2e/bmp_file.h"
#include "tests/e2e/captured_mix.h"
#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"
#include "tests/sound/media_fixtures.h"
#include "tests/sound/midi_fixtures.h"
#include "tests/sound/wave_fixtures.h"

namespace e2e {
namespace {

using zent::test::PictureTrack;
using zent::test::ToneTrack;
using zent::test::WriteMediaFile;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00;

// The loudest sample of the captured mix (44100 Hz 16-bit stereo) between two clock times.
int Peak(const std::string& wav, uint32_t fromMs, uint32_t toMs) {
    int peak = 0;
    for (size_t at = 44 + size_t{fromMs} * 441 / 10 * 4; at + 1 < wav.size() && at < 44 + size_t{toMs} * 441 / 10 * 4; at += 2) {
        const auto sample = static_cast<int16_t>(static_cast<uint8_t>(wav[at]) | static_cast<uint8_t>(wav[at + 1]) << 8);
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
}

bool Near(uint32_t rgb, uint32_t want) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((rgb >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 24) return false;
    return true;
}

// A 64 x 48 black game whose script body starts at clock 2000.
void WriteGame(const GameFolder& game, const std::string& body) {
    game.WriteBytes("black.bmp", Bmp24(64, 48, [](int, int) { return 0u; }));
    game.WriteScript("0.txt", ";$S64,48\n*define\ngame\n*start\nbg \"black.bmp\", 1\nwaittimer 2000\n" + body + "end\n");
}

// Two seconds of pictures, red then green, over a tone.
void WriteMovie(const GameFolder& game, const std::string& name) {
    ASSERT_TRUE(WriteMediaFile(game.Path() + "/" + name, "avi", ToneTrack{"pcm_s16le", 2000}, PictureTrack{32, 24, 1, {kRed, kGreen}}));
}

TEST(MediaCommandsE2E, AnAsynchronousMovieIsDrawnInItsRectangleWhileTheScriptGoesOn) {
    GameFolder game;
    WriteMovie(game, "op.avi");
    WriteGame(game, "movie \"op.avi\", pos, 16, 12, 32, 24, async\n"
                    "waittimer 5000\nmovie stop\nwaittimer 5500\n");
    RunOptions options;
    options.extraArgs = {"--audio-out", game.Path() + "/mix.wav"};
    const RunResult run = RunEngineWithInput(game, "2500 shot first\n3500 shot second\n4500 shot last\n5200 shot after\n", options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    struct Expected {
        const char* shot;
        uint32_t inside;
    };
    for (const Expected& e : {Expected{"first", kRed}, Expected{"second", kGreen}, Expected{"last", kGreen}, Expected{"after", 0u}}) {
        const ShotPicture shot(game.Path() + "/" + e.shot + ".png");
        ASSERT_TRUE(shot.Loaded()) << e.shot;
        EXPECT_TRUE(Near(shot.Rgb(32, 24), e.inside)) << e.shot << " " << std::hex << shot.Rgb(32, 24);
        EXPECT_TRUE(Near(shot.Rgb(20, 14), e.inside)) << e.shot;
        EXPECT_EQ(shot.Rgb(8, 6), 0u) << e.shot;   // outside the rectangle the game shows
        EXPECT_EQ(shot.Rgb(60, 40), 0u) << e.shot;
    }
    const std::string mix = game.ReadBytes("mix.wav");
    EXPECT_LT(Peak(mix, 1000, 1990), 10);
    EXPECT_GT(Peak(mix, 2100, 3900), 5000);
    EXPECT_LT(Peak(mix, 4100, 5400), 10);
}

TEST(MediaCommandsE2E, AClickEndsAMovieAndTheScriptReadsWhy) {
    GameFolder game;
    WriteMovie(game, "op.avi");
    // Played out, then cut short by a click.
    WriteGame(game, "mpegplay2 %0, \"op.avi\", 0\ngetret %1\nmpegplay2 %2, \"op.avi\", 1\ngetret %3\n"
                    "csvopen \"out.csv\", \"w\"\ncsvwrite %0, %1, %2, %3\ncsvclose\n");
    const RunResult run = RunEngineWithInput(game, "2300 shot playing\n4500 click 5 5\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(game.ReadBytes("out.csv").substr(0, 8), "1,-1,1,1");
    const ShotPicture shot(game.Path() + "/playing.png");
    ASSERT_TRUE(shot.Loaded());
    EXPECT_TRUE(Near(shot.Rgb(2, 2), kRed));  // the whole screen
    EXPECT_TRUE(Near(shot.Rgb(61, 45), kRed));
}

// The video device's movie takes 800 x 600 from the top left on any screen but a 640-wide one,
// so a small screen sees only the picture's top-left part; a click ends it.
TEST(MediaCommandsE2E, AVideoDeviceMovieCoversTheScreenUntilAClick) {
    GameFolder game;
    WriteMovie(game, "op.avi");
    WriteGame(game, "avi \"op.avi\", 1\ngettimer %0\ncsvopen \"out.csv\", \"w\"\ncsvwrite %0\ncsvclose\n");
    const RunResult run = RunEngineWithInput(game, "2300 shot avi\n2600 click 5 5\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const ShotPicture avi(game.Path() + "/avi.png");
    ASSERT_TRUE(avi.Loaded());
    EXPECT_TRUE(Near(avi.Rgb(2, 2), kRed));
    EXPECT_TRUE(Near(avi.Rgb(61, 45), kRed));
    const int endedAt = std::stoi(game.ReadBytes("out.csv"));
    EXPECT_GE(endedAt, 2600);
    EXPECT_LT(endedAt, 2800);  // polled every 50 ms, long before the movie's own end at 4000
}

TEST(MediaCommandsE2E, ALoopingCdTrackStartsAgainOnItsPlayNotice) {
    GameFolder game;
    game.WriteBytes("cd/track02.wav", zent::test::ToneWave(100));
    game.WriteBytes("cd/track03.wav", zent::test::ToneWave(200));
    WriteGame(game, "play \"*3\"\nwaittimer 3000\nplaystop\nwaittimer 3200\n");
    RunOptions options;
    options.extraArgs = {"--audio-out", game.Path() + "/mix.wav"};
    const RunResult run = RunEngine(game, options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const CapturedMix mix(game.ReadBytes("mix.wav"));
    EXPECT_GT(mix.Peak(2000, 2190), 5000);
    // The track ends every 200 ms and starts again within a few milliseconds each time.
    EXPECT_LT(mix.LongestQuietRun(2000, 2990), 44100u * 3 / 1000);
    EXPECT_GT(mix.Peak(2800, 2990), 5000);
    EXPECT_LT(mix.Peak(3050, 3200), 10);
}

TEST(MediaCommandsE2E, MusicFilesAndCdTracksReachTheMixUntilStopped) {
    GameFolder game;
    std::filesystem::create_directories(game.Path() + "/bgm");
    ASSERT_TRUE(WriteMediaFile(game.Path() + "/bgm/theme.mp3", "mp3", ToneTrack{"libmp3lame", 3000}, std::nullopt));
    game.WriteBytes("cd/track02.wav", zent::test::ToneWave(3000));
    game.WriteBytes("cd/track03.wav", zent::test::ToneWave(100));
    WriteGame(game, "bgm \"bgm\\theme.mp3\"\nwaittimer 2500\nmp3stop\nwaittimer 3000\n"
                    "play \"*2\"\nwaittimer 3500\nplaystop\nwaittimer 4000\n");
    RunOptions options;
    options.extraArgs = {"--audio-out", game.Path() + "/mix.wav"};
    const RunResult run = RunEngine(game, options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string mix = game.ReadBytes("mix.wav");
    EXPECT_GT(Peak(mix, 2100, 2450), 5000);
    EXPECT_LT(Peak(mix, 2550, 2950), 10);
    EXPECT_GT(Peak(mix, 3050, 3450), 5000);
    EXPECT_LT(Peak(mix, 3550, 3950), 10);
}

// A mono 44100 Hz WAVE of a 440 Hz tone at amplitude 12000.
std::string MonoToneWave(uint32_t ms) {
    std::string format, pcm;
    for (uint32_t v : {1u, 1u}) zent::test::PutU16(format, static_cast<uint16_t>(v));
    zent::test::PutU32(format, 44100);
    zent::test::PutU32(format, 44100 * 2);
    zent::test::PutU16(format, 2);
    zent::test::PutU16(format, 16);
    for (uint32_t i = 0; i < 44100 * ms / 1000; ++i)
        zent::test::PutU16(pcm, static_cast<uint16_t>(static_cast<int16_t>(12000 * std::sin(2 * 3.14159265358979 * 440 * i / 44100))));
    return zent::test::RiffWave(zent::test::Chunk("fmt ", format) + zent::test::Chunk("data", pcm));
}

// One mono file sounds as loud through every player: a channel, music, a CD track, a voice
// played as music.
TEST(MediaCommandsE2E, AMonoSourcePlaysAtOneLevelOnEveryPath) {
    GameFolder game;
    std::filesystem::create_directories(game.Path() + "/voice");
    const std::string tone = MonoToneWave(400);
    for (const char* name : {"se.wav", "music.wav", "cd/track02.wav", "voice/hello.mp3"}) game.WriteBytes(name, tone);
    game.WriteBytes("cd/track03.wav", tone);
    WriteGame(game, "dwave 1,\"se.wav\"\nwaittimer 2500\nbgmonce \"music.wav\"\nwaittimer 3000\n"
                    "play \"*2\"\nwaittimer 3500\nplaystop\nmvhello\nwaittimer 4000\n");
    RunOptions options;
    options.extraArgs = {"--audio-out", game.Path() + "/mix.wav"};
    const RunResult run = RunEngine(game, options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const CapturedMix mix(game.ReadBytes("mix.wav"));
    const int channel = mix.Peak(2000, 2400);
    EXPECT_NEAR(channel, 12000, 100);
    EXPECT_NEAR(mix.Peak(2550, 2850), channel, 150) << "music";
    EXPECT_NEAR(mix.Peak(3050, 3350), channel, 150) << "CD track";
    EXPECT_NEAR(mix.Peak(3550, 3850), channel, 150) << "voice as music";
}

// A game saved after its music was stopped loads without that music; one saved while the
// music played brings it back.
TEST(MediaCommandsE2E, MusicStoppedBeforeASaveStaysStoppedAfterTheLoad) {
    const struct {
        const char* stop;
        bool heardAfterLoad;
    } cases[] = {{"bgmstop", false}, {"bgmonce \"\"", false}, {"stop", false}, {"", true}};
    for (const auto& c : cases) {
        GameFolder game;
        game.WriteBytes("music.wav", zent::test::ToneWave(3000));
        // The first run plays, stops and saves; the second loads the save at 3000 ms and
        // resumes at the line of the save, which then lets it go on.
        WriteGame(game, std::string("fileexist %15,\"saved.flag\"\nif %15==1 goto *again\n") +
                            "bgm \"music.wav\"\nwaittimer 2300\n" + c.stop +
                            "\nfileexist %15,\"saved.flag\":if %15==0 savegame 1:end\ngoto *after\n"
                            "*again\nwaittimer 3000\nloadgame 1\n*after\nwaittimer 3600\n");
        ASSERT_EQ(RunEngine(game).exitCode, 0) << c.stop;
        ASSERT_TRUE(game.Exists("save1.dat")) << c.stop;
        game.WriteBytes("saved.flag", "");
        RunOptions options;
        options.extraArgs = {"--audio-out", game.Path() + "/mix.wav"};
        const RunResult run = RunEngine(game, options);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const CapturedMix mix(game.ReadBytes("mix.wav"));
        EXPECT_LT(mix.Peak(2000, 2990), 10) << c.stop;
        EXPECT_EQ(mix.Peak(3100, 3500) > 5000, c.heardAfterLoad) << c.stop;
    }
}

// Starting a program first stops the CD track and the wave player, looping or not.
TEST(MediaCommandsE2E, WinExecStopsTheCdAndTheWaveBeforeTheProgramStarts) {
    GameFolder game;
    game.WriteBytes("cd/track02.wav", zent::test::ToneWave(100));
    game.WriteBytes("cd/track03.wav", zent::test::ToneWave(300));
    game.WriteBytes("loop.wav", zent::test::ToneWave(300));
    game.WriteBytes("child.sh", "#!/bin/sh\nexit 0\n");
    ::chmod((game.Path() + "/child.sh").c_str(), 0755);
    WriteGame(game, "play \"*3\"\nwaveloop \"loop.wav\"\nwaittimer 2500\nwinexec \"child.sh\",0\nwaittimer 3500\n");
    RunOptions options;
    options.extraArgs = {"--audio-out", game.Path() + "/mix.wav"};
    const RunResult run = RunEngine(game, options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const CapturedMix mix(game.ReadBytes("mix.wav"));
    EXPECT_GT(mix.Peak(2300, 2490), 5000);
    EXPECT_LT(mix.Peak(2520, 3490), 10);
}

// A header with a sample rate of 0: the media libraries have their say about it.
std::string ZeroRateWave() {
    std::string format;
    for (uint32_t v : {1u, 2u}) zent::test::PutU16(format, static_cast<uint16_t>(v));
    zent::test::PutU32(format, 0);
    zent::test::PutU32(format, 0);
    zent::test::PutU16(format, 4);
    zent::test::PutU16(format, 16);
    return zent::test::RiffWave(zent::test::Chunk("fmt ", format) + zent::test::Chunk("data", std::string(4000, '\x11')));
}

// Headless, stderr is where message boxes go, and nothing else: the libraries' own notes on
// files they cannot read and on the missing sound card stay out of it.
TEST(MediaCommandsE2E, HeadlessStderrHoldsOnlyMessageBoxesWhateverTheLibrariesThinkOfTheFiles) {
    GameFolder game;
    game.WriteBytes("broken.wav", ZeroRateWave());
    game.WriteBytes("broken.mp3", std::string(3000, '\xFF'));
    game.WriteBytes("broken.avi", std::string("RIFF\x10\0\0\0" "AVI LIST", 16) + std::string(200, '\x7F'));
    game.WriteBytes("song.mid", zent::test::SingleNoteMidi(200));
    WriteGame(game, "bgm \"broken.wav\"\nwaittimer 2200\nmp3 \"broken.mp3\"\n"
                    "waittimer 2600\nplay \"song.mid\"\nwaittimer 2800\nmpegplay \"broken.avi\",1\n"
                    "dwave 0,\"broken.wav\"\nwaittimer 3000\nmesbox \"本文です\",\"お知らせ\"\n");
    const RunResult run = RunEngine(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "お知らせ: 本文です\n");
}

// In a window on the real clock the sound output is opened through the sound card library; on
// a machine without a sound card (as CI's) its complaints about that stay off stderr too.
TEST(MediaCommandsE2E, AWindowedRunThatCannotOpenTheSoundCardLeavesStderrEmpty) {
    if (!XvfbAvailable()) GTEST_SKIP() << "no xvfb-run";
    GameFolder game;
    game.WriteBytes("tone.wav", zent::test::ToneWave(100));
    game.WriteScript("0.txt", ";$S64,48\n*define\ngame\n*start\ndwave 0,\"tone.wav\"\nwait 200\nend\n");
    RunOptions options;
    options.realWindow = true;
    options.virtualClock = false;
    options.environment = {{"SDL_AUDIODRIVER", "alsa"}};
    const RunResult run = RunEngine(game, options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace e2e
