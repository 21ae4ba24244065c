// Settings for the text window, string sprites, transitions and waits; the text subroutine's
// end of wait; two sprite reads.
#include <string>

#include "host/commands/command_families.h"
#include "host/commands/picture_arguments.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/dispatch/interpreter_state.h"
#include "host/core/engine/app_context.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/destinations.h"
#include "host/core/script/readers.h"
#include "host/core/script/variables.h"
#include "host/core/state/input_state.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "host/graphics/text/display_settings.h"
#include "host/graphics/text/text_subroutine.h"
#include "host/graphics/text/text_window.h"
#include "host/graphics/transitions/effect_settings.h"
#include "host/interaction/button_list.h"
#include "host/interaction/waits.h"
#include "host/storage/archives/archives.h"
#include "platform/system/files.h"
#include "platform/system/sjis_text.h"
#include "platform/window/cursors.h"

namespace zent {
namespace {

// Takes settings from the script into the shared state of the text window, the transitions, the
// input and the waits, where other code picks them up. The pointer commands also act on the
// platform at once, and the texec pair ends the text subroutine's wait. Optional arguments are
// recognised by peeking at the next character or stepping over a comma, so the order of the reads
// is the command's syntax. The rows go into the common group, unlike those of the sprite and text
// display commands.
constexpr size_t kFaceNameLimit = 255;  // bytes a face name may hold

// Does not return, so callers can rely on the checked condition in the lines after it.
[[noreturn]] void RangeError(const char* utf8Message) { FatalScriptError(SJ("エラー"), SJ(utf8Message)); }

// --- Waits, transitions and switches ---

int CommandAutoModeTime() {
    ClickWait().autoTimeMs = ReadIntExpr();
    return 0;
}

int CommandAutoModeTime2() {
    DisplaySettings& prefs = DisplayPrefs();
    prefs.autoModeMin = ReadIntExpr();
    ExpectComma();
    // The middle argument goes to the same field that automode_time sets, so the later of the two
    // commands decides it.
    ClickWait().autoTimeMs = ReadIntExpr();
    ExpectComma();
    prefs.autoModeMax = ReadIntExpr();
    return 0;
}

int CommandSetEffectSpeed() {
    Transitions().effectSpeed = ReadIntExpr();
    return 0;
}

int CommandGetEffectSpeed() {
    const int number =
        ReadVariableNumber('%', VariableNumberSyntax::Expression, "geteffectspeedの第一引数は数字変数です。");
    // The number may come from an expression, so it is checked before anything is stored under it.
    RequireNumberVariable(number);
    StoreNumber(number, Transitions().effectSpeed);
    return 0;
}

int CommandTransBtn() {
    // Takes no argument and only switches on; repeating it changes nothing.
    ButtonList().switches.transparentButtons = true;
    return 0;
}

int CommandMojiType() {
    TextWin().mojitype = ReadIntExpr();
    return 0;
}

int CommandEffectSkip() {
    Transitions().effectSkip = ReadIntExpr() != 0;
    return 0;
}

// The centres of the left, centre and right standing images.
int CommandHumanPos() {
    ScreenGeometry& screen = Screen();
    // Images already on the screen stay where they are: their x is worked out once, when ld loads
    // them. The new centres count from the next ld.
    screen.quarter = ReadIntExpr();
    ExpectComma();
    screen.half = ReadIntExpr();
    ExpectComma();
    screen.threeQuarters = ReadIntExpr();
    return 0;
}

int CommandUnderline() {
    TextWin().underline = ReadIntExpr();
    return 0;
}

int CommandKidokuMode() {
    Interpreter().readSkip = ReadIntExpr() != 0;
    return 0;
}

// --- Colours ---

int CommandSetColor() {
    const int32_t n = ReadIntExpr();
    // Checked while n is still signed and before it is used as an index; cast to size_t, a
    // negative number would become a huge one.
    if (n < 0 || n >= static_cast<int32_t>(kColourTableSize)) RangeError("setcolorの番号は0-255です");
    ExpectComma();
    TextWin().colourTable[static_cast<size_t>(n)] = ReadColour();
    return 0;
}

int CommandTextBtnStart() {
    TextWin().textButtonStart = ReadIntExpr();
    return 0;
}

int CommandTextColor() {
    SetTextColour(TextWin(), ReadColour());
    return 0;
}

int CommandLinkColor() {
    TextWindow& window = TextWin();
    window.linkColour = ReadColour();
    ExpectComma();
    window.linkHoverColour = ReadColour();
    return 0;
}

// --- Ruby ---

// Without arguments the reading is half the font size in the text face. A statement end ends
// the arguments, so a command may follow on the same line.
void ReadRubySettings() {
    TextWindow& window = TextWin();
    // The defaults are set before any argument is looked for, so sizes and face from an earlier
    // call do not survive when this one leaves them out.
    window.rubyWidth = kAutomaticRubySize;
    window.rubyHeight = kAutomaticRubySize;
    window.rubyFace.clear();
    if (IsStatementEnd(SkipBlanks())) return;
    window.rubyWidth = ReadIntExpr();
    ExpectComma();
    window.rubyHeight = ReadIntExpr();
    if (!StepOverListComma()) return;
    // Read into a local string first, so a name that is too long is refused before the window
    // holds it. The limit counts bytes, not characters.
    std::string face = ReadStrExpr();
    if (face.size() > kFaceNameLimit) RangeError("ルビフォント名が長すぎます。");
    window.rubyFace = std::move(face);
}

int CommandRubyOn() {
    TextWin().rubyAlways = true;
    ReadRubySettings();
    return 0;
}

int CommandRubyOn2() {
    // This flag and the one of rubyon are independent, but both commands write the same sizes and
    // face, so the latest call decides them for both.
    TextWin().rubyWhenParen = true;
    ReadRubySettings();
    return 0;
}

int CommandRubyOff() {
    // Clears both flags whichever command set them. The sizes may stay, because the next rubyon or
    // rubyon2 resets them first.
    TextWin().rubyAlways = false;
    TextWin().rubyWhenParen = false;
    return 0;
}

// --- Window effect, string-sprite font, shadow ---

int CommandWindowEffect() {
    TextWindow& window = TextWin();
    window.windowEffect = ReadIntExpr();
    // The effect number decides how many arguments follow: none for the instant one, a time for
    // the others, and an image name as well for the two rule effects. Reading a comma here
    // regardless would fail on a correct script line.
    if (window.windowEffect == kEffectInstant) return 0;
    ExpectComma();
    window.windowEffectTime = ReadIntExpr();
    // Effects without a rule image leave the image name stored earlier in place.
    if (window.windowEffect != kEffectRuleHard && window.windowEffect != kEffectRuleSoft) return 0;
    ExpectComma();
    window.windowEffectImage = ReadStrExpr();
    return 0;
}

// Takes the values as they are at the moment of the call; later changes to the window's font do
// not reach the string-sprite font.
void UseWindowFontForStringSprites(StringSpriteFont& font) {
    const TextWindow& window = TextWin();
    font.fontWidth = window.fontWidth;
    font.fontHeight = window.fontHeight;
    font.xPitch = window.xPitch;
    font.yPitch = window.yPitch;
    font.bold = window.bold;
    font.shadow = window.shadow;
}

void ReadStringSpriteSizes(StringSpriteFont& font) {
    font.fontWidth = ReadIntExpr();
    ExpectComma();
    font.fontHeight = ReadIntExpr();
    ExpectComma();
    // As with strsp, the script gives a gap and the pitch is size plus gap: width 20 and gap 4
    // give 24. The width must therefore be read before this line.
    font.xPitch = Wrap32(int64_t{font.fontWidth} + ReadIntExpr());
    ExpectComma();
    font.yPitch = Wrap32(int64_t{font.fontHeight} + ReadIntExpr());
    ExpectComma();
    font.bold = ReadIntExpr() != 0;
    ExpectComma();
    font.shadow = ReadIntExpr() != 0;
}

int CommandSpFont() {
    StringSpriteFont& font = TextWin().stringSpriteFont;
    // Only peeks, so a string argument is still whole for ReadStrExpr below. A bare word beginning
    // with c has to be `clear`.
    if (SkipBlanks() == 'c') {
        if (ReadToken() != "clear") RangeError("spfontの引数は、文字列もしくはclearです。");
        // The width alone marks the font as unset; face and pitches keep their values, so readers
        // must test the width first.
        font.fontWidth = kNoStringSpriteFont;
        return 0;
    }
    font.face = ReadStrExpr();
    if (StepOverListComma()) ReadStringSpriteSizes(font);
    else UseWindowFontForStringSprites(font);
    return 0;
}

int CommandShadeDistance() {
    TextWindow& window = TextWin();
    window.shadowDx = ReadIntExpr();
    ExpectComma();
    window.shadowDy = ReadIntExpr();
    // Set only once both distances have been read, so the flag does not go up with just one of
    // them new.
    window.shadowOffsetOn = true;
    return 0;
}

// --- Mouse pointer ---

// Showing the pointer again keeps a custom picture; only without one is it the arrow.
int CommandMouseMode() {
    PlayerInput& input = Input();
    input.cursorHidden = ReadIntExpr() == 0;
    if (!input.cursorHidden && !input.customCursor) platform::UseArrowCursor();
    platform::ShowPointer(!input.cursorHidden);
    return 0;
}

// A pointer file missing on disk is taken from the archives through a temporary copy.
void UseCustomCursor(const std::string& fileName) {
    // A copy, because ExtractToTempFile may point the path at the temporary file, and the lines
    // below need the path that was really used.
    std::string path = fileName;
    const bool extracted = !platform::FileExists(path);
    if (extracted && !ExtractToTempFile(path)) RangeError("カーソルファイルが見つかりません。");
    // The result is kept as the flag that mousemode looks at: if it is false, showing the pointer
    // again brings back the arrow.
    Input().customCursor = platform::UseCursorFile(path);
    // Only the temporary copy is removed, and only after the cursor was taken from it; a file
    // found on disk stays.
    if (extracted) platform::RemoveFile(path);
}

int CommandMouseCursor() {
    if (SkipBlanks() == 'o') {
        if (ReadToken() != "off") RangeError("mousecursorのパラメータは、offかファイル名です。");
        platform::UseArrowCursor();
        // Must go together with the arrow, or mousemode would go on treating the pointer as a
        // custom one.
        Input().customCursor = false;
        return 0;
    }
    UseCustomCursor(ReadStrExpr());
    return 0;
}

// --- Text subroutine ---

int CommandTexec() {
    // texec and texec2 differ only in the flag they pass on.
    EndTextSubroutineWait(false);
    return 0;
}

int CommandTexec2() {
    EndTextSubroutineWait(true);
    return 0;
}

// --- Sprite reads ---

int CommandGetSpMode() {
    const int number = ReadNumberDestination("getspmodeの第一引数は数字変数です。");
    ExpectComma();
    const int n = ReadSpriteNumber();
    StoreNumber(number, Sprites().surfaces[static_cast<size_t>(n)].transMode);
    return 0;
}

int CommandGetSpPos() {
    constexpr char kMessage[] = "getspposの第二引数は数字変数です。";
    const int n = ReadSpriteNumber();
    ExpectComma();
    const int xNumber = ReadNumberDestination(kMessage);
    ExpectComma();
    const int yNumber = ReadNumberDestination(kMessage);
    // The values come straight from the table. A slot emptied by nmsp therefore reports -1000 for
    // both until it is placed again, because nmsp parks its source there.
    StoreNumber(xNumber, Sprites().x[static_cast<size_t>(n)]);
    StoreNumber(yNumber, Sprites().y[static_cast<size_t>(n)]);
    return 0;
}

constexpr CommandRow kCommonRows[] = {
    {"automode_time", CommandAutoModeTime},
    {"automode_time2", CommandAutoModeTime2},
    {"seteffectspeed", CommandSetEffectSpeed},
    {"geteffectspeed", CommandGetEffectSpeed},
    {"transbtn", CommandTransBtn},
    {"mojitype", CommandMojiType},
    {"effectskip", CommandEffectSkip},
    {"humanpos", CommandHumanPos},
    {"underline", CommandUnderline},
    {"kidokumode", CommandKidokuMode},
    {"setcolor", CommandSetColor},
    {"textbtnstart", CommandTextBtnStart},
    {"textcolor", CommandTextColor},
    {"linkcolor", CommandLinkColor},
    {"rubyon", CommandRubyOn},
    {"rubyon2", CommandRubyOn2},
    {"rubyoff", CommandRubyOff},
    {"windoweffect", CommandWindowEffect},
    {"spfont", CommandSpFont},
    {"shadedistance", CommandShadeDistance},
    {"mousemode", CommandMouseMode},
    {"mousecursor", CommandMouseCursor},
    {"texec", CommandTexec},
    {"texec2", CommandTexec2},
    {"getspmode", CommandGetSpMode},
    {"getsppos", CommandGetSpPos},
};

}  // namespace

void RegisterTextSettingCommands() { RegisterCommands(CommandGroup::Common, kCommonRows); }

}  // namespace zent
