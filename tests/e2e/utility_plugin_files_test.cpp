#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "tests/e2e/game_runner.h"
#include "tests/e2e/pipe_reader.h"
#include "tests/e2e/shot.h"

namespace e2e {
namespace {

// Lua packs two files, unpacks the archive whole and one entry flat (named in another case);
// the script fills a list table, sorts it, reads it back and searches it; then a text field
// over the picture waits for the player, who ends it with Escape.
const char kScript[] =
    "*define\n"
    "game\n"
    "*start\n"
    "luastr \"ZL_bind('ZTFennick.dll', 'makezip', 'makezip') ZL_bind('ZTFennick.dll', 'textfield', 'textfield')\"\n"
    "luastr \"makezip('make', 'pack.zip', 'docs/a.txt', 'b.txt')\"\n"
    "luastr \"makezip('unzip', 'pack.zip', 'whole')\"\n"
    "luastr \"makezip('unzipflat', 'pack.zip', './', 'DOCS/A.TXT')\"\n"
    "exec_dll \"ZTFennick.dll/grillo,make,0,,20,20,200,100,8,16\"\n"
    "exec_dll \"ZTFennick.dll/grillo,color,0,#000000,#FFFF00\"\n"
    "exec_dll \"ZTFennick.dll/grillo,add,0,-1,first\"\n"
    "exec_dll \"ZTFennick.dll/grillo,add,0,-1,second\"\n"
    "exec_dll \"ZTFennick.dll/grillo,add,0,0,zero\"\n"
    "exec_dll \"ZTFennick.dll/grillo,sort,0,ztoa\"\n"
    "exec_dll \"ZTFennick.dll/grillo,get,0,0\" : getret %0 : getret $0\n"
    "exec_dll \"ZTFennick.dll/grillo,find,0,0,0,1,fir\" : getret %1\n"
    "exec_dll \"ZTFennick.dll/grillo,get,0\" : getret %2 : getret $1\n"
    "luastr \"local text, code = textfield('hello', 20, 150, 200, 30) print(text, code)\"\n"
    "csvopen \"out.csv\",\"w\"\n"
    "csvwrite %0,%1,%2\n"
    "csvwrite $0\n"
    "csvwrite $1\n"
    "csvclose\n"
    "end\n";

TEST(UtilityPluginFilesE2E, ZipArchivesListTablesAndTheTextFieldWorkFromAScript) {
    GameFolder game;
    game.WriteScript("0.txt", kScript);
    game.WriteBytes("ztlua.dll", "");  // the game ships the Lua bridge
    game.WriteBytes("docs/a.txt", "alpha");
    game.WriteBytes("b.txt", std::string(5000, 'b'));
    const RunResult run = RunEngineWithInput(game, "2500 shot field\n2600 key ESC\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;

    EXPECT_TRUE(game.Exists("pack.zip"));
    EXPECT_EQ(game.ReadBytes("whole/docs/a.txt"), "alpha");
    EXPECT_EQ(game.ReadBytes("whole/b.txt"), std::string(5000, 'b'));
    EXPECT_EQ(game.ReadBytes("A.TXT"), "alpha");

    // Sorted descending: zero, second, first; "fir" found at 2 and selected.
    EXPECT_EQ(game.ReadBytes("out.csv"), "0,2,2\r\nzero\r\nfirst");
    EXPECT_EQ(run.out, "hello\t-1\n") << "the initial text, ended by Escape";

    // While the field waits, the list shows on the black picture (yellow where no row is) and
    // the field covers its place below it.
    ShotPicture shot(game.Path() + "/field.png");
    ASSERT_TRUE(shot.Loaded());
    EXPECT_EQ(shot.Rgb(5, 5), 0x000000u);
    EXPECT_EQ(shot.Rgb(200, 110), 0xFFFF00u);
    EXPECT_EQ(shot.Rgb(200, 140), 0x000000u);
    EXPECT_NE(shot.Rgb(200, 165), 0x000000u);
}

namespace fs = std::filesystem;

// Whether `done` holds before a deadline long enough for a machine ten times slower and busy.
bool HappensSoon(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A game that binds ZTFennick's makezip, packs the files `names` (quoted Lua strings) into
// `archive` and then plays `afterPacking`.
std::string PackingGame(const std::string& names, const std::string& afterPacking,
                        const std::string& archive = "pack.zip") {
    return "*define\ngame\n*start\nluastr \"ZL_bind('ZTFennick.dll', 'makezip', 'makezip')\"\n"
           "luastr \"makezip('make', '" +
           archive + "', " + names + ")\"\n" + afterPacking;
}

// A game that packs the file `pack`, writes "ready.csv", waits for "go.flag" and unpacks what it
// packed into `target`.
std::string UnpackingGame(const std::string& pack, const std::string& target) {
    return PackingGame("'" + pack + "'",
                       "csvopen \"ready.csv\",\"w\"\ncsvwrite 1\ncsvclose\n"
                       "*wait\nfileexist %0,\"go.flag\"\nif %0==0 wait 10:goto *wait\n"
                       "luastr \"makezip('unzip', 'pack.zip', '" +
                           target + "')\"\nend\n");
}

// A run killed while it unpacks a large entry into `out`, a folder outside the game and save
// folders, and the runs after it, which all share one temporary folder. The killed run's
// write file there must go at the next start of the engine, or at the next unpacking into
// any folder, and nothing else with it: not a player's files that look like it, nor what a
// link there points to.
class KilledUnpackE2E : public ::testing::Test {
protected:
    KilledUnpackE2E() {
        fs::create_directories(outside_.Path() + "/tmp");
        fs::create_directories(Out());
    }

    RunOptions SharingTheTemporaryFolder(RunOptions options = {}) const {
        options.environment.push_back({"TMPDIR", outside_.Path() + "/tmp"});
        options.lockFolder = session_;
        options.killAfterSeconds = 900;  // a run left waiting when the test fails ends all the same
        return options;
    }
    std::string Out() const { return outside_.Path() + "/out"; }

    // Runs a game that packs a gigabyte of zeros and unpacks it into `out`, kills it with
    // SIGKILL as soon as the entry's write file is there, and gives that file's path.
    std::string KillARunWhileItUnpacks() { return KillARunWhileItWrites(UnpackingGame("big.bin", Out()), "big.bin"); }

    // Runs a game that packs a gigabyte of zeros into "out/big.zip", killed as the archive's
    // write file is there.
    std::string KillARunWhileItMakesAnArchive() {
        return KillARunWhileItWrites(PackingGame("'big.bin'", "end\n", Out() + "/big.zip"), "big.zip");
    }

    // Runs `script` on a game that holds a gigabyte of zeros as "big.bin", kills it with SIGKILL
    // as soon as the write file of `leaf` is in `out`, and gives that file's path.
    std::string KillARunWhileItWrites(const std::string& script, const std::string& leaf) {
        killed_.WriteScript("0.txt", script);
        killed_.WriteBytes("ztlua.dll", "");
        killed_.WriteBytes("go.flag", "");
        killed_.WriteBytes("big.bin", "");
        fs::resize_file(killed_.Path() + "/big.bin", uint64_t{1} << 30);  // sparse: no room taken
        std::thread run([&] { RunEngine(killed_, SharingTheTemporaryFolder()); });
        const std::string prefix = "." + leaf + ".zent-", suffix = ".part";
        std::string pid;
        const bool writing = HappensSoon([&] {
            for (const auto& entry : fs::directory_iterator(Out())) {
                const std::string name = entry.path().filename().string();
                if (name.starts_with(prefix) && name.ends_with(suffix))
                    pid = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
            }
            return !pid.empty();
        });
        if (writing) ::kill(std::stoi(pid), SIGKILL);
        run.join();
        if (!writing || fs::exists(Out() + "/" + leaf)) return "";
        pid_ = pid;
        PlantLookAlikes();
        return WriteFileOfRun(Out() + "/" + leaf, pid);
    }

    void PlantLookAlikes() const {
        for (const std::string& name : LookAlikes()) outside_.WriteBytes("out/" + name, "mine");
        outside_.WriteBytes("theirs.txt", "theirs");
        fs::create_symlink(outside_.Path() + "/theirs.txt", WriteFileOfRun(Out() + "/link.txt", pid_));
    }
    std::vector<std::string> LookAlikes() const {
        return {"big.bin.zent-" + pid_ + ".part", ".big.bin.zent-" + pid_, "big.bin.tmp" + pid_, "chapter1.tmp4000001",
                ".big.bin.zent-" + pid_ + "x.part"};
    }
    void ExpectOnlyTheWriteFileGone(const std::string& writeFile) const {
        EXPECT_FALSE(fs::exists(writeFile)) << writeFile;
        for (const std::string& name : LookAlikes()) EXPECT_EQ(outside_.ReadBytes("out/" + name), "mine") << name;
        EXPECT_EQ(outside_.ReadBytes("theirs.txt"), "theirs");
        // The killed run's record of where it unpacked went with its file.
        for (const std::string& records : {outside_.Path() + "/tmp", session_}) {
            if (records.empty()) continue;
            for (const auto& entry : fs::recursive_directory_iterator(records))
                EXPECT_FALSE(entry.path().string().ends_with(pid_ + "_unpacks")) << entry.path();
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(Out()), {}), static_cast<long>(LookAlikes().size() + 1))
            << "the player's files and the link, nothing else";
    }
    // A game run next, sharing the temporary folder, removes the write file a killed run left.
    void ExpectTheNextStartToRemove(const std::string& writeFile) const {
        ASSERT_FALSE(writeFile.empty()) << "the run was not killed while it wrote";
        ASSERT_TRUE(fs::exists(writeFile));
        GameFolder next;
        next.WriteScript("0.txt", "*define\ngame\n*start\nend\n");
        const RunResult run = RunEngine(next, SharingTheTemporaryFolder());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ExpectOnlyTheWriteFileGone(writeFile);
    }

    GameFolder outside_;
    GameFolder killed_;
    std::string pid_;
    std::string session_;  // the user's runtime folder, when the runs share one; else each its own
};

TEST_F(KilledUnpackE2E, TheNextStartRemovesTheHalfWrittenEntry) {
    ExpectTheNextStartToRemove(KillARunWhileItUnpacks());
}

// Another user holds the temporary folder's name, so each run expands into a folder made for it
// alone: the record of where a run unpacks is kept in the user's own session folder instead,
// where the next run finds it.
TEST_F(KilledUnpackE2E, TheNextStartRemovesTheHalfWrittenEntryWhenTheTemporaryFoldersNameIsHeld) {
    const std::string held = outside_.Path() + "/tmp/zent-" + std::to_string(::getuid());
    fs::create_directories(held);
    fs::permissions(held, fs::perms::all);  // a folder everyone may enter is not the user's own
    session_ = outside_.Path() + "/session";
    ExpectTheNextStartToRemove(KillARunWhileItUnpacks());
    EXPECT_TRUE(fs::is_empty(held));
}

// A run killed while it wrote an archive outside the game folder left the archive's write file
// there; the next start removes it.
TEST_F(KilledUnpackE2E, TheNextStartRemovesTheHalfWrittenArchive) {
    ExpectTheNextStartToRemove(KillARunWhileItMakesAnArchive());
}

// A run that started before the kill finds the file when it next unpacks, into another folder.
TEST_F(KilledUnpackE2E, TheNextUnpackingIntoAnotherFolderRemovesTheHalfWrittenEntry) {
    GameFolder running;
    running.WriteScript("0.txt", UnpackingGame("small.txt", "other"));
    running.WriteBytes("ztlua.dll", "");
    running.WriteBytes("small.txt", "small");
    RunOptions options = SharingTheTemporaryFolder({.timeLimitMs = 900000, .virtualClock = false});
    RunResult run;
    std::thread waiting([&] { run = RunEngine(running, options); });
    const bool ready = HappensSoon([&] { return running.Exists("ready.csv"); });
    const std::string writeFile = ready ? KillARunWhileItUnpacks() : "";
    const bool wasThere = !writeFile.empty() && fs::exists(writeFile);
    running.WriteBytes("go.flag", "");
    waiting.join();
    ASSERT_TRUE(ready) << run.err;
    ASSERT_FALSE(writeFile.empty()) << "the run was not killed while it unpacked";
    ASSERT_TRUE(wasThere);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(running.ReadBytes("other/small.txt"), "small");
    ExpectOnlyTheWriteFileGone(writeFile);
}

// A run killed while it unpacked an entry left the entry's temporary file, as large as the
// entry, beside the entry's name. The next unpacking into that folder removes such files of
// ended runs, and nothing else: not the file a csv still open there writes, not one of a run
// still at work, not a player's files that merely look like them, not those of folders it does
// not write into.
TEST(UtilityPluginFilesE2E, UnpackingRemovesTheHalfWrittenEntriesOfKilledRuns) {
    GameFolder game;
    game.WriteScript("0.txt", PackingGame("'docs/a.txt', 'b.txt'",
                                          "csvopen \"whole/out.csv\",\"w\"\ncsvwrite 1\n"
                                          "luastr \"makezip('unzip', 'pack.zip', 'whole')\"\n"
                                          "luastr \"makezip('unzipflat', 'pack.zip', 'flat', 'docs/a.txt')\"\n"
                                          "csvwrite 2\ncsvclose\nend\n"));
    game.WriteBytes("ztlua.dll", "");
    game.WriteBytes("docs/a.txt", "alpha");
    game.WriteBytes("b.txt", "beta");
    const std::string ended = std::to_string(EndedProcess());
    const std::string running = std::to_string(::getpid());
    const std::string leftovers[] = {WriteFileOfRun("whole/docs/a.txt", ended), WriteFileOfRun("whole/b.txt", ended),
                                     WriteFileOfRun("whole/c.txt", ended), WriteFileOfRun("flat/a.txt", ended)};
    const std::string kept[] = {WriteFileOfRun("whole/b.txt", running),
                                "whole/chapter1.tmp4000001",
                                "whole/memo.txt.tmp3999999",
                                "flat/b.txt.tmp" + ended,
                                "whole/b.txt.zent-" + ended + ".part",
                                "whole/.zent-" + ended + ".part",
                                WriteFileOfRun("elsewhere/b.txt", ended)};
    for (const std::string& name : leftovers) game.WriteBytes(name, "half");
    for (const std::string& name : kept) game.WriteBytes(name, "mine");
    const RunResult run = RunEngine(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    for (const std::string& name : leftovers) EXPECT_FALSE(game.Exists(name)) << name;
    for (const std::string& name : kept) EXPECT_EQ(game.ReadBytes(name), "mine") << name;
    EXPECT_EQ(game.ReadBytes("whole/docs/a.txt"), "alpha");
    EXPECT_EQ(game.ReadBytes("whole/b.txt"), "beta");
    EXPECT_EQ(game.ReadBytes("flat/a.txt"), "alpha");
    EXPECT_EQ(game.ReadBytes("whole/out.csv"), "1\r\n2");
}

// A game adds to its archive after a program was put before it (as a self-extracting archive
// has one) and after its end was cut off: neither opens as an archive, and each is left byte
// for byte, with nothing beside it, rather than replaced by an archive of the new file alone.
TEST(UtilityPluginFilesE2E, AddingToAFileThatIsNoLongerAnArchiveLeavesIt) {
    GameFolder game;
    game.WriteScript("0.txt", PackingGame("'a.txt'", "end\n"));
    game.WriteBytes("ztlua.dll", "");
    game.WriteBytes("a.txt", "alpha");
    game.WriteBytes("b.txt", "beta");
    const RunResult made = RunEngine(game);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string archive = game.ReadBytes("pack.zip");
    ASSERT_EQ(archive.substr(0, 4), "PK\x03\x04");
    const std::pair<const char*, std::string> cases[] = {
        {"a program before it", "MZ" + std::string(1000, '\x90') + archive},
        {"its end cut off", archive.substr(0, archive.size() - 1)},
    };
    game.WriteScript("0.txt", "*define\ngame\n*start\nluastr \"ZL_bind('ZTFennick.dll', 'makezip', 'makezip')\"\n"
                              "luastr \"makezip('add', 'pack.zip', 'b.txt')\"\nend\n");
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        game.WriteBytes("pack.zip", bytes);
        const RunResult added = RunEngine(game);
        ASSERT_EQ(added.exitCode, 0) << added.err;
        EXPECT_EQ(game.ReadBytes("pack.zip"), bytes);
        for (const auto& entry : fs::directory_iterator(game.Path()))
            EXPECT_EQ(entry.path().filename().string().find(".zip."), std::string::npos) << entry.path();
    }
}

// An archive is finished by writing back over its start, which a pipe cannot take: the one a
// pipe is named for is made aside and poured into the pipe whole, and the pipe stays.
TEST(UtilityPluginFilesE2E, ANewArchiveNamedByAPipeIsWrittenIntoIt) {
    GameFolder game;
    game.WriteScript("0.txt", PackingGame("'docs/a.txt'", "end\n"));
    game.WriteBytes("ztlua.dll", "");
    game.WriteBytes("docs/a.txt", "alpha");
    PipeReader reader(game.Path() + "/pack.zip");
    const RunResult run = RunEngine(game);
    const std::string got = reader.Take();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_GE(got.size(), 22u);
    EXPECT_EQ(got.substr(0, 4), "PK\x03\x04");
    EXPECT_NE(got.find("docs/a.txt"), std::string::npos);
    EXPECT_EQ(got.substr(got.size() - 22, 4), "PK\x05\x06") << "the archive's end record last";
    struct stat status {};
    EXPECT_TRUE(::lstat((game.Path() + "/pack.zip").c_str(), &status) == 0 && S_ISFIFO(status.st_mode));
}

}  // namespace
}  // namespace e2e
