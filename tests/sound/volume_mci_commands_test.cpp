/*
 * Runs script commands for volumes, waves and MIDI, and checks what they leave in the settings,
 * the channel table and the MCI devices. Scripts speak in volumes from 0 to 100 while the host
 * stores attenuations, so a stored value is 100 minus the scripted one. `wave` and `play` files
 * are opened by name from the current directory, which is why each test works inside a temporary
 * folder. Playback advances only when a test moves the virtual clock.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/graphics/surfaces/image_loader.h"
#include "host/sound/mci_wave.h"
#include "host/sound/midi.h"
#include "host/sound/sound_channels.h"
#include "host/sound/sound_settings.h"
#include "platform/media/mci.h"
#include "platform/media/midi_renderer.h"
#include "platform/system/clock.h"
#include "tests/interpreter/command_fixture.h"
#include "tests/sound/midi_fixtures.h"
#include "tests/sound/wave_fixtures.h"

namespace zent::test {
namespace {

// Scripts run with every command family in a game folder of their own, the sound device on
// the virtual clock.
class VolumeMciCommandsTest : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        // `mkdtemp` replaces the six X's in place, so the pattern has to be a writable array and
        // not a string literal.
        char pattern[] = "/tmp/zent-unit-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        // Remembered before the change of directory, so that `TearDown` can go back.
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        // The first test to get here turns the virtual clock on; later ones carry on from the time
        // it has reached.
        if (!platform::IsVirtualClock()) platform::UseVirtualClock(true);
        ASSERT_EQ(DSoundInit(), 1);
        SoundPrefs() = SoundSettings{};
        ImageLoader().noLoadError = false;
        Interpreter().skipMode = false;
    }
    void TearDown() override {
        // Wave and MIDI are closed first, while their files still exist.
        WaveStopAndClean();
        MidiStop();
        Playback() = PlaybackState{};
        for (int channel = 0; channel < kSoundChannelCount; ++channel) {
            DSoundStopChannel(channel);
            // An attenuation outlasts the buffer it was set for, so releasing the channel is not
            // enough to give the next test full volume.
            DSoundSetChannelVolume(0, channel);
        }
        SoundPrefs() = SoundSettings{};
        // Going back comes before the deletion, so the process does not stand in a folder that is
        // being removed.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
        CommandFixture::TearDown();
    }
    void Write(const std::string& name, const std::string& bytes) {
        // The temporary stream is closed at the end of the statement, so the bytes are on disk
        // before a script opens the file.
        std::ofstream(std::filesystem::path(folder_) / name, std::ios::binary) << bytes;
    }
    static std::string WaveMode() {
        std::string mode;
        // The text stays empty when no wave is open under this alias, and the tests take that as
        // "closed".
        platform::MciSendString("status zentwave mode", &mode);
        return mode;
    }
    static void Advance(uint32_t ms) { platform::AdvanceVirtualClock(ms); }

private:
    std::string folder_;
    std::filesystem::path previous_;
};

TEST_F(VolumeMciCommandsTest, VolumesAreKeptAsAttenuationsAndReadBack) {
    // `voicevol 60` is stored as 100 - 60 = 40, and `getvoicevol` turns it back into 60. `mp3vol`
    // sets both the music setting and the volume in force.
    Run("voicevol 60\nsevol 30\nmp3vol 0\ngetvoicevol %0\ngetsevol %1\ngetmp3vol %2\ngetbgmvol %3");
    const VolumeSettings& volumes = SoundPrefs().volumes;
    EXPECT_EQ(volumes.voice, 40);
    EXPECT_EQ(volumes.soundEffects, 70);
    EXPECT_EQ(volumes.music, 100);
    EXPECT_EQ(volumes.currentMusic, 100);
    EXPECT_EQ(N(0), 60);
    EXPECT_EQ(N(1), 30);
    EXPECT_EQ(N(2), 0);
    EXPECT_EQ(N(3), 0);
    EXPECT_EQ(ChannelAttenuation(0), 40);
    EXPECT_EQ(ChannelAttenuation(1), 70);
    EXPECT_EQ(ChannelAttenuation(197), 70);
    EXPECT_EQ(ChannelAttenuation(198), 100);  // the music volume, not the effects'
    EXPECT_EQ(ChannelAttenuation(199), 100);
}

// While a voice ducks the music, the music forms read the volume in force, not the setting.
TEST_F(VolumeMciCommandsTest, TheMusicReadBackGivesTheLoweredVolume) {
    Run("bgmvol 100");
    // Stands in for a voice that has lowered the music by 30: the read-back is 100 - 30 = 70,
    // while the setting stays at 0.
    SoundPrefs().volumes.currentMusic = 30;
    Run("getbgmvol %0\ngetmp3vol %1");
    EXPECT_EQ(N(0), 70);
    EXPECT_EQ(N(1), 70);
    EXPECT_EQ(SoundPrefs().volumes.music, 0);
}

TEST_F(VolumeMciCommandsTest, VolumesOutsideTheRangeAndBadVariablesAreFatal) {
    struct Case {
        const char* script;
        const char* caption;
        const char* text;
    };
    // -1 and 101 lie directly outside the range. The read commands refuse a string variable or a
    // plain number by naming themselves, except `getmp3vol`, which reports under the name
    // `getbgmvol`. `%100000` is the right kind of variable and fails on its number instead.
    const Case cases[] = {
        {"voicevol 101", "エラー", "ボリュームは０～１００です。"},
        {"mp3vol -1", "エラー", "ボリュームは０～１００です。"},
        {"sevol 200", "エラー", "ボリュームは０～１００です。"},
        {"getvoicevol $0", "構文エラー", "getvoicevolの第一引数は数字変数です。"},
        {"getsevol 5", "構文エラー", "getsevolの第一引数は数字変数です。"},
        {"getmp3vol $1", "構文エラー", "getbgmvolの第一引数は数字変数です。"},
        {"getbgmvol %100000", "エラー", "変数番号が範囲外をさしています。"},
    };
    for (const Case& c : cases) {
        const FatalReport report = RunFatal(c.script);
        EXPECT_EQ(report.caption, c.caption) << c.script;
        EXPECT_EQ(report.text, c.text) << c.script;
    }
}

TEST_F(VolumeMciCommandsTest, ChannelVolumeIsUncheckedAndStopsOnMinusOne) {
    Write("se.wav", ToneWave(1000));
    ASSERT_EQ(DWavePlay(3, "se.wav", true), 1);
    ASSERT_EQ(DWavePlay(5, "se.wav", true), 1);
    Run("chvol 5,40");
    EXPECT_EQ(ChannelAttenuation(5), 60);
    // Volume 40 is attenuation 60, and 60 * -25 = -1500.
    EXPECT_EQ(Channels().buffer[5]->Volume(), -1500);
    Run("chvol 5,150");  // above full volume: the level is held at full
    // 100 - 150 = -50 is stored as it is; only the buffer's level is limited.
    EXPECT_EQ(ChannelAttenuation(5), -50);
    EXPECT_EQ(Channels().buffer[5]->Volume(), 0);
    // -1 is not turned into an attenuation of 101: it stops the channel and releases its buffer.
    Run("chvol 3,-1\nchvol 400,50");
    EXPECT_FALSE(Channels().buffer[3]);
    EXPECT_FALSE(Channels().playing[3]);
    // Nothing is stored: the next play takes the effect volume again.
    SoundPrefs().volumes.soundEffects = 20;
    DSoundPlayChannel(5, true);
    EXPECT_EQ(ChannelAttenuation(5), 20);
    EXPECT_EQ(SoundPrefs().volumes.soundEffects, 20);
}

TEST_F(VolumeMciCommandsTest, AWavePlaysOnceOrLoopsAndStops) {
    Write("tone.wav", ToneWave(200));
    Run("wave \"tone.wav\"");
    EXPECT_EQ(WaveMode(), "playing");
    EXPECT_EQ(WaveOncePlaying(), 1);
    Advance(250);
    EXPECT_EQ(WaveOncePlaying(), 0);
    EXPECT_EQ(WavePlaying(), 0);
    EXPECT_FALSE(Playback().waveLoop);

    // The file on disk is `tone.wav`, so the name is found whatever its case, while `scriptName`
    // keeps the script's spelling.
    Run("waveloop \"TONE.wav\"");
    EXPECT_TRUE(Playback().waveLoop);
    EXPECT_EQ(WaveOncePlaying(), 0);  // a looping wave is never waited for
    Advance(250);
    EXPECT_EQ(WavePlaying(), 0);  // stopped: the window's tick plays it again from 0
    EXPECT_EQ(MciWave().scriptName, "TONE.wav");

    Run("wavestop");
    EXPECT_FALSE(Playback().waveLoop);
    EXPECT_EQ(WaveMode(), "");  // closed
    EXPECT_EQ(MciWave().scriptName, "");
}

TEST_F(VolumeMciCommandsTest, AWaveIsSkippedWithSoundOffOrWhileSkipping) {
    Write("tone.wav", ToneWave(500));
    // The steps build on each other: sound off blocks the wave, then skip mode alone blocks it,
    // then demo mode lets it through with skip mode still on.
    SoundPrefs().soundOn = false;
    Run("wave \"tone.wav\"");
    EXPECT_EQ(WaveMode(), "");
    SoundPrefs().soundOn = true;
    Interpreter().skipMode = true;
    Run("wave \"tone.wav\"");
    EXPECT_EQ(WaveMode(), "");
    SoundPrefs().waveDemoMode = true;
    Run("wave \"tone.wav\"");
    EXPECT_EQ(WaveMode(), "playing");
}

TEST_F(VolumeMciCommandsTest, MissingOrUnconvertibleFilesAreLoadErrorsUnlessSilenced) {
    Write("voice.ogg", "OggS");
    for (const char* script : {"wave \"none.wav\"", "wave \"voice.ogg\"", "play \"none.mid\""}) {
        const FatalReport report = RunFatal(script);
        EXPECT_EQ(report.caption, "ロードエラー") << script;
        // `rfind` with position 0 can match only at the very start, so this checks the beginning
        // of the message.
        EXPECT_EQ(report.text.rfind("ファイル", 0), 0u) << script;
    }
    ImageLoader().noLoadError = true;
    Run("wave \"none.wav\"\nplay \"none.mid\"");
    EXPECT_EQ(WaveMode(), "");
    EXPECT_EQ(Midi().deviceId, 0u);
}

TEST_F(VolumeMciCommandsTest, AMidiFilePlaysLoopsAndStops) {
    // The MIDI renderer needs a sound font to play the file, so the test is skipped where none is
    // installed.
    if (platform::GeneralMidiSoundFont().empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    Write("song.mid", SingleNoteMidi(300));
    Run("play \"song.mid\"");
    EXPECT_NE(Midi().deviceId, 0u);
    EXPECT_EQ(Midi().currentName, "song.mid");
    EXPECT_TRUE(Playback().midiLoop);
    EXPECT_FALSE(MidiStopped());
    Advance(3000);
    ASSERT_TRUE(MidiStopped());
    MidiRestart();  // what the window's tick does for a looping MIDI
    EXPECT_FALSE(MidiStopped());

    // The looping song is still open here; `playonce` takes over without a `playstop` and clears
    // the loop flag.
    Run("playonce \"song.mid\"");
    EXPECT_FALSE(Playback().midiLoop);
    Run("playstop");
    EXPECT_EQ(Midi().deviceId, 0u);
    EXPECT_EQ(Midi().currentName, "");
    // `MidiStopped` is about an open song that has reached its end, so it is false again once the
    // device is closed.
    EXPECT_FALSE(MidiStopped());
}

TEST_F(VolumeMciCommandsTest, AFileTheSequencerCannotReadPlaysNothing) {
    Write("broken.mid", "MThd but nothing else");
    Run("playonce \"broken.mid\"");
    EXPECT_EQ(Midi().deviceId, 0u);
    // A file that cannot be read is no fatal error: the call returns 0 and the loop flag stays
    // off.
    EXPECT_EQ(MidiPlay("broken.mid", true), 0);
    EXPECT_FALSE(Playback().midiLoop);
}

}  // namespace
}  // namespace zent::test
