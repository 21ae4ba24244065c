/*
 * Starts small shell scripts and programs through StartProgram and OpenWithDefaultProgram and
 * checks what they wrote and whether the exit message came back. The fixture makes a fresh
 * temporary folder the current one, so scripts and output files share it by relative name. A test
 * typically writes a script, starts it with kEnded as its message id, pumps in WaitForExitMessage
 * and then reads the output; reading before that message could find the file unfinished.
 */
#include "platform/system/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/system/clock.h"
#include "platform/window/window.h"

namespace platform {
namespace {

constexpr uint32_t kEnded = 0x0400 + 10;

class ProcessTest : public ::testing::Test {
protected:
    // Exit messages reach the main window once the display has started, as in the engine.
    static void SetUpTestSuite() { ASSERT_TRUE(InitDisplay(true)); }
    void SetUp() override {
        char pattern[] = "/tmp/zent-process-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }
    void TearDown() override {
        // TearDown runs after a failed assertion too, so a test may switch the clock and leave it
        // switched.
        UseVirtualClock(false);
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }

    void WriteProgram(const std::string& name, const std::string& body) {
        std::ofstream(name) << "#!/bin/sh\n" << body << "\n";
        ::chmod(name.c_str(), 0755);
    }
    // A file that does not exist yet reads as an empty string, which the polling in
    // ExecutableDocumentIsStartedItself relies on.
    static std::string Read(const std::string& name) {
        std::ifstream in(name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Pumps until the exit message arrives; false when it does not within about ten seconds.
    static bool WaitForExitMessage() {
        for (int pass = 0; pass < 1000; ++pass) {
            // Other messages are taken off and dropped; LastMessage is looked at only once a
            // message was processed.
            if (ProcessOneMessage() && LastMessage().id == kEnded) return true;
            SleepWatchingStartedPrograms(10);
        }
        return false;
    }

private:
    std::string folder_;
    std::filesystem::path previous_;
};

TEST_F(ProcessTest, ProgramInTheGameFolderGetsItsQuotedArguments) {
    // Prints a bar after each argument, so a split or joined one shows. The start below asks for
    // RUN.SH although the file is run.sh.
    WriteProgram("run.sh", "printf '%s|' \"$@\" > out.txt");
    ASSERT_TRUE(StartProgram("RUN.SH one \"two words\" C:\\path", kEnded));
    ASSERT_TRUE(WaitForExitMessage());
    EXPECT_EQ(Read("out.txt"), "one|two words|C:\\path|");
}

TEST_F(ProcessTest, ExitMessageArrivesUnderTheVirtualClockAfterRealTime) {
    UseVirtualClock(true);
    WriteProgram("slow.sh", "sleep 0.2; echo done > out.txt");
    ASSERT_TRUE(StartProgram("slow.sh", kEnded));
    ASSERT_TRUE(WaitForExitMessage());
    EXPECT_EQ(Read("out.txt"), "done\n");
}

TEST_F(ProcessTest, ProgramsOnTheSearchPathAndMissingOnes) {
    EXPECT_TRUE(StartProgram("sh -c \"echo x > path.txt\"", kEnded));
    ASSERT_TRUE(WaitForExitMessage());
    EXPECT_EQ(Read("path.txt"), "x\n");
    EXPECT_FALSE(StartProgram("no-such-program-here", kEnded));
    EXPECT_FALSE(StartProgram("sub\\missing.exe", kEnded));
    EXPECT_FALSE(StartProgram("   ", kEnded));
}

TEST_F(ProcessTest, ExecutableDocumentIsStartedItself) {
    WriteProgram("Tool.sh", "echo opened > out.txt");
    ASSERT_TRUE(OpenWithDefaultProgram("tool.sh"));
    // No message id is given here, so the output file is polled instead, up to 1000 times 10 ms.
    for (int pass = 0; pass < 1000 && Read("out.txt").empty(); ++pass) ::usleep(10000);
    EXPECT_EQ(Read("out.txt"), "opened\n");
}

}  // namespace
}  // namespace platform
