#pragma once
#include <string_view>

namespace zent {

// Entry point of a DLL loaded once per distinct file name (exact bytes) into one of 256
// slots; a failed load is remembered. NULL when missing or when all slots are taken.
void* GetDllProc(std::string_view dllFileName, const char* procName);
void FreeDllCache();

}  // namespace zent
