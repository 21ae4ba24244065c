/*
 * Tests how script text comes into memory and how places in it are found again. The loading tests
 * write files into a temporary game folder, call LoadScript and compare the joined text, its file
 * ends and its line index with results worked out independently. The first-line tests hand single
 * lines to ApplyFirstLineSettings and read back the limits and the screen size. The label tests
 * skip the disk: LoadText installs the text, and jumps and saved positions are checked against it.
 * Script, limits, labels and screen geometry are shared state, so the fixture or the test puts
 * back defaults before a case that counts on them.
 */
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/core/engine/app_context.h"
#include "host/core/script/script_text.h"
#include "tests/interpreter/script_fixture.h"

namespace zent::test {
namespace {

// XOR with one key byte undoes itself, so a container made here turns back into its text when the
// same byte is applied again. The XOR works on unsigned values, so bytes from 0x80 up are not
// sign-extended on the way.
std::string Scramble(const std::string& text, unsigned char key) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) ^ key);
    return out;
}

// The length is passed because the buffer goes on behind the text with a NUL and spare bytes, and
// because a string built from the pointer alone would stop at a NUL inside the text.
std::string LoadedText() { return std::string(Script().Data(), static_cast<size_t>(Script().length)); }

using LoadingTest = GameFolderFixture;

TEST_F(LoadingTest, NumberedFilesJoinWithOneLinePerAbsentNumber) {
    WriteBytes("1.txt", "*define\r\ngame\r\n");
    LoadScript();
    // File 0 is absent but still adds its newline; CR LF is read as LF.
    std::string expected = "\n*define\ngame\n\n" + std::string(98, '\n');
    EXPECT_EQ(LoadedText(), expected);
    // A file end is the offset of the line feed added behind that file. Absent file 0 has its own
    // at 0; file 1 starts at 1, holds 8 + 5 = 13 bytes once its CRs are gone, and so has its line
    // feed at 14.
    EXPECT_EQ(Script().fileEnds[0], 0);
    EXPECT_EQ(Script().fileEnds[1], 14);
    EXPECT_TRUE(Script().FromTextFiles());
}

TEST_F(LoadingTest, TextModeDropsOnlyTheCrOfCrLfAndStopsAtCtrlZ) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\r\nb", "a\nb"},
        {"a\rb\r", "a\rb\r"},  // a CR alone stays
        {"a\r\r\nb", "a\r\nb"},
        {"a\x1A\r\nnever", "a"},
        {"a\r\x1A\n", "a\r"},  // the CR before a Ctrl-Z has no LF behind it
        {"\x1A", ""},
    };
    for (const auto& [bytes, text] : cases) {
        // The leading x gives the last row some text before its Ctrl-Z, since a script without
        // text is an error of its own. The two extra characters compared are this x and the line
        // feed added behind the file, so text left over after a Ctrl-Z would show.
        WriteBytes("0.txt", "x" + bytes);
        LoadScript();
        EXPECT_EQ(LoadedText().substr(0, text.size() + 2), "x" + text + "\n") << bytes;
    }
}

