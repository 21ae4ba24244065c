/*
 * Drives the sound manager through loading, fading, freeing and archive lookup, with sound files
 * written into the fixture's folder and time moved by hand. Levels and modes are read by saving
 * the manager's state to a string and picking one sound's fields out of it. Fades are brought up
 * to date by a worker pass, so a test moves time and then runs a pass before it looks. The archive
 * index is shared by the whole program and is emptied before each test.
 */
#include <gtest/gtest.h>

#include <regex>

#include "audio/command_language.h"
#include "audio/resource_manager.h"
#include "tests/audio/audio_fixture.h"

namespace zentrel {
namespace {

// Where the fake archive lookup finds entries: name -> (offset, size) inside "arc1.zta".
std::map<std::string, std::pair<int, int>>& ArchiveIndex() {
    // The lookup is handed over as a plain function pointer and cannot capture anything, so its
    // index has to be reachable as a static. It outlives a test, which is why SetUp clears it.
    static std::map<std::string, std::pair<int, int>> index;
    return index;
}

int FakeArchiveLookup(const char* name, const char* archive, int* offset, int* size) {
    const auto found = ArchiveIndex().find(name);
    // An unknown name or another archive leaves both outputs untouched. An entry of size 0 is
    // still reported as found, so refusing it is left to the manager.
    if (std::string(archive) != "arc1.zta" || found == ArchiveIndex().end()) return 0;
    *offset = found->second.first;
    *size = found->second.second;
    return 1;
}

struct SavedFields {
    std::string file;
    int volume = 0, pan = 0;
    bool streamed = false, looping = false;
};

class ResourceManagerTest : public test::AudioFolderFixture {
protected:
    void SetUp() override {
        AudioFolderFixture::SetUp();
        ArchiveIndex().clear();
        HostModule host;
        host.getArchiveFile = FakeArchiveLookup;
        manager = std::make_unique<CResourceManagerZentrelExtension>(host);
    }
    void TearDown() override {
        // The manager and the sounds it holds go first, while the base fixture is still set up.
        manager.reset();
        AudioFolderFixture::TearDown();
    }

    // The sound as a saved state would keep it; nothing when it would not be kept.
    std::optional<SavedFields> Saved(const std::string& name) {
        std::string record;
        manager->SaveState(record);
        std::smatch m;
        // The name goes into the pattern unescaped, so it must hold no regex metacharacters. The
        // groups are file, volume, pan, streamed and looping: "|bgm|bgm.wav|-3000|0|0|1|" gives a
        // static loop at volume -3000.
        const std::regex sound("\\|" + name + "\\|([^|]*)\\|(-?\\d+)\\|(-?\\d+)\\|([01])\\|([01])\\|");
        if (!std::regex_search(record, m, sound)) return std::nullopt;
        // The matches point into `record`, so the fields are copied out before that string goes
        // away.
        return SavedFields{m[1], std::stoi(m[2]), std::stoi(m[3]), m[4] == "1", m[5] == "1"};
    }
    void AdvanceAndPass(uint32_t ms) {
        // Time moves before the pass, so that the pass sees the elapsed milliseconds.
        Advance(ms);
        manager->RunWorkerPass();
    }
    // The product is 32-bit unsigned and wraps above 97391 ms. 1900 ms gives 83790 frames.
    void WriteTone(const std::string& name, uint32_t ms) { WriteBytes(name, test::ToneFrames(44100 * ms / 1000)); }

