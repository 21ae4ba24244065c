// The definition block's commands: switches, defaults, archives, aliases, user commands, Lua
// bindings and limits, each set once before `game` starts the game; and `debuglog`, which the
// game may also turn on and off.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "host/commands/command_families.h"
#include "host/commands/script/definition_commands.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/dispatch/dll_cache.h"
#include "host/core/dispatch/interpreter_state.h"
#include "host/core/dispatch/lua_calls.h"
#include "host/core/dispatch/trace_switch.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/readers.h"
#include "host/core/script/script_text.h"
#include "host/core/script/variables.h"
#include "host/core/state/history_log.h"
#include "host/core/state/input_state.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/effect_args.h"
#include "host/graphics/layer_plugins.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/graphics/text/glyph_raster.h"
#include "host/graphics/text/text_window.h"
#include "host/graphics/transitions/effect_settings.h"
#include "host/graphics/transitions/picture_tools.h"
#include "host/interaction/button_list.h"
#include "host/interaction/lookback.h"
#include "host/interaction/selection_menu.h"
#include "host/interaction/waits.h"
#include "host/menus/program_dialogs.h"
#include "host/saves/persistent_files.h"
#include "host/saves/save_game.h"
#include "host/saves/settings_file.h"
#include "host/sound/sound_services.h"
#include "host/sound/sound_settings.h"
#include "host/sound/volumes.h"
#include "host/storage/archives/archives.h"
#include "host/storage/name_log_files.h"
#include "host/storage/read_flags.h"
#include "host/storage/save_folder.h"
#include "platform/system/files.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// These handlers turn the words of the definition block into settings owned by the engine's
// modules. The two row tables map a word to its handler, which takes its arguments off the script
// text in written order and stores them through accessors such as TextWin() or SaveGames(). Almost
// nothing is kept here; the count of outside archives is the exception. Arguments that break a
// tested rule end in a fatal script error. The `game` handler comes last: it marks the block as
// left and initializes the layers from what `setlayer` stored.
constexpr size_t kMaxPluginNames = 50;
constexpr size_t kMaxFolderBytes = 255;
constexpr size_t kMaxDllNameBytes = 255;
// Sprite numbers start at 0, so the highest one is one below the count.
constexpr int32_t kMaxHumanZ = kSpriteCount - 1;
constexpr std::string_view kDebugMarkerFile = "58203746";

struct DefinitionCommandState {
    int32_t outsideArchives = 0;  // `arc` names, held to kMaxPluginNames
};

// The object is made on the first call, and later calls return the same one, so the count carries
// over from one `arc` to the next.
DefinitionCommandState& DefinitionState() {
    static DefinitionCommandState state;
    return state;
}

// Handlers rely on this not returning: code after a failed test may assume that the test passed.
[[noreturn]] void Fail(const char* utf8Message) { FatalScriptError(SJ("エラー"), SJ(utf8Message)); }

// The format must hold exactly one %s. It goes through SJ before the name is put in, so the name,
// which is script text already, keeps its bytes.
[[noreturn]] void FailNaming(const char* utf8Format, const std::string& name) {
    FatalScriptError(SJ("エラー"), Format(SJ(utf8Format).c_str(), name.c_str()));
}

// --- Switches -----------------------------------------------------------------------------

template <bool& (*Flag)(), bool kValue = true>
int SetSwitch() {
    // Flag is a template argument, so each switch becomes a plain function without parameters that
    // fits a CommandRow. SetSwitch<NoLoadError> sets its flag to true, and a second argument of
    // false clears the flag instead, as `autosaveoff` does. Nothing is read from the script.
    Flag() = kValue;
    return 0;
}

