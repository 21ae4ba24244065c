/*
 * Rebuilds the global variables from "gloval.sav". The file carries no index: it is a run of
 * pairs, a four-byte number and then a zero-terminated string, one pair per variable from the
 * border up, so a single reader has to take them strictly in order.
 */
#include "host/interpreter/global_variables.h"

#include <cstdint>
#include <optional>
#include <string>

#include "host/interpreter/variables.h"
#include "platform/system/files.h"

namespace zent {
namespace {

constexpr size_t kMaxSavedStringLength = 1024;

// Reads the file's values in order; an early end leaves 0 and "" for what is missing.
class SavedValueReader {
public:
    explicit SavedValueReader(std::string bytes) : bytes_(std::move(bytes)) {}

    int32_t ReadInt() {
        uint32_t value = 0;
        // Lowest byte first: 2C 01 00 00 gives 0x2C + (0x01 << 8) = 300.
        for (int i = 0; i < 4 && at_ < bytes_.size(); ++i, ++at_)
            value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes_[at_])) << (8 * i);
        return static_cast<int32_t>(value);
    }

    std::string ReadString() {
        std::string out;
        while (at_ < bytes_.size() && bytes_[at_] != '\0' && out.size() < kMaxSavedStringLength) out += bytes_[at_++];
        // Steps over the terminator so that the next number starts right behind it.
        if (at_ < bytes_.size() && bytes_[at_] == '\0') ++at_;
        return out;
    }

private:
    std::string bytes_;
    size_t at_ = 0;
};

}  // namespace

void LoadGlobalVariables() {
    VariableStore& v = Variables();
    std::optional<std::string> bytes = platform::ReadWholeFile("gloval.sav");
    // Cleared before the file is checked, so a missing file still leaves the defaults.
    ClearVariables(v.globalBorder, v.count);
    if (!bytes) return;
    SavedValueReader reader(std::move(*bytes));
    for (int n = v.globalBorder; n < v.count; ++n) {
        v.numbers[static_cast<size_t>(n)] = reader.ReadInt();
        v.strings[static_cast<size_t>(n)] = reader.ReadString();
    }
}

}  // namespace zent
