// Game and save folders come from strangers: names that hold links, FIFOs and devices instead
// of files, files far larger than their format allows, pictures whose header promises more
// than their data holds, and a temporary folder whose name someone else took. Each run must
// end by itself (the test kills it after a generous real-time bound), write nothing outside
// the game folder, and go on where the game goes on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sound/sound_decoders.h"
#include "tests/audio/sound_files.h"
#include "tests/e2e/bmp_file.h"
#include "tests/e2e/captured_mix.h"
#include "tests/e2e/game_runner.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Ten times what the slowest of these runs needs on a busy machine.
constexpr unsigned kKillAfterSeconds = 120;

RunOptions Bounded(RunOptions options = {}) {
    options.killAfterSeconds = kKillAfterSeconds;
    return options;
}

void MakeFifo(const GameFolder& game, const std::string& name) {
    ASSERT_EQ(::mkfifo((game.Path() + "/" + name).c_str(), 0600), 0) << name;
}

void MakeSparse(const GameFolder& game, const std::string& name, uint64_t size) {
    game.WriteBytes(name, "");
    fs::resize_file(game.Path() + "/" + name, size);
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Loads two slots, then records a global and the results of the loads; the globals and the
// settings are read at start-up and written at the end.
const char kLoadingGame[] =
    ";$V20G10\n*define\nglobalon\ngame\n*start\n"
    "mov %15,%10+1\n"
    "loadgame 1\nloadgame 2\n"
    "csvopen \"went-on.csv\",\"w\"\ncsvwrite %15\ncsvclose\nend\n";

TEST(HostileFolderE2E, SavesAndScriptsThatAreNotFilesAreMissing) {
    GameFolder game;
    game.WriteScript("0.txt", kLoadingGame);
    fs::create_symlink("/dev/zero", game.Path() + "/save1.dat");
    MakeFifo(game, "save2.dat");
    fs::create_symlink("/dev/zero", game.Path() + "/gloval.sav");
    MakeFifo(game, "envdata");
    MakeFifo(game, "1.txt");
    fs::create_symlink("/dev/zero", game.Path() + "/2.txt");
    const RunResult run = RunEngine(game, Bounded());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // A missing slot or file is no error; the settings, which a pipe no one reads cannot take,
    // are told once as lost.
    EXPECT_EQ(run.err, "エラー: セーブファイルを書き込めませんでした。\nenvdata\n");
    EXPECT_EQ(game.ReadBytes("went-on.csv"), "1");
    // The game's own files take the place of a link at their names; a pipe no one reads is
    // neither waited on nor replaced.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(game.Path() + "/gloval.sav")));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(game.Path() + "/envdata")));
}

// No slot, globals or settings file is larger than the buffer they are written from: a larger
// one is damaged and says so, and is never read into memory.
TEST(HostileFolderE2E, SavesFarLargerThanTheirFormatAreDamaged) {
    GameFolder game;
    game.WriteScript("0.txt", kLoadingGame);
    MakeSparse(game, "save1.dat", uint64_t{1} << 40);
    MakeSparse(game, "gloval.sav", uint64_t{1} << 40);
    MakeSparse(game, "envdata", uint64_t{1} << 40);
    const RunResult run = RunEngine(game, Bounded());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("エラー: gloval.savが壊れているため読み込みませんでした。\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("エラー: envdataが壊れているため読み込みませんでした。\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("セーブデータが壊れています。\nsave1.dat\nセーブデータが大きすぎます"), std::string::npos)
        << run.err;
    EXPECT_EQ(game.ReadBytes("went-on.csv"), "1");
}

// The utility plug-in packs "docs/a.txt" into "pack.zip" and unpacks that into the folder "whole".
constexpr char kPackAndUnpack[] =
    "luastr \"ZL_bind('ZTFennick.dll', 'makezip', 'makezip')\"\n"
    "luastr \"makezip('make', 'pack.zip', 'docs/a.txt')\"\n"
    "luastr \"makezip('unzip', 'pack.zip', 'whole')\"\n";

void ShipPackedFile(const GameFolder& game) {
    game.WriteBytes("ztlua.dll", "");
    game.WriteBytes("docs/a.txt", "alpha");
}

// The temporary names are ".<name>.zent-<pid>.part", which anyone can work out: the launcher
// plants links there under the engine's own process id, as well as links at the debug log's
// name and in the folder an archive unpacks into.
// A limit on memory far below what a reader that took a junk file whole would ask for. The
// address sanitizer reserves more address space at its start than such a limit leaves, so
// under it the limit is its own bound on one allocation instead.
RunOptions UnderMemoryLimit(RunOptions options) {
#if defined(__SANITIZE_ADDRESS__)
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.environment.push_back({"ASAN_OPTIONS", std::string(asan ? asan : "") + ":max_allocation_size_mb=1024"});
#elif !defined(__SANITIZE_THREAD__)
    options.launcher = "sh -c 'ulimit -v 2097152; exec \"$@\"' sh";
#endif
    return options;
}

// Gigabytes of junk under the names of sounds, music, MIDI and a cursor, as a sparse file
// costs a stranger nothing: each is a damaged file the game plays without (silently, as any
// damaged sound, also through the streaming audio plug-in), none is read into memory or
// handed to the media libraries to probe for minutes, and the game goes on. One of them begins as a RIFF file that
// names a length of gigabytes.
TEST(HostileFolderE2E, SoundFilesOfGigabytesOfJunkAreDamagedAndNeverRead) {
    GameFolder game;
    game.WriteScript("0.txt", "*define\ngame\n*start\n"
                              "wave \"junk.wav\"\nwave \"riff.wav\"\ndwave 1,\"junk.wav\"\ndwave 1,\"riff.wav\"\n"
                              "play \"junk.mid\"\nmp3 \"junk.mp3\"\nmousecursor \"junk.ani\"\n"
                              "exec_dll \"ZentrelDS.dll/PLAYEX|a|junk.wav|0|10000|0|0\"\n"
                              "exec_dll \"ZentrelDS.dll/PLAYEX|b|riff.wav|0|10000|0|0\"\n"
                              "mesbox \"続きます\",\"お知らせ\"\nend\n");
    constexpr uint64_t kJunkBytes = uint64_t{3} << 30;
    for (const char* name : {"junk.wav", "riff.wav", "junk.mid", "junk.mp3", "junk.ani"}) MakeSparse(game, name, kJunkBytes);
    std::fstream riff(game.Path() + "/riff.wav", std::ios::in | std::ios::out | std::ios::binary);
    riff << std::string("RIFF\xF0\xFF\xFF\xFFWAVE", 12);
    riff.close();
    const RunResult run = RunEngine(game, UnderMemoryLimit(Bounded()));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "お知らせ: 続きます\n");
}

