// `exec_dll`: a script hands a command to a command plug-in, whose results `getret` reads.
#include <dlfcn.h>

#include <string>

#include "host/commands/command_families.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/dispatch/dll_cache.h"
#include "host/core/dispatch/plugin_results.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/readers.h"
#include "host/graphics/composition/screen.h"
#include "include/zent/host_exports.h"
#include "include/zent/plugin_entries.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// Splits the script's text into a library name and an argument, looks up the library's entry point
// and calls it with the host module, the window, the argument and the shared result fields. The
// plug-in's answer then decides whether the screen surface is shown again.
constexpr size_t kMaxDllNameBytes = 255;
constexpr int kRepaintRequested = 1;

[[noreturn]] void Fail(const char* utf8Message) { FatalScriptError(SJ("エラー"), SJ(utf8Message)); }

// The running program itself: the module plug-ins look the host's exports up in.
void* HostModule() {
    static void* const module = dlopen(nullptr, RTLD_LAZY);
    return module;
}

int CommandExecDll() {
    const std::string text = ReadStrExpr();
    // Only the first slash divides: "a.dll/x/y" gives the name "a.dll" and the argument "x/y".
    // Without a slash the whole text is the name and the argument is empty.
    const size_t slash = text.find('/');
    const std::string dll = text.substr(0, slash);
    if (dll.size() > kMaxDllNameBytes) Fail("DLL名が長すぎます");
    std::string argument = slash == std::string::npos ? std::string() : text.substr(slash + 1);
    const auto entry = reinterpret_cast<ZentPlugInMainProc>(GetDllProc(dll, "ZentPlugInMain"));
    if (!entry) Fail("exec_dllへのDLL指定が不正です");
    PluginResults& results = PluginResult();
    // The argument pointer leads into a local string, so it is valid only until this command
    // returns.
    const int answer = CallPlugin(entry, HostModule(), ZentGetWindow(), argument.data(), &results.returnValue,
                                  results.returnText.data());
    if (answer == kRepaintRequested) ShowScreenSurface();
    return 0;
}

constexpr CommandRow kCommonRows[] = {
    {"exec_dll", CommandExecDll},
};

}  // namespace

void RegisterPluginCommands() { RegisterCommands(CommandGroup::Common, kCommonRows); }

}  // namespace zent
