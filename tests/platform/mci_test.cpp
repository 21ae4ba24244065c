#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>
#include <vector>

#include "platform/media/mci.h"
#include "platform/media/midi_renderer.h"
#include "platform/sound/sound_device.h"
#include "platform/system/clock.h"
#include "platform/window/window.h"
#include "tests/sound/midi_fixtures.h"
#include "tests/sound/wave_fixtures.h"

namespace platform {
namespace {

// The players on the headless mixer under the virtual clock, in a folder of their own.
class MciTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("zent_mci_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        UseVirtualClock(true);
        SetSoundOutputOptions({true, {}});
        ASSERT_NE(OpenSoundDevice(), nullptr);
        while (RemoveMessage(kMciNotifyMessage, kMciNotifyMessage)) {
        }
    }
    void TearDown() override {
        MciSendString("close all");
        CloseSoundDevice();
        UseVirtualClock(false);
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }
    static void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string Send(const std::string& command) {
        std::string reply;
        const uint32_t error = MciSendString(command, &reply);
        return error ? "error " + std::to_string(error) : reply;
    }

private:
    std::filesystem::path folder_, previous_;
};

TEST_F(MciTest, AWavePlaysOnceAndReportsItsModeLengthAndPosition) {
    Write("Tone.WAV", zent::test::ToneWave(200));
    EXPECT_EQ(MciSendString("open \"tone.wav\" type waveaudio alias W1"), 0u);
    EXPECT_EQ(Send("status w1 length"), "200");
    EXPECT_EQ(Send("status w1 mode"), "stopped");
    EXPECT_EQ(Send("play w1"), "");
    AdvanceVirtualClock(120);
    EXPECT_EQ(Send("status w1 mode"), "playing");
    EXPECT_EQ(Send("status w1 position"), "120");
    AdvanceVirtualClock(100);
    EXPECT_EQ(Send("status w1 mode"), "stopped");
    EXPECT_EQ(Send("play w1 from 150"), "");
    AdvanceVirtualClock(60);
    EXPECT_EQ(Send("status w1 mode"), "stopped");
}

TEST_F(MciTest, ANotifiedPlayPostsOneNoticeWithItsOutcome) {
    Write("a.wav", zent::test::ToneWave(100));
    const std::string id = Send("open a.wav alias a");
    ASSERT_EQ(id.find("error"), std::string::npos);
    auto takeNotice = [] { return RemoveMessage(kMciNotifyMessage, kMciNotifyMessage); };
    Send("play a notify");
    Send("play a from 0 notify");  // the first play is superseded
    std::optional<Message> notice = takeNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->wParam, kMciNotifySuperseded);
    EXPECT_EQ(std::to_string(notice->lParam), id);
    AdvanceVirtualClock(50);
    EXPECT_FALSE(takeNotice());
    AdvanceVirtualClock(100);  // the notice arrives while the engine waits
    notice = takeNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->wParam, kMciNotifySuccessful);
    DeliverMciNotices();
    EXPECT_FALSE(takeNotice());
    Send("play a notify");
    Send("stop a");
    notice = takeNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->wParam, kMciNotifyAborted);
}

TEST_F(MciTest, BadCommandsGiveTheirErrors) {
    Write("a.wav", zent::test::ToneWave(100));
    Write("junk.wav", "not a wave file");
    ASSERT_EQ(MciSendString("open a.wav type waveaudio alias a"), 0u);
    const std::pair<const char*, uint32_t> cases[] = {
        {"", mcierr::kMissingCommandString},
        {"play nothing", mcierr::kInvalidDeviceName},
        {"open a.wav type waveaudio alias A", mcierr::kDuplicateAlias},
        {"open missing.wav type waveaudio alias m", mcierr::kFileNotFound},
        {"open junk.wav alias j", mcierr::kInvalidFile},
        {"open a.xyz alias x", mcierr::kInvalidDeviceName},
        {"play a from 101", mcierr::kOutOfRange},
        {"play a from x", mcierr::kBadInteger},
        {"status a volume", mcierr::kUnrecognizedKeyword},
        {"set a time format tmsf", mcierr::kBadTimeFormat},
        {"eject a", mcierr::kUnrecognizedCommand},
    };
    for (const auto& [command, error] : cases) EXPECT_EQ(MciSendString(command), error) << command;
    EXPECT_EQ(MciSendString("set a time format ms"), 0u);
    EXPECT_EQ(MciSendString("close a"), 0u);
    EXPECT_EQ(MciSendString("close a"), mcierr::kInvalidDeviceName);
}

