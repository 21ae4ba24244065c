/*
 * Runs one-line scripts through the interpreter and checks the stored archive folder name or the
 * fatal report that ends them. The fixture layers archive state and the AVI writer on top of the
 * base command fixture. Archive state is global, so it is reset before and after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/sound/avi_writer.h"
#include "host/storage/archives/archive_state.h"
#include "host/storage/archives/archives.h"
#include "tests/graphics/archive_writers.h"
#include "tests/interpreter/command_fixture.h"

namespace zent::test {
namespace {

class MediaToolCommandTest : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        ResetArchiveState();
    }
    void TearDown() override {
        // The writer is closed and archive state reset before the base teardown; folder_ outlives
        // both, since members are destroyed after TearDown returns.
        AviWriteClose();
        ResetArchiveState();
        CommandFixture::TearDown();
    }
    static std::string AddedFolder() { return platform::Cp932ToUtf8(Archives().settings.addZtaFolder); }
    TempGameFolder folder_;
};

struct FolderCase {
    const char* script;
    const char* stored;
};

TEST_F(MediaToolCommandTest, AddZtaDirDropsOneTrailingBackslashButNeverHalfACharacter) {
    const FolderCase cases[] = {
        {R"(addztadir "extra\")", "extra"},
        {R"(addztadir "extra\\")", "extra\\"},
        {R"(addztadir "data\extra")", "data\\extra"},
        {R"(addztadir "")", ""},
        // The second byte of ソ is the byte of '\'.
        {R"(addztadir "アーカイブソ")", "アーカイブソ"},
        {R"(addztadir "ソ\")", "ソ"},
    };
    // The cases share one fixture, so each run overwrites the last. Expecting "" after data\extra
    // shows that an empty argument replaces the stored folder.
    for (const FolderCase& c : cases) {
        Run(c.script);
        EXPECT_EQ(AddedFolder(), c.stored) << c.script;
    }
}

TEST_F(MediaToolCommandTest, AddZtaDirRefusesFolderNamesOf256BytesOrMore) {
    // 255 bytes is the longest accepted name; one more ends the script.
    Run("addztadir \"" + std::string(255, 'a') + "\"");
    EXPECT_EQ(AddedFolder(), std::string(255, 'a'));
    const FatalReport report = RunFatal("addztadir \"" + std::string(256, 'a') + "\"");
    EXPECT_EQ(report.caption, "エラー");
    EXPECT_EQ(report.text, "ディレクトリ名が長すぎます");
}

TEST_F(MediaToolCommandTest, AviCommandsReportWhatTheWriterRefuses) {
    const FatalReport notOpen = RunFatal("aviwrite 0");
    EXPECT_EQ(notOpen.caption, "エラー");
    EXPECT_EQ(notOpen.text, "AVIファイルへの書き込みに失敗しました。");
    const FatalReport badRate = RunFatal("aviwriteopen \"cap.avi\", 0, 10");
    EXPECT_EQ(badRate.caption, "エラー");
    EXPECT_EQ(badRate.text, "書き込み先AVIファイルを開けませんでした。");
    // Run, not RunFatal: closing with no open file must succeed.
    Run("aviwriteclose");  // nothing open: nothing to do
}

}  // namespace
}  // namespace zent::test
