#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zent {

// The name of a background copied from the screen (`bgcpy`): no file holds that picture.
constexpr std::string_view kCopiedBackgroundName = "*bgcpy";

// What the picture commands keep beside the composition's state: the background's name (an
// image tag, "#rrggbb", a colour word or "*bgcpy"), which `getbgname` and the save data read.
struct PictureCommandState {
    std::string backgroundName;
};

PictureCommandState& Picture();

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

// A blank background of its own size when `bgalia` placed it, else of the screen's.
void MakeBlankBackground();
// A background of one colour (0xRRGGBB) under `name`.
void FillBackground(uint32_t rrggbb, std::string_view name);
// "black", "white" (any ASCII case), "#rrggbb" or an image tag; a picture of another size than
// the screen is centred on black. The name is kept as what the colour or tag gave.
void SetBackgroundFromText(const std::string& value);

// A game reset's picture: the background named "black", every sprite, rotated sprite and
// standing image emptied, hidden and at (0, 0) (rotated ones also unscaled and unturned), the
// bars and number displays free, the colour filters off and the text window taken off the
// screen. The screen surfaces themselves are filled by the caller.
void ClearPictureState();

// The background again from its name (a loaded game): a picture, "#rrggbb" or a colour word,
// keeping that name; an empty name gives black. "*bgcpy" names no picture and is left to the
// caller.
void RestoreBackground(const std::string& name);

}  // namespace zent