// A large file is read a piece at a time: a CR LF split between two pieces is still one line
// end, a CR alone at a piece's end stays, and a Ctrl-Z far into the file ends it. Line ends
// sit at every second or third byte, so one is split whatever size the pieces have, and one
// falls on every place of the blocks the line ends are found in. The index of line starts
// made on the way matches a count over the text.
TEST_F(LoadingTest, TextModeHoldsAcrossTheWholeOfALargeFile) {
    constexpr size_t kLarge = size_t{1} << 20;
    // Adds whole units until the text has at least 2^20 bytes, so it may end a little over. The
    // lead shifts where line ends fall: with CR LF units the LFs sit at odd offsets without a lead
    // and at even ones behind an x.
    auto repeated = [](std::string lead, const std::string& unit) {
        while (lead.size() < kLarge) lead += unit;
        return lead;
    };
    // Drops a CR just when an LF follows it, so CR CR LF becomes CR LF. The check for the last
    // byte comes before the look at the next one and keeps the index in range.
    auto singleLineEnds = [](const std::string& bytes) {
        std::string text;
        for (size_t at = 0; at < bytes.size(); ++at)
            if (bytes[at] != '\r' || at + 1 == bytes.size() || bytes[at + 1] != '\n') text += bytes[at];
        return text;
    };
    // The Ctrl-Z stands behind 349526 units of three bytes, at offset 1048578. About a megabyte
    // follows it, none of which may reach the text.
    const std::string ended = repeated("", "x\r\n") + "\x1A" + repeated("", "never\r\n");
    const std::pair<std::string, std::string> cases[] = {
        {repeated("", "\r\n"), singleLineEnds(repeated("", "\r\n"))},
        {repeated("x", "\r\n"), singleLineEnds(repeated("x", "\r\n"))},
        {repeated("", "\r\r\n"), singleLineEnds(repeated("", "\r\r\n"))},
        {repeated("x", "\r\r\n"), singleLineEnds(repeated("x", "\r\r\n"))},
        {repeated("xy", "\r\r\n"), singleLineEnds(repeated("xy", "\r\r\n"))},
        {ended, singleLineEnds(ended.substr(0, ended.find('\x1A')))},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(bytes.substr(0, 3));
        WriteBytes("0.txt", bytes);
        LoadScript();
        // Compared whole and placed by its first difference: a diff of megabytes takes too long.
        const std::string loaded = LoadedText().substr(0, text.size() + 1), wanted = text + "\n";
        ASSERT_TRUE(loaded == wanted)
            << "first difference at "
            << std::mismatch(loaded.begin(), loaded.end(), wanted.begin(), wanted.end()).first - loaded.begin();
        EXPECT_EQ(Script().fileEnds[0], static_cast<int32_t>(text.size()));
        // Line starts are 0 and the place behind each LF, counted over the whole script, so the
        // line feeds added for the hundred files have theirs too. As the text ends with such a
        // line feed, the last entry equals the script's length.
        std::vector<int32_t> lineStarts{0};
        for (size_t at = 0; at < static_cast<size_t>(Script().length); ++at)
            if (Script().At(static_cast<int32_t>(at)) == '\n') lineStarts.push_back(static_cast<int32_t>(at + 1));
        ASSERT_TRUE(Script().lineStarts == lineStarts)
            << "first difference at line "
            << std::mismatch(Script().lineStarts.begin(), Script().lineStarts.end(), lineStarts.begin(),
                             lineStarts.end())
                       .first -
                   Script().lineStarts.begin();
    }
}

// The labels of a file read in pieces and sixteen bytes at a time: blocks of 4096 bytes each
// begin with a label, so one starts right where a piece ends whatever its size, and labels
// behind blanks, words with a '*' after them, and lines of every length fill the blocks.
TEST_F(LoadingTest, EveryLabelOfALargeFileIsFound) {
    constexpr size_t kBlock = 4096;
    const std::string kinds[] = {"*l", "  *l", "\t*l", "text *x", "mov %0,1:add %1,22", "", ";*c", " \t *l"};
    std::string bytes;
    // One running line number serves all blocks, so label names do not repeat, which would be a
    // fatal error. A line that does not fit leaves the inner loop before the number goes up and is
    // tried again in the next block.
    for (int block = 0, line = 0; block < 100; ++block) {
        bytes += "*p" + std::to_string(block) + "\r\n";
        const size_t blockEnd = (static_cast<size_t>(block) + 1) * kBlock;
        for (;; ++line) {
            const std::string next = kinds[line % std::size(kinds)] + std::to_string(line) + "\r\n";
            // Two bytes are held back for the CR LF that closes the block. The x's below fill what
            // is left, possibly nothing, so that block n ends exactly at (n + 1) * 4096.
            if (bytes.size() + next.size() + 2 > blockEnd) break;
            bytes += next;
        }
        bytes += std::string(blockEnd - bytes.size() - 2, 'x') + "\r\n";
    }
    std::vector<std::pair<std::string, int32_t>> expected;  // each label and where it leads
    std::string text;
    for (size_t at = 0; at < bytes.size();) {
        const size_t end = bytes.find("\r\n", at);
        const std::string line = bytes.substr(at, end - at);
        text += line + "\n";
        // The expected labels are found line by line: the first character that is neither space
        // nor tab must be a '*', so "text *x3" and ";*c6" give none. Labels here fill their lines,
        // so each leads to the start of the next line, which is the length of the text so far.
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] == '*')
            expected.emplace_back(line.substr(first + 1), static_cast<int32_t>(text.size()));
        at = end + 2;
    }
    WriteBytes("0.txt", bytes);
    LoadScript();
    ASSERT_EQ(LoadedText().substr(0, text.size()), text);
    // The file holds more labels than the default limit of 10000. Setting the limit to the exact
    // count lets the table be built and leaves no room for a label found by mistake.
    Labels().maxCount = static_cast<int>(expected.size());
    BuildLabelTable();
    EXPECT_EQ(Labels().entries.size(), expected.size());
    for (const auto& [name, position] : expected) {
        const int index = FindLabel(name);
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(Labels().entries[static_cast<size_t>(index)].position, position) << name;
    }
}