// A file that begins as it should and goes on as gigabytes of nothing.
void WriteWithSparseTail(const GameFolder& game, const std::string& name, const std::string& head, uint64_t size) {
    game.WriteBytes(name, head);
    fs::resize_file(game.Path() + "/" + name, size);
}

// Ogg music whose first pages are good and whose tail is gigabytes of nothing, through the
// shipped Ogg player, the shipped Ogg decoder and the streaming audio
// plug-in, and a loop file of gigabytes beside a good WAV: none is held whole or scanned to
// its end. The Ogg plays nowhere, as a damaged sound; the WAV plays without its loop points;
// the game goes on.
TEST(HostileFolderE2E, SoundsWithAGoodHeadAndGigabytesOfTailAreNeverHeldWhole) {
    const struct {
        const char* library;
        const char* sounds;
    } cases[] = {{"ztogg2.dll", "bgm \"big.ogg\"\n"}, {"oggdec.dll", "dwave 1,\"big.ogg\"\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        GameFolder game;
        game.WriteBytes(c.library, "");
        constexpr uint64_t kGiant = uint64_t{3} << 30;
        WriteWithSparseTail(game, "big.ogg", zentrel::test::EncodeOgg(22050), kGiant);
        game.WriteBytes("music.wav", zentrel::test::ToneFrames(22050));
        WriteWithSparseTail(game, "music.wav.sli", "Link{From=11025;To=0;}", kGiant);
        game.WriteScript("0.txt", std::string("*define\ngame\n*start\n") + c.sounds +
                                      "exec_dll \"ZentrelDS.dll/PLAYEX|a|big.ogg|0|10000|0|0\"\ngetret %0\n"
                                      "exec_dll \"ZentrelDS.dll/PLAYEX|b|music.wav|0|10000|0|0\"\ngetret %1\n"
                                      "csvopen \"went-on.csv\",\"w\"\ncsvwrite %0,%1\ncsvclose\nend\n");
        const RunResult run = RunEngine(game, UnderMemoryLimit(Bounded()));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(game.ReadBytes("went-on.csv"), "0,1");
    }
}

// An Ogg of two seconds whose last page claims 130,000,000 frames (520 MB decoded, within the
// bound of any sound): each whole load, through the shipped decoder and the streaming
// plug-in's LOAD, costs what the file decodes to, and plays that. Four of each under a memory
// limit end normally, never holding what one load by the claim would.
TEST(HostileFolderE2E, AnOggThatClaimsAnHourCostsWhatItDecodesTo) {
    constexpr int64_t kClaimedFrames = 130'000'000;
    GameFolder game;
    game.WriteBytes("oggdec.dll", "");
    game.WriteBytes("lie.ogg", zentrel::test::WithClaimedLength(zentrel::test::EncodeOgg(44100 * 2), kClaimedFrames));
    std::string loads;
    for (const char* n : {"1", "2", "3", "4"})
        loads += std::string("dwave 1,\"lie.ogg\"\nexec_dll \"ZentrelDS.dll/LOAD|s") + n + "|lie.ogg|0\"\n" +
                 "getret %" + n + "\n";
    game.WriteScript("0.txt", "*define\ngame\n*start\nwaittimer 1000\n" + loads +
                                  "csvopen \"loaded.csv\",\"w\"\ncsvwrite %1,%2,%3,%4\ncsvclose\n"
                                  "waittimer 3500\nexec_dll \"ZentrelDS.dll/PLAY|s4|0\"\nwaittimer 6000\nend\n");
    RunOptions options = UnderMemoryLimit(Bounded());
    options.extraArgs = {"--audio-out", game.Path() + "/mix.wav"};
    const RunResult run = RunEngine(game, options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(game.ReadBytes("loaded.csv"), "1,1,1,1");
    EXPECT_LT(run.peakResidentKb, kClaimedFrames * 4 / 1024);
    const CapturedMix mix(game.ReadBytes("mix.wav"));
    EXPECT_GT(mix.Peak(1100, 2900), 5000) << "the decoder's load";
    EXPECT_LT(mix.Peak(3100, 3400), 10);
    EXPECT_GT(mix.Peak(3600, 5400), 5000) << "the plug-in's load";
    EXPECT_LT(mix.Peak(5600, 5900), 10);
}

// The head of a 16-bit stereo 44100 Hz WAV whose data chunk names `dataBytes`.
std::string WaveHead(uint32_t dataBytes) {
    std::string head = "RIFF";
    zent::test::PutU32(head, dataBytes + 36);
    head += "WAVE" + zent::test::Chunk("fmt ", zent::test::PcmFormatBody()) + "data";
    zent::test::PutU32(head, dataBytes);
    return head;
}

// Plain PCM is as long as its data chunk: a WAV whose chunk holds 4 GiB, or 600 MiB (more than
// any sound), is refused by each whole load (the streaming plug-in's LOAD and PLAYEX in the
// whole mode, a sound channel, the wave player) before a byte of its sound is read, and the
// game goes on.
TEST(HostileFolderE2E, AWholeLoadOfAWavPastTheBoundIsRefusedBeforeItIsRead) {
    const struct {
        const char* what;
        uint64_t fileBytes;
    } cases[] = {{"holding 4 GiB", uint64_t{4} << 30}, {"holding 600 MiB", uint64_t{600} << 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder game;
        WriteWithSparseTail(game, "big.wav", WaveHead(static_cast<uint32_t>(c.fileBytes - 44)), c.fileBytes);
        game.WriteScript("0.txt",
                         "*define\ngame\n*start\n"
                         "exec_dll \"ZentrelDS.dll/LOAD|s|big.wav|0\"\ngetret %0\n"
                         "exec_dll \"ZentrelDS.dll/PLAYEX|a|big.wav|0|10000|0|0\"\ngetret %1\n"
                         "dwave 1,\"big.wav\"\nwave \"big.wav\"\n"
                         "csvopen \"loaded.csv\",\"w\"\ncsvwrite %0,%1\ncsvclose\nend\n");
        const RunResult run = RunEngine(game, Bounded());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(game.ReadBytes("loaded.csv"), "0,0");
        EXPECT_LT(run.peakResidentKb, platform::kMaxDecodedBytes / 2 / 1024) << "kB at the peak";
    }
}

TEST(HostileFolderE2E, WritesNeverFollowALinkTheFolderHolds) {
    GameFolder game;
    game.WriteScript("0.txt",
                     ";$V20G10\n*define\nglobalon\ngame\n*start\n"
                     "debuglog 1\n"
                     + std::string(kPackAndUnpack) +
                     "mov %10,7\n"
                     "csvopen \"out.csv\",\"w\"\ncsvwrite 1,2\ncsvclose\nend\n");
    ShipPackedFile(game);
    game.WriteBytes("outside/theirs.txt", "theirs");
    const std::string outside = game.Path() + "/outside";
    fs::create_symlink(outside + "/theirs.txt", game.Path() + "/debuglog.txt");
    fs::create_directories(game.Path() + "/whole");
    fs::create_directory_symlink(outside, game.Path() + "/whole/docs");
    const std::string folder = game.Path() + "/";
    const std::string target = outside + "/theirs.txt";
    RunOptions options = Bounded();
    options.launcher =
        "sh -c 'for n in out.csv gloval.sav envdata; do ln -s \"$1\" \"$2.$n.zent-$$.part\"; done; "
        "shift 2; exec \"$@\"' sh '" +
        target + "' '" + folder + "'";
    const RunResult run = RunEngine(game, options);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    EXPECT_EQ(game.ReadBytes("outside/theirs.txt"), "theirs");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), {}), 1) << "nothing unpacked through the link";
    EXPECT_EQ(game.ReadBytes("out.csv"), "1,2");
    EXPECT_EQ(game.ReadBytes("gloval.sav").substr(0, 4), std::string("\x07\0\0\0", 4));
    for (const char* name : {"out.csv", "gloval.sav", "envdata"})
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder + name))) << name;
    for (const auto& entry : fs::directory_iterator(game.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".zent-"), std::string::npos) << entry.path();
}

