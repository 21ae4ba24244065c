/*
 * Tests the Lua functions that find, run and bind files, and those that drive the Ogg player. A
 * temporary game folder is filled with loose files and archives, Lua text then asks for them by
 * name, and the answers come back through Lua globals. The search order depends on the function:
 * ZTGetFileInfo tries disk, zt2, then zta, while ZL_dofile tries disk, zta, then zt2. For sound,
 * the table in OggLibs is replaced by functions that write down their calls. Archives and that
 * table are shared state, so the fixtures reset or restore them around a test.
 */
#include <string>
#include <vector>

#include "host/bridge/lua_api_files.h"
#include "host/sound/ogg_player.h"
#include "host/storage/archives/archives.h"
#include "tests/bridge/lua_fixture.h"
#include "tests/graphics/archive_writers.h"

namespace zent::test {
namespace {

// A game folder of its own, with fresh archive state, for Lua that reads the game's files.
class LuaFilesTest : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        // Archives opened by an earlier test would otherwise answer the lookups of this one.
        ResetArchiveState();
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp, so no opened archive is left for tests with other
        // fixtures.
        ResetArchiveState();
        LuaFixture::TearDown();
    }

    void WriteText(const std::string& name, const std::string& utf8) const { folder_.Write(name, Bytes(Cp932(utf8))); }
    // "00.zt2" holding the entries, opened as at a game reset.
    void WriteZt2(const std::vector<NamedBytes>& entries) const {
        folder_.Write("00.zt2", WriteZt2Archive(entries));
        // The archive has to be on disk before the set is opened, so every entry a test needs goes
        // into one call.
        ZT2OpenSet();
    }
    void WriteZta(const std::vector<ZtaFixtureEntry>& entries) const {
        folder_.Write("arc.zta", WriteZtaArchive(entries));
        EnableZtaArchives();
    }
    // What a Lua expression gives, as text (UTF-8).
    static std::string Text(const std::string& utf8Expression) {
        // tostring is needed because GlobalText gives "" for values that are neither text nor
        // number; a boolean becomes "true" or "false" this way. If the expression gives several
        // values, only the first is kept.
        Lua("zt_test_text = tostring(" + utf8Expression + ")");
        return GlobalText("zt_test_text");
    }
    // Runs Lua text that must end the program; the exit code, or 0 when it did not end it.
    static int ExitCodeOf(const std::string& utf8) {
        try {
            // The returned bool is ignored, so an ordinary Lua error gives 0 just like a success;
            // only ProgramExit yields a code.
            LuaDoString(Cp932(utf8));
        } catch (const platform::ProgramExit& exit) {
            return exit.code;
        }
        return 0;
    }

    // Built before SetUp and destroyed after TearDown, so the folder outlasts the archives opened
    // from it.
    TempGameFolder folder_;
};

struct ErrorCase {
    const char* call;
    const char* message;
};

TEST_F(LuaFilesTest, WrongArgumentsRaiseTheFunctionsOwnText) {
    const ErrorCase cases[] = {
        {"ZTOggLoad('a.ogg', 1)", "ZTOggLoadの引数が間違っています。ZTOggLoad(num,filename)"},
        {"ZTOggPlay(1, 1)", "ZTOggPlayの引数が間違っています。ZTOggPlay(num,isloop)"},
        {"ZTOggPlay2(1)", "ZTOggPlay2の引数が間違っています。ZTOggPlay2(num,looppoint)"},
        {"ZTOggClose({})", "ZTOggCloseの引数が間違っています。ZTOggClose(num)"},
        {"ZTOggVolume(1, true)", "ZTOggVolumeの引数が間違っています。ZTOggVolume(num,volume)"},
        {"ZTOggFade(1, 2, 3, 4, 5)", "ZTOggFadeの引数が間違っています。ZTOggFade(num,startvol,endvol,time,closeflag)"},
        {"ZTOggFade(1, 2, 'x', 4, true)",
         "ZTOggFadeの引数が間違っています。ZTOggFade(num,startvol,endvol,time,closeflag)"},
        {"ZTOggIsPlaying(nil)", "ZTOggIsPlayingの引数が間違っています。ZTOggIsPlaying(num)"},
        {"ZTGetFileInfo({})", "ZTGetFileInfoの引数が間違っています。ZTGetFileInfo(filename)"},
        {"ZL_dofile()", "ZL_dofileの引数が間違っています。ZL_dofile(luafilename)"},
        {"ZL_require(false)", "ZL_requireの引数が間違っています。ZL_require(str)"},
        {"ZL_dostring({})", "ZL_dostringの引数が間違っています。ZL_dostring(str)"},
        {"ZL_bind('ztlua.dll', 'ZL_gettop')",
         "ZL_bindの引数が間違っています。ZL_bind(dllname,dllfuncname,luafuncname)"},
    };
    // The cases cover missing arguments, as in ZL_dofile(), and a single wrong type within a
    // longer list: ZTOggFade refuses 'x' for endvol as well as the number 5 for closeflag.
    for (const ErrorCase& c : cases) EXPECT_EQ(LuaErrorOf(c.call), c.message) << c.call;
}

