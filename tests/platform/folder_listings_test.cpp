#include "platform/system/folder_listings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 200;
constexpr int kLookups = 1000;
constexpr time_t kFiveHours = 5 * 3600;

// Longer than the tick of a file system whose stamps have fractions of a second.
constexpr auto kSettle = std::chrono::milliseconds(100);

// A folder of a game unpacked from an archive made in a time zone ahead of the player's: its
// files, and its own modification time five hours ahead of the clock.
class FolderDatedAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zent-listings-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        voice_ = root_ + "/voice";
        fs::create_directory(voice_);
        for (int i = 0; i < kFiles; ++i) Touch("v" + std::to_string(i) + ".ogg");
        DateAhead(0);
    }
    void TearDown() override { fs::remove_all(root_); }

    void Touch(const std::string& name) const { std::ofstream(voice_ + "/" + name) << ""; }

    // Five hours ahead of the clock, `seconds` more, with a fraction of a second as any file
    // system of today keeps; the same call gives the same time.
    void DateAhead(time_t seconds) {
        if (ahead_ == 0) ahead_ = std::time(nullptr) + kFiveHours;
        const timespec times[2] = {{0, UTIME_OMIT}, {ahead_ + seconds, 123'456'789}};
        ASSERT_EQ(::utimensat(AT_FDCWD, voice_.c_str(), times, 0), 0);
    }

    // The folder reads that `lookups` mixed-case lookups of names present and missing cost.
    uint64_t ReadsOfLookups(int lookups) const {
        const uint64_t before = platform::FolderListingReads();
        for (int i = 0; i < lookups; ++i) {
            const std::string name = (i % 2 ? "V" : "MISSING") + std::to_string(i % kFiles) + ".OGG";
            platform::CaseBlindEntry(voice_, name);
        }
        return platform::FolderListingReads() - before;
    }

    std::string root_;
    std::string voice_;
    time_t ahead_ = 0;
};

// Once settled, the listing of a folder dated ahead is read no more while it stands unchanged,
// as any other folder's is.
TEST_F(FolderDatedAheadTest, ItsListingIsReadOnceItHasSettled) {
    ASSERT_EQ(platform::CaseBlindEntry(voice_, "V7.OGG").value_or(""), "v7.ogg");
    std::this_thread::sleep_for(kSettle);
    EXPECT_LE(ReadsOfLookups(kLookups), 2u);
}

// Another program's change is seen though it leaves the folder dated ahead, at the very time
// it had or at another, and the listing settles again after it.
TEST_F(FolderDatedAheadTest, AChangeThatKeepsItDatedAheadIsSeen) {
    const struct {
        const char* what;
        time_t datedLater;
    } changes[] = {{"dated as before", 0}, {"dated a second later", 1}};
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        const std::string added = "added" + std::to_string(change.datedLater) + ".ogg";
        const std::string asked = "ADDED" + std::to_string(change.datedLater) + ".OGG";
        ASSERT_FALSE(platform::CaseBlindEntry(voice_, asked));
        std::this_thread::sleep_for(kSettle);
        ASSERT_LE(ReadsOfLookups(kLookups), 2u);
        Touch(added);
        DateAhead(change.datedLater);
        EXPECT_EQ(platform::CaseBlindEntry(voice_, asked).value_or(""), added);
        std::this_thread::sleep_for(kSettle);
        EXPECT_LE(ReadsOfLookups(kLookups), 2u);
    }
}

}  // namespace
