/*
 * Holds the single shared text window and a second copy of its settings for game resets.
 * ResetTextWindow fills the window from the built-in values, KeepTextWindowDefaults then saves the
 * settings as they stand, and RestoreDefaultTextWindow brings them back with the cursor at the
 * start. Small helpers turn stored fields into the face, colour and speed in use.
 */
#include "host/graphics/text/text_window.h"

#include <algorithm>

#include "host/core/engine/app_context.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/graphics/text/text_drawing.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// Punctuation, closing brackets and small kana stay with the character before them; opening
// brackets stay with the character after them.
constexpr std::string_view kDefaultLineStartProhibited =
    "、。，．・：；？！゛゜ヽヾゝゞ々ー）］｝」』〕〉》】’”…‥ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ";
constexpr std::string_view kDefaultLineEndProhibited = "（［｛「『〔〈《【‘“";
constexpr std::string_view kDefaultHyphenBreaks = ".,!?\"'<>(){}/: ";
constexpr std::string_view kDefaultFace = "ＭＳ ゴシック";

// Holds the built-in values until KeepTextWindowDefaults first runs, so a restore before that
// returns to those.
TextWindow& Defaults() {
    static TextWindow defaults;
    return defaults;
}

// Serves both saving and restoring. A field missing from this list keeps its current value through
// a game reset, so a new setting that should be reset has to be added here.
void CopyWindowSettings(const TextWindow& from, TextWindow& to) {
    to.textLeft = from.textLeft;
    to.textTop = from.textTop;
    to.charsPerLine = from.charsPerLine;
    to.lines = from.lines;
    to.fontWidth = from.fontWidth;
    to.fontHeight = from.fontHeight;
    to.xPitch = from.xPitch;
    to.yPitch = from.yPitch;
    to.speed = from.speed;
    to.bold = from.bold;
    to.shadow = from.shadow;
    to.windowColour = from.windowColour;
    to.windowImage = from.windowImage;
    to.windowLeft = from.windowLeft;
    to.windowTop = from.windowTop;
    to.windowRight = from.windowRight;
    to.windowBottom = from.windowBottom;
    to.red = from.red;
    to.green = from.green;
    to.blue = from.blue;
    to.lineCursor = from.lineCursor;
    to.pageCursor = from.pageCursor;
}

void PutCursorAtStart(TextWindow& window) {
    window.column = 0;
    window.line = 0;
    window.savedColumn = 0;
    window.savedLine = 0;
    window.lastGlyphColumn = 0;
    window.lastGlyphLine = 0;
    window.skipToPageEnd = false;
    window.textSubroutine.pending = false;
    window.textSubroutine.pageClearPending = false;
}

}  // namespace

TextWindow::TextWindow()
    : hyphenBreaks(kDefaultHyphenBreaks),
      lineStartProhibited(SJ(kDefaultLineStartProhibited)),
      lineEndProhibited(SJ(kDefaultLineEndProhibited)) {
    // Only defaultFace is set; face stays empty, and CurrentFace then falls back to this one.
    defaultFace = SJ(kDefaultFace);
}

TextWindow& TextWin() {
    static TextWindow window;
    return window;
}

void ResetTextWindow() {
    TextWindow& window = TextWin();
    window = TextWindow{};
    // Edges are inclusive, so a screen 640 wide ends at 639. The screen size must be known before
    // this runs.
    window.windowRight = Screen().width - 1;
    window.windowBottom = Screen().height - 1;
}

void KeepTextWindowDefaults() { CopyWindowSettings(TextWin(), Defaults()); }

void RestoreDefaultTextWindow() {
    TextWindow& window = TextWin();
    // Compared before the copy, because afterwards the two image names are always equal.
    const bool samePicture = window.windowImage == Defaults().windowImage;
    CopyWindowSettings(Defaults(), window);
    PutCursorAtStart(window);
    // The loaded picture already matches, so it is neither released nor read again.
    if (samePicture) return;
    if (window.windowImage.empty()) SurfaceReleaseDIB(TextWindowPicture());
    else LoadSurfaceImage(TextWindowPicture(), window.windowImage);
}

std::string_view CurrentFace(const TextWindow& window) {
    return window.face.empty() ? std::string_view(window.defaultFace) : std::string_view(window.face);
}

// Red 0x12, green 0x34 and blue 0x56 give 0x123456.
uint32_t TextColour(const TextWindow& window) {
    return static_cast<uint32_t>(window.red) << 16 | static_cast<uint32_t>(window.green) << 8 | window.blue;
}

// The casts keep one byte per channel, so bits above the red byte are ignored.
void SetTextColour(TextWindow& window, uint32_t rrggbb) {
    window.red = static_cast<uint8_t>(rrggbb >> 16);
    window.green = static_cast<uint8_t>(rrggbb >> 8);
    window.blue = static_cast<uint8_t>(rrggbb);
}

int32_t EffectiveSpeed(const TextWindow& window) {
    if (window.speed != kFollowPlayerSpeed) return window.speed;
    // An index outside the table is pulled to its nearest end: with the built-in speeds, 7 becomes
    // 2 and gives 10 ms.
    size_t index = static_cast<size_t>(std::clamp<int32_t>(window.speedIndex, 0, kMenuSpeedCount - 1));
    return window.menuSpeeds[index];
}

}  // namespace zent
