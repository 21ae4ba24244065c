#pragma once

namespace zent {

// Pages back through the text history inside the text window until the player leaves.
void LookbackView();

}  // namespace zent
