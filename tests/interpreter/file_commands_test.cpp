/*
 * Runs script commands for data files, whole-file reads, the clock, ini and registry values and
 * save slots against real files in a game folder. A test writes its input files, loads lines of
 * one command each and lets Execute hand them to the dispatcher, then checks variables or file
 * bytes. Variables start afresh with a load, but an open data file and its mode live outside the
 * script and carry over to the next run.
 */
#include <sys/time.h>

#include <ctime>
#include <string>
#include <vector>

#include "host/core/dispatch/dispatcher.h"
#include "host/core/dispatch/plugin_results.h"
#include "host/core/script/readers.h"
#include "host/storage/save_folder.h"
#include "platform/system/calendar.h"
#include "platform/system/files.h"
#include "tests/interpreter/script_fixture.h"

namespace zent::test {
namespace {

using namespace std::string_literals;

std::string Cp932(const std::string& utf8) { return platform::Utf8ToCp932(utf8); }

// XOR with one byte is its own inverse, so the same function describes both what a write leaves on
// disk and what a read has to undo.
std::string Scrambled(std::string bytes) {
    for (char& c : bytes) c = static_cast<char>(c ^ 0x5B);
    return bytes;
}

class FileCommandTest : public GameFolderFixture {
protected:
    void SetUp() override {
        GameFolderFixture::SetUp();
        RegisterAllCommands();
        // The save folder is global and one test below changes it; cleared, save files are looked
        // for in the game folder itself.
        SaveFolder().folder.clear();
    }
    void TearDown() override {
        // This also runs after tests that closed their file, so csvclose without an open file must
        // not be an error.
        DispatchCommand("csvclose", false);  // the data file outlives a failed test otherwise
        GameFolderFixture::TearDown();
    }

