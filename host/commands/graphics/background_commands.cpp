// The background, the whole-screen colour filters, the screen effects and the size queries.
#include <span>
#include <string>

#include "host/commands/command_families.h"
#include "host/commands/picture_arguments.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/app_context.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/readers.h"
#include "host/core/script/script_text.h"
#include "host/core/script/variables.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/picture_state.h"
#include "host/graphics/picture_steps.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/graphics/transitions/screen_effects.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// --- bg ---

// `bg black`, `bg white`, or a word that is an alias of a string expression.
void SetBackgroundFromWord() {
    ScriptCursor& s = Script();
    const int32_t start = s.position;
    const std::string word = ReadToken();
    if (word == "black") FillBackground(kBlack, word);
    else if (word == "white") FillBackground(kWhite, word);
    else {
        // Neither colour word matched, so the cursor returns to the start of the word and the
        // expression reader gets all of it.
        s.position = start;
        SetBackgroundFromText(ReadStrExpr());
    }
}

// Only the tag and the picture are dropped; the other fields of a standing image keep their
// values.
void RemoveStandingImages() {
    for (StandingImage& image : Scene().standing) {
        image.tag[0] = '\0';
        SurfaceReleaseDIB(image.surface);
    }
}

bool IsWordStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// The first character picks the reader: '#' means a colour, a letter or underscore a word, and
// anything else a string expression.
int CommandBg() {
    TakeTextWindowDown();
    const char first = SkipBlanks();
    // Only a literal tag may find the picture already loaded; anything else loads afresh.
    if (first != '"') MakeBlankBackground();
    if (first == '#') {
        const int32_t start = Script().position;
        const uint32_t colour = ReadColour();
        // The slice of script between the cursor positions before and after ReadColour goes along
        // as text, so `bg #ff0000` passes on both the value and its spelling.
        FillBackground(colour, std::string(Script().Data() + start, Script().Data() + Script().position));
    } else if (IsWordStart(first)) {
        SetBackgroundFromWord();
    } else {
        SetBackgroundFromText(ReadStrExpr());
    }
    // The standing images go before the effect argument is handled, so the change is shown without
    // them.
    RemoveStandingImages();
    MarkWholeScreen();
    return ShowWithEffectArgument();
}

// --- Colour filters ---

int CommandMonocro() {
    CompositionState& c = Composition();
    // A colour starts with '#', so an 'o' can only begin `off`; any other word starting with it is
    // a script error.
    if (SkipBlanks() == 'o') {
        if (ReadToken() != "off") {
            FatalScriptError(SJ("構文エラー"),
                             SJ("monocro命令の次は#rrggbbで色指定、もしくは、offでモノクロ指定を解除、です。"));
        }
        c.monochrome = false;
    } else {
        const uint32_t tint = ReadColour();
        // Red sits in the highest of the three bytes: #804020 gives red 128, green 64 and blue 32.
        c.tintRed = static_cast<uint8_t>(tint >> 16);
        c.tintGreen = static_cast<uint8_t>(tint >> 8);
        c.tintBlue = static_cast<uint8_t>(tint);
        c.monochrome = true;
    }
    MarkWholeScreen();
    return 0;
}

int CommandNega() {
    // The number is stored as read, and the whole screen is marked even when it has not changed.
    Composition().nega = ReadIntExpr();
    MarkWholeScreen();
    return 0;
}

// --- Screen effects ---

using AmplitudeEffect = void (*)(int32_t amplitude, int32_t ms);

// The effect is a template argument, so each keyword gets a plain function of its own that fits a
// CommandRow.
template <AmplitudeEffect effect>
int CommandShake() {
    // The amplitude needs its own statement: C++ does not fix the order in which arguments are
    // evaluated, and both reads move the script cursor.
    const int32_t amplitude = ReadIntExpr();
    ExpectComma();
    effect(amplitude, ReadIntExpr());
    return 0;
}

int CommandFlushOut() {
    FlushOut(ReadIntExpr());
    return 0;
}

struct ThreeIntegers {
    int32_t first, second, third;
};

// Each number and comma is consumed in a separate statement, which keeps the reads in script
// order.
ThreeIntegers ReadThreeIntegers() {
    ThreeIntegers v{};
    v.first = ReadIntExpr();
    ExpectComma();
    v.second = ReadIntExpr();
    ExpectComma();
    v.third = ReadIntExpr();
    return v;
}

Tint ReadTint() {
    const uint32_t colour = ReadColour();
    return {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour)};
}

// The three integers go to the effect in the order the script wrote them.
using MosaicEffect = void (*)(int32_t, int32_t, int32_t);
using TintedMosaicEffect = void (*)(int32_t, int32_t, int32_t, Tint);

template <MosaicEffect effect>
int CommandMosaic() {
    const ThreeIntegers v = ReadThreeIntegers();
    effect(v.first, v.second, v.third);
    return 0;
}

template <TintedMosaicEffect effect>
int CommandTintedMosaic() {
    const ThreeIntegers v = ReadThreeIntegers();
    ExpectComma();
    // ReadTint is the only argument that moves the cursor here, so the order of evaluation does
    // not matter.
    effect(v.first, v.second, v.third, ReadTint());
    return 0;
}

int CommandPanoramaTest() {
    PanoramaTest();
    return 0;
}

// --- Sizes ---

int CommandGetSpSize() {
    const DIBSurface& surface = Sprites().surfaces[static_cast<size_t>(ReadSpriteNumber())];
    ExpectComma();
    const int width = ReadNumberDestination("getspsizeの第ニ引数は数字変数です。");
    ExpectComma();
    const int height = ReadNumberDestination("getspsizeの第三引数は数字変数です。");
    // Both destinations are read before either is written, so storing the width cannot change
    // where the height goes. The width is that of one cell, not of the whole picture.
    StoreNumber(width, SurfaceCellWidth(surface));
    StoreNumber(height, surface.desc.height);
    // This optional destination is read after the two stores, so an expression in it that uses
    // those variables sees the new values.
    if (StepOverListComma()) StoreNumber(ReadNumberDestination("getspsizeの第四引数は数字変数です。"), surface.cellCount);
    return 0;
}

int CommandGetWindowSize() {
    const int width = ReadNumberDestination("getwindowsizeの第一引数は数字変数です。");
    ExpectComma();
    const int height = ReadNumberDestination("getwindowsizeの第ニ引数は数字変数です。");
    // As in getspsize, both destinations are known before the first store.
    StoreNumber(width, Screen().width);
    StoreNumber(height, Screen().height);
    return 0;
}

// The rows have static storage, so they stay valid after registration returns. `yugami` and
// `flushout` are two keywords for one handler.
constexpr CommandRow kGameRows[] = {
    {"bg", CommandBg},
    {"monocro", CommandMonocro},
    {"nega", CommandNega},
    {"quake", CommandShake<Quake>},
    {"quakex", CommandShake<QuakeX>},
    {"quakey", CommandShake<QuakeY>},
    {"yugami", CommandFlushOut},
    {"flushout", CommandFlushOut},
    {"mosaicout", CommandMosaic<MosaicOut>},
    {"mosaicin", CommandMosaic<MosaicIn>},
    {"mosaicout_monocro", CommandTintedMosaic<MosaicOutMonochrome>},
    {"mosaicin_monocro", CommandTintedMosaic<MosaicInMonochrome>},
    {"panoramatest", CommandPanoramaTest},
    {"getspsize", CommandGetSpSize},
    {"getwindowsize", CommandGetWindowSize},
};

}  // namespace

void RegisterBackgroundCommands() { RegisterCommands(CommandGroup::Game, kGameRows); }

}  // namespace zent
