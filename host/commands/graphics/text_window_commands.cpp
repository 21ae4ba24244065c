// Setting the text window up: its box, font, background, speed and line breaking.
#include <string>

#include "host/commands/command_families.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/readers.h"
#include "host/core/state/history_log.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/picture_steps.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/graphics/text/text_drawing.h"
#include "host/graphics/text/text_window.h"
#include "host/graphics/transitions/transitions.h"
#include "platform/system/codepage.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// Each handler here parses its command's script arguments straight into the shared TextWin()
// state, so the sequence of reads in a helper is the syntax of that stretch of the command. A full
// setup runs in a fixed chain: the old window is taken down, then box, font and speed are read,
// then the background, and last the corners. The second form changes only the background, and a
// colour's corners if given, then redraws the affected area. The remaining handlers set single
// fields, and the table at the end ties command words to them.
constexpr size_t kFaceNameLimit = 255;  // bytes of a face name; a longer one is cut

// Being noreturn lets callers carry on as if the value had passed its check.
[[noreturn]] void RangeError(const char* utf8Message) { FatalScriptError(SJ("エラー"), SJ(utf8Message)); }

// "#rrggbb" (a literal or a string that begins with '#'), or the image tag of a picture.
struct WindowBackground {
    // Decides which of the other two members counts: colour stays 0 for an image, and image stays
    // empty for a colour.
    bool isImage = false;
    uint32_t colour = 0;
    std::string image;
};

// Peeks at the next character to tell a bare colour from a string expression. A string such as
// "#ff8000" goes to ParseHexColour from its second character on, as "ff8000"; any other string, an
// empty one too, is taken as an image tag.
WindowBackground ReadWindowBackground() {
    if (SkipBlanks() == '#') return {false, ReadColour(), {}};
    std::string value = ReadStrExpr();
    if (!value.empty() && value[0] == '#') return {false, ParseHexColour(value.c_str() + 1), {}};
    return {true, 0, std::move(value)};
}

void ReadWindowCorners(TextWindow& window) {
    window.windowLeft = ReadIntExpr();
    ExpectComma();
    window.windowTop = ReadIntExpr();
    ExpectComma();
    window.windowRight = ReadIntExpr();
    ExpectComma();
    window.windowBottom = ReadIntExpr();
}

// Undoes both halves of an image background, the stored tag and the loaded picture, so that none
// of it outlives the switch to a colour.
void UseColourBackground(TextWindow& window, uint32_t colour) {
    window.windowColour = static_cast<int32_t>(colour);
    window.windowImage.clear();
    SurfaceReleaseDIB(TextWindowPicture());
}

// Puts the marker kWindowIsImage in windowColour, the same field that otherwise holds the colour.
// The picture is loaded from the stored tag, as the parameter has been moved from by then.
void UseImageBackground(TextWindow& window, std::string image) {
    window.windowColour = kWindowIsImage;
    window.windowImage = std::move(image);
    LoadSurfaceImage(TextWindowPicture(), window.windowImage);
}

// An image window is as large as its picture; corners the script gives anyway are passed by.
void PlaceImageWindow(TextWindow& window) {
    window.windowLeft = ReadIntExpr();
    ExpectComma();
    window.windowTop = ReadIntExpr();
    const DIBSurface& picture = TextWindowPicture();
    // Corners are inclusive, hence the - 1: left 10 with a cell width of 200 gives right 209. The
    // sum is made in 64 bits so that it cannot overflow before Wrap32.
    window.windowRight = Wrap32(int64_t{window.windowLeft} + SurfaceCellWidth(picture) - 1);
    window.windowBottom = Wrap32(int64_t{window.windowTop} + picture.desc.height - 1);
    // The two spare corners must still be read, or the cursor would stop in the middle of the
    // statement.
    if (!StepOverListComma()) return;
    ReadIntExpr();
    ExpectComma();
    ReadIntExpr();
}

void ReadTextBox(TextWindow& window) {
    window.textLeft = ReadIntExpr();
    ExpectComma();
    window.textTop = ReadIntExpr();
    ExpectComma();
    window.charsPerLine = ReadIntExpr();
    ExpectComma();
    window.lines = ReadIntExpr();
    // Zero passes; a negative count ends in the fatal error, after the fields have been written.
    if (window.charsPerLine < 0 || window.lines < 0) RangeError("setwindowの縦横文字数指定が間違っています。");
}