// Each accessor returns a reference to the field in the module that owns it. The field is looked
// up when the command runs, not when the table is built, and no copy is kept here.
bool& NoLoadError() { return ImageLoader().noLoadError; }
bool& UseEscapeAndSpace() { return Input().spaceAndEscapeReported; }
bool& JpegMode() { return ImageLoader().jpegMode; }
bool& CtrlAltSkip() { return Input().ctrlAltSkip; }
bool& ClickSkipPage() { return TextWin().clickSkipPage; }
bool& HeartMode() { return TextWin().heartMode; }
bool& LinePage() { return Interpreter().text.linePage; }
bool& WindowBack() { return Composition().windowBack; }
bool& NotEraseMan() { return Composition().notEraseMan; }
bool& ModeBria() { return Composition().modeBria; }
bool& FileLog() { return NameLogs().fileLogOn; }
bool& LabelLog() { return NameLogs().labelLogOn; }
bool& GlobalsOn() { return PersistentFiles().globalsOn; }
bool& EffectCut() { return Transitions().effectCut; }
bool& ErrorSave() { return SaveGames().errorSave; }
bool& AutomaticSavePoints() { return SaveGames().automaticSavePoints; }
bool& UseWheel() { return ButtonList().switches.useWheel; }
bool& ButtonNoWindowErase() { return ButtonList().switches.noWindowErase; }
bool& ModeSelune() { return ButtonList().switches.noSyntheticMove; }
bool& MusicVolumeRemoved() { return ProgramDialogs().musicVolumeRemoved; }
bool& WaveDemoMode() { return SoundPrefs().waveDemoMode; }
bool& DvVoiceFormOff() { return SoundPrefs().dvVoiceFormOff; }
bool& AutoModeAllowed() { return Input().autoModeAllowed; }
bool& BracketTags() { return Interpreter().text.bracketTags; }
// Tags at every page end: '@' and '\' end the text statement, so a tag may follow them.
bool& PageTags() { return Interpreter().text.statementEnd; }

// English text is single-byte: '>' starts a text line that begins with a letter and numbers
// go in as half-width digits.
int CommandEnglish() {
    TextWin().englishMode = true;
    Interpreter().text.halfWidthText = true;
    return 0;
}

// The word is accepted and ignored, so a script that contains it runs on instead of meeting an
// unknown command.
int CommandNoEffect() { return 0; }

int CommandKidokuSkip() {
    LoadReadFlags();
    return 0;
}

int CommandCreateDebugWindow() {
    OpenDebugWindow();
    return 0;
}

int CommandDebugLog() {
    // A nonzero value turns the log on and 0 turns it off, unlike the switches above, which take
    // no argument.
    DebugTrace().commandLog = ReadIntExpr() != 0;
    return 0;
}

// --- Labels, numbers and texts ------------------------------------------------------------

int CommandRightClickGosub() {
    SystemMenu().rightClickLabel = ReadLabel();
    // `rgosub`, `rlookback`, `roff` and `rmenu` all write this one mode, so the last of them in
    // the script decides what the right click does. The label stays stored even when a later
    // command changes the mode.
    SystemMenu().rightClickMode = kRightClickSubroutine;
    return 0;
}

int CommandTextGosub() {
    TextWin().textSubroutine.label = ReadLabel();
    return 0;
}

// The label is what makes tags and new text lines call it.
int CommandPreTextGosub() {
    Interpreter().text.textGosubLabel = ReadLabel();
    Interpreter().text.tags = true;
    return 0;
}

int CommandLoadGosub() {
    SaveGames().loadGosubLabel = ReadLabel();
    return 0;
}

int CommandMaxHistoryLines() {
    History().maxLines = ReadIntExpr();
    return 0;
}

int CommandHyphen() {
    TextWin().hyphenBreaks = ReadStrExpr();
    return 0;
}

// Both strings are read before either list changes. With AB in the line-start list, appending C
// gives ABC and setting C gives C. Characters that are already listed are added again, not
// filtered out.
void ReadKinsokuLists(bool append) {
    std::string lineStart = ReadStrExpr();
    ExpectComma();
    std::string lineEnd = ReadStrExpr();
    TextWindow& window = TextWin();
    if (!append) {
        window.lineStartProhibited.clear();
        window.lineEndProhibited.clear();
    }
    window.lineStartProhibited += lineStart;
    window.lineEndProhibited += lineEnd;
}

int CommandAddKinsoku() {
    ReadKinsokuLists(true);
    return 0;
}

int CommandSetKinsoku() {
    ReadKinsokuLists(false);
    return 0;
}

int CommandZta() {
    EnableZtaArchives(ZtaPrefix::None);
    return 0;
}

int CommandZt2() {
    EnableZtaArchives(ZtaPrefix::OneByte);
    return 0;
}

int CommandZt3() {
    EnableZtaArchives(ZtaPrefix::TwoBytes);
    return 0;
}