// What a link planted at a written file's name comes to.
enum class AtALink {
    Replaced,  // the writer puts a file of its own in the link's place
    // The link stays and the write is refused: appending to the debug log cannot replace what
    // it appends to, and unpacking counts an entry whose name holds a link of the game's as
    // not written.
    Refused,
    WrittenThrough,  // a name a person gave on the command line: the link leads to what was written
    Untouched,       // a name the engine does not write, however like its own it looks
};

// Each file the engine or a plug-in writes, and what writes it.
struct WrittenFile {
    const char* name;
    const char* writer;
    AtALink atALink = AtALink::Replaced;
};

const WrittenFile kWrittenFiles[] = {
    {"save1.dat", "savegame"},
    {"gloval.sav", "the globals"},
    {"envdata", "the settings"},
    {"kidoku.dat", "the read flags"},
    {"Zentllog.dat", "the label log"},
    {"Zentflog.dat", "the file log"},
    {"out.csv", "csvopen"},
    {"made.txt", "filecreate"},
    {"cap.avi", "aviwriteopen"},
    {"_pic.bmp00.bmp", "bmpcut"},
    {"screen.bmp", "savescreenshot"},
    {"shown.png", "a shot", AtALink::WrittenThrough},
    {"mix.wav", "the captured sound", AtALink::WrittenThrough},
    {"mix.wav.part", "a player's file beside the captured sound", AtALink::Untouched},
    {"state.txt", "ZentrelDS's saved state"},
    {"layer.png", "ZTMorrow's output of the screen"},
    {"sprite.png", "ZTMorrow's output of a sprite"},
    {"debuglog.txt", "the debug log", AtALink::Refused},
    {"whole/docs/a.txt", "ZTFennick's unpacking", AtALink::Refused},
    {"made.zip", "ZTFennick's new archive"},
};