// io.popen reads a command's output and writes its input, and the pipe's close waits for the
// command, as the library's own does; a mode that is neither gives nil and a message.
TEST_F(LuaFilesTest, PipesOfCommandsReadWriteAndWaitAtTheirClose) {
    EXPECT_EQ(Text("io.popen('echo out'):read('*l')"), "out");
    // The sleep holds cat back, so a close that did not wait would let the read find copy.txt
    // missing or still empty.
    EXPECT_EQ(Text("(function() local f = io.popen('sleep 0.1; cat >copy.txt', 'w') f:write('in') f:close() "
                   "return io.open('copy.txt'):read('*a') end)()"),
              "in");
    // select counts the results, here nil, the message and one value more.
    EXPECT_EQ(Text("select('#', io.popen('true', 'x'))"), "3");
}

struct FilterCase {
    const char* in;
    const char* out;
};

// In CP932 the second byte of a character can be 0x5C, the backslash, as in 表 (95 5C). Inside a
// double-quoted literal the Lua compiler would take it for the start of an escape, so the filter
// doubles it.
TEST(LuaSourceFilter, DoublesATrailBackslashOnlyInsideDoubleQuotedLiterals) {
    // The scan has to take a lead byte together with its trail byte, and a backslash together with
    // the character behind it. Otherwise a trail byte 0x22 or an escaped quote would seem to end
    // the literal, and the 表 behind it would stay undoubled.
    const FilterCase cases[] = {
        {"s = \"\x95\x5C\"", "s = \"\x95\x5C\x5C\""},
        {"s = \x95\x5C", "s = \x95\x5C"},                              // outside a literal
        {"s = '\x95\x5C'", "s = '\x95\x5C'"},                          // single quotes open nothing
        {"s = \"a\\\"\x95\x5C\"", "s = \"a\\\"\x95\x5C\x5C\""},        // an escaped quote keeps the literal open
        {"s = \"a\\\\\"\x95\x5C", "s = \"a\\\\\"\x95\x5C"},            // an escaped backslash does not
        {"s = \"a\n\x95\x5C", "s = \"a\n\x95\x5C"},                    // a line ends the literal
        {"s = \"\x95\x22\x95\x5C\"", "s = \"\x95\x22\x95\x5C\x5C\""},  // a trail byte never closes it
        {"a\r\nb = \"\r\"\r", "a\nb = \"\""},                          // carriage returns go everywhere
        {"s = \"\x95", "s = \"\x95"},                                  // a lead byte at the very end
        {"", ""},
    };
    for (const FilterCase& c : cases) EXPECT_EQ(FilterLuaSource(c.in), c.out) << c.in;
}

TEST_F(LuaFilesTest, FileInfoLooksOnDiskThenInTheZt2SetThenInTheZtaSet) {
    // both.ogg exists in all three places with different contents, and each later name is absent
    // from the places searched before, so every query proves one step of the order.
    WriteText("both.ogg", "disk");
    WriteZt2({{"both.ogg", Bytes("zt2")}, {"Sub\\Two.ogg", Bytes("from zt2")}});
    // These entries are stored without compression, because zt_bytes reads them straight out of
    // the archive file.
    WriteZta({StoredEntry("both.ogg", Bytes("zta")), StoredEntry("sub\\two.ogg", Bytes("from zta")),
              StoredEntry("only.ogg", Bytes("zta only"))});
    // zt_bytes opens the path it is given, seeks to the offset and reads size bytes, so a location
    // is proved by the content found there.
    Lua("function zt_info(name) return table.concat({ZTGetFileInfo(name)}, ',') end"
        " function zt_bytes(name) local path, offset, size = ZTGetFileInfo(name)"
        " local f = io.open(path, 'rb') f:seek('set', offset) local b = f:read(size) f:close() return b end");
    // A loose file is answered with offset 0 and size 0, not with its real length of 4 bytes.
    EXPECT_EQ(Text("zt_info('both.ogg')"), "both.ogg,0,0");
    EXPECT_EQ(Text("zt_info('sub/two.ogg'):match('^[^,]*')"), "00.zt2");
    // The entry was written as Sub\Two.ogg, so neither letter case nor the kind of slash matters
    // to the search.
    EXPECT_EQ(Text("zt_bytes('sub/two.ogg')"), "from zt2");
    EXPECT_EQ(Text("zt_info('only.ogg'):match('^[^,]*')"), "arc.zta");
    EXPECT_EQ(Text("zt_bytes('only.ogg')"), "zta only");
    // A file found nowhere gives no values at all, which select can tell apart from a single nil.
    EXPECT_EQ(Text("select('#', ZTGetFileInfo('none.ogg'))"), "0");
}

