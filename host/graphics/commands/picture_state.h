#pragma once
#include <string>

namespace zent {

// What the picture commands keep beside the composition's state: the background's name (an
// image tag, "#rrggbb", a colour word or "*bgcpy"), which `getbgname` and the save data read.
struct PictureCommandState {
    std::string backgroundName;
};

PictureCommandState& Picture();

}  // namespace zent
