/*
 * Runs games that load Lua code from loose files, modules and a "00.zt2" archive, and checks the
 * file information, curve and library binding functions offered to Lua. The helpers build the
 * archive byte by byte, so the offset and size the engine reports can be compared with known
 * numbers. Results are read from the game's printed output, stderr and exit code.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/system/codepage.h"
#include "tests/e2e/game_runner.h"

namespace e2e {
namespace {

// The engine's output is CP932, while the expected texts here are UTF-8.
std::string Printed(const RunResult& r) { return platform::Cp932ToUtf8(r.out); }

class LuaGame : public GameFolder {
public:
    LuaGame() { WriteBytes("ztlua.dll", ""); }
};

// Lowest byte first: 26 becomes 1A 00 00 00.
std::string LittleEndian32(uint32_t value) {
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
    return bytes;
}

// "00.zt2" with one entry: the data start, the quoted name and size, 'e', then the data.
std::string Zt2WithOneEntry(const std::string& name, const std::string& data) {
    // Counts the 4 bytes of this number itself, the name with its two quotes, the 4-byte size and
    // the 'e'. The 15-character name used below gives 4 + 21 + 1 = 26.
    const uint32_t dataStart = 4 + static_cast<uint32_t>(name.size() + 2 + 4) + 1;
    return LittleEndian32(dataStart) + '"' + name + '"' + LittleEndian32(static_cast<uint32_t>(data.size())) + 'e' +
           data;
}

TEST(LuaFiles, ModulesArchivedFilesSplinesAndBoundFunctionsWorkFromAGame) {
    LuaGame game;
    // 表 ends in the byte '\': the engine keeps it whole inside the double-quoted literal.
    game.WriteScript("Tools.lua", "tools_loaded = (tools_loaded or 0) + 1\nprint('tools', tools_loaded, \"表示\")\n");
    game.WriteBytes("00.zt2", Zt2WithOneEntry("data\\packed.lua", "print('packed')"));
    game.WriteBytes("bgm.ogg", "not really ogg");
    // 'Tools' and 'tools.lua' name the same module, so it must run once and print a count of 1.
    // The missing 'nowhere.lua' is passed over without an error.
    game.WriteScript("system.lua",
                     "ZL_require('Tools')\r\n"
                     "ZL_require('tools.lua')\r\n"
                     "ZL_dofile('data/packed.lua')\r\n"
                     "ZL_dofile('nowhere.lua')\r\n"
                     "ZL_bind('ztlua.dll', 'ZL_gettop', 'echo')\r\n"
                     "function ZTCOM_curve()\r\n"
                     "  local n = ZTPopInt()\r\n"
                     "  ZTDefSpline(n, {0, 1, 2}, {0, 1, 0})\r\n"
                     "  print('curve', ZTSpline(n, 0.5), ZTLinear(0, 0, 10, 100, 20))\r\n"
                     "end\r\n"
                     "function ZTCOM_info() print('info', ZTGetFileInfo(ZTPopStr())) end\r\n");
    game.WriteScript("0.txt",
                     "*define\nluasub curve\nluasub info\ngame\n*start\n"
                     "curve 4\n"
                     "info \"BGM.ogg\"\n"
                     "info \"data/packed.lua\"\n"
                     "info \"none.ogg\"\n"
                     "luastr \"print(pcall(ZTOggLoad, 1, 'bgm.ogg'))\"\n"
                     "luastr \"print(echo(1, 'two', 3))\"\n"
                     "end\n");
    RunResult r = RunEngine(game);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The curve through (0,0), (1,1), (2,0) is 1.5x - 0.5x³ up to x = 1, which is 0.6875 at 0.5;
    // the straight line goes on past its end point to 200. A loose file reports its name as asked
    // for with two zeros, an archived one the archive, the data start 26 and the size 15, and an
    // unknown one nothing.
    EXPECT_EQ(Printed(r),
              "tools\t1\t表示\n"
              "packed\n"
              "curve\t0.6875\t200\n"
              "info\tBGM.ogg\t0\t0\n"
              "info\t00.zt2\t26\t15\n"
              "info\n"
              "false\tztogg2.dllがロードされていません。\n"  // no Ogg player is shipped with the engine
              "1\ttwo\t3\n");
}

TEST(LuaFiles, ALuaFileThatFailsEndsTheGame) {
    LuaGame game;
    game.WriteScript("bad.lua", "error('broken file')\n");
    // Unlike a missing file, one that raises an error ends the game, so neither 'went on' nor the
    // script's 'after' may print.
    game.WriteScript("system.lua", "function ZTCOM_load() ZL_dofile('bad.lua') print('went on') end\n");
    game.WriteScript("0.txt", "*define\nluasub load\ngame\n*start\nload\nluastr \"print('after')\"\nend\n");
    RunResult r = RunEngine(game);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_NE(r.err.find("broken file"), std::string::npos) << r.err;
    EXPECT_EQ(Printed(r), "");
}

}  // namespace
}  // namespace e2e
