#pragma once

namespace zent {

// The voice words v<name>, dv<name> and mv<name> that no keyword took.
void InstallCommandsHooks();

}  // namespace zent
