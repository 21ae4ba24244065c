/*
 * Looks up a string value by reading and parsing the whole ini file anew on each call, so no state
 * is kept between reads. Section names and the requested key path go through the same
 * normalisation before they are compared, which lets differently written separators meet.
 */
#include "platform/system/registry.h"

#include "platform/system/codepage.h"
#include "platform/system/files.h"
#include "platform/system/ini_file.h"

namespace platform {
namespace {

constexpr std::string_view kRegistryFile = "registry.ini";
constexpr std::string_view kDefaultValueName = "@";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// One '\' between components and none at either end. '\' is also a trail byte value, so
// two-byte characters are copied whole.
std::string NormalisedKeyPath(std::string_view path) {
    std::string out;
    bool pendingSeparator = false;
    for (size_t i = 0; i < path.size(); ++i) {
        if (IsSeparator(path[i])) {
            // A separator is only noted here and written before the next component, so leading,
            // repeated and trailing ones vanish: "/Software//Maker\" becomes "Software\Maker".
            pendingSeparator = !out.empty();
            continue;
        }
        if (pendingSeparator) out += '\\';
        pendingSeparator = false;
        out += path[i];
        // A lead byte that ends the path has no partner and is copied alone.
        if (IsSjisLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) out += path[++i];
    }
    return out;
}

}  // namespace

std::optional<std::string> ReadUserRegistryString(std::string_view keyPath, std::string_view valueName,
                                                  size_t bufferSize) {
    std::optional<std::string> bytes = ReadWholeFile(kRegistryFile, kLargestTextFile);
    if (!bytes) return std::nullopt;
    IniDocument document = ParseIni(*bytes);
    for (IniSection& section : document) section.name = NormalisedKeyPath(section.name);
    std::optional<std::string> value = FindIniValue(document, NormalisedKeyPath(keyPath),
                                                    valueName.empty() ? kDefaultValueName : valueName);
    // The extra byte is the terminating zero: a value of 4 bytes needs a bufferSize of at least 5.
    if (value && value->size() + 1 > bufferSize) return std::nullopt;
    return value;
}

}  // namespace platform
