#pragma once
// `textfield`: asks the player for text in place, over the game picture, and waits until the
// input ends with Enter, Tab or Escape.
#include <string>

#include "fennick/plugin_state.h"

namespace fennick {

struct TextFieldRequest {
    std::string text;
    int x = 100;  // game pixels
    int y = 100;
    int width = 300;
    int height = 200;
    int fontWidth = 13;
    int fontHeight = 26;
    int lines = 0;        // 0 one line, else several (the scroll bars come as the text needs)
    int inputMethod = 0;  // 1 switched on, 2 off, else left as it is
    bool keepFont = false;  // the text keeps its size on screen instead of scaling with the window
};

// The zero sizes replaced as the defaults say, and the field at least one font high.
TextFieldRequest SaneTextFieldRequest(TextFieldRequest request);

// What the script gets from the field's end state: 0 Enter (or any other end), 1 Tab, -1 Escape.
int TextFieldEndCode(int textFieldState);

struct TextFieldResult {
    std::string text;
    int endCode = 0;
};

// A field whose text keeps its size takes the window's new scale.
void UpdateTextFieldFont(const UtilityPluginState& s);

// Opens the field and pumps the host's messages until the input ends or the host quits.
TextFieldResult RunTextField(const TextFieldRequest& request);

}  // namespace fennick
