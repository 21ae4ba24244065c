#include "host/storage/read_flags.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "host/core/dispatch/interpreter_state.h"
#include "host/core/script/script_text.h"
#include "host/storage/save_folder.h"
#include "platform/system/files.h"

namespace zent {

std::string ReadFlagFileName() { return InSaveFolder("kidoku.dat"); }

void LoadReadFlags() {
    std::vector<uint8_t>& flags = Interpreter().readFlags;
    flags.assign(static_cast<size_t>(Script().length) / 8, 0);
    // One bit a byte of the longest script; only as many as this script needs are taken.
    std::optional<std::string> bytes = platform::ReadWholeFile(ReadFlagFileName(), kLargestScriptText / 8 + 1);
    if (!bytes) return;
    std::copy_n(bytes->begin(), std::min(bytes->size(), flags.size()), flags.begin());
}

std::optional<std::string> ReadFlagBytes() {
    const std::vector<uint8_t>& flags = Interpreter().readFlags;
    if (flags.empty()) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(flags.data()), flags.size());
}

}  // namespace zent
