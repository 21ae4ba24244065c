/*
 * Writes, reads and damages the files a game keeps from run to run: global variables, menu
 * settings, read flags and the name logs for files and labels. The tests either lay down a file
 * byte by byte or have the engine produce it, then compare the bytes on disk or the global state
 * after a load. The fixture sets that shared state to known values before each test. A load
 * answers Loaded, Missing or Damaged, and much of the checking is about what memory holds after
 * each answer. Tests that save everything at once call LoadSettingsFile first, since writing is
 * held back until then.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "host/core/dispatch/interpreter_state.h"
#include "host/core/engine/app_context.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/graphics/text/text_window.h"
#include "host/interaction/waits.h"
#include "host/saves/persistent_files.h"
#include "host/saves/settings_file.h"
#include "host/sound/sound_settings.h"
#include "host/storage/global_variables.h"
#include "host/storage/name_log_files.h"
#include "host/storage/read_flags.h"
#include "host/storage/save_folder.h"
#include "platform/system/files.h"
#include "tests/interpreter/script_fixture.h"

namespace zent::test {
namespace {

// Each file written alone, as the engine's end writes it among the others.
bool SaveGlobalVariableFile() { return platform::WriteFileAtomic(GlobalVariableFileName(), GlobalVariableBytes()); }
bool SaveNameLog(const NameLog& log) { return platform::WriteFileAtomic(log.fileName, NameLogBytes(log)); }
bool WriteSettingsFile() { return platform::WriteFileAtomic(kSettingsFileName, SettingsFileBytes()); }
// Having no bytes to write counts as success and leaves the disk alone, so a true result does not
// prove that the file exists.
bool SaveReadFlags() {
    const std::optional<std::string> bytes = ReadFlagBytes();
    return !bytes || platform::WriteFileAtomic(ReadFlagFileName(), *bytes);
}

using namespace std::string_literals;

// Four bytes, lowest first, as the files store integers: 99999 is 0x0001869F and becomes 9F 86 01
// 00. The cast to unsigned gives negative values their two's complement bytes, so -1 becomes four
// FF bytes.
std::string Le(int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

std::string Repeated(const std::string& bytes, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += bytes;
    return out;
}

// XOR with a fixed byte undoes itself, so the same function scrambles and restores. 'A' (0x41)
// becomes 0x1A, and 0x1A becomes 'A' again.
std::string Scrambled(std::string bytes) {
    for (char& c : bytes) c = static_cast<char>(c ^ 0x5B);
    return bytes;
}

// A game folder with a script of `scriptLength` bytes, two local and two global variables,
// and every switch of the persistent files off.
class PersistentFilesTest : public GameFolderFixture {
protected:
    void SetUp() override {
        GameFolderFixture::SetUp();
        // With four variables and the border at 2, indexes 0 and 1 are local and 2 and 3 are
        // global. The tests use these indexes directly.
        Limits().variableCount = 4;
        Limits().globalBorder = 2;
        // The length matters to the read flag tests: 20 bytes at eight per flag byte give a bitmap
        // of 2 bytes.
        LoadText(std::string(20, ';'));
        PersistentFiles() = {};
        NameLogs() = NameLogState{};
        NameLogs().fileLogOn = false;
        Interpreter().readFlags.clear();
        Interpreter().readSkip = false;
        SaveFolder() = {};
        SoundPrefs() = {};
        ResetTextWindow();
        ClickWait().autoTimeMs = 0;
        App().fullScreen = 0;
    }
    void TearDown() override {
        NameLogs() = NameLogState{};
        SaveFolder() = {};
        Interpreter().readFlags.clear();
        GameFolderFixture::TearDown();
    }

    // Binary mode keeps CR LF pairs and NULs as they are on disk. A file that cannot be opened
    // reads as an empty string, so use Exists to tell a missing file from an empty one.
    std::string Read(const std::string& name) const {
        std::ifstream in(std::filesystem::path(Folder()) / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(std::filesystem::path(Folder()) / name); }

    // Also used to fill the globals before a load, so that a value the load fails to replace or
    // clear shows up as 7 or -1 instead of 0.
    static void SetGlobals() {
        StoreNumber(2, 7);
        StoreString(2, "\x82\xA0");
        StoreNumber(3, -1);
        StoreString(3, "");
    }
};

// --- "gloval.sav" ------------------------------------------------------------------------

TEST_F(PersistentFilesTest, GlobalVariableFileHoldsNumberAndStringOfEachGlobal) {
    SetGlobals();
    StoreNumber(0, 99);  // a local: not in the file
    ASSERT_TRUE(SaveGlobalVariableFile());
    // The s suffix keeps the NUL behind each string, which a plain literal would lose. Global 2
    // takes 4 + 2 + 1 bytes and global 3 takes 4 + 0 + 1, so the file has 12 bytes.
    EXPECT_EQ(Read("gloval.sav"), Le(7) + "\x82\xA0\0"s + Le(-1) + "\0"s);

    ClearVariables(0, 4);
    StoreNumber(0, 99);
    EXPECT_EQ(LoadGlobalVariables(), FileLoad::Loaded);
    EXPECT_EQ(NumberVariable(0), 0);  // locals are cleared first
    EXPECT_EQ(NumberVariable(2), 7);
    EXPECT_EQ(StringVariable(2), "\x82\xA0");
    EXPECT_EQ(NumberVariable(3), -1);
}

TEST_F(PersistentFilesTest, GlobalStringsLoadAtWhateverLengthTheyWereWritten) {
    const std::string longText(3000, 'q');
    WriteBytes("gloval.sav", Le(1) + longText + "\0"s + Le(2) + "b\0"s);
    EXPECT_EQ(LoadGlobalVariables(), FileLoad::Loaded);
    EXPECT_EQ(StringVariable(2), longText);
    EXPECT_EQ(NumberVariable(3), 2);
}

TEST_F(PersistentFilesTest, ChangingTheBorderShiftsWhichVariablesTheFileFills) {
    WriteBytes("gloval.sav", Le(5) + "a\0"s + Le(6) + "b\0"s);
    // The file names no variables; its records are handed out from the border upwards. With the
    // border at 3 the first record (5, "a") lands in variable 3 instead of 2, and the second (6,
    // "b") finds no variable left.
    Limits().globalBorder = 3;
    LoadText(";");
    EXPECT_EQ(LoadGlobalVariables(), FileLoad::Loaded);
    EXPECT_EQ(NumberVariable(2), 0);
    EXPECT_EQ(NumberVariable(3), 5);
    EXPECT_EQ(StringVariable(3), "a");
}

TEST_F(PersistentFilesTest, AFileThatEndsBetweenTwoGlobalsLeavesTheRestEmpty) {
    // The file stops exactly behind the first record. That counts as Loaded, not as Damaged.
    WriteBytes("gloval.sav", Le(5) + "a\0"s);
    EXPECT_EQ(LoadGlobalVariables(), FileLoad::Loaded);
    EXPECT_EQ(NumberVariable(2), 5);
    EXPECT_EQ(NumberVariable(3), 0);
}

TEST_F(PersistentFilesTest, WithoutTheFileTheGlobalsStartEmpty) {
    // Filled first to show that a load clears the globals even when there is no file to read.
    SetGlobals();
    EXPECT_EQ(LoadGlobalVariables(), FileLoad::Missing);
    EXPECT_EQ(NumberVariable(2), 0);
    EXPECT_EQ(StringVariable(2), "");
}

// A file cut short keeps every whole global, a string cut short as far as it goes and an
// integer cut short as 0; the globals behind the cut start at 0 and "".
TEST_F(PersistentFilesTest, AGlobalFileCutShortKeepsWhatItHolds) {
    struct Case {
        const char* name;
        std::string bytes;
        int32_t number2;
        std::string string2;
        int32_t number3;
        std::string string3;
    };
    // In the first case the two bytes left of the integer would give 513 if they were taken as
    // they stand; the expected 0 shows that a partial integer is dropped.
    const Case cases[] = {
        {"integer cut", Le(5) + "a\0"s + "\x01\x02"s, 5, "a", 0, ""},
        {"string cut", Le(5) + "abc"s, 5, "abc", 0, ""},
        {"second string cut", Le(5) + "a\0"s + Le(6) + "bcd"s, 5, "a", 6, "bcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes("gloval.sav", c.bytes);
        SetGlobals();
        EXPECT_EQ(LoadGlobalVariables(), FileLoad::Loaded);
        EXPECT_EQ(NumberVariable(2), c.number2);
        EXPECT_EQ(StringVariable(2), c.string2);
        EXPECT_EQ(NumberVariable(3), c.number3);
        EXPECT_EQ(StringVariable(3), c.string3);
    }
}

// Globals the writer could not store again would end the game at its next save of them: such
// a file is damaged and not used at all. One that just fits is used.
TEST_F(PersistentFilesTest, AGlobalFileTooLargeForTheWriterIsNotUsedAtAll) {
    // The writer's buffer holds kSaveStreamBufferSize - 1 bytes: two numbers, two NULs.
    const size_t fits = kSaveStreamBufferSize - 1 - 10;
    // The two strings share the room exactly. The 10 bytes taken off above are two integers of 4
    // bytes and two NULs, so this file fills the writer's buffer to its last usable byte.
    const std::string half(fits / 2, 'a');
    const std::string rest(fits - half.size(), 'b');
    WriteBytes("gloval.sav", Le(5) + half + "\0"s + Le(6) + rest + "\0"s);
    EXPECT_EQ(LoadGlobalVariables(), FileLoad::Loaded);
    EXPECT_EQ(StringVariable(3), rest);
    EXPECT_TRUE(SaveGlobalVariableFile());

    // The extra "b" makes the file one byte too long, which turns the same content from Loaded
    // into Damaged.
    WriteBytes("gloval.sav", Le(5) + half + "\0"s + Le(6) + rest + "b\0"s);
    SetGlobals();
    EXPECT_EQ(LoadGlobalVariables(), FileLoad::Damaged);
    EXPECT_EQ(NumberVariable(2), 0);
    EXPECT_EQ(StringVariable(2), "");
    EXPECT_EQ(StringVariable(3), "");
    // The refused load left the globals empty, so the next save has little to store and succeeds.
    EXPECT_TRUE(SaveGlobalVariableFile());
}

TEST_F(PersistentFilesTest, GlobalsGoToTheSaveFolder) {
    std::filesystem::create_directory(std::filesystem::path(Folder()) / "sv");
    SaveFolder().folder = "sv";
    SetGlobals();
    ASSERT_TRUE(SaveGlobalVariableFile());
    EXPECT_TRUE(Exists("sv/gloval.sav"));
    EXPECT_FALSE(Exists("gloval.sav"));
}

// --- "envdata" ---------------------------------------------------------------------------

void SetSettings() {
    App().fullScreen = 0;
    TextWin().face.clear();
    TextWin().defaultFace = "abc";
    TextWin().speedIndex = 2;
    TextWin().clickPerPage = true;
    SoundPrefs().soundOn = true;
    SoundPrefs().cdAudioOn = false;
    SoundPrefs().cdDrive = "D:\\";
    // The file has room for three volumes, so the fourth value here does not appear in
    // kSettingsBytes.
    SoundPrefs().volumes = {10, 20, 30, 30};
    SoundPrefs().musicDownMode = 1;
    Interpreter().readSkip = true;
    SaveFolder().folder = "sv";
    ClickWait().autoTimeMs = 0;
}

// Several tests patch these bytes by offset: text speed at 8, font name at 16, first volume at 28,
// save folder at 48, and the auto mode time in the last four of 55 bytes. Changing the length of a
// string here moves everything behind it, and those offsets must follow.
const std::string kSettingsBytes = Le(0) + Le(1) + Le(2) + Le(1) + "abc\0"s + Le(0) + "D:\\\0"s + Le(10) + Le(20) +
                                   Le(30) + Le(1) + Le(1) + "sv\0"s + Le(99999);

TEST_F(PersistentFilesTest, SettingsFileHoldsTheMenuSettingsInOrder) {
    SetSettings();
    ASSERT_TRUE(WriteSettingsFile());
    EXPECT_EQ(Read("envdata"), kSettingsBytes);
}

TEST_F(PersistentFilesTest, SettingsComeBackFromTheFile) {
    WriteBytes("envdata", kSettingsBytes);
    ClickWait().autoTimeMs = 500;  // 99999 stands for 0, not for "leave it"
    EXPECT_EQ(ReadSettingsFile(), FileLoad::Loaded);
    // The file holds a single font name, and loading puts it into both the face in use and the
    // default face.
    EXPECT_EQ(TextWin().face, "abc");
    EXPECT_EQ(TextWin().defaultFace, "abc");
    EXPECT_EQ(TextWin().speedIndex, 2);
    EXPECT_TRUE(TextWin().clickPerPage);
    EXPECT_FALSE(SoundPrefs().cdAudioOn);
    EXPECT_EQ(SoundPrefs().cdDrive, "D:\\");
    EXPECT_EQ(SoundPrefs().volumes.voice, 10);
    EXPECT_EQ(SoundPrefs().volumes.soundEffects, 20);
    EXPECT_EQ(SoundPrefs().volumes.music, 30);
    EXPECT_EQ(SoundPrefs().musicDownMode, 1);
    EXPECT_TRUE(Interpreter().readSkip);
    EXPECT_EQ(SaveFolder().folder, "sv");
    EXPECT_EQ(ClickWait().autoTimeMs, 0);
}

TEST_F(PersistentFilesTest, AnAutoModeTimeOfZeroInTheFileLeavesTheSettingAsItIs) {
    std::string bytes = kSettingsBytes;
    // The auto mode time is the last integer of the file, so replacing the final four bytes
    // changes nothing else.
    bytes.replace(bytes.size() - 4, 4, Le(0));
    WriteBytes("envdata", bytes);
    ClickWait().autoTimeMs = 500;
    EXPECT_EQ(ReadSettingsFile(), FileLoad::Loaded);
    EXPECT_EQ(ClickWait().autoTimeMs, 500);
}

TEST_F(PersistentFilesTest, OverlongNamesAreCutSoTheFileReadsBack) {
    SetSettings();
    // A cut after 255 bytes would leave the lead byte 0x82 without its trail byte, so the whole
    // character is dropped and 254 bytes remain.
    TextWin().defaultFace = std::string(254, 'f') + "\x82\xA0";  // the character would end at byte 256
    ASSERT_TRUE(WriteSettingsFile());
    TextWin().defaultFace.clear();
    EXPECT_EQ(ReadSettingsFile(), FileLoad::Loaded);
    EXPECT_EQ(TextWin().defaultFace, std::string(254, 'f'));
}

TEST_F(PersistentFilesTest, DamagedSettingsFilesChangeNothing) {
    std::string longFace = kSettingsBytes;
    // The new name is 256 bytes long before its NUL comes, more than the reader accepts as a name.
    longFace.replace(16, 3, std::string(256, 'f'));
    std::string badSpeed = kSettingsBytes;
    badSpeed.replace(8, 4, Le(7));
    std::string loudVolume = kSettingsBytes;
    loudVolume.replace(28, 4, Le(101));
    const std::pair<const char*, std::string> cases[] = {
        {"cut in the last integer", kSettingsBytes.substr(0, kSettingsBytes.size() - 2)},
        {"cut before the save folder", kSettingsBytes.substr(0, 48)},
        {"font name without its end", longFace},
        {"text speed out of range", badSpeed},
        {"volume out of range", loudVolume},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        WriteBytes("envdata", bytes);
        // Both values differ from those in the file ("sv" and 2). Text speed lies before the point
        // where the first two cases are cut, so a reader that applied settings while still reading
        // would be caught here.
        SaveFolder().folder = "before";
        TextWin().speedIndex = 1;
        EXPECT_EQ(ReadSettingsFile(), FileLoad::Damaged);
        EXPECT_EQ(SaveFolder().folder, "before");
        EXPECT_EQ(TextWin().speedIndex, 1);
    }
}

TEST_F(PersistentFilesTest, TheSaveFolderIsReadAloneBeforeTheScript) {
    WriteBytes("envdata", kSettingsBytes);
    ReadSaveFolderSetting();
    EXPECT_EQ(SaveFolder().folder, "sv");
    // The file says 2; the 1 is what the fixture left, so nothing but the folder was taken over.
    EXPECT_EQ(TextWin().speedIndex, 1);
}

// --- "kidoku.dat" ------------------------------------------------------------------------

TEST_F(PersistentFilesTest, ReadFlagsAreOneBitPerScriptByte) {
    LoadReadFlags();
    ASSERT_EQ(Interpreter().readFlags.size(), 2u);  // 20 bytes: the last 4 have no bits
    // Bits are counted from the lowest one up. Position 0 is bit 0 of byte 0, giving 0x01;
    // position 9 is bit 1 of byte 1, giving 0x02. Position 17 would need a third byte, and marking
    // it is ignored without an error.
    MarkPositionRead(0);
    MarkPositionRead(9);
    MarkPositionRead(17);
    EXPECT_FALSE(IsPositionRead(17));
    ASSERT_TRUE(SaveReadFlags());
    EXPECT_EQ(Read("kidoku.dat"), "\x01\x02");
}

TEST_F(PersistentFilesTest, ReadFlagsTakeWhatTheFileHasUpToTheBitmapsSize) {
    // The script decides the size of the bitmap, 2 bytes here. A shorter file leaves the rest at
    // zero, and the third byte of a longer one is dropped.
    const std::pair<std::string, std::string> cases[] = {{"\x80", "\x80\0"s}, {"\x01\x02\x03", "\x01\x02"}};
    for (const auto& [file, bitmap] : cases) {
        WriteBytes("kidoku.dat", file);
        LoadReadFlags();
        EXPECT_EQ(std::string(Interpreter().readFlags.begin(), Interpreter().readFlags.end()), bitmap);
    }
}

TEST_F(PersistentFilesTest, ReadFlagsOfATinyScriptAreNotWritten) {
    // Three bytes are fewer than the eight one flag byte covers, so the bitmap is empty and there
    // is nothing to save.
    LoadText("end");
    LoadReadFlags();
    EXPECT_TRUE(Interpreter().readFlags.empty());
    EXPECT_TRUE(SaveReadFlags());
    EXPECT_FALSE(Exists("kidoku.dat"));
}

// --- Name logs ---------------------------------------------------------------------------

TEST_F(PersistentFilesTest, NameLogFileHoldsTheCountAndScrambledQuotedNames) {
    NameLogs().labelLogOn = true;
    RecordLabel("start");
    RecordLabel("cg/a");
    ASSERT_TRUE(SaveNameLog(NameLogs().labels));
    // Names are stored in upper case with backslashes, and only the name itself is scrambled. The
    // count line and the quotes stay plain, and nothing separates one entry from the next.
    EXPECT_EQ(Read("Zentllog.dat"), "2\n\"" + Scrambled("START") + "\"\"" + Scrambled("CG\\A") + "\"");
}

TEST_F(PersistentFilesTest, NamesMatchWithoutRegardToCaseOrSlash) {
    // The fixture has the file log switched off, yet names are recorded all the same. That switch
    // decides whether the file is written, while the label switch also stops the recording.
    RecordFile("cg/a.bmp");
    RecordFile("CG\\A.BMP");
    EXPECT_EQ(NameLogs().files.entries, std::vector<std::string>{"CG\\A.BMP"});
    EXPECT_TRUE(FileLogContains("Cg/A.bmp"));
}

TEST_F(PersistentFilesTest, LabelsAreRecordedOnlyWhileTheLabelLogIsOn) {
    RecordLabel("start");
    EXPECT_TRUE(NameLogs().labels.entries.empty());
}

// The trail byte 0x79 of "ペ" scrambles to a quote: the name must still come back whole.
TEST_F(PersistentFilesTest, NamesWhoseScrambledFormHoldsAQuoteComeBackWhole) {
    const std::string pe = "\x83\x79";
    RecordFile(pe + "1.BMP");
    // Scrambled, this name begins D8 22 D8 22: two quote bytes come before the one that really
    // closes it. The plain name recorded after it shows that the reader finds its place again.
    RecordFile(pe + pe + ".BMP");
    RecordFile("B.BMP");
    ASSERT_TRUE(SaveNameLog(NameLogs().files));
    const std::vector<std::string> saved = NameLogs().files.entries;
    NameLogs().files.entries.clear();
    EXPECT_EQ(LoadNameLog(NameLogs().files).load, FileLoad::Loaded);
    EXPECT_EQ(NameLogs().files.entries, saved);
}

TEST_F(PersistentFilesTest, NamesAreKeptToTheirEntrySize) {
    // The character would end at byte 512. It is left out whole and not split, so 510 bytes stay.
    RecordFile(std::string(510, 'a') + "\x82\xA0");
    EXPECT_EQ(NameLogs().files.entries.front(), std::string(510, 'A'));
}

// A log without a count the table can take leaves the log as it was; the file is moved out of the
// way, whole, so that the next write does not put fewer names over it.
TEST_F(PersistentFilesTest, NameLogsWithoutACountLeaveTheLogAsItWasAndAreKeptAside) {
    const std::pair<const char*, std::string> cases[] = {
        {"count above the capacity", "10001\n"},
        {"negative count", "-1\n"},
        {"no count", "\"" + Scrambled("A") + "\""},
        {"count that is no number", "x\n"},
        {"nothing but blanks", " \r\n"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        WriteBytes("Zentflog.dat", bytes);
        // Stands for names already in memory, which must survive when the count cannot be used.
        NameLogs().files.entries = {"OLD"};
        const NameLogLoad load = LoadNameLog(NameLogs().files);
        EXPECT_EQ(load.load, FileLoad::Damaged);
        EXPECT_EQ(NameLogs().files.entries, std::vector<std::string>{"OLD"});
        EXPECT_FALSE(Exists("Zentflog.dat"));
        ASSERT_FALSE(load.keptAs.empty());
        // The name comes from the load result because copies from earlier rounds are still in the
        // folder.
        EXPECT_EQ(Read(load.keptAs), bytes);
        // The damaged file has been moved away, so the log is free to write its file again.
        EXPECT_FALSE(NameLogs().files.fileLeftAsItIs);
    }
}

// The count is read as "%d\n" reads it, and every entry the file holds is read, whatever the count
// says, up to what a log holds. The last entry runs to the end of the file without its closing
// quote. Bytes where an entry should begin that begin none are damage, and so are entries past
// what a log holds: the names before them are kept, and so is the file, aside.
TEST_F(PersistentFilesTest, NameLogsAreReadAsTheirCountLineIsRead) {
    const std::string a = "\"" + Scrambled("A") + "\"", b = "\"" + Scrambled("B") + "\"", pe = "\x83\x79";
    // In the case where a quote byte stands before a blank, 'Q' (0x51) scrambles to 0x0A. The
    // reader thus meets a quote followed by a line feed inside the name, which looks just like the
    // end of an entry.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> kept;
        bool whole;
    } cases[] = {
        {"count line ended by CR LF", "2\r\n" + a + b, {"A", "B"}, true},
        {"blanks around the count", " \t2 \n" + a + b, {"A", "B"}, true},
        {"count with its sign", "+2\n" + a + b, {"A", "B"}, true},
        {"count not ended by its line feed", "2" + a + b, {"A", "B"}, true},
        {"blanks between and behind the entries", "2\n" + a + "\r\n " + b + "\r\n", {"A", "B"}, true},
        {"count too small", "1\n" + a + b, {"A", "B"}, true},
        {"fewer entries than the count", "3\n" + a, {"A"}, true},
        {"count only", "1\n", {}, true},
        {"last closing quote missing", "2\n" + a + "\"" + Scrambled("BC"), {"A", "BC"}, true},
        {"cut inside a name holding a quote byte", "2\n" + a + "\"" + Scrambled(pe + "X"), {"A", pe + "X"}, true},
        {"a name whose quote byte stands before a blank",
         "1\n\"" + Scrambled(pe + "Q.BMP") + "\"",
         {pe + "Q.BMP"},
         true},
        {"first entry without its opening quote", "2\n" + Scrambled("A") + "\"" + a, {}, false},
        {"junk before the entries", "2 junk\n" + a + b, {}, false},
        {"more entries than a log holds", "1\n" + Repeated(a, kNameLogCapacity + 1), std::vector<std::string>(kNameLogCapacity, "A"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes("Zentflog.dat", c.bytes);
        NameLogs().files.entries = {"OLD"};
        const NameLogLoad load = LoadNameLog(NameLogs().files);
        EXPECT_EQ(load.load, c.whole ? FileLoad::Loaded : FileLoad::Damaged);
        // Once the count is readable, "OLD" is replaced even if the entries turn out damaged, so
        // "junk before the entries" leaves an empty log. Repeated names in the file stay separate
        // entries, unlike names that are recorded.
        EXPECT_EQ(NameLogs().files.entries, c.kept);
        EXPECT_EQ(load.keptAs.empty(), c.whole);
        if (c.whole) continue;
        ASSERT_FALSE(load.keptAs.empty());
        EXPECT_EQ(Read(load.keptAs), c.bytes);
        std::filesystem::remove(std::filesystem::path(Folder()) / load.keptAs);
    }
}

// Where every name to move a damaged log to is taken, the log never writes its file: the names
// it holds stay there for the player, whatever this run records.
TEST_F(PersistentFilesTest, ADamagedLogThatCannotBeMovedIsNotWrittenOver) {
    const std::string damaged = "2\njunk\"" + Scrambled("A") + "\"";
    WriteBytes("Zentllog.dat", damaged);
    for (int n = 1; n <= 1000; ++n) WriteBytes("Zentllog.dat.damaged-" + std::to_string(n), "");
    NameLogs().labelLogOn = true;
    const NameLogLoad load = LoadNameLog(NameLogs().labels);
    EXPECT_EQ(load.load, FileLoad::Damaged);
    EXPECT_TRUE(load.keptAs.empty());
    RecordLabel("start");
    LoadSettingsFile();
    SaveGlobalVariables();
    // Shows that the save really ran, so the unchanged log below is not just the result of nothing
    // being written.
    EXPECT_TRUE(Exists("envdata"));
    EXPECT_EQ(Read("Zentllog.dat"), damaged);
}

TEST_F(PersistentFilesTest, AFullLogIsAnError) {
    NameLog& log = NameLogs().files;
    // Stops one entry short of kNameLogCapacity. Recording the name that would fill the log is
    // already the error, although a load accepts a full kNameLogCapacity entries.
    for (size_t i = 0; i + 1 < kNameLogCapacity; ++i) log.entries.push_back(std::to_string(i));
    FatalReport report = ExpectFatal([] { RecordFile("one more"); });
    EXPECT_EQ(report.text.substr(0, report.text.find('\n')), "ラベル最大数を増やしてください");
}

// --- Everything at once ------------------------------------------------------------------

TEST_F(PersistentFilesTest, SavingWritesEveryFileThatIsOn) {
    LoadSettingsFile();  // the last of the files start-up reads: from here on they are written
    SetGlobals();
    SaveGlobalVariables();
    // Only the settings file is written without any switch. The read flags have none either, but
    // their bitmap is still empty at this point.
    EXPECT_FALSE(Exists("gloval.sav"));
    EXPECT_TRUE(Exists("envdata"));
    EXPECT_FALSE(Exists("kidoku.dat"));
    EXPECT_FALSE(Exists("Zentflog.dat"));
    EXPECT_FALSE(Exists("Zentllog.dat"));

    PersistentFiles().globalsOn = true;
    NameLogs().fileLogOn = true;
    NameLogs().labelLogOn = true;
    // Gives the bitmap its 2 bytes, without which the next save would leave out "kidoku.dat".
    LoadReadFlags();
    SaveGlobalVariables();
    NameLogs().fileLogOn = false;
    for (const char* name : {"gloval.sav", "kidoku.dat", "Zentflog.dat", "Zentllog.dat"}) EXPECT_TRUE(Exists(name)) << name;
}

}  // namespace
}  // namespace zent::test