int CommandCheckDebug() {
    const int number = ReadNumberDestination("chkdbgの第一引数は数字変数です。");
    // The script gets 1 when the marker file exists and 0 when it does not, and can branch on
    // that.
    StoreNumber(number, platform::FileExists(kDebugMarkerFile) ? 1 : 0);
    return 0;
}

// Numbers outside the sprite table are kept: the window passes them by when it shows.
int CommandWindowChip() {
    TextWin().windowSprites.push_back(ReadIntExpr());
    return 0;
}

int CommandLinePage2() {
    // This sets the same flag as `linepage` and adds a line count. The count shares its field with
    // the second argument of `clickstr`, so the later of the two commands wins.
    Interpreter().text.linePage = true;
    TextWin().autoWaitLines = ReadIntExpr();
    return 0;
}

int CommandClickStr() {
    TextWin().autoWaitChars = ReadStrExpr();
    ExpectComma();
    TextWin().autoWaitLines = ReadIntExpr();
    return 0;
}

// The speed `!sd` and `textspeeddefault` come back to, and the player's first speed choice
// (0 slow, 1 middle, 2 fast) until the settings file holds one.
int CommandSetTextSpeed() {
    TextWin().scriptDefaultSpeed = ReadIntExpr();
    ExpectComma();
    // The index is held within the kMenuSpeedCount entries of menuSpeeds: -1 becomes 0, and a
    // value past the end becomes the last index. The default speed read before it is stored as
    // given.
    TextWin().speedIndex = std::clamp<int32_t>(ReadIntExpr(), 0, kMenuSpeedCount - 1);
    return 0;
}

int CommandDefaultSpeed() {
    std::array<int32_t, kMenuSpeedCount>& speeds = TextWin().menuSpeeds;
    for (size_t i = 0; i < speeds.size(); ++i) {
        // The comma is expected before each value but the first. The script must give exactly as
        // many speeds as the array holds, since a missing one is not filled in.
        if (i > 0) ExpectComma();
        speeds[i] = ReadIntExpr();
    }
    return 0;
}

int CommandIntLimit() {
    // Only the number of the variable is wanted here: it says which variable the two limits belong
    // to.
    const int number = ReadNumberDestination("intlimitの第一引数は数字変数です。");
    ExpectComma();
    const int32_t lower = ReadIntExpr();
    ExpectComma();
    const int32_t upper = ReadIntExpr();
    SetVariableLimits(number, lower, upper);
    return 0;
}

int CommandClickVoice() {
    ClickWait().lineClickSound = ReadStrExpr();
    ExpectComma();
    ClickWait().pageClickSound = ReadStrExpr();
    return 0;
}

int CommandSelectColour() {
    SelectionColours& colours = ButtonList().switches.selectColours;
    colours.first = ReadColour();
    ExpectComma();
    colours.second = ReadColour();
    return 0;
}

int CommandSelectVoice() {
    // The order in the script is fixed: the sound for opening the selection, then for hovering,
    // then for choosing.
    MenuLooks& looks = MenuLook();
    looks.selectionOpenSound = ReadStrExpr();
    ExpectComma();
    looks.selectionHoverSound = ReadStrExpr();
    ExpectComma();
    looks.selectionChooseSound = ReadStrExpr();
    return 0;
}

int CommandEffectBlank() {
    Transitions().effectBlankMs = ReadIntExpr();
    return 0;
}

int CommandBackgroundArea() {
    BackgroundArea& area = Composition().backgroundArea;
    area.x = ReadIntExpr();
    ExpectComma();
    area.y = ReadIntExpr();
    ExpectComma();
    area.width = ReadIntExpr();
    ExpectComma();
    area.height = ReadIntExpr();
    return 0;
}

int CommandHumanZ() {
    const int32_t z = ReadIntExpr();
    // The range is tested before the value is stored, so a rejected number never reaches the
    // composition state.
    if (z < 0 || z > kMaxHumanZ) Fail("humanz指定が範囲外です。");
    Composition().humanz = z;
    return 0;
}

int CommandDefaultFont() {
    TextWin().defaultFace = ReadStrExpr();
    return 0;
}

int CommandAudioPlugin() {
    std::vector<std::string>& plugins = SoundPrefs().audioPlugins;
    // The limit is tested before the new name is added: the 50th plug-in is taken and the 51st is
    // an error.
    if (plugins.size() >= kMaxPluginNames) Fail("Audio keg plug-in設定が多すぎます。");
    plugins.push_back(ReadStrExpr());
    return 0;
}