TEST_F(LuaFilesTest, DofileRunsLuaFromDiskThenTheZtaSetThenTheZt2Set) {
    WriteText("disk.lua", "zt_disk = \"表示\"\r\n");
    // Compressed, so the source has to be unpacked before it is compiled. The counter shows how
    // often it ran.
    WriteZta({LzssEntry("packed.lua", Bytes("zt_packed = 'zta' zt_packed_count = (zt_packed_count or 0) + 1"))});
    WriteZt2({{"packed.lua", Bytes("zt_packed = 'zt2'")}, {"zt2only.lua", Bytes("zt_zt2only = 'zt2'")}});
    // packed.lua is named twice and must run twice, since ZL_dofile remembers nothing. missing.lua
    // is passed over without an error, so the assignment behind it still runs.
    Lua("ZL_dofile('DISK.lua') ZL_dofile('packed.lua') ZL_dofile('packed.lua') ZL_dofile('zt2only.lua')"
        " ZL_dofile('missing.lua') zt_after = 'went on'");
    EXPECT_EQ(GlobalText("zt_disk"), "表示");  // the trail byte 0x5C of 表 survived the compiler
    EXPECT_EQ(GlobalText("zt_packed"), "zta");
    EXPECT_EQ(GlobalText("zt_packed_count"), "2");
    EXPECT_EQ(GlobalText("zt_zt2only"), "zt2");
    EXPECT_EQ(GlobalText("zt_after"), "went on");
    EXPECT_EQ(StackTop(), 0);
}

TEST_F(LuaFilesTest, AFileThatFailsToRunEndsTheProgram) {
    WriteText("broken.lua", "zt_broken_ran = 1 error('stop')");
    WriteText("unparsable.lua", "zt_never = = 1");
    EXPECT_EQ(ExitCodeOf("ZL_dofile('broken.lua') zt_broken_after = 1"), -1);
    // The file ran up to its error, but the Lua text that called it did not go on.
    EXPECT_EQ(GlobalText("zt_broken_ran"), "1");
    EXPECT_EQ(GlobalText("zt_broken_after"), "");
    // A file that cannot be compiled ends the program with the same code as one that fails while
    // running.
    EXPECT_EQ(ExitCodeOf("ZL_require('unparsable')"), -1);
}

// Module names are remembered for the life of the interpreter, so each case uses its own.
TEST_F(LuaFilesTest, RequireRunsEachModuleOnceWhateverTheCaseOfItsName) {
    WriteText("requtil.lua", "zt_util_runs = (zt_util_runs or 0) + 1");
    WriteText("reqdata.txt", "zt_data = 'txt'");
    // Both files could answer to reqdata.txt. The name is tried as it stands, so the .txt file
    // wins over the one with .lua appended.
    WriteText("reqdata.txt.lua", "zt_data = 'lua'");
    WriteZta({StoredEntry("reqpacked.lua", Bytes("zt_packed_module = 'zta'"))});
    // The first three spellings mean one module: case is ignored and a missing .lua is supplied,
    // so the counter ends at 1.
    Lua("ZL_require('ReqUtil') ZL_require('requtil.lua') ZL_require('REQUTIL.LUA')"
        " ZL_require('reqdata.txt') ZL_require('ReqPacked')");
    EXPECT_EQ(GlobalText("zt_util_runs"), "1");
    EXPECT_EQ(GlobalText("zt_data"), "txt");
    EXPECT_EQ(GlobalText("zt_packed_module"), "zta");

    Lua("ZL_require('reqlater')");
    WriteText("reqlater.lua", "zt_later = 'ran'");
    Lua("ZL_require('reqlater')");
    EXPECT_EQ(GlobalText("zt_later"), "");  // looked for once, when it was not there
}