// Blank lines are passed over and a space before the ';' is allowed. The settings end with the
// first line taken, so ;mode800 has no effect and the size stays 400 by 300.
TEST_F(LoadingTest, TheFirstLineSettingsComeFromTheFirstLineThatIsNotBlank) {
    WriteBytes("0.txt", "\r\n\n ;mode400\n;mode800\n*define\n");
    LoadScript();
    EXPECT_EQ(Screen().width, 400);
    EXPECT_EQ(Screen().height, 300);
}

TEST_F(LoadingTest, ZeroPaddedNamesStandInBelowTen) {
    WriteBytes("00.txt", "a");
    WriteBytes("05.txt", "b");
    WriteBytes("010.txt", "never read");
    LoadScript();
    // Files 1 to 4 are absent and give one line feed each, which puts the b of 05.txt at offset 6.
    EXPECT_EQ(LoadedText().substr(0, 8), "a\n\n\n\n\nb\n");
    EXPECT_EQ(LoadedText().find("never"), std::string::npos);
}

TEST_F(LoadingTest, ContainerPrecedence) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        std::string expectedStart;
    };
    // Text files win over both containers, and the .zat wins over the .dat. The .np parts follow
    // the .dat in the order of their numbers with a line feed behind each; the absent numbers 1 to
    // 6 add nothing, unlike absent text files.
    const std::vector<Case> cases = {
        {{{"0.txt", "text"}, {"zentipt.dat", Scramble("dat", 0x5B)}}, "text\n"},
        {{{"zentipt.zat", Scramble("zat", 0x9D)}, {"zentipt.dat", Scramble("dat", 0x5B)}}, "zat\n"},
        {{{"zentipt.dat", Scramble("dat", 0x5B)}, {"00.np", Scramble("p0", 0x5B)}, {"07.np", Scramble("p7", 0x5B)}},
         "dat\np0\np7\n"},
    };
    for (const Case& c : cases) {
        for (const auto& [name, bytes] : c.files) WriteBytes(name, bytes);
        LoadScript();
        EXPECT_EQ(LoadedText().substr(0, c.expectedStart.size()), c.expectedStart);
        // Without this the 0.txt of the first row would still be there and win in the rows after
        // it.
        for (const auto& [name, bytes] : c.files) std::filesystem::remove(name);
    }
}

TEST_F(LoadingTest, ContainersHaveNoFileBoundaries) {
    WriteBytes("zentipt.zat", Scramble("*define\ngame\n", 0x9D));
    LoadScript();
    EXPECT_FALSE(Script().FromTextFiles());
    EXPECT_EQ(Script().fileEnds[0], 0);
    EXPECT_EQ(Script().fileEnds[99], 16777215);
}

// A 0.txt that exists but is empty counts as no script. Only the first line of the message is
// compared.
TEST_F(LoadingTest, NoScriptIsAnError) {
    WriteBytes("0.txt", "");
    FatalReport r = ExpectFatal([] { LoadScript(); });
    EXPECT_EQ(r.caption, "エラー");
    EXPECT_EQ(r.text.substr(0, r.text.find('\n')), "スクリプトファイルが見つかりません。");
}

TEST_F(LoadingTest, TheTextAlwaysEndsWithNulAndSpareBytes) {
    WriteBytes("0.txt", "x");
    LoadScript();
    // Scans such as PlainSavedPosition below stop at the NUL without knowing the length. The
    // append limit is counted from the length: this script has 1 + 100 = 101 bytes, so its limit
    // is 613.
    ASSERT_GE(Script().text.size(), static_cast<size_t>(Script().length) + 1 + kScriptAppendSpare);
    EXPECT_EQ(Script().At(Script().length), '\0');
    EXPECT_EQ(Script().appendLimit, Script().length + 512);
}

