/*
 * Keeps the one click-wait state and loads its two default cursors, each a strip of three cells.
 */
#include "host/graphics/text/click_wait.h"

#include "host/graphics/surfaces/image_loader.h"

namespace zent {

ClickWaitState& ClickWait() {
    static ClickWaitState state;
    return state;
}

void LoadDefaultClickCursors() {
    LoadImageIfPresent(ClickWait().lineCursor, ":l/3,160,2;cursor0.bmp");
    LoadImageIfPresent(ClickWait().pageCursor, ":l/3,160,2;cursor1.bmp");
}

}  // namespace zent
