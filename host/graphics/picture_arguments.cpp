/*
 * Reads and checks the arguments of picture commands, and marks what those commands change for
 * redrawing. The readers take their values from the shared script cursor, so they must be called
 * in the order the arguments are written. A number that passes its range check can then index the
 * sprite tables, while the text window helpers differ in when and how they hide the window.
 */
#include "host/graphics/picture_arguments.h"

#include <algorithm>

#include "host/graphics/effect_args.h"
#include "host/graphics/text/text_drawing.h"
#include "host/core/app_context.h"
#include "host/core/command_arguments.h"
#include "host/core/fatal_error.h"
#include "host/core/readers.h"
#include "host/core/script_text.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// The count itself is out of range: with a count of 256, 255 passes and 256 ends in the fatal
// error. Callers that allow -1 must test for it before indexing a table.
int CheckedSlot(int32_t n, int count, bool allowMinusOne, const char* utf8Format) {
    if ((n >= 0 && n < count) || (allowMinusOne && n == -1)) return n;
    FatalScriptError(SJ("エラー"), Format(SJ(utf8Format).c_str(), n));
}

// The limits are written out in these texts, so they have to change together with the slot counts.
constexpr char kSpriteRange[] = "スプライト番号%dは0～999です。";
constexpr char kSprite2Range[] = "スプライト２番号%dは0～255です。";

}  // namespace

int ReadSpriteNumber() { return CheckedSlot(ReadIntExpr(), kSpriteCount, false, kSpriteRange); }
int ReadSprite2Number() { return CheckedSlot(ReadIntExpr(), kSprite2Count, false, kSprite2Range); }
int ReadSpriteNumberOrMinusOne() { return CheckedSlot(ReadIntExpr(), kSpriteCount, true, kSpriteRange); }
int ReadSprite2NumberOrMinusOne() { return CheckedSlot(ReadIntExpr(), kSprite2Count, true, kSprite2Range); }

bool SpriteInUse(int n) { return Scene().spriteTags[static_cast<size_t>(n)][0] != '\0'; }
bool Sprite2InUse(int n) { return Sprite2Table()[static_cast<size_t>(n)].name[0] != '\0'; }
bool IsLayerTag(std::string_view tag) { return !tag.empty() && tag[0] == '*'; }

// At the end of a statement the cursor stays put and '\0' is returned; otherwise one character is
// consumed, with 'L' coming back as 'l'.
char ReadPositionLetter() {
    ScriptCursor& s = Script();
    const char c = SkipBlanks();
    if (IsStatementEnd(c)) return '\0';
    ++s.position;
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

int StandingIndexOf(char letter) {
    switch (letter) {
    case 'l': return kStandingLeft;
    case 'c': return kStandingCentre;
    case 'r': return kStandingRight;
    default: return -1;
    }
}

int32_t ClampAlpha(int32_t alpha) { return std::clamp(alpha, 0, 255); }

// Only -1 is replaced; a value such as 300 passes through unclamped.
int32_t AlphaOrFull(int32_t alpha) { return alpha == -1 ? 255 : alpha; }

void MarkWholeScreen() { AddDirtyRect(0, Screen().width, 0, Screen().height); }

void MarkSprite(int n) {
    if (IsLayerTag(Scene().spriteTags[static_cast<size_t>(n)].data())) MarkWholeScreen();
    else InvalidateSprite(n);
}

void MarkStandingImage(const StandingImage& image) {
    // Added in 64 bits, since a script position near INT32_MAX plus the cell width would overflow
    // 32 bits.
    const int64_t right = int64_t{image.x} + SurfaceCellWidth(image.surface) + 1;
    const int64_t bottom = int64_t{image.y} + image.surface.desc.height + 1;
    AddDirtyRect(image.x, static_cast<int32_t>(std::min<int64_t>(right, INT32_MAX)), image.y,
                 static_cast<int32_t>(std::min<int64_t>(bottom, INT32_MAX)));
}

void TakeTextWindowDown() { HideTextWindow(); }

void TakeTextWindowDownUnlessKept() {
    if (!TextWin().keepErased) HideTextWindow();
}

void ForceTextWindowDown() {
    TextWindow& window = TextWin();
    const bool erase = window.eraseWithEffect;
    // Set for this one call and then put back, so the window's own setting survives.
    window.eraseWithEffect = true;
    HideTextWindow();
    window.eraseWithEffect = erase;
}

int ShowWithEffectArgument() {
    ExpectComma();
    return ApplyEffectArg();
}

}  // namespace zent
