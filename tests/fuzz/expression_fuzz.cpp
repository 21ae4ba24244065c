// Feeds arbitrary bytes to the integer and string expression readers: every input must end
// in a value or the engine's own fatal error, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/core/engine/fatal_error.h"
#include "host/core/script/readers.h"
#include "host/core/script/script_text.h"
#include "host/core/script/variables.h"
#include "platform/system/program_exit.h"

namespace {

void IgnoreReport(std::string_view, std::string_view) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zent::SetFatalErrorObserver(IgnoreReport);
    zent::AllocateVariables(64, 32);
    zent::DeclareArray(3, {2, 3});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    bool asString = data[0] & 1;
    zent::InstallScriptText(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    try {
        if (asString) zent::ReadStrExpr();
        else zent::ReadIntExpr();
    } catch (const platform::ProgramExit&) {
    }
    return 0;
}
