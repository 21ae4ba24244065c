/*
 * Keeps one picture command state, created on first use and shared by reference.
 */
#include "host/graphics/commands/picture_state.h"

namespace zent {

PictureCommandState& Picture() {
    static PictureCommandState state;
    return state;
}

}  // namespace zent