    // Script lines of one command each, in UTF-8; variables are fresh after Load.
    void Load(const std::string& utf8Lines) { LoadText(utf8Lines); }
    // SkipWhite steps over the line ends between commands and yields the zero byte at the end of
    // the text. The loop relies on each command consuming its own arguments: anything left over
    // would be read as the next command name.
    void Execute() {
        while (SkipWhite() != '\0') DispatchCommand(ReadToken(), false);
    }
    void Run(const std::string& utf8Lines) {
        Load(utf8Lines);
        Execute();
    }
    // The message line of the fatal report of running `utf8Lines`, in UTF-8.
    std::string FatalMessageOf(const std::string& utf8Lines) {
        // Loading stays outside the expected failure, so a problem while loading cannot pass for
        // the report of the command under test.
        Load(utf8Lines);
        FatalReport report = ExpectFatal([&] { Execute(); });
        return report.text.substr(0, report.text.find("\n\n"));
    }
    // The marker keeps a missing file apart from an empty one, a difference the create and remove
    // test depends on.
    std::string ReadBytes(const std::string& name) { return platform::ReadWholeFile(name, 1 << 20).value_or("<missing>"); }
    std::string Text(int number) { return platform::Cp932ToUtf8(StringVariable(number)); }
};

TEST_F(FileCommandTest, EveryCsvWriteIsOneRowWithoutAFinalRowEnd) {
    // The "\r\n" stands between rows, so a file of two rows contains it once and the last field
    // ends with the file.
    Run("csvopen \"plain.csv\",\"w\"\ncsvwrite 1,\"a\"\ncsvwrite 2,\"b\"\ncsvclose");
    EXPECT_EQ(ReadBytes("plain.csv"), "1,a\r\n2,b");
}

TEST_F(FileCommandTest, ScrambledFileHoldsEveryByteXor5B) {
    Load("csvopen \"data.csv\",\"wc\"\ncsvwrite %0,$1,-5,\"x\"+\"y\",greeting,answer\ncsvwrite \"表\"\ncsvclose");
    // Variables are filled between Load and Execute because loading would discard them. The row
    // mixes the accepted kinds of value: number variable, string variable, negative literal,
    // string sum and both kinds of alias. Commas and the row end are scrambled along with the
    // values.
    NumberVariable(0) = 12;
    StringVariable(1) = Cp932("ソ");
    AddStringAlias("greeting", "hi");
    AddNumericAlias("answer", 42);
    Execute();
    EXPECT_EQ(ReadBytes("data.csv"), Scrambled("12," + Cp932("ソ") + ",-5,xy,hi,42\r\n" + Cp932("表")));
}

TEST_F(FileCommandTest, ScrambledValueLongerThan255BytesIsWrittenWhole) {
    std::string value(300, 'q');
    // 300 bytes would not fit a 256-byte buffer, so a scrambling step working in such a buffer
    // would cut or damage the value.
    Run("csvopen \"long.csv\",\"wc\"\ncsvwrite \"" + value + "\"\ncsvclose");
    EXPECT_EQ(ReadBytes("long.csv"), Scrambled(value));
}

TEST_F(FileCommandTest, UnknownModeKeepsThePreviousOne) {
    // The mode survives csvclose: "?" changes nothing, so the second file is opened for scrambled
    // writing like the first.
    Run("csvopen \"a.csv\",\"wc\"\ncsvclose\ncsvopen \"b.csv\",\"?\"\ncsvwrite 7\ncsvclose");
    EXPECT_EQ(ReadBytes("b.csv"), Scrambled("7"));
}

TEST_F(FileCommandTest, ScrambledRoundTripKeepsDoubleByteFields) {
    // Both characters have the trail byte 0x5C; the separators must be found after the XOR.
    Run("csvopen \"r.csv\",\"wc\"\ncsvwrite \"表,ソ\",15\ncsvwrite \"x\",-3\ncsvclose\n"
        "csvopen \"r.csv\",\"rc\"\ncsvread $0,$1,%2,$3,%4\ncsveof %5\ncsvclose");
    // Values are written without quoting, so the single string "表,ソ" comes back as two fields. The
    // five destinations run across the row end, from 15 in the first row to "x" in the second.
    // Searching the raw bytes for separators would fail: a 'w' (0x77) is stored as 0x2C, the code
    // of a comma.
    EXPECT_EQ(Text(0), "表");
    EXPECT_EQ(Text(1), "ソ");
    EXPECT_EQ(NumberVariable(2), 15);
    EXPECT_EQ(Text(3), "x");
    EXPECT_EQ(NumberVariable(4), -3);
    EXPECT_EQ(NumberVariable(5), 1);
}

TEST_F(FileCommandTest, ReadFieldsRowEndsAndEnd) {
    WriteBytes("in.csv", "a\r, 12 ,,-7x\r\nlast\r\n");
    Run("csvopen \"in.csv\",\"r\"\ncsvread $0,%1,%2,%3\ncsveof %4\ncsvread $5\ncsveof %6\ncsvread $7,%8\ncsveof %9");
    // A carriage return without a newline is dropped from the field. Number fields tolerate blanks
    // and trailing text: " 12 " gives 12, an empty field 0 and "-7x" gives -7.
    EXPECT_EQ(Text(0), "a");
    EXPECT_EQ(NumberVariable(1), 12);
    EXPECT_EQ(NumberVariable(2), 0);
    EXPECT_EQ(NumberVariable(3), -7);
    EXPECT_EQ(NumberVariable(4), 0);
    EXPECT_EQ(Text(5), "last");
    // The final row end was read but the end of the file not yet touched.
    EXPECT_EQ(NumberVariable(6), 0);
    // Reading past the end is no error: the string becomes empty, the number 0, and from then on
    // csveof reports 1.
    EXPECT_EQ(Text(7), "");
    EXPECT_EQ(NumberVariable(8), 0);
    EXPECT_EQ(NumberVariable(9), 1);
}

TEST_F(FileCommandTest, FileIsReplacedOnlyWhenClosed) {
    WriteBytes("keep.csv", "old");
    Run("csvopen \"keep.csv\",\"w\"\ncsvwrite 1");
    EXPECT_EQ(ReadBytes("keep.csv"), "old");
    // This is a new script, yet it closes the file opened by the previous one. Until then the old
    // content must stay on disk.
    Run("csvclose");
    EXPECT_EQ(ReadBytes("keep.csv"), "1");
}

TEST_F(FileCommandTest, FieldOf8190BytesIsReadAndOneMoreIsTooLong) {
    // The file has no row end, so its end has to finish the field. The limit equals that of a
    // script string, 8190 bytes.
    WriteBytes("ok.csv", std::string(8190, 'z'));
    Run("csvopen \"ok.csv\",\"r\"\ncsvread $0\ncsvclose");
    EXPECT_EQ(StringVariable(0).size(), 8190u);
    WriteBytes("long.csv", std::string(8191, 'z'));
    EXPECT_EQ(FatalMessageOf("csvopen \"long.csv\",\"r\"\ncsvread $0"), "文字列が長すぎます。");
}

struct FatalCase {
    const char* script;
    const char* message;
};

class FileCommandFatalTest : public FileCommandTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(FileCommandFatalTest, Message) {
    // Both files exist for all the cases, so a message about a wrong argument is not hidden by one
    // about a file that cannot be opened. big.txt is one byte above the 8191 that readfile
    // accepts.
    WriteBytes("in.csv", "1");
    WriteBytes("big.txt", std::string(8192, 'b'));
    EXPECT_EQ(FatalMessageOf(GetParam().script), GetParam().message) << GetParam().script;
}

// Several cases stop with a data file still open, which TearDown then closes. csvread wants a
// variable as its destination, and csvwrite does not take a value in round brackets. savetime and
// savetime2 call themselves savedate and savedate2 in their messages, and the expected texts
// follow that.
INSTANTIATE_TEST_SUITE_P(
    Files, FileCommandFatalTest,
    ::testing::Values(
        FatalCase{"csvopen \"in.csv\",\"r\"\ncsvopen \"out.csv\",\"w\"", "CSVファイルを二つ同時に開こうとしました。"},
        FatalCase{"csvopen \"missing.csv\",\"r\"", "csvファイルが開けません。"},
        FatalCase{"csvread $0", "csvファイルを開いていません。"},
        FatalCase{"csvwrite 1", "csvファイルを開いていません。"},
        FatalCase{"csveof %0", "csvファイルを開いていません。"},
        FatalCase{"csvopen \"in.csv\",\"r\"\ncsvread 5", "csvreadの指定が間違っています。"},
        FatalCase{"csvopen \"o.csv\",\"w\"\ncsvwrite (1)", "csvwriteの指定が間違っています。"},
        FatalCase{"csvopen \"o.csv\",\"w\"\ncsvwrite nosuchalias", "csvwriteの指定が間違っています。"},
        FatalCase{"readfile %0,\"in.csv\"", "readfileの第一引数は文字変数です。"},
        FatalCase{"readfile $0,\"big.txt\"", "読み込もうとしているファイルが大きすぎます。"},
        FatalCase{"date %0,$1,%2", "dateの第ニ引数は数字変数です。"},
        FatalCase{"time %0,%1,2", "timeの第ニ引数は数字変数です。"},
        FatalCase{"savetime 1,%0,%1,%2,4", "savedateの第五引数は数字変数です。"},
        FatalCase{"savetime2 1,%0,%1,%2,%3,$4", "savedate2の第六引数は数字変数です。"},
        FatalCase{"yesnobox $0,\"q\",\"c\"", "yesnoboxの引数は数字変数です。"},
        FatalCase{"okcancelbox %9999,\"q\",\"c\"", "変数番号が範囲外をさしています。"},
        FatalCase{"getsavestr $5000,1", "文字列変数番号が範囲外です。"}));

TEST_F(FileCommandTest, ReadFileTakesTheWholeFileUpToAZeroByte) {
    WriteBytes("max.txt", std::string(8191, 'm'));
    // The length is given explicitly because the literal contains a zero byte, at which a plain C
    // string would end.
    WriteBytes("zero.txt", std::string("ab\0cd", 5));
    Load("readfile $0,\"MAX.TXT\"\nreadfile $1,\"zero.txt\"\nreadfile $2,\"missing.txt\"");
    StringVariable(2) = "kept";
    Execute();
    EXPECT_EQ(StringVariable(0), std::string(8191, 'm'));
    EXPECT_EQ(Text(1), "ab");
    // A missing file leaves the destination as it was, unlike getini and getreg, which empty it.
    EXPECT_EQ(Text(2), "kept");
}

TEST_F(FileCommandTest, ClockDestinationsAreTestedBeforeAnyIsStored) {
    Load("date %0,%1,%5000");
    // Only the third destination is out of range. Storing year and month before testing it would
    // replace the 77 even though the command fails.
    NumberVariable(0) = 77;
    EXPECT_EQ(ExpectFatal([&] { Execute(); }).caption, "エラー");
    EXPECT_EQ(NumberVariable(0), 77);
}

TEST_F(FileCommandTest, DateAndTimeInTheirOrder) {
    platform::CalendarTime before = platform::LocalTimeNow();
    Run("date %0,%1,%2\ntime %3,%4,%5\ngetversion %6");
    platform::CalendarTime after = platform::LocalTimeNow();
    // Both reads fall on one side of a minute change unless the test straddles it.
    if (before.minute != after.minute) GTEST_SKIP() << "the clock passed a minute during the test";
    // The year is stored with two digits, for example 26 for 2026, whereas savetime2 counts years
    // from 1900.
    EXPECT_EQ(NumberVariable(0), after.year % 100);
    EXPECT_EQ(NumberVariable(1), after.month);
    EXPECT_EQ(NumberVariable(2), after.day);
    EXPECT_EQ(NumberVariable(3), after.hour);
    EXPECT_EQ(NumberVariable(4), after.minute);
    // Within the same minute the seconds can only have stayed or grown, so a lower bound is
    // enough.
    EXPECT_GE(NumberVariable(5), before.second);
    EXPECT_EQ(NumberVariable(6), 302);
}

struct IniCase {
    const char* section;
    const char* key;
    const char* value;
};

class GetIniTest : public FileCommandTest, public ::testing::WithParamInterface<IniCase> {};

// Blanks around names and values are dropped, and one outer pair of quotes is removed: 'a'b'
// becomes a'b, while blanks inside the quotes stay. In CP932 the hyphen of [x‐y] ends in 0x5D, the
// code of ']', so the closing bracket must be sought by whole characters.
TEST_P(GetIniTest, Value) {
    WriteScript("game.ini",
                "top=outside\r\n"
                "[Main]\r\n"
                "  Name = 花子  \r\n"
                "; hidden=1\r\n"
                "quoted=\"  spaced  \"\r\n"
                "single='a'b'\r\n"
                "empty=\r\n"
                "[x‐y]\r\n"
                "k=dash\r\n"
                "[main]\r\n"
                "later=never\r\n");
    Run(std::string("getini $0,\"GAME.INI\",\"") + GetParam().section + "\",\"" + GetParam().key + "\"");
    EXPECT_EQ(Text(0), GetParam().value) << GetParam().section << "/" << GetParam().key;
}

// Names match without regard to case. The first matching section decides, so "later" in the second
// [main] is not found, and an empty section name does not reach the line above the first section.
INSTANTIATE_TEST_SUITE_P(
    Files, GetIniTest,
    ::testing::Values(IniCase{"main", "NAME", "花子"}, IniCase{"Main", "quoted", "  spaced  "},
                      IniCase{"Main", "single", "a'b"}, IniCase{"Main", "empty", ""},
                      IniCase{"Main", "; hidden", ""}, IniCase{"Main", "later", ""},
                      IniCase{"", "top", ""}, IniCase{"Other", "name", ""}, IniCase{"x‐y", "k", "dash"}));

TEST_F(FileCommandTest, GetIniKeeps255BytesOfWholeCharacters) {
    // The first value is 254 + 2 = 256 bytes, one too many, so the double-byte character is
    // dropped whole and 254 bytes remain. The second has exactly 255 and stays complete.
    WriteScript("cut.ini", "[s]\nlong=" + std::string(254, 'v') + "表\nexact=" + std::string(255, 'w') + "\n");
    Run("getini $0,\"cut.ini\",\"s\",\"long\"\ngetini $1,\"cut.ini\",\"s\",\"exact\"");
    EXPECT_EQ(Text(0), std::string(254, 'v'));
    EXPECT_EQ(Text(1), std::string(255, 'w'));
}

TEST_F(FileCommandTest, GetIniOfAMissingFileIsEmpty) {
    Load("getini $0,\"none.ini\",\"a\",\"b\"");
    StringVariable(0) = "old";
    Execute();
    EXPECT_EQ(Text(0), "");
}

TEST_F(FileCommandTest, RegistryFindsNothingWithoutTheStandIn) {
    Load("getreg $0,\"Software\\Maker\\Game\",\"Path\"");
    StringVariable(0) = "old";
    Execute();
    EXPECT_EQ(Text(0), "");
}

TEST_F(FileCommandTest, RegistryStandInValues) {
    WriteScript("Registry.ini",
                "[Software\\Maker\\ソフト]\n"
                "Path=C:\\Games\\x\n"
                "@=default\n"
                "Long=" + std::string(256, 'L') + "\n"
                "Fits=" + std::string(255, 'F') + "\n");
    // Key paths match across case, kind of slash and a slash at the end. Since ソ ends in 0x5C, the
    // code of a backslash, separators must be told apart by whole characters. An empty value name
    // selects the "@" entry, and the parent of a listed key is not a key by itself.
    Run("getreg $0,\"software/maker/ソフト/\",\"PATH\"\n"
        "getreg $1,\"Software\\Maker\\ソフト\",\"\"\n"
        "getreg $2,\"Software\\Maker\\ソフト\",\"Long\"\n"
        "getreg $3,\"Software\\Maker\\ソフト\",\"Fits\"\n"
        "getreg $4,\"Software\\Maker\",\"Path\"");
    EXPECT_EQ(Text(0), "C:\\Games\\x");
    EXPECT_EQ(Text(1), "default");
    EXPECT_EQ(Text(2), "");  // with its terminating zero it does not fit 256 bytes
    EXPECT_EQ(Text(3), std::string(255, 'F'));
    EXPECT_EQ(Text(4), "");
}

// The contents are std::string so that they may hold zero bytes. The name becomes part of the test
// name, where GoogleTest requires unique names without spaces.
struct SaveTextCase {
    const char* name;
    std::string fileBytes;  // empty: no file
    std::string text;
    int32_t returnValue;
};

class GetSaveStrTest : public FileCommandTest, public ::testing::WithParamInterface<SaveTextCase> {};

TEST_P(GetSaveStrTest, TextAndReturnValue) {
    if (!GetParam().fileBytes.empty()) WriteBytes("save3.dat", GetParam().fileBytes);
    // The destination number is an expression, so "$2+1" means $3, and the second argument selects
    // save3.dat. The preset "old" shows that a failed lookup empties the variable.
    Load("getsavestr $2+1,3");
    StringVariable(3) = "old";
    Execute();
    EXPECT_EQ(StringVariable(3), GetParam().text);
    EXPECT_EQ(PluginResult().returnValue, GetParam().returnValue);
}

// The text is the last quoted string of the file, closed by a star as the final byte; binary data
// and earlier quotes before it are ignored. A return value of 0 with an empty text means an empty
// string was found, 1 means there was none. A text of 8190 bytes is still found, one of 8191 is
// not.
INSTANTIATE_TEST_SUITE_P(
    Files, GetSaveStrTest,
    ::testing::Values(
        SaveTextCase{"NoFile", "", "", 1}, SaveTextCase{"Trailer", "\x01\"\0data\"hello\"*"s, "hello", 0},
        SaveTextCase{"EmptyText", "bin\"\"*", "", 0}, SaveTextCase{"OnlyStar", "*", "", 1},
        SaveTextCase{"QuoteStar", "\"*", "", 1}, SaveTextCase{"NoStar", "\"hello\"", "", 1},
        SaveTextCase{"NoQuoteBeforeTheEnd", std::string(100, 'x') + "\"*", "", 1},
        SaveTextCase{"LongestText", "\"" + std::string(8190, 't') + "\"*", std::string(8190, 't'), 0},
        // The opening quote lies beyond the searched tail: the scan stops at its start.
        SaveTextCase{"TooFarBack", "\"" + std::string(8191, 't') + "\"*", "", 1}),
    [](const ::testing::TestParamInfo<SaveTextCase>& info) { return std::string(info.param.name); });

TEST_F(FileCommandTest, GetSaveStrLooksInTheSaveFolder) {
    // Both places hold a file for slot 1, so the result tells which of them was read.
    WriteBytes("saves/save1.dat", "\"there\"*");
    WriteBytes("save1.dat", "\"here\"*");
    SaveFolder().folder = "saves";
    Run("getsavestr $0,1");
    EXPECT_EQ(Text(0), "there");
}

time_t LocalMoment(int year, int month, int day, int hour, int minute) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    // A negative value lets mktime work out whether daylight saving applies; a fixed 0 could shift
    // the moment by an hour in some time zones.
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

TEST_F(FileCommandTest, SaveTimeOfTheSlotFile) {
    WriteBytes("save2.dat", "x");
    // utimes takes the access time first and the modification time second. Both are equal, so the
    // test does not depend on which one the commands use.
    timeval times[2] = {{LocalMoment(2026, 3, 4, 5, 6), 0}, {LocalMoment(2026, 3, 4, 5, 6), 0}};
    ASSERT_EQ(::utimes("save2.dat", times), 0);
    Run("savetime 2,%0,%1,%2,%3\nsavetime2 2,%10,%11,%12,%13,%14");
    EXPECT_EQ((std::vector<int32_t>{NumberVariable(0), NumberVariable(1), NumberVariable(2), NumberVariable(3)}),
              (std::vector<int32_t>{3, 4, 5, 6}));
    // savetime2 puts the year in front of the four values of savetime, counted from 1900: 2026 -
    // 1900 = 126.
    EXPECT_EQ((std::vector<int32_t>{NumberVariable(10), NumberVariable(11), NumberVariable(12), NumberVariable(13),
                                    NumberVariable(14)}),
              (std::vector<int32_t>{126, 3, 4, 5, 6}));
}

TEST_F(FileCommandTest, SaveTimeOfAMissingSlotSetsOnlyTheMonth) {
    Load("savetime 9,%0,%1,%2,%3\nsavetime2 9,%10,%11,%12,%13,%14");
    for (int n : {0, 1, 2, 3, 10, 11, 12, 13, 14}) NumberVariable(n) = 50;
    Execute();
    // A month of 0 is how a script recognises an unused slot. It lands in %0 for savetime but in
    // %11 for savetime2, whose first value is the year; the other variables compared here keep
    // their 50.
    EXPECT_EQ((std::vector<int32_t>{NumberVariable(0), NumberVariable(1), NumberVariable(10), NumberVariable(11),
                                    NumberVariable(12)}),
              (std::vector<int32_t>{0, 50, 50, 0, 50}));
}

TEST_F(FileCommandTest, FileCreateAndRemove) {
    WriteBytes("old.txt", "content");
    // The capitals must lead to the existing old.txt, which is then emptied, and not to a second
    // file beside it.
    Run("filecreate \"OLD.TXT\"\nfilecreate \"new.txt\"");
    EXPECT_EQ(ReadBytes("old.txt"), "");
    EXPECT_EQ(ReadBytes("new.txt"), "");
    Run("fileremove \"New.txt\"");
    EXPECT_EQ(ReadBytes("new.txt"), "<missing>");
}

}  // namespace
}  // namespace zent::test
