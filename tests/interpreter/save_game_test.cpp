#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "host/core/engine/app_context.h"
#include "host/core/state/history_log.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/overlays.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/picture_state.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "host/graphics/text/text_window.h"
#include "host/graphics/transitions/effect_settings.h"
#include "host/menus/system_menu.h"
#include "host/saves/game_state_record.h"
#include "host/saves/save_game.h"
#include "host/sound/music_thread.h"
#include "host/sound/sound_services.h"
#include "host/storage/save_folder.h"
#include "platform/window/window.h"
#include "tests/interpreter/command_fixture.h"
#include "tests/sound/wave_fixtures.h"

namespace zent::test {
namespace {

using namespace std::string_literals;

std::string Le(int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

void Patch(std::string& bytes, size_t offset, int32_t value) { bytes.replace(offset, 4, Le(value)); }

void AddHistoryLine(const std::string& utf8Text, const std::string& utf8Tag) {
    SetHistoryTag(platform::Utf8ToCp932(utf8Tag));
    for (char c : platform::Utf8ToCp932(utf8Text)) AppendHistoryChar(c);
    FlushHistoryLine();
}

constexpr const char* kAnimatedTag = ":c/3;>12,4,#ff0000#00ff00#0000ff";  // three 4 x 4 cells
constexpr int32_t kStackMark = 0x13572468;  // an entry easy to find in a slot file

// Ten local and ten global variables, a script whose fifth line holds two statements, and a
// scene that starts empty; the current folder is a fresh one for the slot files.
class SaveGameTest : public CommandFixture {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(platform::InitDisplay(true));
        RecreateScreenSurfaces();
    }
    static void TearDownTestSuite() { ReleaseScreenSurfaces(); }

    void SetUp() override {
        CommandFixture::SetUp();
        char pattern[] = "/tmp/zent-saves-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        Limits().variableCount = 20;
        Limits().globalBorder = 10;
        Load("*define\ngame\n*start\nmov %1,1\nmov %2,2:mov %3,3");
        SaveGames() = SaveGameState{};
        SaveFolder() = {};
        ResetHistoryLog();
        History().on = true;
        History().maxLines = kDefaultHistoryLines;
        ResetTextWindow();
        EmptyScene();
    }

    void TearDown() override {
        EmptyScene();
        ResetTextWindow();
        SaveGames() = SaveGameState{};
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
        CommandFixture::TearDown();
    }

    static void EmptyScene() {
        for (int i = 0; i < kSpriteCount; ++i) {
            Scene().spriteTags.Set(static_cast<size_t>(i), "");
            SurfaceReset(Sprites().surfaces[static_cast<size_t>(i)]);
            Sprites().x[static_cast<size_t>(i)] = Sprites().y[static_cast<size_t>(i)] = 0;
            Sprites().visible[static_cast<size_t>(i)] = 0;
        }
        for (Sprite2& sprite : Sprite2Table()) {
            sprite.name[0] = '\0';
            SurfaceReset(sprite.surface);
            sprite.visible = 0;
        }
        for (StandingImage& image : Scene().standing) {
            image.tag[0] = '\0';
            SurfaceReset(image.surface);
        }
        RestoreBackground("black");
        Overlays().bars = {};
        Overlays().numbers = {};
        CompositionState& c = Composition();
        c.monochrome = c.allSpritesHidden = c.allSprite2Hidden = false;
        c.nega = kNegaOff;
        Transitions().effectSpeed = 0;
        Music() = MusicState{};
        SystemMenu().rightClickMode = kRightClickSystemMenu;
        DeriveScreenConstants();
    }

    // The tests change the scene directly, where a command would have told the save points.
    static void SavePointAt(const std::string& utf8Statement) {
        Script().position = OffsetOf(utf8Statement);
        NoteSceneChange();
        MarkSavePoint();
    }

    static size_t SavePointRecordSize() { return SavePointRecordBytes().value_or("").size(); }

    std::string Read(const std::string& name) const {
        std::ifstream in(folder_ + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(folder_ + "/" + name, std::ios::binary) << bytes;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(folder_ + "/" + name); }
    void MakeFolder(const std::string& name) const { std::filesystem::create_directory(folder_ + "/" + name); }

private:
    std::string folder_;
    std::filesystem::path previous_;
};

// --- The scene a round trip carries ---

void SetSavedScene() {
    NumberVariable(1) = 11;
    StringVariable(1) = platform::Utf8ToCp932("一二三");
    NumberVariable(12) = 99;  // a global: not in the slot
    DeclareArray(3, {1, 2});
    SetArrayElement(3, {1, 2}, 77);
    CallStack& calls = Calls();
    calls.depth = 2;
    calls.entries[0] = kStackMark;
    calls.entries[1] = 5;

    Scene().spriteTags.Set(5, kAnimatedTag);
    LoadSurfaceImage(Sprites().surfaces[5], kAnimatedTag);
    Sprites().surfaces[5].cell = 2;
    Sprites().x[5] = 10;
    Sprites().y[5] = -20;
    Sprites().visible[5] = 1;
    Scene().spriteTags.Set(6, "bklg");  // a string sprite
    SurfaceCreateBlank(Sprites().surfaces[6], 2, 2);
    Sprites().visible[6] = 1;
    Sprite2& turned = Sprite2Table()[3];
    CopyTextBounded(turned.name, ">4,4,#00ff00");
    LoadSurfaceImage(turned.surface, ">4,4,#00ff00");
    turned.centreX = 100;
    turned.scaleY = 60;
    turned.rotation = 30;
    turned.surface.alpha = 128;
    turned.visible = 1;
    StandingImage& left = Scene().standing[kStandingLeft];
    CopyTextBounded(left.tag, ">8,8,#0000ff");
    LoadSurfaceImage(left.surface, ">8,8,#0000ff");
    left.x = 1;
    left.y = 2;
    RestoreBackground("#123456");

    TextWindow& w = TextWin();
    w.fontWidth = 20;
    w.charsPerLine = 30;
    w.column = 3;
    w.line = 1;
    w.red = 10;
    w.windowEffect = 10;
    w.windowEffectTime = 500;
    w.windowEffectImage = "rule.bmp";
    w.rubyAlways = true;
    w.rubyFace = platform::Utf8ToCp932("明朝");
    w.underline = 1;
    w.eraseWithEffect = true;
    w.keepErased = true;
    Overlays().bars[2] = {50, 10, 10, 100, 8, 100, 0xFF0000};
    Overlays().numbers[1] = {7, 1, 2, 3, 4, 0x00FF00};
    Composition().monochrome = true;
    Composition().tintRed = 200;
    Composition().nega = kNegaAfterMonochrome;
    Composition().allSprite2Hidden = true;
    Transitions().effectSpeed = 1;
    Music().loopIntro = "intro.wav";
    Music().loopPart = "loop.wav";
    Music().musicFile = "bgm01.ogg";
    Music().savedMusic = 1;
    Screen().quarter = 100;
    SystemMenu().rightClickMode = 0;
    History().on = true;
}

void ExpectSavedScene() {
    EXPECT_EQ(NumberVariable(1), 11);
    EXPECT_EQ(platform::Cp932ToUtf8(StringVariable(1)), "一二三");
    EXPECT_EQ(GetArrayElement(3, {1, 2}), 77);
    ASSERT_EQ(Calls().depth, 2);
    EXPECT_EQ(Calls().entries[0], kStackMark);
    EXPECT_EQ(Calls().entries[1], 5);

    EXPECT_STREQ(Scene().spriteTags[5].data(), kAnimatedTag);
    EXPECT_TRUE(SurfaceIsLoaded(Sprites().surfaces[5]));
    EXPECT_EQ(Sprites().surfaces[5].cell, 2);
    EXPECT_EQ(Sprites().x[5], 10);
    EXPECT_EQ(Sprites().y[5], -20);
    EXPECT_EQ(Sprites().visible[5], 1);
    // A string sprite is made by its command; a loaded game has the slot empty.
    EXPECT_STREQ(Scene().spriteTags[6].data(), "");
    EXPECT_FALSE(SurfaceIsLoaded(Sprites().surfaces[6]));
    const Sprite2& turned = Sprite2Table()[3];
    EXPECT_STREQ(turned.name, ">4,4,#00ff00");
    EXPECT_TRUE(SurfaceIsLoaded(turned.surface));
    EXPECT_EQ(turned.centreX, 100);
    EXPECT_EQ(turned.scaleY, 60);
    EXPECT_EQ(turned.rotation, 30);
    EXPECT_EQ(turned.surface.alpha, 128);
    EXPECT_EQ(turned.visible, 1);
    const StandingImage& left = Scene().standing[kStandingLeft];
    EXPECT_STREQ(left.tag, ">8,8,#0000ff");
    EXPECT_EQ(left.surface.desc.width, 8);
    EXPECT_EQ(left.x, 1);
    EXPECT_EQ(Picture().backgroundName, "#123456");

    const TextWindow& w = TextWin();
    EXPECT_EQ(w.fontWidth, 20);
    EXPECT_EQ(w.charsPerLine, 30);
    EXPECT_EQ(w.column, 3);
    EXPECT_EQ(w.line, 1);
    EXPECT_EQ(w.red, 10);
    EXPECT_EQ(w.windowEffect, 10);
    EXPECT_EQ(w.windowEffectTime, 500);
    EXPECT_EQ(w.windowEffectImage, "rule.bmp");
    EXPECT_TRUE(w.rubyAlways);
    EXPECT_EQ(platform::Cp932ToUtf8(w.rubyFace), "明朝");
    EXPECT_EQ(w.underline, 1);
    EXPECT_TRUE(w.eraseWithEffect);
    EXPECT_TRUE(w.keepErased);
    EXPECT_EQ(Overlays().bars[2].maximum, 100);
    EXPECT_EQ(Overlays().numbers[1].colour, 0x00FF00);
    EXPECT_TRUE(Composition().monochrome);
    EXPECT_EQ(Composition().tintRed, 200);
    EXPECT_EQ(Composition().nega, kNegaAfterMonochrome);
    EXPECT_TRUE(Composition().allSprite2Hidden);
    EXPECT_EQ(Transitions().effectSpeed, 1);
    EXPECT_EQ(Music().loopIntro, "intro.wav");
    EXPECT_EQ(Music().musicFile, "bgm01.ogg");
    EXPECT_EQ(Music().savedMusic, 1);
    EXPECT_EQ(Screen().quarter, 100);
    EXPECT_EQ(SystemMenu().rightClickMode, 0);
}

void ChangeEverything() {
    NumberVariable(1) = -1;
    StringVariable(1) = "changed";
    NumberVariable(12) = 55;
    SetArrayElement(3, {1, 2}, 0);
    Calls() = CallStack{};
    TextWin().column = 0;
    TextWin().fontWidth = 26;
    TextWin().rubyFace.clear();
    Overlays().bars = {};
    Composition().monochrome = false;
    Music() = MusicState{};
    ResetHistoryLog();
    AddHistoryLine("later text", "");
}

TEST_F(SaveGameTest, ALoadedGameIsTheSavedOneAndSavesTheSameBytes) {
    SetSavedScene();
    AddHistoryLine("最初の行", "名前");
    AddHistoryLine("second line", "");
    for (char c : std::string("in progress")) AppendHistoryChar(c);  // the slot keeps its length
    SavePointAt("mov %3");
    ASSERT_EQ(SaveGame(1), 0);
    EXPECT_FALSE(SaveGames().saveFailed);

    ChangeEverything();
    EmptyScene();
    Script().position = 0;
    for (const char* part : {"intro.wav", "loop.wav"}) std::ofstream(part, std::ios::binary) << test::ToneWave(100);
    ASSERT_EQ(LoadGame(1), 0);
    // The saved two-part music plays again.
    EXPECT_EQ(SoundThread().loopMusic, LoopMusicStage::Intro);
    LoopBgmStop();
    for (const char* part : {"intro.wav", "loop.wav"}) std::filesystem::remove(part);

    ExpectSavedScene();
    EXPECT_EQ(NumberVariable(12), 55);  // globals stay with the running game
    EXPECT_EQ(Script().position, OffsetOf("mov %3"));
    ASSERT_EQ(History().lines.size(), 2u);
    EXPECT_EQ(platform::Cp932ToUtf8(History().lines[0]), "最初の行");
    EXPECT_EQ(platform::Cp932ToUtf8(History().tags[0]), "名前");
    EXPECT_EQ(History().lines[1], "second line");
    EXPECT_EQ(History().currentLine.size(), std::string("in progress").size());

    ASSERT_EQ(SaveGame(2), 0);
    EXPECT_EQ(Read("save2.dat"), Read("save1.dat"));
}

// The slot keeps only the length of the history line in progress: blanks stand for its text,
// ended by a line feed where the text cursor stands at the start of a later line.
TEST_F(SaveGameTest, TheHistoryLineInProgressComesBackAsLongAsItWas) {
    struct Case {
        int32_t column, line;
        const char* restored;
    };
    for (const Case& c : {Case{3, 1, "     "}, Case{0, 2, "    \n"}, Case{0, 0, "     "}}) {
        ResetHistoryLog();
        for (char byte : std::string("ab\ncd")) AppendHistoryChar(byte);
        TextWin().column = c.column;
        TextWin().line = c.line;
        SavePointAt("mov %3");
        ASSERT_EQ(SaveGame(1), 0);
        ResetHistoryLog();
        ASSERT_EQ(LoadGame(1), 0);
        EXPECT_EQ(History().currentLine, c.restored) << c.column << "," << c.line;
    }
}

// Pictures come back from their tags, also where something drew into their pixels after the
// save (a plug-in through the sprite's memory, a drawing command into the background).
TEST_F(SaveGameTest, ALoadedGameLoadsItsPicturesAgainFromTheirTags) {
    SetSavedScene();
    Music() = MusicState{};  // none to start again
    SavePointAt("mov %3");
    ASSERT_EQ(SaveGame(1), 0);
    struct Drawn {
        const char* name;
        DIBSurface* surface;
        uint8_t blue, green, red;  // of the top-left pixel as saved
    };
    const Drawn pictures[] = {
        {"sprite", &Sprites().surfaces[5], 0, 0, 255},
        {"standing image", &Scene().standing[kStandingLeft].surface, 255, 0, 0},
        {"turned sprite", &Sprite2Table()[3].surface, 0, 255, 0},
        {"background", &Screens().background, 0x56, 0x34, 0x12},
    };
    for (const Drawn& p : pictures) {
        uint8_t* bits = WritableBits(p.surface->desc);
        ASSERT_NE(bits, nullptr) << p.name;
        std::fill(bits, bits + p.surface->desc.imageBytes, uint8_t{0x7F});
    }
    ASSERT_EQ(LoadGame(1), 0);
    for (const Drawn& p : pictures) {
        const uint8_t* pixel = RowPixels(*p.surface, 0);
        EXPECT_EQ(pixel[0], p.blue) << p.name;
        EXPECT_EQ(pixel[1], p.green) << p.name;
        EXPECT_EQ(pixel[2], p.red) << p.name;
    }
}

// The loaded game goes on with the statement the save point stood at, not its line's first.
TEST_F(SaveGameTest, ALoadedGameResumesAtTheStatementOfItsSavePoint) {
    SavePointAt("mov %3");
    ASSERT_EQ(SaveGame(1), 0);
    ASSERT_EQ(LoadGame(1), 0);
    ExecuteScript(false);
    EXPECT_EQ(N(1), 0);
    EXPECT_EQ(N(2), 0);
    EXPECT_EQ(N(3), 3);
}

// `loadgosub` runs before the statement the game resumes at and returns to it.
TEST_F(SaveGameTest, ALoadedGameCallsTheLoadGosubLabelFirst) {
    Load("*define\ngame\n*start\nmov %1,1\nmov %2,2:mov %3,3\nteststop\n*afterload\nmov %4,%3+5\nreturn");
    SavePointAt("mov %3");
    ASSERT_EQ(SaveGame(1), 0);
    SaveGames().loadGosubLabel = "afterload";
    ASSERT_EQ(LoadGame(1), 0);
    ExecuteScript(false);
    EXPECT_EQ(N(4), 5);
    EXPECT_EQ(N(3), 3);
    EXPECT_EQ(N(2), 0);
    EXPECT_EQ(Calls().depth, 0);
}

// --- The file layout ---

// Every field at its place: an empty record of ten local variables, no arrays and an empty
// call stack is as long as the fields listed for it, and a record of format 0 (no bar and
// number tables) reads the fields behind those tables where they are.
TEST_F(SaveGameTest, TheRecordHasEveryFieldInItsPlace) {
    GameStateRecord record;
    ShapeForScript(record);
    record.underline = 7;
    record.bold = 0x11;
    record.textLeft = 0x22;
    record.sprites[0].x = 0x33;
    record.numbers[9] = 0x44;
    SaveStream out = SaveStream::ForWriting();
    ASSERT_EQ(SerializeGameState(out, record), RecordFault::None);
    constexpr size_t kBeforeOverlays = 4 + 39 + 57 + 24 + 52 + 21000 + 10 * 5 + 4 + 20 + 22 + 5 + 8;
    constexpr size_t kOverlays = 100 * 7 * 4 + 100 * 6 * 4;
    constexpr size_t kAfterOverlays = 13 + 27 + 256 * 33 + 29 + 4 + 16;
    const std::string bytes(out.Bytes());
    ASSERT_EQ(bytes.size(), kBeforeOverlays + kOverlays + kAfterOverlays);
    EXPECT_EQ(bytes.substr(0, 4), Le(2));
    EXPECT_EQ(bytes.substr(bytes.size() - 4), Le(7));
    EXPECT_EQ(bytes.substr(kBeforeOverlays + 4, 4), Le(kFreeOverlaySlot));  // bar 0's x
    EXPECT_EQ(bytes.substr(4, 4), Le(0x11));
    EXPECT_EQ(bytes.substr(4 + 39, 4), Le(0x22));
    EXPECT_EQ(bytes.substr(4 + 39 + 57 + 24 + 52 + 1, 4), Le(0x33));
    EXPECT_EQ(bytes.substr(4 + 39 + 57 + 24 + 52 + 21000 + 9 * 5, 5), Le(0x44) + '\0');

    std::string formatZero = Le(0) + bytes.substr(4, kBeforeOverlays - 4) + bytes.substr(kBeforeOverlays + kOverlays);
    SaveStream in = SaveStream::ForReading(formatZero);
    GameStateRecord read;
    ShapeForScript(read);
    EXPECT_EQ(SerializeGameState(in, read), RecordFault::None);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(read.underline, 7);
}

TEST_F(SaveGameTest, TheSlotEndsWithTheHistoryAndTheSavePointsLineAndStatement) {
    AddHistoryLine("abc", "tag");
    SavePointAt("mov %3");
    SaveGameWithText(4, platform::Utf8ToCp932("メモ"));
    const size_t record = SavePointRecordSize();
    const std::string bytes = Read("save4.dat");
    const std::string trailer = Le(1) + "abc\0"s + Le(1) + "tag\0"s + Le(4) + Le(1);
    EXPECT_EQ(bytes.substr(record), trailer + platform::Utf8ToCp932("\"メモ\"*"));
    EXPECT_EQ(LoadGame(4), 0);
}

// --- Save points ---

TEST_F(SaveGameTest, SavingTwiceAtOneSavePointWritesTheHistoryOfTheFirstSave) {
    AddHistoryLine("one", "");
    SavePointAt("mov %1");
    SaveGame(1);
    AddHistoryLine("two", "");
    SaveGame(2);
    EXPECT_EQ(Read("save2.dat"), Read("save1.dat"));
    SavePointAt("mov %1");
    SaveGame(3);
    EXPECT_NE(Read("save3.dat"), Read("save1.dat"));
    EXPECT_NE(Read("save3.dat").find("two"), std::string::npos);
}

// After a reset the last game's save point is gone.
TEST_F(SaveGameTest, ASaveBeforeAnySavePointSavesTheGameAsItStands) {
    SavePointAt("mov %3");
    ForgetSavePoint();
    NumberVariable(1) = 4;
    Script().position = OffsetOf("mov %1");
    SaveGame(1);
    NumberVariable(1) = 0;
    ASSERT_EQ(LoadGame(1), 0);
    EXPECT_EQ(N(1), 4);
    EXPECT_EQ(Script().position, OffsetOf("mov %1"));
}

// Every line start takes a save point; blanks, labels, comments and separators begin no
// statement.
TEST_F(SaveGameTest, TheInterpreterTakesASavePointAtEveryLineStart) {
    Load("mov %1,1\nmov %2,2\n mov %3,3\n*label\n;c\n:mov %4,4\n~\nmov %5,5:mov %6,6");
    auto takenAt = [](const std::string& statement) {
        SaveGames().savePointPosition = -1;
        Script().position = OffsetOf(statement);
        TakeDueSavePoint(false);
        return SaveGames().savePointPosition == OffsetOf(statement);
    };
    EXPECT_TRUE(takenAt("mov %1"));
    EXPECT_TRUE(takenAt("mov %2"));
    EXPECT_TRUE(takenAt("mov %5"));
    for (const char* notAStatementStart : {" mov %3", "*label", ";c", ":mov %4", "~", "mov %6"})
        EXPECT_FALSE(takenAt(notAStatementStart)) << notAStatementStart;

    SaveGames().automaticSavePoints = false;
    EXPECT_FALSE(takenAt("mov %5"));
}

// However the variables change after the save point, and through whichever writer, a save
// holds them as they stood there; the running game keeps its own.
TEST_F(SaveGameTest, ASaveHoldsTheVariablesOfItsSavePoint) {
    NumberVariable(1) = 1;
    StringVariable(1) = "one";
    StoreString(2, "two");
    DeclareArray(3, {1, 2});
    SetArrayElement(3, {1, 2}, 77);
    SetVariableLimits(4, 0, 10);
    NumberVariable(4) = 5;
    SavePointAt("mov %1");
    NumberVariable(1) = 100;
    NumberVariable(1) = 200;
    StringVariable(1) += "more";
    StoreString(2, "changed");
    SetArrayElement(3, {1, 2}, 0);
    SetArrayRow(3, {0}, {9, 9, 9});
    StoreNumber(5, 0);
    NumberVariable(4) = 50;
    ClampVariables(0);
    ASSERT_EQ(N(4), 10);
    ClearVariables(6, 8);
    SaveGame(1);
    EXPECT_EQ(N(1), 200);

    ASSERT_EQ(LoadGame(1), 0);
    EXPECT_EQ(N(1), 1);
    EXPECT_EQ(StringValue(1), "one");
    EXPECT_EQ(StringValue(2), "two");
    EXPECT_EQ(GetArrayElement(3, {1, 2}), 77);
    EXPECT_EQ(GetArrayElement(3, {0, 1}), 0);
    EXPECT_EQ(N(4), 5);
    // The loaded game is the save point: a second save right away writes the same bytes.
    SaveGame(2);
    EXPECT_EQ(Read("save2.dat"), Read("save1.dat"));
}

// The subroutine's save point keeps the return that the script took after it.
TEST_F(SaveGameTest, ASaveHoldsTheCallStackOfItsSavePoint) {
    Run("gosub *sub:teststop\n*sub\nmov %1,1:return");
    ASSERT_EQ(Calls().depth, 0);
    SaveGame(1);
    ASSERT_EQ(LoadGame(1), 0);
    ASSERT_EQ(Calls().depth, 1);
    EXPECT_EQ(Calls().entries[0], OffsetOf(":teststop"));
    NumberVariable(1) = 0;
    ExecuteScript(false);
    EXPECT_EQ(N(1), 1);
    EXPECT_EQ(Calls().depth, 0);

    // And the save point after the return has it no more.
    Run("gosub *sub\nteststop\n*sub\nreturn");
    SaveGame(2);
    Calls().depth = 3;
    ASSERT_EQ(LoadGame(2), 0);
    EXPECT_EQ(Calls().depth, 0);
}

// A command beyond variables and jumps makes the next save point take the scene again.
TEST_F(SaveGameTest, ASavePointTakesTheSceneAgainAfterACommandThatMayChangeIt) {
    TextWin().red = 0;
    Run("mov %1,1\ntextcolor \"#0a0000\"\nmov %2,2");  // the last save point is at `teststop`
    TextWin().red = 0;
    NumberVariable(2) = 7;
    SaveGame(1);
    ASSERT_EQ(LoadGame(1), 0);
    EXPECT_EQ(TextWin().red, 10);
    EXPECT_EQ(N(2), 2);
}

// Save points copy a sprite's tag only after a line wrote it: every way a line writes one,
// also again after an earlier save point took it, must reach the slot.
struct SpriteTagCase {
    const char* script;
    std::map<int, std::string> tags;  // the sprites with a tag after loading; the others have none
};

class SpriteTagsSaveTest : public SaveGameTest, public ::testing::WithParamInterface<SpriteTagCase> {};

TEST_P(SpriteTagsSaveTest, ALoadedGameHasTheTagsItsLinesWrote) {
    Run(GetParam().script);
    ASSERT_EQ(SaveGame(1), 0);
    EmptyScene();
    ASSERT_EQ(LoadGame(1), 0);
    std::map<int, std::string> tags;
    for (int n = 0; n < kSpriteCount; ++n)
        if (Scene().spriteTags[static_cast<size_t>(n)][0] != '\0') tags[n] = Scene().spriteTags[static_cast<size_t>(n)].data();
    EXPECT_EQ(tags, GetParam().tags);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SpriteTagsSaveTest,
    ::testing::Values(SpriteTagCase{"lsp 3,\">4,4,#ff0000\",0,0", {{3, ">4,4,#ff0000"}}},
                      SpriteTagCase{"lsp 3,\">4,4,#ff0000\",0,0\nlsp 3,\">2,2,#00ff00\",0,0", {{3, ">2,2,#00ff00"}}},
                      SpriteTagCase{"lsp 3,\">4,4,#ff0000\",0,0\nmov %1,1\ncsp 3", {}},
                      SpriteTagCase{"lsp 3,\">4,4,#ff0000\",0,0\nmov %1,1\nnmsp 7,3", {{7, ">4,4,#ff0000"}}},
                      SpriteTagCase{"lsp 3,\">4,4,#ff0000\",0,0\nmov %1,1\nlsp 999,\">2,2,#00ff00\",0,0\ncsp -1\n"
                                    "lsp 0,\">1,1,#0000ff\",0,0",
                                    {{0, ">1,1,#0000ff"}}}));

TEST_F(SaveGameTest, TheInterpreterLoopTakesTheLastLineItReachedAsSavePoint) {
    Run("mov %1,1\nmov %2,2");
    EXPECT_EQ(SaveGames().savePointPosition, OffsetOf("teststop"));
}

// --- Damaged slots ---

struct DamageCase {
    const char* name;
    void (*damage)(std::string& bytes, size_t record, size_t stackDepthAt);
};

const DamageCase kDamageCases[] = {
    {"empty", [](std::string& b, size_t, size_t) { b.clear(); }},
    {"all zeros", [](std::string& b, size_t, size_t) { b.assign(b.size(), '\0'); }},
    // Read without its bars, the record ends elsewhere than the file.
    {"version word 0 over a record with bars", [](std::string& b, size_t, size_t) { Patch(b, 0, 0); }},
    {"negative version word over a record with bars", [](std::string& b, size_t, size_t) { Patch(b, 0, -2); }},
    {"bytes behind the place", [](std::string& b, size_t, size_t) { b += "xyz"; }},
    {"save text without its end", [](std::string& b, size_t, size_t) { b += "\"memo"; }},
    {"cut inside the record", [](std::string& b, size_t, size_t) { b.resize(1000); }},
    {"cut before the history", [](std::string& b, size_t record, size_t) { b.resize(record); }},
    {"cut in the last word", [](std::string& b, size_t, size_t) { b.pop_back(); }},
    {"stack deeper than the stack", [](std::string& b, size_t, size_t at) { Patch(b, at, kCallStackSize + 1); }},
    {"negative stack depth", [](std::string& b, size_t, size_t at) { Patch(b, at, -1); }},
    {"negative history count", [](std::string& b, size_t record, size_t) { Patch(b, record, -1); }},
    {"history count past the file", [](std::string& b, size_t record, size_t) { Patch(b, record, 0x7FFFFFFF); }},
    {"line past the script", [](std::string& b, size_t, size_t) { Patch(b, b.size() - 8, 999); }},
    {"statement past its line", [](std::string& b, size_t, size_t) { Patch(b, b.size() - 4, 5); }},
};

TEST_F(SaveGameTest, ADamagedSlotIsReportedAndTheRunningGameGoesOnUntouched) {
    SetSavedScene();
    AddHistoryLine("saved", "");
    SavePointAt("mov %3");
    SaveGame(1);
    const std::string good = Read("save1.dat");
    const size_t record = SavePointRecordSize();
    const size_t stackDepthAt = good.find(Le(kStackMark)) - 4;

    ChangeEverything();
    EmptyScene();
    SavePointAt("mov %1");
    const std::optional<std::string> savePoint = SavePointRecordBytes();
    for (const DamageCase& c : kDamageCases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.damage(bytes, record, stackDepthAt);
        Write("save1.dat", bytes);
        testing::internal::CaptureStderr();
        EXPECT_NE(LoadGame(1), 0);
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_NE(report.find("エラー: セーブデータが壊れています。"), std::string::npos) << report;
        EXPECT_EQ(N(1), -1);
        EXPECT_EQ(Calls().depth, 0);
        EXPECT_EQ(Script().position, OffsetOf("mov %1"));
        EXPECT_EQ(History().lines.size(), 1u);
        EXPECT_EQ(TextWin().fontWidth, 26);
        EXPECT_STREQ(Scene().spriteTags[5].data(), "");
        EXPECT_EQ(SavePointRecordBytes(), savePoint);
    }
}

// A slot of the format without bars and number displays, with a save text behind it, loads;
// the loaded game has no bars.
TEST_F(SaveGameTest, ASlotWithoutBarsAndNumberDisplaysLoads) {
    constexpr int32_t kBarsMark = 0x24681357;
    constexpr size_t kOverlayBytes = 100 * 7 * 4 + 100 * 6 * 4;
    SetSavedScene();
    Music().loopIntro.clear();  // none to start again; the file name is kept
    Music().savedMusic = 0;
    Overlays().bars[0].value = kBarsMark;
    AddHistoryLine("saved", "");
    SavePointAt("mov %3");
    SaveGameWithText(1, "memo");
    const std::string withBars = Read("save1.dat");
    const size_t bars = withBars.find(Le(kBarsMark));
    ASSERT_NE(bars, std::string::npos);
    Write("save1.dat", Le(0) + withBars.substr(4, bars - 4) + withBars.substr(bars + kOverlayBytes));

    ChangeEverything();
    EmptyScene();
    Overlays().bars[2] = {1, 2, 3, 4, 5, 6, 7};
    ASSERT_EQ(LoadGame(1), 0);
    EXPECT_EQ(NumberVariable(1), 11);
    EXPECT_STREQ(Scene().spriteTags[5].data(), kAnimatedTag);
    EXPECT_EQ(TextWin().fontWidth, 20);
    EXPECT_EQ(Music().musicFile, "bgm01.ogg");
    EXPECT_EQ(Screen().quarter, 100);
    EXPECT_EQ(Overlays().bars[2].x, kFreeOverlaySlot);
    EXPECT_EQ(Overlays().numbers[1].x, kFreeOverlaySlot);
    ASSERT_EQ(History().lines.size(), 1u);
    EXPECT_EQ(Script().position, OffsetOf("mov %3"));
}

TEST_F(SaveGameTest, AMissingSlotLoadsNothingAndSaysNothing) {
    testing::internal::CaptureStderr();
    EXPECT_NE(LoadGame(7), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// --- Failed saves and the emergency save ---

TEST_F(SaveGameTest, ASaveThatCannotBeWrittenIsReportedAndFlagged) {
    SaveFolder().folder = "no such folder";
    SavePointAt("mov %1");
    testing::internal::CaptureStderr();
    SaveGame(1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("エラー: セーブファイルを書き込めませんでした。"), std::string::npos);
    EXPECT_TRUE(SaveGames().saveFailed);
    SaveFolder() = {};
    SaveGame(1);
    EXPECT_FALSE(SaveGames().saveFailed);
}

// A history too long for the slot fails that save only; the game goes on.
TEST_F(SaveGameTest, ASlotTooLargeForTheBufferIsAFailedSave) {
    History().maxLines = 200;
    for (int i = 0; i < 110; ++i) AddHistoryLine(std::string(2000, 'a'), "");
    SavePointAt("mov %1");
    testing::internal::CaptureStderr();
    EXPECT_EQ(SaveGame(1), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("エラー: セーブデータが大きすぎます"), std::string::npos);
    EXPECT_TRUE(SaveGames().saveFailed);
    EXPECT_FALSE(Exists("save1.dat"));
}

TEST_F(SaveGameTest, AFatalErrorSavesSlot999OnlyWithErrorSave) {
    SavePointAt("mov %1");
    ExpectFatal([] { FatalScriptError("x", "y"); });
    EXPECT_FALSE(Exists("save999.dat"));
    SaveGames().errorSave = true;
    ExpectFatal([] { FatalScriptError("x", "y"); });
    EXPECT_EQ(LoadGame(kErrorSaveSlot), 0);
}

// A save point too large for a slot fails each save, also the emergency one, with no fatal
// error: the game goes on and saves again once it has shrunk.
TEST_F(SaveGameTest, ASavePointTooLargeForASlotFailsTheSaveAndTheGameGoesOn) {
    SaveGames().errorSave = true;
    StringVariable(2) = std::string(kSaveStreamBufferSize, 'x');
    SavePointAt("mov %1");
    EXPECT_EQ(SavePointRecordBytes(), std::nullopt);
    testing::internal::CaptureStderr();
    SaveGame(1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("エラー: セーブデータが大きすぎます"), std::string::npos);
    EXPECT_TRUE(SaveGames().saveFailed);
    SaveGameForFatalError();
    EXPECT_FALSE(Exists("save1.dat"));
    EXPECT_FALSE(Exists("save999.dat"));

    StringVariable(2).clear();
    SavePointAt("mov %1");
    SaveGame(1);
    EXPECT_FALSE(SaveGames().saveFailed);
    EXPECT_TRUE(Exists("save1.dat"));
}

// --- The copied background ---

TEST_F(SaveGameTest, ACopiedBackgroundTravelsInItsOwnFile) {
    DIBSurface& background = Screens().background;
    SurfaceCreateBlank(background, Screen().width, Screen().height);
    SurfaceFillRect(background, ColorRefFromRgb(0x204060), 0, 0, Screen().width, Screen().height);
    Picture().backgroundName = std::string(kCopiedBackgroundName);
    SavePointAt("mov %1");
    SaveGame(1);
    ASSERT_TRUE(Exists("save1.ss"));

    RestoreBackground("black");
    ASSERT_EQ(LoadGame(1), 0);
    EXPECT_EQ(Picture().backgroundName, kCopiedBackgroundName);
    const uint8_t* pixel = background.desc.bits;
    EXPECT_EQ(pixel[0], 0x60);  // blue, green, red
    EXPECT_EQ(pixel[1], 0x40);
    EXPECT_EQ(pixel[2], 0x20);

    SavePointAt("mov %1");  // black now
    RestoreBackground("black");
    SavePointAt("mov %1");
    SaveGame(1);
    EXPECT_FALSE(Exists("save1.ss"));
}

// The slot is the save; a background copy that cannot be written is a problem of its own.
TEST_F(SaveGameTest, ASlotWrittenWithoutItsBackgroundCopyIsASaveAndTheCopyIsReported) {
    SurfaceCreateBlank(Screens().background, Screen().width, Screen().height);
    Picture().backgroundName = std::string(kCopiedBackgroundName);
    MakeFolder("save1.ss");  // nothing can be written in its place
    SavePointAt("mov %1");
    testing::internal::CaptureStderr();
    SaveGame(1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("エラー: 背景の写しを書き込めませんでした。"), std::string::npos) << said;
    EXPECT_EQ(said.find("セーブファイルを書き込めませんでした。"), std::string::npos) << said;
    EXPECT_FALSE(SaveGames().saveFailed);
    EXPECT_TRUE(Exists("save1.dat"));
}

}  // namespace
}  // namespace zent::test
