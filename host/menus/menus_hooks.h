#pragma once

namespace zent {

// The system menu a wait opens and the debug trace the dispatcher feeds.
void InstallMenusHooks();

}  // namespace zent
