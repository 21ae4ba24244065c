/*
 * Runs the engine end to end with scripted player input and checks what its file, folder and
 * colour choosers answer. Each test walks a table of cases; a case gets a fresh game folder and
 * script, is run with timed input, and is judged by exit code and by printed text or "out.csv".
 * Two tests call the choosers as Lua functions, while the last mostly goes through exec_dll
 * commands and the result text. Expected texts hold placeholders, since the real folder path is
 * known only at run time.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/system/codepage.h"
#include "tests/e2e/game_runner.h"

namespace e2e {
namespace {

// A game folder with a few files to choose: the text files sort as 0.txt (the script),
// a.txt, b.txt, notes.txt; pic.bmp is no text file; the folder list holds ".." and "save".
void WriteChooserGame(const GameFolder& game, const std::string& scriptBody) {
    // The Lua loop binds four functions of the plug-in under their own names, so that a case can
    // call them directly. The body is placed straight before the closing "end", so it has to
    // finish with a newline.
    game.WriteScript("0.txt",
                     "*define\n"
                     "game\n"
                     "*start\n"
                     "luastr \"for _, n in ipairs({'selectfile', 'selectfolder', 'choosecolor', 'getfiletime'}) do "
                     "ZL_bind('ZTFennick.dll', n, n) end\"\n" +
                         scriptBody + "end\n");
    game.WriteBytes("ztlua.dll", "");  // the game ships the Lua bridge
    game.WriteBytes("notes.txt", "hello notes");
    // Row numbers in the input depend on these names. Counting from 0, `set 1120 2` picks b.txt
    // after 0.txt and a.txt; another text file that sorts early would shift the rows the cases
    // rely on.
    game.WriteBytes("a.txt", "A");
    game.WriteBytes("b.txt", "B");
    game.WriteBytes("pic.bmp", "BM");
    // Gives the folder list its row 1, after ".." at row 0, which is what `set 1121 1` chooses.
    game.WriteBytes("save/slot.txt", "slot");
}

// The chooser answers with real paths; the game folder is where the engine runs.
std::string Root(const GameFolder& game) { return std::filesystem::canonical(game.Path()).string(); }

// One run of a chooser called from Lua. The call is wrapped in a double-quoted luastr argument, so
// its own strings use single quotes.
struct LuaCase {
    const char* name;
    const char* call;   // Lua that prints what the chooser gave
    const char* input;  // what the player does
    const char* expected;  // printed, with the game folder for "@"
    const char* message = "";  // part of a message box the player saw on the way
};

// Expands every "@" in the text: with the root /tmp/g, "@/b.txt" becomes "/tmp/g/b.txt". An
// expected text therefore cannot contain a literal "@".
std::string WithRoot(const std::string& text, const std::string& root) {
    std::string out;
    for (char c : text) out += c == '@' ? root : std::string(1, c);
    return out;
}

TEST(UtilityPluginChoosersE2E, FileAndFolderChoosersAnswerWithThePathsThePlayerChose) {
    // Refusals need an extra answer. For none.txt the first ok is given to the chooser, the second
    // closes the message box, and the cancel then ends the chooser that stayed open, which prints
    // an empty line. In the save case A.TXT comes back as a.txt, the spelling of the existing
    // file.
    const LuaCase cases[] = {
        {"a typed name, which the plug-in's file functions open",
         "local p = selectfile('Text,*.txt', 'open') print(p, select('#', getfiletime(p)))",
         "1000 type notes.txt\n1100 answer ok\n", "@/notes.txt\t6\n"},
        {"picked from the file list", "print(selectfile('Text,*.txt', 'open'))", "1000 set 1120 2\n1100 answer ok\n",
         "@/b.txt\n"},
        {"cancelled", "print(selectfile('Text,*.txt', 'open'))", "1000 type notes.txt\n1100 answer cancel\n", "\n"},
        {"a missing file is refused and the chooser stays", "print(selectfile('Text,*.txt', 'open'))",
         "1000 type none.txt\n1100 answer ok\n1150 answer ok\n1200 answer cancel\n", "\n",
         "開く: none.txt\nファイルが見つかりません。\nファイル名を確認して再実行してください。"},
        {"replacing a file in save mode is asked first", "print(selectfile('', 'save'))",
         "1000 type A.TXT\n1100 answer ok\n1150 answer yes\n", "@/a.txt\n",
         "名前を付けて保存: a.txt は既に存在します。\n上書きしますか?"},
        {"a new name whose character ends in the byte of a backslash", "print(selectfile('', 'save'))",
         "1000 type 表.sav\n1100 answer ok\n", "@/表.sav\n"},
        {"two files of the multiple selection", "print(selectfile('Text,*.txt', 'mopen'))",
         "1000 set 1120 1\n1010 set 1120 2\n1100 answer ok\n", "@<a.txt|b.txt>\n"},
        {"two typed names of the multiple selection", "print(selectfile('Text,*.txt', 'mopen'))",
         "1000 type \"b.txt\" \"notes.txt\"\n1100 answer ok\n", "@<b.txt|notes.txt>\n"},
        {"the second filter shows pictures only: there is no second file to pick",
         "print(selectfile('Text,*.txt,Pictures,*.bmp', 'open', 2))",
         "1000 set 1120 1\n1010 set 1120 0\n1100 answer ok\n", "@/pic.bmp\n"},
        {"a file of a subfolder", "print(selectfile('Text,*.txt', 'open'))",
         "1000 set 1121 1\n1010 set 1120 0\n1100 answer ok\n", "@/save/slot.txt\n"},
        {"the initial folder", "print(selectfile('', 'open', 1, 'save'))", "1000 set 1120 0\n1100 answer ok\n",
         "@/save/slot.txt\n"},
        {"an initial name with its folder", "print(selectfile('', 'open', 1, '', 'save/slot.txt'))",
         "1000 answer ok\n", "@/save/slot.txt\n"},
        {"the offered name stands selected: a typed name replaces it",
         "print(selectfile('', 'save', 1, '', 'new.txt'))", "1000 type other.txt\n1100 answer ok\n", "@/other.txt\n"},
        {"another mode word opens a file that need not exist", "print(selectfile('', 'any'))",
         "1000 type later.txt\n1100 answer ok\n", "@/later.txt\n"},
        {"a folder", "print(selectfolder('root'))", "1000 set 1121 1\n1100 answer ok\n", "@/save\n"},
        {"the folder it opened on", "print(selectfolder('root'))", "1000 answer ok\n", "@\n"},
        {"a name that is no folder is refused and cleared", "print(selectfolder())",
         "1000 type nothere\n1100 answer ok\n1150 answer ok\n1200 type save\n1300 answer ok\n", "@/save\n",
         "無効なフォルダー名が入力されました: nothere"},
        {"a cancelled folder", "print(selectfolder('root'))", "1000 answer cancel\n", "\n"},
    };
    for (const LuaCase& c : cases) {
        GameFolder game;
        WriteChooserGame(game, std::string("luastr \"") + c.call + "\"\n");
        const RunResult run = RunEngineWithInput(game, c.input);
        // A failed run leaves the test at once, whereas a wrong answer below is recorded and the
        // remaining cases still run.
        ASSERT_EQ(run.exitCode, 0) << c.name << "\n" << run.err;
        // The script's output is in code page 932, so the UTF-8 expectation is converted first.
        // This matters for 表, whose second byte there is 0x5C, the backslash.
        EXPECT_EQ(run.out, platform::Utf8ToCp932(WithRoot(c.expected, Root(game)))) << c.name;
        // Message boxes are looked for in the error output, and as UTF-8, so this text is not
        // converted.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << "\n" << run.err;
    }
}

// The defaults after the first colour: blue, dark green, green, magenta, red, yellow, white,
// navy, teal, dark green, purple, maroon, olive, silver, grey.
constexpr const char* kDefaultCustomTail =
    "\t0000ff\t008000\t00ff00\tc000c0\tff0000\tffff00\tffffff\t000080\t008080\t008000\t800080\t800000\tc0c000"
    "\tc0c0c0\t808080\n";

// The call prints 17 values: the chosen colour, the custom colour 00ff00 given by the script, and
// the 15 defaults of the tail. Control 721 is the second custom colour, hence 0000ff. Adding with
// 712 overwrites the first custom colour, and a later cancel does not undo it.
TEST(UtilityPluginChoosersE2E, ColourChooserGivesTheChosenColourAndTheCustomColoursAsLeft) {
    const std::string tail = kDefaultCustomTail;
    const struct {
        const char* name;
        const char* input;
        // Owns its text, because each value is joined at run time and a pointer into the temporary
        // would dangle.
        std::string expected;  // the colour, then the 16 custom colours
    } cases[] = {
        {"a custom colour", "1000 set 721 1\n1100 answer ok\n", "0000ff\t00ff00" + tail},
        {"a typed colour", "1000 set 706 #123456\n1100 answer ok\n", "123456\t00ff00" + tail},
        {"cancel keeps the initial colour", "1000 set 706 #123456\n1100 answer cancel\n", "ff8000\t00ff00" + tail},
        {"an added custom colour stays after cancel", "1000 set 706 #123456\n1010 set 712 1\n1100 answer cancel\n",
         "ff8000\t123456" + tail},
    };
    for (const auto& c : cases) {
        GameFolder game;
        WriteChooserGame(game, "luastr \"print(choosecolor('#FF8000,#00ff00'))\"\n");
        const RunResult run = RunEngineWithInput(game, c.input);
        ASSERT_EQ(run.exitCode, 0) << c.name << "\n" << run.err;
        EXPECT_EQ(run.out, c.expected) << c.name;
    }
}

// A folder whose path, with a file's name, is longer than the host's result text holds.
const std::string kLongFolder(240, 'd');

// Expands "~" to the 240-letter folder name. It is applied to the player's input only, so a "~" in
// a script or an expected text stays as it is.
std::string WithLongFolder(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '~' ? kLongFolder : std::string(1, c);
    return out;
}

// The commands answer through the host's result text, which the engine's own file commands
// then open.
TEST(UtilityPluginChoosersE2E, CommandsAnswerThroughTheResultText) {
    // The expected line is %0, $0 and $1. The choosecolor cases never set %0, so their leading 0
    // is the variable's starting value and not an answer of the command; an empty last field means
    // $1 was not filled.
    struct Case {
        const char* name;
        const char* script;
        const char* input;
        const char* expected;  // out.csv, with the game folder for "@"
        const char* message = "";  // part of a message box the player saw on the way
    } cases[] = {
        {"openfile: a typed name gets the default extension and reads back",
         "exec_dll \"ZTFennick.dll/setret,0,\"\n"
         "exec_dll \"ZTFennick.dll/openfile\" : getret %0 : getret $0\n"
         "readfile $1, $0\n",
         "1000 type notes\n1100 answer ok\n", "1,@/notes.txt,hello notes"},
        {"openfile: cancel keeps the result text, and says 1 all the same",
         "exec_dll \"ZTFennick.dll/setret,0,keep.txt\"\n"
         "exec_dll \"ZTFennick.dll/openfile\" : getret %0 : getret $0\n",
         "1000 answer cancel\n", "1,keep.txt,"},
        {"openfile: opens where the last result lies",
         "exec_dll \"ZTFennick.dll/setret,0,save/old.txt\"\n"
         "exec_dll \"ZTFennick.dll/openfile\" : getret %0 : getret $0\n"
         "readfile $1, $0\n",
         "1000 set 1120 0\n1100 answer ok\n", "1,@/save/slot.txt,slot"},
        {"openfile: a path longer than the result text is refused, not cut",
         "exec_dll \"ZTFennick.dll/setret,0,\"\n"
         "exec_dll \"ZTFennick.dll/openfile\" : getret %0 : getret $0\n",
         "1000 type ~/x.txt\n1100 answer ok\n1150 answer ok\n1200 answer cancel\n", "1,,",
         ": 選んだファイルのパスが長すぎます。"},
        {"save mode: a new name, made by the engine's own command",
         "luastr \"ZTSetStrValue(0, selectfile('Saves,*.sav', 'save'))\"\n"
         "filecreate $0\n"
         "fileexist %0, $0\n",
         "1000 type new.sav\n1100 answer ok\n", "1,@/new.sav,"},
        {"choosecolor: cancel on the initial colour, in lower case",
         "exec_dll \"ZTFennick.dll/choosecolor,#FF8000\" : getret $0\n", "1000 answer cancel\n", "0,#ff8000,"},
        {"choosecolor: a blank before the colour reads none",
         "exec_dll \"ZTFennick.dll/choosecolor, #FF8000\" : getret $0\n", "1000 answer cancel\n", "0,#000000,"},
        {"choosecolor: a custom colour",
         "exec_dll \"ZTFennick.dll/choosecolor\" : getret $0\n", "1000 set 725 1\n1100 answer ok\n", "0,#ff0000,"},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps files such as new.sav, which one case creates, out of
        // the lists of the next.
        GameFolder game;
        // The file has to exist, so that the refusal comes from the length of its path and not
        // from a missing file.
        game.WriteBytes(kLongFolder + "/x.txt", "x");
        WriteChooserGame(game, std::string(c.script) +
                                   "csvopen \"out.csv\",\"w\"\n"
                                   "csvwrite %0,$0,$1\n"
                                   "csvclose\n");
        const RunResult run = RunEngineWithInput(game, WithLongFolder(c.input));
        ASSERT_EQ(run.exitCode, 0) << c.name << "\n" << run.err;
        EXPECT_EQ(game.ReadBytes("out.csv"), WithRoot(c.expected, Root(game))) << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << "\n" << run.err;

    }
}

}  // namespace
}  // namespace e2e