// A game that writes every file of kWrittenFiles, and then "went-on.csv".
void WriteEveryFile(const GameFolder& game) {
    game.WriteScript("0.txt",
                     ";$V20G10\n*define\nglobalon\nlabellog\nfilelog\nkidokuskip\n"
                     "setlayer 0, 0, \"ZTMorrow.dll\"\ngame\n*start\n"
                     "debuglog 1\n"
                     "savegame 1\n"
                     "csvopen \"out.csv\",\"w\"\ncsvwrite 1\ncsvclose\n"
                     "filecreate \"made.txt\"\n"
                     "aviwriteopen \"cap.avi\", 15, 1\naviwrite 0\naviwriteclose\n"
                     "bmpcut \"pic.bmp\", 1, 1\n"
                     "getscreenshot 8, 6\nsavescreenshot \"screen.bmp\"\n"
                     "exec_dll \"ZentrelDS.dll/SETSTATEFILENAME|state.txt\"\n"
                     "exec_dll \"ZentrelDS.dll/SAVESTATE|slot\"\n" +
                         std::string(kPackAndUnpack) +
                         "luastr \"makezip('make', 'made.zip', 'docs/a.txt')\"\n"
                         "luastr \"ZL_bind('ZTMorrow.dll', 'ZTZTchangescreen', 'screen') screen('insert')\"\n"
                         "lsp 5, \":c;>40,20,#ff0000\", 100, 100\nlsp 9, \"*0\"\n"
                         "layermessage 0, \"output@layer.png\"\nlayermessage 0, \"[5]output@sprite.png\"\nprint 1\n"
                         "waittimer 1000\n"
                         "csvopen \"went-on.csv\",\"w\"\ncsvwrite 1\ncsvclose\n"
                         "end\n");
    ShipPackedFile(game);
    game.WriteBytes("pic.bmp", Bmp24(8, 4, [](int, int) { return 0x336699; }));
    fs::create_directories(game.Path() + "/whole/docs");
}

