#pragma once

namespace zent {

// The text output's click and timed waits.
void InstallInteractionHooks();

}  // namespace zent