TEST_F(MciTest, PauseKeepsThePlaceAndResumeGoesOn) {
    Write("a.wav", zent::test::ToneWave(300));
    ASSERT_EQ(MciSendString("open a.wav alias a"), 0u);
    Send("play a");
    AdvanceVirtualClock(100);
    Send("pause a");
    EXPECT_EQ(Send("status a mode"), "paused");
    AdvanceVirtualClock(500);
    EXPECT_EQ(Send("status a position"), "100");
    Send("resume a");
    AdvanceVirtualClock(150);
    EXPECT_EQ(Send("status a mode"), "playing");
    Send("seek a to start");
    EXPECT_EQ(Send("status a mode"), "stopped");
    EXPECT_EQ(Send("status a position"), "0");
}

// Once rendered, half a second ahead of play, the length is where the events end.
TEST_F(MciTest, TheSequencerPlaysAMidiFileAsSound) {
    if (GeneralMidiSoundFont().empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    Write("song.mid", zent::test::SingleNoteMidi(400));
    ASSERT_EQ(MciSendString("open song.mid type sequencer alias m"), 0u);
    EXPECT_EQ(Send("set m time format milliseconds"), "");
    Send("play m");
    AdvanceVirtualClock(200);
    EXPECT_EQ(Send("status m mode"), "playing");
    const int length = std::stoi(Send("status m length"));
    EXPECT_GE(length, 400);
    EXPECT_LE(length, 410);
    AdvanceVirtualClock(210);
    EXPECT_EQ(Send("status m mode"), "stopped");
    EXPECT_EQ(Send("status m position"), std::to_string(length));
    // Played again from a place inside it, the song is over as much later.
    Send("play m from 300");
    AdvanceVirtualClock(80);
    EXPECT_EQ(Send("status m mode"), "playing");
    AdvanceVirtualClock(30);
    EXPECT_EQ(Send("status m mode"), "stopped");
}

// A game asks for the length at open: it is read from the file before the song is rendered, and
// the rendered end agrees with it.
TEST_F(MciTest, TheSequencerKnowsASongsLengthFromTheStart) {
    if (GeneralMidiSoundFont().empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    Write("song.mid", zent::test::TempoChangeMidi());
    ASSERT_EQ(MciSendString("open song.mid type sequencer alias m"), 0u);
    EXPECT_EQ(Send("set m time format milliseconds"), "");
    const int atOpen = std::stoi(Send("status m length"));
    EXPECT_EQ(atOpen, 600);
    Send("seek m to 100");
    EXPECT_EQ(Send("status m length"), std::to_string(atOpen));
    Send("seek m to end");
    EXPECT_NEAR(std::stoi(Send("status m position")), atOpen, 2);
    Send("play m from 0");
    AdvanceVirtualClock(700);
    EXPECT_EQ(Send("status m mode"), "stopped");
    EXPECT_NEAR(std::stoi(Send("status m length")), atOpen, 2) << "the rendered end";
}

// The whole song from a renderer: its samples, where its events end, and how much it made.
struct RenderedSong {
    std::vector<uint8_t> pcm;
    std::optional<uint64_t> endBytes;
};

std::optional<RenderedSong> RenderWhole(const std::string& midi, uint32_t longestMs = kLongestMidiSongMs) {
    std::string error;
    std::unique_ptr<MidiRenderer> renderer =
        MidiRenderer::Open({reinterpret_cast<const uint8_t*>(midi.data()), midi.size()}, error, longestMs);
    if (!renderer) return std::nullopt;
    RenderedSong song;
    while (!renderer->Done()) renderer->RenderPiece(song.pcm);
    song.endBytes = renderer->EndBytes();
    return song;
}

TEST(MidiRendererTest, RendersTheSameSamplesEveryTimeAndRefusesOtherFiles) {
    if (GeneralMidiSoundFont().empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    const std::string midi = zent::test::SingleNoteMidi(300);
    const std::optional<RenderedSong> first = RenderWhole(midi);
    const std::optional<RenderedSong> second = RenderWhole(midi);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->pcm, second->pcm);
    int peak = 0;
    for (size_t i = 0; i + 1 < first->pcm.size(); i += 2)
        peak = std::max(peak, std::abs(static_cast<int16_t>(first->pcm[i] | first->pcm[i + 1] << 8)));
    EXPECT_GT(peak, 1000);
    EXPECT_FALSE(RenderWhole(midi.substr(0, 20)));
    EXPECT_FALSE(RenderWhole("RIFF0000"));
}

// The events decide the length, not the file's size: a few bytes may ask for days. The song is
// over at the longest a song plays, its held note dying away after that as at any end.
TEST(MidiRendererTest, ASongIsOverAtTheLongestASongPlays) {
    if (GeneralMidiSoundFont().empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    constexpr uint64_t kOneSecond = uint64_t{kMixRate} * 4;
    constexpr uint64_t kEventBlock = 64 * 4;
    for (const std::string& midi : {zent::test::SingleNoteMidi(3000), zent::test::DaysLongMidi()}) {
        const std::optional<RenderedSong> song = RenderWhole(midi, 1000);
        ASSERT_TRUE(song);
        ASSERT_TRUE(song->endBytes);
        EXPECT_GE(*song->endBytes, kOneSecond);
        EXPECT_LT(*song->endBytes, kOneSecond + kEventBlock);
        EXPECT_LE(song->pcm.size(), *song->endBytes + 2 * kOneSecond) << "at most a second of tail";
    }
    const std::optional<RenderedSong> shorter = RenderWhole(zent::test::SingleNoteMidi(300), 1000);
    ASSERT_TRUE(shorter);
    EXPECT_LT(*shorter->endBytes, kOneSecond / 3 + kEventBlock);
}

// Notes at one tick beyond what one block takes go to the synthesiser in the next blocks, the
// song's time held meanwhile: its end comes as many blocks later as the notes waited.
TEST(MidiRendererTest, ADenseTickIsFedAFewHundredEventsABlock) {
    if (GeneralMidiSoundFont().empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    constexpr uint32_t kHeldBlocks = 3;
    const auto render = [](uint32_t notes) {
        const std::string midi = zent::test::DenseMidi(notes, 0);
        std::string error;
        const std::unique_ptr<MidiRenderer> renderer =
            MidiRenderer::Open({reinterpret_cast<const uint8_t*>(midi.data()), midi.size()}, error);
        std::vector<uint32_t> fed;
        std::vector<uint8_t> pcm;
        while (renderer && !renderer->EndBytes()) fed.push_back(renderer->RenderPiece(pcm));
        return std::pair(fed, renderer ? renderer->EndBytes() : std::nullopt);
    };
    const auto [denseFed, denseEnd] = render(kHeldBlocks * kMostMidiEventsABlock + 10);
    const auto [sparseFed, sparseEnd] = render(1);
    ASSERT_GE(denseFed.size(), kHeldBlocks + 1);
    for (uint32_t block = 0; block < kHeldBlocks; ++block) EXPECT_EQ(denseFed[block], kMostMidiEventsABlock);
    EXPECT_EQ(denseFed[kHeldBlocks], 10u);
    EXPECT_EQ(std::accumulate(denseFed.begin(), denseFed.end(), 0u), kHeldBlocks * kMostMidiEventsABlock + 11)
        << "every note and the track's end";
    ASSERT_TRUE(denseEnd && sparseEnd);
    EXPECT_EQ(*denseEnd - *sparseEnd, kHeldBlocks * 64 * kMidiFormat.BlockBytes());
}

std::optional<uint32_t> EventsLengthMs(const std::string& midi) {
    return MidiEventsLengthMs({reinterpret_cast<const uint8_t*>(midi.data()), midi.size()});
}

TEST(MidiRendererTest, ASongsLengthIsReadFromItsEvents) {
    using zent::test::MidiFile, zent::test::OneTrackMidi, zent::test::VariableLength;
    const std::string end = std::string("\x00\xFF\x2F\x00", 4);
    // The tempo map (a millisecond a tick, then two) in a track of its own, with a system
    // exclusive message; the notes in another.
    const std::string tempoTrack = std::string("\x00\xFF\x51\x03\x07\x53\x00", 7) +
                                   std::string("\x00\xF0\x03\x7E\x09\xF7", 6) + VariableLength(100) +
                                   std::string("\xFF\x51\x03\x0E\xA6\x00", 6) + end;
    const std::string noteTrack = std::string("\x00\x90\x3C\x64", 4) + VariableLength(300) + "\x80\x3C\x40" + end;
    // At the default 500000 us a quarter and 500 ticks a quarter, a millisecond a tick; the
    // notes after the first share its status byte.
    const std::string runningStatus =
        OneTrackMidi(500, std::string("\x00\x90\x3C\x64", 4) + VariableLength(100) + std::string("\x3C\x00", 2) +
                              VariableLength(100) + "\x3E\x64" + std::string("\x00\xC0\x05", 3) + VariableLength(100) +
                              "\x90\x3E" + std::string("\x00", 1) + end);
    // 25 frames a second of 40 ticks: a millisecond a tick, whatever the tempo.
    const std::string timeCode = OneTrackMidi(0xE728, std::string("\x00\xFF\x51\x03\xFF\xFF\xFF", 7) +
                                                          std::string("\x00\x90\x3C\x64", 4) + VariableLength(750) +
                                                          "\x80\x3C\x40" + end);
    const std::pair<std::string, std::optional<uint32_t>> cases[] = {
        {zent::test::TempoChangeMidi(), 600},
        {MidiFile(480, {tempoTrack, noteTrack}), 500},
        {MidiFile(480, {noteTrack, tempoTrack}), 500},
        {runningStatus, 300},
        {timeCode, 750},
        {zent::test::DaysLongMidi(), kLongestMidiSongMs},
        {zent::test::TempoChangeMidi().substr(0, 45), 200},  // cut inside the note's release
        {OneTrackMidi(480, ""), std::nullopt},
        {"RIFF", std::nullopt},
    };
    for (const auto& [midi, length] : cases) EXPECT_EQ(EventsLengthMs(midi), length) << ::testing::PrintToString(midi);
}

// A file cut anywhere gives the time of the events before the cut, or nothing.
TEST(MidiRendererTest, ACutFileGivesTheLengthOfWhatRemains) {
    constexpr size_t kFirstEvent = 22;  // after the header and the track's own
    const std::string midi = zent::test::MidiFile(
        480, {zent::test::TempoChangeMidi().substr(kFirstEvent), zent::test::SingleNoteMidi(300).substr(kFirstEvent)});
    const std::optional<uint32_t> whole = EventsLengthMs(midi);
    ASSERT_EQ(whole, 600u);
    for (size_t size = 0; size < midi.size(); ++size)
        EXPECT_LE(EventsLengthMs(midi.substr(0, size)).value_or(0), *whole) << size;
}

}  // namespace
}  // namespace platform