RunResult RunEveryWriter(const GameFolder& game) {
    RunOptions options = Bounded();
    options.extraArgs = {"--audio-out", game.Path() + "/mix.wav"};
    return RunEngineWithInput(game, "500 shot shown\n", options);
}

// Names the game's own files take may hold a stranger's links to a file outside: no writer
// ever writes through one. A name a person gave on the command line goes where its link says.
TEST(HostileFolderE2E, LinksAtTheEnginesNamesAreReplacedAndAtAPersonsWrittenThrough) {
    GameFolder game;
    WriteEveryFile(game);
    game.WriteBytes("outside/theirs.txt", "theirs");
    const std::string outside = game.Path() + "/outside/";
    for (const WrittenFile& file : kWrittenFiles) {
        const bool through = file.atALink == AtALink::WrittenThrough;
        fs::create_symlink(outside + (through ? file.name : "theirs.txt"), game.Path() + "/" + file.name);
    }
    const RunResult run = RunEveryWriter(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    EXPECT_EQ(game.ReadBytes("outside/theirs.txt"), "theirs");
    for (const WrittenFile& file : kWrittenFiles) {
        const fs::file_status status = fs::symlink_status(game.Path() + "/" + file.name);
        EXPECT_EQ(fs::is_regular_file(status), file.atALink == AtALink::Replaced) << file.writer;
        EXPECT_EQ(fs::is_symlink(status), file.atALink != AtALink::Replaced) << file.writer;
    }
    EXPECT_EQ(game.ReadBytes("cap.avi").substr(0, 4), "RIFF");
    EXPECT_EQ(game.ReadBytes("outside/mix.wav").substr(0, 4), "RIFF");
    EXPECT_EQ(game.ReadBytes("outside/shown.png").substr(1, 3), "PNG");
    EXPECT_EQ(game.ReadBytes("went-on.csv"), "1");
}

// A null device made in the game folder (never the machine's own): false where this user may
// not make device nodes.
bool MadeNullDevice(const std::string& path) {
    if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) return true;
    EXPECT_EQ(errno, EPERM) << path;
    return false;
}

