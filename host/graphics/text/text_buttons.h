#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zent {

constexpr size_t kMaxTextButtons = 256;
constexpr size_t kTextButtonLabelSize = 256;  // bytes with the terminating NUL of the saved form

// A `<`label`>` of the text: where it was drawn, for the button waits to offer.
struct TextButton {
    int32_t id = 0;
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t endX = 0;   // the pen position after the last character, less one
    std::string label;  // at most kTextButtonLabelSize - 1 bytes
    std::string spec;   // the extended spec (`textexbtn`)
};

// The text-button list of the current page; the button waits read it.
struct TextButtonList {
    std::vector<TextButton> entries;  // at most kMaxTextButtons
};

TextButtonList& TextButtons();

}  // namespace zent
