#pragma once
// The modal colour chooser, drawn over the game window like the other dialogs: sixteen
// custom colours, a colour square with a hue bar and the colour's numbers, "add to custom
// colours", OK and Cancel.
//
// Automated runs drive it with the input file: `set 706 #RRGGBB` sets the colour, `set N 1`
// with N from 720 to 735 takes custom colour N - 720 (and makes it the one "add" replaces),
// `set 712 1` adds the colour to the custom colours, `answer ok|cancel` ends it.
#include <array>
#include <cstdint>
#include <optional>

namespace platform {

namespace colour_chooser_id {
constexpr int kPicker = 706;
constexpr int kAddCustom = 712;
constexpr int kFirstCustom = 720;
}  // namespace colour_chooser_id

// Colours as the system's 0x00BBGGRR values.
using CustomColours = std::array<uint32_t, 16>;

// Opens on `initial` and gives the chosen colour, nothing when cancelled. The custom colours
// the player changed stay changed in `custom` either way.
std::optional<uint32_t> RunColourChooser(uint32_t initial, CustomColours& custom);

}  // namespace platform