// A script set larger than 32-bit offsets reach is refused from the files' sizes, before any
// is read: sparse files claim their sizes without holding them, and reading one would take
// tens of seconds and gigabytes. One file fits alone but not with the line feeds after the
// hundred files; two files fit apart but not together.
TEST_F(LoadingTest, AScriptSetPastThirtyTwoBitOffsetsIsRefused) {
    // The first row comes to the limit - 50 + 13 bytes of 0.txt + 100 line feeds, which is 63 too
    // many. The second row's files make 2.2 GiB, past the 2 GiB a signed 32-bit offset can reach.
    const uintmax_t kGiB = uintmax_t{1} << 30;
    const struct {
        const char* what;
        std::vector<std::pair<const char*, uintmax_t>> sparse;
    } cases[] = {
        {"one file short of the limit", {{"1.txt", static_cast<uintmax_t>(kLargestScriptText) - 50}}},
        {"two files of 1.1 GiB", {{"1.txt", kGiB + kGiB / 10}, {"2.txt", kGiB + kGiB / 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes("0.txt", "*define\ngame\n");
        for (const auto& [name, size] : c.sparse) {
            WriteBytes(name, "");
            std::filesystem::resize_file(name, size);
        }
        FatalReport r = ExpectFatal([] { LoadScript(); });
        EXPECT_EQ(r.text.substr(0, r.text.find('\n')), "スクリプトファイルの合計が大きすぎます。");
        for (const auto& [name, size] : c.sparse) std::filesystem::remove(name);
    }
}

// The places of positions as counted from the top of the text, one byte at a time: what the
// index of line starts must give for every position.
ScriptPlace PlainPlace(int32_t position) {
    const ScriptCursor& s = Script();
    int file = 0;
    int32_t newlines = 0, linesBeforeFile = 0;
    for (int32_t i = 0; i < position; ++i) {
        if (s.At(i) == '\n') ++newlines;
        while (file < kScriptFileCount - 1 && i >= s.fileEnds[static_cast<size_t>(file)]) {
            ++file;
            linesBeforeFile = newlines;
        }
    }
    return {file, newlines - linesBeforeFile + 1, newlines + 1};
}

// Walks over `line` newlines and then over `colons` ':' of the line reached, and returns the place
// behind the last one passed. The text's end stops both walks and a newline stops the second, so a
// ':' of a later line is not taken.
std::optional<int32_t> PlainSavedPosition(int32_t line, int32_t colons) {
    const ScriptCursor& s = Script();
    int32_t pos = 0;
    for (int32_t n = 0; n < line; ++n) {
        while (s.At(pos) != '\n') {
            if (s.At(pos) == '\0') return std::nullopt;
            ++pos;
        }
        ++pos;
    }
    for (int32_t n = 0; n < colons; ++n) {
        while (s.At(pos) != ':') {
            if (s.At(pos) == '\0' || s.At(pos) == '\n') return std::nullopt;
            ++pos;
        }
        ++pos;
    }
    return pos;
}

TEST_F(LoadingTest, PlacesFromTheLineIndexMatchACountFromTheTop) {
    const std::vector<std::pair<std::string, std::string>> sets[] = {
        {{"0.txt", "*define\r\ngame\n\n*start\n"}, {"3.txt", "a:b:c\nd\n"}, {"04.txt", ":\n\n"}},
        {{"zentipt.zat", Scramble("l1\nl2:x:y\n\nl4", 0x9D)}},
        {{"zentipt.dat", Scramble("d1\n", 0x5B)}, {"00.np", Scramble("p:1", 0x5B)}, {"07.np", Scramble("\n", 0x5B)}},
    };
    for (const auto& set : sets) {
        for (const auto& [name, bytes] : set) WriteBytes(name, bytes);
        LoadScript();
        // The end itself is included: a position equal to the length stands on the NUL and still
        // has a file and a line.
        for (int32_t at = 0; at <= Script().length; ++at) {
            const ScriptPlace place = LocateScriptPosition(at), plain = PlainPlace(at);
            ASSERT_EQ(place.file, plain.file) << at;
            ASSERT_EQ(place.line, plain.line) << at;
            ASSERT_EQ(place.textLine, plain.textLine) << at;
            int32_t line = 0, colons = 0;
            CountLinesTo(at, line, colons);
            ASSERT_EQ(line, plain.textLine - 1) << at;
            // One ':' more than those before the position is asked for as well. That covers both a
            // further ':' in the same line and a line that has no more of them.
            for (int32_t c = 0; c <= colons + 1; ++c) ASSERT_EQ(FindSavedPosition(line, c), PlainSavedPosition(line, c)) << at;
        }
        // A text of n bytes has at most n + 1 lines, numbered from 0 to n, so line n + 1 cannot
        // exist.
        EXPECT_EQ(FindSavedPosition(Script().length + 1, 0), std::nullopt);
        for (const auto& [name, bytes] : set) std::filesystem::remove(name);
    }
}

// A first line and the state expected after it. Settings the line does not name are listed with
// their defaults: 640 by 480, border 200, 4096 variables and 10000 labels.
struct FirstLineCase {
    const char* line;
    int width, height, border, variables, labels;
};

TEST(FirstLineSettings, AppliesTheSettings) {
    const FirstLineCase cases[] = {
        {";mode800,value500", 800, 600, 500, 4096, 10000},
        {";value500", 640, 480, 500, 4096, 10000},
        {"\n\t ;mode320", 320, 240, 200, 4096, 10000},
        {";$V8000G4000L20000S1024,768", 1024, 768, 4000, 8000, 20000},
        {";$v8000g4000", 640, 480, 4000, 8000, 10000},
        {"*define", 640, 480, 200, 4096, 10000},
        {"; a comment", 640, 480, 200, 4096, 10000},
    };
    // Rows expect defaults for what they leave out, so both states are put back each time;
    // otherwise the 800 by 600 of the first row would show in the second. A line without settings
    // also returns true and changes nothing.
    for (const FirstLineCase& c : cases) {
        Limits() = ScriptLimits{};
        Screen() = ScreenGeometry{};
        FirstLineError error;
        EXPECT_TRUE(ApplyFirstLineSettings(c.line, false, error)) << c.line;
        EXPECT_EQ(Screen().width, c.width) << c.line;
        EXPECT_EQ(Screen().height, c.height) << c.line;
        EXPECT_EQ(Limits().globalBorder, c.border) << c.line;
        EXPECT_EQ(Limits().variableCount, c.variables) << c.line;
        EXPECT_EQ(Limits().maxLabels, c.labels) << c.line;
    }
}

// The border has to stay below the number of variables: 4095 is too large for the default 4096.
// With G written before V, 5000 is refused too, although 8000 variables are asked for in the same
// line.
TEST(FirstLineSettings, RefusesValuesThatCannotWork) {
    const std::pair<const char*, const char*> cases[] = {
        {";value4095", "グローバル変数設定に与える数字が大きすぎます。"},
        {";$G5000V8000", "グローバル変数設定に与える数字が大きすぎます。"},
        {";$V100", "グローバル変数設定に与える数字が大きすぎます。"},  // below the default border
        {";$S1024", "一行目の設定が間違っています。"},
        {";$S0,0", "一行目の設定が間違っています。"},
        {";$V99999999999", "一行目の設定が間違っています。"},
    };
    for (const auto& [line, message] : cases) {
        Limits() = ScriptLimits{};
        Screen() = ScreenGeometry{};
        FirstLineError error;
        EXPECT_FALSE(ApplyFirstLineSettings(line, false, error)) << line;
        EXPECT_EQ(platform::Cp932ToUtf8(error.message), message) << line;
    }
}

// The second argument chooses the "--" prefix in place of ';'.
TEST(FirstLineSettings, LuaStartScriptUsesDashes) {
    Limits() = ScriptLimits{};
    FirstLineError error;
    EXPECT_TRUE(ApplyFirstLineSettings("--value300", true, error));
    EXPECT_EQ(Limits().globalBorder, 300);
}

using LabelTest = ScriptFixture;

// Blanks behind the name are skipped, so the jump to *Start lands on the ';' of the same line.
// Nothing follows *next, so its place is behind the line feed, here the end of the text.
TEST_F(LabelTest, LabelsAreCaseBlindAndPointBehindTheirLine) {
    LoadText("*define\ngame\n  *Start ; rest of line\nend\n*next\n");
    ASSERT_EQ(Labels().entries.size(), 3u);
    JumpToLabel("START");
    EXPECT_EQ(std::string(Script().Data() + Script().position, 14), "; rest of line");
    JumpToLabel("next");
    EXPECT_EQ(Script().position, Script().length);
}

TEST_F(LabelTest, ManyLabelsAreEachFoundAtTheirOwnPlace) {
    std::string text = "*define\n";
    for (int i = 0; i < 5000; ++i) text += "*l" + std::to_string(i) + "\nmov %0," + std::to_string(i) + "\n";
    LoadText(text);
    for (int i = 0; i < 5000; i += 7) {
        JumpToLabel("L" + std::to_string(i));
        // The line feed is part of the comparison, so the place of label 1 cannot pass for that of
        // label 10, whose line starts with the same characters.
        const std::string expected = "mov %0," + std::to_string(i) + "\n";
        EXPECT_EQ(std::string(Script().Data() + Script().position, expected.size()), expected);
    }
    EXPECT_EQ(FindLabel("l5000"), -1);
}

TEST_F(LabelTest, OnlyTheFirstNonBlankOfALineStartsALabel) {
    LoadText("*define\ntext *notalabel\n\t*real\n");
    EXPECT_EQ(FindLabel("notalabel"), -1);
    EXPECT_GE(FindLabel("real"), 0);
}

TEST_F(LabelTest, TheScanEndsAtTheFirstNul) {
    // The lengths are given because a literal taken without one would end at its first NUL. The
    // NUL stands inside a line in the first text and at the start of a line in the second.
    for (const std::string& text : {std::string("*a\nx\0y\n*b\n", 10), std::string("*a\n\0*b\n", 7)}) {
        InstallScriptText(text);
        BuildLabelTable();
        EXPECT_GE(FindLabel("a"), 0);
        EXPECT_EQ(FindLabel("b"), -1);
    }
}

// Names are compared without regard to case, so *START repeats *start. The error comes while
// LoadText builds the table, so the load itself is the action.
TEST_F(LabelTest, DuplicateLabelIsFatal) {
    FatalReport r = ExpectFatal([this] { LoadText("*start\nend\n*START\n"); });
    EXPECT_EQ(r.caption, "エラー");
    EXPECT_EQ(r.text.substr(0, r.text.find('\n')), "ラベル*startの多重定義です。");
}

TEST_F(LabelTest, TooManyLabelsIsFatal) {
    // Must be set before LoadText, which copies it into the label table's own limit. Two labels
    // fit and *c is one too many.
    Limits().maxLabels = 2;
    FatalReport r = ExpectFatal([this] { LoadText("*a\n*b\n*c\n"); });
    EXPECT_EQ(r.text.substr(0, r.text.find('\n')), "ラベルが最大数を超えました。");
}

// The message names the label in lower case, whatever the case it was asked for in.
TEST_F(LabelTest, MissingLabelIsFatal) {
    LoadText("*define\n");
    FatalReport r = ExpectFatal([] { JumpToLabel("Nowhere"); });
    EXPECT_EQ(r.caption, "ラベルエラー");
    EXPECT_EQ(r.text.substr(0, r.text.find('\n')), "ラベル*nowhereは存在しません");
}

TEST_F(LabelTest, ReadLabelRefusesOtherWords) {
    LoadText("goto 12\n");
    // Five characters, "goto ", lie before the argument, so reading starts at the 12, which has no
    // '*' in front.
    Script().position = 5;
    FatalReport r = ExpectFatal([] { ReadLabel(); });
    EXPECT_EQ(r.caption, "構文エラー");
}

TEST_F(LabelTest, SavedPositionsRoundTrip) {
    LoadText("*define\nmov %0,1:mov %1,2:mov %2,3\nend\n");
    const int32_t third = static_cast<int32_t>(std::string(Script().Data()).find("mov %2"));
    int32_t line = 0, colons = 0;
    CountLinesTo(third, line, colons);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(colons, 2);
    EXPECT_EQ(FindSavedPosition(line, colons), third);
    // A line start counts no ':'; the place of a line the text lacks, or of a ':' its line
    // lacks, is not found.
    CountLinesTo(static_cast<int32_t>(std::string(Script().Data()).find("mov %0")), line, colons);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(colons, 0);
    EXPECT_EQ(FindSavedPosition(1, 3), std::nullopt);
    EXPECT_EQ(FindSavedPosition(9, 0), std::nullopt);
    EXPECT_EQ(FindSavedPosition(-1, 0), std::nullopt);
}

}  // namespace
}  // namespace zent::test
