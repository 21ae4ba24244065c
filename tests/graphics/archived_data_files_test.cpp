// The file commands read a name that is no file on disk from the archives, through a
// temporary copy that does not outlive the read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "host/core/dispatch/dispatcher.h"
#include "host/core/script/readers.h"
#include "host/storage/archives/archives.h"
#include "platform/system/files.h"
#include "tests/graphics/archive_writers.h"
#include "tests/interpreter/script_fixture.h"

namespace zent::test {
namespace {

class ArchivedDataFiles : public GameFolderFixture {
protected:
    // The archive is on disk and its kind switched on before the indexes are read, so both entries
    // can be found by the commands.
    void SetUp() override {
        GameFolderFixture::SetUp();
        ResetArchiveState();
        RegisterAllCommands();
        std::vector<uint8_t> archive =
            WriteZtaArchive({StoredEntry("data.csv", Bytes("7,seven")), StoredEntry("note.txt", Bytes("packed"))});
        WriteBytes("arc.zta", std::string(archive.begin(), archive.end()));
        EnableZtaArchives();
        ReadArchiveIndexes();
    }
    void TearDown() override {
        // Closes a CSV that a failed test left open, so its temporary copy goes too.
        DispatchCommand("csvclose", false);
        ResetArchiveState();
        GameFolderFixture::TearDown();
    }

    // Each command reads its own arguments from the loaded text, so the next token is the next
    // command's name, until the text ends.
    void Run(const std::string& utf8Lines) {
        LoadText(utf8Lines);
        while (SkipWhite() != '\0') DispatchCommand(ReadToken(), false);
    }
    // Temporary copies of this test process (other processes share the folder).
    static size_t TemporaryFileCount() {
        std::optional<std::string> folder = platform::FindPath(platform::TempFolder());
        if (!folder) return 0;
        // The underscore keeps process 12 from counting the files of process 123.
        std::string ownPrefix = std::to_string(::getpid()) + "_";
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(*folder))
            if (entry.path().filename().string().starts_with(ownPrefix)) ++count;
        return count;
    }
};

TEST_F(ArchivedDataFiles, CsvReadsTheArchivedCopyAndDeletesItOnClose) {
    size_t before = TemporaryFileCount();
    // The name differs in case from the archived "data.csv", so the lookup must ignore case.
    Run("csvopen \"DATA.csv\",\"r\"\ncsvread %0,$1");
    EXPECT_EQ(NumberVariable(0), 7);
    EXPECT_EQ(StringVariable(1), "seven");
    EXPECT_EQ(TemporaryFileCount(), before + 1);
    DispatchCommand("csvclose", false);
    EXPECT_EQ(TemporaryFileCount(), before);
}

TEST_F(ArchivedDataFiles, ReadFileTakesTheArchivedFileAndLeavesNoCopy) {
    // Compared with a count taken beforehand, not with zero, since files may already be there.
    size_t before = TemporaryFileCount();
    // A name found neither on disk nor in an archive gives an empty string, and the script goes
    // on.
    Run("readfile $0,\"note.txt\"\nreadfile $1,\"absent.txt\"");
    EXPECT_EQ(StringVariable(0), "packed");
    EXPECT_EQ(StringVariable(1), "");
    EXPECT_EQ(TemporaryFileCount(), before);
}

}  // namespace
}  // namespace zent::test
