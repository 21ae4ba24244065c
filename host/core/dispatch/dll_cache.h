#pragma once
#include <string_view>
#include <type_traits>

#include "platform/system/program_exit.h"

namespace zent {

// Entry point of a DLL loaded once per distinct file name (exact bytes) into one of 256
// slots; a failed load is remembered. NULL when missing or when all slots are taken.
void* GetDllProc(std::string_view dllFileName, const char* procName);
void FreeDllCache();

// Runs an entry of a plug-in. Lua the plug-in ran may have reached the program's end, which
// inside Lua could only be held: it goes on as soon as the plug-in has returned, before the
// next line of the script.
template <typename Entry, typename... Args>
auto CallPlugin(Entry entry, Args... args) {
    if constexpr (std::is_void_v<std::invoke_result_t<Entry, Args...>>) {
        entry(args...);
        platform::ResumeHeldProgramEnd();
    } else {
        const auto result = entry(args...);
        platform::ResumeHeldProgramEnd();
        return result;
    }
}

}  // namespace zent