TEST_F(LuaFilesTest, AFreshInterpreterLoadsItsModulesAgain) {
    WriteText("reqagain.lua", "zt_again = (zt_again or 0) + 1");
    Lua("ZL_require('reqagain')");
    FinalizeLuaBridge();
    // The current folder has not changed, so the library file from SetUp is still there to bind.
    BindLuaBridge();
    Lua("ZL_require('reqagain')");
    // If the module had still been remembered the text would be "", and if the old global had
    // survived it would be "2".
    EXPECT_EQ(GlobalText("zt_again"), "1");
}

TEST_F(LuaFilesTest, DostringFiltersItsTextAndPassesOverAFailure) {
    // string.char makes the two bytes at run time, so they first appear as source inside
    // ZL_dostring, whose own filter has to double the 0x5C.
    Lua("ZL_dostring('zt_text = \"' .. string.char(0x95, 0x5C) .. '\"')");
    EXPECT_EQ(GlobalText("zt_text"), "表");
    // Neither the error at run time nor the text that does not parse reaches the surrounding
    // pcall, and the failed call returns no values.
    EXPECT_EQ(LuaErrorOf("ZL_dostring('error(\"inner\")') zt_after_failure = select('#', ZL_dostring('x = = 1'))"), "");
    EXPECT_EQ(GlobalText("zt_after_failure"), "0");
}

// ZL_gettop of the Lua library keeps the convention and gives back its arguments.
TEST_F(LuaFilesTest, BindRegistersALibraryFunctionUnderALuaName) {
    Lua("ZL_bind('ztlua.dll', 'ZL_gettop', 'zt_echo')");
    EXPECT_EQ(Text("table.concat({zt_echo(4, 'five', 6)}, ',')"), "4,five,6");
    // Here the library exists but the entry does not; in the next check the library itself is
    // missing. Both raise the same text with the names filled in.
    EXPECT_EQ(LuaErrorOf("ZL_bind('ztlua.dll', 'NoSuchEntry', 'zt_missing')"),
              "DLL関数のバインドに失敗しました。zt_missing <- ztlua.dll::NoSuchEntry");
    EXPECT_EQ(LuaErrorOf("ZL_bind('nosuch.dll', 'Entry', 'zt_gone')"),
              "DLL関数のバインドに失敗しました。zt_gone <- nosuch.dll::Entry");
    // A failed binding must not leave a half-made global under the Lua name.
    EXPECT_EQ(Text("zt_missing == nil and zt_gone == nil"), "true");
}

// --- The Ogg player ------------------------------------------------------------------------

std::vector<std::string>& PlayerCalls() {
    // The player's entries are plain function pointers without an object to write to, so the
    // record is a static list. LuaOggTest clears it before each test.
    static std::vector<std::string> calls;
    return calls;
}

template <typename... Values>
int Record(const char* entry, Values... values) {
    // Builds one line from the entry name and its numbers, each behind a space: Record("Volume",
    // 3, -500) gives "Volume 3 -500".
    std::string line = entry;
    ((line += " " + std::to_string(values)), ...);
    PlayerCalls().push_back(line);
    return 1;
}

// Writes its own line because Record passes each value to std::to_string, which takes no text such
// as the path.
int FakeOpen(int channel, const char* path, int offset, int size) {
    PlayerCalls().push_back("Open " + std::to_string(channel) + " " + path + " " + std::to_string(offset) + " " +
                            std::to_string(size));
    return 1;
}
int FakeClose(int channel) { return Record("Close", channel); }
int FakePlay(int channel, int loop) { return Record("Play", channel, loop); }
// The loop point is multiplied by ten so that one decimal survives the cast to int: 12.5 is
// recorded as 125.
int FakePlay2(int channel, double loopPoint) { return Record("Play2", channel, static_cast<int>(loopPoint * 10)); }
// Leaves no record, and calls only channel 3 playing, so both answers can be tested.
bool FakeIsPlaying(int channel) { return channel == 3; }
int FakeVolume(int channel, int volume) { return Record("Volume", channel, volume); }
int FakeFade(int channel, int from, int to, int time, int close) {
    return Record("Fade", channel, from, to, time, close);
}

