#pragma once

namespace zent {

// `texec`, `texec2`: finishes the click or page wait that the text handed to the text
// subroutine, once. A page wait clears the page now, or with `deferPageClear` when the next
// text or tag starts.
void EndTextSubroutineWait(bool deferPageClear);

// The page clear that `texec2` left for the next text line or tag.
void CarryOutPendingPageClear();

}  // namespace zent