int CommandFontLibrary() {
    const std::string dll = ReadStrExpr();
    // GetDllProc gives an address without a usable type. The cast must match the real signature of
    // the exported function Font, because the compiler cannot check it.
    const auto entry = reinterpret_cast<FontLibraryEntry>(GetDllProc(dll, "Font"));
    if (!entry) FailNaming("フォントDLL\"%s\"が読み込めません。", dll);
    // The entry stays in use until another `dllfont` replaces it or ClearDefinitionBindings passes
    // a null pointer.
    UseFontLibrary(entry);
    return 0;
}

int CommandCreateDummy() {
    CreateDummyPicture(ReadStrExpr());
    return 0;
}

int CommandDSound() {
    DSoundInit();
    return 0;
}

// --- Lookback view ---------------------------------------------------------------------------

// The view checks the sprite numbers when it shows the buttons.
int CommandLookbackSprites() {
    LookbackSettings& lookback = Lookback();
    lookback.olderSprite = ReadIntExpr();
    ExpectComma();
    lookback.newerSprite = ReadIntExpr();
    // The flag is set only after both numbers have been read, so the sprite buttons are not
    // switched on by a half-read command.
    lookback.spriteButtons = true;
    return 0;
}

int CommandLookbackButtons() {
    std::array<DIBSurface, kLookbackButtonImageCount>& images = Lookback().buttonImages;
    for (size_t i = 0; i < images.size(); ++i) {
        if (i > 0) ExpectComma();
        // Each image is loaded straight into its slot in the order of the script, so the order of
        // the names decides which button gets which picture.
        LoadSurfaceImage(images[i], ReadStrExpr());
    }
    return 0;
}

int CommandLookbackColour() {
    Lookback().colour = ReadColour();
    return 0;
}

int CommandLookbackVoice() {
    Lookback().pageTurnSound = ReadStrExpr();
    return 0;
}

// --- Volumes --------------------------------------------------------------------------------

// The defaults take effect at once, on whatever already plays.
int CommandDefaultVoiceVolume() {
    // The script gives a volume, but the sound module is set by attenuation, so the value is
    // converted first. The other two volume commands do the same.
    SetVoiceAttenuation(VolumeToAttenuation(ReadIntExpr()));
    return 0;
}

int CommandDefaultEffectVolume() {
    SetEffectAttenuation(VolumeToAttenuation(ReadIntExpr()), kSoundChannelCount - 1);
    return 0;
}

int CommandDefaultMusicVolume() {
    SetMusicAttenuation(VolumeToAttenuation(ReadIntExpr()));
    return 0;
}

// --- Folders and plug-in names ----------------------------------------------------------------

