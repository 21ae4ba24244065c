#pragma once

namespace zent {

// A reset, the persistent files a long wait writes, the error slot saved at a fatal
// error and the globals saved at the end.
void InstallSavesHooks();

}  // namespace zent
