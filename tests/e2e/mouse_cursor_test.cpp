/*
 * Runs short scripts of pointer commands and compares the exit code and first error line of each.
 * An unreadable cursor file is tolerated, while a bare word other than off, or a file that does
 * not exist, ends the script with an error.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/game_runner.h"
#include "tests/platform/cursor_files.h"

namespace e2e {
namespace {

// The body must end in a line break, since "end" is joined straight to it.
RunResult RunBody(const GameFolder& game, const std::string& body) {
    game.WriteScript("0.txt", "*define\ngame\n*start\n" + body + "end\n");
    return RunEngine(game);
}

TEST(MouseCursorE2E, PointerCommandsRunAndBadArgumentsEndTheScript) {
    const struct {
        const char* body;
        int exitCode;
        const char* message;  // first line of the error output
    } cases[] = {
        {"mousecursor \"arrow.cur\"\nmousemode 0\nmousemode 1\nmousecursor off\n", 0, ""},
        {"mousecursor \"broken.cur\"\nmousecursor off\n", 0, ""},
        {"mousecursor oops\n", 1, "エラー: mousecursorのパラメータは、offかファイル名です。"},
        {"mousecursor \"none.cur\"\n", 1, "エラー: カーソルファイルが見つかりません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        GameFolder game;
        game.WriteBytes("arrow.cur", cursor_files::AsString(cursor_files::OneBitCursor()));
        game.WriteBytes("broken.cur", "not a cursor");
        const RunResult run = RunBody(game, c.body);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // Without a line break find gives npos and the whole text is compared, so empty output
        // matches the empty message.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.message);
    }
}

}  // namespace
}  // namespace e2e