std::string ReadFolder(const char* tooLongMessage) {
    std::string folder = ReadStrExpr();
    if (folder.size() > kMaxFolderBytes) Fail(tooLongMessage);
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

// The folder is made at once: the player's files written into it later must not be lost to
// a folder that nobody created.
int CommandSaveDir() {
    SaveFolder().folder = ReadFolder("ディレクトリ名が長すぎます。");
    // An empty name means that there is no folder to create, so this step is skipped.
    if (!SaveFolder().folder.empty()) platform::CreateFolders(SaveFolder().folder);
    // The name logs are told of the folder even when it is empty, so they follow the same setting
    // as the saves.
    PlaceNameLogsIn(SaveFolder().folder);
    return 0;
}

int CommandZtaDir() {
    SetZtaFolder(ReadFolder("ディレクトリが長すぎます。"));
    return 0;
}

// "ext,decoder.dll" names the extension the decoder serves; a plain "pic.dll" serves the
// extension of its own name.
ImagePlugin ImagePluginOf(const std::string& text) {
    // The result holds the decoder first and the extension second, the reverse of the script's
    // order: "png,dec.dll" gives dec.dll and png. Without a comma the whole text stays the decoder
    // path, and "plug\pic.dll" gives the extension pic.
    const size_t comma = text.find(',');
    if (comma != std::string::npos) return {text.substr(comma + 1), text.substr(0, comma)};
    const size_t slash = text.find_last_of("\\/");
    std::string base = text.substr(slash == std::string::npos ? 0 : slash + 1);
    // The name is cut at its first dot, so a.b.dll serves the extension a. With no dot at all,
    // substr takes the whole name.
    return {text, base.substr(0, base.find('.'))};
}

int CommandImagePlugin() {
    const std::string text = ReadStrExpr();
    std::vector<ImagePlugin>& plugins = ImageLoader().plugins;
    // The limit counts image plug-ins alone. Outside archives have a count of their own, although
    // both fail with the same message.
    if (plugins.size() >= kMaxPluginNames) Fail("SPI設定が多すぎます。");
    plugins.push_back(ImagePluginOf(text));
    return 0;
}

int CommandOutsideArchive() {
    const std::string path = ReadStrExpr();
    // The count is taken by reference, so the increment below changes the stored state. A path
    // refused for the limit is neither counted nor added.
    int32_t& count = DefinitionState().outsideArchives;
    if (static_cast<size_t>(count) >= kMaxPluginNames) Fail("SPI設定が多すぎます。");
    ++count;
    AddOutsideArchive(path);
    return 0;
}

// --- Effects, transparency, aliases and arrays ------------------------------------------------

int CommandEffect() {
    const int32_t number = ReadIntExpr();
    // The message spells out the range 2 to 255, so it has to be changed together with the two
    // constants.
    if (number < kFirstDefinableEffectSlot || number >= kEffectSlotCount)
        FatalScriptError(SJ("パラメータエラー"), SJ("effect命令の第一パラメータは2～255です。"));
    ExpectComma();
    DefinedEffect effect;
    effect.type = ReadIntExpr();
    // Duration and image are optional, but an image can only follow a duration. `effect 5,10,300`
    // gives slot 5 the type 10 and the duration 300, and the image keeps the default of
    // DefinedEffect.
    if (StepOverListComma()) {
        effect.duration = ReadIntExpr();
        if (StepOverListComma()) effect.image = ReadStrExpr();
    }
    // The whole slot is replaced, so defining a number again leaves nothing of its earlier
    // duration or image.
    DefinedEffects().slots[static_cast<size_t>(number)] = std::move(effect);
    return 0;
}

int CommandTransMode() {
    const std::string word = ReadToken();
    // A word other than these three is no error: the mode simply stays as it was.
    if (word == "leftup") ImageLoader().defaultTransMode = kTransTopLeft;
    else if (word == "copy") ImageLoader().defaultTransMode = kTransOpaque;
    else if (word == "alpha") ImageLoader().defaultTransMode = kTransMaskBeside;
    return 0;
}

int CommandStringAlias() {
    std::string name = ReadToken();
    ExpectComma();
    std::string value = ReadStrExpr();
    // The table size is tested before the duplicate check, so with a full table even a repeated
    // name is reported as too many aliases.
    if (Variables().stringAliases.size() >= static_cast<size_t>(kAliasTableSize)) Fail("文字列エイリアスが多すぎます。");
    // Only the string table is searched. The same word may also be a numeric alias, since the two
    // kinds are kept and checked apart.
    if (FindStringAlias(name)) FailNaming("文字列エイリアス%sが二重定義されています。", name);
    // The name is moved only here, after the duplicate check and its message have finished with
    // it.
    AddStringAlias(std::move(name), std::move(value));
    return 0;
}

int CommandNumericAlias() {
    std::string name = ReadToken();
    ExpectComma();
    const int32_t value = ReadIntExpr();
    if (Variables().numericAliases.size() >= static_cast<size_t>(kAliasTableSize)) Fail("数字エイリアスが多すぎます。");
    if (FindNumericAlias(name)) FailNaming("数字エイリアス%sが二重定義されています。", name);
    AddNumericAlias(std::move(name), value);
    return 0;
}

// ?n[max][max]...: the maxima of each dimension; the dimension count is tested by DeclareArray.
int CommandDim() {
    ScriptCursor& s = Script();
    if (SkipBlanks() != '?') Fail("Dim文の第一引数は~数字です。");
    // SkipBlanks only looks at the character, so the question mark and the brackets below must be
    // stepped over by hand.
    ++s.position;
    const int number = ReadIntTerm();
    std::vector<int32_t> maxima;
    // The loop takes one dimension more than the limit and then stops. DeclareArray can therefore
    // see that there are too many, while an endless row of brackets cannot grow the list further.
    // ?0[9][4] gives the maxima 9 and 4.
    while (SkipBlanks() == '[' && maxima.size() <= static_cast<size_t>(kMaxArrayDimensions)) {
        ++s.position;
        maxima.push_back(ReadIntExpr());
        if (SkipBlanks() != ']') Fail("配列変数指定が間違っています。");
        ++s.position;
    }
    DeclareArray(number, maxima);
    return 0;
}

// --- Right-click settings ---------------------------------------------------------------------

int SetRightClickMode(int32_t mode) {
    SystemMenu().rightClickMode = mode;
    return 0;
}

int CommandRightClickLookback() { return SetRightClickMode(kRightClickLookback); }
int CommandRightClickNothing() { return SetRightClickMode(kRightClickNothing); }

struct MenuAction {
    std::string_view word;
    int32_t action;
};

// The size is written out and must match the rows. Too large a size would leave an entry with an
// empty word and action 0, which an empty token would match.
constexpr std::array<MenuAction, 9> kMenuActions{{
    {"lookback", 0}, {"windowerase", 1}, {"load", 2}, {"save", 3}, {"reset", 4},
    {"skip", 5}, {"lookback2", 8}, {"resetdlg", 9}, {"end", 10},
}};

// The words are compared exactly, one after the other. An unknown word ends in a fatal error, so
// the caller always gets an action from the table.
int32_t MenuActionOf(const std::string& word) {
    for (const MenuAction& entry : kMenuActions)
        if (entry.word == word) return entry.action;
    Fail("rmenu命令へのパラメータが間違っています。");
}

int CommandRightClickMenu() {
    // The items are gathered in a local list and handed over when the command has been read to its
    // end. A second `rmenu` thus replaces the menu instead of adding to it.
    std::vector<SystemMenuItem> items;
    do {
        std::string text = ReadStrExpr();
        ExpectComma();
        items.push_back({std::move(text), MenuActionOf(ReadToken())});
    } while (StepOverListComma());
    SystemMenu().items = std::move(items);
    // Defining the menu also makes the right click open it, so no separate command is needed for
    // that.
    return SetRightClickMode(kRightClickSystemMenu);
}

int CommandMenuSetWindow() {
    MenuTextSettings& menu = TextWin().menuText;
    std::array<int32_t, 6> values{};
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = ReadIntExpr();
        // A comma follows every one of the six numbers, the last included, because the colour
        // still comes after them.
        ExpectComma();
    }
    menu.colour = ReadColour();
    menu.fontWidth = values[0];
    menu.fontHeight = values[1];
    // The script gives the gap between characters, while the settings hold the step from one
    // character to the next. A width of 24 with a gap of 2 gives an x pitch of 26, and the y pitch
    // is made from height and line gap in the same way.
    menu.xPitch = values[0] + values[2];
    menu.yPitch = values[1] + values[3];
    menu.bold = values[4] != 0;
    menu.shadow = values[5] != 0;
    menu.active = true;
    return 0;
}

