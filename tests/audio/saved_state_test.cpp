/*
 * Runs sound commands as text and compares the state file they leave, or the sounds that a restore
 * brings back. A command goes through Run into ExecuteCommand, which works on the fixture's one
 * manager, so sounds last from one command to the next. The file is scrambled on disk, and
 * applying the same function again makes it readable. Each of its lines holds a key, "=", the
 * prefix "f1||" and the sounds.
 */
#include <gtest/gtest.h>

#include "audio/command_language.h"
#include "audio/saved_state.h"
#include "tests/audio/audio_fixture.h"

namespace zentrel {
namespace {

class SavedStateTest : public test::AudioFolderFixture {
protected:
    void SetUp() override {
        AudioFolderFixture::SetUp();
        // The file name is kept outside the manager, and one test leaves it empty, so it has to be
        // set again for each test.
        SetStateFileNameCommand("zds.dat");
        manager = std::make_unique<CResourceManagerZentrelExtension>(HostModule{});
        WriteBytes("bgm.wav", test::ToneFrames(44100 * 2));
        WriteBytes("se.wav", test::ToneFrames(4410));
    }
    void TearDown() override {
        manager.reset();
        AudioFolderFixture::TearDown();
    }
    int Run(const std::string& command) {
        // The context is rebuilt for each command; what must last lives in the manager and in
        // `text`.
        CommandContext context{*manager, nullptr, text};
        return ExecuteCommand(context, command);
    }
    std::string StateFileText() const { return ScrambleStateText(ReadBytes("zds.dat")); }

    std::unique_ptr<CResourceManagerZentrelExtension> manager;
    char text[256] = "";
};

TEST_F(SavedStateTest, SavingNoSoundsStoresThePrefixAndTheClosingBar) {
    ASSERT_EQ(Run("SAVESTATE|slot1"), 1);
    EXPECT_EQ(StateFileText(), "slot1=f1||\n");
    EXPECT_TRUE(States().records.empty());  // the table lives only for one command
}

TEST_F(SavedStateTest, TheRecordKeepsLevelsModesAndWhetherALoopPlays) {
    Run("LOAD|bgm|bgm.wav|1");
    Run("VOLUME|bgm|8000");
    Run("PAN|bgm|-3000");
    Run("PLAYLOOP|bgm");
    Run("LOAD|se|se.wav|0");
    Run("PLAY|se");
    Run("PLAYEX|free|se.wav");  // plays and goes by itself: not kept
    ASSERT_EQ(Run("SAVESTATE|a"), 1);
    const int32_t volume = VolumeFromRaw(RawFromVolume(-2000));
    const int32_t pan = PanFromRaw(RawFromPan(-3000));
    // A sound is name, file, volume, pan, streamed and looping, closed by "||". 8000 was stored as
    // -2000 before the device's rounding. "se" is playing, but only once, so its last field is 0.
    EXPECT_EQ(StateFileText(), "a=f1||bgm|bgm.wav|" + std::to_string(volume) + "|" + std::to_string(pan) + "|1|1||se|se.wav|0|0|0|0||\n");
}

TEST_F(SavedStateTest, FadesAreSavedWithTheVolumeTheyReturnTo) {
    Run("LOAD|out|bgm.wav|0");
    Run("VOLUME|out|7500");
    Run("PLAYLOOP|out");
    Run("STOP|out|500");
    Run("LOAD|in|bgm.wav|0");
    Run("VOLUME|in|6000|1000");
    // No time has passed, so both ramps are still at their start: "in" is saved with its target,
    // 6000 - 10000 = -4000.
    Run("SAVESTATE|k");
    EXPECT_NE(StateFileText().find("|in|bgm.wav|-4000|"), std::string::npos) << StateFileText();
    // The fade-out keeps the volume the buffer had, read back from the device's scale.
    const std::string before = std::to_string(VolumeFromRaw(RawFromVolume(-2500)));
    EXPECT_NE(StateFileText().find("|out|bgm.wav|" + before + "|0|0|0||"), std::string::npos) << StateFileText();
}

TEST_F(SavedStateTest, LoadingRestartsLoopsAndLeavesTheOthersSilentUntilPlayed) {
    Run("LOAD|bgm|bgm.wav|0");
    Run("PLAYLOOP|bgm");
    Run("LOAD|se|se.wav|0");
    Run("SAVESTATE|k");
    Run("RESETSTATE");
    EXPECT_EQ(Run("ISPLAYING|bgm"), 0);
    // Loaded after the save, this sound shows that a restore replaces what is loaded and does not
    // merge with it.
    Run("LOAD|extra|se.wav|0");
    ASSERT_EQ(Run("LOADSTATE|k"), 1);
    EXPECT_EQ(Run("ISPLAYING|bgm"), 1);
    EXPECT_EQ(Run("ISPLAYING|se"), 0);
    EXPECT_TRUE(manager->Exists("se"));
    EXPECT_FALSE(manager->Exists("extra"));
}

TEST_F(SavedStateTest, MissingFilesKeysAndBadRecordsAreAnsweredAsSuch) {
    Run("LOAD|se|se.wav|0");
    EXPECT_EQ(Run("LOADSTATE|k"), 0);  // no state file yet
    EXPECT_TRUE(manager->Exists("se"));
    // The first "k" has x1 in place of f1. The key is found, so the command answers 1, but the
    // "se" in that record is not brought back.
    WriteBytes("zds.dat", ScrambleStateText("k=x1||se|se.wav|0|0|0|0||\nk=f1||\n=skipped\nplain\n"));
    // A missing key is noticed before anything is freed, so the loaded sounds survive.
    EXPECT_EQ(Run("LOADSTATE|none"), 0);
    EXPECT_TRUE(manager->Exists("se"));
    EXPECT_EQ(Run("LOADSTATE|k"), 1);  // the first value of a key counts; it frees everything
    EXPECT_FALSE(manager->Exists("se"));
    // The looping field must be 0 or 1. The "bgm" after the bad 2 is well formed, yet it is not
    // reached.
    WriteBytes("zds.dat", ScrambleStateText("k=f1||se|se.wav|0|0|0|2||bgm|bgm.wav|0|0|0|0||\n"));
    EXPECT_EQ(Run("LOADSTATE|k"), 1);  // a bad looping field stops the restore there
    EXPECT_FALSE(manager->Exists("bgm"));
    WriteBytes("zds.dat", "");
    EXPECT_EQ(Run("LOADSTATE|k"), 0);
}

TEST_F(SavedStateTest, DeletingRewritesTheFileWithoutTheKeyAndEveryByteScrambled) {
    Run("SAVESTATE|one");
    Run("SAVESTATE|two");
    ASSERT_EQ(Run("DELETESTATE|one"), 1);
    EXPECT_EQ(ReadBytes("zds.dat"), ScrambleStateText("two=f1||\n"));
    // 't' is 0x74, so the first byte on disk is 0x05.
    EXPECT_EQ(ReadBytes("zds.dat")[0], 't' ^ 0x71);
    Run("SETSTATEFILENAME|other.dat");
    Run("SAVESTATE|three");
    EXPECT_EQ(ScrambleStateText(ReadBytes("other.dat")), "three=f1||\n");
    // An empty name is accepted, but saving then has no file to go to and answers 0.
    EXPECT_EQ(Run("SETSTATEFILENAME|"), 1);
    EXPECT_EQ(Run("SAVESTATE|x"), 0);
}

}  // namespace
}  // namespace zentrel