// A device named as an output is written into, as every tool writes into one: each writer
// writes all it has, the game ends as it would with files, and the nodes are still devices.
TEST(HostileFolderE2E, EveryWriterWritesIntoADeviceAtItsName) {
    GameFolder game;
    WriteEveryFile(game);
    for (const WrittenFile& file : kWrittenFiles) {
        if (file.atALink == AtALink::Untouched) continue;  // no writer's name
        if (!MadeNullDevice(game.Path() + "/" + file.name)) GTEST_SKIP() << "device nodes cannot be made here";
    }
    const RunResult run = RunEveryWriter(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (const WrittenFile& file : kWrittenFiles) {
        if (file.atALink == AtALink::Untouched) continue;
        EXPECT_TRUE(fs::is_character_file(fs::symlink_status(game.Path() + "/" + file.name))) << file.writer;
    }
    EXPECT_EQ(game.ReadBytes("went-on.csv"), "1");
    for (const auto& entry : fs::directory_iterator(game.Path()))
        EXPECT_FALSE(entry.path().filename().string().find(".tmp") != std::string::npos ||
                     entry.path().extension() == ".part")
            << entry.path() << ": nothing is left beside a device";
}

// A JPEG whose frame header promises 12040 x 12288 in 213 bytes: one 8-bit component,
// Huffman tables of a single code each, and zero bits enough for a few hundred blocks.
std::string BombJpeg() {
    std::string jpeg = "\xFF\xD8";
    jpeg += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
    jpeg += std::string("\xFF\xC0\x00\x0B\x08\x30\x00\x2F\x08\x01\x01\x11\x00", 13);
    for (const char* table : {"\x00", "\x10"}) {
        jpeg += std::string("\xFF\xC4\x00\x14", 4) + table[0] + '\x01' + std::string(15, '\0') + '\0';
    }
    jpeg += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    jpeg += std::string(213 - jpeg.size() - 2, '\0');
    return jpeg + "\xFF\xD9";
}

// Lua's own file functions take the same names: a FIFO would hold the run for ever waiting for
// a writer (or a reader), a device would never end. Each is answered as a file that cannot be
// opened, and a real file still opens.
TEST(HostileFolderE2E, LuaFileFunctionsRefuseWhatIsNotAFile) {
    GameFolder game;
    game.WriteBytes("ztlua.dll", "");
    MakeFifo(game, "fifo.lua");
    fs::create_symlink("/dev/zero", game.Path() + "/zero");
    game.WriteScript("system.lua",
                     "for _, name in ipairs({'fifo.lua', 'zero'}) do\n"
                     "  print(io.open(name))\n"
                     "  print(io.open(name, 'w'))\n"
                     "  print(loadfile(name))\n"
                     "  print(pcall(dofile, name))\n"
                     "  print(pcall(io.lines, name))\n"
                     "  print(pcall(io.input, name))\n"
                     "  print(pcall(io.output, name))\n"
                     "end\n"
                     "print(select(2, pcall(require, 'fifo')):find('not a regular file', 1, true) ~= nil)\n"
                     "print(io.open('0.txt') ~= nil)\n");
    game.WriteScript("0.txt", "*define\ngame\n*start\nend\n");
    const RunResult run = RunEngine(game, Bounded());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string refusals;
    for (const char* name : {"fifo.lua", "zero"}) {
        const std::string message = std::string(name) + ": not a regular file\n";
        refusals += "nil\t" + message + "nil\t" + message + "nil\t" + message;
        for (int raising = 0; raising < 4; ++raising) refusals += "false\t" + message;
    }
    EXPECT_EQ(run.out, refusals + "true\ntrue\n");
    EXPECT_EQ(run.err, "");
}

TEST(HostileFolderE2E, APictureWhoseDataCannotFillItsHeaderIsRefused) {
    GameFolder game;
    game.WriteScript("0.txt", "*define\ngame\n*start\nlsp 1,\"bomb.jpg\",0,0\nend\n");
    const std::string bomb = BombJpeg();
    ASSERT_EQ(bomb.size(), 213u);
    game.WriteBytes("bomb.jpg", bomb);
    const RunResult run = RunEngine(game, Bounded());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(FirstLine(run.err), "エラー: JPEGのロードに失敗しました。");
}

// Offsets into the joined text are 32 bits: a set past them is refused before it is read.
TEST(HostileFolderE2E, AScriptSetTooLargeForItsOffsetsIsRefused) {
    GameFolder game;
    game.WriteScript("0.txt", "*define\ngame\n*start\nend\n");
    MakeSparse(game, "1.txt", uint64_t{1} << 31);
    const RunResult run = RunEngine(game, Bounded());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(FirstLine(run.err), "エラー: スクリプトファイルの合計が大きすぎます。");
}

// Without a runtime folder the lock would live in the temporary folder; another user who
// takes that folder's name first must not switch the one-copy check off. Here the name is a
// link, which is never the user's own folder.
class PlantedTemporaryFolder : public ::testing::Test {
protected:
    void SetUp() override {
        game_.WriteScript("0.txt", "*define\ngame\n*start\ncsvopen \"ran.csv\",\"w\"\ncsvwrite 1\ncsvclose\nend\n");
        const std::string base = game_.Path() + "/.tmpbase";
        fs::create_directories(base);
        fs::create_directories(game_.Path() + "/.theirs");
        fs::create_directory_symlink(game_.Path() + "/.theirs", base + "/zent-" + std::to_string(::getuid()));
        fs::create_directories(home_);
        options_.environment = {{"XDG_RUNTIME_DIR", ""}, {"XDG_CACHE_HOME", ""}, {"TMPDIR", base}, {"HOME", home_}};
    }

    GameFolder game_;
    std::string home_ = game_.Path() + "/.home";
    RunOptions options_ = Bounded();
};

TEST_F(PlantedTemporaryFolder, TheLockMovesToTheUsersOwnCacheFolder) {
    const RunResult alone = RunEngine(game_, options_);
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    EXPECT_EQ(game_.ReadBytes("ran.csv"), "1");
    EXPECT_TRUE(fs::is_empty(game_.Path() + "/.theirs"));

    // A first copy holds the lock where the second looks for it.
    fs::remove(game_.Path() + "/ran.csv");
    const int held = ::open((home_ + "/.cache/zent/RurevIrez2.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const RunResult second = RunEngine(game_, options_);
    ::close(held);
    EXPECT_EQ(second.exitCode, 4);
    EXPECT_EQ(second.err, "起動エラー: 同時に二つ実行しないでください\n");
    EXPECT_FALSE(game_.Exists("ran.csv"));
}

TEST_F(PlantedTemporaryFolder, WithoutAFolderOfItsOwnTheEngineRefusesToStart) {
    options_.environment.push_back({"HOME", ""});
    const RunResult run = RunEngine(game_, options_);
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_NE(run.err.find("起動エラー: 一時フォルダ"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("XDG_RUNTIME_DIR"), std::string::npos) << run.err;
    EXPECT_FALSE(game_.Exists("ran.csv"));
}

}  // namespace
}  // namespace e2e