// --- User commands, Lua bindings and layers ---------------------------------------------------

int CommandDefSub() {
    std::string name = ReadToken();
    // A leading underscore is refused for user commands, and `luasub` keeps the same rule for its
    // words.
    if (!name.empty() && name[0] == '_') Fail("defsubサブルーチンの一文字目に_は使えません。");
    Dispatcher().userCommands.push_back(std::move(name));
    return 0;
}

int CommandLuaSub() {
    std::string word = ReadToken();
    // Without a bound Lua library the command fails here, before anything is registered that could
    // not be called.
    if (!IsLuaBound()) Fail(kLuaLibraryMissing);
    if (!word.empty() && word[0] == '_') Fail("luasubサブルーチンの一文字目に_は使えません。");
    auto& commands = LuaMaps().commands;
    if (commands.contains(word)) FailNaming("luasubの二重登録です。%s", word);
    // The script word leads to a Lua name with a fixed prefix: `luasub shake` stores shake with
    // ZTCOM_shake. The Lua side has to define its function under the prefixed name.
    commands.emplace(word, "ZTCOM_" + word);
    return 0;
}

// `luacall` accepts these words and no others. They must match exactly, as they become part of
// both the key and the Lua name.
constexpr std::array<std::string_view, 11> kLuaEvents{
    "tag", "text0", "text", "animation", "close", "end", "transition", "savepoint", "save", "load", "reset",
};

