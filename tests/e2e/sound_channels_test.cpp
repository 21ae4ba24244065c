#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "tests/e2e/game_runner.h"
#include "tests/sound/wave_fixtures.h"

namespace e2e {
namespace {

// The captured mix: 44100 Hz 16-bit stereo after a 44-byte header.
class CapturedMix {
public:
    explicit CapturedMix(std::string bytes) : bytes_(std::move(bytes)) {}
    size_t Frames() const { return bytes_.size() < 44 ? 0 : (bytes_.size() - 44) / 4; }
    // The loudest sample between two times.
    int Peak(uint32_t fromMs, uint32_t toMs) const {
        int peak = 0;
        for (size_t frame = fromMs * 441 / 10; frame < toMs * 441 / 10 && frame < Frames(); ++frame) {
            const size_t at = 44 + frame * 4;
            const auto sample = static_cast<int16_t>(static_cast<uint8_t>(bytes_[at]) | static_cast<uint8_t>(bytes_[at + 1]) << 8);
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        return peak;
    }

private:
    std::string bytes_;
};

// A 300 ms voice on channel 0 through the "dv" voice form, written into the game folder.
void WriteVoiceGame(const GameFolder& game, const std::string& body) {
    game.WriteBytes("voice/tone.wav", zent::test::ToneWave(300));
    game.WriteScript("0.txt", "*define\nautomode\ngame\n*start\nwaittimer 2000\n" + body + "wait 500\nend\n");
}

// The click wait of auto mode lasts until the voice channel has played to its end.
TEST(SoundChannelsE2E, AutoModeWaitsForTheVoiceChannelToEnd) {
    GameFolder game;
    WriteVoiceGame(game,
        "systemcall automode\n"
        "resettimer\n"
        "dvtone\n"
        "あ@\n"
        "gettimer %0\n"
        "csvopen \"out.csv\",\"w\"\ncsvwrite %0\ncsvclose\n");
    const RunResult run = RunEngine(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const int elapsed = std::stoi(game.ReadBytes("out.csv"));
    EXPECT_GE(elapsed, 300);
    EXPECT_LT(elapsed, 400);
}

// What the player hears: silence, the voice from its command on, silence after its end.
TEST(SoundChannelsE2E, TheCapturedMixHoldsTheVoiceUntilItsEnd) {
    GameFolder game;
    WriteVoiceGame(game, "dvtone\n");
    RunOptions options;
    options.extraArgs = {"--audio-out", game.Path() + "/mix.wav"};
    const RunResult run = RunEngine(game, options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const CapturedMix mix(game.ReadBytes("mix.wav"));
    ASSERT_GT(mix.Frames(), 44100u * 2);
    EXPECT_LT(mix.Peak(0, 1900), 10);
    EXPECT_GT(mix.Peak(2000, 2300), 5000);
    EXPECT_LT(mix.Peak(2450, 2500), 10);
}

}  // namespace
}  // namespace e2e