// The two kinds of player differ here in one entry: the older one has no fade, so its pointer is
// null and must not be called.
OggLibraries FakePlayer(OggPlayerKind kind) {
    return {.bound = true,
            .player = kind,
            .open = FakeOpen,
            .close = FakeClose,
            .play = FakePlay,
            .play2 = FakePlay2,
            .isPlaying = FakeIsPlaying,
            .volume = FakeVolume,
            .fade = kind == OggPlayerKind::Newer ? FakeFade : nullptr};
}

class LuaOggTest : public LuaFilesTest {
protected:
    void SetUp() override {
        LuaFilesTest::SetUp();
        // Keeps the real table so that TearDown can put it back for later tests.
        saved_ = OggLibs();
        PlayerCalls().clear();
    }
    void TearDown() override {
        OggLibs() = saved_;
        LuaFilesTest::TearDown();
    }

    OggLibraries saved_;
};

TEST_F(LuaOggTest, LoadNeedsTheNewerPlayerAndTheRestDoNothingWithoutOne) {
    WriteText("bgm.ogg", "ogg");
    for (OggPlayerKind kind : {OggPlayerKind::None, OggPlayerKind::Older}) {
        // With None only the bound flag is set. With Older the open entry is present, yet loading
        // must still be refused.
        OggLibs() = kind == OggPlayerKind::None ? OggLibraries{.bound = true} : FakePlayer(kind);
        EXPECT_EQ(LuaErrorOf("ZTOggLoad(1, 'bgm.ogg')"), "ztogg2.dllがロードされていません。");
        // Fading is passed over without an error for both kinds, unlike loading.
        EXPECT_EQ(LuaErrorOf("ZTOggFade(1, 0, -10000, 500, true)"), "");
    }
    OggLibs() = OggLibraries{.bound = true};
    EXPECT_EQ(LuaErrorOf("ZTOggPlay(1, true) ZTOggPlay2(1, 2.5) ZTOggVolume(1, -100) ZTOggClose(1)"), "");
    // Channel 3 is the one FakeIsPlaying would report as playing, so false comes from the absence
    // of a player.
    EXPECT_EQ(Text("ZTOggIsPlaying(3)"), "false");
    // The list was not cleared since SetUp, so it also shows that the older player's open entry
    // was not called in the loop.
    EXPECT_EQ(PlayerCalls(), std::vector<std::string>{});
}

struct PlayerCase {
    const char* call;
    std::string recorded;  // the one call the player saw
};

TEST_F(LuaOggTest, CallsReachTheNewerPlayerWithTheFilesLocation) {
    WriteText("bgm.ogg", "ogg");
    WriteZt2({{"se\\hit.ogg", Bytes("0123456789")}});
    OggLibs() = FakePlayer(OggPlayerKind::Newer);
    const PlayerCase cases[] = {
        {"ZTOggLoad(3, 'BGM.ogg')", "Open 3 bgm.ogg 0 0"},      // the name as it is on disk
        {"ZTOggLoad(4, 'se/hit.ogg')", "Open 4 00.zt2 21 10"},  // behind the 4-byte start, 16-byte entry and 'e'
        {"ZTOggPlay(3, true)", "Play 3 1"},
        {"ZTOggPlay(3, false)", "Play 3 0"},
        {"ZTOggPlay2(3, 12.5)", "Play2 3 125"},
        {"ZTOggVolume(3, -500)", "Volume 3 -500"},
        {"ZTOggFade(3, 0, -10000, 2000, true)", "Fade 3 0 -10000 2000 1"},
        {"ZTOggClose(3)", "Close 3"},
    };
    for (const PlayerCase& c : cases) {
        // Emptied before each case, so comparing with a list of one line proves exactly one call.
        PlayerCalls().clear();
        EXPECT_EQ(LuaErrorOf(c.call), "") << c.call;
        EXPECT_EQ(PlayerCalls(), std::vector<std::string>{c.recorded}) << c.call;
    }
    // Two separate questions whose answers are joined: channel 3 plays, channel 4 does not.
    EXPECT_EQ(Text("ZTOggIsPlaying(3)") + Text("ZTOggIsPlaying(4)"), "truefalse");
    PlayerCalls().clear();
    // A file that is neither on disk nor in an archive raises a Lua error before the player is
    // asked to open anything.
    EXPECT_EQ(LuaErrorOf("ZTOggLoad(5, 'gone.ogg')"), "ZTOggLoadのエラー：ファイル\"gone.ogg\"が見つかりません。");
    EXPECT_EQ(PlayerCalls(), std::vector<std::string>{});
}

}  // namespace
}  // namespace zent::test