    std::unique_ptr<CResourceManagerZentrelExtension> manager;
};

TEST_F(ResourceManagerTest, AutomaticModeStreamsOnlySoundsLongerThan132300Frames) {
    // 132300 frames are exactly three seconds at 44100 Hz. The limit itself stays static and one
    // frame more streams, while an explicit mode overrides the length, as "c" shows.
    WriteBytes("short.wav", test::ToneFrames(132300));
    WriteBytes("long.wav", test::ToneFrames(132301));
    ASSERT_TRUE(manager->Load("a", "short.wav", kLoadAutomatic));
    ASSERT_TRUE(manager->Load("b", "long.wav", kLoadAutomatic));
    ASSERT_TRUE(manager->Load("c", "short.wav", kLoadStreamed));
    EXPECT_FALSE(Saved("a")->streamed);
    EXPECT_TRUE(Saved("b")->streamed);
    EXPECT_TRUE(Saved("c")->streamed);
    // A mode outside the known ones is refused and leaves no entry under the name.
    EXPECT_FALSE(manager->Load("d", "short.wav", 3));
    EXPECT_FALSE(manager->Exists("d"));
}

TEST_F(ResourceManagerTest, LengthIsInWholeSecondsAndZeroForUnknownNames) {
    WriteTone("se.wav", 1900);
    ASSERT_TRUE(manager->Load("se", "se.wav", kLoadAutomatic));
    // 83790 frames are 1.9 seconds, and the fraction is dropped.
    EXPECT_EQ(manager->GetLength("se"), 1);
    EXPECT_EQ(manager->GetLength("other"), 0);
}

TEST_F(ResourceManagerTest, AFailedReloadErasesTheEarlierSoundUnderTheName) {
    WriteTone("bgm.wav", 500);
    WriteBytes("junk.wav", "RIFF....WAVEjunk");
    ASSERT_TRUE(manager->Load("bgm", "bgm.wav", kLoadAutomatic));
    EXPECT_FALSE(manager->Load("bgm", "missing.wav", kLoadAutomatic));
    EXPECT_FALSE(manager->Exists("bgm"));
    // The name is already gone here, so this shows that a file which exists but cannot be parsed
    // leaves no entry either.
    EXPECT_FALSE(manager->Load("bgm", "junk.wav", kLoadAutomatic));
    EXPECT_FALSE(manager->Exists("bgm"));
}

TEST_F(ResourceManagerTest, AFadeOutStopsAndTheNextFadeInReturnsToTheVolumeItWasGiven) {
    WriteTone("bgm.wav", 2000);
    ASSERT_TRUE(manager->Load("bgm", "bgm.wav", kLoadStatic));
    // Volumes are given from 0 to 10000 and saved as the distance below full: 5000 becomes -5000,
    // and the later 7000 becomes -3000.
    manager->SetVolume("bgm", 5000, 0);
    manager->PlayLoop("bgm", 0);
    ASSERT_TRUE(manager->Stop("bgm", 500));
    manager->SetVolume("bgm", 7000, 0);  // during a fade-out: only the volume to come back to
    AdvanceAndPass(250);
    EXPECT_TRUE(manager->IsPlaying("bgm"));
    EXPECT_EQ(Saved("bgm")->volume, -3000);
    // The sound was started as a loop, but one on its way out is not saved as looping, so a
    // restore would not start it again.
    EXPECT_FALSE(Saved("bgm")->looping);
    AdvanceAndPass(300);
    EXPECT_FALSE(manager->IsPlaying("bgm"));

    ASSERT_TRUE(manager->Play("bgm", 200));
    EXPECT_TRUE(manager->IsPlaying("bgm"));
    AdvanceAndPass(100);
    EXPECT_EQ(Saved("bgm")->volume, -3000);  // a fade-in saves its target
    AdvanceAndPass(150);
    // With the 200 ms fade over, the value comes from the buffer and carries the rounding of both
    // conversions.
    EXPECT_EQ(Saved("bgm")->volume, VolumeFromRaw(RawFromVolume(-3000)));
}

TEST_F(ResourceManagerTest, AVolumeWithoutTimeDuringAFadeInLandsWithinOnePass) {
    WriteTone("bgm.wav", 2000);
    ASSERT_TRUE(manager->Load("bgm", "bgm.wav", kLoadStatic));
    manager->Play("bgm", 1000);
    manager->SetVolume("bgm", 5000, 0);
    // No time has passed since Play, so the volume lands through this pass alone and not through
    // the 1000 ms fade.
    manager->RunWorkerPass();
    EXPECT_EQ(Saved("bgm")->volume, -5002);  // -5000 through the device's hundredths of a decibel
}

TEST_F(ResourceManagerTest, AFreeWithTimeHidesTheNameAtOnceAndErasesItAfterTheFade) {
    WriteTone("bgm.wav", 2000);
    ASSERT_TRUE(manager->Load("bgm", "bgm.wav", kLoadStatic));
    manager->PlayLoop("bgm", 0);
    ASSERT_TRUE(manager->Free("bgm", 500));
    // While the fade runs the entry still exists, but playing queries, commands and saving treat
    // the name as absent.
    EXPECT_TRUE(manager->Exists("bgm"));
    EXPECT_FALSE(manager->IsPlaying("bgm"));
    EXPECT_FALSE(manager->Stop("bgm", 0));
    EXPECT_FALSE(Saved("bgm"));
    AdvanceAndPass(501);
    EXPECT_FALSE(manager->Exists("bgm"));
}

TEST_F(ResourceManagerTest, APlayFreeSoundAnswersQueriesButNotCommandsAndGoesWhenItEnds) {
    WriteTone("se.wav", 300);
    ASSERT_TRUE(manager->Load("se", "se.wav", kLoadStatic));
    ASSERT_TRUE(manager->PlayFree("se", 0));
    EXPECT_TRUE(manager->IsPlaying("se"));
    EXPECT_FALSE(manager->Stop("se", 0));
    EXPECT_FALSE(manager->SetVolume("se", 100, 0));
    EXPECT_FALSE(manager->SetPan("se", 100, 0));
    EXPECT_FALSE(manager->Free("se", 0));
    EXPECT_FALSE(Saved("se"));
    // 50 ms of the 300 ms tone are left here; the next step runs past its end, and that pass
    // removes the entry.
    AdvanceAndPass(250);
    EXPECT_TRUE(manager->Exists("se"));
    AdvanceAndPass(100);
    EXPECT_FALSE(manager->Exists("se"));
}

TEST_F(ResourceManagerTest, PanRampsEndOnTheirTarget) {
    WriteTone("bgm.wav", 2000);
    ASSERT_TRUE(manager->Load("bgm", "bgm.wav", kLoadStatic));
    manager->SetPan("bgm", 5000, 400);
    EXPECT_EQ(Saved("bgm")->pan, 5000);  // a running ramp saves its target
    AdvanceAndPass(401);
    EXPECT_EQ(Saved("bgm")->pan, PanFromRaw(RawFromPan(5000)));
}

TEST_F(ResourceManagerTest, ASoundOnlyInAnArchiveLoadsFromItsRegion) {
    const std::string wave = test::ToneFrames(44100);
    // Padding on both sides shows that offset and size are respected: the RIFF header is found
    // only at byte 1000.
    WriteBytes("arc1.zta", std::string(1000, 'x') + wave + "trailing");
    ArchiveIndex()["bgm.wav"] = {1000, static_cast<int>(wave.size())};
    ArchiveIndex()["empty.wav"] = {0, 0};
    ASSERT_TRUE(manager->Load("bgm", "bgm.wav", kLoadAutomatic));
    EXPECT_EQ(manager->GetLength("bgm"), 1);
    EXPECT_EQ(Saved("bgm")->file, "bgm.wav");
    EXPECT_FALSE(manager->Load("e", "empty.wav", kLoadAutomatic));
    EXPECT_FALSE(manager->Load("n", "nowhere.wav", kLoadAutomatic));
}

TEST_F(ResourceManagerTest, WaitingOnALoopingSoundAnswersZeroAtOnce) {
    WriteTone("bgm.wav", 500);
    char text[256] = "";
    CommandContext context{*manager, nullptr, text};
    ASSERT_EQ(ExecuteCommand(context, "PLAYLOOPEX|bgm|bgm.wav|0|10000|0|0"), 1);
    // A loop has no end to wait for, so the command answers 0 instead of blocking, and the loop
    // plays on.
    EXPECT_EQ(ExecuteCommand(context, "WAITPLAYING|bgm"), 0);
    EXPECT_EQ(ExecuteCommand(context, "ISPLAYING|bgm"), 1);
    // With "!" for a name the manager picks one, and the command writes it to `text`.
    ASSERT_EQ(ExecuteCommand(context, "LOAD|!|bgm.wav|0"), 1);
    EXPECT_TRUE(manager->Exists(text));
}

}  // namespace
}  // namespace zentrel