int CommandLuaCall() {
    const std::string event = ReadToken();
    if (std::find(kLuaEvents.begin(), kLuaEvents.end(), event) == kLuaEvents.end())
        Fail("定義されていないコールバック関数を登録しようとしました。");
    auto& callbacks = LuaMaps().callbacks;
    // The keys carry a colon in front, so code that looks up a callback must add it too. `luacall
    // tag` stores :tag with ZTCALL_tag, while the error for a second registration names the bare
    // event.
    const std::string key = ":" + event;
    if (callbacks.contains(key)) FailNaming("luacallの二重登録です。%s", event);
    callbacks.emplace(key, "ZTCALL_" + event);
    return 0;
}

template <typename Entry>
Entry LayerEntry(const std::string& dll, const char* name) {
    // The caller names the function type and the export separately. The two must belong together,
    // since the cast accepts a wrong pairing without complaint.
    return reinterpret_cast<Entry>(GetDllProc(dll, name));
}

int CommandSetLayer() {
    const int32_t slot = ReadIntExpr();
    if (slot < 0 || slot >= kLayerPluginSlotCount) Fail("レイヤ番号が不正です");
    // This refers to the stored record itself, so each assignment below takes effect at once. The
    // slot is tested first because it is used as an index.
    LayerPluginRecord& layer = LayerPlugins()[static_cast<size_t>(slot)];
    ExpectComma();
    layer.interval = ReadIntExpr();
    ExpectComma();
    const std::string text = ReadStrExpr();
    // The first slash separates the DLL from its argument text: fx.dll/a/b gives fx.dll and a/b.
    // The DLL part can therefore hold no forward slash. Without one, substr takes the whole text
    // as the DLL and the argument is empty.
    const size_t slash = text.find('/');
    const std::string dll = text.substr(0, slash);
    if (dll.size() > kMaxDllNameBytes) Fail("DLL名が長すぎます");
    layer.argText = slash == std::string::npos ? std::string() : text.substr(slash + 1);
    // The functions are only looked up here. Initialize is called later, by `game`, so the layers
    // start together once the block has been read.
    layer.initialize = LayerEntry<LayerInitializeEntry>(dll, "Initialize");
    layer.finalize = LayerEntry<LayerFinalizeEntry>(dll, "Finalize");
    layer.draw = LayerEntry<LayerDrawEntry>(dll, "Draw");
    layer.timer = LayerEntry<LayerTimerEntry>(dll, "Timer");
    layer.message = LayerEntry<LayerMessageEntry>(dll, "Message");
    return 0;
}

// Ends the definition block: the menu marks follow the settings and the layers start.
int CommandGame() {
    // This only raises a flag, and the rest of the handler still runs before the interpreter can
    // act on it.
    Script().leaveDefinition = true;
    PostMenuMarks(CurrentSettings());
    for (const LayerPluginRecord& layer : LayerPlugins())
        if (layer.initialize) CallPlugin(layer.initialize, layer.argText.c_str());
    return 0;
}

