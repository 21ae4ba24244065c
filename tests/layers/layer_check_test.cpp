/*
 * Plants small source trees in a scratch folder and compares what CheckTree reports about their
 * include lines with the expected violations. Write puts a file in the tree, CheckTree judges the
 * tree in-process, and Describe turns a violation into the text compared here, so the wording of
 * the messages is part of the contract. The last test takes the longer way: it copies the real
 * source folders into the scratch folder and starts the command-line tool on them through
 * RunLayerCheck.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/layer_check/layer_rules.h"

namespace fs = std::filesystem;
using zent::layers::CheckTree;
using zent::layers::Describe;
using zent::layers::Violation;

namespace {

class ScratchTree : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep folders apart when several test processes share
        // one temp directory.
        root_ = fs::path(::testing::TempDir()) / ("layer_check." + std::to_string(::getpid()) + "." +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended before TearDown may have left a folder of the same name, and its files
        // would be judged along with the new ones.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Takes a path relative to the root and replaces an earlier file of that name. The parent
    // folders are made first because ofstream creates none.
    void Write(const std::string& file, const std::string& text) {
        fs::create_directories((root_ / file).parent_path());
        // The stream is a temporary, so the file is closed and flushed when the statement ends,
        // before CheckTree reads it.
        std::ofstream(root_ / file, std::ios::binary) << text;
    }

    fs::path root_;
};

struct IncludeCase {
    const char* file;
    const char* include;
    // Compared whole with Violation::rule, so a reworded message must be changed here too.
    const char* rule;  // empty: the include keeps the layers
};

// One include planted in an otherwise empty tree, and what the check makes of it.
constexpr std::array kCases = {
    IncludeCase{"host/core/dispatcher.cpp", "host/app/startup.h", "host/core includes host/app, a layer above it"},
    IncludeCase{"host/graphics/text/put_text.cpp", "host/interaction/waits.h",
                "host/graphics includes host/interaction, a layer above it"},
    IncludeCase{"host/storage/archives/lzss.cpp", "host/saves/save_game.h",
                "host/storage includes host/saves, a layer above it"},
    IncludeCase{"platform/system/clock.cpp", "platform/automation/scripted_input.h",
                "platform/system includes platform/automation, a layer above it"},
    IncludeCase{"platform/gdi/fonts.cpp", "platform/sound/mixer.h",
                "platform/gdi includes platform/sound, a folder of the same layer (the two would close a cycle)"},
    IncludeCase{"platform/system/files.cpp", "host/core/engine/app_context.h",
                "platform/system includes host/core, a layer above it"},
    IncludeCase{"layer/shell/entry.cpp", "host/core/engine/fatal_error.h",
                "a plug-in or outside library includes the engine (host/)"},
    IncludeCase{"outside/ztdx/texture.cpp", "host/bridge/texture_layer.h",
                "a plug-in or outside library includes the engine (host/)"},
    IncludeCase{"fennick/list_tables.h", "grillo/list_table.h",
                "fennick includes grillo: a plug-in or outside library includes no other one"},
    IncludeCase{"outside/ztpng/ztpng.cpp", "outside/oggdec/oggdec.h",
                "outside/ztpng includes outside/oggdec: a plug-in or outside library includes no other one"},
    IncludeCase{"glyph/glyph_export.cpp", "tools/layer_check/layer_rules.h",
                "it names a folder the layering does not know"},
    IncludeCase{"host/core/dispatcher.cpp", "fennick/list_tables.h",
                "host/core includes fennick, a plug-in or outside library"},
    IncludeCase{"host/core/dispatcher.cpp", "tests/support/game_folder.h",
                "it names a folder the layering does not know"},
    IncludeCase{"platform/system/files.cpp", "platform/nowhere/thing.h",
                "it names a folder the layering does not know"},
    IncludeCase{"host/app/main_window.cpp", "host/core/engine/engine_hooks.h", ""},
    IncludeCase{"layer/effects/chain.cpp", "layer/shell/entry.h", ""},
    IncludeCase{"outside/ztogg2/ztogg2.cpp", "outside/ztogg2/ogg_channels.h", ""},
    IncludeCase{"host/graphics/text/put_text.cpp", "host/graphics/surfaces/dib_surface.h", ""},
    IncludeCase{"host/core/dispatcher.cpp", "platform/window/window.h", ""},
    IncludeCase{"platform/window/window.cpp", "platform/system/clock.h", ""},
    IncludeCase{"platform/system/files.cpp", "include/zent/host_exports.h", ""},
    IncludeCase{"layer/shell/entry.cpp", "platform/system/codepage.h", ""},
    IncludeCase{"fennick/double_window.cpp", "include/zent/plugin_entries.h", ""},
};

TEST_F(ScratchTree, EachIncludeIsJudgedByItsFoldersLayers) {
    for (const IncludeCase& c : kCases) {
        SCOPED_TRACE(std::string(c.file) + " -> " + c.include);
        // Only the file of this case may exist, or violations of earlier cases would add to the
        // count below.
        fs::remove_all(root_);
        Write(c.file, std::string("#include <vector>\n\n#include \"") + c.include + "\"\n");
        const std::vector<Violation> found = CheckTree(root_);
        if (std::string(c.rule).empty()) {
            // front() is evaluated only when the expectation fails, and then the list has an
            // element.
            EXPECT_TRUE(found.empty()) << Describe(found.front());
            continue;
        }
        // An assertion, since found[0] is read below; a failure also ends the remaining cases.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].file, c.file);
        EXPECT_EQ(found[0].line, 3);
        EXPECT_EQ(found[0].rule, c.rule);
        EXPECT_EQ(Describe(found[0]), std::string(c.file) + ":3: includes \"" + c.include + "\": " + c.rule);
    }
}

// What the include lines alone cannot show: a file where no layer stands, and the tree's own
// header reached through the system's search path.
TEST_F(ScratchTree, FilesOutsideTheLayersAndTreeHeadersInAngleBracketsAreRefused) {
    Write("host/nowhere/thing.cpp", "#include \"platform/system/files.h\"\n");
    Write("platform/system/files.cpp", "#include <vector>\n#include <host/core/app_context.h>\n");
    const std::vector<Violation> found = CheckTree(root_);
    ASSERT_EQ(found.size(), 2u);
    // A misplaced file is reported once and without a line number. The test also fixes the order
    // of the results, host before platform.
    EXPECT_EQ(Describe(found[0]), "host/nowhere/thing.cpp: the file stands in a folder the layering does not know");
    EXPECT_EQ(Describe(found[1]), "platform/system/files.cpp:2: includes \"host/core/app_context.h\": a header of "
                                  "the tree included as the system's (<...>)");
}

TEST_F(ScratchTree, IncludesOfTheSystemAndOfTestsAreNotJudged) {
    // <sys/stat.h> has a folder in its path but is no tree folder, and the spaced "#  include" of
    // a header from the same folder is allowed.
    Write("host/core/dispatcher.cpp",
          "#include <SDL2/SDL.h>\n#include <sys/stat.h>\n#  include \"host/core/dispatcher.h\"\n");
    // Files under tests and bench may include host/app, which host/core may not.
    Write("tests/e2e/game_runner.cpp", "#include \"host/app/startup.h\"\n");
    Write("bench/frame_bench.cpp", "#include \"host/app/startup.h\"\n");
    EXPECT_TRUE(CheckTree(root_).empty());
}

// Runs the tool through the shell and returns its output, with stderr merged in by 2>&1. exitCode
// becomes the tool's exit code, or -1 if it did not exit normally, for example after a signal.
std::string RunLayerCheck(const fs::path& root, int& exitCode) {
    const std::string command = std::string(ZENT_LAYER_CHECK) + " '" + root.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    std::array<char, 4096> buffer{};
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    // pclose waits for the child and returns a wait status, not the exit code, hence the macros
    // below. The pipe has been read to its end by then, so the child is not cut off while writing.
    const int status = ::pclose(pipe);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// The check as `./run test` runs it, on a copy of this very tree: clean as it stands, and
// failing, naming the file and the rule, once one upward include is planted.
TEST_F(ScratchTree, TheRealTreeFailsOnceAnUpwardIncludeIsPlanted) {
    const fs::path source = ZENT_SOURCE_ROOT;
    // fs::copy throws if a folder is absent, so renaming one in the tree means changing this list,
    // and a new folder is not covered until it is added.
    for (const char* folder : {"include", "platform", "host", "layer", "fennick", "audio", "grillo", "glyph", "outside"})
        fs::copy(source / folder, root_ / folder, fs::copy_options::recursive);
    int exitCode = -1;
    std::string out = RunLayerCheck(root_, exitCode);
    EXPECT_EQ(exitCode, 0) << out;

    // The line is appended to the copy, so the source tree stays as it is. Its line number depends
    // on the file's length, which is why the search below stops at the colon after the name.
    std::ofstream(root_ / "host/core/dispatch/dispatcher.cpp", std::ios::app) << "#include \"host/menus/debug_trace.h\"\n";
    out = RunLayerCheck(root_, exitCode);
    EXPECT_EQ(exitCode, 1);
    EXPECT_NE(out.find("host/core/dispatch/dispatcher.cpp:"), std::string::npos) << out;
    EXPECT_NE(out.find("includes \"host/menus/debug_trace.h\": host/core includes host/menus, a layer above it"),
              std::string::npos)
        << out;
    // A count of 1 shows that the planted include is the sole violation, in line with the first
    // run's exit code 0.
    EXPECT_NE(out.find("layer_check: 1 include(s) break the layering"), std::string::npos) << out;
}

}  // namespace