// Begins with a comma because ReadTextBox stops right after its last number.
void ReadFontAndSpeed(TextWindow& window) {
    ExpectComma();
    window.fontWidth = ReadIntExpr();
    ExpectComma();
    window.fontHeight = ReadIntExpr();
    ExpectComma();
    // The script gives the gap between letters, while the field holds the full step: width 24 and
    // gap 2 give 26.
    window.xPitch = Wrap32(int64_t{window.fontWidth} + ReadIntExpr());
    ExpectComma();
    window.yPitch = Wrap32(int64_t{window.fontHeight} + ReadIntExpr());
    ExpectComma();
    window.speed = ReadIntExpr();
    ExpectComma();
    window.bold = ReadIntExpr() != 0;
    ExpectComma();
    window.shadow = ReadIntExpr() != 0;
}

// The keepLog variant, setwindow3, differs only in leaving the history log as it is.
template <bool keepLog>
int CommandSetWindow() {
    // Taking the window down and clearing it come before any read, while TextWin() still holds the
    // old box.
    ForceTextWindowDown();
    ClearTextWindow();
    if (!keepLog) ResetHistoryLog();
    TextWindow& window = TextWin();
    ReadTextBox(window);
    ReadFontAndSpeed(window);
    ExpectComma();
    WindowBackground background = ReadWindowBackground();
    ExpectComma();
    if (background.isImage) {
        // The picture has to be loaded first, since PlaceImageWindow takes its size from it.
        UseImageBackground(window, std::move(background.image));
        PlaceImageWindow(window);
    } else {
        UseColourBackground(window, background.colour);
        ReadWindowCorners(window);
    }
    ShowScreenSurface();
    return 0;
}

// Turns inclusive corners into edges one past the end: a window from 0 to 639 is marked as 0 to
// 640.
void MarkWindow(const TextWindow& window) {
    AddDirtyRect(window.windowLeft, window.windowRight + 1, window.windowTop, window.windowBottom + 1);
}

// The box and the letters stay; an image keeps the rectangle, a colour may be given a new one.
int CommandSetWindow2() {
    TextWindow& window = TextWin();
    // Marked here with the old rectangle and again below with the new one, so that the place the
    // window leaves is redrawn too.
    MarkWindow(window);
    WindowBackground background = ReadWindowBackground();
    if (background.isImage) {
        UseImageBackground(window, std::move(background.image));
    } else {
        UseColourBackground(window, background.colour);
        if (StepOverListComma()) ReadWindowCorners(window);
    }
    Composition().textWindowShown = true;
    MarkWindow(window);
    // A copy, so the composition and the transition work on the same rectangle even if the shared
    // dirty state changes in between.
    const ScreenRect area = Dirty().area;
    ComposeScreen(&area);
    RunTransition("", kEffectInstant, 0, &area);
    return 0;
}

int CommandIndent() {
    TextWin().indent = ReadIntExpr();
    return 0;
}

int CommandFont() {
    // The string owns its bytes, as the temporary from ReadStrExpr ends with this statement.
    const std::string face(platform::SjisPrefix(ReadStrExpr(), kFaceNameLimit));
    TextWindow& window = TextWin();
    window.face = face;
    window.defaultFace = face;
    return 0;
}

int CommandTextSpeed() {
    TextWin().speed = ReadIntExpr();
    return 0;
}

// Goes back to scriptDefaultSpeed, which neither setwindow nor textspeed writes here.
int CommandTextSpeedDefault() {
    TextWin().speed = TextWin().scriptDefaultSpeed;
    return 0;
}

int CommandKinsoku() {
    const std::string word = ReadToken();
    if (word != "on" && word != "off") RangeError("kinsoku命令にはonかoffを指定してください。");
    // Stored the other way round from the script word: "off" gives true, "on" gives false.
    TextWin().kinsokuOff = word == "off";
    return 0;
}

constexpr CommandRow kGameRows[] = {
    {"setwindow", CommandSetWindow<false>},
    {"setwindow3", CommandSetWindow<true>},
    {"setwindow2", CommandSetWindow2},
    {"indent", CommandIndent},
    {"font", CommandFont},
    {"setfont", CommandFont},
    {"textspeed", CommandTextSpeed},
    {"textspeeddefault", CommandTextSpeedDefault},
    {"kinsoku", CommandKinsoku},
};

}  // namespace

void RegisterTextWindowCommands() { RegisterCommands(CommandGroup::Game, kGameRows); }

}  // namespace zent