// Some words share a handler: `mode_ext` and `automode` set the same flag, and `defmp3vol` and
// `defbgmvol` set the same music volume.
constexpr CommandRow kDefineRows[] = {
    {"noloaderror", SetSwitch<NoLoadError>},
    {"useescspc", SetSwitch<UseEscapeAndSpace>},
    {"jpegmode", SetSwitch<JpegMode>},
    {"ctrlalt", SetSwitch<CtrlAltSkip>},
    {"clickskippage", SetSwitch<ClickSkipPage>},
    {"english", CommandEnglish},
    {"notchangedisplaysettings", CommandNoEffect},
    {"heartmode", SetSwitch<HeartMode>},
    {"linepage", SetSwitch<LinePage>},
    {"windowback", SetSwitch<WindowBack>},
    {"noteraseman", SetSwitch<NotEraseMan>},
    {"mode_bria", SetSwitch<ModeBria>},
    {"filelog", SetSwitch<FileLog>},
    {"labellog", SetSwitch<LabelLog>},
    {"globalon", SetSwitch<GlobalsOn>},
    {"effectcut", SetSwitch<EffectCut>},
    {"errorsave", SetSwitch<ErrorSave>},
    {"autosaveoff", SetSwitch<AutomaticSavePoints, false>},
    {"usewheel", SetSwitch<UseWheel>},
    {"btnnowindowerase", SetSwitch<ButtonNoWindowErase>},
    {"mode_selune", SetSwitch<ModeSelune>},
    {"delbgmvol", SetSwitch<MusicVolumeRemoved>},
    {"mode_wave_demo", SetSwitch<WaveDemoMode>},
    {"nodv", SetSwitch<DvVoiceFormOff>},
    {"mode_ext", SetSwitch<AutoModeAllowed>},
    {"automode", SetSwitch<AutoModeAllowed>},
    {"zenkakko", SetSwitch<BracketTags>},
    {"pagetag", SetSwitch<PageTags>},
    {"dllfont", CommandFontLibrary},
    {"settextspeed", CommandSetTextSpeed},
    {"audiokegplgin", CommandAudioPlugin},
    {"createdummy", CommandCreateDummy},
    {"createdebugwindow", CommandCreateDebugWindow},
    {"kidokuskip", CommandKidokuSkip},
    {"rgosub", CommandRightClickGosub},
    {"textgosub", CommandTextGosub},
    {"pretextgosub", CommandPreTextGosub},
    {"loadgosub", CommandLoadGosub},
    {"windowchip", CommandWindowChip},
    {"lookbacksp", CommandLookbackSprites},
    {"lookbackbutton", CommandLookbackButtons},
    {"lookbackcolor", CommandLookbackColour},
    {"lookbackvoice", CommandLookbackVoice},
    {"dim", CommandDim},
    {"maxkaisoupage", CommandMaxHistoryLines},
    {"hyphen", CommandHyphen},
    {"addkinsoku", CommandAddKinsoku},
    {"setkinsoku", CommandSetKinsoku},
    {"zta", CommandZta},
    {"zt2", CommandZt2},
    {"zt3", CommandZt3},
    {"chkdbg", CommandCheckDebug},
    {"linepage2", CommandLinePage2},
    {"setlayer", CommandSetLayer},
    {"defsub", CommandDefSub},
    {"luasub", CommandLuaSub},
    {"luacall", CommandLuaCall},
    {"defvoicevol", CommandDefaultVoiceVolume},
    {"defsevol", CommandDefaultEffectVolume},
    {"savedir", CommandSaveDir},
    {"ztadir", CommandZtaDir},
    {"dsound", CommandDSound},
    {"defaultspeed", CommandDefaultSpeed},
    {"intlimit", CommandIntLimit},
    {"clickstr", CommandClickStr},
    {"effectblank", CommandEffectBlank},
    {"bgalia", CommandBackgroundArea},
    {"spi", CommandImagePlugin},
    {"arc", CommandOutsideArchive},
    {"effect", CommandEffect},
    {"transmode", CommandTransMode},
    {"stralias", CommandStringAlias},
    {"numalias", CommandNumericAlias},
    {"defaultfont", CommandDefaultFont},
    {"clickvoice", CommandClickVoice},
    {"selectcolor", CommandSelectColour},
    {"selectvoice", CommandSelectVoice},
    {"defmp3vol", CommandDefaultMusicVolume},
    {"defbgmvol", CommandDefaultMusicVolume},
    {"rlookback", CommandRightClickLookback},
    {"roff", CommandRightClickNothing},
    {"rmenu", CommandRightClickMenu},
    {"menusetwindow", CommandMenuSetWindow},
    {"humanz", CommandHumanZ},
    {"game", CommandGame},
};

constexpr CommandRow kCommonRows[] = {
    {"debuglog", CommandDebugLog},
};

}  // namespace

void RegisterDefinitionCommands() {
    RegisterCommands(CommandGroup::Define, kDefineRows);
    RegisterCommands(CommandGroup::Common, kCommonRows);
}

// Names bound by the script are dropped: user commands, Lua commands, Lua callbacks and the font
// function. `luasub` and `luacall` treat a known name as a fatal error, so a definition block can
// run again only after this. Switches, aliases, effects and layers are not touched here.
void ClearDefinitionBindings() {
    Dispatcher().userCommands.clear();
    LuaMaps().callbacks.clear();
    LuaMaps().commands.clear();
    UseFontLibrary(nullptr);
}

}  // namespace zent
