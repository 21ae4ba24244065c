// Text laid out like the text window, rendered into a numbered sprite.
#include <string>
#include <vector>

#include "host/commands/command_families.h"
#include "host/commands/picture_arguments.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/readers.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/picture_steps.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "host/graphics/text/string_sprite.h"
#include "host/graphics/text/text_window.h"

namespace zent {
namespace {

// Renders a laid-out text into a numbered sprite by borrowing the shared text window. The command
// reads slot, text, position, its own settings and the colours, puts the settings into the window,
// has the text parsed, and gives the window its own settings back. The swap must stay paired: a
// return added between the two UseBox calls would leave the window with the sprite's layout. The
// commands are one template that varies in the settings read and in whether the sprite shows.
constexpr char kStringSpriteTag[] = "bklg";  // save slots store this tag as an empty one

// The window settings a command lays its text out with; the window gets its own back after.
struct LayoutBox {
    int32_t charsPerLine = 0;
    int32_t lines = 0;
    int32_t fontWidth = 0;
    int32_t fontHeight = 0;
    int32_t xPitch = 0;
    int32_t yPitch = 0;
    bool bold = false;
    bool shadow = false;
    std::string face;
};

// The values go by position into the members of LayoutBox, so the order must match the
// declaration; two swapped integers would still compile.
LayoutBox BoxOf(const TextWindow& w) {
    return {w.charsPerLine, w.lines, w.fontWidth, w.fontHeight, w.xPitch, w.yPitch, w.bold, w.shadow, w.face};
}

// The reverse of BoxOf. A setting missing from either one would not be restored after the command.
void UseBox(TextWindow& w, const LayoutBox& box) {
    w.charsPerLine = box.charsPerLine;
    w.lines = box.lines;
    w.fontWidth = box.fontWidth;
    w.fontHeight = box.fontHeight;
    w.xPitch = box.xPitch;
    w.yPitch = box.yPitch;
    w.bold = box.bold;
    w.shadow = box.shadow;
    w.face = box.face;
}

// Which settings the command gives itself.
enum class OwnSettings { None, FontSize, Everything };

int32_t ReadNextInt() {
    ExpectComma();
    return ReadIntExpr();
}

void ReadFontSize(LayoutBox& box) {
    box.fontWidth = ReadNextInt();
    box.fontHeight = ReadNextInt();
    // The script gives the gap between characters, the box holds the step from one to the next:
    // font width 24 and gap 2 give a pitch of 26.
    box.xPitch = Wrap32(int64_t{box.fontWidth} + ReadNextInt());
    box.yPitch = Wrap32(int64_t{box.fontHeight} + ReadNextInt());
}

void ReadOwnSettings(LayoutBox& box, OwnSettings own) {
    if (own == OwnSettings::None) return;
    if (own == OwnSettings::Everything) {
        box.charsPerLine = ReadNextInt();
        box.lines = ReadNextInt();
    }
    ReadFontSize(box);
    if (own != OwnSettings::Everything) return;
    box.bold = ReadNextInt() != 0;
    box.shadow = ReadNextInt() != 0;
    const StringSpriteFont& spriteFont = TextWin().stringSpriteFont;
    // Only the face is taken from spfont, since the sizes were read above. `spfont clear` resets
    // the width but leaves the face stored, so the face alone does not tell whether the font is
    // set.
    if (spriteFont.fontWidth != kNoStringSpriteFont && !spriteFont.face.empty()) box.face = spriteFont.face;
}

// ", colour" items behind the arguments; all are read, the sprite takes as many as it can hold.
std::vector<uint32_t> ReadColourList() {
    std::vector<uint32_t> colours;
    while (StepOverListComma()) colours.push_back(ReadColour());
    return colours;
}

template <OwnSettings own, bool visible>
int CommandStringSprite() {
    TakeTextWindowDown();
    const int n = ReadSpriteNumber();
    ExpectComma();
    const std::string text = ReadStrExpr();
    const size_t slot = static_cast<size_t>(n);
    SpriteTable& sprites = Sprites();
    // The old area is marked before the new position overwrites it.
    if (SpriteInUse(n) && sprites.visible[slot]) MarkSprite(n);
    sprites.x[slot] = ReadNextInt();
    sprites.y[slot] = ReadNextInt();
    TextWindow& window = TextWin();
    const LayoutBox saved = BoxOf(window);
    // Starts as a copy of the window's settings, so whatever the command does not read stays as in
    // the window.
    LayoutBox box = saved;
    ReadOwnSettings(box, own);
    const std::vector<uint32_t> colours = ReadColourList();
    Scene().spriteTags.Set(slot, kStringSpriteTag);
    UseBox(window, box);
    ParseStringSpriteText(text, n, colours);
    UseBox(window, saved);
    sprites.visible[slot] = visible;
    if (visible) InvalidateSprite(n);
    return 0;
}

constexpr CommandRow kGameRows[] = {
    {"strsp", CommandStringSprite<OwnSettings::Everything, true>},
    {"strsph", CommandStringSprite<OwnSettings::Everything, false>},
    {"logsp", CommandStringSprite<OwnSettings::None, true>},
    {"logsph", CommandStringSprite<OwnSettings::None, false>},
    {"logsp2", CommandStringSprite<OwnSettings::FontSize, true>},
    {"logsph2", CommandStringSprite<OwnSettings::FontSize, false>},
};

}  // namespace

void RegisterStringSpriteCommands() { RegisterCommands(CommandGroup::Game, kGameRows); }

}  // namespace zent
