#pragma once
// `textfield`: asks the player for text in place, over the game picture, and waits until the
// input ends with Enter, Tab or Escape.
#include <string>

namespace fennick {

struct TextFieldRequest {
    std::string text;
    int x = 100;  // game pixels
    int y = 100;
    int width = 300;
    int height = 200;
    int fontWidth = 13;
    int fontHeight = 26;
    // The line count, input-method switch and kept font that follow in the arguments change
    // nothing here: the layer's field is one line, always takes composed text, and is sized
    // in game pixels, which the window scales as a whole.
};

// The zero sizes replaced as the defaults say, and the field at least one font high.
TextFieldRequest SaneTextFieldRequest(TextFieldRequest request);

// What the script gets from the field's end state: 0 Enter (or any other end), 1 Tab, -1 Escape.
int TextFieldEndCode(int textFieldState);

struct TextFieldResult {
    std::string text;
    int endCode = 0;
};

// Opens the field and pumps the host's messages until the input ends or the host quits.
TextFieldResult RunTextField(const TextFieldRequest& request);

}  // namespace fennick
